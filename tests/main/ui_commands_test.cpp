/*
 * Tests main-screen commands by sending key codes through dispatch_main_command against a
 * UiHarness with a fake console. Covered are the key bar toggle, path prompt, clock, tall cursor,
 * video mode text, the program trace dialogs, the screen saver, the full redraw and the Alt-F9
 * screen heights. The Fixture installs the UI commands into a Registry and then swaps the layout
 * and redraw hooks for recorders, so tests see which hooks a command calls without real panels.
 * Dialog tests queue their keys on the fake console before dispatching. An on_wait callback scans
 * the screen each time the console waits for a key, to see which dialogs appeared.
 */
#include "main/ui_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "main/key_map.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/ui_fixture.h"
#include "ui/fkey_bar.h"
#include "ui/standard_fkeys.h"

namespace vellum::main {
namespace {

namespace pk = platform;
using loader::Option;
using ui::test::FakeConsole;
using ui::test::UiHarness;

// Shared setup for each test: a harness, a command registry with recording hooks, and a key
// context with both panels shown.
struct Fixture {
    Fixture() {
        // The hooks are assigned after install_ui_commands, so these recorders replace anything it
        // put in those four slots.
        install_ui_commands(ops, h.ui);
        // Records the code of the command that asked for a layout, so tests can compare the exact
        // sequence of layouts.
        ops.lay_out_panels = [this](const Command& c) { laid_out.push_back(c.code); };
        ops.redraw_command_line = [this] { ++command_lines; };
        ops.redraw_header = [this] { ++headers; };
        ops.draw_main_screen = [this] { ++main_screens; };
        // Both panels count as shown, in the option and in the key context; the key bar test
        // depends on this, because the bar does not open over two hidden panels.
        h.ui.options[Option::PanelShown] = 1;
        context.shown = {true, true};
    }
    // Returns whether the code was handled as a main-screen command.
    bool dispatch(uint16_t code) { return dispatch_main_command(ops, context, code); }

