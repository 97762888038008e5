/*
 * Tests windows on a UiHarness screen. Most tests fill the screen with a pattern, snapshot it with
 * copy, open windows, and check frame and title characters, colours, shadows and the text area.
 * They then close the windows and expect the snapshot back, which shows that each window saved the
 * cells it covered. Other tests cover the slot limit and its exit hook, the window stack,
 * separators, the progress bar, position modes, colour set selection, screen services, and windows
 * kept over a terminal resize.
 */
#include <gtest/gtest.h>

#include <deque>

#include "tests/ui/ui_fixture.h"
#include "ui/colours.h"
#include "ui/events.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::ui::test {
namespace {

// Expected drawing for one window kind. The three indices point into kDefaultColourSet for the
// frame, title and text colours.
struct KindCase {
    int kind;
    std::array<uint8_t, 6> frame_chars;  // top-left, horizontal, top-right, vertical, bl, br
    int frame_index;
    int title_index;
    int text_index;
    bool titled;
    bool shadow;
};

TEST(Window, EachKindDrawsItsFrameTitleAndColours) {
    const std::array<KindCase, 6> cases = {{
        {0, {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}, 11, 16, 12, true, true},
        {1, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, 21, 26, 22, true, true},
        {2, {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC}, 31, 36, 32, true, true},
        {3, {' ', ' ', ' ', ' ', ' ', ' '}, 46, 46, 46, false, false},
        {4, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, 66, 67, 68, true, true},
        {5, {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9}, 55, 51, 52, false, false},
    }};
    for (const KindCase& k : cases) {
        SCOPED_TRACE(k.kind);
        UiHarness h;
        h.pattern();
        const auto before = h.copy();
        // A 20 x 6 frame at (10, 5) spans columns 10 to 29 and rows 5 to 10. The frame checks
        // below use those corners and edges.
        const int handle = open_window_at(h.ui, " Title ", 10, 5, 20, 6, k.kind);
        ASSERT_NE(handle, 0);
        const uint8_t frame = kDefaultColourSet[static_cast<size_t>(k.frame_index)];
        const uint8_t text = kDefaultColourSet[static_cast<size_t>(k.text_index)];
        // Kind 3 draws no frame: even its corner is a blank in the text colour.
        if (k.kind == 3) {
            EXPECT_EQ(h.cell(10, 5).ch, ' ');
            EXPECT_EQ(h.cell(10, 5).attr, text);
        } else {
            EXPECT_EQ(h.cell(10, 5).ch, k.frame_chars[0]);
            EXPECT_EQ(h.cell(11, 10).ch, k.frame_chars[1]);
            EXPECT_EQ(h.cell(29, 5).ch, k.frame_chars[2]);
            EXPECT_EQ(h.cell(10, 7).ch, k.frame_chars[3]);
            EXPECT_EQ(h.cell(10, 10).ch, k.frame_chars[4]);
            EXPECT_EQ(h.cell(29, 10).ch, k.frame_chars[5]);
            EXPECT_EQ(h.cell(10, 5).attr, frame);
            EXPECT_EQ(h.cell(15, 7).attr, text);
            EXPECT_EQ(h.cell(15, 7).ch, ' ');
        }
        if (k.titled) {
            // Centred: " Title " is 7 wide in a 20-column frame.
            EXPECT_EQ(h.text(5, 16, 7), " Title ");
            EXPECT_EQ(h.cell(17, 5).attr, kDefaultColourSet[static_cast<size_t>(k.title_index)]);
        } else if (k.kind != 3) {
            EXPECT_EQ(h.cell(17, 5).ch, k.frame_chars[1]);
        }
        // The shadow covers the right side from the second row and the bottom row from one column
        // in. Kinds without it leave those cells as the pattern had them.
        const uint8_t shadow = kDefaultColourSet[kShadowColour];
        if (k.shadow) {
            EXPECT_EQ(h.cell(30, 6).attr, shadow);
            EXPECT_EQ(h.cell(11, 11).attr, shadow);
        } else {
            EXPECT_EQ(h.cell(30, 6), before[6 * 80 + 30]);
            EXPECT_EQ(h.cell(11, 11), before[11 * 80 + 11]);
        }
        close_window(h.ui, handle);
        // Kind 3 does not save what it covers, so closing it leaves its paint. Every other kind
        // restores the snapshot exactly.
        if (k.kind == 3) {
            // An unsaved area leaves its paint behind.
            EXPECT_EQ(h.cell(10, 5).attr, text);
        } else {
            EXPECT_EQ(h.copy(), before);
        }
    }
}

TEST(Window, TextAreaIsInsideFrameAndInset) {
    UiHarness h;
    const int handle = open_window_at(h.ui, "", 10, 5, 20, 6, kKindPlain);
    const Window* w = window_of(h.ui, handle);
    ASSERT_NE(w, nullptr);
    // The text area is inset two columns and one row from the frame: 10 + 2 = 12 and 29 - 2 = 27,
    // 5 + 1 = 6 and 10 - 1 = 9.
    EXPECT_EQ(w->area.left, 12);
    EXPECT_EQ(w->area.right, 27);
    EXPECT_EQ(w->area.top, 6);
    EXPECT_EQ(w->area.bottom, 9);
}

TEST(Window, TitleAlignments) {
    UiHarness h;
    // draw_window paints straight from ui.style, so each field is set by hand here.
    set_window_kind(h.ui, kKindPlain);
    h.ui.style.position_mode = kPositionAt;
    h.ui.style.left = 0;
    h.ui.style.top = 0;
    h.ui.style.width = 20;
    h.ui.style.height = 3;
    h.ui.style.title = "AB";
    h.ui.style.title_alignment = kTitleLeft;
    draw_window(h.ui);
    // The literal is split because a hex escape takes every hex digit that follows: "\xC9AB" would
    // be read as one escape.
    EXPECT_EQ(h.text(0, 0, 4),
              "\xC9"
              "AB\xCD");
    // With right alignment the title ends just before the top-right corner: the frame spans
    // columns 0 to 19, so "AB" sits at 17 and 18.
    h.ui.style.top = 4;
    h.ui.style.title_alignment = kTitleRight;
    draw_window(h.ui);
    EXPECT_EQ(h.text(4, 16, 4),
              "\xCD"
              "AB\xBB");
    // The style was left at right alignment, yet this title starts right after the corner.
    // "\xC9XY" needs no split because X is not a hex digit.
    const int d = open_window_at_double(h.ui, "XY", 30, 0, 10, 3, kKindInfo);
    EXPECT_EQ(h.text(0, 30, 4), "\xC9XY\xCD");
    EXPECT_NE(d, 0);
}

TEST(Window, ShadowIsTwoColumnsOn25RowsAndOneOnTallerScreens) {
    for (int rows : {25, 43, 50}) {
        SCOPED_TRACE(rows);
        UiHarness h(80, rows);
        h.pattern();
        const auto before = h.copy();
        open_window_at(h.ui, "", 10, 5, 20, 6, kKindPlain);
        const uint8_t shadow = kDefaultColourSet[kShadowColour];
        EXPECT_EQ(h.cell(30, 6).attr, shadow);
        // Frame columns end at 29. On 25 rows the shadow covers columns 30 and 31, while taller
        // screens shade only column 30.
        EXPECT_EQ(h.cell(31, 6).attr == shadow, rows == 25);
        EXPECT_NE(h.cell(rows == 25 ? 32 : 31, 6).attr, shadow);
        // Not on the first row, and the bottom shadow row starts one column in.
        EXPECT_EQ(h.cell(30, 5), before[5 * 80 + 30]);
        EXPECT_EQ(h.cell(10, 11), before[11 * 80 + 10]);
        EXPECT_EQ(h.cell(11, 11).attr, shadow);
        // Attributes only: the characters under the shadow stay.
        EXPECT_EQ(h.cell(30, 8).ch, before[8 * 80 + 30].ch);
        EXPECT_EQ(h.cell(20, 11).ch, before[11 * 80 + 20].ch);
    }
}

TEST(Window, ShadowAndWindowAreCutAtTheScreenEdges) {
    UiHarness h;
    h.pattern();
    const auto before = h.copy();
    // A 30 x 10 frame at (70, 20) would reach column 99 and row 29, so it is cut to the screen's
    // last column and row.
    const int handle = open_window_at(h.ui, "", 70, 20, 30, 10, kKindPlain);
    const Window* w = window_of(h.ui, handle);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->frame.right, 79);
    EXPECT_EQ(w->frame.bottom, 24);
    EXPECT_EQ(h.cell(70, 20).ch, 0xC9);
    close_window(h.ui, handle);
    EXPECT_EQ(h.copy(), before);
    // One column left at the right: the shadow narrows to one column.
    open_window_at(h.ui, "", 58, 2, 21, 4, kKindPlain);
    // The frame spans columns 58 to 78, leaving only column 79 for the shadow.
    const uint8_t shadow = kDefaultColourSet[kShadowColour];
    EXPECT_EQ(h.cell(79, 3).attr, shadow);
}

// Handles count up from 1 in opening order while slots remain.
TEST(Window, NineteenWindowsOpenAndTheTwentiethTakesTheExit) {
    UiHarness h;
    for (int i = 0; i < kWindowSlots; ++i) {
        EXPECT_EQ(open_window_at(h.ui, "", i, i % 20, 10, 4, kKindPlain), i + 1);
    }
    EXPECT_TRUE(h.exits.empty());
    // With every slot taken the open returns 0 and calls the exit hook with kExitNoWindow, and the
    // count stays at kWindowSlots.
    EXPECT_EQ(open_window_centred(h.ui, "", 10, 4, kKindPlain), 0);
    ASSERT_EQ(h.exits.size(), 1u);
    EXPECT_EQ(h.exits[0], kExitNoWindow);
    EXPECT_EQ(open_window_count(h.ui), kWindowSlots);
    // A freed slot is the lowest free one.
    close_window(h.ui, 7);
    // Closing handle 7 frees that slot, and the next open takes it.
    EXPECT_EQ(open_window_centred(h.ui, "", 10, 4, kKindPlain), 7);
}

TEST(Window, ClosingOutOfTurnRestoresEachAreaAndClosesTheGap) {
    UiHarness h;
    h.pattern();
    const auto before = h.copy();
    const int a = open_window_at(h.ui, " A ", 2, 2, 12, 5, kKindInfo);
    const int b = open_window_at(h.ui, " B ", 30, 2, 12, 5, kKindAttention);
    const int c = open_window_at(h.ui, " C ", 55, 12, 12, 5, kKindPlain);
    const auto all_open = h.copy();
    // window_stack lists handles in opening order.
    EXPECT_EQ(window_stack(h.ui), (std::vector<int>{a, b, c}));
    // Closing a window in the middle restores only its own area and takes it out of the stack.
    close_window(h.ui, b);
    EXPECT_EQ(window_stack(h.ui), (std::vector<int>{a, c}));
    // B's area is back; A and C stay drawn.
    EXPECT_EQ(h.cell(30, 2), before[2 * 80 + 30]);
    EXPECT_EQ(h.cell(2, 2), all_open[2 * 80 + 2]);
    EXPECT_EQ(h.cell(55, 12), all_open[12 * 80 + 55]);
    close_window(h.ui, a);
    close_window(h.ui, c);
    EXPECT_EQ(h.copy(), before);
    EXPECT_EQ(open_window_count(h.ui), 0);
    // Closing handle 0, a closed handle or a wild one does nothing.
    close_window(h.ui, 0);
    close_window(h.ui, b);
    close_window(h.ui, 99);
    EXPECT_EQ(h.copy(), before);
}

