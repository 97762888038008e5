// The main program's parts on a headless console inside the test process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>

#include "loader/settings_block.h"
#include "main/command_line_row.h"
#include "main/critical_error.h"
#include "main/exit_routine.h"
#include "main/main_loop.h"
#include "main/main_program.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "main/startup.h"
#include "platform/headless_console.h"
#include "tests/support/temp_dir.h"
#include "ui/menu.h"
#include "ui/window.h"

namespace vellum::main {
namespace {

using loader::Option;
using testing::read_file;
using testing::TempDir;

// A headless console whose beep only counts, so tests can assert how many beeps a key caused.
class CountingConsole : public platform::HeadlessConsole {
  public:
    using HeadlessConsole::HeadlessConsole;
    void beep() override { ++beeps; }
    int beeps = 0;
};

// SetUp points VELLUM at a fresh temp directory. VELLUM.INI, VELLUM.dbg and the snapshot file then
// land there, as the exit and report tests expect.
class MainProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.valid());
        ASSERT_EQ(setenv("VELLUM", temp_.path().c_str(), 1), 0);
    }

    // Starts the program alone, quietly, on a console playing `script`.
    void start(const std::string& script, std::vector<std::string> args = {"/Q"}) {
        // The script is written to a file and opened for the console to read keys from. Snapshots
        // go to temp_/snap, which the critical error test reads back.
        std::ofstream(temp_ / "script") << script;
        const int fd = open((temp_ / "script").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        platform::HeadlessSettings settings;
        settings.snapshot_path = temp_ / "snap";
        auto console =
            std::make_unique<CountingConsole>(fd, true, platform::VirtualClock{}, settings);
        // The raw pointer is taken before ownership moves into program_.console. It stays valid as
        // long as program_ does.
        console_ = console.get();
        program_.console = std::move(console);
        uint16_t first_key = 0;
        // Any result but kGoOn means start-up would end the program, so the test stops here.
        // first_key is not checked.
        ASSERT_EQ(start_up(program_, args, first_key), kGoOn);
    }

    TempDir temp_;
    MainProgram program_;
    CountingConsole* console_ = nullptr;
};

// A 119-character line is full: 'z' beeps once and changes neither text nor cursor. With 118
// characters the same key inserts at index 50, giving 50 + 1 + 68 = 119 characters with the cursor
// at 51, and no second beep.
TEST_F(MainProgramTest, CharacterBeyond119BeepsAndChangesNothing) {
    start("");
    const std::string full(119, 'q');
    set_command_line_text(program_, full);
    program_.cursor_index = 50;
    dispatch_code(program_, 'z');
    EXPECT_EQ(console_->beeps, 1);
    EXPECT_EQ(command_line_text(program_), full);
    EXPECT_EQ(program_.cursor_index, 50);

    set_command_line_text(program_, full.substr(1));
    dispatch_code(program_, 'z');
    EXPECT_EQ(console_->beeps, 1);
    EXPECT_EQ(command_line_text(program_), std::string(50, 'q') + "z" + std::string(68, 'q'));
    EXPECT_EQ(program_.cursor_index, 51);
}

// Both codes delete to the left of the cursor and are never inserted as characters. 0x007F removes
// back to the dot in "file.prg". 0x0017 removes "file." after "copy ". "dir  " empties completely.
// With the cursor at 5 in "abc def", only "d" goes and "ef" stays to the right. An empty line
// changes nothing and does not beep.
TEST_F(MainProgramTest, WordDeletionKeysNeverReachTheLine) {
    start("");
    const struct {
        uint16_t code;
        std::string line;
        int cursor;
        std::string left;
        int left_cursor;
    } cases[] = {
        {0x007F, "copy file.prg", 13, "copy file.", 10},
        {0x0017, "copy file.", 10, "copy ", 5},
        {0x007F, "dir  ", 5, "", 0},
        {0x0017, "abc def", 5, "abc ef", 4},
        {0x007F, "", 0, "", 0},
    };
    for (const auto& c : cases) {
        set_command_line_text(program_, c.line);
        program_.cursor_index = c.cursor;
        dispatch_code(program_, c.code);
        EXPECT_EQ(command_line_text(program_), c.left) << c.line;
        EXPECT_EQ(program_.cursor_index, c.left_cursor) << c.line;
    }
    EXPECT_EQ(console_->beeps, 0);
}

