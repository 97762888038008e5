/*
 * Tests the trace log. format_trace_line builds one fixed-width line from a value, a module and a
 * message, and the header and every line written are checked against it. A TraceLog is fed a base
 * path, then start_trace opens the file in one of three ways: command line replaces it and writes
 * a header, restart appends without a header, and menu uses a given name with a choice to append.
 * stop_trace and close_at_exit end a run with their own closing lines. Other tests check refusals
 * that leave tracing off: a pipe, a symbolic link, an empty base path, a missing directory.
 */
#include "ui/trace_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vellum::ui {
namespace {

// The one-byte column separator that the header and each formatted trace line use between fields.
const std::string kBar = "\xB3";

// Binary mode keeps any carriage return in the line. getline drops the newline, and a last line
// without a newline is still returned.
std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

class TraceLogTest : public ::testing::Test {
  protected:
    // An ASSERT in SetUp ends the test before its body runs. The default trace file is the base
    // path plus ".dbg", as the tests below check.
    void SetUp() override {
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        trace_.set_base_path(dir_ + "/VELLUM");
    }
    vellum::testing::TempDir temp_;
    std::string dir_;
    TraceLog trace_;
};

// The value field is three columns, right-aligned and cut to its first three characters (1234
// gives "123"). -1 leaves it blank, but other negatives such as -12 are printed. The module field
// is ten columns, right-aligned and cut to its first ten characters. The message follows unpadded.
TEST(TraceLineFormat, ValueModuleAndCuts) {
    const struct {
        int value;
        std::string module;
        std::string message;
        std::string expected;
    } cases[] = {
        {7, "Misc", "hello", "  7" + kBar + "      Misc" + kBar + "hello"},
        {1234, "Files", "x", "123" + kBar + "     Files" + kBar + "x"},
        {-1, "Debug", "none", "   " + kBar + "     Debug" + kBar + "none"},
        {-12, "", "", "-12" + kBar + "          " + kBar},
        {0, "Listfunc1234", "cut", "  0" + kBar + "Listfunc12" + kBar + "cut"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_trace_line(c.value, c.message, c.module), c.expected);
    // A 100-character message is cut to fit 79 columns: 3 + 1 + 10 + 1 = 15 columns of prefix
    // leave 64 for the message.
    const std::string longest = format_trace_line(1, std::string(100, 'm'), "Window");
    EXPECT_EQ(longest.size(), 79u);
    EXPECT_EQ(longest.substr(15), std::string(64, 'm'));
}

// trace_line while tracing is off must not create the file. The stat failing shows nothing was
// made.
TEST_F(TraceLogTest, OffCostsNothingAndWritesNothing) {
    trace_.trace_line(1, "ignored", "Misc");
    EXPECT_FALSE(trace_.on());
    struct stat st;
    EXPECT_NE(stat((dir_ + "/VELLUM.dbg").c_str(), &st), 0);
}

TEST_F(TraceLogTest, CommandLineStartReplacesAndWritesHeader) {
    { std::ofstream(dir_ + "/VELLUM.dbg") << "old contents\n"; }
    // A command-line start truncates the old contents, so the header lands on the first line.
    ASSERT_TRUE(trace_.start_trace(TraceOrigin::kCommandLine));
    trace_.trace_line(3, "Reading INI file", "Files");
    trace_.stop_trace();
    EXPECT_FALSE(trace_.on());
    const std::vector<std::string> lines = read_lines(dir_ + "/VELLUM.dbg");
    // Two header lines, the enabled line, one traced line, and the two lines stop_trace writes,
    // the last with an empty module.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Val" + kBar + " Function " + kBar + " Message");
    EXPECT_EQ(lines[1], "---" + kBar + std::string(10, '-') + kBar + std::string(63, '-'));
    EXPECT_EQ(lines[2], format_trace_line(-1, "Tracing enabled from command line", "Debug"));
    EXPECT_EQ(lines[3], format_trace_line(3, "Reading INI file", "Files"));
    EXPECT_EQ(lines[4], format_trace_line(-1, "Tracing disabled", "Debug"));
    EXPECT_EQ(lines[5], format_trace_line(-1, "---", ""));
}

TEST_F(TraceLogTest, AnOlderTraceOthersCouldReadBecomesPrivate) {
    // The trace records every key typed; a file left readable by others
    // loses that access when the trace goes on, replaced or continued.
    const std::string path = dir_ + "/VELLUM.dbg";
    // Both origins open an existing file: command line replaces it and restart continues it. Each
    // must leave it mode 0600.
    for (const TraceOrigin origin : {TraceOrigin::kCommandLine, TraceOrigin::kRestart}) {
        { std::ofstream(path) << "old contents\n"; }
        ASSERT_EQ(chmod(path.c_str(), 0664), 0);
        ASSERT_TRUE(trace_.start_trace(origin));
        // Closes the file so the next pass can rewrite it and start again.
        trace_.close_at_exit();
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << static_cast<int>(origin);
    }
}

TEST_F(TraceLogTest, RestartContinuesWithoutHeader) {
    ASSERT_TRUE(trace_.start_trace(TraceOrigin::kCommandLine));
    // close_at_exit writes a "Program now exiting" line rather than the two lines stop_trace
    // writes, so the first run leaves four lines.
    trace_.close_at_exit();
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/VELLUM.dbg").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // a new trace is private to the user
    // A second TraceLog stands for the reloaded program. Restart appends to the first run's file
    // with no header.
    TraceLog again;
    again.set_base_path(dir_ + "/VELLUM");
    ASSERT_TRUE(again.start_trace(TraceOrigin::kRestart));
    again.close_at_exit();
    const std::vector<std::string> lines = read_lines(dir_ + "/VELLUM.dbg");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3], format_trace_line(-1, "Program now exiting", "Exit"));
    EXPECT_EQ(lines[4],
              format_trace_line(-1, "Program reloaded after shell. Trace continuing", "Debug"));
    EXPECT_EQ(lines[5], format_trace_line(-1, "Program now exiting", "Exit"));
}