    UiHarness h;
    Registry ops;
    KeyContext context;
    std::vector<uint16_t> laid_out;
    int command_lines = 0;
    int headers = 0;
    int main_screens = 0;
};

// Ctrl-B and kCodeKeyBar each flip the KeyBar option, close or reopen the bar, and ask for one
// layout.
TEST(UiCommands, CtrlBTogglesTheBarAndLaysThePanelsOut) {
    Fixture f;
    f.h.ui.options[Option::KeyBar] = 1;
    ui::open_function_key_bar(f.h.ui);
    ui::set_standard_function_keys(f.h.ui);
    EXPECT_TRUE(f.dispatch(pk::kKeyCtrlB));
    EXPECT_EQ(f.h.ui.options[Option::KeyBar], 0);
    EXPECT_FALSE(f.h.ui.fkeys.open);
    EXPECT_TRUE(f.dispatch(kCodeKeyBar));
    EXPECT_EQ(f.h.ui.options[Option::KeyBar], 1);
    EXPECT_TRUE(f.h.ui.fkeys.open);
    // On the 25-row screen the reopened bar sits on row 23, and its first label is F1's.
    EXPECT_EQ(f.h.text(23, 0, 7), "F1 Help");
    // Both layouts are recorded under kCodeKeyBar, although the first toggle came from Ctrl-B.
    EXPECT_EQ(f.laid_out, (std::vector<uint16_t>{kCodeKeyBar, kCodeKeyBar}));
    // With both panels hidden the bar stays closed.
    f.h.ui.options[Option::PanelShown] = 0;
    // Slot 1 is cleared as well as the default slot, so neither panel counts as shown.
    f.h.ui.options.at(Option::PanelShown, 1) = 0;
    f.dispatch(kCodeKeyBar);
    // Two toggles bring the option back to 1, yet the bar stays closed: only the option flips
    // while no panel is shown.
    f.dispatch(kCodeKeyBar);
    EXPECT_EQ(f.h.ui.options[Option::KeyBar], 1);
    EXPECT_FALSE(f.h.ui.fkeys.open);
}

// Each toggle flips its option and redraws only the part that shows it: the command line for the
// path prompt, the header for the clock.
TEST(UiCommands, PathPromptClockAndTallCursorToggle) {
    Fixture f;
    f.h.ui.options[Option::PathPrompt] = 0;
    f.dispatch(kCodePathPrompt);
    EXPECT_EQ(f.h.ui.options[Option::PathPrompt], 1);
    EXPECT_EQ(f.command_lines, 1);
    f.dispatch(kCodePathPrompt);
    EXPECT_EQ(f.h.ui.options[Option::PathPrompt], 0);

    f.h.ui.settings.clock_shown = 0;
    f.dispatch(kCodeClock);
    EXPECT_EQ(f.h.ui.settings.clock_shown, 1);
    EXPECT_EQ(f.headers, 1);
    EXPECT_EQ(f.h.text(0, 74, 6), "12:00p");  // the fixture's clock stands at noon
    f.dispatch(kCodeClock);
    EXPECT_EQ(f.h.ui.settings.clock_shown, 0);
    EXPECT_EQ(f.headers, 2);

    f.h.ui.options[Option::TallCursor] = 0;
    f.dispatch(kCodeTallCursor);
    EXPECT_EQ(f.h.ui.options[Option::TallCursor], 1);
    // The cursor shape follows the TallCursor option: 1 while it is set, 0 once it is cleared
    // again.
    EXPECT_EQ(f.h.ui.video.cursor_type, 1);
    f.dispatch(kCodeTallCursor);
    EXPECT_EQ(f.h.ui.video.cursor_type, 0);
}

TEST(UiCommands, VideoModeTextIsDrawnAndErased) {
    Fixture f;
    f.h.ui.options[Option::ShowVideoMode] = 0;
    f.dispatch(kCodeVideoModeText);
    EXPECT_EQ(f.h.ui.options[Option::ShowVideoMode], 1);
    // The text sits at column 54 of the header row and is 12 cells wide, with a trailing blank;
    // turning the option off blanks the same 12 cells.
    EXPECT_EQ(f.h.text(0, 54, 12), "80x25 Color ");
    f.dispatch(kCodeVideoModeText);
    EXPECT_EQ(f.h.text(0, 54, 12), std::string(12, ' '));

    // A separate 80x50 harness in video mode 7 checks the text alone, without dispatching: it
    // reads "80x50 Mono ".
    UiHarness mono(80, 50);
    mono.ui.video.mode = 7;
    EXPECT_EQ(video_mode_text(mono.ui), "80x50 Mono ");
}

// The trace command opens the start dialog while tracing is off, and the stop question while it is
// on.
TEST(UiCommands, ProgramTraceDialogsStartAndStopTheTrace) {
    vellum::testing::TempDir dir;
    Fixture f;
    f.h.trace_log.set_base_path(dir.path() + "/VELLUM");
    const std::string log = dir.path() + "/VELLUM.dbg";

    // Esc in the first dialog: no trace.
    f.h.console.key(pk::kKeyEsc);
    f.dispatch(kCodeProgramTrace);
    EXPECT_FALSE(f.h.trace_log.on());
    EXPECT_EQ(ui::open_window_count(f.h.ui), 0);

    // Enter takes the default name; the attention box says so.
    std::vector<std::string> shown;
    // Runs at each wait for a key and records the dialog texts seen on the 25 rows, in the order
    // they appear.
    f.h.console.on_wait = [&](FakeConsole&) {
        for (int row = 0; row < 25; ++row) {
            const std::string t = f.h.trimmed(row);
            for (const char* want : {"Enable Program Tracing",
                                     "Enter trace log path & filename:", "Append to existing log",
                                     "Program tracing enabled", "Stop Program Tracing",
                                     "Are you sure you want to stop Program Tracing?",
                                     "Program Tracing has been disabled."}) {
                // A text is added only if it differs from the last one recorded, so a dialog seen
                // across several waits counts once.
                if (t.find(want) != std::string::npos && (shown.empty() || shown.back() != want)) {
                    shown.push_back(want);
                }
            }
        }
    };
    // The first Enter accepts the default file name, and the second closes the "enabled" box.
    f.h.console.key(pk::kKeyEnter);
    f.h.console.key(pk::kKeyEnter);
    f.dispatch(kCodeProgramTrace);
    EXPECT_TRUE(f.h.trace_log.on());
    // The default name is the base path with ".dbg" appended.
    EXPECT_EQ(f.h.trace_log.file_name(), log);

    // On again: the question, Yes, then the box.
    f.h.console.key(pk::kKeyEnter);
    f.h.console.key(pk::kKeyEnter);
    f.dispatch(kCodeProgramTrace);
    EXPECT_FALSE(f.h.trace_log.on());
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Enable Program Tracing", "Enter trace log path & filename:",
                         "Append to existing log", "Program tracing enabled",
                         "Stop Program Tracing", "Are you sure you want to stop Program Tracing?",
                         "Program Tracing has been disabled."}));
    EXPECT_EQ(ui::open_window_count(f.h.ui), 0);
}

