// The image commands on the screen: swap names on the host and inside a
// disk image, the image checked with cc1541's listing and cbmconvert.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "session_fixture.h"
#include "tests/formats/interop_tools.h"

namespace {

using vellum::testing::read_file;

using vellum::formats::test::have_tool;

std::string shell(const std::string& command) {
    return vellum::formats::test::run(command);
}

bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

class ImageCommandsSession : public vellum::testing::SessionTest {
  protected:
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string file(const std::string& name) const { return read_file(work_ + "/" + name); }
    // game.d64 holding alpha (6 bytes), beta (10 bytes) and gamma, the
    // program files removed again.
    bool make_disk() {
        put("a.prg", std::string("\x01\x08"
                                 "AAAA"));
        put("b.prg", std::string("\x01\x08"
                                 "BBBBBBBB"));
        put("c.prg", std::string("\x01\x08"
                                 "C"));
        return shell("cd '" + work_ +
                     "' && timeout 20 cc1541 -q -n disk -i id -f alpha -w a.prg -f beta -w b.prg "
                     "-f gamma -w c.prg game.d64 >/dev/null && rm a.prg b.prg c.prg && echo ok") ==
               "ok\n";
    }
    // Into game.d64 (the only file, below ".."), cursor on its first file.
    static std::string into_disk() {
        return "key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Home\nkey Down\n";
    }
};

TEST_F(ImageCommandsSession, SwapNamesOfTwoHostFiles) {
    put("one.txt", "first");
    put("two.txt", "second");
    put("three.txt", "third");
    // Sorted: "..", one.txt, three.txt, two.txt: one tagged, cursor on two.
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Home\nkey Down\nkey Insert\nkey Down\nkey Shift-F5\nsnap after\n",
            "/q"),
        0)
        << err_;
    EXPECT_EQ(file("one.txt"), "second");
    EXPECT_EQ(file("two.txt"), "first");
    EXPECT_EQ(file("three.txt"), "third");
}

TEST_F(ImageCommandsSession, SwapNamesWantsExactlyTwoEntries) {
    put("one.txt", "first");
    put("two.txt", "second");
    put("three.txt", "third");
    // Nothing tagged; then all three tagged.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F5\nsnap none\nkey Enter\n"
                  "key Insert\nkey Insert\nkey Insert\nkey Shift-F5\nsnap three\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("none"), "Tag two files to swap their names.")) << snapshot("none");
    EXPECT_TRUE(has(snapshot("three"), "Tag two files to swap their names.")) << snapshot("three");
    EXPECT_EQ(file("one.txt"), "first");
    EXPECT_EQ(file("two.txt"), "second");
    EXPECT_EQ(file("three.txt"), "third");
}

TEST_F(ImageCommandsSession, SwapNamesInsideADiskImage) {
    if (!have_tool("cc1541") || !have_tool("cbmconvert")) {
        GTEST_SKIP() << "cc1541 or cbmconvert is missing";
    }
    ASSERT_TRUE(make_disk());
    // alpha tagged, the cursor then on beta.
    ASSERT_EQ(run(into_disk() + "key Insert\nkey Shift-F5\nsnap after\n", "/q"), 0) << err_;
    const std::string listing = shell("cd '" + work_ + "' && timeout 20 cc1541 game.d64");
    const std::size_t beta = listing.find("\"beta\"");
    const std::size_t alpha = listing.find("\"alpha\"");
    const std::size_t gamma = listing.find("\"gamma\"");
    ASSERT_NE(beta, std::string::npos) << listing;
    ASSERT_NE(alpha, std::string::npos) << listing;
    ASSERT_NE(gamma, std::string::npos) << listing;
    // The slots stay in place: beta's name now comes first.
    EXPECT_LT(beta, alpha) << listing;
    EXPECT_LT(alpha, gamma) << listing;
    shell("mkdir '" + work_ + "/x' && cd '" + work_ +
          "/x' && timeout 20 cbmconvert -v2 -N -d ../game.d64");
    EXPECT_EQ(file("x/alpha.prg"), std::string("\x01\x08"
                                               "BBBBBBBB"));
    EXPECT_EQ(file("x/beta.prg"), std::string("\x01\x08"
                                              "AAAA"));
    EXPECT_EQ(file("x/gamma.prg"), std::string("\x01\x08"
                                               "C"));
    // The panel was read again and lists the new order.
    const std::string after = snapshot("after");
    ASSERT_NE(after.find("\"ALPHA\""), std::string::npos) << after;
    EXPECT_LT(after.find("\"BETA\""), after.find("\"ALPHA\"")) << after;
}

}  // namespace
