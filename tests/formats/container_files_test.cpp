// PC64 files, and the tape and LNX operations on host files: rewrites through
// a temporary, exclusive creation, read-only attributes and links.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "archive_fixture.h"
#include "formats/archive_messages.h"
#include "formats/container_files.h"
#include "formats/container_texts.h"
#include "interop_tools.h"

namespace vellum::formats {
namespace {

using namespace test;
namespace fs = std::filesystem;

class HostFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir_ = fs::temp_directory_path() /
               ("vellum_containers_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // Only the files the test made: no temporary left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir_;
    files::FileTable table_;
    RecordingPrompter prompter_;
};

std::vector<PanelEntry> pc64_rows(const std::vector<std::uint8_t>& bytes, std::string_view ext) {
    MemoryImage io(bytes, false);
    std::vector<PanelEntry> rows;
    read_pc64(io, ext, rows);
    return rows;
}

TEST(Pc64, ReadsNameTypeSizeAndRecordLength) {
    const auto header = pc64_header("HELLO", 0);
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), {1, 8, 9, 9});
    struct Case {
        const char* ext;
        const char* type;
    };
    for (const Case c : {Case{"P00", "PRG"}, Case{"s01", "SEQ"}, Case{"U99", "USR"},
                         Case{"R00", "REL"}, Case{"D00", "DEL"}, Case{"X00", "PRG"}}) {
        const auto rows = pc64_rows(bytes, c.ext);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].type_view(), c.type) << c.ext;
        EXPECT_EQ(rows[1].name_view(), "HELLO");
        EXPECT_EQ(rows[1].size, 4u);
        EXPECT_EQ(rows[1].offset, 26u);
    }
    // A REL record length; 0xA0 padding of other writers; a 10-byte file.
    auto rel = bytes;
    rel[25] = 127;
    rel[13] = 0xA0;
    rel[14] = 0xA0;
    EXPECT_EQ(pc64_rows(rel, "R00")[1].record_length, 127);
    EXPECT_EQ(pc64_rows(rel, "R00")[1].name_view(), "HELLO");
    EXPECT_EQ(
        pc64_rows(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10), "P00")[1].size, 0u);
    // 17 name bytes (no terminator at 24): 16 characters.
    auto full = bytes;
    std::fill(full.begin() + 8, full.begin() + 25, 'A');
    EXPECT_EQ(pc64_rows(full, "P00")[1].name_view(), std::string(16, 'A'));
    // The stream starts at 26.
    MemoryImage io(bytes, false);
    RangeReader reader = pc64_member_reader(io);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(read_member(reader, out), ReadStatus::kOk);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 8, 9, 9}));
}

TEST(Pc64, HeaderOfA16CharacterName) {
    const auto h = pc64_header("ABCDEFGHIJKLMNOP", 0);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 7), "C64File");
    EXPECT_EQ(h[7], 0);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 24), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(h[24], 0);
    EXPECT_EQ(h[25], 0);
    EXPECT_EQ(pc64_type_letter("DEL", false), 'P');
    EXPECT_EQ(pc64_type_letter("seq", false), 'S');
    EXPECT_EQ(pc64_type_letter("SEQ", true), 'P');
}

TEST_F(HostFiles, Pc64NumbersSkipEveryTakenName) {
    write_host_file(dir_ / "PROGRAM.P00", {});
    write_host_file(dir_ / "PROGRAM.P01", {});
    // A dangling link counts as taken too.
    fs::create_symlink(dir_ / "nowhere", dir_ / "PROGRAM.P02");
    const Pc64Name n = make_pc64_name(dir_.string(), "PROGRAM", 'P', C64NameOptions{});
    EXPECT_EQ(n.code, Pc64NameCode::kDone);
    EXPECT_EQ(n.host_name, "PROGRAM.P03");
    for (int i = 0; i < 100; ++i) {
        char ext[8];
        std::snprintf(ext, sizeof ext, ".S%02d", i);
        write_host_file(dir_ / ("TSTPRGRM" + std::string(ext)), {});
    }
    const Pc64Name full = make_pc64_name(dir_.string(), "TEST PROGRAM", 'S', C64NameOptions{});
    EXPECT_EQ(full.code, Pc64NameCode::kAllTaken);
    EXPECT_EQ(pc64_message(full, "TEST PROGRAM", C64NameOptions{}).lines,
              pc64_name_error_text("TSTPRGRM"));
    // The writer names the same failure.
    Pc64Writer writer(table_);
    const ContainerResult begun =
        writer.begin(dir_.string(), "TEST PROGRAM", 'S', C64NameOptions{});
    EXPECT_EQ(begun.code, ContainerCode::kNoFreeName);
    EXPECT_EQ(pc64_message(begun, "TEST PROGRAM", C64NameOptions{}).lines,
              pc64_name_error_text("TSTPRGRM"));
}