// The user's own file already holds a line, so the test can show that choosing Append keeps it.
TEST(UiCommands, ProgramTraceNameAndAppendAreTheUsersChoice) {
    vellum::testing::TempDir dir;
    const std::string name = dir.path() + "/mine.log";
    {
        std::ofstream out(name);
        out << "kept line\n";
    }
    Fixture f;
    f.h.trace_log.set_base_path(dir.path() + "/VELLUM");
    // Clear the field, type the name, tick "Append", Ok, close the box.
    f.h.console.key(pk::kKeyCtrlEnd);
    for (size_t i = 0; i < f.h.trace_log.default_file_name().size(); ++i) {
        f.h.console.key(pk::kKeyBackspace);
    }
    f.h.console.keys(name);
    // Tab moves to the Append box and the space ticks it.
    f.h.console.key(pk::kKeyTab);
    f.h.console.key(' ');
    f.h.console.key(pk::kKeyEnter);
    f.h.console.key(pk::kKeyEnter);
    f.dispatch(kCodeProgramTrace);
    ASSERT_TRUE(f.h.trace_log.on());
    EXPECT_EQ(f.h.trace_log.file_name(), name);
    // After a trace line is written, the file must still begin with the old line, so the file was
    // opened for appending rather than truncated.
    f.h.trace_log.trace_line(-1, "after", "Test");
    EXPECT_EQ(vellum::testing::read_file(name).rfind("kept line\n", 0), 0U);

    // No in the stop question keeps the trace.
    f.h.console.key(pk::kKeyRight);
    f.h.console.key(pk::kKeyEnter);
    f.dispatch(kCodeProgramTrace);
    EXPECT_TRUE(f.h.trace_log.on());
    // The two queued keys were all the stop question needed; no second box waited for a key.
    EXPECT_TRUE(f.h.console.queue.empty());
}

TEST(UiCommands, AnUnopenableTraceFileIsReportedNotClaimed) {
    vellum::testing::TempDir dir;
    Fixture f;
    // The base path points into directories that do not exist, so the trace file cannot be opened.
    f.h.trace_log.set_base_path(dir.path() + "/missing/dir/VELLUM");
    bool claimed = false;
    bool reported = false;
    f.h.console.on_wait = [&](FakeConsole&) {
        for (int row = 0; row < 25; ++row) {
            const std::string t = f.h.trimmed(row);
            claimed = claimed || t.find("Program tracing enabled") != std::string::npos;
            reported =
                reported || t.find("Unable to open the trace log file!") != std::string::npos;
        }
    };
    // One Enter accepts the dialog; the other closes the error box.
    f.h.console.key(pk::kKeyEnter);
    f.h.console.key(pk::kKeyEnter);
    f.dispatch(kCodeProgramTrace);
    EXPECT_FALSE(f.h.trace_log.on());
    EXPECT_TRUE(reported);
    EXPECT_FALSE(claimed);
}

