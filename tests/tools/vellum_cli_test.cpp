// vellum-cli run as a program: every command on T64, LNX and PC64 files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

using Result = vellum::testing::ShellResult;

// Builds a repeatable test file of n bytes. Each seed gives its own byte stream, so a later
// comparison shows which input a member came from. For example, pattern(1000, 2) is read back from
// out.seq and again.seq.
std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out(n);
    // The seed is spread through the state before the generator runs, so that nearby seeds do not
    // start from nearby states.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        // Each byte is taken from bits 16 to 23 of the 32-bit state, which wraps around at 2^32.
        b = static_cast<std::uint8_t>(x >> 16);
    }
    // A start address low in memory, so that no tool cuts the file at $FFFF.
    if (n >= 2) {
        // The first two bytes are little-endian, so listings show the start address as $0801.
        // pattern(n, s) with n of exactly 2 is therefore a file holding the address and nothing
        // else.
        out[0] = 0x01;
        out[1] = 0x08;
    }
    return out;
}

// Gives each test a private scratch directory, runs vellum-cli inside it and reads and writes host
// files there by name.
class VellumCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together give every test of every run its own
        // directory, so tests running at the same time do not see each other's files.
        dir_ = fs::temp_directory_path() /
               ("vellum_cli_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left over from an earlier run of the same process id is removed first, so
        // the test starts from an empty directory.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The arguments are pasted into a shell command line after the quoted binary path. Quotes
    // inside `args`, such as 'my tape', are shell quoting. The tests read listings and error text
    // alike from `out`.
    Result cli(const std::string& args) {
        return vellum::testing::run_in(dir_.string(), "'" VELLUM_BIN_DIR "/vellum-cli' " + args);
    }
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    // A missing file gives an empty vector, because the stream fails and the iterator starts at
    // its end. Tests that check for absence therefore also test fs::exists.
    std::vector<std::uint8_t> get(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Three host files and an empty out/ for the engine verbs.
    void put_three() {
        fs::create_directories(dir_ / "out");
        put("alpha.prg", pattern(700, 1));
        // beta.prg is two bytes, the start address only, so it lists as one block. alpha.prg (700
        // bytes) lists as 3 blocks and gamma.prg (5000 bytes) as 20, at 254 data bytes a block.
        put("beta.prg", pattern(2, 2));
        put("gamma.prg", pattern(5000, 3));
    }

    fs::path dir_;
};

// Walks one tape through every command and checks each state by its exact listing.
TEST_F(VellumCli, TapeCreateAddListExtractDeleteExpand) {
    put("a.prg", pattern(300, 1));
    put("b.seq", pattern(1000, 2));
    put("c.prg", pattern(2, 3));
    ASSERT_EQ(cli("t.t64 create t64 --slots 2 --name 'my tape'").status, 0);
    // create refuses a name that is already taken, and that is a runtime failure (status 1), not a
    // usage error.
    EXPECT_EQ(cli("t.t64 create t64 --slots 2").status, 1);  // exists already
    // Names in either case are the capitals the panels show.
    const Result added = cli("t.t64 add PRG hello a.prg SEQ TEXT b.seq PRG Tiny c.prg");
    ASSERT_EQ(added.status, 0) << added.out;
    const Result listed = cli("t.t64 list");
    // The member added as SEQ lists as PRG here. Each member shows the $0801 taken from its first
    // two bytes.
    EXPECT_EQ(listed.out,
              "label \"MY TAPE\"\nfree 30 of 33\n1 \"HELLO\" PRG 300 $0801\n"
              "2 \"TEXT\" PRG 1000 $0801\n3 \"TINY\" PRG 2 $0801\n");
    // Member numbers count from 1 in listing order, so 2 is TEXT.
    ASSERT_EQ(cli("t.t64 extract 2 out.seq").status, 0);
    EXPECT_EQ(get("out.seq"), pattern(1000, 2));
    // Deleting member 1 renumbers the rest, so TEXT becomes 1 and TINY becomes 2.
    ASSERT_EQ(cli("t.t64 delete 1").status, 0);
    EXPECT_EQ(cli("t.t64 list").out,
              "label \"MY TAPE\"\nfree 31 of 33\n1 \"TEXT\" PRG 1000 $0801\n"
              "2 \"TINY\" PRG 2 $0801\n");
    // 31 free: expanding for 40 grows by 30 + 9.
    ASSERT_EQ(cli("t.t64 expand 40").status, 0);
    EXPECT_NE(cli("t.t64 list").out.find("free 70 of 72"), std::string::npos);
    // Expanding keeps the members: member 1 still extracts to the bytes of b.seq.
    ASSERT_EQ(cli("t.t64 extract 1 again.seq").status, 0);
    EXPECT_EQ(get("again.seq"), pattern(1000, 2));
    put("one.prg", pattern(1, 4));
    // A one-byte file is shorter than the two-byte start address every other input carries, and
    // the add must fail with status 1.
    EXPECT_EQ(cli("t.t64 add PRG one one.prg").status, 1);
}

TEST_F(VellumCli, LnxCreateAddListExtractDeleteFormat) {
    // 254 bytes fill exactly one LNX block, and 255 need a second.
    put("a.prg", pattern(254, 1));
    put("b.seq", pattern(255, 2));
    put("r.rel", pattern(5000, 3));
    // A zero-byte USR member must be accepted and list with size 0.
    put("e.usr", {});
    ASSERT_EQ(cli("x.lnx create lnx --blocks 1").status, 0);
    std::string args = "x.lnx add PRG one a.prg SEQ two b.seq REL:40 rel r.rel USR empty e.usr";
    // Enough files to need a second directory block, in one run.
    for (int i = 0; i < 8; ++i) {
        args += " PRG f" + std::to_string(i) + " a.prg";
    }
    const Result added = cli(args);
    ASSERT_EQ(added.status, 0) << added.out;
    const Result listed = cli("x.lnx list");
    const std::string head =
        "label \"LYNX-VELLUM VERSION 3.0\"\ndirectory blocks 2\n1 \"ONE\" PRG 254\n"
        "2 \"TWO\" SEQ 255\n";
    EXPECT_EQ(listed.out.substr(0, head.size()), head);
    // REL:40 gives a record length of 40, which the listing shows as ",l40" after the size.
    EXPECT_NE(listed.out.find("3 \"REL\" REL 5000 ,l40\n4 \"EMPTY\" USR 0\n"), std::string::npos);
    ASSERT_EQ(cli("x.lnx extract 3 rel.out").status, 0);
    EXPECT_EQ(get("rel.out"), pattern(5000, 3));
    ASSERT_EQ(cli("x.lnx delete 2").status, 0);
    // After member 2 is deleted, the REL member moves up to number 2 and still extracts whole.
    ASSERT_EQ(cli("x.lnx extract 2 rel.again").status, 0);
    EXPECT_EQ(get("rel.again"), pattern(5000, 3));
    ASSERT_EQ(cli("x.lnx expand 3").status, 0);
    // Expanding by 3 takes the two directory blocks to 5.
    EXPECT_NE(cli("x.lnx list").out.find("directory blocks 5\n"), std::string::npos);
    ASSERT_EQ(cli("x.lnx format").status, 0);
    EXPECT_EQ(cli("x.lnx list").out, "label \"LYNX-VELLUM VERSION 3.0\"\ndirectory blocks 1\n");
    // After format, the archive is its single directory block of 254 bytes, with no members left.
    EXPECT_EQ(fs::file_size(dir_ / "x.lnx"), 254u);
}

TEST_F(VellumCli, Pc64PrintsTheNameAndListsIt) {
    put("b.seq", pattern(700, 2));
    const Result made = cli("pc64 . SEQ 'test program' b.seq");
    ASSERT_EQ(made.status, 0) << made.out;
    // The PC64 name is cut down to eight characters, and SEQ gives the .S00 extension.
    EXPECT_EQ(made.out, "TSTPRGRM.S00\n");
    // The same name again takes the next free number, .S01, rather than overwriting .S00.
    EXPECT_EQ(cli("pc64 . SEQ 'test program' b.seq").out, "TSTPRGRM.S01\n");
    // The listing reads the full C64 name back from the header, not from the host file name.
    EXPECT_EQ(cli("TSTPRGRM.S00 list").out, "1 \"TEST PROGRAM\" SEQ 700\n");
    ASSERT_EQ(cli("TSTPRGRM.S00 extract 1 back").status, 0);
    EXPECT_EQ(get("back"), pattern(700, 2));
}

// Other tools write DEL files as .D00 to .D99.
TEST_F(VellumCli, DelFileOfAnotherToolIsListedAndExtracted) {
    // Builds a PC64 header by hand: the signature, a NUL, the name, and zero padding up to byte
    // 26. The data follows from offset 26.
    std::vector<std::uint8_t> file = {'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'G', 'O', 'N', 'E'};
    file.resize(26, 0);
    const std::vector<std::uint8_t> data = pattern(300, 5);
    file.insert(file.end(), data.begin(), data.end());
    put("gone.d07", file);
    const Result listed = cli("gone.d07 list");
    EXPECT_EQ(listed.status, 0) << listed.out;
    // The member type comes from the lower-case .d07 extension, and the size counts only the 300
    // bytes after the header.
    EXPECT_EQ(listed.out, "1 \"GONE\" DEL 300\n");
    ASSERT_EQ(cli("gone.d07 extract 1 back").status, 0);
    EXPECT_EQ(get("back"), data);
}

TEST_F(VellumCli, BadArgumentsAreUsageErrors) {
    put("a.prg", pattern(10, 1));
    ASSERT_EQ(cli("t.t64 create t64 --slots 5").status, 0);
    // Every case must exit with status 2, the usage error. This includes an entry number past the
    // end, since the tape is empty and "extract 1" names no member.
    for (const char* args :
         {"", "t.t64", "t.t64 create t64 --slots 0", "t.t64 create t64 --slots 800",
          "x.lnx create lnx --blocks 100", "x.d64 create d64 --tracks 36",
          "x.d64 create d64 --dos x", "x.d64 create d64 --id abc", "x.d64 create d99",
          "x.d64 create", "t.t64 format now", "t.t64 extract 1 out", "t.t64 add BAD n a.prg",
          "t.t64 add REL:0 n a.prg", "t.t64 frobnicate", "pc64 . PRG"}) {
        EXPECT_EQ(cli(args).status, 2) << args;
    }
    // A missing container is a runtime failure (status 1), not a usage error.
    EXPECT_EQ(cli("missing.t64 list").status, 1);
}

// Arguments no command takes are usage errors on every kind of file: the
// usage on standard error, exit status 2.
TEST_F(VellumCli, UsageErrorsShowTheUsage) {
    put_three();
    // add on a D64 that does not exist makes it, with no create beforehand.
    ASSERT_EQ(cli("d.d64 add alpha.prg").status, 0);
    ASSERT_EQ(cli("t.t64 create t64").status, 0);
    for (const char* args : {"d.d64 frobnicate", "d.d64 list extra", "d.d64 add", "d.d64 extract 1",
                             "d.d64 delete", "d.d64 expand", "d.d64 format now", "t.t64 list extra",
                             "t.t64 add", "d.d64 copy alpha.prg", "d.d64 copy .d64"}) {
        const Result r = cli(args);
        EXPECT_EQ(r.status, 2) << args << "\n" << r.out;
        EXPECT_NE(r.out.find("usage: vellum-cli"), std::string::npos) << args << "\n" << r.out;
    }
}

// A command that fails says why in one line on standard error.
TEST_F(VellumCli, FailuresSayWhyInOneLine) {
    put_three();
    ASSERT_EQ(cli("d.d64 add alpha.prg").status, 0);
    ASSERT_EQ(cli("t.t64 create t64").status, 0);
    put("junk.d64", {1, 2, 3});
    // Each case must end with status 1 and exactly one non-empty line of text.
    for (const char* args : {"t.t64 expand 799", "d.d64 copy nodir/NEW.D64",
                             "d.d64 copy alpha.prg/NEW.D64", "missing.d64 copy out",
                             "d.d64 copy junk.d64", "missing.d64 list", "d.d64 add missing.prg"}) {
        const Result r = cli(args);
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << "\n" << r.out;
        EXPECT_GT(r.out.size(), 1u) << args;
    }
    // A copy to a path under a missing folder must not create that folder.
    EXPECT_FALSE(fs::exists(dir_ / "nodir"));
    // An unreadable image used as a copy target must be left byte for byte as it was.
    EXPECT_EQ(get("junk.d64"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// The image kinds of F12 without a screen: cc1541's blank images, a taken
// name refused unless --overwrite, and format on a disk full of files.
TEST_F(VellumCli, CreateAndFormatEveryKind) {
    // cc1541 makes the reference images, so without it there is nothing to compare against.
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    const auto blank = [&](const std::string& flags, const std::string& id,
                           const std::string& name) {
        // The exit status of cc1541 is ignored here. If it fails, get() returns an empty vector
        // and the comparison that follows fails instead.
        std::system(("cd '" + dir_.string() + "' && timeout 20 cc1541 -q " + flags +
                     " -n test -i '" + id + "' " + name + " > /dev/null 2>&1")
                        .c_str());
        return get(name);
    };
    ASSERT_EQ(cli("a.d64 create d64 --name test --id ab").status, 0);
    // The ID string is handed to cc1541 exactly as written, and the image must match the reference
    // byte for byte.
    EXPECT_TRUE(get("a.d64") == blank("", "ab#a02a", "cc.d64"));
    // The kind is matched in any case, as "D64" shows.
    ASSERT_EQ(cli("d.d64 create D64 --name test --id ab --tracks 40 --dos dolphin").status, 0);
    EXPECT_TRUE(get("d.d64") == blank("-5", "ab#a02a", "cd.d64"));
    ASSERT_EQ(cli("n.d81 create d81 --name test --id 12 --error-bytes").status, 0);
    std::vector<std::uint8_t> d81 = blank("", "12#a03d", "cc.d81");
    // --error-bytes must give the blank D81 followed by 3200 more bytes, each of value 1.
    d81.insert(d81.end(), 3200, 1);
    EXPECT_TRUE(get("n.d81") == d81);
    for (const char* other : {"x.x64 create x64", "y.d71 create d71", "z.d2m create d2m",
                              "g.g64 create g64 --pattern", "l.lnx create lnx --blocks 3"}) {
        EXPECT_EQ(cli(other).status, 0) << other;
    }
    // --blocks 3 makes three 254-byte blocks.
    EXPECT_EQ(fs::file_size(dir_ / "l.lnx"), 3u * 254);
    // Taken: refused and unchanged; --overwrite replaces it.
    put("taken.d64", {1, 2, 3});
    const Result refused = cli("taken.d64 create d64");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(get("taken.d64"), (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_EQ(cli("taken.d64 create d64 --overwrite --name test --id ab").status, 0);
    // --overwrite replaces the taken file with the same blank image cc1541 made under this name
    // and ID.
    EXPECT_TRUE(get("taken.d64") == get("cc.d64"));
    // A disk full of files formats to the blank disk of its label.
    put("f.prg", pattern(40000, 9));
    // Two 40000-byte files fill the disk before format is tried on it.
    std::system(("cd '" + dir_.string() +
                 "' && timeout 20 cc1541 -q -n test -i 'ab#a02a' -f one -w f.prg -f two -w f.prg "
                 "full.d64 > /dev/null 2>&1")
                    .c_str());
    ASSERT_EQ(cli("full.d64 format").status, 0);
    EXPECT_TRUE(get("full.d64") == get("cc.d64"));
    EXPECT_EQ(cli("missing.d64 format").status, 1);
    put("p.prg", pattern(10, 1));
    // format on a file that is no container fails with status 1.
    EXPECT_EQ(cli("p.prg format").status, 1);
}

// The engine verbs: list of disk images, copy between every kind with its
// flags, add into disk images, and the exit status.

TEST_F(VellumCli, AddListsAndCopiesBackOutOfEveryImageKind) {
    // For each kind, add makes the image, and the three inputs are named in three ways: a bare
    // name, a ./ path and an absolute path.
    put_three();
    for (const char* image : {"a.d64", "a.x64", "a.d71", "a.d81"}) {
        SCOPED_TRACE(image);
        const Result added =
            cli(std::string(image) + " add alpha.prg ./beta.prg " + (dir_ / "gamma.prg").string());
        ASSERT_EQ(added.status, 0) << added.out;
        const Result listed = cli(std::string(image) + " list");
        // Each C64 name is the host name in capitals without its extension. The block counts are
        // 3, 1 and 20.
        EXPECT_NE(listed.out.find("1 \"ALPHA\" PRG 3\n2 \"BETA\" PRG 1\n3 \"GAMMA\" PRG 20\n"),
                  std::string::npos)
            << listed.out;
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        // Only the numbered members are copied out, so BETA must not appear.
        ASSERT_EQ(cli(std::string(image) + " copy 1 3 out").status, 0);
        EXPECT_EQ(get("out/ALPHA"), pattern(700, 1));
        EXPECT_EQ(get("out/GAMMA"), pattern(5000, 3));
        EXPECT_FALSE(fs::exists(dir_ / "out/BETA"));
    }
}

// Delete in a disk image as F8 does: the entry goes, its blocks come free,
// the other files stay as they were, and undo puts it back; extract takes
// one entry out by its number.
TEST_F(VellumCli, DeleteAndExtractInEveryImageKind) {
    put_three();
    for (const char* image : {"a.d64", "a.x64", "a.d71", "a.d81"}) {
        SCOPED_TRACE(image);
        const std::string name = image;
        // name.substr(2) turns "a.d64" into "d64". --overwrite lets create replace the image on
        // each pass.
        const std::string create = name + " create " + name.substr(2) + " --id ab --overwrite";
        ASSERT_EQ(cli(create).status, 0);
        ASSERT_EQ(cli(name + " add alpha.prg gamma.prg").status, 0);
        // Records the listing of an image that never held beta, free blocks included. This is the
        // target for the image after its delete.
        const std::string without_beta = cli(name + " list").out;
        ASSERT_EQ(cli(create).status, 0);
        ASSERT_EQ(cli(name + " add alpha.prg beta.prg gamma.prg").status, 0);
        const std::vector<std::uint8_t> before = get(image);
        // Both delete 4 and delete 0 are usage errors: with three members, numbers run from 1 to
        // 3.
        EXPECT_EQ(cli(name + " delete 4").status, 2);
        EXPECT_EQ(cli(name + " delete 0").status, 2);
        const Result deleted = cli(name + " delete 2");
        ASSERT_EQ(deleted.status, 0) << deleted.out;
        // The same listing as an image never given beta, blocks free included.
        EXPECT_EQ(cli(name + " list").out, without_beta);
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        ASSERT_EQ(cli(name + " copy out").status, 0);
        EXPECT_EQ(get("out/ALPHA"), pattern(700, 1));
        EXPECT_EQ(get("out/GAMMA"), pattern(5000, 3));
        EXPECT_FALSE(fs::exists(dir_ / "out/BETA"));
        // One entry out by its number, through a path with a folder in it.
        ASSERT_EQ(cli("./" + name + " extract 2 out/second.prg").status, 0);
        EXPECT_EQ(get("out/second.prg"), pattern(5000, 3));
        // After the delete only two members are left, so entry 3 is a usage error.
        EXPECT_EQ(cli(name + " extract 3 out/none.prg").status, 2);
        // OUT as a link is written at its target; a FIFO or the image itself
        // is refused and left as it was.
        fs::create_symlink("second.prg", dir_ / "out/link.prg");
        // The bytes go to second.prg, the target of the link, and the link itself stays a link.
        ASSERT_EQ(cli(name + " extract 1 out/link.prg").status, 0);
        EXPECT_EQ(get("out/second.prg"), pattern(700, 1));
        EXPECT_TRUE(fs::is_symlink(dir_ / "out/link.prg"));
        ASSERT_EQ(::mkfifo((dir_ / "out/fifo").c_str(), 0600), 0);
        EXPECT_EQ(cli(name + " extract 1 out/fifo").status, 1);
        EXPECT_TRUE(fs::is_fifo(dir_ / "out/fifo"));
        const std::vector<std::uint8_t> image_bytes = get(image);
        // Extracting onto the image being read is refused, and the image is left as it was.
        EXPECT_EQ(cli(name + " extract 1 ./" + name).status, 1);
        EXPECT_EQ(get(image), image_bytes);
        if (name == "a.d64" && vellum::testing::have_tool("cc1541")) {
            // cc1541 must accept the image after the delete with exit status 0.
            EXPECT_EQ(std::system(("timeout 20 cc1541 -q -m -V '" + (dir_ / image).string() +
                                   "' > /dev/null 2>&1")
                                      .c_str()),
                      0);
        }
        // Extracts do not change the image, so undo takes back the delete and restores the bytes
        // from before it.
        ASSERT_EQ(cli(name + " undo").status, 0);
        EXPECT_EQ(get(image), before);
    }
}

// Host names with accented letters go in as plain letters: no padding
// byte or control code in the C64 name or the disk label.
TEST_F(VellumCli, AccentedHostNamesGoInAsPlainLetters) {
    put("c\u00e1fe.prg", pattern(10, 1));
    // The image name is passed to the shell in single quotes so the non-ASCII letters arrive
    // unchanged.
    ASSERT_EQ(cli("'caf\u00e9.d64' create d64 --id ab").status, 0);
    ASSERT_EQ(cli("'caf\u00e9.d64' add 'c\u00e1fe.prg'").status, 0);
    // The label comes from the host name, with é turned into E. Of the 664 blocks free on a blank
    // D64, the 10-byte file takes 1, which leaves 663.
    EXPECT_EQ(cli("'caf\u00e9.d64' list").out,
              "label \"CAFE            ,AB 2A\"\nblocks free 663\n1 \"CAFE\" PRG 1\n");
}

TEST_F(VellumCli, CopyIntoEveryWritableKindAndBack) {
    put_three();
    // add makes src.d64, which is then the source for a copy into every writable kind.
    ASSERT_EQ(cli("src.d64 add alpha.prg beta.prg gamma.prg").status, 0);
    for (const char* kind : {"t.t64", "t.lnx", "t.ark", "t.d81"}) {
        SCOPED_TRACE(kind);
        // The kind of the new container comes from the extension of the target.
        const Result copied = cli(std::string("src.d64 copy ") + kind);
        ASSERT_EQ(copied.status, 0) << copied.out;
        fs::remove_all(dir_ / "out");
        fs::create_directories(dir_ / "out");
        const Result back = cli(std::string(kind) + " copy --format p00 out");
        ASSERT_EQ(back.status, 0) << back.out;
        const std::vector<std::uint8_t> p00 = get("out/GAMMA.P00");
        // The P00 file is the 26-byte header followed by the 5000 bytes of gamma.
        ASSERT_EQ(p00.size(), 26u + 5000u);
        EXPECT_EQ(std::vector<std::uint8_t>(p00.begin() + 26, p00.end()), pattern(5000, 3));
    }
}

TEST_F(VellumCli, OverwriteFlagsAndFailures) {
    put_three();
    ASSERT_EQ(cli("src.d64 add alpha.prg").status, 0);
    // The out folder already exists, from put_three.
    put("out/ALPHA", {1, 2, 3});
    // "no" passes over the taken name, says so, and ends with status 1.
    const Result refused = cli("src.d64 copy --overwrite no out");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("ALPHA: exists, passed over"), std::string::npos) << refused.out;
    EXPECT_EQ(get("out/ALPHA"), (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_EQ(cli("src.d64 copy --overwrite unique out").status, 0);
    EXPECT_EQ(get("out/ALPHA"), (std::vector<std::uint8_t>{1, 2, 3}));
    // "unique" keeps the old ALPHA and writes under another name, so out now holds two files.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 2);
    ASSERT_EQ(cli("src.d64 copy --overwrite yes out").status, 0);
    EXPECT_EQ(get("out/ALPHA"), pattern(700, 1));
    // Into the image again: the taken name gets a number with "yes", not with "no".
    EXPECT_EQ(cli("src.d64 add alpha.prg").status, 1);
    EXPECT_EQ(cli("src.d64 copy --overwrite yes src2.d64").status, 0);
    // Copying ALPHA back into src.d64 with "yes" stores the new member as ALPHA1 beside the old
    // one.
    EXPECT_EQ(cli("src2.d64 copy --overwrite yes src.d64").status, 0);
    EXPECT_NE(cli("src.d64 list").out.find("\"ALPHA1\""), std::string::npos);
    // Usage errors and missing members.
    EXPECT_EQ(cli("src.d64 copy 9 out").status, 2);
    EXPECT_EQ(cli("src.d64 copy --format zip out").status, 2);
    EXPECT_EQ(cli("src.d64 copy out/x.txt").status, 2);
}

// A new container takes the name as typed (the kind from the extension in
// any case); a later copy to the same name adds to it; a file there that is
// no container is left alone.
TEST_F(VellumCli, NewContainerKeepsItsNameAndTakesLaterFiles) {
    put_three();
    ASSERT_EQ(cli("src.d81 add alpha.prg beta.prg gamma.prg").status, 0);
    for (const char* name : {"GAMES.D81", "NEW.D64", "Tape.T64", "lynx.Lnx"}) {
        SCOPED_TRACE(name);
        const Result first = cli(std::string("src.d81 copy 1 ") + name);
        ASSERT_EQ(first.status, 0) << first.out;
        std::vector<std::string> made;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string file = e.path().filename().string();
            // Only names that start with G, N, T or l are collected. That matches the four targets
            // and none of the inputs or folders.
            if (file.find_first_of("GNTl") == 0) {
                made.push_back(file);
            }
        }
        // The new container must exist under exactly the typed name, capitals and all.
        EXPECT_EQ(made, std::vector<std::string>{name});
        // A second copy to the same name adds to the container rather than replacing it.
        const Result more = cli(std::string("src.d81 copy --overwrite yes 2 3 ") + name);
        ASSERT_EQ(more.status, 0) << more.out;
        const std::string listed = cli(std::string(name) + " list").out;
        for (const char* member : {"\"ALPHA\"", "\"BETA\"", "\"GAMMA\""}) {
            EXPECT_NE(listed.find(member), std::string::npos) << listed;
        }
        // Removing the container keeps it out of the search on the next pass.
        fs::remove(dir_ / name);
    }
    put("junk.d64", {1, 2, 3});
    // The message must name the target, and the junk file must keep its three bytes.
    const Result refused = cli("src.d81 copy --overwrite yes junk.d64");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("junk.d64"), std::string::npos) << refused.out;
    EXPECT_EQ(get("junk.d64"), (std::vector<std::uint8_t>{1, 2, 3}));
}

// Three names that reduce to the host name LEVEL1: every file is kept, and
// each one written under another name is a line on standard error.
TEST_F(VellumCli, NamesThatReduceAlikeKeepEveryFile) {
    put_three();
    // The '+' and ':' in these names are changed on the way out, which lets all three reduce
    // alike.
    ASSERT_EQ(
        cli("l.d64 add PRG 'LEVEL+1' alpha.prg PRG LEVEL1 beta.prg PRG 'LEVEL:1' gamma.prg").status,
        0);
    const Result copied = cli("l.d64 copy --format bin --overwrite yes out");
    EXPECT_EQ(copied.status, 0) << copied.out;
    std::vector<std::vector<std::uint8_t>> got;
    for (const auto& e : fs::directory_iterator(dir_ / "out")) {
        got.push_back(get("out/" + e.path().filename().string()));
    }
    // Both lists are sorted and compared whole, so only the contents are checked, not which host
    // name each file got.
    std::sort(got.begin(), got.end());
    std::vector<std::vector<std::uint8_t>> want = {pattern(700, 1), pattern(2, 2),
                                                   pattern(5000, 3)};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    // Exactly two lines, one for each file written under a name other than its own.
    EXPECT_EQ(std::count(copied.out.begin(), copied.out.end(), '\n'), 2) << copied.out;
    EXPECT_NE(copied.out.find("\"LEVEL:1\" goes to LEVEL"), std::string::npos) << copied.out;
}

// 0-byte members come out as 0-byte files, chosen alone too, as cbmconvert
// extracts them; a PC64 file of its header alone is an empty file.
TEST_F(VellumCli, EmptyMembersComeOutEmpty) {
    put_three();
    put("empty.usr", {});
    // USR empty is member 2, between two members that are not empty.
    ASSERT_EQ(cli("x.lnx add PRG one alpha.prg USR empty empty.usr PRG three gamma.prg").status, 0);
    const Result all = cli("x.lnx copy out");
    EXPECT_EQ(all.status, 0) << all.out;
    EXPECT_TRUE(fs::exists(dir_ / "out/EMPTY"));
    EXPECT_EQ(get("out/EMPTY"), std::vector<std::uint8_t>{});
    fs::create_directories(dir_ / "alone");
    // Chosen alone by its number, the empty member must still be written as a file.
    const Result alone = cli("x.lnx copy 2 alone");
    EXPECT_EQ(alone.status, 0) << alone.out;
    EXPECT_TRUE(fs::exists(dir_ / "alone/EMPTY"));
    if (vellum::testing::have_tool("cbmconvert")) {
        fs::create_directories(dir_ / "oracle");
        // cbmconvert extracts the same archive into oracle/ to give an outside reference.
        std::system(("cd '" + (dir_ / "oracle").string() +
                     "' && timeout 20 cbmconvert -N -l ../x.lnx > /dev/null 2>&1")
                        .c_str());
        // A missing oracle file would also read as empty, so the exists check on the next line is
        // needed as well.
        EXPECT_EQ(get("oracle/empty.usr"), get("out/EMPTY"));
        EXPECT_TRUE(fs::exists(dir_ / "oracle/empty.usr"));
    }
    // A PC64 header with no data after it is a member of zero bytes.
    std::vector<std::uint8_t> header = {'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'N', 'O', 'N', 'E'};
    header.resize(26, 0);
    put("none.p00", header);
    fs::create_directories(dir_ / "p00");
    const Result p00 = cli("none.p00 copy p00");
    EXPECT_EQ(p00.status, 0) << p00.out;
    EXPECT_TRUE(fs::exists(dir_ / "p00/NONE"));
    EXPECT_EQ(get("p00/NONE"), std::vector<std::uint8_t>{});
}

TEST_F(VellumCli, AddWithNamesAndTypesIntoAnImage) {
    put_three();
    // Each file comes after its type and name, and 'my game' is stored as "MY GAME".
    const Result added = cli("n.d64 add SEQ notes beta.prg PRG 'my game' gamma.prg");
    ASSERT_EQ(added.status, 0) << added.out;
    const Result listed = cli("n.d64 list");
    // The two-byte beta takes 1 block, and gamma takes 20 at 254 bytes a block.
    EXPECT_NE(listed.out.find("1 \"NOTES\" SEQ 1\n2 \"MY GAME\" PRG 20\n"), std::string::npos)
        << listed.out;
}

}  // namespace
