// The convert engine's questions on the screen: each window as it is drawn,
// and each key that answers it.
#include "ops/convert_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "tests/ui/ui_fixture.h"
#include "ui/events.h"

namespace vellum::ops {
namespace {

using ui::test::FakeConsole;
using ui::test::UiHarness;
namespace pk = platform;
using Rows = std::vector<std::string>;

// Frames, separators, the bar and the radio mark in plain characters, so that
// a snapshot reads as text.
char plain(char c) {
    // Membership alone decides: find looks for the single byte anywhere in the set, so the order
    // of bytes within each set has no effect.
    static constexpr std::string_view kCorners =
        "\xC9\xBB\xC8\xBC\xDA\xBF\xC0\xD9\xC7\xB6\xC3\xB4\xCC\xB9";
    static constexpr std::string_view kLines = "\xCD\xC4";
    static constexpr std::string_view kSides = "\xBA\xB3";
    if (kCorners.find(c) != std::string_view::npos) {
        return '+';
    }
    if (kLines.find(c) != std::string_view::npos) {
        return '-';
    }
    if (kSides.find(c) != std::string_view::npos) {
        return '|';
    }
    // '#' is a filled progress-bar cell (the progress test counts the same byte as bar cells) and
    // '*' shows as the chosen radio mark, as in "(*) 3 - P00" below. Any other byte, text and
    // spaces included, passes through unchanged.
    return c == '\xDB' ? '#' : c == '\x07' ? '*' : c;
}

// The drawn windows: the rows that are not blank, without the margin they share.
Rows window_rows(UiHarness& h) {
    // Two passes are needed: the shared margin is known only once every non-blank row has been
    // seen, so rows are collected first and cut afterwards.
    Rows rows;
    // Starting at npos lets the first non-blank row set the margin, and std::min then keeps the
    // smallest indent. For example, rows starting at columns 12 and 14 both lose 12, so the second
    // still starts two spaces in. With no non-blank row the margin is never used.
    std::size_t margin = std::string::npos;
    for (int row = 0; row < h.scr().rows(); ++row) {
        std::string line = h.trimmed(row);
        if (line.empty()) {
            continue;
        }
        // Mapping before measuring leaves the margin as it was, because plain never turns a byte
        // into a space or a space into anything else.
        std::transform(line.begin(), line.end(), line.begin(), plain);
        margin = std::min(margin, line.find_first_not_of(' '));
        rows.push_back(line);
    }
    for (std::string& row : rows) {
        row.erase(0, margin);
    }
    return rows;
}

// Writes each row quoted with a trailing comma, one per line after a leading newline. That is the
// same form as the Rows tables in this file, so a failing snapshot prints in that form.
std::string shown(const Rows& rows) {
    std::string s = "\n";
    for (const std::string& row : rows) {
        s += "\"" + row + "\",\n";
    }
    return s;
}

// Stands for the panels' boxes: quiet, and Esc among the waiting keys asks
// to stop.
struct KeyedBase final : formats::Prompter {
    // Only a reference is kept, so the Ui must outlive this object. Screen declares its harness
    // before the base, so the Ui is built first and destroyed last.
    explicit KeyedBase(ui::Ui& ui) : ui(ui) {}
    void message(std::string_view, const std::vector<std::string>&) override {}
    // Returning the default answer settles any yes/no question that reaches this base without
    // reading a key, leaving the queue to the window under test.
    bool ask(std::string_view, const std::vector<std::string>&, bool default_yes) override {
        return default_yes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion&) override {
        return {};
    }
    // Reads and drops waiting keys one at a time. It returns true at the first Esc, leaving any
    // keys after it queued. It returns false once no key is waiting, by which time every key read
    // has been consumed.
    bool cancel_requested() override {
        while (ui::key_available(ui) != 0) {
            if (ui::read_key(ui) == pk::kKeyEsc) {
                return true;
            }
        }
        return false;
    }
    ui::Ui& ui;
};

// The prompter over an empty screen, with keys queued and the window kept as
// it was at the first wait for a key.
struct Screen {
    // Declaration order matters: base and prompter are built from h.ui, so h must come first.
    UiHarness h;
    KeyedBase base{h.ui};
    ScreenConvertPrompter prompter{h.ui, base};
    // Empty until the first wait for a key. A run whose window never waits leaves it empty, which
    // EscAsksBeforeTheRunStops uses to tell whether a question was shown.
    Rows seen;

