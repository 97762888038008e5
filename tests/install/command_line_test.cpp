// The Linux habits of the programs' command lines beside their own, and the
// man pages that document them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/install/install_fixture.h"

namespace vellum::testing {
namespace {

class CommandLines : public ScratchTest {};

// --help, -h and --version answer on standard output with status 0; usage
// errors of vellum-cli give the usage on standard error with status 2; the
// program's own "/?" still shows its text.
TEST_F(CommandLines, HelpVersionAndUsage) {
    const std::string version = VELLUM_VERSION;
    struct Case {
        const char* program;
        const char* args;
        int status;
        bool on_stdout;  // else on standard error, with nothing on standard output
        std::vector<std::string> shows;
    };
    const Case cases[] = {
        {"vellum", "--help", 0, true, {"usage: vellum", "/quiet", "--version", "vellum(1)"}},
        {"vellum", "-h", 0, true, {"usage: vellum", "/log", ".config/vellum"}},
        {"vellum", "--version", 0, true, {"vellum (VELLUM) " + version + "\n"}},
        {"vellum", "/?", 0, true, {"How to use...", "/log   (or /l)"}},
        {"vellum-cli", "--help", 0, true, {"usage: vellum-cli SRC list", "Exit status", "check"}},
        {"vellum-cli", "-h", 0, true, {"vellum-cli IMAGE check"}},
        {"vellum-cli", "--version", 0, true, {"vellum-cli (VELLUM) " + version + "\n"}},
        {"vellum-cli", "", 2, false, {"usage: vellum-cli SRC list"}},
        {"vellum-cli", "x.d64 frobnicate", 2, false, {"usage: vellum-cli"}},
        {"vellum-cli", "--help extra", 2, false, {"usage: vellum-cli"}},
        {"morlaken", "--help", 0, true, {"usage: morlaken --source", "--dialect", "-o OUT"}},
        {"morlaken", "-h", 0, true, {"--overview", "native|acme|64tass|ca65"}},
        {"morlaken", "--version", 0, true, {"morlaken (VELLUM) " + version + "\n"}},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.program) + " " + c.args;
        const Outcome r =
            sh(shell_word(std::string(VELLUM_BIN_DIR "/") + c.program) + " " + c.args, dir_);
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.out << r.err;
        const std::string& text = c.on_stdout ? r.out : r.err;
        if (!c.on_stdout) {
            EXPECT_EQ(r.out, "") << what;
        }
        for (const std::string& shown : c.shows)
            EXPECT_NE(text.find(shown), std::string::npos) << what << " lacks " << shown << "\n"
                                                           << text;
    }
}

// Every page passes mandoc's lint, names its version, and documents what
// its program's usage offers.
TEST_F(CommandLines, ManPagesLintCleanAndComplete) {
    struct Page {
        const char* name;
        std::vector<std::string> documents;
    };
    const Page pages[] = {
        {"vellum",
         {"\n.SH OPTIONS", "\n.SH KEYS AT A GLANCE", "\n.SH FILES", "\n.SH ENVIRONMENT",
          ".config/vellum", "XDG_CONFIG_HOME", "VELLUM_LIBEXEC", "\\-\\-version", "/quiet"}},
        {"vellum-cli",
         {"\n.B list\n", "\n.B copy\n", "\n.B add\n", "\n.B extract\n", "\n.B delete\n",
          "\n.B expand\n", "\n.B create\n", "\n.B format\n", "\n.B check\n", "\n.B pc64\n",
          "\n.SH EXIT STATUS", "\n.SH EXAMPLES", "vellum\\-cli games.d64 list"}},
        {"morlaken", {"\\-\\-source", "\\-\\-dialect", "\n.BI \\-o \" OUT\"", "\n.SH EXIT STATUS"}},
    };
    for (const Page& p : pages) {
        const std::string page = std::string(VELLUM_MAN_DIR "/") + p.name + ".1";
        const Outcome lint = sh("mandoc -T lint " + shell_word(page));
        EXPECT_EQ(lint.status, 0) << p.name << "\n" << lint.out << lint.err;
        EXPECT_EQ(lint.out + lint.err, "") << p.name;
        const std::string text = read_file(page);
        EXPECT_NE(text.find("\"VELLUM " VELLUM_VERSION "\""), std::string::npos) << p.name;
        for (const std::string& d : p.documents)
            EXPECT_NE(text.find(d), std::string::npos) << p.name << " lacks " << d;
        // The compressed page that is installed holds the same text.
        const Outcome unpacked = sh("gzip -dc " + shell_word(page + ".gz"));
        EXPECT_EQ(unpacked.out, text) << p.name;
    }
}

}  // namespace
}  // namespace vellum::testing
