// The real terminal: raw keys, the modes of the mode table, and the frames of
// the cell screen written as they change.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/input_decoder.h"
#include "platform/terminal_output.h"

namespace vellum::platform {

// The Linux console answers its own ioctl (the keyboard shift state); no
// other terminal does, whatever TERM says.
bool is_linux_console(int fd);

// The terminal as a program found it, kept to put it back when another
// program that had taken it ends abnormally.
struct TerminalRestorePoint {
    bool saved = false;  // the input was a terminal
    termios modes{};
};
TerminalRestorePoint save_terminal(int in_fd);
// Leaves every mode any console may have set (mirror order, both keyboard
// protocols) when `out_fd` is a terminal, then restores the saved termios.
void restore_terminal(const TerminalRestorePoint& point, int in_fd, int out_fd);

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
    bool monochrome() const override { return facts_.colors < 8; }
    int request_rows(int rows) override;
    void beep() override;
    void suspend() override;
    void resume() override;
    bool pause_on_host_screen(std::string_view text) override;

  private:
    TerminalConsole() = default;
    void make_raw();
    void set_modes();
    void enter();
    void leave();
    void publish_leave_sequence(std::string_view text);
    void write_out(std::string_view text);
    bool read_size(int& cols, int& rows) const;
    void negotiate_keyboard();
    int fill_input(int timeout_ms);

    int in_fd_ = 0;
    int out_fd_ = 1;
    termios saved_{};
    bool active_ = false;
    TerminalFacts facts_;
    std::vector<TerminalMode> modes_;  // as entered
    CellScreen screen_;
    Frame shown_;  // what the terminal shows; no cells = unknown
    InputDecoder decoder_;
    std::deque<InputEvent> pending_;
    int64_t escape_since_ms_ = -1;
};

}  // namespace vellum::platform