    // The keys are queued before any window opens, so the prompter reads them in order each time
    // it waits.
    explicit Screen(const std::vector<std::uint16_t>& keys) {
        for (const std::uint16_t key : keys) {
            h.console.key(key);
        }
        // The callback captures this, so a Screen must stay where it was built: a copy or a move
        // would keep calling back into the old object.
        h.console.on_wait = [this](FakeConsole&) {
            // Only the first wait is kept. Later waits come after keys have changed the window and
            // would replace the snapshot of it as first drawn.
            if (seen.empty()) {
                seen = window_rows(h);
            }
        };
    }
    // Nothing is left on the screen once the window is answered.
    void expect_closed() { EXPECT_TRUE(window_rows(h).empty()) << shown(window_rows(h)); }
};

// What Enter accepts in the first case: a copy of one file from a host panel into a D64, with the
// check label drawn as an unticked box above the buttons.
const Rows kCopyIntoD64 = {
    "+----------------------- Copy -----------------------+",
    "|                                                    |",
    "|  Do you want to put this file into the D64 Image   |",
    "|          (Press NO for a normal DOS copy)          |",
    "|                                                    |",
    "|    [ ] Include directory tracks as file space      |",
    "|----------------------------------------------------|",
    "|                 [ Yes ]    [ No ]                  |",
    "+----------------------------------------------------+",
};
// A move of 12 files from a container with an empty check label: there is no box row, and the
// second line points to the main CONVERT window instead of a normal DOS copy.
const Rows kMoveIntoT64 = {
    "+----------------------- Move -----------------------+",
    "|                                                    |",
    "|  Do you want to put 12 files into the T64 Image    |",
    "|         (Press NO for main CONVERT window)         |",
    "|----------------------------------------------------|",
    "|                 [ Yes ]    [ No ]                  |",
    "+----------------------------------------------------+",
};

TEST(ScreenConvertPrompter, ContainerQuestionAnswers) {
    // Each case sets the question's inputs and the keys, then gives the answer and the box's value
    // expected afterwards; snapshot is compared only when it is not null.
    struct Case {
        const char* what;
        bool move;
        int files;
        const char* kind;
        bool host;
        const char* check;
        std::vector<std::uint16_t> keys;
        DestinationAnswer answer;
        bool check_after;
        const Rows* snapshot;
    };
    const char* kTracks = "Include directory tracks as file space";
    // The box starts unticked in every case, since the cases with no space expect false
    // afterwards. Esc after a space still leaves it ticked, so the box's value is written back
    // even when the window is cancelled. F2 counts as acceptance.
    const Case cases[] = {
        {"Enter accepts",
         false,
         1,
         "D64",
         true,
         kTracks,
         {pk::kKeyEnter},
         DestinationAnswer::kAccept,
         false,
         &kCopyIntoD64},
        {"space ticks the box, Y accepts",
         false,
         1,
         "D64",
         true,
         kTracks,
         {' ', 'y'},
         DestinationAnswer::kAccept,
         true,
         nullptr},
        {"N from a container",
         true,
         12,
         "T64",
         false,
         "",
         {'n'},
         DestinationAnswer::kNo,
         false,
         &kMoveIntoT64},
        {"Esc keeps the box as left",
         false,
         1,
         "D64",
         true,
         kTracks,
         {' ', pk::kKeyEsc},
         DestinationAnswer::kCancel,
         true,
         nullptr},
        {"any other key accepts",
         true,
         2,
         "LNX",
         false,
         "",
         {pk::kKeyF2},
         DestinationAnswer::kAccept,
         false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh Screen for each case, so no queued key or snapshot carries over from one case to
        // the next.
        Screen s(c.keys);
        // check_value is not set here, so each case starts from the question's own default.
        ContainerDestinationQuestion q;
        q.move = c.move;
        q.file_count = c.files;
        q.kind = c.kind;
        q.source_is_host = c.host;
        q.check_label = c.check;
        EXPECT_EQ(s.prompter.confirm_container_destination(q), c.answer);
        EXPECT_EQ(q.check_value, c.check_after);
        if (c.snapshot != nullptr) {
            EXPECT_EQ(s.seen, *c.snapshot) << shown(s.seen);
        }
        // Every answer, cancel included, must take the window off the screen.
        s.expect_closed();
    }
}

// Drawn from file_count 3, format 3 and auto_convert_names true: the count line, the P00 radio
// mark and the second switch ticked. With keep_host_case false the note is the upper-case one.
const Rows kThreeFilesAsP00 = {
    "+--------------------- Convert Files ----------------------+",
    "|                    3 files selected.                     |",
    "|                                                          |",
    "|               Choose destination format...               |",
    "|                                                          |",
    "|    ( ) 1 - D64 (disk)        [ ] Create separate files   |",
    "|    ( ) 2 - T64 (tape)        [x] Auto-convert filenames  |",
    "|    (*) 3 - P00 (PC64)        [ ] Keep DOS filename case  |",
    "|    ( ) 4 - PRG (Binary)      [ ] Add C64 type to name    |",
    "|    ( ) 5 - X64 (disk)                                    |",
    "|    ( ) 6 - LNX (LyNX)        DOS names go in upper case: |",
    "|    ( ) 7 - ARK (ARKive)      one, ONE -> plain letters   |",
    "|    ( ) 8 - D71 (1571)                                    |",
    "|    ( ) 9 - D81 (1581)                                    |",
    "+----------------------------------------------------------+",
    "|               [ Ok ]   [ No ]   [ Cancel ]               |",
    "+----------------------------------------------------------+",
};

TEST(ScreenConvertPrompter, FormatWindowAnswers) {
    struct Case {
        const char* what;
        std::string single_name;
        bool f11;
        std::vector<std::uint16_t> keys;
        DestinationAnswer answer;
        int format;  // the question's format afterwards
        bool separate;
        bool add_type;
        const Rows* snapshot;
        const char* first_line;  // else
    };
    // Traced for the third case: Down and space leave the mark on 4 (PRG), Tab goes to the
    // switches, and space ticks Create separate files. Down three times reaches Add C64 type to
    // name, space ticks it, and O accepts; single_name puts the path where the count would be. In
    // the N and Esc cases the format stays 3 and no switch changes, though keys moved or ticked
    // first.
    const Case cases[] = {
        {"Enter takes the preselected format",
         "",
         false,
         {pk::kKeyEnter},
         DestinationAnswer::kAccept,
         3,
         false,
         false,
         &kThreeFilesAsP00,
         nullptr},
        {"a digit picks and accepts",
         "",
         false,
         {'7'},
         DestinationAnswer::kAccept,
         7,
         false,
         false,
         nullptr,
         nullptr},
        {"arrows, the switches and O",
         "/home/user/c64/game.prg",
         false,
         {pk::kKeyDown, ' ', pk::kKeyTab, ' ', pk::kKeyDown, pk::kKeyDown, pk::kKeyDown, ' ', 'o'},
         DestinationAnswer::kAccept,
         4,
         true,
         true,
         nullptr,
         "|            /home/user/c64/game.prg selected.             |"},
        {"N alone",
         "",
         false,
         {pk::kKeyDown, 'n'},
         DestinationAnswer::kNo,
         3,
         false,
         false,
         nullptr,
         nullptr},
        {"N under F11 cancels",
         "",
         true,
         {'n'},
         DestinationAnswer::kCancel,
         3,
         false,
         false,
         nullptr,
         nullptr},
        {"Esc cancels and keeps the question",
         "",
         false,
         {pk::kKeyTab, ' ', pk::kKeyEsc},
         DestinationAnswer::kCancel,
         3,
         false,
         false,
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s(c.keys);
        DestinationFormatQuestion q;
        q.file_count = 3;
        q.single_name = c.single_name;
        // Every case starts from format 3 with auto-convert on. No key sequence reaches the second
        // or third switch, so auto-convert stays on and keep-case stays off in every case.
        q.format = 3;
        q.auto_convert_names = true;
        q.f11 = c.f11;
        EXPECT_EQ(s.prompter.choose_destination_format(q), c.answer);
        EXPECT_EQ(q.format, c.format);
        EXPECT_EQ(q.separate_files, c.separate);
        EXPECT_TRUE(q.auto_convert_names);
        EXPECT_FALSE(q.keep_host_case);
        EXPECT_EQ(q.add_type_to_name, c.add_type);
        if (c.snapshot != nullptr) {
            EXPECT_EQ(s.seen, *c.snapshot) << shown(s.seen);
        }
        if (c.first_line != nullptr) {
            // Guards the index: without a captured window there is no row 1 to compare.
            ASSERT_GE(s.seen.size(), 2u);
            EXPECT_EQ(s.seen[1], c.first_line);
        }
        s.expect_closed();
    }
}

// The note under the switches says what "Keep DOS filename case" will do
// to a name, and follows the box as it is ticked and cleared.
TEST(ScreenConvertPrompter, CaseNoteFollowsTheKeepCaseBox) {
    // The note shares its rows with the LNX, ARK and D71 lines, which are rows 10 to 12 of the
    // window as laid out in kThreeFilesAsP00.
    struct Case {
        const char* what;
        bool keep_before;
        int spaces;  // on the box
        bool keep_after;
        Rows note;  // the window's rows 10 to 12 before Enter
    };
    const Rows upper = {
        "|    ( ) 6 - LNX (LyNX)        DOS names go in upper case: |",
        "|    ( ) 7 - ARK (ARKive)      one, ONE -> plain letters   |",
        "|    ( ) 8 - D71 (1571)                                    |",
    };
    const Rows kept = {
        "|    ( ) 6 - LNX (LyNX)        DOS names keep their case:  |",
        "|    ( ) 7 - ARK (ARKive)      one -> plain letters        |",
        "|    ( ) 8 - D71 (1571)        ONE -> shifted letters      |",
    };
    // Each space toggles the box, so the result is keep_before flipped once per space: two spaces
    // from false give false, one space from true gives false, none leaves it as it was.
    const Case cases[] = {
        {"ticked", false, 1, true, kept},
        {"ticked and cleared", false, 2, false, upper},
        {"ticked before, cleared", true, 1, false, upper},
        {"ticked before, left", true, 0, true, kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Tab to the first switch, Down twice to the box.
        std::vector<std::uint16_t> keys = {pk::kKeyTab, pk::kKeyDown, pk::kKeyDown};
        // insert takes a count and a value, so the case's int is widened to size_t for it.
        keys.insert(keys.end(), static_cast<std::size_t>(c.spaces), ' ');
        keys.push_back(pk::kKeyEnter);
        Screen s(keys);
        Rows before_enter;
        // This replaces the callback Screen set up, so s.seen stays empty here. The window is
        // taken while only Enter is still queued, which is after every space has been read.
        s.h.console.on_wait = [&](FakeConsole& console) {
            if (console.queue.size() == 1) {
                before_enter = window_rows(s.h);
            }
        };
        DestinationFormatQuestion q;
        q.file_count = 3;
        q.format = 3;
        q.keep_host_case = c.keep_before;
        EXPECT_EQ(s.prompter.choose_destination_format(q), DestinationAnswer::kAccept);
        EXPECT_EQ(q.keep_host_case, c.keep_after);
        // Rows 10 to 12 need at least 13 rows.
        ASSERT_GE(before_enter.size(), 13u) << shown(before_enter);
        EXPECT_EQ(Rows(before_enter.begin() + 10, before_enter.begin() + 13), c.note)
            << shown(before_enter);
        s.expect_closed();
    }
}

TEST(ScreenConvertPrompter, F1InTheFormatWindowExplainsConverting) {
    // Only Esc is queued, so the window waits once and is then cancelled.
    Screen s({pk::kKeyEsc});
    s.h.ui.help = ui::HelpContext{30, 0};  // what F5 set: copying files
    int shown_topic = -1;
    // The topic is read during the wait, while the window is open; once it closes, the caller's
    // topic 30 must be back.
    s.h.console.on_wait = [&](FakeConsole&) { shown_topic = s.h.ui.help.topic; };
    DestinationFormatQuestion q;
    q.file_count = 1;
    q.format = 3;
    EXPECT_EQ(s.prompter.choose_destination_format(q), DestinationAnswer::kCancel);
    EXPECT_EQ(shown_topic, 6);  // "Converting files"
    EXPECT_EQ(s.h.ui.help.topic, 30);
}

// A DOS-mode name: the offered name on the left and its extension drawn apart at the right edge.
const Rows kHostName = {
    "+---------------- Change Filename -----------------+",
    "|   GAME                                    .d64   |",
    "+--------------------------------------------------+",
    "|          [ Ok ]   [ Skip ]   [ Cancel ]          |",
    "+--------------------------------------------------+",
};
// Not DOS mode: the question's lines above a field that holds the current name, with the window
// sized to them.
const Rows kNameTaken = {
    "+-------- Change Filename ---------+", "|  This filename already exists.   |",
    "|       Please change it...        |", "|                                  |",
    "|         game one                 |", "+----------------------------------+",
    "|  [ Ok ]   [ Skip ]   [ Cancel ]  |", "+----------------------------------+",
};

TEST(ScreenConvertPrompter, DestinationNameAnswers) {
    struct Case {
        const char* what;
        bool dos_mode;
        std::vector<std::uint16_t> keys;
        DestinationNameAnswer answer;
        std::string name;  // afterwards
        const Rows* snapshot;
    };
    // Twenty characters and then Enter; in C64 mode only 16 of them are kept.
    std::vector<std::uint16_t> long_name(20, 'X');
    long_name.push_back(pk::kKeyEnter);
    // A skip or a cancel leaves the name as it was offered, even after a letter was typed. Typing
    // in DOS mode replaces the offered name rather than adding to it.
    const Case cases[] = {
        {"Enter takes the name offered",
         true,
         {pk::kKeyEnter},
         DestinationNameAnswer::kAccept,
         "GAME",
         &kHostName},
        {"typing replaces it",
         true,
         {'n', 'e', 'w', pk::kKeyEnter},
         DestinationNameAnswer::kAccept,
         "new",
         nullptr},
        {"a C64 name holds 16 characters", false, long_name, DestinationNameAnswer::kAccept,
         std::string(16, 'X'), &kNameTaken},
        {"S on the buttons skips",
         false,
         {'A', pk::kKeyTab, 's'},
         DestinationNameAnswer::kSkip,
         "game one",
         nullptr},
        {"Esc cancels", true, {'A', pk::kKeyEsc}, DestinationNameAnswer::kCancel, "GAME", nullptr},
        {"Cancel button",
         false,
         {pk::kKeyTab, 'c'},
         DestinationNameAnswer::kCancel,
         "game one",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s(c.keys);
        DestinationNameQuestion q;
        q.dos_mode = c.dos_mode;
        // DOS-mode cases get a name and an extension; the others get the message lines and no
        // extension.
        if (c.dos_mode) {
            q.name = "GAME";
            q.extension = "d64";
        } else {
            q.name = "game one";
            // The literal is split after the escape because C is a hex digit: written as one
            // string, the escape would swallow the C.
            q.lines = {
                "\xF7"
                "CThis filename already exists.",
                "Please change it..."};
        }
        EXPECT_EQ(s.prompter.ask_destination_name(q), c.answer);
        EXPECT_EQ(q.name, c.name);
        if (c.snapshot != nullptr) {
            EXPECT_EQ(s.seen, *c.snapshot) << shown(s.seen);
        }
        s.expect_closed();
    }
}

TEST(ScreenConvertPrompter, ProgressWindowFollowsTheRunAndCloses) {
    Screen s({});
    // The screen is filled with a pattern first, so the copy taken next shows whether closing puts
    // every cell back.
    s.h.pattern();
    const auto before = s.h.copy();
    ConvertProgress p;
    p.title = " Converting... ";
    p.name = "GAME ONE";
    p.file_index = 2;
    p.file_count = 5;
    p.blocks_done = 10;
    p.blocks_total = 20;
    s.prompter.convert_progress(p);
    // Returns the first row whose text contains the given string, or -1 when no row does.
    const auto row_with = [&s](const std::string& text) {
        for (int row = 0; row < s.h.scr().rows(); ++row) {
            if (s.h.text(row).find(text) != std::string::npos) {
                return row;
            }
        }
        return -1;
    };
    // The window's lines run down from the title: name, file count, percentage, then bar. 10 of 20
    // blocks gives 50% and 24 filled cells of the 48-column bar.
    const int title_row = row_with(" Converting... ");
    ASSERT_GE(title_row, 0);
    EXPECT_EQ(row_with("GAME ONE"), title_row + 1);
    EXPECT_EQ(row_with("(2 of 5)"), title_row + 2);
    EXPECT_EQ(row_with("50%"), title_row + 3);
    const auto bar_cells = [&s](int row) {
        const std::string text = s.h.text(row);
        return std::count(text.begin(), text.end(), '\xDB');
    };
    const int bar_row = title_row + 4;
    EXPECT_EQ(bar_cells(bar_row), 24);  // half of the 48 columns

    // The next file: the same window, its name, count and bar replaced.
    p.name = "NEXT";
    p.file_index = 3;
    p.blocks_done = 0;
    // A total of 0 is accepted and draws an empty bar.
    p.blocks_total = 0;
    s.prompter.convert_progress(p);
    // The title is found on the same row, so the window is redrawn in place rather than opened
    // anew.
    EXPECT_EQ(row_with(" Converting... "), title_row);
    EXPECT_EQ(row_with("GAME ONE"), -1);
    EXPECT_EQ(row_with("NEXT"), title_row + 1);
    EXPECT_EQ(row_with("(3 of 5)"), title_row + 2);
    EXPECT_EQ(bar_cells(bar_row), 0);

    // A move opens its own window in place of the first.
    p.title = " Moving... ";
    // 3 of 3 blocks fills all 48 cells.
    p.blocks_done = 3;
    p.blocks_total = 3;
    s.prompter.convert_progress(p);
    EXPECT_EQ(row_with(" Converting... "), -1);
    EXPECT_EQ(bar_cells(row_with(" Moving... ") + 4), 48);

    // Closing restores every cell that lay under the window, across all three windows shown.
    s.prompter.end_convert_progress();
    EXPECT_EQ(s.h.copy(), before);
    s.prompter.end_convert_progress();  // twice is harmless
    EXPECT_EQ(s.h.copy(), before);
}

// Esc in the middle of a run is a question; keys before it are passed over.
TEST(ScreenConvertPrompter, EscAsksBeforeTheRunStops) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> keys;
        bool cancelled;
        bool asked;
    };
    // Esc alone does not stop the run. It opens a question, after which Esc or Y stops the run and
    // N goes on. Keys before Esc, and keys with no Esc at all, are consumed to no effect.
    const Case cases[] = {
        {"no key", {}, false, false},
        {"other keys", {'x', pk::kKeyEnter}, false, false},
        {"Esc, Yes", {'x', pk::kKeyEsc, 'y'}, true, true},
        {"Esc, Esc", {pk::kKeyEsc, pk::kKeyEsc}, true, true},
        {"Esc, No", {pk::kKeyEsc, 'n'}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen s(c.keys);
        EXPECT_EQ(s.prompter.cancel_requested(), c.cancelled);
        // A question shows up as a captured window; runs without Esc never wait for a key.
        EXPECT_EQ(!s.seen.empty(), c.asked);
        if (c.asked) {
            EXPECT_NE(shown(s.seen).find("Cancel the current operation in progress?"),
                      std::string::npos)
                << shown(s.seen);
        }
        // Every queued key is read, whatever the answer.
        EXPECT_TRUE(s.h.console.queue.empty());
        s.expect_closed();
    }
}

TEST(ScreenConvertPrompter, OtherQuestionsGoToTheBoxes) {
    // A recorder in place of the panels' boxes sees what the engine asks.
    UiHarness h;
    // Records each call in order and returns answers that differ from the defaults passed in, so a
    // result seen here came from this object.
    struct Base final : formats::Prompter {
        std::vector<std::string> calls;
        void message(std::string_view title, const std::vector<std::string>&) override {
            calls.push_back("message" + std::string(title));
        }
        bool ask(std::string_view, const std::vector<std::string>&, bool) override {
            calls.push_back("ask");
            return true;
        }
        void progress(std::string_view, std::string_view, int, int) override {
            calls.push_back("progress");
        }
        formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion&) override {
            calls.push_back("dos");
            return {1, true};
        }
        formats::OverwriteAnswer ask_file_exists(std::string_view name) override {
            calls.push_back("exists " + std::string(name));
            return formats::OverwriteAnswer::kAll;
        }
        formats::QuestionAnswer ask_yes_no_cancel(std::string_view, const std::vector<std::string>&,
                                                  bool) override {
            calls.push_back("yes-no-cancel");
            return formats::QuestionAnswer::kNo;
        }
    } base;
    ScreenConvertPrompter prompter(h.ui, base);
    prompter.message(" T ", {});
    // The base returns true though false is passed as the default.
    EXPECT_TRUE(prompter.ask("", {}, false));
    prompter.progress("", "", 1, 2);
    EXPECT_EQ(prompter.ask_extended_dos({}).chosen, 1);
    EXPECT_EQ(prompter.ask_file_exists("A.PRG"), formats::OverwriteAnswer::kAll);
    EXPECT_EQ(prompter.ask_yes_no_cancel("", {}, true), formats::QuestionAnswer::kNo);
    // One call each, in the order made, with the title passed through unchanged.
    EXPECT_EQ(base.calls, (std::vector<std::string>{"message T ", "ask", "progress", "dos",
                                                    "exists A.PRG", "yes-no-cancel"}));
}

}  // namespace
}  // namespace vellum::ops