TEST_F(HostFiles, Pc64WriterFinishesOrRemovesItsFile) {
    Pc64Writer writer(table_);
    ASSERT_EQ(writer.begin(dir_.string(), "ABCDEFGHIJKLMNOP", 'R', C64NameOptions{}).code,
              ContainerCode::kDone);
    EXPECT_EQ(writer.host_name(), "ABCDFGHJ.R00");
    writer.write(pattern_bytes(600, 1));
    ASSERT_EQ(writer.finish(64).code, ContainerCode::kDone);
    const auto bytes = read_host_file(dir_ / "ABCDFGHJ.R00");
    ASSERT_EQ(bytes.size(), 626u);
    EXPECT_EQ(bytes[24], 0);
    EXPECT_EQ(bytes[25], 64);
    EXPECT_TRUE(std::equal(bytes.begin() + 26, bytes.end(), pattern_bytes(600, 1).begin()));
    {
        Pc64Writer dropped(table_);
        ASSERT_EQ(dropped.begin(dir_.string(), "ABCDEFGHIJKLMNOP", 'R', C64NameOptions{}).code,
                  ContainerCode::kDone);
        EXPECT_EQ(dropped.host_name(), "ABCDFGHJ.R01");
        dropped.write(pattern_bytes(10, 1));
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"ABCDFGHJ.R00"}));
}

// A tape of three files on the host.
fs::path host_tape(const fs::path& dir) {
    const std::uint32_t base = 0x40 + 4 * 32;
    const fs::path path = dir / "GAMES.T64";
    write_host_file(path, tape_bytes(4, 3,
                                     {{1, 0x82, 0x801, 0, base, "ONE"},
                                      {1, 0x82, 0x801, 0, base + 5000, "TWO"},
                                      {1, 0x82, 0x801, 0, base + 90000, "THREE"}},
                                     pattern_bytes(100000, 3)));
    return path;
}

TEST_F(HostFiles, TapeDeleteFailingMidWayLeavesTheFileByteIdentical) {
    const fs::path path = host_tape(dir_);
    const auto before = read_host_file(path);
    // A child whose files may not grow past 50000 bytes: the temporary fails.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{50000, 50000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        files::FileTable table;
        QuietPrompter quiet;
        _exit(static_cast<int>(
            delete_tape_file(table, path.c_str(), 0x40 + 4 * 32, "ONE", quiet).code));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ContainerCode::kWriteFailed));
    EXPECT_EQ(read_host_file(path), before);
    EXPECT_EQ(names(), (std::vector<std::string>{"GAMES.T64"}));
}

