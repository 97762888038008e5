// The real programs driven headless through the loader by a script.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "loader/settings_block.h"
#include "platform/host_files.h"
#include "tests/main/session_fixture.h"

namespace {

using vellum::loader::Option;
using vellum::loader::option_index;
using vellum::testing::read_file;

// The two panels over the empty work directory, left one active.
std::vector<std::string> empty_panels(const std::string& work) {
    // Each panel row is 40 cells: a double frame at both edges and 38 cells inside, split by a │
    // after 12, 9 and 8 cells, which leaves 6 for the last column.
    const std::string lines = "\u2551            \u2502         \u2502        \u2502      \u2551";
    // The frame's top with the separator lines' tees, the title centred over it.
    std::string top(38, '=');
    // The tees at 12, 22 and 31 sit over those separators, as 12, 12+1+9 and 22+1+8.
    for (const size_t x : {12, 22, 31})
        top[x] = 'T';
    const std::string shown = " " + work + " ";
    // The title is centred by integer halving: a work path of /w gives " /w ", 4 cells, starting
    // at (38-4)/2 = 17.
    top.replace((38 - shown.size()) / 2, shown.size(), shown);
    std::string title = "\u2554";
    // Marker characters become frame glyphs, '=' a double line and 'T' a tee; the title's other
    // characters pass through as they are.
    for (const char c : top)
        title += c == '=' ? "\u2550" : c == 'T' ? "\u2564" : std::string(1, c);
    title += "\u2557";
    // There are 21 rows in all: title, heads, the .. entry, 14 empty rows, the rule, the info
    // line, the free line and the bottom; screen() places them on rows 1 to 21.
    std::vector<std::string> rows;
    rows.push_back(title + title);
    const std::string heads = "\u2551  Name   Ext\u2502   Size  \u2502  Date  \u2502 Time \u2551";
    rows.push_back(heads + heads);
    // The .. entry differs between the two sides: on the left, the active panel, it runs without
    // column separators, and on the right it keeps them.
    rows.push_back(
        "\u2551..           \u25baUP--DIR\u25c4  2-03-01  4:05a\u2551"
        "\u2551..          \u2502\u25baUP--DIR\u25c4\u2502 2-03-01\u2502 4:05a\u2551");
    for (int i = 0; i < 14; ++i)
        rows.push_back(lines + lines);
    std::string rule = "\u255f";
    // The rule under the file area joins the separators from below: 12, 9, 8 and 6 lines, a joint
    // after each of the first three and the frame's right tee after the last, 40 cells with the
    // left tee.
    for (const int n : {12, 9, 8, 6}) {
        for (int i = 0; i < n; ++i)
            rule += "\u2500";
        rule += n == 6 ? "\u2562" : "\u2534";
    }
    rows.push_back(rule + rule);
    const std::string info = "\u2551                  ..                  \u2551";
    rows.push_back(info + info);
    rows.push_back("\u2551<free>\u2551\u2551<free>\u2551");
    std::string bottom = "\u255a";
    for (int i = 0; i < 38; ++i)
        bottom += "\u2550";
    bottom += "\u255d";
    rows.push_back(bottom + bottom);
    return rows;
}

// Builds whole expected snapshots, so most tests compare snapshots() with one string: a "--- snap"
// header, 25 rows and a cursor line, passed through masked().
class ScriptSession : public vellum::testing::SessionTest {
  protected:
    // The main screen with `line` on the command line and `box` (rows with
    // their leading blanks) centred over it.
    std::string screen(const std::string& label, const std::string& line,
                       const std::vector<std::string>& box = {}, bool cursor_shown = true) {
        // Rows 22 to 24 hold the command line and the two key bars; the panels fill rows 1 to 21.
        std::vector<std::string> rows(25);
        // The screen-size text ("show Video mode" is on by default) and the clock.
        rows[0] = std::string(54, ' ') + "80x25 Color Dec 12  10:30a";
        const std::vector<std::string> panels = empty_panels(shown_work());
        for (size_t i = 0; i < panels.size(); ++i)
            rows[1 + i] = panels[i];
        rows[22] = prompt_ + line;
        rows[23] =
            "F1 Help       F2 User Menu F3 View FilesF4 Text Edit F5 Copy FilesF6 RenameMove";
        rows[24] =
            "F7 Create Dir F8 Delete... F9 Menus...  F10Quit      F11Convert.. F12MakeArchiv";
        // Boxes are centred by integer halving: the 11-row welcome box starts at row 7, the 12-row
        // one with logging at row 6, and the 7-row quit box at row 9.
        const int top = (25 - static_cast<int>(box.size())) / 2;
        for (size_t i = 0; i < box.size(); ++i) {
            // Each box row's leading blanks give its column, and only the rest is laid over the
            // screen row, so the panels stay visible to the left and right of the box.
            const size_t indent = box[i].find_first_not_of(' ');
            std::string& row = rows[static_cast<size_t>(top) + i];
            row = vellum::testing::overlay(row, static_cast<int>(indent), box[i].substr(indent));
        }
        std::string s = "--- snap " + label + "\n";
        for (const std::string& row : rows)
            s += row + "\n";
        // With a box up, the cursor stays at the start of the command line; otherwise it follows
        // the typed text. size() counts bytes, which equals cells only while the prompt and the
        // line are plain ASCII.
        const size_t cursor = box.empty() ? (prompt_ + line).size() : prompt_.size();
        s += "cursor " + std::to_string(cursor) + " 22 " + (cursor_shown ? "shown" : "hidden") +
             "\n";
        return masked(s);
    }
};

// A 56-cell row starting at column 12; 12 + 56 + 12 = 80, so the welcome box is centred as long as
// inner is 54 cells.
std::string box_row(const std::string& inner) {
    return std::string(12, ' ') + "\u2502" + inner + "\u2502";
}

std::string rule(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\u2500";
    return s;
}

std::vector<std::string> welcome_box(bool logging) {
    std::vector<std::string> rows = {
        std::string(12, ' ') + "\u250c" + rule(19) + " Welcome To... " + rule(20) + "\u2510",
        box_row("                    VELLUM V4.00b3                    "),
        box_row("       A two-panel shell for C64 emulator files       "),
        box_row("     Reports and ideas: the VELLUM issue tracker      "),
        box_row("             (Standard disclaimers apply)             "),
        box_row(std::string(54, ' ')),
        box_row("           4096 bytes and 18 windows free             "),
        box_row("         Long filename compatible OS detected         "),
    };
    // Logging adds one line, which takes the box from 11 rows to 12 and moves it up a row.
    if (logging)
        rows.push_back(box_row("         (program execution logging enabled)          "));
    rows.push_back(box_row(std::string(54, ' ')));
    rows.push_back(box_row("              [ Come on! Let me at it! ]              "));
    rows.push_back(std::string(12, ' ') + "\u2514" + rule(54) + "\u2518");
    return rows;
}

// The loader writes this before the screen starts; kSavingTo begins the line written when settings
// are saved on a confirmed quit.
const std::string kBanner = "\rLaunching VELLUM V4.00b3...\r\n\r\n\r\n";
const std::string kSavingTo = "\r\nSaving program settings to ";

TEST_F(ScriptSession, FreshStartShowsWelcomeBoxAndPassesOnTheKeyThatClosesIt) {
    // The key that closes the welcome box is passed on, so x stands on the command line, and the
    // cursor is hidden only while the box is up. "end" is a snapshot taken after the script's last
    // line while the program still runs.
    ASSERT_EQ(run("snap start\nkey x\nsnap typed\n"), 0) << err_;
    EXPECT_EQ(snapshots(), screen("start", "", welcome_box(false), false) + screen("typed", "x") +
                               screen("end", "x"));
}

TEST_F(ScriptSession, EnterAndEscOnlyCloseTheWelcomeBox) {
    // Enter and Esc close the box but are not passed on, so the command line stays empty.
    for (const char* key : {"Enter", "Esc"}) {
        ASSERT_EQ(run(std::string("key ") + key + "\nsnap closed\n"), 0) << err_;
        EXPECT_EQ(snapshots(), screen("closed", "") + screen("end", "")) << key;
    }
}

TEST_F(ScriptSession, WelcomeBoxClosesByItselfAfterTenSeconds) {
    // At 9.5 seconds the box is still up; by 10.5 seconds it has closed without a key.
    ASSERT_EQ(run("wait 9500\nsnap still\nwait 1000\nsnap gone\n"), 0) << err_;
    EXPECT_EQ(snapshots(), screen("still", "", welcome_box(false), false) + screen("gone", "") +
                               screen("end", ""));
}

TEST_F(ScriptSession, QuietOrAFileNameSuppressTheWelcomeBox) {
    // All three spellings of the quiet option skip the box.
    for (const char* args : {"/QUIET", "-q", "/q"}) {
        ASSERT_EQ(run("snap start\n", args), 0) << args << err_;
        EXPECT_EQ(snapshots(), screen("start", "") + screen("end", "")) << args;
    }
    // A named file that is no container: no box, the cursor on the file.
    std::ofstream(work_ + "/readme.txt") << "words";
    for (const char* args : {"readme.txt", "/Q readme.txt"}) {
        ASSERT_EQ(run("snap start\n", args), 0) << args << err_;
        const std::string start = snapshot("start");
        EXPECT_EQ(start.find("Welcome To"), std::string::npos) << args;
        // Row 19 is the panels' info line (row 18 of empty_panels, below the header row), where
        // the named file now stands on the left.
        EXPECT_EQ(row_of(start, 19),
                  "\u2551              readme.txt              \u2551"
                  "\u2551                  ..                  \u2551")
            << start;
    }
}

TEST_F(ScriptSession, LowerCaseLogOptionStartsTheTrace) {
    ASSERT_EQ(run("snap start\nkey Esc\n", "/l"), 0) << err_;
    // Under logging, the box's extra line is the only change to the screen.
    EXPECT_EQ(snapshots(), screen("start", "", welcome_box(true), false) + screen("end", ""));
    const std::string trace = trace_file();
    // The trace starts with its header at offset 0.
    EXPECT_EQ(trace.rfind("Val\xB3 Function \xB3 Message\n", 0), 0u) << trace;
    EXPECT_NE(trace.find("Tracing enabled from command line"), std::string::npos);
    EXPECT_NE(trace.find("EXIT routine started, exiting cleanly"), std::string::npos);
}

TEST_F(ScriptSession, UnknownOptionPrintsMessageAndUsageAndEnds) {
    // The unknown option still exits with 0 but never starts the program: no snapshot is written,
    // and the usage text follows the banner.
    ASSERT_EQ(run("snap never\n", "/Z"), 0) << err_;
    EXPECT_EQ(read_file(dir_ + "/snap"), "");
    EXPECT_EQ(out_.rfind(kBanner + "\rUnknown command-line option\n\rHow to use...\r\n\r\n", 0), 0u)
        << out_;
    EXPECT_NE(out_.find("  /log   (or /l) - Enable logging (debug) mode.\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(out_.find("Can't load MAIN program!"), std::string::npos);

    // /? prints the usage straight after the banner, without the error line.
    ASSERT_EQ(run("snap never\n", "/?"), 0) << err_;
    EXPECT_EQ(read_file(dir_ + "/snap"), "");
    EXPECT_EQ(out_.rfind(kBanner + "How to use...\r\n", 0), 0u) << out_;
}

TEST_F(ScriptSession, F10AsksQuitVellumAndOnlyYesQuits) {
    const std::string script =
        "key Esc\n"
        "key F10\nsnap asked\nkey N\nsnap stayed\n"
        "key F10\nkey Y\nsnap never\n";
    ASSERT_EQ(run(script), 0) << err_;
    // A 30-cell box at column 25, centred as (80-30)/2; its title row has 10 double lines, " Quit?
    // " and then 11, for 28 cells inside.
    const std::vector<std::string> quit = {
        std::string(25, ' ') + "\u2554" + std::string() + "\u2550\u2550\u2550\u2550\u2550" +
            "\u2550\u2550\u2550\u2550\u2550 Quit? \u2550\u2550\u2550\u2550\u2550\u2550\u2550" +
            "\u2550\u2550\u2550\u2550\u2557",
        std::string(25, ' ') + "\u2551" + std::string(28, ' ') + "\u2551",
        std::string(25, ' ') + "\u2551        Quit VELLUM?        \u2551",
        std::string(25, ' ') + "\u2551" + std::string(28, ' ') + "\u2551",
        std::string(25, ' ') + "\u2551" +
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500" +
            "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500" +
            "\u2551",
        std::string(25, ' ') + "\u2551     [ Yes ]    [ No ]      \u2551",
        std::string(25, ' ') + "\u255a" + std::string() +
            "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550" +
            "\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550" +
            "\u255d",
    };
    const std::string asked = screen("asked", "", quit, false);
    // There is no snapshot after Y and no "end", because the program has quit; out_ shows that it
    // saved its settings first.
    EXPECT_EQ(snapshots(), asked + screen("stayed", ""));
    EXPECT_EQ(out_, kBanner + kSavingTo + dir_ + "/home/VELLUM.INI... - Saved.\r\n");
}

TEST_F(ScriptSession, F10QuitsAtOnceWithOption1Off) {
    // A block as the loader leaves it for a restart, with option 1 off: its
    // option table stands.
    std::vector<uint8_t> block(vellum::loader::kBlockSize);
    // The block goes to a file that brante gets as descriptor 3, opened read-write by the 3<>
    // redirection, with /B 3 0 on its command line.
    vellum::loader::create_block(
        std::span<uint8_t, vellum::loader::kBlockSize>(block.data(), block.size()), "vellum");
    block[vellum::loader::kStatus] = vellum::loader::kStatusRestarted;
    // ConfirmOnExit at 0 is the setting under which F10 must quit without the question.
    block[vellum::loader::kOptionTable + option_index(Option::ConfirmOnExit)] = 0;
    block[vellum::loader::kOptionTable + option_index(Option::ClockShown)] =
        1;  // clock and date shown, as brante leaves them
    block[vellum::loader::kOptionTable + option_index(Option::DateShown)] = 1;
    std::ofstream(dir_ + "/block", std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()),
               static_cast<std::streamsize>(block.size()));
    ASSERT_EQ(
        run("snap start\nkey F10\nsnap never\n", "/B 3 0", "brante", "3<>'" + dir_ + "/block'"), 0)
        << err_;
    // Only start appears: F10 ended the program before the next snapshot, and no "end" follows.
    EXPECT_EQ(snapshots(), screen("start", ""));
    const std::string after = read_file(dir_ + "/block");
    ASSERT_EQ(after.size(), vellum::loader::kBlockSize);
    // After the quit, the same file holds kStatusEnded in its status byte.
    EXPECT_EQ(after[vellum::loader::kStatus], vellum::loader::kStatusEnded);
}

TEST_F(ScriptSession, CommandRunsThroughTheLoaderAndTheRestartKeepsTheTrace) {
    const std::string script =
        "key Esc\n"
        "type echo hello\n"
        "snap typed\n"
        "key Enter\n"
        "snap restarted\n"
        "key F10\n"
        "key Y\n";
    // Uppercase /L logs too. After Enter, the command's output reaches out_ and the restarted
    // screen has an empty command line.
    ASSERT_EQ(run(script, "/L"), 0) << err_;
    EXPECT_EQ(snapshots(), screen("typed", "echo hello") + screen("restarted", ""));
    EXPECT_NE(out_.find("hello\n"), std::string::npos);
    EXPECT_EQ(out_.find("Can't load MAIN program!"), std::string::npos);
    const std::string trace = trace_file();
    const size_t reloaded = trace.find("Program reloaded after shell. Trace continuing");
    EXPECT_NE(trace.find("Exiting program to shell"), std::string::npos) << trace;
    EXPECT_NE(reloaded, std::string::npos) << trace;
    // Searching from offset 1 finds no second header, so the restart continued the first trace.
    EXPECT_EQ(trace.find("Val\xB3", 1), std::string::npos);  // one header only
    // The clean exit is logged after the reload note, so within the second run.
    EXPECT_NE(trace.find("EXIT routine started, exiting cleanly", reloaded), std::string::npos);
}

TEST_F(ScriptSession, A120thCharacterChangesNothing) {
    // 119 a's fill the line, so the z would be the 120th character.
    const std::string full(119, 'a');
    ASSERT_EQ(run("key Esc\ntype " + full + "\nsnap full\nkey z\nsnap refused\n"), 0) << err_;
    // The line scrolls so that the cursor stays in view.
    const size_t visible = 80 - prompt_.size();
    const size_t scroll = 119 - visible + 1;
    std::string expected = screen("full", full.substr(scroll));
    const std::string cursor_line = "cursor " + std::to_string(prompt_.size() + 119 - scroll);
    const size_t at = expected.rfind("cursor ");
    // This cursor column replaces the one screen() computed from the whole unscrolled line.
    expected = expected.substr(0, at) + cursor_line + " 22 shown\n";
    std::string refused = expected;
    // refused and end differ from full only in their label, since the z changed nothing.
    refused.replace(0, std::string("--- snap full").size(), "--- snap refused");
    std::string end = expected;
    end.replace(0, std::string("--- snap full").size(), "--- snap end");
    EXPECT_EQ(snapshots(), expected + refused + end);
}

TEST_F(ScriptSession, F9PullsDownTheActiveSidesMenuAndItsChoiceRuns) {
    // Files menu, "^Quit": the chosen code goes on as F10 would.
    ASSERT_EQ(run("key Esc\nkey F9\nsnap menu\nkey Right\nkey Q\nsnap quit\nkey Y\n"), 0) << err_;
    const std::string snaps = snapshots();
    const size_t quit = snaps.find("--- snap quit");
    ASSERT_NE(quit, std::string::npos) << snaps;
    // Everything before the quit snapshot belongs to the menu screen.
    const std::string menu = snaps.substr(0, quit);
    EXPECT_NE(menu.find("\n    Left   Files   Emulator   Commands   Options   Right"),
              std::string::npos)
        << menu;
    EXPECT_NE(menu.find("\u2502+On/off         Ctrl-F1\u2502"), std::string::npos) << menu;
    EXPECT_NE(snaps.find("Quit VELLUM?", quit), std::string::npos) << snaps;
    // Y quits, so no end snapshot is taken.
    EXPECT_EQ(snaps.find("--- snap end"), std::string::npos);
}

TEST_F(ScriptSession, AloneTheCommandRunsInPlaceAndTheSessionGoesOn) {
    // Run through brante with no block, the command runs and the same session goes on; the shell
    // expands $((6*7)) to 42.
    ASSERT_EQ(run("key Esc\ntype echo alone-$((6*7))\nkey Enter\nsnap back\n", "", "brante"), 0)
        << err_;
    EXPECT_NE(out_.find("alone-42\n"), std::string::npos) << out_;
    EXPECT_EQ(snapshots(), screen("back", "") + screen("end", ""));
}

// A block as the loader hands it over after a command: status 3, the options
// brante left, the key that started the command.
std::string restart_block(uint8_t option17, uint16_t pending_key) {
    std::vector<uint8_t> block(vellum::loader::kBlockSize);
    vellum::loader::create_block(
        std::span<uint8_t, vellum::loader::kBlockSize>(block.data(), block.size()), "vellum");
    block[vellum::loader::kStatus] = vellum::loader::kStatusRestarted;
    block[vellum::loader::kOptionTable + option_index(Option::PauseOnReturn)] = option17;
    block[vellum::loader::kOptionTable + option_index(Option::ClockShown)] = 1;
    block[vellum::loader::kOptionTable + option_index(Option::DateShown)] = 1;
    // The pending key is stored high byte first: 0x1C0D gives 0x1C and then 0x0D.
    block[vellum::loader::kPendingKey] = static_cast<uint8_t>(pending_key >> 8);
    block[vellum::loader::kPendingKey + 1] = static_cast<uint8_t>(pending_key & 0xFF);
    return std::string(block.begin(), block.end());
}

TEST_F(ScriptSession, RestartPausesUnderOption17ExceptAfterViewOrEdit) {
    const std::string pause = "*** Press a key to return to VELLUM ***";
    // With option 17 on and key 0x1C0D pending, the pause line shows before any key.
    std::ofstream(dir_ + "/block", std::ios::binary) << restart_block(1, 0x1C0D);
    ASSERT_EQ(run("snap paused\nkey x\nsnap back\n", "/B 3 0", "brante", "3<>'" + dir_ + "/block'"),
              0)
        << err_;
    std::string snaps = snapshots();
    const size_t back = snaps.find("--- snap back");
    ASSERT_NE(back, std::string::npos) << snaps;
    EXPECT_NE(snaps.substr(0, back).find(pause), std::string::npos) << snaps;
    // The key only ends the pause: nothing typed, no welcome box.
    EXPECT_EQ(snaps.substr(back), screen("back", "") + screen("end", ""));

    // With any of these three keys pending, no pause comes even with option 17 on.
    for (const uint16_t key : {0x3D00, 0x3E00, 0x6B00}) {  // F3, F4, Alt-F4
        std::ofstream(dir_ + "/block", std::ios::binary) << restart_block(1, key);
        ASSERT_EQ(run("snap start\n", "/B 3 0", "brante", "3<>'" + dir_ + "/block'"), 0) << err_;
        EXPECT_EQ(snapshots(), screen("start", "") + screen("end", "")) << key;
    }
    // With option 17 off, no pause comes either.
    std::ofstream(dir_ + "/block", std::ios::binary) << restart_block(0, 0x1C0D);
    ASSERT_EQ(run("snap start\n", "/B 3 0", "brante", "3<>'" + dir_ + "/block'"), 0) << err_;
    EXPECT_EQ(snapshots(), screen("start", "") + screen("end", ""));
}

TEST_F(ScriptSession, BadScriptsStopBeforeAnyScreen) {
    // An unknown key name fails the run before any screen is drawn, and the error names the script
    // line.
    EXPECT_NE(run("key NoSuchKey\n"), 0);
    EXPECT_NE(err_.find("script line 1: unknown key name 'NoSuchKey'"), std::string::npos) << err_;
    EXPECT_EQ(read_file(dir_ + "/snap"), "");
    std::remove((dir_ + "/script").c_str());
    // Runs vellum directly with a script path that does not exist, its output sent to files in
    // dir_.
    const std::string line = "cd '" + dir_ + "' && VELLUM='" + dir_ + "/home' VELLUM_SCRIPT='" +
                             dir_ + "/missing' VELLUM_SNAPSHOT='" + dir_ +
                             "/snap' '" VELLUM_BIN_DIR "/vellum' > out 2> err";
    const int status = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    const std::string err = read_file(dir_ + "/err");
    EXPECT_NE(err.find("cannot open script " + dir_ + "/missing: "), std::string::npos) << err;
}

TEST_F(ScriptSession, WrongBlockIsRefused) {
    // A descriptor that is not a settings block: standard input from /dev/null.
    const std::string line =
        "cd '" + dir_ + "' && '" VELLUM_BIN_DIR "/brante' /B 0 0 < /dev/null > out 2>&1";
    const int status = std::system(line.c_str());
    // The refusal still exits with status 0, and the message is the only output.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(dir_ + "/out"), "\rLoader error: program loader version incorrect.\r\n");

    // A read-write block of the right size whose signature is wrong: refused, left untouched.
    const std::string zeros(7700, '\0');
    std::ofstream(dir_ + "/block", std::ios::binary) << zeros;
    const std::string wrong =
        "cd '" + dir_ + "' && '" VELLUM_BIN_DIR "/brante' /B 3 0 3<>block > out 2>&1";
    const int wrong_status = std::system(wrong.c_str());
    EXPECT_TRUE(WIFEXITED(wrong_status) && WEXITSTATUS(wrong_status) == 0);
    EXPECT_EQ(read_file(dir_ + "/out"), "\rLoader error: program loader version incorrect.\r\n");
    // The refused block file keeps its bytes.
    EXPECT_EQ(read_file(dir_ + "/block"), zeros);
}

}  // namespace
