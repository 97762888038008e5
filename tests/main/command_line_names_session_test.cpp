// Hostile names and bad inputs on the command line through vellum in script
// mode: every way a name reaches the shell keeps it one byte-exact word and
// runs nothing; cd, Tab and the list file cope with what they are given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "tests/support/tools.h"

namespace {

class CommandLineNames : public vellum::testing::SessionTest {
  protected:
    static constexpr int kCommandRow = 22;
    void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(work_ + "/" + name);
    }
    // The command line of a snapshot: the text after the prompt on its row.
    std::string line_in(const std::string& snap) const {
        const std::string row = row_of(snap, kCommandRow);
        if (row.rfind(prompt_, 0) != 0)
            return "<no prompt>";
        return row.substr(prompt_.size());
    }
};

struct HostileName {
    const char* label;
    std::string name;
    std::string stem;
};

// The name as the only file of the panel goes through the association of
// its extension (!.! !f !e), the user menu (!# and !@ of it tagged), Ctrl-I
// and Tab into `printf '[%s]\n'`: each gives the name's bytes, one argument.
TEST_F(CommandLineNames, HostileNamesReachPrintfByteExact) {
    const std::vector<HostileName> names = {
        {"blank", "a b.prg", "a b"},
        {"quote", "it's.prg", "it's"},
        {"semicolon", "x;touch PWNED.prg", "x;touch PWNED"},
        {"substitution", "$(touch PWNED).prg", "$(touch PWNED)"},
        {"backquotes", "`id`.prg", "`id`"},
        {"option", "-rf.prg", "-rf"},
        {"glob", "*.prg", "*"},
        {"utf8", "\xC3\xA4 \xC3\xB6.prg", "\xC3\xA4 \xC3\xB6"},
        {"not utf8", "\xE4\xF6\xFF.prg", "\xE4\xF6\xFF"},
    };
    const std::string log = dir_ + "/log";
    const std::string to_log = " >> " + log;
    write(dir_ + "/home/VELLUM.EXT", "PRG: printf '[%s]\\n' !.! !f !e" + to_log + "\n");
    const std::string on_file = "key Home\nkey Down\n";
    const std::string script =
        // the association
        on_file + "key Enter\n" +
        // two user-menu entries: the tagged names, and the list file's line
        "key F2\nkey e\ntype printf '[%s]\\n' !#" + to_log +
        "\nkey Enter\nkey Esc\n"
        "key F2\nkey Down\nkey e\ntype printf '[%s]\\n' \"$(cat !@)\"" +
        to_log + "\nkey Enter\nkey Esc\n" + on_file + "key Ins\n" + on_file + "key F2\nkey 0\n" +
        on_file + "key Ins\n" + on_file +
        "key F2\nkey 1\n"
        // Ctrl-I
        + on_file + "type printf '[%s]\\n'\nkey Space\nkey Ctrl-I\ntype " + to_log.substr(1) +
        "\nkey Enter\n"
        // Tab, with the panels hidden
        "key Ctrl-O\ntype printf '[%s]\\n'\nkey Space\nkey Shift-Tab\ntype " +
        to_log.substr(1) + "\nsnap tab\nkey Enter\n";
    for (const HostileName& n : names) {
        SCOPED_TRACE(n.label);
        for (const auto& e : std::filesystem::directory_iterator(work_))
            std::filesystem::remove_all(e.path());
        std::filesystem::remove(log);
        std::filesystem::remove(dir_ + "/home/VELLUM.INI");
        write(work_ + "/" + n.name, "DATA");
        ASSERT_EQ(run(script, "/q"), 0) << err_;
        const std::string word = "[" + n.name + "]\n";
        EXPECT_EQ(vellum::testing::read_file(log),
                  word + "[" + n.stem + "]\n[prg]\n" + word + word + word + word)
            << snapshot("tab");
        EXPECT_FALSE(exists("PWNED"));
    }
}

// cc1541 run by an association on a quoted name writes an image that
// cc1541 and the panel both list with that name.
TEST_F(CommandLineNames, AssociationRunsCc1541OnAQuotedName) {
    if (!vellum::testing::have_tool("cc1541"))
        GTEST_SKIP() << "cc1541 is not installed";
    write(work_ + "/it's a prog.prg", std::string("\x01\x08PROGRAM", 9));
    write(dir_ + "/home/VELLUM.EXT", "PRG: cc1541 -q -n DEMO -f !f -w !.! out.d64\n");
    ASSERT_EQ(run("key Home\nkey Down\nkey Enter\nkey Home\nkey Down\nkey Down\nkey Enter\n"
                  "snap image\n",
                  "/q"),
              0)
        << err_;
    ASSERT_TRUE(exists("out.d64"));
    const std::string listing_file = dir_ + "/listing";
    ASSERT_EQ(std::system(
                  ("cd '" + work_ + "' && timeout 20 cc1541 out.d64 > '" + listing_file + "' 2>&1")
                      .c_str()),
              0);
    const std::string listing = vellum::testing::read_file(listing_file);
    EXPECT_NE(listing.find("\"it's a prog\""), std::string::npos) << listing;
    // The panel shows the image's entry; cc1541 stores the name as upper-case
    // PETSCII, shown in capitals while lower case is off.
    const std::string image = snapshot("image");
    EXPECT_NE(image.find("/out.d64"), std::string::npos) << image;
    EXPECT_NE(image.find("\"IT'S A PROG\""), std::string::npos) << image;
}

