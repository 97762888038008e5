// The commands on a scripted console: the delete of T64, LNX and PC64
// members checked by extracting the rest with cbmconvert, a PC64 rename, the
// options of the delete box put back on every way out, and the unknown
// totals of the " Deleting... " box.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/container_files.h"
#include "formats/container_type.h"
#include "loader/option_index.h"
#include "ops/file_commands.h"
#include "platform/key_codes.h"
#include "tests/formats/archive_fixture.h"
#include "tests/formats/interop_tools.h"
#include "tests/ui/ui_fixture.h"

namespace {

using namespace vellum;
using formats::test::quote;
using formats::test::read_host_file;
using formats::test::run;
using formats::test::write_host_file;
namespace fs = std::filesystem;
namespace pk = platform;

// Joins every screen row, trimmed, into one string with a newline after each row, so a test can
// look for text anywhere on the console.
std::string whole_screen(ui::test::UiHarness& h) {
    std::string s;
    for (int row = 0; row < h.scr().rows(); ++row)
        s += h.trimmed(row) + "\n";
    return s;
}

class Commands : public ::testing::Test {
  protected:
    void SetUp() override {
        // Gives each test its own directory, named from the process id and the test name, so
        // parallel runs and separate tests never share files. Any leftover from an earlier run is
        // removed before the directory is created again.
        dir_ = fs::temp_directory_path() /
               ("vellum_ops_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    bool tools() const { return formats::test::have_tool("cbmconvert"); }

    ops::OpsContext context() {
        // Builds a fresh context over the harness UI, an option table on the harness options, and
        // the fixture's file table, sector buffer and recording prompter. Each command call takes
        // one of these contexts.
        return ops::OpsContext{
            h_.ui, loader::OptionTable(h_.options), table_, buffer_, prompter_, {}, {}, nullptr};
    }

    // A panel of container rows (".." first).
    ops::PanelView view(std::uint8_t type, const std::string& file,
                        const std::vector<formats::PanelEntry>& rows) const {
        // Each entry's position equals its index, so tag() can index by position. The cursor
        // starts on row 1, the first row after "..".
        ops::PanelView v;
        v.container_type = type;
        v.directory = dir_.string();
        v.container_file = file;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ops::OpsEntry e;
            e.position = static_cast<int>(i);
            e.name = std::string(rows[i].name_view());
            e.shown = e.name;
            e.attributes = rows[i].attributes;
            e.size = rows[i].size;
            e.offset = rows[i].offset;
            v.entries.push_back(e);
        }
        v.cursor = 1;
        return v;
    }
    void tag(ops::PanelView& v, std::initializer_list<int> positions) const {
        // Marks each given index and counts it. Nothing checks for repeats, so a position given
        // twice is counted twice.
        for (const int p : positions) {
            v.entries[static_cast<std::size_t>(p)].tagged = true;
            ++v.tagged_count;
        }
    }

    std::map<std::string, std::vector<std::uint8_t>> extract(const std::string& flag,
                                                             const fs::path& file) {
        // Each call extracts into a new out<N> directory, so files from an earlier extraction
        // never mix into this result. The timeout stops a hung tool after 10 seconds, and the
        // result is keyed by host file name.
        const fs::path into = dir_ / ("out" + std::to_string(++extracts_));
        fs::create_directories(into);
        run("cd " + quote(into.string()) + " && timeout 10 cbmconvert -N " + flag + " " +
            quote(file.string()));
        std::map<std::string, std::vector<std::uint8_t>> out;
        for (const auto& entry : fs::directory_iterator(into))
            out[entry.path().filename().string()] = read_host_file(entry.path());
        return out;
    }

    // Three programs with their load address in front.
    void make_programs() {
        const std::vector<std::pair<std::string, std::size_t>> files = {
            {"alpha.prg", 700}, {"beta.prg", 300}, {"gamma.prg", 1000}};
        // The seeds run 1, 2 and 3, so the three programs get different contents and a wrong
        // member cannot match by chance.
        std::uint32_t seed = 1;
        for (const auto& [name, size] : files) {
            auto bytes = formats::test::pattern_bytes(size, seed++);
            // The first two bytes are overwritten with 0x0801, low byte first, as the load
            // address.
            bytes[0] = 0x01;
            bytes[1] = 0x08;
            write_host_file(dir_ / name, bytes);
            programs_[name] = bytes;
        }
    }

    ui::test::UiHarness h_;
    files::FileTable table_;
    formats::SectorBuffer buffer_;
    formats::test::RecordingPrompter prompter_;
    fs::path dir_;
    int extracts_ = 0;
    std::map<std::string, std::vector<std::uint8_t>> programs_;
};

TEST_F(Commands, LnxDeleteOfTaggedMembersLeavesTheRestByteIdentical) {
    if (!tools())
        GTEST_SKIP() << "cbmconvert is not installed";
    make_programs();
    // Builds the LNX with the real tool, so the delete is checked against an archive this code did
    // not write.
    run("cd " + quote(dir_.string()) +
        " && timeout 10 cbmconvert -L t.lnx -n alpha.prg beta.prg gamma.prg");
    const fs::path lnx = dir_ / "t.lnx";
    ASSERT_TRUE(fs::exists(lnx));
    formats::LnxListing listing;
    const formats::LnxListResult read = formats::read_lnx_file(table_, lnx.c_str(), listing);
    // Four rows: ".." and the three members.
    ASSERT_EQ(read.count, 4);
    ASSERT_EQ(read.code, formats::LnxCode::kDone);
    ops::PanelView v = view(formats::kContainerLnx, "t.lnx", listing.rows);
    // Tags rows 1 and 3, the first and last members. After the delete only beta must remain.
    tag(v, {1, 3});
    // The queued Enter answers the delete confirmation that delete_files shows.
    h_.console.key(pk::kKeyEnter);
    ops::OpsContext c = context();
    const ops::CommandOutcome outcome = ops::delete_files(c, v, pk::kKeyF8);
    EXPECT_TRUE(outcome.refresh);
    // A successful delete records no prompter message.
    EXPECT_TRUE(prompter_.messages.empty());
    const auto rest = extract("-l", lnx);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest.begin()->second, programs_["beta.prg"]);
}

TEST_F(Commands, TapeDeleteLeavesTheRestByteIdentical) {
    if (!tools())
        GTEST_SKIP() << "cbmconvert is not installed";
    // Three files laid one after the other behind a directory of four slots.
    const std::uint32_t data_start = formats::t64::kHeaderSize + 4 * 32;
    std::vector<formats::test::TapeSlot> slots;
    std::vector<std::uint8_t> data;
    std::vector<std::vector<std::uint8_t>> bodies;
    const std::vector<std::string> names = {"ONE", "TWO", "THREE"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto body = formats::test::pattern_bytes(200 + 100 * i, static_cast<std::uint32_t>(i + 7));
        formats::test::TapeSlot s;
        s.name = names[i];
        s.offset = data_start + static_cast<std::uint32_t>(data.size());
        // The end address is 0x0801 plus the body size, so each slot describes a program loaded at
        // 0x0801.
        s.end = static_cast<std::uint16_t>(0x0801 + body.size());
        slots.push_back(s);
        data.insert(data.end(), body.begin(), body.end());
        bodies.push_back(body);
    }
    const fs::path tape = dir_ / "t.t64";
    write_host_file(tape, formats::test::tape_bytes(4, 3, slots, data));
    formats::TapeListing listing;
    ASSERT_TRUE(formats::read_tape_file(table_, tape.c_str(), listing).ok());
    // ".." plus the three used slots. The empty fourth slot gives no row.
    ASSERT_EQ(listing.rows.size(), 4u);
    ops::PanelView v = view(formats::kContainerT64, "t.t64", listing.rows);
    v.cursor = 2;  // TWO, nothing tagged
    h_.console.key(pk::kKeyEnter);
    ops::OpsContext c = context();
    // With nothing tagged, Shift-F8 deletes the entry under the cursor.
    ops::delete_files(c, v, pk::kKeyShiftF8);
    EXPECT_TRUE(prompter_.messages.empty());
    const auto rest = extract("-t", tape);
    ASSERT_EQ(rest.size(), 2u) << rest.size();
    std::vector<std::vector<std::uint8_t>> want;
    // The extracted files carry the two-byte load address 0x01 0x08 in front of each body, so the
    // expected bytes are built the same way.
    for (const std::size_t i : {0u, 2u}) {
        std::vector<std::uint8_t> with_address = {0x01, 0x08};
        with_address.insert(with_address.end(), bodies[i].begin(), bodies[i].end());
        want.push_back(with_address);
    }
    std::vector<std::vector<std::uint8_t>> got;
    for (const auto& [name, bytes] : rest)
        got.push_back(bytes);
    // Only contents are compared, not extracted names, so both lists are sorted before the
    // comparison.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

TEST_F(Commands, Pc64RenameFollowsTheNameAndDeleteRemovesTheFile) {
    if (!tools())
        GTEST_SKIP() << "cbmconvert is not installed";
    make_programs();
    run("cd " + quote(dir_.string()) + " && timeout 10 cbmconvert -P -n alpha.prg");
    const fs::path p00 = dir_ / "alpha.p00";
    ASSERT_TRUE(fs::exists(p00));
    std::vector<formats::PanelEntry> rows;
    ASSERT_TRUE(formats::read_pc64_file(table_, p00.c_str(), rows).ok());
    ASSERT_EQ(rows.size(), 2u);
    ops::PanelView v = view(formats::kContainerPc64, "alpha.p00", rows);
    // The field starts with the old name: six Backspaces clear "ALPHA"
    // (whatever case it shows), then the new name.
    h_.console.key(pk::kKeyEnd);
    // Sixteen Backspaces after End empty the whole name field, whatever its length up to 16.
    for (int i = 0; i < 16; ++i)
        h_.console.key(pk::kKeyBackspace);
    h_.console.keys("newer");  // typed names swap case: plain letters
    h_.console.key(pk::kKeyEnter);
    ops::OpsContext c = context();
    const ops::CommandOutcome outcome = ops::rename_entry(c, v);
    EXPECT_TRUE(outcome.refresh);
    // A PC64 rename also renames the host file, and the outcome carries the new host name.
    ASSERT_FALSE(outcome.container_file.empty());
    const fs::path renamed = dir_ / outcome.container_file;
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(p00));
    const auto header = read_host_file(renamed);
    // Bytes 8 to 23 of a P00 header hold the 16-byte C64 name, padded with zeros.
    const std::vector<std::uint8_t> name(header.begin() + 8, header.begin() + 24);
    std::vector<std::uint8_t> want = {'N', 'E', 'W', 'E', 'R'};
    want.resize(16, 0);
    EXPECT_EQ(name, want);
    const auto out = extract("-p", renamed);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out.begin()->second, programs_["alpha.prg"]);

