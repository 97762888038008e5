/*
 * Plays a validated script as the console. wait_input reads the script one line at a time and
 * turns key, type and mouse lines into queued events, wait lines into pending virtual time, snap
 * lines into screen dumps and resize lines into Resize events. Time never passes by itself: clock
 * reads, sleeps and script waits move a VirtualClock. Its two 64-bit values live in the console or
 * in a memfd mapping shared by processes that inherit the script descriptor, and with it the read
 * offset. prepare_script_for_children sets up those shared descriptors in the environment, and
 * open_headless_console picks them up.
 */
#include "platform/headless_console.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/script.h"

namespace vellum::platform {

namespace {

// Each clock read lets this much virtual time pass, so that a loop counting
// reads until the clock moves comes to an end.
constexpr int64_t kClockReadStepUs = 10;
// Virtual time between the two clicks of a double click.
constexpr int64_t kDoubleClickGapMs = 50;

// Retries after EINTR and keeps going after short writes. Returns 0 once everything is written, or
// -1 on the first other error with errno left set.
int write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// pread from offset 0 leaves the descriptor's file position untouched, so after open_script
// validates the text, reading still begins at the first line.
int read_whole_file(int fd, std::string& text) {
    text.clear();
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            return 0;
        }
        text.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
}

// The whole value must parse as a decimal number from 0 to 65535, and fstat must succeed on it.
// Otherwise the result is -1, and the callers fall back to opening the script or to a private
// clock.
int env_fd(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return -1;
    }
    char* end = nullptr;
    const long fd = std::strtol(value, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 65535) {
        return -1;
    }
    struct stat st {};
    if (::fstat(static_cast<int>(fd), &st) != 0) {
        return -1;
    }
    return static_cast<int>(fd);
}

// Opens and validates the script named by VELLUM_SCRIPT; -1 with a message.
int open_script(std::string& error, int flags) {
    const char* path = std::getenv("VELLUM_SCRIPT");
    const int fd = ::open(path, O_RDONLY | flags);
    if (fd < 0) {
        error = std::string("cannot open script ") + path + ": " + std::strerror(errno);
        return -1;
    }
    std::string text;
    if (read_whole_file(fd, text) != 0) {
        error = std::string("cannot read script ") + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    std::string message;
    // The whole script is checked before any line plays, so a bad line is reported before the run
    // starts.
    if (validate_script(text, message) != 0) {
        error = std::string(path) + ": " + message;
        ::close(fd);
        return -1;
    }
    return fd;
}

// VELLUM_TIME falls back to a fixed start, so runs without it repeat exactly. VELLUM_SNAPSHOT
// replaces the path whenever it is set; an empty value means standard output.
int read_settings(HeadlessSettings& settings, std::string& error) {
    if (const char* size = std::getenv("VELLUM_SCREEN"); size != nullptr && *size != '\0') {
        if (parse_screen_size(size, settings.cols, settings.rows) != 0) {
            error = std::string("VELLUM_SCREEN must be COLSxROWS, not '") + size + "'";
            return -1;
        }
    }
    const char* time = std::getenv("VELLUM_TIME");
    if (time == nullptr || *time == '\0') {
        time = "2000-01-01T12:00:00";
    }
    if (parse_iso_time(time, settings.start) != 0) {
        error = std::string("VELLUM_TIME must be YYYY-MM-DDTHH:MM:SS, not '") + time + "'";
        return -1;
    }
    if (const char* snap = std::getenv("VELLUM_SNAPSHOT")) {
        settings.snapshot_path = snap;
    }
    return 0;
}

}  // namespace

// Offset 0 holds the elapsed microseconds and offset 8 the wait not yet used. memcpy reads the
// bytes whatever their alignment, from the shared mapping when there is one, else from own_.
int64_t VirtualClock::load(std::size_t offset) const {
    int64_t value = 0;
    std::memcpy(&value, (shared_ != nullptr ? shared_ : own_) + offset, sizeof value);
    return value;
}

void VirtualClock::store(std::size_t offset, int64_t value) {
    std::memcpy((shared_ != nullptr ? shared_ : own_) + offset, &value, sizeof value);
}

