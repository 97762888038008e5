// Script mode: no terminal; the screen is kept in memory, input comes from
// the script, time is virtual and snapshots go to a file.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <string>

#include "platform/console.h"

namespace vellum::platform {

// The virtual clock and the part of a `wait` line not yet used up. Kept in a
// shared mapping when several processes play one script, so that time goes
// on across restarts.
class VirtualClock {
  public:
    VirtualClock() = default;
    // Uses a shared mapping of at least kSharedSize bytes (not owned).
    explicit VirtualClock(unsigned char* shared) : shared_(shared) {}
    static constexpr std::size_t kSharedSize = 16;

    int64_t elapsed_us() const { return load(0); }
    void advance_us(int64_t us) { store(0, load(0) + us); }
    int64_t pending_wait_us() const { return load(8); }
    void set_pending_wait_us(int64_t us) { store(8, us); }

  private:
    int64_t load(std::size_t offset) const;
    void store(std::size_t offset, int64_t value);

    unsigned char* shared_ = nullptr;
    unsigned char own_[kSharedSize] = {};
};

struct HeadlessSettings {
    int cols = kDefaultCols;
    int rows = kDefaultRows;
    std::tm start{};            // virtual wall clock at elapsed time 0
    std::string snapshot_path;  // empty: standard output
};

class HeadlessConsole : public Console {
  public:
    // Reads the script from `script_fd` (closed at the end when `owns_fd`).
    HeadlessConsole(int script_fd, bool owns_fd, VirtualClock clock, HeadlessSettings settings);
    ~HeadlessConsole() override;
    HeadlessConsole(const HeadlessConsole&) = delete;
    HeadlessConsole& operator=(const HeadlessConsole&) = delete;

    CellScreen& screen() override { return screen_; }
    void present() override {}
    // Blocking waits (timeout not 0) play script lines until an event comes,
    // taking snapshots and resizes on the way, and let script waits pass in
    // chunks of at most the timeout. A poll (timeout 0) takes only key and
    // mouse lines: wait, resize, snap and the end of the script stop it.
    InputEvent wait_input(int timeout_ms) override;
    uint8_t shift_state() override { return 0; }
    uint32_t ticks() override;
    int64_t milliseconds() override;
    std::tm local_time() override;
    void sleep_ms(int ms) override;
    bool is_headless() const override { return true; }
    bool monochrome() const override { return false; }
    int request_rows(int rows) override;
    void beep() override {}
    void suspend() override {}
    void resume() override {}

    // Writes a snapshot of the current screen.
    int write_snapshot(std::string_view label);

  private:
    struct Queued {
        InputEvent event;
        int64_t delay_ms = 0;  // virtual time that passes before the event
    };
    void clock_read();
    void queue_line_events(const struct ScriptLine& line);

    int script_fd_;
    bool owns_fd_;
    VirtualClock clock_;
    HeadlessSettings settings_;
    CellScreen screen_;
    std::deque<Queued> queue_;
    uint8_t buttons_down_ = 0;
    bool ended_ = false;
};

// Opens the headless console for VELLUM_SCRIPT: through the shared
// descriptors of prepare_script_for_children when present, else by opening
// and validating the script itself.
std::unique_ptr<Console> open_headless_console(std::string& error);

// For the loader: when VELLUM_SCRIPT is set, validates the whole script,
// opens it once for all later processes (VELLUM_SCRIPT_FD) and creates the
// shared virtual clock (VELLUM_CLOCK_FD). 0 on success or when no script is
// set; -1 with a message.
int prepare_script_for_children(std::string& error);

}  // namespace vellum::platform