TEST(Window, MarginsAreSavedAndRestored) {
    UiHarness h;
    h.pattern();
    const auto before = h.copy();
    const int a = open_window_at(h.ui, "", 20, 8, 10, 5, kKindInfo);
    const Window* w = window_of(h.ui, a);
    ASSERT_NE(w, nullptr);
    // A 10-column frame at column 20 spans 20 to 29. The saved area adds three columns each side
    // (17 to 32) and one row each side (7 to 13), which holds the shadow.
    EXPECT_EQ(w->saved.left, 17);
    EXPECT_EQ(w->saved.right, 32);  // 3 margin columns; the shadow lies inside them
    EXPECT_EQ(w->saved.top, 7);
    EXPECT_EQ(w->saved.bottom, 13);
    // Something drawn into the margin goes away with the window.
    put_string_at(h.ui, 7, 17, "zz", 0x4F);
    // The closing restore covers the margin too, so the text put at row 7, column 17 goes with the
    // window.
    close_window(h.ui, a);
    EXPECT_EQ(h.copy(), before);
}

TEST(Window, CloseAllWindowsEmptiesTheStack) {
    UiHarness h;
    h.pattern();
    const auto before = h.copy();
    // Kinds cycle 0, 1, 2, and the windows overlap. close_all_windows must undo them all and bring
    // the pattern back.
    for (int i = 0; i < 5; ++i) {
        open_window_at(h.ui, "", 5 + i * 3, 3 + i, 30, 8, i % 3);
    }
    close_all_windows(h.ui);
    EXPECT_EQ(open_window_count(h.ui), 0);
    EXPECT_EQ(h.copy(), before);
}