// screen_ is declared after settings_, so it is built from the moved-in settings; reordering the
// members would read settings_ before it is set.
HeadlessConsole::HeadlessConsole(int script_fd, bool owns_fd, VirtualClock clock,
                                 HeadlessSettings settings)
    : script_fd_(script_fd),
      owns_fd_(owns_fd),
      clock_(clock),
      settings_(std::move(settings)),
      screen_(settings_.cols, settings_.rows) {}

HeadlessConsole::~HeadlessConsole() {
    if (owns_fd_ && script_fd_ >= 0) {
        ::close(script_fd_);
    }
}

// Example: 100 calls to milliseconds() with no waits in between move the clock by 1 ms.
void HeadlessConsole::clock_read() {
    clock_.advance_us(kClockReadStepUs);
}

uint32_t HeadlessConsole::ticks() {
    clock_read();
    // Example: 1,000,000 us elapsed gives 18.2065, truncated to 18 ticks.
    return static_cast<uint32_t>(static_cast<double>(clock_.elapsed_us()) * kTicksPerSecond / 1e6);
}

int64_t HeadlessConsole::milliseconds() {
    clock_read();
    return clock_.elapsed_us() / 1000;
}

std::tm HeadlessConsole::local_time() {
    clock_read();
    std::tm start = settings_.start;
    // start is read as UTC by timegm and turned back by gmtime_r, so the host's time zone never
    // shifts it. The copy keeps settings_ unchanged, since timegm normalizes its argument.
    const time_t t = timegm(&start) + static_cast<time_t>(clock_.elapsed_us() / 1000000);
    std::tm now{};
    gmtime_r(&t, &now);
    return now;
}

// No real waiting: the virtual clock jumps by the full span, and zero or negative spans change
// nothing.
void HeadlessConsole::sleep_ms(int ms) {
    if (ms > 0) {
        clock_.advance_us(static_cast<int64_t>(ms) * 1000);
    }
}

// Succeeds for any positive count; the columns are kept and the old contents stay at the top left.
int HeadlessConsole::request_rows(int rows) {
    if (rows < 1) {
        return 0;
    }
    screen_.resize(screen_.cols(), rows);
    return 1;
}