TEST_F(HostFiles, TapeDeleteKeepsModeAndWritesThroughALink) {
    const fs::path path = host_tape(dir_);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(path, dir_ / "LINK.T64");
    ASSERT_EQ(delete_tape_file(table_, (dir_ / "LINK.T64").c_str(), 0x40 + 4 * 32 + 5000, "TWO",
                               prompter_)
                  .code,
              ContainerCode::kDone);
    EXPECT_TRUE(prompter_.messages.empty());
    EXPECT_TRUE(fs::is_symlink(dir_ / "LINK.T64"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    TapeListing l;
    ASSERT_EQ(read_tape_file(table_, path.c_str(), l).code, ContainerCode::kDone);
    ASSERT_EQ(l.rows.size(), 3u);
    EXPECT_EQ(l.rows[2].name_view(), "THREE");
    EXPECT_EQ(fs::file_size(path), 0x40u + 4 * 32 + 100000 - 85000);
    EXPECT_EQ(names(), (std::vector<std::string>{"GAMES.T64", "LINK.T64"}));
}

TEST_F(HostFiles, WriteProtectedDirectoryWarnsAndChangesNothing) {
    const fs::path path = host_tape(dir_);
    const auto before = read_host_file(path);
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    // Root writes into read-only directories: the delete runs as nobody then.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            _exit(9);
        }
        files::FileTable table;
        RecordingPrompter prompter;
        const ContainerResult result =
            delete_tape_file(table, path.c_str(), 0x40 + 4 * 32, "ONE", prompter);
        const Message shown = container_message(ContainerOp::kDeleteTape, result, path.c_str());
        const bool warned = prompter.messages.empty() && shown.title == kWarningTitle &&
                            shown.lines == write_protected_text(kCantDeleteAction);
        _exit(result.code == ContainerCode::kWriteProtected && warned ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_host_file(path), before);
}

TEST_F(HostFiles, TapeMessagesForMissingFileAndSlot) {
    const fs::path path = host_tape(dir_);
    const ContainerResult no_slot = delete_tape_file(table_, path.c_str(), 12, "", prompter_);
    const ContainerResult no_file =
        delete_tape_file(table_, (dir_ / "NONE.T64").c_str(), 12, "", prompter_);
    EXPECT_TRUE(prompter_.messages.empty());
    EXPECT_EQ(no_slot.code, ContainerCode::kNotFound);
    EXPECT_EQ(no_file.code, ContainerCode::kCannotOpen);
    EXPECT_EQ(container_message(ContainerOp::kDeleteTape, no_slot, "").lines,
              std::vector<std::string>{kCantFindFilenameText});
    EXPECT_EQ(container_message(ContainerOp::kDeleteTape, no_file, "").lines,
              std::vector<std::string>{kCantDeleteFileText});
}

// An add that cannot go through names the reason, leaves the file as it was
// and shows nothing itself; the table gives the text the user sees.
TEST_F(HostFiles, AddsNameWhyTheyFailed) {
    const std::vector<std::uint8_t> bytes = {0x01, 0x08};
    // More entries than a tape directory or a 99-block LNX directory holds.
    const std::vector<NewMember> many(1000, NewMember{"F", 0x82, 'P', 0, bytes});
    const fs::path tape = dir_ / "FULL.T64";
    const fs::path lnx = dir_ / "FULL.LNX";
    const fs::path none = dir_ / "NONE.T64";
    ASSERT_TRUE(create_tape_file(tape.c_str(), 790, "FULL").ok());
    ASSERT_TRUE(create_lnx_file(lnx.c_str(), 1).ok());
    const auto tape_before = read_host_file(tape);
    const auto lnx_before = read_host_file(lnx);
    struct Case {
        ContainerOp op;
        fs::path path;
        ContainerCode code;
        std::vector<std::string> text;
    };
    const Case cases[] = {
        {ContainerOp::kAddTape,
         none,
         ContainerCode::kCannotOpen,
         {files::write_failure_text(none.c_str(), ENOENT)}},
        {ContainerOp::kAddTape,
         tape,
         ContainerCode::kTooManyEntries,
         {kCantExpandTapeDirectoryText}},
        {ContainerOp::kAddLnx, lnx, ContainerCode::kPast99Blocks, kLnxPast99BlocksText},
    };
    for (const Case& c : cases) {
        const ContainerResult r =
            c.op == ContainerOp::kAddTape
                ? add_tape_members(table_, c.path.c_str(), many, TapeOptions{}, prompter_)
                : add_lnx_members(table_, c.path.c_str(), many, prompter_);
        EXPECT_EQ(r.code, c.code) << c.path;
        EXPECT_EQ(container_message(c.op, r, c.path.c_str()).lines, c.text) << c.path;
    }
    EXPECT_TRUE(prompter_.messages.empty());
    EXPECT_EQ(read_host_file(tape), tape_before);
    EXPECT_EQ(read_host_file(lnx), lnx_before);
    EXPECT_EQ(names(), (std::vector<std::string>{"FULL.LNX", "FULL.T64"}));
}

// An add to a damaged LNX brings back how the archive read on the way, so
// the caller tells the fault before the add's own outcome.
TEST_F(HostFiles, LnxAddCarriesTheFaultOfItsReading) {
    const fs::path lnx = dir_ / "CUT.LNX";
    auto bytes = lnx_bytes(lnx_header(1, 1) + lnx_entry("A", 2, 'P', 100));
    lnx_finish(bytes, 1, pattern_bytes(300, 1));
    write_host_file(lnx, bytes);
    const std::vector<std::uint8_t> data = {0x01, 0x08, 0x02};
    const std::vector<NewMember> one(1, NewMember{"NEW", 0x82, 'P', 0, data});
    const LnxAddResult r = add_lnx_members(table_, lnx.c_str(), one, prompter_);
    EXPECT_EQ(r.code, ContainerCode::kDone);
    ASSERT_EQ(r.readings.size(), 1u);
    EXPECT_EQ(r.readings[0].code, LnxCode::kTooShort);
    EXPECT_TRUE(prompter_.messages.empty());
    const std::vector<Message> boxes = lnx_add_messages(r, lnx.c_str());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].lines, std::vector<std::string>{kLnxTooShortText});
}

