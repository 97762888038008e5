// Archives against the Debian tools: ARC members of every method decoded by
// cbmconvert and by VELLUM alike, LHA listings beside `lha v`.
#include <gtest/gtest.h>

#include "archive_builders.h"
#include "formats/container_type.h"
#include "interop_tools.h"

namespace vellum::formats {
namespace {

using namespace test;

// Fixture that gives each test its own scratch directory on the host, emptied before the test and
// removed after it, so the external tools read and write only files the test put there.
class ArcLhaInterop : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name go into the path so that two runs of the binary, or two
        // tests of this fixture, never share one directory.
        dir_ = fs::temp_directory_path() /
               ("vellum_archive_interop_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removing first clears anything left by an earlier run that stopped before TearDown, so
        // create_directories starts from an empty directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Runs a command inside the scratch directory.
    std::string in_dir(const std::string& command) {
        return run("cd " + quote(dir_.string()) + " && " + command);
    }
    // Scratch directory of the current test, set in SetUp and shared by in_dir and the file writes
    // of the tests.
    fs::path dir_;
};

// Lists the archive and reads one row through VELLUM's own reader. Row 0 of a listing is not a
// member, so callers pass 1 for the first member. A row past the listing gives empty bytes and
// kBadStart.
Bytes vellum_member(const Bytes& file, int row, std::uint8_t kind, ReadStatus& status) {
    MemoryImage io(file, false);
    ArchiveListing listing;
    QuietPrompter prompter;
    // The listing's result is not kept; a short or empty listing is caught by the row check below.
    read_archive_directory(io, kind, false, listing, prompter);
    Bytes out;
    if (row >= static_cast<int>(listing.rows.size())) {
        status = ReadStatus::kBadStart;
        return out;
    }
    auto reader = open_archive_member(io, kind, listing.rows[static_cast<std::size_t>(row)]);
    status = read_member(*reader, out);
    return out;
}

TEST_F(ArcLhaInterop, CbmconvertDecodesWhatVellumDecodes) {
    if (!have_tool("cbmconvert")) {
        GTEST_SKIP() << "cbmconvert not installed";
    }
    struct Case {
        int version;
        int method;
        std::size_t size;
        bool sda;
    };
    // Version 1 covers methods 0 to 2 and version 2 covers methods 0 to 5, each at 1, 700 and
    // 20000 bytes: 9 + 18 = 27 plain cases.
    std::vector<Case> cases;
    for (int version : {1, 2}) {
        for (int method = 0; method <= (version == 1 ? 2 : 5); ++method) {
            for (std::size_t size : {std::size_t{1}, std::size_t{700}, std::size_t{20000}}) {
                cases.push_back({version, method, size, false});
            }
        }
    }
    // Two more cases put a self-dissolving stub in front of the archive, so both readers must
    // first find where the archive starts.
    cases.push_back({2, 3, 5000, true});
    cases.push_back({2, 5, 5000, true});
    for (const Case& c : cases) {
        const std::string label = "v" + std::to_string(c.version) + " m" +
                                  std::to_string(c.method) + " " + std::to_string(c.size) +
                                  (c.sda ? " sda" : "");
        ArcMember m{.name = "MEMBER", .letter = 'S', .version = c.version, .method = c.method};
        // The seed mixes size and method so each case gets different data, e.g. 700 bytes with
        // method 2 uses seed 702.
        m.data = mixed_bytes(c.size, static_cast<std::uint32_t>(c.size + c.method));
        m.marker = 0xDB;
        Bytes file = c.sda ? sda_stub(8) : Bytes{};
        const Bytes body = arc_file({m});
        file.insert(file.end(), body.begin(), body.end());
        ReadStatus status = ReadStatus::kOk;
        // VELLUM must decode the member with status kOk before the external tool is compared
        // against the same bytes.
        EXPECT_EQ(vellum_member(file, 1, kContainerArc, status), m.data) << label;
        EXPECT_EQ(status, ReadStatus::kOk) << label;

        // The directory is recreated for each case so that a member.seq left by an earlier case
        // cannot make this case pass.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        write_host_file(dir_ / "in.arc", file);
        // timeout stops a hung tool from stalling the suite; its output is kept only to print on
        // failure. The check expects the member in lower case with the .seq ending for letter 'S'.
        const std::string out = in_dir("timeout 20 cbmconvert -N -a in.arc");
        EXPECT_EQ(read_host_file(dir_ / "member.seq"), m.data) << label << "\n" << out;
    }
}

TEST_F(ArcLhaInterop, LhaListsWhatVellumLists) {
    if (!have_tool("lha")) {
        GTEST_SKIP() << "lha not installed";
    }
    // The names hold a 0x00 and then a type letter; the second member uses a level 1 header with
    // the extended flag.
    const std::vector<LhaMember> members = {
        {.name = std::string("GAME\0S", 6), .method = "-lh0-", .data = text_bytes("ABCDEF")},
        {.name = std::string("tool\0u", 6),
         .method = "-lh0-",
         .data = text_bytes("xyzxyz1"),
         .level = 1,
         .extended = true},
        {.name = "Plain", .method = "-lh0-", .data = text_bytes("1234567890"), .level = 1},
    };
    // Three layouts: no stub, a 3711-byte stub, and a 3721-byte stub in the other form. The sfx
    // flag passed to the reader is set whenever there is a stub.
    for (const auto& [stub, alt] :
         {std::pair<std::size_t, bool>{0, false}, {3711, false}, {3721, true}}) {
        const Bytes file = lha_file(members, stub, alt);
        MemoryImage io(file, false);
        ArchiveListing listing;
        // Four rows: the row before the members and the three members.
        ASSERT_EQ(read_lha_directory(io, listing, stub > 0).count, 4) << stub;
        // lha finds the first member after a stub by itself.
        write_host_file(dir_ / "a.lzh", file);
        const std::string out = in_dir("timeout 20 lha v a.lzh");
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Rows are shifted by one because row 0 is not a member.
            const PanelEntry& row = listing.rows[i + 1];
            const std::string name(row.name_view());
            // Size, method and the name up to the 0x00 (the tool may change its case).
            const std::regex line(R"(\b)" + std::to_string(row.size) + " +" +
                                      std::to_string(row.size) + R"( [^\n]*-lh0- [^\n]* )" + name +
                                      "\n",
                                  std::regex::icase);
            EXPECT_TRUE(std::regex_search(out, line)) << stub << " " << name << "\n" << out;
        }
    }
}

}  // namespace
}  // namespace vellum::formats
