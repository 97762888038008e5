// The screen saver modules on a virtual clock: each runs five minutes, ends
// on a key and gives the screen back cell for cell; the module choice rule;
// what the modules draw.
#include "ui/saver_modules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "ui/screen_saver.h"
#include "ui_fixture.h"

namespace vellum::ui {
namespace {

using loader::Option;
using platform::Cell;
using platform::CellScreen;
using K = SaverModuleKind;

// Milliseconds in a minute, the unit of the virtual clock used for console.key delays and session
// times.
constexpr int64_t kMinute = 60000;

// Settings that make kind the only selected module, with choice 0, so run_screen_saver runs just
// that module.
loader::MirroredSettings only(K kind) {
    loader::MirroredSettings s;
    s.saver_module_choice = 0;
    s.saver_modules.fill(0);
    s.saver_modules[static_cast<size_t>(kind)] = 1;
    return s;
}

// Counts the cells for which match holds, over every row and column.
int count_cells(const CellScreen& screen, const std::function<bool(const Cell&)>& match) {
    int n = 0;
    for (int r = 0; r < screen.rows(); ++r)
        for (int c = 0; c < screen.cols(); ++c)
            n += match(screen.at(c, r)) ? 1 : 0;
    return n;
}

// One character per column with attributes dropped; ch is narrowed to char.
std::string row_text(const CellScreen& screen, int row) {
    std::string s;
    for (int c = 0; c < screen.cols(); ++c)
        s.push_back(static_cast<char>(screen.at(c, row).ch));
    return s;
}

// True if text appears within any single row; text split across rows is not found.
bool shows_text(const CellScreen& screen, const std::string& text) {
    for (int r = 0; r < screen.rows(); ++r)
        if (row_text(screen, r).find(text) != std::string::npos)
            return true;
    return false;
}

// The screen's characters and attributes as one string.
std::string cells_of(const CellScreen& screen) {
    // Two bytes per cell, character then attribute, so two screens give equal strings only if
    // every cell matches; used to count distinct frames.
    std::string v;
    for (int r = 0; r < screen.rows(); ++r)
        for (int c = 0; c < screen.cols(); ++c) {
            v.push_back(static_cast<char>(screen.at(c, r).ch));
            v.push_back(static_cast<char>(screen.at(c, r).attr));
        }
    return v;
}

// One saver module together with the check its frames must pass.
struct ModuleCase {
    K kind;
    const char* name;
    // True of a screen this module drew.
    std::function<bool(const CellScreen&)> drew;
    bool moves;  // the screen changes from frame to frame
};

// Built once on first use. Each drew check is a loose signature: Blank must be all spaces with
// attribute 0, most others need a minimum count of one or two characteristic cells, and Falling
// PETSCII must have every non-blank cell in one of three attributes.
const std::vector<ModuleCase>& module_cases() {
    static const std::vector<ModuleCase> cases = {
        {K::Blank, "Blank",
         [](const CellScreen& s) {
             return count_cells(s, [](const Cell& c) {
                        return c == Cell{' ', 0x00};
                    }) == s.cols() * s.rows();
         },
         false},
        {K::StarField, "Star field",
         [](const CellScreen& s) {
             return count_cells(s, [](const Cell& c) {
                        return c.ch == 0xFA || c.ch == 0xF9 || c.ch == '+' || c.ch == '*';
                    }) > 10;
         },
         true},
        {K::Worms, "Worms",
         [](const CellScreen& s) {
             return count_cells(s, [](const Cell& c) { return c.ch == 0x02; }) >= 1 &&
                    count_cells(s, [](const Cell& c) { return c.ch == 0xB1; }) >= 6;
         },
         true},
        {K::FallingPetscii, "Falling PETSCII",
         [](const CellScreen& s) {
             const auto falling = [](const Cell& c) {
                 return c.ch != ' ' && (c.attr == 0x0F || c.attr == 0x09 || c.attr == 0x01);
             };
             const auto other = [&falling](const Cell& c) { return c.ch != ' ' && !falling(c); };
             return count_cells(s, falling) >= 1 && count_cells(s, other) == 0;
         },
         true},
        {K::BouncingClock, "Bouncing clock",
         [](const CellScreen& s) {
             return count_cells(s, [](const Cell& c) { return c.ch == 0xDB; }) > 20;
         },
         true},
        {K::ReadyPrompt, "READY prompt",
         [](const CellScreen& s) { return shows_text(s, "READY."); }, true},
        {K::Life, "Life",
         [](const CellScreen& s) {
             return count_cells(s, [](const Cell& c) { return c.ch == 0xFE; }) > 20;
         },
         true},
    };
    return cases;
}

// For each module, 'x' arrives after five virtual minutes and ends the saver, and 'y' behind it
// must still be queued afterwards.
TEST(SaverModules, EachRunsFiveMinutesEndsOnAKeyAndRestoresTheScreen) {
    for (const ModuleCase& c : module_cases()) {
        SCOPED_TRACE(c.name);
        test::UiHarness h;
        h.pattern();
        h.scr().set_cursor(3, 4);
        h.scr().set_cursor_shown(true);
        const std::vector<Cell> before = h.copy();
        // The delay places the ending key five minutes into the run, so the saver has to keep
        // drawing until then.
        h.console.key('x', 5 * kMinute);
        h.console.key('y');  // stays for whoever reads next
        std::set<std::string> seen;
        bool all_drawn = true;
        int waits = 0;
        h.console.on_wait = [&](test::FakeConsole& console) {
            // Every 25th wait is looked at closely: enough to see it move.
            if (waits++ % 25 != 0)
                return;
            const CellScreen& s = console.screen();
            // Counts the cells still equal to the pattern; fewer than 10 shows the module painted
            // over nearly the whole screen.
            int pattern_left = 0;
            for (int r = 0; r < s.rows(); ++r)
                for (int col = 0; col < s.cols(); ++col)
                    pattern_left += s.at(col, r) == before[static_cast<size_t>(r * s.cols() + col)];
            all_drawn = all_drawn && c.drew(s) && pattern_left < 10 && !s.cursor_shown();
            // At most 20 distinct frames are kept, which is enough for the moves check.
            if (seen.size() < 20)
                seen.insert(cells_of(s));
        };
        run_screen_saver(h.ui, only(c.kind));
        EXPECT_TRUE(all_drawn);
        EXPECT_GE(h.console.ms, 5 * kMinute);
        // A shortest_wait of at least 1 ms rules out zero-length waits.
        EXPECT_GE(h.console.shortest_wait, 1) << "a wait that does not block";
        // Timed frames: at most one wait per 20 ms of the five minutes.
        EXPECT_LE(h.console.waits, 5 * kMinute / 20);
        // Moving modules must show at least three distinct frames among the sampled ones; Blank
        // needs only one.
        EXPECT_GE(seen.size(), c.moves ? 3u : 1u);
        EXPECT_TRUE(h.copy() == before) << "the screen is not as it was";
        EXPECT_TRUE(h.scr().cursor_shown());
        EXPECT_EQ(h.scr().cursor_col(), 3);
        ASSERT_EQ(h.console.queue.size(), 1u) << "the ending key is used up, no more";
        EXPECT_EQ(h.console.queue.front().event.code, 'y');
        // in_saver is cleared again when the saver returns.
        EXPECT_FALSE(h.ui.events.in_saver);
    }
}

// A mouse move and then a key are queued, each after one second. With mouse_ends_saver on, the
// move ends the saver and the key stays queued; with it off, the move is read past and the key
// ends it.
TEST(SaverModules, MouseEndsItOnlyWhenThatSettingIsOn) {
    for (const uint8_t ends : {uint8_t{0}, uint8_t{1}}) {
        test::UiHarness h;
        h.pattern();
        const std::vector<Cell> before = h.copy();
        loader::MirroredSettings s = only(K::Worms);
        s.mouse_ends_saver = ends;
        h.console.mouse(platform::MouseAction::Move, 0, 10, 10, 1000);
        h.console.key('k', 1000);
        run_screen_saver(h.ui, s);
        EXPECT_TRUE(h.copy() == before);
        // Ended by the move, the key is still waiting; else the key ended it.
        EXPECT_EQ(h.console.queue.size(), ends != 0 ? 1u : 0u) << int{ends};
        // Either way the mouse position is taken from the move.
        EXPECT_EQ(h.ui.mouse.col, 10);
    }
}

// The choice rule of options 208 and 209: the module running at each time.
TEST(SaverChoiceRule, FirstSelectedOrRandomEachModuleTime) {
    struct Case {
        const char* name;
        uint8_t choice;
        uint8_t minutes;
        // One selection flag per module, indexed by its SaverModuleKind value.
        std::array<uint8_t, 7> flags;
        // (time in ms, module expected there or -1 for "changed from the
        // previous time", -2 for "same as the previous time")
        std::vector<std::pair<int64_t, int>> expect;
    };
    // Choice 0 keeps the first selected module for good; choice 1 picks among the selected modules
    // every minutes minutes, with 0 minutes treated as 1, never repeating the previous pick when
    // more than one is selected. With nothing selected, module 0 runs.
    const std::vector<Case> cases = {
        {"first selected stays",
         0,
         1,
         {0, 0, 1, 0, 1, 0, 1},
         {{0, 2}, {kMinute, 2}, {5 * kMinute, 2}, {300 * kMinute, 2}}},
        {"first of all", 0, 1, {1, 1, 1, 1, 1, 1, 1}, {{0, 0}, {10 * kMinute, 0}}},
        {"none selected is blank", 1, 1, {0, 0, 0, 0, 0, 0, 0}, {{0, 0}, {3 * kMinute, 0}}},
        {"random of one", 1, 1, {0, 0, 0, 0, 0, 0, 1}, {{0, 6}, {kMinute, 6}, {7 * kMinute, 6}}},
        {"random each minute",
         1,
         1,
         {1, 1, 1, 1, 1, 1, 1},
         {{0, -1},
          {30000, -2},
          {59999, -2},
          {kMinute, -1},
          {kMinute + 59999, -2},
          {2 * kMinute, -1}}},
        {"random each three minutes",
         1,
         3,
         {1, 0, 1, 0, 0, 0, 1},
         {{0, -1},
          {kMinute, -2},
          {3 * kMinute - 1, -2},
          {3 * kMinute, -1},
          {5 * kMinute, -2},
          {6 * kMinute, -1}}},
        {"zero minutes counts as one",
         1,
         0,
         {0, 1, 0, 0, 0, 0, 1},
         {{0, -1}, {59999, -2}, {kMinute, -1}, {2 * kMinute, -1}}},
    };
    // The local time stays zeroed; only the millisecond times passed to advance drive the choice.
    std::tm local{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loader::MirroredSettings s;
        s.saver_module_choice = c.choice;
        s.saver_module_minutes = c.minutes;
        s.saver_modules = c.flags;
        // Three seeds check that the rule holds for different random sequences.
        for (const uint64_t seed : {1u, 2u, 77u}) {
            CellScreen screen(80, 25);
            SaverSession session(s, seed);
            int previous = -1;
            for (const auto& [at, want] : c.expect) {
                session.advance(screen, at, local);
                const int now = static_cast<int>(session.module());
                // The running module is always a selected one, except that module 0 is accepted in
                // any case.
                EXPECT_TRUE(c.flags[static_cast<size_t>(now)] != 0 || now == 0) << at;
                if (want >= 0) {
                    EXPECT_EQ(now, want) << at;
                } else if (want == -1 && previous >= 0) {
                    EXPECT_NE(now, previous) << at;
                } else if (want == -2) {
                    EXPECT_EQ(now, previous) << at;
                }
                previous = now;
            }
        }
    }
}

// With modules 1, 3 and 5 selected and a two-minute period, each period's module differs from the
// one before and all three turn up over 100 periods. advance returns how long the caller may
// sleep, between 1 ms and the period, and two delays in a row never reach past the next change.
TEST(SaverChoiceRule, RandomModulesAreTheSelectedOnesInTurnAndWakeTheWaitInTime) {
    loader::MirroredSettings s;
    s.saver_module_choice = 1;
    s.saver_module_minutes = 2;
    s.saver_modules = {0, 1, 0, 1, 0, 1, 0};
    CellScreen screen(80, 25);
    SaverSession session(s, clock_seed(123456, std::tm{}));
    std::set<int> seen;
    int previous = -1;
    constexpr int64_t kPeriod = 2 * kMinute;
    for (int64_t start = 0; start < 100 * kPeriod; start += kPeriod) {
        // The module's start, a frame later, and its last moment.
        const int delay = session.advance(screen, start, std::tm{});
        const int module = static_cast<int>(session.module());
        EXPECT_TRUE(module == 1 || module == 3 || module == 5) << module;
        EXPECT_NE(module, previous) << start;
        seen.insert(module);
        previous = module;
        EXPECT_GE(delay, 1);
        EXPECT_LE(delay, kPeriod);
        // Advancing by the returned delay keeps the same module.
        const int next = session.advance(screen, start + delay, std::tm{});
        EXPECT_EQ(static_cast<int>(session.module()), module);
        // Never asked to sleep past the next module's start.
        EXPECT_LE(delay + next, kPeriod) << start;
        // The last millisecond of the period still runs the same module.
        session.advance(screen, start + kPeriod - 1, std::tm{});
        EXPECT_EQ(static_cast<int>(session.module()), module);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 3, 5}));
}

