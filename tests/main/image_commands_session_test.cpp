// The image commands on the screen: swap names on the host and inside a
// disk image, the image checked with cc1541's listing and cbmconvert.
#include <gtest/gtest.h>

#include <string>

#include "image_session.h"

namespace {

using vellum::formats::test::have_tool;
using vellum::testing::has;
using vellum::testing::shell;

using ImageCommandsSession = vellum::testing::ImageSessionTest;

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