    // While C64 names show in lower case, the host name follows in lower case.
    v.container_file = outcome.container_file;
    h_.console.key(pk::kKeyEnd);
    for (int i = 0; i < 16; ++i)
        h_.console.key(pk::kKeyBackspace);
    h_.console.keys("newest");
    h_.console.key(pk::kKeyEnter);
    // With lower-case display on, the typed "newest" yields host name newest.p00 rather than an
    // upper-case one.
    c.names.show_lowercase = true;
    const ops::CommandOutcome lower = ops::rename_entry(c, v);
    EXPECT_EQ(lower.container_file, "newest.p00");
    EXPECT_TRUE(fs::exists(dir_ / "newest.p00"));

    // F8 on the member removes the PC64 file itself.
    v.container_file = lower.container_file;
    const fs::path renamed_again = dir_ / lower.container_file;
    // The Enter confirms the delete of the single member.
    h_.console.key(pk::kKeyEnter);
    const ops::CommandOutcome deleted = ops::delete_files(c, v, pk::kKeyF8);
    // A PC64 file holds only one member, so deleting it removes the whole container. The outcome
    // tells the panel to close it.
    EXPECT_TRUE(deleted.close_container);
    EXPECT_FALSE(fs::exists(renamed_again));
}

TEST_F(Commands, DeleteBoxOptionsArePutBackOnEveryWayOut) {
    // A real host file, so a finished delete can be seen by its absence.
    std::ofstream(dir_ / "f") << "f";
    std::vector<formats::PanelEntry> rows(2);
    formats::set_field(rows[0].name, "..");
    // Attribute 0x10 marks the ".." row as a directory.
    rows[0].attributes = 0x10;
    formats::set_field(rows[1].name, "f");
    // No container type, so the panel is a plain host directory and delete works on host files.
    ops::PanelView v = view(formats::kContainerNone, "", rows);
    v.entries[1].name = "f";
    const loader::OptionTable options(h_.options);
    struct Case {
        const char* what;
        std::vector<std::uint16_t> keys;
        bool deleted;
    };
    // The wipe box is the second control: Tab, Space checks it.
    const std::vector<Case> cases = {
        {"Esc at the box", {pk::kKeyEsc}, false},
        {"No", {'n'}, false},
        {"wipe warning cancelled", {pk::kKeyTab, ' ', 'y', pk::kKeyEsc}, false},
        {"both boxes changed, done", {' ', pk::kKeyTab, ' ', 'y', 'y'}, true},
    };
    for (const Case& c : cases) {
        // Every case starts from the same option values. The checks below require the delete box
        // to restore them whether it was cancelled, refused or completed.
        options[loader::Option::WipeFile] = 0;
        options[loader::Option::WipeDeletedFiles] = 1;
        options[loader::Option::CalculateSize] = 1;
        for (const std::uint16_t k : c.keys)
            h_.console.key(k);
        ops::OpsContext context_now = context();
        ops::delete_files(context_now, v, pk::kKeyF8);
        EXPECT_EQ(options[loader::Option::WipeFile], 0) << c.what;
        EXPECT_EQ(options[loader::Option::WipeDeletedFiles], 1) << c.what;
        EXPECT_EQ(options[loader::Option::CalculateSize], 1) << c.what;
        EXPECT_EQ(fs::exists(dir_ / "f"), !c.deleted) << c.what;
    }
}