// The signal is raised inside the test process, so the test itself would end if SIGINT kept its
// default action.
TEST_F(MainProgramTest, InterruptSignalDoesNotEndTheProgram) {
    start("");
    ASSERT_EQ(raise(SIGINT), 0);
    EXPECT_EQ(program_.block[loader::kStatus], loader::kStatusCreated);  // still running
}

// Each code is checked only with is_quick_search_key, without starting the program. Codes with a
// nonzero low byte and the plain character 'a' never qualify.
TEST_F(MainProgramTest, OnlyAltLettersAndDigitsStartQuickSearch) {
    const struct {
        uint16_t code;
        bool search;
    } cases[] = {
        {0x1000, true},  {0x1900, true},  {0x1E00, true},  {0x2600, true},  {0x2C00, true},
        {0x3200, true},  {0x7800, true},  {0x8100, true},  {0x1A00, false}, {0x2700, false},
        {0x3300, false}, {0x8200, false}, {0x1071, false}, {0x4400, false}, {'a', false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_quick_search_key(c.code), c.search) << std::hex << c.code;
}

// entry_count reports three entries, so the panel has something to search. The search returns the
// key that ended it, and that key is dispatched again through file_commands. Because file_commands
// returns 'k' unchanged, it lands on the command line.
TEST_F(MainProgramTest, AltLetterGoesToQuickSearchAndItsAnswerIsDispatchedAgain) {
    start("");
    std::vector<uint16_t> searched;
    std::vector<uint16_t> file_codes;
    program_.registry.entry_count = [](MainProgram&, int) { return 3; };
    program_.registry.quick_search = [&searched](MainProgram&, uint16_t code) -> uint16_t {
        searched.push_back(code);
        return 'k';  // the key that ended the search
    };
    program_.registry.file_commands = [&file_codes](MainProgram&, uint16_t code) -> uint16_t {
        file_codes.push_back(code);
        return code;
    };
    dispatch_code(program_, 0x1E00);  // Alt-A
    EXPECT_EQ(searched, std::vector<uint16_t>{0x1E00});
    EXPECT_EQ(file_codes, std::vector<uint16_t>{'k'});
    EXPECT_EQ(command_line_text(program_), "k");

    // With the panel hidden the file table and the search are skipped.
    program_.option_table()[Option::PanelShown] = 0;
    // PanelShown is cleared in both places it is read. Without that, the hidden-panel path would
    // not be taken.
    program_.option_table().at(Option::PanelShown, 1) = 0;
    dispatch_code(program_, 0x1E00);
    dispatch_code(program_, 'm');
    EXPECT_EQ(searched.size(), 1u);
    EXPECT_EQ(file_codes.size(), 1u);
    // With the panel hidden, Alt-A adds nothing to the line and 'm' goes straight to it, giving
    // "km". Neither stub is called again.
    EXPECT_EQ(command_line_text(program_), "km");
}

// A menu request opens the menu bar on the active side, 1 here. The command it returns is handed
// to main_commands. F9 takes the same route, so 'w' arrives twice.
TEST_F(MainProgramTest, MenuRequestsAndAltShiftGoWhereTheyBelong) {
    start("");
    int menu_side = -1;
    program_.registry.menu_bar = [&menu_side](MainProgram&, int mode, int side) -> uint16_t {
        EXPECT_EQ(mode, ui::kMenuStartSide);
        menu_side = side;
        return 'w';  // the chosen command
    };
    std::vector<uint16_t> main_codes;
    program_.registry.main_commands = [&main_codes](MainProgram&, uint16_t code) -> uint16_t {
        main_codes.push_back(code);
        return code;
    };
    panel_parts(program_).set.active = 1;  // the panels hold the active side
    dispatch_code(program_, platform::kEventMenuRequest);
    EXPECT_EQ(menu_side, 1);
    dispatch_code(program_, platform::kKeyF9);
    EXPECT_EQ(main_codes, (std::vector<uint16_t>{'w', 'w'}));

    const uint8_t before = program_.option(Option::ShowLowercase);
    dispatch_code(program_, platform::kEventAltShift);
    // Alt-Shift only flips ShowLowercase and never reaches main_commands, so the count stays at 2.
    EXPECT_EQ(program_.option(Option::ShowLowercase), before ^ 1);
    EXPECT_EQ(main_codes.size(), 2u);
}

TEST_F(MainProgramTest, PanelDirectoriesAtStart) {
    start("");
    uint8_t* b = program_.block;
    // The two helpers read and write the fixed-size drive and directory fields of the settings
    // block for one panel side.
    const auto dir = [b](int side) {
        return std::string(
            loader::get_string(b, loader::kPanelDirectory[side], loader::kPanelDirectorySize));
    };
    const auto set = [b](int side, const char* drive, const char* d) {
        loader::put_string(b, loader::kPanelDrive[side], loader::kPanelDriveSize, drive);
        loader::put_string(b, loader::kPanelDirectory[side], loader::kPanelDirectorySize, d);
    };
    // Kept directories (options 109 and 110 on) lose their trailing slash.
    program_.option_table()[Option::SaveActivePath] = 1;
    program_.option_table()[Option::SaveInactivePath] = 1;
    b[loader::kActivePanel] = 0;
    set(0, "C:", "/usr/");
    set(1, "C:", "/");
    settle_panel_directories(program_, "/tmp");
    EXPECT_EQ(dir(0), "/usr");
    EXPECT_EQ(dir(1), "/");
    // Option 109 off: the active panel takes the current directory.
    program_.option_table()[Option::SaveActivePath] = 0;
    settle_panel_directories(program_, "/tmp");
    EXPECT_EQ(dir(0), "/tmp");
    EXPECT_EQ(dir(1), "/");
    // Option 110 off, or no drive: the other panel follows the active one.
    program_.option_table()[Option::SaveActivePath] = 1;
    program_.option_table()[Option::SaveInactivePath] = 0;
    set(0, "C:", "/var");
    settle_panel_directories(program_, "/tmp");
    EXPECT_EQ(dir(1), "/var");
    program_.option_table()[Option::SaveInactivePath] = 1;
    b[loader::kActivePanel] = 1;
    set(0, "", "");
    set(1, "", "");
    // Active panel 1 with no drive on either side: the active side takes the current directory
    // "/tmp", and the other side follows it.
    settle_panel_directories(program_, "/tmp");
    EXPECT_EQ(dir(1), "/tmp");
    EXPECT_EQ(dir(0), "/tmp");
}

// ENOENT is not recorded as a critical error, so the call returns false and leaves the record at
// 0. Each recorded case yields a text that starts with the same two bytes, names the error and a
// drive letter from the drive index (0 → C:, 1 → D:).
TEST_F(MainProgramTest, CriticalErrorRecordAndReport) {
    uint8_t record = 0;
    EXPECT_FALSE(record_critical_error(record, ENOENT, false, 0));
    EXPECT_EQ(record, 0);
    const struct {
        int error;
        bool writing;
        int drive;
        const char* text;
    } cases[] = {
        {EROFS, true, 0,
         "\xF7"
         "CDisk write protected C:"},
        {ENOMEDIUM, false, 1,
         "\xF7"
         "CDrive not ready D:"},
        {EIO, true, 2,
         "\xF7"
         "CWrite fault E:"},
        {EIO, false, 0,
         "\xF7"
         "CRead fault C:"},
        {ENXIO, false, 20,
         "\xF7"
         "CDrive not ready P:"},  // past P: the record holds P:
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(record_critical_error(record, c.error, c.writing, c.drive));
        EXPECT_EQ(critical_error_text(record), c.text);
    }
    // The thirteen names by code, and 13 for anything else.
    EXPECT_EQ(critical_error_text(0x21),
              "\xF7"
              "CUnknown unit C:");
    EXPECT_EQ(critical_error_text(0x2C),
              "\xF7"
              "CGeneral failure C:");
    EXPECT_EQ(critical_error_text(0x2D),
              "\xF7"
              "CUnknown I/O error C:");

    // The report opens a window that the snapshot captures, and Enter closes it. The call returns
    // 1 and clears the record, so a second call with 0 returns 0.
    start("snap report\nkey Enter\n");
    record = 0x23;
    ASSERT_EQ(report_critical_error(*program_.ui, record), 1);
    EXPECT_EQ(record, 0);
    EXPECT_NE(read_file(temp_ / "snap").find("Unknown command C:"), std::string::npos);
    EXPECT_EQ(report_critical_error(*program_.ui, record), 0);
}

// The exit steps copy the mirrored settings into the option table before write_settings_files
// runs, as the stub's check shows. They then print the save message, mark the block ended, clear
// the command line, close all windows and stop the trace after logging its three lines to
// VELLUM.dbg.
TEST_F(MainProgramTest, ExitStepsEndTheBlockAndSaveWhenAsked) {
    start("");
    set_command_line_text(program_, "left over");
    int writes = 0;
    program_.registry.write_settings_files = [&writes](MainProgram& p) {
        ++writes;
        EXPECT_EQ(p.option(Option::SoundOn), 0);  // the mirrored settings went into the table first
        return true;
    };
    program_.mirrored.sound_on = 0;
    // The trace is started so that the exit steps have a trace file to log their steps into.
    program_.trace.start_trace(ui::TraceOrigin::kCommandLine);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_exit_steps(program_, 0), 0);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed,
              "\r\nSaving program settings to " + temp_.path() + "/VELLUM.INI... - Saved.\r\n");
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(program_.block[loader::kStatus], loader::kStatusEnded);
    EXPECT_EQ(command_line_text(program_), "");
    EXPECT_EQ(ui::open_window_count(*program_.ui), 0);
    EXPECT_FALSE(program_.trace.on());
    const std::string trace = read_file(temp_ / "VELLUM.dbg");
    EXPECT_NE(trace.find("EXIT routine started, exiting cleanly"), std::string::npos);
    EXPECT_NE(trace.find("Saving all settings files"), std::string::npos);
    EXPECT_NE(trace.find("Program now exiting"), std::string::npos);
}

