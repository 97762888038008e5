// vellum-cli SRC convert: the GCR and ZipCode conversions of F11 without a
// screen, read back through the opposite conversion and through cc1541.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using Result = vellum::testing::ShellResult;

constexpr std::uintmax_t kG64Size = 684 + 35 * 7930;

class CliConvert : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vellum_cli_convert_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
        // A disk with a file on it and a known ID, so every GCR form of it is
        // the same bytes.
        Bytes prg(9000);
        for (std::size_t i = 0; i < prg.size(); ++i) {
            prg[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
        std::ofstream(dir_ / "a.prg", std::ios::binary)
            .write(reinterpret_cast<const char*>(prg.data()),
                   static_cast<std::streamsize>(prg.size()));
        ASSERT_EQ(cli("disk.d64 create d64 --name DISK --id AB").status, 0);
        ASSERT_EQ(cli("disk.d64 add a.prg").status, 0);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result cli(const std::string& args) {
        return vellum::testing::run_in(dir_.string(), "'" VELLUM_BIN_DIR "/vellum-cli' " + args);
    }
    Bytes get(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string& name) const { return fs::exists(dir_ / name); }

    fs::path dir_;
};

// Every conversion, each followed by the way back to a D64 that must be the
// disk it started from.
TEST_F(CliConvert, EveryConversionReadsBackAsTheSourceDisk) {
    struct Step {
        const char* args;
        const char* made;  // a file the step writes
    };
    const Step steps[] = {
        {"disk.d64 convert g64", "disk.G64"},
        {"disk.G64 convert d64 out/from_g64.d64", "out/from_g64.d64"},
        {"disk.d64 convert sixpack out", "out/1!!disk"},
        {"out/1!!disk convert d64 out/from_six.d64", "out/from_six.d64"},
        {"out/4!!disk convert g64 out/six.g64", "out/six.g64"},
        {"disk.G64 convert sixpack out/again", "out/6!!again"},
        {"disk.d64 convert zipcode out/1!zip", "out/4!zip"},
        {"disk.f64 convert d64 out/from_f64.d64", "out/from_f64.d64"},
        {"disk.f64 convert g64 out/f64.g64", "out/f64.g64"},
        {"out/2!zip convert d64 out/from_zip.d64", "out/from_zip.d64"},
    };
    // An F64 beside the D64 that says every sector read clean, with its ID.
    std::string f64 = "AB";
    for (int b = 0; b < 683; ++b) {
        f64 += std::string{'+', '\x07', '\0'};
    }
    std::ofstream(dir_ / "disk.f64", std::ios::binary) << f64;
    for (const Step& s : steps) {
        const Result r = cli(s.args);
        EXPECT_EQ(r.status, 0) << s.args << "\n" << r.out;
        EXPECT_TRUE(exists(s.made)) << s.args;
    }
    const Bytes disk = get("disk.d64");
    EXPECT_EQ(get("out/from_g64.d64"), disk);
    EXPECT_EQ(get("out/from_six.d64"), disk);
    EXPECT_EQ(get("out/from_zip.d64"), disk);
    EXPECT_EQ(get("out/from_f64.d64"), disk);
    ASSERT_EQ(fs::file_size(dir_ / "disk.G64"), kG64Size);
    // The Sixpack keeps the disk's ID, so its G64 is the D64's.
    EXPECT_EQ(get("out/six.g64"), get("disk.G64"));
    EXPECT_EQ(get("out/f64.g64"), get("disk.G64"));
}

TEST_F(CliConvert, RefusalsAndUsage) {
    ASSERT_EQ(cli("disk.d64 convert g64").status, 0);
    const Bytes g64 = get("disk.G64");
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"disk.d64 convert g64", 1, "exists (--overwrite replaces it)"},
        {"disk.G64 convert g64 out/x.g64", 1, "converts to d64, sixpack only"},
        {"a.prg convert d64", 1, "not a D64, F64, G64, Sixpack or ZipCode file"},
        {"disk.G64 convert zipcode", 1, "only a D64 or X64 converts to ZipCode parts"},
        {"missing.d64 convert g64", 1, "missing.d64: No such file or directory"},
        {"disk.d64 convert t64", 2, "usage: vellum-cli SRC convert"},
        {"disk.d64 convert", 2, "usage: vellum-cli SRC convert"},
        {"disk.d64 convert g64 a b", 2, "usage: vellum-cli SRC convert"},
    };
    for (const Case& c : cases) {
        const Result r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
    }
    EXPECT_EQ(get("disk.G64"), g64);
    EXPECT_FALSE(exists("out/x.g64"));
    // --overwrite replaces it, with the same bytes again.
    const Result r = cli("disk.d64 convert --overwrite g64");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(get("disk.G64"), g64);
}

// A G64 cc1541 wrote becomes cc1541's own D64, and the G64 we make of that
// D64 comes back to it.
TEST_F(CliConvert, ToolG64AndItsD64) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541"}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string make = "cd '" + dir_.string() +
                             "' && timeout 30 cc1541 -q -n tool -i xy -f FILE -w a.prg -g tool.g64 "
                             "tool.d64 > /dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    Result r = cli("tool.g64 convert d64 out/tool.d64");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(get("out/tool.d64"), get("tool.d64"));
    r = cli("tool.d64 convert g64 out/ours.g64");
    ASSERT_EQ(r.status, 0) << r.out;
    r = cli("out/ours.g64 convert d64 out/back.d64");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(get("out/back.d64"), get("tool.d64"));
    // cc1541 reads the disk we made from our G64.
    const std::string check =
        "cd '" + dir_.string() + "' && timeout 30 cc1541 -q -V out/back.d64 > /dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace
