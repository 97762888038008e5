// vellum-cli IMAGE check [--repair] [--extended]: the report on standard
// output, nothing written without --repair, and the exit status (0 clean,
// 1 problems found, 2 could not check).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/shell.h"

#include "formats/new_image.h"
#include "formats/zipcode.h"
#include "tests/formats/interop_tools.h"

namespace {

namespace fs = std::filesystem;
namespace ft = vellum::formats::test;

// Each test gets its own temporary directory named by process and test, wiped before and after.
class CheckCli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vellum_cli_check_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Returns the exit status and puts standard output in out. Standard error is discarded, so the
    // text checks see only the report.
    int cli(const std::string& args, std::string& out) {
        const vellum::testing::ShellResult r = vellum::testing::run_in(
            dir_.string(), "'" VELLUM_BIN_DIR "/vellum-cli' " + args, "2>/dev/null");
        out = r.out;
        return r.status;
    }
    fs::path dir_;
};

TEST_F(CheckCli, ExitStatusReportAndRepair) {
    ft::DiskBuilder clean(vellum::formats::kContainerD64);
    clean.add_file("ONE", 0x82, ft::pattern_bytes(3000, 1));
    ft::write_host_file(dir_ / "clean.d64", clean.bytes());
    std::string out;
    EXPECT_EQ(cli("clean.d64 check", out), 0) << out;
    // A 3000-byte file takes 12 blocks at 254 data bytes each, which leaves 664 - 12 = 652 free on
    // an otherwise empty disk.
    EXPECT_NE(out.find("BAM and \"Blocks free\" count OK (652 free)."), std::string::npos) << out;
    EXPECT_NE(out.find("*** SCAN COMPLETE ***"), std::string::npos);

    // A wrong block count.
    std::vector<std::uint8_t> bad = clean.bytes();
    // 358 is 17 tracks of 21 sectors plus one, counted in 256-byte blocks from the start of the
    // image.
    bad[358 * 256 + 0x1E] = 20;  // track 18 sector 1, the first slot's size
    ft::write_host_file(dir_ / "bad.d64", bad);
    EXPECT_EQ(cli("bad.d64 check", out), 1) << out;
    // The true count is the 12 traced above. Without --repair the fault is only reported, and the
    // file stays byte-identical.
    EXPECT_NE(out.find("wrong block count (20 vs 12), skipped."), std::string::npos) << out;
    EXPECT_NE(out.find("Repair method: scan only"), std::string::npos);
    EXPECT_EQ(ft::read_host_file(dir_ / "bad.d64"), bad);
    // The exit status stays 1 because problems were found, even though they were fixed. The
    // repaired image then equals the clean one, and a new check returns 0.
    EXPECT_EQ(cli("bad.d64 check --repair --extended", out), 1) << out;
    EXPECT_NE(out.find("wrong block count (20 vs 12), fixed."), std::string::npos) << out;
    EXPECT_NE(out.find("Scanning for lost chains... "), std::string::npos) << out;
    EXPECT_EQ(ft::read_host_file(dir_ / "bad.d64"), clean.bytes());
    EXPECT_EQ(cli("bad.d64 check", out), 0) << out;

    ft::write_host_file(dir_ / "notes.txt", {'h', 'i'});
    // A file that is not an image, a missing file and an unknown option each give status 2,
    // meaning the check could not run.
    EXPECT_EQ(cli("notes.txt check", out), 2) << out;
    EXPECT_EQ(cli("gone.d64 check", out), 2) << out;
    EXPECT_EQ(cli("clean.d64 check --fix", out), 2) << out;
}

// Without a screen to ask on, the ZipCode check goes on past each fault
// instead of waiting for an answer.
TEST_F(CheckCli, ZipCodeSetIsWalkedToTheEnd) {
    namespace vf = vellum::formats;
    const std::vector<std::uint8_t> d64 = vf::build_new_image(vf::NewImageSettings{});
    std::vector<std::vector<std::uint8_t>> zip;
    ASSERT_EQ(vf::image_to_zipcode_parts(d64, 0, 35, zip), 0);
    // Parts 2 and 4 each get a sector number no track has in their first record, so the two faults
    // lie in different parts.
    zip[1][vf::zip_part::kHeaderSize + vf::zip_record::kSectorByte] = 40;
    zip[3][vf::zip_part::kHeaderSize + vf::zip_record::kSectorByte] = 41;
    // The parts are written as 1!set, 2!set and so on, and naming only the first is enough for the
    // check to reach the others.
    for (std::size_t p = 0; p < zip.size(); ++p) {
        ft::write_host_file(dir_ / (std::to_string(p + 1) + "!set"), zip[p]);
    }
    std::string out;
    EXPECT_EQ(cli("1!set check", out), 1) << out;
    EXPECT_NE(out.find("(illegal sector 40)"), std::string::npos) << out;
    EXPECT_NE(out.find("(illegal sector 41)"), std::string::npos) << out;
    // Both faults and the completion line together show that the check read through to the last
    // part.
    EXPECT_NE(out.find("*** SCAN COMPLETE ***"), std::string::npos) << out;
}

}  // namespace