// With SaveOnExit off and save_on_exit false, nothing is saved. Code 255 is returned unchanged and
// prints only its fatal message. fatal_exit_message gives an empty string for 0.
TEST_F(MainProgramTest, FatalMessagesAndNoSaveWithoutOption15) {
    start("");
    program_.option_table()[Option::SaveOnExit] = 0;
    program_.save_on_exit = false;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_exit_steps(program_, 255), 255);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "\r\nMemory critically low. Exiting application!");
    EXPECT_STREQ(fatal_exit_message(253), "Internal error: no more window group ID's available!");
    EXPECT_STREQ(fatal_exit_message(0), "");
}

// Forty windows exhaust the window table, and the program exits with 254. stdout is redirected to
// stderr because the message goes to stdout, while the death test matches stderr.
TEST_F(MainProgramTest, RunningOutOfWindowsEndsWith254) {
    start("");
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the message shows where the death test looks
            for (int i = 0; i < 40; ++i)
                ui::open_window_centred(*program_.ui, " W ", 20, 5, ui::kKindPlain);
        },
        ::testing::ExitedWithCode(254), "Internal error: no more windows available!");
}

// With ConfirmOnExit off, F10 exits at once with status 0, and no dialog is shown. The death test
// only checks that the output contains the "Not saved!" line.
TEST_F(MainProgramTest, QuitWithOption1OffEndsAtOnce) {
    start("");
    program_.option_table()[Option::ConfirmOnExit] = 0;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            dispatch_code(program_, platform::kKeyF10);
        },
        ::testing::ExitedWithCode(0), "VELLUM.INI... - Not saved!");
}

}  // namespace
}  // namespace vellum::main