// saver_parameter reads a stored byte and returns the default when it lies outside the option's
// limits: star count 0 or 201 gives 80 while 150 stands, worm speed 10 gives 5, clock date 2 gives
// 0, and Life reseed 9 gives 200 while 250 stands.
TEST(SaverParameters, OutsideTheirLimitsTheyTakeTheDefault) {
    struct Case {
        Option option;
        uint8_t stored;
        int expected;
    };
    const Case cases[] = {
        {Option::SaverStarCount, 0, 80},    {Option::SaverStarCount, 150, 150},
        {Option::SaverStarCount, 201, 80},  {Option::SaverWormSpeed, 10, 5},
        {Option::SaverWormLength, 2, 2},    {Option::SaverClockDate, 1, 1},
        {Option::SaverClockDate, 2, 0},     {Option::SaverReadyBlink, 0, 0},
        {Option::SaverLifeReseed, 9, 200},  {Option::SaverLifeReseed, 250, 250},
        {Option::SaverPetsciiTrail, 25, 8}, {Option::SaverLifeWrap, 0, 0},
    };
    for (const Case& c : cases) {
        loader::MirroredSettings s;
        // Parameters are stored from option 220 upward, so the option number minus 220 is the
        // index.
        s.saver_parameters[static_cast<size_t>(c.option) - 220] = c.stored;
        EXPECT_EQ(saver_parameter(s, c.option), c.expected)
            << static_cast<int>(c.option) << " stored " << int{c.stored};
    }
    // Every default lies within its own limits.
    for (const SaverParameter& p : saver_parameter_table()) {
        const int d = saver_parameter_default(p.option);
        EXPECT_TRUE(d >= p.low && d <= p.high) << static_cast<int>(p.option);
    }
}