// Tab among 5,000 names: one completes, several are listed on the
// commands' screen.
TEST_F(CommandLineNames, TabAmongFiveThousandNames) {
    // In a directory of their own: the panel lists at most 799 entries.
    const std::string many = work_ + "/many";
    std::filesystem::create_directory(many);
    for (int i = 0; i < 5000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d", i);
        write(many + "/" + name, "");
    }
    write(many + "/unique", "");
    ASSERT_EQ(run("key Ctrl-O\ntype ls many/f49\nkey Shift-Tab\nsnap listed\nkey Esc\n"
                  "type ls many/un\nkey Shift-Tab\nsnap one\n",
                  "/q"),
              0)
        << err_;
    EXPECT_EQ(line_in(snapshot("one")), "ls many/unique");
    // The hundred names f4900-f4999, five to a line, end two rows above the
    // line's own row.
    const std::string listed = snapshot("listed");
    const std::string last = row_of(listed, kCommandRow - 3);
    EXPECT_EQ(last.size(), 4 * 15 + 5u) << listed;
    EXPECT_EQ(last.rfind("f49", 0), 0u) << listed;
    EXPECT_EQ(line_in(listed), "ls many/f49");
}

// cd to what cannot be entered shows its box and leaves the panel where it
// was; a path of 4,096 bytes (from a variable: the line holds 119) too.
TEST_F(CommandLineNames, CdThatCannotBeEntered) {
    std::filesystem::create_directory(work_ + "/locked");
    chmod((work_ + "/locked").c_str(), 0);
    std::filesystem::create_directory(work_ + "/vanishing");
    const std::string long_path = "/" + std::string(4095, 'd');
    setenv("VELLUM_TEST_LONG", long_path.c_str(), 1);
    struct Case {
        const char* label;
        std::string script;
        bool root_only_enters;  // root reads a directory of mode 0
    };
    const std::vector<Case> cases = {
        {"4096-byte path", "type cd $VELLUM_TEST_LONG\nkey Enter\nsnap after\n", false},
        {"unreadable", "type cd locked\nkey Enter\nsnap after\n", true},
        // listed by the panel, gone by the time cd comes
        {"vanished", "type rmdir vanishing\nkey Enter\ntype cd vanishing\nkey Enter\nsnap after\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(run(c.script, "/q"), 0) << err_;
        const std::string after = snapshot("after");
        if (c.root_only_enters && geteuid() == 0) {
            EXPECT_NE(after.find("locked>"), std::string::npos) << after;
            continue;
        }
        EXPECT_NE(after.find("Can't enter directory"), std::string::npos) << after;
        EXPECT_NE(after.find(prompt_), std::string::npos) << after;
    }
    unsetenv("VELLUM_TEST_LONG");
}

// The list file's place taken by a FIFO, a directory or a link: a FIFO or a
// link is replaced (nothing waits, nothing is written through the link), a
// directory gives the program's box and runs nothing.
TEST_F(CommandLineNames, ListFileInTheWayOfSomethingElse) {
    write(work_ + "/a.prg", "A");
    const std::string list = dir_ + "/home/VELLUM.LST";
    const std::string target = dir_ + "/target";
    struct Case {
        const char* label;
        bool runs;
    };
    for (const Case& c : {Case{"fifo", true}, Case{"link", true}, Case{"directory", false}}) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(list);
        std::filesystem::remove(work_ + "/ran");
        const std::string kind = c.label;
        if (kind == "fifo")
            ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
        else if (kind == "link")
            std::filesystem::create_symlink(target, list);
        else
            std::filesystem::create_directory(list);
        ASSERT_EQ(run("key F2\nkey e\ntype cp !@ ran\nkey Enter\nkey Esc\nkey Home\nkey Down\n"
                      "key Ins\nkey F2\nkey 0\nsnap after\n",
                      "/q"),
                  0)
            << err_;
        EXPECT_FALSE(std::filesystem::exists(target));
        if (c.runs) {
            EXPECT_EQ(vellum::testing::read_file(work_ + "/ran"), "a.prg\n");
        } else {
            EXPECT_FALSE(exists("ran"));
            EXPECT_NE(snapshot("after").find("Can't create the list parameter file"),
                      std::string::npos)
                << snapshot("after");
        }
    }
}

}  // namespace
