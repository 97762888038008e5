/*
 * Checks print_text, which writes marked-up text into a window's text area, and measure_text,
 * which sizes a box for a text. Markup is the byte 0xF7 followed by a letter or digit that changes
 * alignment, emphasis or colour or clears a row, and these settings persist from one print_text
 * call to the next on the same window. area_row reads back the 20-column text area of the test
 * window so each case can compare plain strings.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_fixture.h"
#include "ui/printer.h"

namespace vellum::ui::test {
namespace {

// A 24 x 8 plain window at the top left: text area columns 2-21, rows 1-6.
struct PrintCase {
    const char* name;
    // Each string goes to print_text in turn, so state can carry from one call to the next.
    std::vector<std::string> prints;
    std::vector<std::string> rows;  // expected text rows 0.., 20 columns each, trailing blanks cut
};

// Reads text-area row row, which starts at screen row 1 and column 2, and cuts trailing blanks;
// for an all-blank row find_last_not_of gives npos, which plus one wraps to 0 and empties the
// string.
std::string area_row(UiHarness& h, int row) {
    std::string s = h.text(1 + row, 2, 20);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

TEST(Printer, MarkupCases) {
    // Centring starts the text after (20 - length) / 2 blanks rounded down, so abc and defg start
    // after 8 and ab after 9; right alignment puts ab after 18. Centring after a segment places
    // only the new segment, so cd still lands at column 9 behind ab. Seven lines in six rows
    // scroll the first one away.
    const std::vector<PrintCase> cases = {
        {"plain", {"abc"}, {"abc"}},
        {"digit markup prints nothing",
         {"a\xF7"
          "1b\xF7"
          "9c"},
         {"abc"}},
        {"unknown letter ignored",
         {"a\xF7"
          "Zb"},
         {"ab"}},
        {"centred until left",
         {"\xF7"
          "Cabc\ndefg\n\xF7"
          "Lxy"},
         {"        abc", "        defg", "xy"}},
        {"lower-case letters work",
         {"\xF7"
          "cab"},
         {"         ab"}},
        {"right aligned",
         {"\xF7"
          "Rab\ncd"},
         {"                  ab", "                  cd"}},
        {"centring carries to the next print",
         {"\xF7"
          "Cab\n",
          "cdef"},
         {"         ab", "        cdef"}},
        {"left then none continues the line",
         {"\xF7"
          "Lab",
          "cd"},
         {"abcd"}},
        {"wrap at the character",
         {"abcdefghijklmnopqrstuvwxyz"},
         {"abcdefghijklmnopqrst", "uvwxyz"}},
        {"carriage return", {"abc\rX"}, {"Xbc"}},
        {"clear row",
         {"hello\xF7"
          "Ex"},
         {"x"}},
        {"segment then centre on one line",
         {"ab\xF7"
          "Ccd"},
         {"ab       cd"}},
        {"scrolls at the bottom", {"1\n2\n3\n4\n5\n6\n7"}, {"2", "3", "4", "5", "6", "7"}},
    };
    for (const PrintCase& c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness h;
        // Each case gets a fresh harness and window, so no markup state leaks between cases.
        const int handle = open_window_at(h.ui, "", 0, 0, 24, 8, kKindPlain);
        for (const std::string& p : c.prints) {
            print_text(h.ui, handle, p);
        }
        // All six rows are checked, and rows past the expected list must be empty.
        for (size_t r = 0; r < 6; ++r) {
            EXPECT_EQ(area_row(h, static_cast<int>(r)), r < c.rows.size() ? c.rows[r] : "")
                << "row " << r;
        }
    }
}

TEST(Printer, OpenEmphasisCarriesToTheNextPrintAndColoursHaveTheirPriority) {
    UiHarness h;
    const int handle = open_window_at(h.ui, "", 0, 0, 24, 8, kKindPlain);
    const Window& w = *window_of(h.ui, handle);
    print_text(h.ui, handle,
               "a\xF7"
               "Bb");
    print_text(h.ui, handle,
               "c\xF7"
               "Ud\xF7"
               "Ie\xF7"
               "Ff\xF7"
               "B\xF7"
               "U\xF7"
               "I\xF7"
               "Fg");
    EXPECT_EQ(area_row(h, 0), "abcdefg");
    // Cell (2, 1) is the first text-area cell, so a sits at column 2 and g at column 8.
    EXPECT_EQ(h.cell(2, 1).attr, w.colours.text);
    EXPECT_EQ(h.cell(3, 1).attr, w.colours.emphasis);
    EXPECT_EQ(h.cell(4, 1).attr, w.colours.emphasis);  // carried into the second print
    EXPECT_EQ(h.cell(5, 1).attr, w.colours.underline);
    EXPECT_EQ(h.cell(6, 1).attr, w.colours.alternate);
    EXPECT_EQ(h.cell(7, 1).attr, w.colours.alternate | 0x80);
    EXPECT_EQ(h.cell(8, 1).attr, w.colours.text);
    // The state belongs to the window: another window starts plain.
    print_text(h.ui, handle,
               "\xF7"
               "B");
    // Emphasis left on in the first window does not affect a second window opened at column 40.
    const int other = open_window_at(h.ui, "", 40, 0, 24, 8, kKindPlain);
    print_text(h.ui, other, "z");
    EXPECT_EQ(h.cell(42, 1).attr, window_of(h.ui, other)->colours.text);
}

// An 8 x 3 window at (10, 10) has a single text row of 4 cells, row 11 columns 12 to 15; 200
// characters followed by right-aligned text must wrap and scroll there without touching any other
// cell of the patterned screen.
TEST(Printer, NothingIsWrittenOutsideTheTextArea) {
    UiHarness h;
    h.pattern();
    const int handle = open_window_at(h.ui, "", 10, 10, 8, 3, kKindPlain);
    const auto before = h.copy();
    print_text(h.ui, handle,
               std::string(200, 'Q') +
                   "\xF7"
                   "R" +
                   std::string(50, 'W'));
    const auto after = h.copy();
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            if (r == 11 && c >= 12 && c <= 15) {
                continue;
            }
            ASSERT_EQ(after[static_cast<size_t>(r * 80 + c)],
                      before[static_cast<size_t>(r * 80 + c)])
                << c << "," << r;
        }
    }
}

// measure_text packs a width and a height into one int, read back by measured_width and
// measured_height. Markup bytes take no width, a newline adds a row, and a carriage return neither
// ends the line nor narrows it; 100 characters reach a width cap of 80.
TEST(Printer, MeasureText) {
    struct Case {
        const char* text;
        int width;
        int height;
    };
    const Case cases[] = {
        {"abc", 10, 3},
        {"abcd", 10, 3},
        {"\xF7"
         "Cab\xF7"
         "Bcd\xF7"
         "B",
         10, 3},
        {"a\nbcdefgh", 14, 4},
        {"abc\rdefgh", 16, 3},  // a carriage return resets nothing
        {"", 6, 3},
    };
    for (const Case& c : cases) {
        const int m = measure_text(c.text);
        EXPECT_EQ(measured_width(m), c.width) << c.text;
        EXPECT_EQ(measured_height(m), c.height) << c.text;
    }
    EXPECT_EQ(measured_width(measure_text(std::string(100, 'x'))), 80);
}

}  // namespace
}  // namespace vellum::ui::test