TEST_F(HostFiles, CreateRefusesExistingFilesAndUpdateLeavesReadOnlyAlone) {
    const fs::path t64 = dir_ / "NEW.T64";
    ASSERT_EQ(create_tape_file(t64.c_str(), 5, "NAME").code, ContainerCode::kDone);
    const ContainerResult again = create_tape_file(t64.c_str(), 5, "NAME");
    EXPECT_EQ(again.code, ContainerCode::kCannotCreate);
    EXPECT_EQ(again.error, EEXIST);
    const fs::path lnx = dir_ / "NEW.LNX";
    ASSERT_EQ(create_lnx_file(lnx.c_str(), 2).code, ContainerCode::kDone);
    EXPECT_EQ(read_host_file(lnx), new_lnx_image(2));
    // Without its write bit a file is write-protected: not opened for update,
    // and its bit is not cleared for the time.
    const auto before = read_host_file(t64);
    fs::permissions(t64, fs::perms::owner_read);
    {
        UpdateFile update(table_, t64.c_str());
        EXPECT_FALSE(update.ok());
        EXPECT_EQ(update.error(), EACCES);
    }
    EXPECT_EQ(fs::status(t64).permissions() & fs::perms::all, fs::perms::owner_read);
    EXPECT_EQ(read_host_file(t64), before);
    fs::permissions(t64, fs::perms::owner_read | fs::perms::owner_write);
    {
        UpdateFile update(table_, t64.c_str());
        ASSERT_TRUE(update.ok());
        TapeAppender add(update.io());
        ASSERT_EQ(add.begin("A", 0x82), TapeAppender::Begin::kStarted);
        add.write(pattern_bytes(30, 1));
        ASSERT_EQ(add.finish(), TapeAppender::Finish::kDone);
    }
    TapeListing l;
    read_tape_file(table_, t64.c_str(), l);
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[1].size, 30u);
}

TEST_F(HostFiles, LnxCodeTwoAndFourEndTheReadingWithOneMessage) {
    LnxListing listing;
    bool flag = false;
    const auto read = [&](const char* name) {
        const LnxListResult r = read_lnx_file(table_, (dir_ / name).c_str(), listing);
        tell(prompter_, lnx_listing_messages(r, flag));
        EXPECT_EQ(r.code, listing.code) << name;
        return r.count;
    };
    EXPECT_EQ(read("NONE.LNX"), 0);
    EXPECT_EQ(listing.code, LnxCode::kUnreadable);
    EXPECT_TRUE(flag);
    write_host_file(dir_ / "BAD.LNX", pattern_bytes(600, 1));
    flag = false;
    EXPECT_EQ(read("BAD.LNX"), 0);
    EXPECT_EQ(listing.code, LnxCode::kNotLnx);
    ASSERT_EQ(prompter_.messages.size(), 2u);
    EXPECT_EQ(prompter_.messages[0].lines[0], kLnxUnreadableText);
    EXPECT_EQ(prompter_.messages[1].lines[0], kLnxNotLnxText);
}

}  // namespace
}  // namespace vellum::formats
