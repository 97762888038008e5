/*
 * Runs a text terminal as the program's console. open checks that both standard streams are
 * terminals, probes what the terminal supports, installs signal handlers, switches to raw mode,
 * asks which keyboard protocol the terminal speaks and then writes the mode sequences. Input goes
 * from poll and read into an InputDecoder and comes out as InputEvents through wait_input, with a
 * pending queue for events taken early. Output is drawn by handing render_frame the wanted frame
 * and the shown one. Process-wide globals hold the resize pipe and the leave sequence that the
 * signal handlers use.
 */
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/terminfo.h"

#ifdef __linux__
#include <linux/tiocl.h>
#endif

namespace vellum::platform {

namespace {

// A lone ESC counts as the Esc key after this long without a follow-up byte.
constexpr int kEscapeTimeoutMs = 50;
// How long to wait for the terminal's answers.
constexpr int kQueryTimeoutMs = 500;

// The terminal is the one piece of process-wide state: the resize pipe and
// what restores the terminal when a signal ends the process.
int g_winch_pipe[2] = {-1, -1};
// A copy of the modes saved at open, for on_terminate, which cannot reach the console object.
termios g_saved_termios{};
// Set only while g_leave_sequence holds a complete sequence. publish_leave_sequence clears it
// around the copy, so a handler never writes half of one.
volatile sig_atomic_t g_terminal_taken = 0;
// A fixed buffer lets a handler write the sequence without allocating. Longer sequences are cut to
// its size.
char g_leave_sequence[256] = {};
std::size_t g_leave_length = 0;

void on_winch(int) {
    // errno is saved and put back, because the handler can interrupt code that is just about to
    // read it.
    const int saved = errno;
    if (g_winch_pipe[1] >= 0) {
        // A single byte on the nonblocking pipe makes its read end readable for fill_input. If the
        // pipe is full the write fails, but the bytes already waiting report the resize anyway.
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(g_winch_pipe[1], &byte, 1);
    }
    errno = saved;
}

void on_terminate(int sig) {
    // Restores the terminal only if the program holds it. It then re-raises the signal with its
    // default action, so the process ends as that signal normally ends it.
    if (g_terminal_taken) {
        [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, g_leave_sequence, g_leave_length);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_termios);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

int64_t monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Monotonic, so changes to the wall clock do not disturb the time-outs.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The Linux console's shift-state bits (kernel keyboard map order).
constexpr char kConsoleShift = 0x01;
constexpr char kConsoleCtrl = 0x04;
// One mask covering both Alt bits; either one sets kShiftAlt.
constexpr char kConsoleAlts = 0x0A;  // AltGr and Alt

// The console's shift state; false when the terminal is not the console.
bool read_console_shift_state(int fd, char& state) {
#ifdef TIOCL_GETSHIFTSTATE
    // The request code goes in the byte, and the ioctl writes the state back into it. The call
    // fails on anything that is not a Linux virtual console, and is_linux_console relies on that.
    char arg = TIOCL_GETSHIFTSTATE;
    if (::ioctl(fd, TIOCLINUX, &arg) == 0) {
        state = arg;
        return true;
    }
#else
    (void)fd;
    (void)state;
#endif
    return false;
}

// What the terminal's description and the terminal itself say; the keyboard
// protocol is settled later by asking.
TerminalFacts probe_facts(int in_fd, int out_fd) {
    TerminalFacts facts;
    // Without a terminfo entry, the colours and keypad strings keep TerminalFacts' defaults.
    if (terminfo_setup(out_fd) == 0) {
        facts.colors = terminfo_number("colors");
        if (std::string on = terminfo_string("smkx"); !on.empty()) {
            facts.keypad_on = on;
        }
        if (std::string off = terminfo_string("rmkx"); !off.empty()) {
            facts.keypad_off = off;
        }
    }
    const char* term = std::getenv("TERM");
    // An unset TERM or "dumb" turns colours off, whatever terminfo said.
    if (term == nullptr || std::strcmp(term, "dumb") == 0) {
        facts.colors = 0;
    }
    facts.linux_console = is_linux_console(in_fd);
    // The console gets no extended keyboard protocol. Other terminals start with ModifyOtherKeys,
    // which negotiate_keyboard may upgrade.
    facts.keys = facts.linux_console ? KeyProtocol::None : KeyProtocol::ModifyOtherKeys;
    return facts;
}

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            // Interrupted or would-block writes are retried at once. Any other error drops the
            // rest of the text without a report.
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace

bool is_linux_console(int fd) {
    char state = 0;
    return read_console_shift_state(fd, state);
}

TerminalRestorePoint save_terminal(int in_fd) {
    TerminalRestorePoint point;
    // saved stays false for a descriptor that is not a terminal, and restore_terminal then leaves
    // its modes alone.
    point.saved = ::isatty(in_fd) && ::tcgetattr(in_fd, &point.modes) == 0;
    return point;
}

void restore_terminal(const TerminalRestorePoint& point, int in_fd, int out_fd) {
    if (::isatty(out_fd)) {
        // With no console object at hand, the leave sequences are built from a fresh probe. The
        // keyboard protocol is set to Unknown unless it is None, and the screen is not cleared.
        TerminalFacts facts = probe_facts(in_fd, out_fd);
        if (facts.keys != KeyProtocol::None) {
            facts.keys = KeyProtocol::Unknown;
        }
        facts.clear_on_leaving = false;
        write_all(out_fd, leave_modes(terminal_modes(facts)));
    }
    if (point.saved) {
        ::tcsetattr(in_fd, TCSAFLUSH, &point.modes);
    }
}

std::unique_ptr<TerminalConsole> TerminalConsole::open(std::string& error) {
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        error = "standard input and output must be a terminal";
        return nullptr;
    }
    std::unique_ptr<TerminalConsole> console(new TerminalConsole());
    // saved_ is read before anything changes, so leave and the signal handler both return to these
    // modes.
    if (::tcgetattr(console->in_fd_, &console->saved_) != 0) {
        error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
        return nullptr;
    }
    console->facts_ = probe_facts(console->in_fd_, console->out_fd_);
    console->decoder_ = InputDecoder(terminfo_keys());
    // The pipe is made once per process and reused by any later console. O_NONBLOCK lets both the
    // handler's write and the drain loops return instead of blocking.
    if (g_winch_pipe[0] < 0 && ::pipe2(g_winch_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot create a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    g_saved_termios = console->saved_;
    struct sigaction action {};
    action.sa_handler = on_winch;
    sigemptyset(&action.sa_mask);
    // SA_RESTART restarts most interrupted calls, but poll is never restarted, and fill_input
    // counts its EINTR as a time-out.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = on_terminate;
    action.sa_flags = 0;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    // Raw mode already keeps Ctrl-C a key; this is the backstop.
    ::signal(SIGINT, SIG_IGN);

    // The defaults stand when the window size cannot be read or reads as zero.
    int cols = kDefaultCols;
    int rows = kDefaultRows;
    console->read_size(cols, rows);
    console->screen_.resize(cols, rows);
    // The keyboard protocol is asked for before any mode is set, so that
    // the modes are entered once, as the table says.
    console->make_raw();
    console->negotiate_keyboard();
    console->set_modes();
    return console;
}

TerminalConsole::~TerminalConsole() {
    // The terminal is restored here only while the console holds it; after suspend it has already
    // been given back.
    if (active_) {
        leave();
    }
}

bool TerminalConsole::read_size(int& cols, int& rows) const {
    winsize size{};
    // A zero width or height counts as unknown, and cols and rows are left untouched.
    if (::ioctl(out_fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        return false;
    }
    cols = size.ws_col;
    rows = size.ws_row;
    return true;
}

void TerminalConsole::write_out(std::string_view text) {
    write_all(out_fd_, text);
}

// What the signal handler writes before it restores the termios.
void TerminalConsole::publish_leave_sequence(std::string_view text) {
    // The handler is disabled during the copy and enabled again afterwards, even for an empty
    // sequence, because the handler still restores the termios.
    g_terminal_taken = 0;
    g_leave_length = std::min(text.size(), sizeof g_leave_sequence);
    if (g_leave_length > 0) {
        std::memcpy(g_leave_sequence, text.data(), g_leave_length);
    }
    g_terminal_taken = 1;
}

void TerminalConsole::make_raw() {
    termios raw = saved_;
    // No input translation (CR stays CR) and no flow control, no output processing, and no echo,
    // line editing or signal keys, with 8-bit characters.
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    // read returns as soon as one byte is there, with no timer between bytes; escape timing is
    // done in wait_input instead.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(in_fd_, TCSAFLUSH, &raw);
    // From here on, a terminating signal restores the termios even before any mode sequence is
    // written.
    publish_leave_sequence({});
}

void TerminalConsole::enter() {
    make_raw();
    set_modes();
}

void TerminalConsole::set_modes() {
    // modes_ is kept so pause_on_host_screen can find the on and off strings of the alternate
    // screen.
    modes_ = terminal_modes(facts_);
    write_out(enter_modes(modes_));
    publish_leave_sequence(leave_modes(modes_));
    // An empty shown frame makes the next present draw everything.
    shown_ = Frame{};
    active_ = true;
}

void TerminalConsole::leave() {
    // The handler is switched off first, so a signal arriving meanwhile does not write the
    // sequence a second time.
    g_terminal_taken = 0;
    write_out(std::string_view(g_leave_sequence, g_leave_length));
    ::tcsetattr(in_fd_, TCSAFLUSH, &saved_);
    active_ = false;
}

void TerminalConsole::negotiate_keyboard() {
    // Ask for the kitty keyboard flags, then the device attributes that every
    // terminal answers; a kitty answer before it means the protocol is there.
    write_out("\x1b[?u\x1b[c");
    const int64_t start = monotonic_ms();
    std::deque<InputEvent> early;
    // Input is read until the attributes answer arrives or 500 ms have passed. Keys typed
    // meanwhile are decoded and kept.
    while (!decoder_.attributes_answered()) {
        const int64_t left = kQueryTimeoutMs - (monotonic_ms() - start);
        if (left <= 0) {
            break;
        }
        if (fill_input(static_cast<int>(left)) < 0) {
            break;
        }
        InputEvent event;
        while (decoder_.next(event, false)) {
            early.push_back(event);
        }
    }
    // They are appended to pending_, so wait_input delivers them in order before anything newer.
    pending_.insert(pending_.end(), early.begin(), early.end());
    // The protocol is only recorded here; set_modes, which open calls next, builds the modes from
    // it.
    if (decoder_.kitty_answered()) {
        // Disambiguate: Esc, Ctrl- and Alt- keys, Tab/Enter/Backspace with
        // modifiers all come as CSI u.
        facts_.keys = KeyProtocol::Kitty;
    }
}

// Reads what the terminal has sent, waiting up to timeout_ms. Returns 1 when
// bytes came, 0 on time-out, 2 on a resize signal, -1 when the terminal is gone.
int TerminalConsole::fill_input(int timeout_ms) {
    // The read end of the resize pipe is polled beside the input, so a resize wakes a waiting
    // read.
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {g_winch_pipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout_ms);
    if (ready < 0) {
        // A signal interrupting poll counts as a time-out. The caller loops, and the pipe byte is
        // seen on the next call.
        return errno == EINTR ? 0 : -1;
    }
    if (ready == 0) {
        return 0;
    }
    int status = 0;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        // The pipe is drained to empty, so several resizes produce one report.
        while (::read(g_winch_pipe[0], drain, sizeof drain) > 0) {
        }
        status = 2;
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        // One read per call; whatever is still unread waits for the next poll.
        const ssize_t n = ::read(in_fd_, buffer, sizeof buffer);
        if (n > 0) {
            decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            // A resize that comes with input reports 2. The decoded bytes wait in the decoder for
            // the next call to next().
            return status == 2 ? 2 : 1;
        }
        // n == 0 (end of file) or a hard error means the terminal is gone. EINTR and EAGAIN fall
        // through to the status.
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            return -1;
        }
    }
    return status;
}

void TerminalConsole::present() {
    if (!active_) {
        return;
    }
    Frame next = frame_of(screen_);
    // render_frame gets both frames, and an empty result means nothing is written.
    const std::string out = render_frame(shown_, next, facts_);
    shown_ = std::move(next);
    if (!out.empty()) {
        write_out(out);
    }
}

InputEvent TerminalConsole::wait_input(int timeout_ms) {
    const int64_t start = monotonic_ms();
    for (;;) {
        if (!pending_.empty()) {
            const InputEvent event = pending_.front();
            pending_.pop_front();
            return event;
        }
        const int64_t now = monotonic_ms();
        // A partial sequence is forced out as keys once 50 ms have passed since it was first seen.
        // For example, a lone ESC seen at t = 1000 is flushed by a call at 1050 or later.
        const bool flush = decoder_.has_partial() && escape_since_ms_ >= 0 &&
                           now - escape_since_ms_ >= kEscapeTimeoutMs;
        InputEvent event;
        if (decoder_.next(event, flush)) {
            // The clock restarts if bytes are still partial after this event, and stops otherwise.
            escape_since_ms_ = decoder_.has_partial() ? now : -1;
            // On the console, only keys without modifiers are adjusted, and only Enter, Backspace
            // and Tab get a Ctrl variant, taken from the shift state read at this moment.
            if (facts_.linux_console && event.kind == InputKind::Key && event.modifiers == 0) {
                // The console sends the same byte with and without Ctrl;
                // its shift state tells them apart.
                const uint8_t state = shift_state();
                if (state & kShiftCtrl) {
                    if (event.code == kKeyEnter) {
                        event.code = kKeyCtrlEnter;
                    } else if (event.code == kKeyBackspace) {
                        event.code = kKeyCtrlBackspace;
                    } else if (event.code == kKeyTab) {
                        event.code = kKeyCtrlTab;
                    }
                }
            }
            return event;
        }
        if (decoder_.has_partial()) {
            if (escape_since_ms_ < 0) {
                escape_since_ms_ = now;
            }
        } else {
            escape_since_ms_ = -1;
        }
        // -1 waits without limit. The caller's time-out and the escape deadline each shorten the
        // wait, and the earlier one wins.
        int wait = -1;
        if (timeout_ms >= 0) {
            const int64_t left = timeout_ms - (now - start);
            if (left <= 0) {
                // On time-out, a default InputEvent is returned.
                return {};
            }
            wait = static_cast<int>(left);
        }
        if (escape_since_ms_ >= 0) {
            const int escape_left =
                static_cast<int>(std::max<int64_t>(0, kEscapeTimeoutMs - (now - escape_since_ms_)));
            wait = wait < 0 ? escape_left : std::min(wait, escape_left);
        }
        const int status = fill_input(wait);
        if (status < 0) {
            // The terminal has gone away: end like a finished script.
            InputEvent end;
            end.kind = InputKind::ScriptEnd;
            return end;
        }
        if (status == 2) {
            int cols = screen_.cols();
            int rows = screen_.rows();
            // A resize signal whose size is unchanged or unreadable produces no event, and the
            // loop keeps waiting.
            if (read_size(cols, rows) && (cols != screen_.cols() || rows != screen_.rows())) {
                screen_.resize(cols, rows);
                // What a resized terminal shows is unknown, so the next present redraws
                // everything.
                shown_ = Frame{};
                InputEvent resized;
                resized.kind = InputKind::Resize;
                resized.col = cols;
                resized.row = rows;
                return resized;
            }
        }
    }
}

uint8_t TerminalConsole::shift_state() {
    char console_state = 0;
    // Outside the console this is 0, because no modifier state can be read. The console's one
    // Shift bit is reported as kShiftLeft.
    if (!facts_.linux_console || !read_console_shift_state(in_fd_, console_state)) {
        return 0;
    }
    uint8_t state = 0;
    if (console_state & kConsoleShift) {
        state |= kShiftLeft;
    }
    if (console_state & kConsoleCtrl) {
        state |= kShiftCtrl;
    }
    if (console_state & kConsoleAlts) {
        state |= kShiftAlt;
    }
    return state;
}

int64_t TerminalConsole::milliseconds() {
    return monotonic_ms();
}

uint32_t TerminalConsole::ticks() {
    // The monotonic milliseconds are scaled to kTicksPerSecond through double.
    return static_cast<uint32_t>(static_cast<double>(monotonic_ms()) * kTicksPerSecond / 1000.0);
}

std::tm TerminalConsole::local_time() {
    const time_t now = ::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    return tm;
}

void TerminalConsole::sleep_ms(int ms) {
    if (ms <= 0) {
        return;
    }
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the remaining time back into ts, so an interrupted sleep continues for what
    // is left rather than starting over.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

int TerminalConsole::request_rows(int rows) {
    int cols = screen_.cols();
    int now_rows = screen_.rows();
    read_size(cols, now_rows);
    // When the terminal already has the asked height, only the screen buffer is brought in line,
    // keeping the width read from the terminal.
    if (now_rows == rows) {
        if (rows != screen_.rows()) {
            screen_.resize(cols, rows);
        }
        return 1;
    }
    // Asks the terminal for the new height with the current width. The terminal may ignore the
    // request, so the loop below checks the result by reading the size.
    write_out("\x1b[8;" + std::to_string(rows) + ";" + std::to_string(cols) + "t");
    const int64_t start = monotonic_ms();
    for (;;) {
        int new_cols = cols;
        int new_rows = now_rows;
        if (read_size(new_cols, new_rows) && new_rows == rows) {
            screen_.resize(new_cols, new_rows);
            shown_ = Frame{};
            return 1;
        }
        const int64_t left = kQueryTimeoutMs - (monotonic_ms() - start);
        if (left <= 0) {
            return 0;
        }
        // Only the resize pipe: key bytes stay in the terminal for later.
        pollfd fd{g_winch_pipe[0], POLLIN, 0};
        // Waits at most 50 ms at a time and reads the size again after each wake or time-out. It
        // gives 0 once 500 ms have passed in all.
        if (::poll(&fd, 1, static_cast<int>(std::min<int64_t>(left, 50))) > 0) {
            char drain[64];
            while (::read(g_winch_pipe[0], drain, sizeof drain) > 0) {
            }
        }
    }
}

void TerminalConsole::beep() {
    write_out("\a");
}

void TerminalConsole::suspend() {
    if (active_) {
        leave();
    }
}

void TerminalConsole::resume() {
    if (active_) {
        return;
    }
    int cols = screen_.cols();
    int rows = screen_.rows();
    // The window may have changed while suspended, so the buffer is resized before enter and
    // present draws at the new size.
    if (read_size(cols, rows) && (cols != screen_.cols() || rows != screen_.rows())) {
        screen_.resize(cols, rows);
    }
    enter();
    present();
}

bool TerminalConsole::pause_on_host_screen(std::string_view text) {
    if (!active_) {
        return false;
    }
    // The normal screen holds what the command printed; keys stay raw.
    const TerminalMode alternate = find_mode(modes_, ModeKind::AlternateScreen);
    // Resets the attributes, leaves the alternate screen and shows the cursor, then adds the text,
    // converted from CP437 like the screen cells.
    std::string out = "\x1b[0m" + alternate.off + "\x1b[?25h\r\n";
    for (const char c : text) {
        append_cp437_as_utf8(static_cast<uint8_t>(c), out);
    }
    write_out(out);
    std::deque<InputEvent> later;
    for (;;) {
        // Any key ends the pause and is dropped. Events other than Resize and ScriptEnd are
        // dropped as well.
        const InputEvent event = wait_input(-1);
        if (event.kind == InputKind::Key) {
            break;
        }
        if (event.kind == InputKind::Resize || event.kind == InputKind::ScriptEnd) {
            later.push_back(event);  // the program still has to see these
        }
        if (event.kind == InputKind::ScriptEnd) {
            break;
        }
    }
    // Kept events go to the front of pending_, ahead of anything that was already waiting.
    pending_.insert(pending_.begin(), later.begin(), later.end());
    // The pause line goes again; the full screen comes back whole.
    write_out("\r\x1b[2K" + alternate.on);
    // The alternate screen is entered again and shown_ is emptied, so present redraws all of it.
    shown_ = Frame{};
    present();
    return true;
}

}  // namespace vellum::platform
