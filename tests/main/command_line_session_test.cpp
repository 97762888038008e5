// The command line through vellum in script mode: history recall and its
// dialog, exit, cd, associations, programs, the user menu and macros with
// hostile file names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "tests/support/tools.h"

namespace {

// Adds file helpers on top of the session fixture; the typing and interop fixtures below derive
// from it and reuse them.
class CommandLineSession : public vellum::testing::SessionTest {
  protected:
    // The temporary stream is destroyed at the end of its statement, so the text is complete on
    // disk before chmod sets the mode; the executable-script test depends on 0755 here.
    void write(const std::string& path, const std::string& text, mode_t mode = 0644) {
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), mode);
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(work_ + "/" + name);
    }
    std::string work_file(const std::string& name) const {
        return vellum::testing::read_file(work_ + "/" + name);
    }
    // The command line as a snapshot shows it: the prompt and what follows.
    std::string line_in(const std::string& snap) const {
        // rfind picks the last prompt on the screen, which is the command line itself, since
        // earlier commands echoed above it also start with the prompt. If no newline follows it,
        // the length wraps to a huge value and substr simply takes the rest. Rows are padded with
        // spaces, so "echo two   " comes back as "echo two"; a snapshot without the prompt gives
        // "<no prompt>".
        const size_t at = snap.rfind(prompt_);
        if (at == std::string::npos)
            return "<no prompt>";
        const size_t end = snap.find('\n', at);
        std::string text = snap.substr(at + prompt_.size(), end - at - prompt_.size());
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    }
};

TEST_F(CommandLineSession, RecallKeysAndTheirConditions) {
    write(work_ + "/a.txt", "a");
    // With history [echo one, echo two], the first Ctrl-E shows the newest, the second goes one
    // older, and Ctrl-X steps forward again.
    ASSERT_EQ(run("type echo one\nkey Enter\ntype echo two\nkey Enter\n"
                  "key Ctrl-E\nsnap newest\nkey Ctrl-E\nsnap older\nkey Ctrl-X\nsnap next\n"
                  "key Esc\nkey Up\nsnap up\n",
                  "/q"),
              0)
        << err_;
    EXPECT_EQ(line_in(snapshot("newest")), "echo two");
    EXPECT_EQ(line_in(snapshot("older")), "echo one");
    EXPECT_EQ(line_in(snapshot("next")), "echo two");
    // With the panel shown, Up moves the panel's cursor, not the history.
    EXPECT_EQ(line_in(snapshot("up")), "");
}

TEST_F(CommandLineSession, SixteenCommandsLeaveFifteen) {
    std::string script;
    // Enters sixteen commands, c0 to c15.
    for (int i = 0; i < 16; ++i)
        script += "type true c" + std::to_string(i) + "\nkey Enter\n";
    script += "key Alt-F8\nsnap recall\n";
    // Uses an 80x30 screen for this run.
    ASSERT_EQ(run(script, "/q", "vellum", "", "80x30"), 0) << err_;
    const std::string recall = snapshot("recall");
    EXPECT_NE(recall.find("Recall History"), std::string::npos) << recall;
    // The trailing space stops "true c1 " from matching "true c10" to "true c15". So c0 must be
    // gone and c1 kept, which means the recall list holds fifteen entries.
    EXPECT_EQ(recall.find("true c0 "), std::string::npos) << recall;
    EXPECT_NE(recall.find("true c1 "), std::string::npos) << recall;
    EXPECT_NE(recall.find("F-"), std::string::npos) << recall;
    EXPECT_NE(recall.find("true c15"), std::string::npos) << recall;
}

TEST_F(CommandLineSession, RerunEntryIsNotRecordedAgain) {
    // The two Ctrl-E presses recall "echo A" and Enter reruns it, so the log gains a third A. The
    // last Ctrl-E then has to land on "echo B".
    ASSERT_EQ(run("type echo A >> log.txt\nkey Enter\ntype echo B >> log.txt\nkey Enter\n"
                  "key Ctrl-E\nkey Ctrl-E\nkey Enter\nkey Ctrl-E\nsnap before\n",
                  "/q"),
              0)
        << err_;
    EXPECT_EQ(work_file("log.txt"), "A\nB\nA\n");
    // The position stayed on the rerun entry: Up gives the one before it.
    EXPECT_EQ(line_in(snapshot("before")), "echo B >> log.txt");
}