// For both blink settings, the prompt stays put within a minute and moves when a new minute
// starts; the returned delay never sleeps past the minute boundary and, with blinking on, is at
// most 500 ms.
TEST(ReadyPromptSaver, MovesEachMinuteWithABlinkingCursor) {
    for (const uint8_t blink : {uint8_t{1}, uint8_t{0}}) {
        loader::MirroredSettings s;
        s.saver_parameters[static_cast<size_t>(Option::SaverReadyBlink) - 220] = blink;
        ReadyPromptSaver ready(s);
        SaverRandom random(5);
        CellScreen screen(80, 25);
        // Steps the saver at time ms with frame number frame and returns where the prompt is now;
        // ready.col and ready.row are the prompt's first cell.
        const auto place = [&](int64_t ms, int64_t frame) {
            SaverNow now;
            now.ms = ms;
            const int delay = ready.step(screen, random, frame, now);
            EXPECT_GE(delay, 1);
            EXPECT_LE(ms % kMinute + delay, kMinute) << "sleeps past the minute";
            if (blink != 0) {
                EXPECT_LE(delay, 500);
            }
            return std::make_pair(ready.col, ready.row);
        };
        const auto first = place(0, 0);
        EXPECT_EQ(row_text(screen, first.second).substr(static_cast<size_t>(first.first), 6),
                  "READY.");
        // The cursor cell sits under the first letter, one row below.
        EXPECT_EQ(screen.at(first.first, first.second + 1).ch, 0xDB);
        EXPECT_EQ(screen.at(first.first, first.second).attr, 0x19);  // C64 colours
        // At 700 ms the prompt has not moved.
        EXPECT_EQ(place(700, 1), first);
        // Half a second later the cursor is off when it blinks.
        EXPECT_EQ(screen.at(first.first, first.second + 1).ch, blink != 0 ? ' ' : 0xDB);
        EXPECT_EQ(place(59999, 2), first);
        auto last = first;
        // Each new minute gives a new place, which then holds 30 seconds later.
        for (int minute = 1; minute <= 5; ++minute) {
            const auto moved = place(minute * kMinute, minute + 2);
            EXPECT_NE(moved, last) << minute;
            EXPECT_EQ(place(minute * kMinute + 30000, minute + 3), moved);
            last = moved;
        }
    }
}

