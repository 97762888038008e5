// The real terminal: alternate screen, raw keys, SGR mouse, a diffing
// renderer from the cell screen to UTF-8 and ANSI colours.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/input_decoder.h"

namespace vellum::platform {

// Escape sequences for one cell attribute (DOS colour order to ANSI order,
// bit 3 bright, bit 7 blink). `colors` is the terminal's colour count:
// fewer than 8 renders with reverse/bold/underline only.
std::string attribute_sgr(uint8_t attr, int colors);

class TerminalConsole : public Console {
  public:
    // Takes the terminal on stdin/stdout; null with a message when they are
    // not a terminal.
    static std::unique_ptr<TerminalConsole> open(std::string& error);
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    CellScreen& screen() override { return screen_; }
    void present() override;
    InputEvent wait_input(int timeout_ms) override;
    uint8_t shift_state() override;
    uint32_t ticks() override;
    int64_t milliseconds() override;
    std::tm local_time() override;
    void sleep_ms(int ms) override;
    bool is_headless() const override { return false; }
    bool monochrome() const override { return colors_ < 8; }
    int request_rows(int rows) override;
    void beep() override;
    void suspend() override;
    void resume() override;
    bool pause_on_host_screen(std::string_view text) override;

  private:
    TerminalConsole() = default;
    void enter();
    void leave();
    void write_out(std::string_view text);
    bool read_size(int& cols, int& rows) const;
    void negotiate_keyboard();
    int fill_input(int timeout_ms);

    int in_fd_ = 0;
    int out_fd_ = 1;
    termios saved_{};
    bool active_ = false;
    bool linux_console_ = false;
    bool kitty_ = false;
    int colors_ = 8;
    CellScreen screen_;
    std::vector<Cell> shown_;  // what the terminal shows; empty = unknown
    int shown_cols_ = 0;
    int shown_rows_ = 0;
    int shown_cursor_visible_ = -1;
    int shown_cursor_shape_ = -1;
    InputDecoder decoder_;
    std::deque<InputEvent> pending_;
    int64_t escape_since_ms_ = -1;
};

}  // namespace vellum::platform
