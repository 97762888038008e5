/*
 * Checks the argument parser and its usage text. Options match in either case, with a slash or a
 * dash, and in short forms such as /l, /c and -M. /B takes the next two arguments as descriptor
 * and offset, the first plain name becomes the file to open, and an unknown option sets a flag
 * rather than being taken as a file.
 */
#include "main/command_line.h"

#include <gtest/gtest.h>

namespace vellum::main {
namespace {

// Each row gives the expected log, colour, mono and quiet flags. The last row shows that two
// options in one call both take effect; c.args[0] names the failing row.
TEST(CommandLine, OptionsInEitherCaseAndPrefix) {
    const struct {
        std::vector<std::string> args;
        bool log, colour, mono, quiet;
    } cases[] = {
        {{"/LOG"}, true, false, false, false},        {{"/l"}, true, false, false, false},
        {{"-log"}, true, false, false, false},        {{"/Color"}, false, true, false, false},
        {{"/c"}, false, true, false, false},          {{"-M"}, false, false, true, false},
        {{"/mono"}, false, false, true, false},       {{"/q"}, false, false, false, true},
        {{"/QUIET", "-L"}, true, false, false, true},
    };
    for (const auto& c : cases) {
        const CommandLine cl = parse_command_line(c.args);
        EXPECT_EQ(cl.log, c.log) << c.args[0];
        EXPECT_EQ(cl.force_colour, c.colour) << c.args[0];
        EXPECT_EQ(cl.force_mono, c.mono) << c.args[0];
        EXPECT_EQ(cl.quiet, c.quiet) << c.args[0];
        EXPECT_FALSE(cl.unknown_option) << c.args[0];
    }
}

// "5" and "0" are taken by /B, so Games.D64 is the first plain name left and becomes the file to
// open.
TEST(CommandLine, BlockConsumesTwoArguments) {
    const CommandLine cl = parse_command_line({"/B", "5", "0", "Games.D64", "other.d64"});
    EXPECT_TRUE(cl.has_block);
    EXPECT_EQ(cl.block_descriptor, "5");
    EXPECT_EQ(cl.block_offset, "0");
    EXPECT_EQ(cl.file_to_open, "Games.D64");  // case kept, later names ignored
}

TEST(CommandLine, AbsolutePathsAreFilesUnknownOptionsAreNot) {
    EXPECT_EQ(parse_command_line({"/tmp/x.d64"}).file_to_open, "/tmp/x.d64");
    EXPECT_EQ(parse_command_line({"/tmp"}).file_to_open, "/tmp");  // exists
    EXPECT_TRUE(parse_command_line({"/Z"}).unknown_option);
    EXPECT_TRUE(parse_command_line({"-x"}).unknown_option);
    EXPECT_TRUE(parse_command_line({"/?"}).show_usage);
}

// The text must start, contain and end with CRLF pairs, so line ends are checked as well as the
// words.
TEST(CommandLine, UsageTextLines) {
    const std::string text = usage_text();
    EXPECT_EQ(text.rfind("How to use...\r\n\r\n", 0), 0u);
    EXPECT_NE(
        text.find("\r\nuseage:  VELLUM imagename.ext /options\r\n\r\nRecognized options are:\r\n"),
        std::string::npos);
    EXPECT_NE(text.find("  /log   (or /l) - Enable logging (debug) mode.\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
}

}  // namespace
}  // namespace vellum::main