// For each time, the count of 0xDB cells must be exact on every one of 200 frames while the clock
// moves, and the date text and any am or pm suffix must appear. For 10:30 in 24-hour mode that is
// 5 + 12 + 2 + 11 + 12 = 42 cells.
TEST(BouncingClockSaver, ShowsTheTimeInBigDigits) {
    // Blocks of the big digits: 0 12, 1 5, 2 11, 3 11, 5 11; the colon 2.
    struct Case {
        int hour;
        int minute;
        uint8_t twenty_four;
        int blocks;
        const char* suffix;
    };
    // In 12-hour mode 13:05 shows as 1:05 with no leading digit, and 0:20 shows as 12:20.
    const Case cases[] = {
        {10, 30, 1, 5 + 12 + 2 + 11 + 12, nullptr},
        {13, 5, 1, 5 + 11 + 2 + 12 + 11, nullptr},
        {13, 5, 0, 5 + 2 + 12 + 11, "pm"},
        {0, 20, 0, 5 + 11 + 2 + 11 + 12, "am"},
    };
    for (const Case& c : cases) {
        loader::MirroredSettings s;
        s.clock_24_hour = c.twenty_four;
        // Date display is switched on, so the date text is drawn.
        s.saver_parameters[static_cast<size_t>(Option::SaverClockDate) - 220] = 1;
        BouncingClockSaver clock(s);
        SaverRandom random(9);
        CellScreen screen(80, 25);
        SaverNow now;
        // tm_year counts from 1900 and tm_mon from 0, which the expected date text at the end
        // reflects.
        now.local.tm_year = 126;
        now.local.tm_mon = 11;
        now.local.tm_mday = 12;
        now.local.tm_wday = 6;
        now.local.tm_hour = c.hour;
        now.local.tm_min = c.minute;
        for (int frame = 0; frame < 200; ++frame) {
            clock.step(screen, random, frame, now);
            ASSERT_EQ(count_cells(screen, [](const Cell& x) { return x.ch == 0xDB; }), c.blocks)
                << c.hour << ":" << c.minute << " frame " << frame;
        }
        EXPECT_TRUE(shows_text(screen, "Sat 12 Dec 2026"));
        if (c.suffix != nullptr)
            EXPECT_TRUE(shows_text(screen, c.suffix)) << c.suffix;
        else
            EXPECT_FALSE(shows_text(screen, "am") || shows_text(screen, "pm"));
    }
}