TEST(UiCommands, ScreenSaverAtOnceAndFullRedraw) {
    Fixture f;
    // Ctrl-F10 starts the screen saver at once, counted by the harness.
    f.dispatch(pk::kKeyCtrlF10);
    EXPECT_EQ(f.h.savers, 1);

    f.h.pattern();
    ui::open_function_key_bar(f.h.ui);
    ui::open_window_centred(f.h.ui, " Box ", 20, 5, ui::kKindInfo);
    // Alt-F11 closes every window and the bar and calls draw_main_screen once. Row 12, under the
    // centred box, comes back blank: the pattern and the box are cleared, and the recording hook
    // draws nothing in their place.
    EXPECT_TRUE(f.dispatch(pk::kKeyAltF11));
    EXPECT_EQ(ui::open_window_count(f.h.ui), 0);
    EXPECT_FALSE(f.h.ui.fkeys.open);
    EXPECT_EQ(f.main_screens, 1);
    EXPECT_EQ(f.h.trimmed(12), "");
    // The bar can be opened again afterwards.
    ui::open_function_key_bar(f.h.ui);
    EXPECT_TRUE(f.h.ui.fkeys.open);
}

// Alt-F9 goes round 25, 43 and 50 rows from the height there is; the panels
// are laid out for the new height, over a screen without windows.
TEST(UiCommands, AltF9GoesRoundTheScreenHeights) {
    struct Case {
        int rows;
        int next;
    };
    // The cases fit this rule: heights below 43 go to 43, heights from 43 to 49 go to 50, and 50
    // or more go back to 25.
    for (const Case& c :
         {Case{25, 43}, Case{43, 50}, Case{50, 25}, Case{30, 43}, Case{45, 50}, Case{60, 25}}) {
        EXPECT_EQ(next_screen_rows(c.rows), c.next) << c.rows;
    }
    Fixture f;
    // A panel height of 20 fits on 50 rows, so the value that comes out after the cycle shows the
    // command recomputing it.
    f.h.ui.options[Option::PanelHeight] = 20;  // fine on 50 rows, too low on 25
    ui::open_function_key_bar(f.h.ui);
    ui::open_window_centred(f.h.ui, " Box ", 20, 5, ui::kKindInfo);
    // Each press changes both the screen and the video state to the next height, and leaves no
    // window or bar open.
    for (int rows : {43, 50, 25}) {
        EXPECT_TRUE(f.dispatch(pk::kKeyAltF9));
        EXPECT_EQ(f.h.scr().rows(), rows);
        EXPECT_EQ(f.h.ui.video.rows, rows);
        EXPECT_EQ(ui::open_window_count(f.h.ui), 0) << rows;
        EXPECT_FALSE(f.h.ui.fkeys.open);
    }
    EXPECT_EQ(f.laid_out, (std::vector<uint16_t>{pk::kKeyAltF9, pk::kKeyAltF9, pk::kKeyAltF9}));
    // After 43, 50 and 25 rows, the panel height option reads 36, written here as 900 / 25, and no
    // longer 20.
    EXPECT_EQ(f.h.ui.options[Option::PanelHeight], 900 / 25);
}

// A terminal that keeps its size: the message names the height asked for,
// and the screen is laid out again all the same.
TEST(UiCommands, AltF9OnATerminalThatKeepsItsSizeSaysSo) {
    Fixture f;
    // With rows_follow off, the fake console ignores the resize, so the screen stays at 25 rows
    // and a message box appears; the queued Enter closes it.
    f.h.console.rows_follow = false;
    std::string shown;
    f.h.console.on_wait = [&](FakeConsole&) {
        for (int row = 0; row < f.h.scr().rows(); ++row) {
            shown += f.h.trimmed(row) + "\n";
        }
    };
    f.h.console.key(pk::kKeyEnter);
    EXPECT_TRUE(f.dispatch(pk::kKeyAltF9));
    EXPECT_EQ(f.h.scr().rows(), 25);
    EXPECT_NE(shown.find("Unable to switch to 43 line mode."), std::string::npos) << shown;
    // The failed switch still causes exactly one layout and leaves no window open.
    EXPECT_EQ(f.laid_out, (std::vector<uint16_t>{pk::kKeyAltF9}));
    EXPECT_EQ(ui::open_window_count(f.h.ui), 0);
}

}  // namespace
}  // namespace vellum::main
