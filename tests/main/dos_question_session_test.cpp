// The DOS-type question of a 40-track D64 answered on the screen: a digit
// picks the numbered DOS and closes the box; the listing's blocks free then
// follows the chosen BAM layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "session_fixture.h"
#include "tests/support/tools.h"

namespace {

class DosQuestionSession : public vellum::testing::SessionTest {
  protected:
};

TEST_F(DosQuestionSession, DigitKeysAnswerWithTheirDos) {
    if (!vellum::testing::have_tool("cc1541"))
        GTEST_SKIP() << "cc1541 is not installed";
    // Dolphin DOS layout: tracks 36-40 count only when that layout is read.
    const std::string make = "cd '" + work_ +
                             "' && head -c 600 /dev/zero > a.prg && timeout 20 cc1541 -q -5 -n "
                             "forty -f f -w a.prg dolphin.d64 > /dev/null 2>&1 && rm a.prg";
    ASSERT_EQ(std::system(make.c_str()), 0);
    struct Case {
        const char* key;
        const char* free_line;
    };
    for (const Case& c : {Case{"1", "661 blocks free"}, Case{"2", "746 blocks free"}}) {
        ASSERT_EQ(run(std::string("snap ask\nkey ") + c.key + "\nsnap listed\n", "dolphin.d64 /q"),
                  0)
            << err_;
        EXPECT_NE(snapshot("ask").find("Select D64 DOS Type"), std::string::npos);
        const std::string listed = snapshot("listed");
        EXPECT_EQ(listed.find("Select D64 DOS Type"), std::string::npos) << c.key << "\n" << listed;
        EXPECT_NE(listed.find(c.free_line), std::string::npos) << c.key << "\n" << listed;
    }
}

}  // namespace