// life_next_generation applies the usual rule, birth on three neighbours and survival on two or
// three, to a flat row-major grid; with wrap off, cells past the edge count as dead, so the edge
// blinker loses its wrapped cell in column 4.
TEST(LifeSaver, GenerationsFollowTheRules) {
    struct Case {
        const char* name;
        int cols;
        int rows;
        bool wrap;
        std::vector<std::string> start;
        std::vector<std::string> next;
    };
    const std::vector<Case> cases = {
        {"blinker",
         5,
         5,
         false,
         {".....", "..#..", "..#..", "..#..", "....."},
         {".....", ".....", ".###.", ".....", "....."}},
        {"block stays",
         4,
         4,
         false,
         {"....", ".##.", ".##.", "...."},
         {"....", ".##.", ".##.", "...."}},
        {"lonely cell dies", 3, 3, false, {"...", ".#.", "..."}, {"...", "...", "..."}},
        {"blinker on the edge wraps",
         5,
         5,
         true,
         {"#....", "#....", "#....", ".....", "....."},
         {".....", "##..#", ".....", ".....", "....."}},
        {"blinker on the edge without wrap",
         5,
         5,
         false,
         {"#....", "#....", "#....", ".....", "....."},
         {".....", "##...", ".....", ".....", "....."}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> cells;
        for (const std::string& row : c.start)
            for (char ch : row)
                cells.push_back(ch == '#' ? 1 : 0);
        const std::vector<uint8_t> next = life_next_generation(cells, c.cols, c.rows, c.wrap);
        std::vector<std::string> got;
        for (int r = 0; r < c.rows; ++r) {
            std::string row;
            for (int col = 0; col < c.cols; ++col)
                row.push_back(next[static_cast<size_t>(r * c.cols + col)] != 0 ? '#' : '.');
            got.push_back(row);
        }
        EXPECT_EQ(got, c.next) << c.name;
    }
    // Survivors grow older; newborn cells are one generation old.
    const std::vector<uint8_t> block = {0, 0, 0, 0, 0, 3, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> aged = life_next_generation(block, 4, 4, false);
    EXPECT_EQ(aged[5], 4);
    EXPECT_EQ(aged[6], 2);
}

// A 6 x 6 world: the test replaces the seeded cells with a still block and sets generation 5, and
// the next step must find nothing changed and reset generation to 0.
TEST(LifeSaver, AStillWorldStartsAnew) {
    loader::MirroredSettings s;
    LifeSaver life(s);
    SaverRandom random(3);
    CellScreen screen(6, 6);
    SaverNow now;
    // The first step seeds the world, which the test then overwrites.
    life.step(screen, random, 0, now);
    // A lone block: still from the first step on.
    life.cells.assign(36, 0);
    // Indices 14, 15, 20 and 21 are rows 2 and 3, columns 2 and 3, in a grid 6 cells wide.
    for (const int i : {14, 15, 20, 21})
        life.cells[static_cast<size_t>(i)] = 1;
    life.generation = 5;
    life.step(screen, random, 1, now);
    EXPECT_EQ(life.generation, 0) << "a still world is seeded again";
}

}  // namespace
}  // namespace vellum::ui