TEST_F(CommandLineSession, RecallDialogDeleteThenHotKeyRuns) {
    // The dialog opens with two entries. Up and Delete remove "echo B", and the hot key 1 runs
    // what remains. The log's third line, A, shows that it was echo A that ran.
    ASSERT_EQ(run("type echo A >> log.txt\nkey Enter\ntype echo B >> log.txt\nkey Enter\n"
                  "key Alt-F8\nsnap open\nkey Up\nkey Delete\nsnap deleted\nkey 1\nsnap done\n",
                  "/q"),
              0)
        << err_;
    const std::string open = snapshot("open");
    EXPECT_NE(open.find("Recall History"), std::string::npos) << open;
    EXPECT_NE(open.find("1-"), std::string::npos) << open;
    EXPECT_NE(open.find("DEL"), std::string::npos) << open;
    EXPECT_NE(open.find("Delete"), std::string::npos) << open;
    const std::string deleted = snapshot("deleted");
    EXPECT_EQ(deleted.find("echo B"), std::string::npos) << deleted;
    EXPECT_EQ(work_file("log.txt"), "A\nB\nA\n");
}

TEST_F(CommandLineSession, ExitQuitsButExitBlankGoesToTheShell) {
    // "Exit" ends the program before the snapshot line is reached, so the snapshot is empty.
    // "exit" with a trailing space is not taken as the quit word: it goes to the shell, and the
    // prompt is shown afterwards.
    ASSERT_EQ(run("type Exit\nkey Enter\nsnap after\n", "/q"), 0) << err_;
    EXPECT_EQ(snapshot("after"), "");
    ASSERT_EQ(run("type exit\nkey Space\nkey Enter\nsnap after\n", "/q"), 0) << err_;
    EXPECT_NE(snapshot("after").find(prompt_), std::string::npos);
}

TEST_F(CommandLineSession, CdInTheProgram) {
    // The space in the name makes the test depend on cd honouring the shell quotes around 'sub
    // dir'.
    std::filesystem::create_directory(work_ + "/sub dir");
    write(work_ + "/sub dir/inner.txt", "x");
    ASSERT_EQ(
        run("type cd 'sub dir'\nkey Enter\nsnap in\ntype cd nowhere\nkey Enter\nsnap failed\n",
            "/q"),
        0)
        << err_;
    const std::string in = snapshot("in");
    // The panel shows name and extension in separate columns, hence the run of spaces in "inner
    // txt".
    EXPECT_NE(in.find("inner    txt"), std::string::npos) << in;
    EXPECT_NE(in.find("sub dir>"), std::string::npos) << in;
    EXPECT_NE(snapshot("failed").find("Can't enter directory"), std::string::npos)
        << snapshot("failed");
}

TEST_F(CommandLineSession, CdThatCannotBeDoneShowsItsBox) {
    write(work_ + "/a.txt", "x");
    // Each target fails in its own way: a regular file, a missing name, two unquoted words, and
    // two substitutions that must never be expanded. Every run shares work_, so the single PWNED
    // check after the loop covers all five.
    for (const char* target : {"a.txt", "gone", "one two", "$(touch PWNED)", "`touch PWNED`"}) {
        ASSERT_EQ(run(std::string("type cd ") + target + "\nkey Enter\nsnap failed\n", "/q"), 0)
            << err_;
        const std::string failed = snapshot("failed");
        EXPECT_NE(failed.find("Can't enter directory"), std::string::npos) << target << failed;
    }
    EXPECT_FALSE(exists("PWNED"));
}

TEST_F(CommandLineSession, AssociationCopiesTheFile) {
    write(work_ + "/notes.txt", "NOTES");
    // CRLF line ends and a ';' comment line must both be accepted. !.! gives the whole name and !f
    // the name without its extension, so the command becomes cp notes.txt notes.bak.
    write(dir_ + "/home/VELLUM.EXT", "; comment: nothing\r\nTXT: cp !.! !f.bak\r\n");
    ASSERT_EQ(run("key Down\nkey Enter\nsnap after\n", "/q"), 0) << err_;
    EXPECT_EQ(work_file("notes.bak"), "NOTES");
}

TEST_F(CommandLineSession, ExecutableScriptsRunPlainTextDoesNot) {
    // Both files are executable, but only a_run.sh starts with #!; b_plain must not be run as a
    // program.
    write(work_ + "/a_run.sh", "#!/bin/sh\ntouch ran\n", 0755);
    write(work_ + "/b_plain", "touch ran_plain\n", 0755);
    ASSERT_EQ(run("key Down\nkey Enter\nkey Down\nkey Down\nkey Enter\nsnap after\n", "/q"), 0)
        << err_;
    EXPECT_TRUE(exists("ran"));
    EXPECT_FALSE(exists("ran_plain"));
}

TEST_F(CommandLineSession, UserMenuRunsEditedEntryCtrlEnterKeepsIt) {
    // e edits the first menu entry, and the two Enters finish the edit and run it. Reopening the
    // menu and pressing Ctrl-Enter must put the entry's command on the line instead of running it.
    ASSERT_EQ(run("key F2\nsnap menu\nkey e\ntype touch from_menu\nkey Enter\nkey Enter\n"
                  "key F2\nkey Ctrl-Enter\nsnap kept\n",
                  "/q"),
              0)
        << err_;
    EXPECT_NE(snapshot("menu").find("User Menu"), std::string::npos) << snapshot("menu");
    EXPECT_TRUE(exists("from_menu"));
    EXPECT_EQ(line_in(snapshot("kept")), "touch from_menu");
}