// With no path the text goes to standard output. Otherwise the file is opened in append mode for
// each snapshot, so snapshots from processes sharing the script collect in one file. Returns -1
// when the file cannot be opened or written.
int HeadlessConsole::write_snapshot(std::string_view label) {
    const std::string text = format_snapshot(screen_, label);
    if (settings_.snapshot_path.empty()) {
        return write_all(STDOUT_FILENO, text);
    }
    const int fd =
        ::open(settings_.snapshot_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    const int status = write_all(fd, text);
    ::close(fd);
    return status;
}

void HeadlessConsole::queue_line_events(const ScriptLine& line) {
    if (line.kind == ScriptLineKind::Key) {
        InputEvent event;
        event.kind = InputKind::Key;
        event.code = line.code;
        queue_.push_back({event, 0});
        return;
    }
    if (line.kind == ScriptLineKind::Type) {
        // One key a character, as a terminal sends it: the CP437 code and
        // the character itself; a byte that is no UTF-8 is a '?'.
        std::string_view rest = line.text;
        while (!rest.empty()) {
            char32_t cp = 0;
            const int length = decode_utf8(rest, cp);
            // An invalid or truncated sequence skips one byte, so a broken two-byte tail gives two
            // '?' keys.
            rest.remove_prefix(length > 0 ? static_cast<std::size_t>(length) : 1);
            InputEvent event;
            event.kind = InputKind::Key;
            event.text = length > 0 ? cp : U'?';
            event.code = typed_key_code(event.text);
            // A character whose code is 0 (a typed NUL) produces no event.
            if (event.code == 0) {
                continue;
            }
            queue_.push_back({event, 0});
        }
        return;
    }
    if (line.kind != ScriptLineKind::Mouse) {
        return;
    }
    // Only the left and right buttons have a bit, so a middle press or release leaves
    // buttons_down_ unchanged.
    const uint8_t bit = line.button == kMouseLeft    ? kButtonLeftDown
                        : line.button == kMouseRight ? kButtonRightDown
                                                     : 0;
    // Events are built in order, so each buttons field shows the state after that event: a left
    // click reports the bit set, then cleared.
    auto mouse = [&](MouseAction action, int64_t delay) {
        InputEvent event;
        event.kind = InputKind::Mouse;
        event.code = kEventMouse;
        event.action = action;
        event.col = line.col;
        event.row = line.row;
        if (action == MouseAction::Press) {
            event.button = line.button;
            buttons_down_ |= bit;
        } else if (action == MouseAction::Release) {
            event.button = line.button;
            buttons_down_ &= static_cast<uint8_t>(~bit);
        }
        event.buttons = buttons_down_;
        queue_.push_back({event, delay});
    };
    switch (line.action) {
        case ScriptMouseAction::Press:
            mouse(MouseAction::Press, 0);
            break;
        case ScriptMouseAction::Release:
            mouse(MouseAction::Release, 0);
            break;
        case ScriptMouseAction::Click:
            mouse(MouseAction::Press, 0);
            mouse(MouseAction::Release, 0);
            break;
        case ScriptMouseAction::DoubleClick:
            mouse(MouseAction::Press, 0);
            mouse(MouseAction::Release, 0);
            // The gap is applied by wait_input as a pending wait before the second press is
            // returned.
            mouse(MouseAction::Press, kDoubleClickGapMs);
            mouse(MouseAction::Release, 0);
            break;
        case ScriptMouseAction::Move:
            mouse(MouseAction::Move, 0);
            break;
        case ScriptMouseAction::WheelUp:
            mouse(MouseAction::WheelUp, 0);
            break;
        case ScriptMouseAction::WheelDown:
            mouse(MouseAction::WheelDown, 0);
            break;
    }
}

InputEvent HeadlessConsole::wait_input(int timeout_ms) {
    const bool poll_only = timeout_ms == 0;
    for (;;) {
        // Script time that has to pass first.
        const int64_t pending = clock_.pending_wait_us();
        // The pending time is kept in the clock, so a wait cut short in one process carries on in
        // the next.
        if (pending > 0) {
            if (poll_only) {
                return {};
            }
            // Example: with 300 ms pending and a 100 ms timeout, the clock advances 100 ms, 200 ms
            // stay pending and None is returned. With a 500 ms timeout, all 300 ms are used and
            // the call goes on with 200 ms left.
            if (timeout_ms < 0 || pending <= static_cast<int64_t>(timeout_ms) * 1000) {
                clock_.advance_us(pending);
                clock_.set_pending_wait_us(0);
                if (timeout_ms >= 0) {
                    timeout_ms -= static_cast<int>(pending / 1000);
                    // A timeout used up exactly by the wait ends the call with None instead of
                    // reading further.
                    if (timeout_ms == 0) {
                        return {};
                    }
                }
            } else {
                clock_.advance_us(static_cast<int64_t>(timeout_ms) * 1000);
                clock_.set_pending_wait_us(pending - static_cast<int64_t>(timeout_ms) * 1000);
                return {};
            }
        }
        if (!queue_.empty()) {
            Queued& next = queue_.front();
            // The delay becomes pending time and the loop restarts, so the same timeout rules
            // apply before delivery. Clearing delay_ms keeps it from being applied twice.
            if (next.delay_ms > 0) {
                clock_.set_pending_wait_us(next.delay_ms * 1000);
                next.delay_ms = 0;
                continue;
            }
            const InputEvent event = next.event;
            queue_.pop_front();
            return event;
        }
        // After the end, a poll keeps getting None and each blocking call gets ScriptEnd again.
        if (ended_) {
            InputEvent end;
            end.kind = poll_only ? InputKind::None : InputKind::ScriptEnd;
            return end;
        }
        // Look at the next line without taking it when a poll must stop there.
        const off_t here = ::lseek(script_fd_, 0, SEEK_CUR);
        std::string text;
        const int got = read_script_line(script_fd_, text);
        ScriptLine line;
        std::string error;
        // A line that fails to parse is reported on stderr and then ignored like an empty line.
        if (got == 1 && parse_script_line(text, line, error) != 0) {
            std::fprintf(stderr, "script: %s\n", error.c_str());
            line.kind = ScriptLineKind::Empty;
        }
        // Wait, resize, snap and the end of the script change the time, the screen or the output,
        // so a poll must not take them.
        const bool barrier = got != 1 || line.kind == ScriptLineKind::Wait ||
                             line.kind == ScriptLineKind::Resize ||
                             line.kind == ScriptLineKind::Snap;
        if (poll_only && barrier) {
            if (here >= 0) {
                ::lseek(script_fd_, here, SEEK_SET);
            }
            return {};
        }
        // The end snapshot is written only once, since ended_ returns earlier on later calls.
        if (got != 1) {
            ended_ = true;
            write_snapshot("end");
            InputEvent end;
            end.kind = InputKind::ScriptEnd;
            return end;
        }
        switch (line.kind) {
            case ScriptLineKind::Empty:
                break;
            case ScriptLineKind::Wait:
                // The wait is only recorded here; the top of the loop spends it against the
                // timeout.
                clock_.set_pending_wait_us(line.wait_ms * 1000);
                break;
            case ScriptLineKind::Snap:
                write_snapshot(line.text);
                break;
            case ScriptLineKind::Resize: {
                // The screen is resized before the event goes out, as Console::wait_input
                // promises.
                screen_.resize(line.col, line.row);
                InputEvent event;
                event.kind = InputKind::Resize;
                event.col = line.col;
                event.row = line.row;
                return event;
            }
            default:
                // Key, type and mouse lines only queue events; the next pass returns the first
                // one.
                queue_line_events(line);
                break;
        }
    }
}

std::unique_ptr<Console> open_headless_console(std::string& error) {
    HeadlessSettings settings;
    if (read_settings(settings, error) != 0) {
        return nullptr;
    }
    // An inherited descriptor is shared with other processes and not owned, so this console never
    // closes it.
    int fd = env_fd("VELLUM_SCRIPT_FD");
    bool owns = false;
    if (fd < 0) {
        fd = open_script(error, O_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        owns = true;
    }
    VirtualClock clock;
    const int clock_fd = env_fd("VELLUM_CLOCK_FD");
    if (clock_fd >= 0) {
        void* map = ::mmap(nullptr, VirtualClock::kSharedSize, PROT_READ | PROT_WRITE, MAP_SHARED,
                           clock_fd, 0);
        // If mapping fails, the console keeps its private clock, which starts from 0.
        if (map != MAP_FAILED) {
            // Kept for the life of the process: the clock outlives any console.
            clock = VirtualClock(static_cast<unsigned char*>(map));
        }
    }
    return std::make_unique<HeadlessConsole>(fd, owns, clock, std::move(settings));
}

int prepare_script_for_children(std::string& error) {
    const char* path = std::getenv("VELLUM_SCRIPT");
    if (path == nullptr || *path == '\0') {
        return 0;
    }
    HeadlessSettings settings;
    if (read_settings(settings, error) != 0) {
        return -1;
    }
    // Inherited on purpose: every later process reads through this offset.
    const int fd = open_script(error, 0);
    if (fd < 0) {
        return -1;
    }
    // Also left inheritable. ftruncate makes it kSharedSize zero bytes, so both the elapsed time
    // and the pending wait start at 0.
    const int clock_fd = ::memfd_create("vellum-clock", 0);
    if (clock_fd < 0 || ::ftruncate(clock_fd, VirtualClock::kSharedSize) != 0) {
        error = std::string("cannot create the script clock: ") + std::strerror(errno);
        ::close(fd);
        if (clock_fd >= 0) {
            ::close(clock_fd);
        }
        return -1;
    }
    ::setenv("VELLUM_SCRIPT_FD", std::to_string(fd).c_str(), 1);
    ::setenv("VELLUM_CLOCK_FD", std::to_string(clock_fd).c_str(), 1);
    return 0;
}

}  // namespace vellum::platform