TEST(Window, SeparatorEndsMatchTheFrame) {
    UiHarness h;
    const int single = open_window_at(h.ui, "", 0, 0, 20, 8, kKindInfo, true);
    // Text row 8 - 4 = 4 is screen row 5.
    EXPECT_EQ(h.text(5, 0, 3), "\xC3\xC4\xC4");
    // The separator row's last cell, on the right frame column, is the separator's end character.
    EXPECT_EQ(h.cell(19, 5).ch, 0xB4);
    const int dbl = open_window_at(h.ui, "", 40, 0, 20, 8, kKindPlain);
    // Text row 2 is screen row 3, since the text area starts one row below the frame's top row 0.
    draw_separator(h.ui, dbl, 2);
    // On this window the frame's own vertical character stays at both ends, and only the cells
    // between take the separator character.
    EXPECT_EQ(h.cell(40, 3).ch, 0xBA);
    EXPECT_EQ(h.cell(41, 3).ch, 0xC4);
    EXPECT_EQ(h.cell(59, 3).ch, 0xBA);
    EXPECT_NE(single, 0);
}

// A 24-column frame has a 20-column text area. The scale goes on text row 1 (screen row 2) and the
// bar on row 2 (screen row 3).
TEST(Window, ProgressBarNeverDividesByZeroAndSkipsUnchangedLengths) {
    UiHarness h;
    const int handle = open_window_at(h.ui, "", 0, 0, 24, 6, kKindInfo);
    const Window* w = window_of(h.ui, handle);
    ASSERT_NE(w, nullptr);
    const int left = w->area.left;
    const int width = w->area.width();  // 20
    ASSERT_EQ(width, 20);
    progress_scale(h.ui, handle, 1);
    EXPECT_EQ(h.text(2, left, width),
              "0%\xC4\xC4\xC4\xC4\xC4\xC4"
              "50%\xC4\xC4\xC4\xC4\xC4"
              "100%");
    EXPECT_EQ(h.text(3, left, width), std::string(20, ' '));
    // 5 of 10 fills 10 of the 20 cells and blanks the rest.
    progress_update(h.ui, handle, 2, 5, 10);
    EXPECT_EQ(h.text(3, left, width), std::string(10, '\xDB') + std::string(10, ' '));
    // Same length: nothing is drawn (a mark on the row stays).
    put_string_at(h.ui, 3, left, "X", 0x07);
    // 51 of 100 gives 10.2 cells, the same 10 as before, so the row is not drawn.
    progress_update(h.ui, handle, 2, 51, 100);
    EXPECT_EQ(h.cell(left, 3).ch, 'X');
    // Total 0 counts as 1; done is limited to the total.
    progress_update(h.ui, handle, 2, 7, 0);
    EXPECT_EQ(h.text(3, left, width), std::string(20, '\xDB'));
    // Rounding: 0.995 of the width fills it.
    progress_update(h.ui, handle, 2, 0, 10);
    progress_update(h.ui, handle, 2, 199, 200);
    EXPECT_EQ(h.text(3, left, width), std::string(20, '\xDB'));
}

