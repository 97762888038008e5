// The formats' messages, questions and choices shown in the UI's boxes.
#include "ui/box_prompter.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/key_codes.h"
#include "ui_fixture.h"

namespace vellum::ui {
namespace {

using test::FakeConsole;
using test::UiHarness;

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

TEST(BoxPrompter, ChoiceTakesTheSelectedItemAndTheCheckBox) {
    UiHarness h;
    BoxPrompter prompter(h.ui);
    formats::ChoiceRequest request;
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
    EXPECT_EQ(prompter.choose(request), 1);
    EXPECT_NE(seen.find(" DOS Type "), std::string::npos) << seen;
    EXPECT_NE(seen.find("PrologicDOS"), std::string::npos);
    EXPECT_NE(seen.find("[ ] Remember"), std::string::npos) << seen;
    EXPECT_FALSE(request.check_value);

    h.console.key(platform::kKeyEsc);
    EXPECT_EQ(prompter.choose(request), -1);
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
        formats::ChoiceRequest request;
        request.title = " Select D64 DOS Type ";
        request.lines = {"Which DOS wrote this disk?"};
        request.items = {"1- Speed DOS   ", "2- Dolphin DOS ", "3- ProLogic DOS"};
        request.selected = 1;
        h.console.key(c.key);
        h.console.key(platform::kKeyEsc);  // only reached when the key did not answer
        EXPECT_EQ(prompter.choose(request), c.chosen) << static_cast<char>(c.key);
    }
}

TEST(BoxPrompter, ProgressOpensABarAndClosesItWhenDone) {
    UiHarness h;
    BoxPrompter prompter(h.ui);
    const int before = open_window_count(h.ui);
    prompter.progress(1, 4);
    EXPECT_EQ(open_window_count(h.ui), before + 1);
    prompter.progress(3, 4);
    EXPECT_EQ(open_window_count(h.ui), before + 1);
    prompter.progress(4, 4);
    EXPECT_EQ(open_window_count(h.ui), before);
}

}  // namespace
}  // namespace vellum::ui