TEST_F(TraceLogTest, MenuStartHonoursNameAndAppendChoice) {
    const std::string custom = dir_ + "/custom.log";
    { std::ofstream(custom) << "kept\n"; }
    // Appending keeps "kept" as the first line and writes the header after it, so the enabled line
    // is the fourth line.
    ASSERT_TRUE(trace_.start_trace(TraceOrigin::kMenu, custom, true));
    trace_.stop_trace();
    std::vector<std::string> lines = read_lines(custom);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "kept");
    EXPECT_EQ(lines[3], format_trace_line(-1, "Tracing enabled from menu", "Debug"));

    // append false replaces the file, so it starts with the header again.
    ASSERT_TRUE(trace_.start_trace(TraceOrigin::kMenu, custom, false));
    trace_.stop_trace();
    lines = read_lines(custom);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Val" + kBar + " Function " + kBar + " Message");
}

TEST_F(TraceLogTest, PipeUnderTheTraceNameIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo((dir_ + "/VELLUM.dbg").c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader appears, so this start must be refused
    // rather than opened, or the test would hang.
    EXPECT_FALSE(trace_.start_trace(TraceOrigin::kRestart));
    EXPECT_FALSE(trace_.on());
}

TEST_F(TraceLogTest, ASymbolicLinkIsNeverFollowed) {
    // Whatever the origin, a link under the trace's name is refused: its
    // target keeps its bytes and mode, a dangling one's target is not made.
    struct Case {
        const char* name;
        TraceOrigin origin;
        bool append;
    };
    const Case cases[] = {
        {"command line", TraceOrigin::kCommandLine, false},
        {"restart", TraceOrigin::kRestart, false},
        {"menu, replace", TraceOrigin::kMenu, false},
        {"menu, append", TraceOrigin::kMenu, true},
    };
    const std::string link = dir_ + "/VELLUM.dbg";
    const std::string victim = dir_ + "/victim";
    const std::string missing = dir_ + "/created";
    // Every pass rewrites the target and remakes the link, and removes the link at the end, so
    // each case starts the same way.
    for (const Case& c : cases) {
        std::ofstream(victim) << "precious\n";
        ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
        ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
        // The link is passed as the file name for every origin, including the two that otherwise
        // use the default name.
        EXPECT_FALSE(trace_.start_trace(c.origin, link, c.append)) << c.name;
        EXPECT_FALSE(trace_.on()) << c.name;
        EXPECT_EQ(read_lines(victim), std::vector<std::string>{"precious"}) << c.name;
        struct stat st = {};
        ASSERT_EQ(stat(victim.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u) << c.name;
        ASSERT_EQ(unlink(link.c_str()), 0);

        ASSERT_EQ(symlink(missing.c_str(), link.c_str()), 0);
        EXPECT_FALSE(trace_.start_trace(c.origin, link, c.append)) << c.name;
        // For a link that points nowhere, start_trace must neither follow it nor create its
        // target.
        EXPECT_NE(access(missing.c_str(), F_OK), 0) << c.name << ": the link's target was made";
        ASSERT_EQ(unlink(link.c_str()), 0);
    }
}

TEST_F(TraceLogTest, NoBasePathMeansNoTrace) {
    // Without a home the default trace has nowhere to go, not even the
    // current directory.
    trace_.set_base_path("");
    // With an empty base path the default name is empty, and both origins that use it refuse to
    // start.
    EXPECT_EQ(trace_.default_file_name(), "");
    EXPECT_FALSE(trace_.start_trace(TraceOrigin::kCommandLine));
    EXPECT_FALSE(trace_.start_trace(TraceOrigin::kRestart));
    EXPECT_FALSE(trace_.on());
}

TEST_F(TraceLogTest, UnopenableFileLeavesTracingOff) {
    trace_.set_base_path(dir_ + "/missing/VELLUM");
    EXPECT_FALSE(trace_.start_trace(TraceOrigin::kCommandLine));
    EXPECT_FALSE(trace_.on());
    // trace_line after a failed start must still do nothing harmful.
    trace_.trace_line(1, "nothing", "Misc");
}

}  // namespace
}  // namespace vellum::ui