TEST_F(Commands, UnknownTotalsWithoutCountingAndAFailedFileStopsOnCancel) {
    // Two entries the listing showed but that are gone: each fails.
    std::vector<formats::PanelEntry> rows(3);
    formats::set_field(rows[0].name, "..");
    rows[0].attributes = 0x10;
    formats::set_field(rows[1].name, "gone1");
    formats::set_field(rows[2].name, "gone2");
    ops::PanelView v = view(formats::kContainerNone, "", rows);
    tag(v, {1, 2});
    std::string seen;
    int boxes = 0;
    // Counts each new screen that shows the failure message and keeps the last such screen. A
    // repaint with the same text is not counted twice.
    h_.console.on_wait = [&](ui::test::FakeConsole&) {
        const std::string now = whole_screen(h_);
        if (now.find("Can't delete this file...") != std::string::npos && seen != now) {
            seen = now;
            ++boxes;
        }
    };
    // Calculate unchecked (Space on the first box), Yes, then Cancel on the
    // first failure: the second entry is not tried. The Esc comes later than
    // the Esc test between entries looks.
    h_.console.key(' ');
    h_.console.key('y');
    h_.console.key(pk::kKeyEsc, 1000);
    ops::OpsContext c = context();
    ops::delete_files(c, v, pk::kKeyF8);
    // Exactly one failure box proves Cancel stopped the run before gone2 was tried.
    EXPECT_EQ(boxes, 1);
    // The " Deleting... " box lies under the message; its left part shows.
    EXPECT_NE(seen.find("Name: gone1"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Item: 1     of ???"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Files: ???  "), std::string::npos) << seen;
}