TEST(Window, PositionModes) {
    UiHarness h;
    const int c = open_window_centred(h.ui, "", 20, 5, kKindPlain);
    // Centred: (80 - 20) / 2 = 30 and (25 - 5) / 2 = 10.
    EXPECT_EQ(window_of(h.ui, c)->frame.left, 30);
    EXPECT_EQ(window_of(h.ui, c)->frame.top, 10);
    const int u = open_window_upper_centre(h.ui, "", 20, 5, kKindPlain);
    EXPECT_EQ(window_of(h.ui, u)->frame.left, 30);
    EXPECT_EQ(window_of(h.ui, u)->frame.top, 4);
}

TEST(Window, MonochromeScreenUsesTheMonochromeSetWhateverOption21Says) {
    UiHarness h;
    h.ui.options[loader::Option::ColourMode] = 0;
    h.console.mono = true;
    h.ui.video.active = false;
    // A monochrome console picks the monochrome set and video mode 7 even though ColourMode is 0.
    initialise_window_system(h.ui);
    EXPECT_EQ(h.ui.video.mode, 7);
    EXPECT_EQ(h.ui.video.colour_selector, kMonochromeSelector);
    EXPECT_EQ(colour(h.ui, 12), kDefaultMonochromeSet[12]);
    EXPECT_EQ(h.ui.video.cursor_start, 11);
    EXPECT_EQ(h.ui.video.cursor_end, 12);
    // Colour screen with option 21 set: monochrome set as well.
    UiHarness k;
    k.ui.options[loader::Option::ColourMode] = 1;
    k.ui.video.active = false;
    initialise_window_system(k.ui);
    EXPECT_EQ(k.ui.video.colour_selector, kMonochromeSelector);
    EXPECT_EQ(colour(k.ui, 12), kDefaultMonochromeSet[12]);
}

TEST(Window, ColourDefaultsLoadOnlyIntoEmptyTables) {
    UiHarness h;
    EXPECT_EQ(h.colours[0], kDefaultColourSet[0]);
    EXPECT_EQ(h.colours[100 + 3], kDefaultMonochromeSet[3]);
    // Returns 3 << 8 | 25, that is 793.
    EXPECT_EQ(initialise_window_system(h.ui), 3 << 8 | 25);
    UiHarness k;
    // A table with nonzero entries is kept: initialise_window_system does not load the defaults
    // over it.
    k.colours[0] = 0x2A;
    k.colours[12] = 0x5E;
    k.ui.video.active = false;
    initialise_window_system(k.ui);
    EXPECT_EQ(colour(k.ui, 12), 0x5E);
}

TEST(ScreenServices, CursorTypesScreenHeightBeepAndPause) {
    UiHarness h;
    set_cursor_type(h.ui, 1);
    EXPECT_EQ(h.ui.video.cursor_start, 0);
    EXPECT_EQ(h.ui.video.cursor_end, 7);
    EXPECT_EQ(h.scr().cursor_shape(), platform::CursorShape::FullBlock);
    set_cursor_type(h.ui, 0);
    EXPECT_EQ(h.ui.video.cursor_start, 6);
    // A hidden cursor stays hidden when its type changes, until show_cursor.
    hide_cursor(h.ui);
    set_cursor_type(h.ui, 1);
    EXPECT_FALSE(h.scr().cursor_shown());
    show_cursor(h.ui);
    EXPECT_TRUE(h.scr().cursor_shown());

    // Returns 1 when the console takes the new height and 0 when it refuses, in which case
    // video.rows keeps its old value.
    EXPECT_EQ(change_screen_height(h.ui, 50), 1);
    EXPECT_EQ(h.ui.video.rows, 50);
    h.console.rows_follow = false;
    EXPECT_EQ(change_screen_height(h.ui, 25), 0);
    EXPECT_EQ(h.ui.video.rows, 50);

    // beep sounds only when sound_on is set.
    h.settings.sound_on = 0;
    beep(h.ui);
    EXPECT_EQ(h.console.beeps, 0);
    h.settings.sound_on = 1;
    beep(h.ui);
    EXPECT_EQ(h.console.beeps, 1);

    EXPECT_EQ(h.ui.pause_value, 0u);
    const int64_t t0 = h.console.ms;
    // The first delay calibrates pause_value, and the box it shows is closed again.
    delay(h.ui, 250);
    EXPECT_GT(h.ui.pause_value, 0u);
    // Counted over a few milliseconds (the fake clock moves 1 ms a read) and
    // scaled to a second: 1000 reads a second.
    EXPECT_EQ(h.ui.pause_value, 1000u);
    // The calibration itself takes no more than its counting window.
    EXPECT_LE(h.console.ms - t0, 250 + 10);
    EXPECT_EQ(open_window_count(h.ui), 0);  // its box is gone
    const int64_t t1 = h.console.ms;
    // Once calibrated, a delay moves the fake clock by exactly its length.
    delay(h.ui, 250);
    EXPECT_EQ(h.console.ms - t1, 250);
}

}  // namespace
}  // namespace vellum::ui::test

