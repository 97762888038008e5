// A console for the UI tests: a cell screen, queued input with virtual time
// between events, settable shift flags and a hook that runs whenever the UI
// waits for input (to look at a modal box while it is shown).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "loader/settings_block.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "ui/mouse.h"
#include "ui/trace_log.h"
#include "ui/ui.h"

namespace vellum::ui::test {

// Screen, clock and input for the UI under test. Time never passes on its own: only waits, sleeps
// and clock reads advance ms.
class FakeConsole : public platform::Console {
  public:
    FakeConsole(int cols = 80, int rows = 25) : screen_(cols, rows) {}

    platform::CellScreen& screen() override { return screen_; }
    void present() override {}
    // The hook runs before the queue is looked at, so it can see and act on the event about to be
    // delivered.
    platform::InputEvent wait_input(int timeout_ms) override {
        ++waits;
        // A negative timeout means wait without limit and is left out of shortest_wait.
        if (timeout_ms >= 0) {
            shortest_wait = std::min(shortest_wait, timeout_ms);
        }
        if (on_wait) {
            on_wait(*this);
        }
        if (!queue.empty()) {
            if (queue.front().delay_ms > 0) {
                const int64_t d = queue.front().delay_ms;
                // A delay longer than the timeout is paid in part. Delay 500 with timeout 200
                // returns an empty event, leaves 300 and moves the clock 200. A later wait of 400
                // then moves it 300 and delivers the event.
                if (timeout_ms >= 0 && timeout_ms < d) {
                    queue.front().delay_ms -= timeout_ms;
                    ms += timeout_ms;
                    return {};
                }
                ms += d;
                queue.front().delay_ms = 0;
            }
            platform::InputEvent ev = queue.front().event;
            queue.pop_front();
            idle_waits = 0;
            return ev;
        }
        // With nothing queued, an unlimited wait or over 10000 empty waits in a row ends the
        // script, so a UI loop that waits for more input stops instead of spinning forever.
        if (timeout_ms < 0 || ++idle_waits > 10000) {
            platform::InputEvent end;
            end.kind = platform::InputKind::ScriptEnd;
            return end;
        }
        // A bounded wait on an empty queue times out after the full timeout.
        ms += timeout_ms;
        return {};
    }
    uint8_t shift_state() override { return shift; }
    // Each read advancing the clock lets loops that spin on ticks end. 1000 ms converts to exactly
    // kTicksPerSecond ticks.
    uint32_t ticks() override {
        ms += 1;  // every clock read takes a little time
        return static_cast<uint32_t>(static_cast<double>(ms) * platform::kTicksPerSecond / 1000.0);
    }
    int64_t milliseconds() override { return ms; }
    // The date stays fixed at month and day. The time of day is start_seconds plus elapsed whole
    // seconds: ms 61000 from the default noon gives 12:01:01.
    std::tm local_time() override {
        std::tm t{};
        t.tm_year = 100;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        const int64_t s = start_seconds + ms / 1000;
        t.tm_hour = static_cast<int>(s / 3600 % 24);
        t.tm_min = static_cast<int>(s / 60 % 60);
        t.tm_sec = static_cast<int>(s % 60);
        return t;
    }
    void sleep_ms(int n) override { ms += n; }
    bool is_headless() const override { return headless; }
    bool monochrome() const override { return mono; }
    // With rows_follow false the height request fails and the screen keeps its size. Otherwise
    // only the row count changes.
    int request_rows(int rows) override {
        if (!rows_follow) {
            return 0;
        }
        screen_.resize(screen_.cols(), rows);
        return 1;
    }
    void beep() override { ++beeps; }
    void suspend() override {}
    void resume() override {}