TEST_F(Commands, RefusedKindsSayWhy) {
    struct Case {
        std::uint8_t type;
        const char* rename_text;
    };
    // D2M and ARK refuse delete as well as rename. LNX refuses only rename, since LNX delete works
    // in the first test.
    const std::vector<Case> cases = {
        {formats::kContainerD2m, "Can't rename files in D2M images yet."},
        {formats::kContainerArk, "Can't rename files in this image type."},
        {formats::kContainerLnx, "Can't rename files in this image type."},
    };
    std::vector<formats::PanelEntry> rows(2);
    formats::set_field(rows[0].name, "..");
    formats::set_field(rows[1].name, "X");
    for (const Case& c : cases) {
        ops::PanelView v = view(c.type, "x.bin", rows);
        std::string seen;
        // Keeps only the first screen seen while waiting, which is the refusal message.
        h_.console.on_wait = [&](ui::test::FakeConsole&) {
            if (seen.empty())
                seen = whole_screen(h_);
        };
        // Each queued Enter dismisses the refusal message of the next call.
        h_.console.key(pk::kKeyEnter);
        ops::OpsContext context_now = context();
        // A refused command asks for no refresh.
        EXPECT_FALSE(ops::rename_entry(context_now, v).refresh);
        EXPECT_NE(seen.find(c.rename_text), std::string::npos) << seen;
        if (c.type != formats::kContainerLnx) {
            seen.clear();
            h_.console.key(pk::kKeyEnter);
            EXPECT_FALSE(ops::delete_files(context_now, v, pk::kKeyF8).refresh);
            EXPECT_NE(seen.find("Can't delete files from this image type."), std::string::npos)
                << seen;
        }
        seen.clear();
        h_.console.key(pk::kKeyEnter);
        EXPECT_FALSE(ops::change_attributes(context_now, v).refresh);
        EXPECT_NE(seen.find("Can't change file attributes in this image type."), std::string::npos)
            << seen;
    }
}

}  // namespace
