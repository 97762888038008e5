// The formats' messages, questions and choices shown in the UI's boxes.
#include "panels/box_prompter.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "formats/disk_messages.h"
#include "platform/key_codes.h"
#include "tests/ui/ui_fixture.h"

namespace vellum::panels {
namespace {

using ui::test::FakeConsole;
using ui::test::UiHarness;

// Every screen row joined, as the box shows while it waits.
std::string whole_screen(UiHarness& h) {
    std::string s;
    for (int row = 0; row < h.scr().rows(); ++row)
        s += h.trimmed(row) + "\n";
    return s;
}

TEST(BoxPrompter, MessagesShowTheirLinesAndTitleAndCloseOnEnter) {
    UiHarness h;
    h.pattern();
    const auto before = h.copy();
    BoxPrompter prompter(h.ui);
    std::string seen;
    h.console.on_wait = [&](FakeConsole&) {
        if (seen.empty())
            seen = whole_screen(h);
    };
    h.console.key(platform::kKeyEnter);
    prompter.message("", {"\xF7"
                          "CFirst line.",
                          "Second line"});
    EXPECT_NE(seen.find(" Attention! "), std::string::npos) << seen;
    EXPECT_NE(seen.find("First line."), std::string::npos);
    EXPECT_NE(seen.find("Second line"), std::string::npos);
    EXPECT_EQ(h.copy(), before);  // the box is gone, the screen as it was

    seen.clear();
    h.console.key(platform::kKeyEnter);
    prompter.message(" Warning ", {"", "Disk is write protected."});
    EXPECT_NE(seen.find(" Warning "), std::string::npos) << seen;
    EXPECT_NE(seen.find("Disk is write protected."), std::string::npos);
    EXPECT_EQ(h.copy(), before);
}

TEST(BoxPrompter, QuestionsAnswerYesOnlyForYes) {
    UiHarness h;
    BoxPrompter prompter(h.ui);
    h.console.key('y');
    EXPECT_TRUE(prompter.ask("", {"Go on?"}, false));
    h.console.key('n');
    EXPECT_FALSE(prompter.ask("", {"Go on?"}, true));
    h.console.key(platform::kKeyEsc);
    EXPECT_FALSE(prompter.ask("", {"Go on?"}, true));
    // Enter takes the default button.
    h.console.key(platform::kKeyEnter);
    EXPECT_TRUE(prompter.ask(" Question ", {"Go on?"}, true));
    h.console.key(platform::kKeyEnter);
    EXPECT_FALSE(prompter.ask(" Question ", {"Go on?"}, false));
}

TEST(BoxPrompter, YesNoCancelQuestion) {
    UiHarness h;
    BoxPrompter prompter(h.ui);
    using formats::QuestionAnswer;
    std::string seen;
    h.console.on_wait = [&](FakeConsole&) {
        if (seen.empty())
            seen = whole_screen(h);
    };
    h.console.key('y');
    EXPECT_EQ(prompter.ask_yes_no_cancel(" Header Size Wrong ", {"Fix?"}, false),
              QuestionAnswer::kYes);
    EXPECT_NE(seen.find(" Header Size Wrong "), std::string::npos) << seen;
    EXPECT_NE(seen.find("Cancel"), std::string::npos) << seen;
    h.console.key('n');
    EXPECT_EQ(prompter.ask_yes_no_cancel("", {"Fix?"}, true), QuestionAnswer::kNo);
    h.console.key(platform::kKeyEsc);
    EXPECT_EQ(prompter.ask_yes_no_cancel("", {"Fix?"}, true), QuestionAnswer::kCancel);
    // Enter takes the preselected button: No unless Yes is asked for.
    h.console.key(platform::kKeyEnter);
    EXPECT_EQ(prompter.ask_yes_no_cancel("", {"Fix?"}, false), QuestionAnswer::kNo);
    h.console.key(platform::kKeyEnter);
    EXPECT_EQ(prompter.ask_yes_no_cancel("", {"Fix?"}, true), QuestionAnswer::kYes);
}

TEST(BoxPrompter, ChoiceTakesTheSelectedItemAndTheCheckBox) {
    UiHarness h;
    ChoiceRequest request;
    request.title = " DOS Type ";
    request.lines = {"Which DOS wrote this disk?"};
    request.items = {"SpeedDOS", "DolphinDOS", "PrologicDOS"};
    request.selected = 1;
    request.check_label = "Remember";
    std::string seen;
    h.console.on_wait = [&](FakeConsole&) {
        if (seen.empty())
            seen = whole_screen(h);
    };
    h.console.key(platform::kKeyEnter);
    EXPECT_EQ(choose_in_box(h.ui, request), 1);
    EXPECT_NE(seen.find(" DOS Type "), std::string::npos) << seen;
    EXPECT_NE(seen.find("PrologicDOS"), std::string::npos);
    EXPECT_NE(seen.find("[ ] Remember"), std::string::npos) << seen;
    EXPECT_FALSE(request.check_value);

    h.console.key(platform::kKeyEsc);
    EXPECT_EQ(choose_in_box(h.ui, request), -1);
}

// A digit key answers at once with the item it numbers; "O" takes the
// selected one.
TEST(BoxPrompter, ChoiceDigitKeysTakeTheirItemAndOConfirms) {
    struct Case {
        uint16_t key;
        int chosen;
    };
    for (const Case& c : {Case{'1', 0}, Case{'2', 1}, Case{'3', 2}, Case{'O', 1}, Case{'o', 1}}) {
        UiHarness h;
        BoxPrompter prompter(h.ui);
        formats::ExtendedDosQuestion question;
        question.preselected = 1;
        h.console.key(c.key);
        h.console.key(platform::kKeyEsc);  // only reached when the key did not answer
        EXPECT_EQ(prompter.ask_extended_dos(question).chosen, c.chosen) << static_cast<char>(c.key);
    }
}

// The question's text follows its reason; each item shows its score through
// "%s  (%3i)"; the check box starts as the setting and comes back as left.
TEST(BoxPrompter, DosTypeQuestionShowsReasonScoresAndCheckBox) {
    struct Case {
        formats::DosQuestionReason reason;
        std::array<int, 3> scores;
        bool auto_detect;
        const char* first_line;
        std::array<const char*, 3> items;
        const char* check;
    };
    using formats::DosQuestionReason;
    const Case cases[] = {
        {DosQuestionReason::kAutoDetectOff,
         {7, -3, 12},
         false,
         "Extended D64 DOS auto-detect is",
         {"1- Speed DOS     (  7)", "2- Dolphin DOS   ( -3)", "3- ProLogic DOS  ( 12)"},
         "[ ] Try to auto-detect DOS type"},
        {DosQuestionReason::kUndetermined,
         {11, 11, 11},
         true,
         "VELLUM cannot determine the DOS",
         {"1- Speed DOS     ( 11)", "2- Dolphin DOS   ( 11)", "3- ProLogic DOS  ( 11)"},
         "[x] Try to auto-detect DOS type"},
    };
    for (const Case& c : cases) {
        UiHarness h;
        BoxPrompter prompter(h.ui);
        formats::ExtendedDosQuestion question;
        question.reason = c.reason;
        question.scores = c.scores;
        question.preselected = 2;
        question.auto_detect = c.auto_detect;
        std::string seen;
        h.console.on_wait = [&](FakeConsole&) {
            if (seen.empty())
                seen = whole_screen(h);
        };
        h.console.key(platform::kKeyEnter);
        const formats::ExtendedDosAnswer answer = prompter.ask_extended_dos(question);
        EXPECT_EQ(answer.chosen, 2);
        EXPECT_EQ(answer.auto_detect, c.auto_detect);
        EXPECT_NE(seen.find(" Select D64 DOS Type "), std::string::npos) << seen;
        EXPECT_NE(seen.find(c.first_line), std::string::npos) << seen;
        for (const char* item : c.items) {
            EXPECT_NE(seen.find(item), std::string::npos) << item << "\n" << seen;
        }
        EXPECT_NE(seen.find(c.check), std::string::npos) << seen;
    }
}

// Esc cancels: no choice, and the check box stays as it started.
TEST(BoxPrompter, DosTypeQuestionCancelledKeepsTheCheckBox) {
    for (const bool start : {false, true}) {
        UiHarness h;
        BoxPrompter prompter(h.ui);
        formats::ExtendedDosQuestion question;
        question.auto_detect = start;
        h.console.key(' ');  // would flip the focused control
        h.console.key(platform::kKeyEsc);
        const formats::ExtendedDosAnswer answer = prompter.ask_extended_dos(question);
        EXPECT_EQ(answer.chosen, -1);
        EXPECT_EQ(answer.auto_detect, start);
    }
}

// The formats' texts reach the screen with their markup taken out.
TEST(BoxPrompter, DiskMessagesShowTheirText) {
    struct Case {
        const std::vector<std::string>* lines;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {&formats::kDamagedDirectoryText,
         {"The disk directory is damaged! (Is this a valid image?)",
          "Run CheckDISK to try to correct the problems."}},
        {&formats::kNonStandardImageText,
         {"This appears to be a non-standard Disk image (D64/71/81/X64)",
          "because the file size is unusual. Be careful when working",
          "with this image as severe data corruption could happen!"}},
        {&formats::kBadBlocksFreeText,
         {"The destination D64's BAM map has a bad \"Blocks free\" count.",
          "Manipulating this image may cause some future problems.",
          "Do you want to continue anyways?"}},
    };
    for (const Case& c : cases) {
        UiHarness h;
        BoxPrompter prompter(h.ui);
        std::string seen;
        h.console.on_wait = [&](FakeConsole&) {
            if (seen.empty())
                seen = whole_screen(h);
        };
        h.console.key(platform::kKeyEnter);
        prompter.message("", *c.lines);
        for (const std::string& line : c.shown) {
            EXPECT_NE(seen.find(line), std::string::npos) << line << "\n" << seen;
        }
    }
}

TEST(BoxPrompter, ProgressOpensABarWithTitleAndTextAndClosesItWhenDone) {
    UiHarness h;
    BoxPrompter prompter(h.ui);
    const int before = open_window_count(h.ui);
    prompter.progress(" Expand ",
                      "\xF7"
                      "CExpanding T64 directory...",
                      1, 4);
    EXPECT_EQ(open_window_count(h.ui), before + 1);
    const std::string shown = whole_screen(h);
    EXPECT_NE(shown.find("Expand"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Expanding T64 directory..."), std::string::npos) << shown;
    prompter.progress(" Expand ",
                      "\xF7"
                      "CExpanding T64 directory...",
                      3, 4);
    EXPECT_EQ(open_window_count(h.ui), before + 1);
    // Another title replaces the window rather than adding one.
    prompter.progress(" Resizing... ",
                      "\xF7"
                      "CResizing file...",
                      1, 4);
    EXPECT_EQ(open_window_count(h.ui), before + 1);
    EXPECT_NE(whole_screen(h).find("Resizing file..."), std::string::npos);
    prompter.progress(" Resizing... ",
                      "\xF7"
                      "CResizing file...",
                      4, 4);
    EXPECT_EQ(open_window_count(h.ui), before);
}

}  // namespace
}  // namespace vellum::panels