namespace vellum::ui {
namespace {

// The terminal shrinks to 20 x 5 and grows back while two overlapping windows
// wait for input: the screen under them is drawn again each time and the
// windows come back as they were, the lower one without a trace of the upper.
TEST(Window, WindowsOpenDuringAResizeComeBackOverTheScreenDrawnAgain) {
    test::UiHarness h;
    const auto background = [&h] {
        for (int r = 0; r < h.scr().rows(); ++r) {
            for (int c = 0; c < h.scr().cols(); ++c) {
                h.scr().at(c, r) = platform::Cell{'.', 0x07};
            }
        }
    };
    int redraws = 0;
    // Repaints the dotted background whenever the windows need the screen under them drawn again.
    // The count shows one repaint per resize.
    h.ui.hooks.redraw_under_windows = [&](Ui&) {
        ++redraws;
        background();
    };
    background();
    const std::vector<platform::Cell> empty = h.copy();
    const int lower = open_window_at(h.ui, " Lower ", 10, 5, 30, 10, kKindInfo);
    const Window* lw = window_of(h.ui, lower);
    ASSERT_NE(lw, nullptr);
    put_string_at(h.ui, lw->area.top + 1, lw->area.left, "lower text", lw->colours.text);
    const std::vector<platform::Cell> lower_only = h.copy();
    const int upper = open_window_centred(h.ui, " Upper ", 24, 6, kKindAttention);
    const Window* uw = window_of(h.ui, upper);
    ASSERT_NE(uw, nullptr);
    put_string_at(h.ui, uw->area.top + 1, uw->area.left, "upper text", uw->colours.text);
    const std::vector<platform::Cell> both = h.copy();

    struct Size {
        int cols;
        int rows;
    };
    std::deque<Size> sizes = {{20, 5}, {80, 25}};
    // Runs before the queue is read, so the screen already has the new size when the resize event
    // is handed to the UI: first 20 x 5, then back to 80 x 25.
    h.console.on_wait = [&](test::FakeConsole& c) {
        if (!c.queue.empty() && c.queue.front().event.kind == platform::InputKind::Resize) {
            c.screen().resize(sizes.front().cols, sizes.front().rows);
            sizes.pop_front();
        }
    };
    platform::InputEvent resize;
    resize.kind = platform::InputKind::Resize;
    h.console.queue.push_back({resize, 0});
    h.console.queue.push_back({resize, 0});
    h.console.key('x');
    // read_key handles both resizes on its way to the key and returns only the key.
    EXPECT_EQ(read_key(h.ui), 'x');
    EXPECT_EQ(redraws, 2);
    // Both windows stand as before the resizes. Closing them in turn must still give the earlier
    // snapshots, so each window's saved area was taken again from the repainted screen, with the
    // lower one's area holding none of the upper.
    EXPECT_TRUE(h.copy() == both);
    close_window(h.ui, upper);
    EXPECT_TRUE(h.copy() == lower_only);
    close_window(h.ui, lower);
    EXPECT_TRUE(h.copy() == empty);
}

}  // namespace
}  // namespace vellum::ui
