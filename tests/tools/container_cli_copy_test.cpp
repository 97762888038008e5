// container_cli's engine verbs: list of disk images, copy between every kind
// with its flags, add into disk images, and the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Captured outcome of one tool run. status is the exit code, or -1 when the process did not exit
// normally. out holds standard output and standard error together.
struct Result {
    int status = -1;
    std::string out;
};

// Deterministic test content of n bytes that differs per seed. The i >> 8 term shifts the sequence
// every 256 bytes so it does not repeat with a 256-byte period: seed 1 gives 7 at i = 0 and 8 at i
// = 256.
Bytes pattern(std::size_t n, int seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) {
        b[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed) * 7 + (i >> 8));
    }
    return b;
}

class CopyCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The directory is unique per process and per test, so parallel runs do not share files.
        // It is wiped first so a leftover from an earlier run cannot affect results, and out/ is
        // made as the copy target.
        dir_ = fs::temp_directory_path() /
               ("vellum_cli_copy_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
        put("alpha.prg", pattern(700, 1));
        put("beta.prg", pattern(2, 2));
        put("gamma.prg", pattern(5000, 3));
    }
    void TearDown() override { fs::remove_all(dir_); }
    Result cli(const std::string& args) {
        Result r;
        // The tool runs with the test directory as its working directory, so relative names like
        // alpha.prg and out resolve there. 2>&1 folds error messages into the captured text that
        // the assertions print.
        const std::string command =
            "cd '" + dir_.string() + "' && '" VELLUM_BIN_DIR "/container_cli' " + args + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        char chunk[4096];
        std::size_t n;
        // Reads to end of file before pclose, so the child is never left blocked on a full pipe
        // while pclose waits for it.
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            r.out.append(chunk, n);
        }
        const int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }
    void put(const std::string& name, const Bytes& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    Bytes get(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

TEST_F(CopyCli, AddListsAndCopiesBackOutOfEveryImageKind) {
    for (const char* image : {"a.d64", "a.x64", "a.d71", "a.d81"}) {
        SCOPED_TRACE(image);
        const Result added =
            cli(std::string(image) + " add alpha.prg ./beta.prg " + (dir_ / "gamma.prg").string());
        ASSERT_EQ(added.status, 0) << added.out;
        const Result listed = cli(std::string(image) + " list");
        // Block counts follow 254 data bytes per block: 700 bytes need 3, 2 bytes need 1, and 5000
        // bytes need 20.
        EXPECT_NE(listed.out.find("1 \"ALPHA\" PRG 3\n2 \"BETA\" PRG 1\n3 \"GAMMA\" PRG 20\n"),
                  std::string::npos)
            << listed.out;
        // out/ is emptied between image kinds so a file left by the previous kind cannot satisfy
        // the checks below.
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        // Members 1 and 3 are picked by number, so member 2 must not be written.
        ASSERT_EQ(cli(std::string(image) + " copy 1 3 out").status, 0);
        EXPECT_EQ(get("out/ALPHA"), pattern(700, 1));
        EXPECT_EQ(get("out/GAMMA"), pattern(5000, 3));
        EXPECT_FALSE(fs::exists(dir_ / "out/BETA"));
    }
}

TEST_F(CopyCli, CopyIntoEveryWritableKindAndBack) {
    ASSERT_EQ(cli("src.d64 add alpha.prg beta.prg gamma.prg").status, 0);
    for (const char* kind : {"t.t64", "t.lnx", "t.ark", "t.d81"}) {
        SCOPED_TRACE(kind);
        // With no member numbers every member is copied, and the destination's extension picks the
        // kind of container that is created.
        const Result copied = cli(std::string("src.d64 copy ") + kind);
        ASSERT_EQ(copied.status, 0) << copied.out;
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        const Result back = cli(std::string(kind) + " copy --format p00 out");
        ASSERT_EQ(back.status, 0) << back.out;
        const Bytes p00 = get("out/GAMMA.P00");
        // A P00 file is its 26-byte header followed by the program bytes unchanged.
        ASSERT_EQ(p00.size(), 26u + 5000u);
        EXPECT_EQ(Bytes(p00.begin() + 26, p00.end()), pattern(5000, 3));
    }
}

TEST_F(CopyCli, OverwriteFlagsAndFailures) {
    ASSERT_EQ(cli("src.d64 add alpha.prg").status, 0);
    put("out/ALPHA", {1, 2, 3});
    // An existing target under --overwrite no is skipped and reported, and the skip turns the exit
    // status to 1.
    const Result refused = cli("src.d64 copy --overwrite no out");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("ALPHA: exists, passed over"), std::string::npos) << refused.out;
    EXPECT_EQ(get("out/ALPHA"), (Bytes{1, 2, 3}));
    ASSERT_EQ(cli("src.d64 copy --overwrite unique out").status, 0);
    EXPECT_EQ(get("out/ALPHA"), (Bytes{1, 2, 3}));
    // unique keeps the old file and writes the copy under a second name, leaving exactly two
    // entries in out/.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 2);
    ASSERT_EQ(cli("src.d64 copy --overwrite yes out").status, 0);
    EXPECT_EQ(get("out/ALPHA"), pattern(700, 1));
    // Into the image again: the taken name gets a number with "yes", not with "no".
    EXPECT_EQ(cli("src.d64 add alpha.prg").status, 1);
    EXPECT_EQ(cli("src.d64 copy --overwrite yes src2.d64").status, 0);
    EXPECT_EQ(cli("src2.d64 copy --overwrite yes src.d64").status, 0);
    EXPECT_NE(cli("src.d64 list").out.find("\"ALPHA1\""), std::string::npos);
    // Usage errors and missing members.
    EXPECT_EQ(cli("src.d64 copy 9 out").status, 2);
    EXPECT_EQ(cli("src.d64 copy --format zip out").status, 2);
    EXPECT_EQ(cli("src.d64 copy out/x.txt").status, 2);
}

TEST_F(CopyCli, AddWithNamesAndTypesIntoAnImage) {
    // A type word and a quoted name before a file set that file's type and name in the image.
    // Names are stored upper case, so 'my game' lists as MY GAME, and the 2-byte beta.prg takes 1
    // block.
    const Result added = cli("n.d64 add SEQ notes beta.prg PRG 'my game' gamma.prg");
    ASSERT_EQ(added.status, 0) << added.out;
    const Result listed = cli("n.d64 list");
    EXPECT_NE(listed.out.find("1 \"NOTES\" SEQ 1\n2 \"MY GAME\" PRG 20\n"), std::string::npos)
        << listed.out;
}

}  // namespace