TEST_F(CommandLineSession, MacroKeepsHostileNameOneWord) {
    // The name carries a substitution, an apostrophe and a semicolon; !.! must hand it to cp as
    // one word. So copied.prg holds DATA and no PWNED appears.
    const std::string name = "$(touch PWNED) it's;x.prg";
    write(work_ + "/" + name, "DATA");
    ASSERT_EQ(run("key F2\nkey e\ntype cp !.! copied.prg\nkey Enter\nkey Esc\nkey Down\nkey "
                  "F2\nkey Enter\n"
                  "snap after\n",
                  "/q"),
              0)
        << err_;
    EXPECT_FALSE(exists("PWNED"));
    EXPECT_EQ(work_file("copied.prg"), "DATA");
}

}  // namespace

namespace {

// Adds no members; only groups the typing tests under their own name.
class CommandLineTyping : public CommandLineSession {};

TEST_F(CommandLineTyping, TypedLettersReachTheShellAsUtf8) {
    // ä is typed as the UTF-8 bytes C3 A4. Both the file and the shown line must carry those same
    // two bytes.
    ASSERT_EQ(run("type printf %s \xC3\xA4 > u.txt\nsnap typed\nkey Enter\n", "/q"), 0) << err_;
    EXPECT_EQ(work_file("u.txt"), "\xC3\xA4");
    EXPECT_EQ(line_in(snapshot("typed")), "printf %s \xC3\xA4 > u.txt");
}

TEST_F(CommandLineTyping, CharactersCp437LacksReachTheShellAsTyped) {
    // l with stroke and the euro sign: the keys carry them, CP437 lacks them.
    ASSERT_EQ(run("type printf %s \u0142\u20AC > u.txt\nsnap typed\nkey Enter\n", "/q"), 0) << err_;
    EXPECT_EQ(work_file("u.txt"), "\u0142\u20AC");
}

TEST_F(CommandLineTyping, TabCompletesAndQuotesWithPanelsHidden) {
    write(work_ + "/it's here.txt", "x");
    write(work_ + "/other.txt", "y");
    // With the panels hidden, Shift-Tab completes "it" to its one match. It quotes the apostrophe
    // as 'it'\''s here.txt' and adds a space, so the typed X follows. "zz" matches nothing and the
    // line is left unchanged.
    ASSERT_EQ(run("key Ctrl-O\ntype cat it\nkey Shift-Tab\ntype X\nsnap one\nkey Esc\ntype cat zz\n"
                  "key Shift-Tab\nsnap none\n",
                  "/q"),
              0)
        << err_;
    EXPECT_EQ(line_in(snapshot("one")), "cat 'it'\\''s here.txt' X");
    EXPECT_EQ(line_in(snapshot("none")), "cat zz");
}

}  // namespace

namespace {

class CommandLineInterop : public CommandLineSession {
  protected:
    // Sorted so that two directories compare equal regardless of the order in which the iterator
    // visits their entries.
    static std::vector<std::string> names_in(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The user menu's cbmconvert on "it's a disk.d64" leaves what a direct run leaves.
TEST_F(CommandLineInterop, UserMenuRunsCbmconvertOnAQuotedImage) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541", "cbmconvert"});
        !why.empty())
        GTEST_SKIP() << why;
    // Builds the image with an apostrophe in its name by double-quoting it for the shell, then
    // removes the two source files so only the image stays in work_.
    const std::string make = "cd '" + work_ +
                             "' && printf 'ONE' > one.prg && printf 'TWO' > two.prg && "
                             "timeout 20 cc1541 -q -n disk -f one -w one.prg -f two -w two.prg "
                             "\"it's a disk.d64\" >/dev/null 2>&1 && rm one.prg two.prg";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string direct = root_ + "/direct";
    std::filesystem::create_directory(direct);
    const std::string run_direct = "cd '" + direct + "' && cbmconvert -N -d '" + work_ +
                                   "/it'\\''s a disk.d64' >/dev/null 2>&1";
    std::system(run_direct.c_str());
    ASSERT_EQ(run("key F2\nkey e\ntype cbmconvert -N -d !.!\nkey Enter\nkey Esc\nkey Down\n"
                  "key F2\nkey Enter\nsnap after\n",
                  "/q"),
              0)
        << err_;
    std::vector<std::string> made = names_in(work_);
    // The image itself is dropped, so only the files cbmconvert wrote are compared, by name and
    // then by content.
    made.erase(std::remove(made.begin(), made.end(), "it's a disk.d64"), made.end());
    const std::vector<std::string> expected = names_in(direct);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(made, expected);
    for (const std::string& name : expected)
        EXPECT_EQ(work_file(name), vellum::testing::read_file(direct + "/" + name)) << name;
}

}  // namespace