    // Input helpers.
    void key(uint16_t code, int64_t delay_ms = 0) {
        platform::InputEvent ev;
        ev.kind = platform::InputKind::Key;
        ev.code = code;
        queue.push_back({ev, delay_ms});
    }
    void keys(std::string_view text) {
        for (char c : text) {
            // The uint8_t cast keeps bytes of 0x80 and up from becoming negative codes.
            key(static_cast<uint8_t>(c));
        }
    }
    // Keys as a terminal sends UTF-8 text: each character's CP437 code ('?'
    // where CP437 has none) and the character itself.
    void typed(std::string_view utf8) {
        while (!utf8.empty()) {
            char32_t cp = 0;
            const int length = platform::decode_utf8(utf8, cp);
            // An ASSERT here returns from typed at the first bad sequence, so the rest of the text
            // is not queued.
            ASSERT_GT(length, 0);
            utf8.remove_prefix(static_cast<std::size_t>(length));
            platform::InputEvent ev;
            ev.kind = platform::InputKind::Key;
            ev.code = platform::typed_key_code(cp);
            ev.text = cp;
            queue.push_back({ev, 0});
        }
    }
    void mouse(platform::MouseAction action, uint8_t buttons, int col, int row,
               int64_t delay_ms = 0) {
        platform::InputEvent ev;
        ev.kind = platform::InputKind::Mouse;
        ev.code = platform::kEventMouse;
        ev.action = action;
        ev.buttons = buttons;
        ev.col = col;
        ev.row = row;
        queue.push_back({ev, delay_ms});
    }

    // An event with the virtual milliseconds that must pass before it is delivered.
    struct Queued {
        platform::InputEvent event;
        int64_t delay_ms = 0;
    };
    std::deque<Queued> queue;
    std::function<void(FakeConsole&)> on_wait;
    uint8_t shift = 0;
    int64_t ms = 0;
    // Seconds from midnight at which the clock starts: 12 * 3600 is noon.
    int64_t start_seconds = 12 * 3600;
    int month = 1;
    int day = 1;
    bool mono = false;
    bool headless = true;
    bool rows_follow = true;
    int beeps = 0;
    int waits = 0;
    int idle_waits = 0;
    int shortest_wait = 1 << 30;  // the shortest timeout asked for (0: a poll)

  private:
    platform::CellScreen screen_;
};

// A Ui wired to a FakeConsole and to its own options, colours, settings and trace log.
struct UiHarness {
    // Members are initialised in declaration order, so console, options, colours, settings and
    // trace_log exist before ui takes them. Moving ui above them would hand it unconstructed
    // objects.
    explicit UiHarness(int cols = 80, int rows = 25)
        : console(cols, rows),
          options(loader::option_defaults()),
          ui(console, options, colours, settings, trace_log) {
        // Exit requests are recorded rather than ending the process, so a test can check the code.
        ui.hooks.exit = [this](Ui&, int code) { exits.push_back(code); };
        ui.hooks.help = [this](Ui&) { ++helps; };
        ui.hooks.screen_saver = [this](Ui&) { ++savers; };
        // The clock is turned off before the window system starts.
        settings.clock_shown = 0;
        initialise_window_system(ui);
        initialise_mouse(ui);
    }

    FakeConsole console;
    std::array<uint8_t, loader::kOptionCount> options;
    // All zero, so initialise_window_system fills it with the default sets.
    std::array<uint16_t, 2 * kColourCount> colours = {};
    loader::MirroredSettings settings;
    TraceLog trace_log;
    Ui ui;
    std::vector<int> exits;
    int helps = 0;
    int savers = 0;

    platform::CellScreen& scr() { return console.screen(); }
    const platform::Cell& cell(int col, int row) { return console.screen().at(col, row); }
    // The characters of a screen row from `col`, `len` long.
    std::string text(int row, int col = 0, int len = -1) {
        std::string s;
        // A negative len reads to the end of the row.
        const int end = len < 0 ? scr().cols() : col + len;
        for (int c = col; c < end; ++c) {
            s.push_back(static_cast<char>(scr().at(c, row).ch));
        }
        return s;
    }
    // A screen row with trailing blanks cut.
    std::string trimmed(int row) {
        std::string s = text(row);
        // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // row is erased and the result is empty.
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // Fills the screen with a known pattern.
    void pattern() {
        for (int r = 0; r < scr().rows(); ++r) {
            for (int c = 0; c < scr().cols(); ++c) {
                // The character follows the diagonal and the attribute cycles every three rows, so
                // a misplaced restore shows in either.
                scr().at(c, r) = platform::Cell{static_cast<uint8_t>('a' + (r + c) % 26),
                                                static_cast<uint8_t>(0x07 + (r % 3))};
            }
        }
    }
    // Row-major, so cell (c, r) is at index r * cols + c, the before[r * 80 + c] form the tests
    // use.
    std::vector<platform::Cell> copy() {
        std::vector<platform::Cell> v;
        for (int r = 0; r < scr().rows(); ++r) {
            for (int c = 0; c < scr().cols(); ++c) {
                v.push_back(scr().at(c, r));
            }
        }
        return v;
    }
};

}  // namespace vellum::ui::test
