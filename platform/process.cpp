/*
 * Starts child programs and waits for them, either directly or through the command processor taken
 * from the environment. run_program uses posix_spawn and a blocking waitpid.
 * run_shell_command_on_screen forks the shell onto a fresh pseudo-terminal and then loops in poll:
 * it copies the command's output to a descriptor and into a HostScreen, forwards keys, and passes
 * on terminal resizes. Small RAII guards ignore SIGINT and SIGQUIT, put the user's terminal in raw
 * mode, and route SIGWINCH into a pipe, each for one call's duration. The on-screen path falls
 * back to run_shell_command when no pseudo-terminal can be opened.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/host_screen.h"

namespace vellum::platform {

namespace {

// Ignores SIGINT and SIGQUIT in this process for the guard's lifetime and restores the previous
// actions on destruction. A Ctrl-C meant for the child then does not end the waiting parent.
class IgnoreInterrupts {
  public:
    IgnoreInterrupts() {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &saved_int_);
        sigaction(SIGQUIT, &ignore, &saved_quit_);
    }
    ~IgnoreInterrupts() {
        sigaction(SIGINT, &saved_int_, nullptr);
        sigaction(SIGQUIT, &saved_quit_, nullptr);
    }
    IgnoreInterrupts(const IgnoreInterrupts&) = delete;
    IgnoreInterrupts& operator=(const IgnoreInterrupts&) = delete;

  private:
    struct sigaction saved_int_ = {};
    struct sigaction saved_quit_ = {};
};

// The terminal's modes while a command has the keys raw; put back on leaving.
class RawInput {
  public:
    // With fd -1, or any descriptor that is not a terminal, tcgetattr fails, active_ stays false
    // and the destructor changes nothing.
    explicit RawInput(int fd) : fd_(fd) {
        if (tcgetattr(fd_, &saved_) != 0)
            return;
        termios raw = saved_;
        cfmakeraw(&raw);
        // active_ is set only when the raw modes were applied, so the destructor restores only
        // what was actually changed.
        active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    ~RawInput() {
        if (active_)
            tcsetattr(fd_, TCSANOW, &saved_);
    }
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

  private:
    int fd_;
    termios saved_ = {};
    bool active_ = false;
};

// A resize of the user's terminal while a command runs, as a byte in a pipe
// that poll can wait on.
int g_resize_pipe_write = -1;

// Runs as a SIGWINCH handler, so it only writes one byte. errno is saved and restored so the
// interrupted code does not see the write's errno.
void note_resize(int) {
    const int saved_errno = errno;
    const char byte = 1;
    if (g_resize_pipe_write >= 0)
        (void)!write(g_resize_pipe_write, &byte, 1);
    errno = saved_errno;
}

class ResizeWatch {
  public:
    ResizeWatch() {
        // If the pipe cannot be made, no handler is installed and descriptor() returns -1, which
        // makes the poll loop skip the resize watch.
        if (pipe2(fds_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
            fds_ = {-1, -1};
            return;
        }
        // Set before the handler is installed, so the first signal already finds the pipe.
        g_resize_pipe_write = fds_[1];
        struct sigaction action = {};
        action.sa_handler = note_resize;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // SA_RESTART restarts the system calls the signal interrupts that allow it; poll is not
        // among them, which is why the loop retries on EINTR.
        sigaction(SIGWINCH, &action, &saved_);
    }
    // Restores the old handler before clearing the global and closing the pipe, so the handler
    // never writes to a descriptor that has been closed.
    ~ResizeWatch() {
        if (fds_[0] < 0)
            return;
        sigaction(SIGWINCH, &saved_, nullptr);
        g_resize_pipe_write = -1;
        close(fds_[0]);
        close(fds_[1]);
    }
    ResizeWatch(const ResizeWatch&) = delete;
    ResizeWatch& operator=(const ResizeWatch&) = delete;
    int descriptor() const { return fds_[0]; }

  private:
    std::array<int, 2> fds_ = {-1, -1};
    struct sigaction saved_ = {};
};

// Owns one file descriptor and closes it on reset or destruction; -1 means none.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Repeats write until every byte is taken, retrying on EINTR and advancing past short writes.
void write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // output gone: the screen still takes the bytes
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Waits for the child, retrying on EINTR. If waitpid fails, started stays false; otherwise
// exit_code is set only for a normal exit.
ProcessResult wait_for(pid_t pid) {
    ProcessResult result;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return result;
    }
    result.started = true;
    if (WIFSIGNALED(status))
        result.signalled = true;
    else if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    return result;
}

// Returns -1 where the system call is not defined or fails. Without a pidfd, the loop only ends
// once the master side reports that all holders closed.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

}  // namespace

// The argv pointers point into the strings of args, so args must stay unchanged until posix_spawn
// returns.
ProcessResult run_program(const std::string& path, const std::vector<std::string>& args,
                          const std::string& directory) {
    ProcessResult result;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // The guard is in place before the spawn, so there is no window in which a Ctrl-C could stop
    // the parent while the child runs.
    IgnoreInterrupts guard;
    // posix_spawn starts the child without copying this process (vfork) and
    // reports an exec that failed: cheaper than fork and exec at every start.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return result;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigaddset(&defaults, SIGXFSZ);  // ignored here: a write past a limit fails instead
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without POSIX_SPAWN_SETSIGDEF, the signal set given above would have no effect, and the
    // child would inherit the ignored SIGINT and SIGQUIT.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        posix_spawnattr_destroy(&attributes);
        return result;
    }
    // An empty directory keeps the child in this process's working directory.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // A non-zero result includes an exec that failed, so started stays false.
    if (spawned != 0)
        return result;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return result;
    }
    result.started = true;
    if (WIFSIGNALED(status)) {
        result.signalled = true;
    } else if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
    }
    return result;
}

// An unset or empty variable is skipped. For example, an empty COMSPEC with SHELL set gives
// SHELL's value.
std::string command_processor() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "/bin/sh";
}

ProcessResult run_shell_command(const std::string& line) {
    const std::string shell = command_processor();
    // The shell path doubles as args[0].
    return run_program(shell, {shell, "-c", line});
}

ProcessResult run_shell_command_on_screen(const std::string& line, HostScreen& screen,
                                          bool pass_keys, int output_fd, int input_fd) {
    // Keys are passed only when input_fd is a terminal, whatever the caller asked for.
    pass_keys = pass_keys && isatty(input_fd) != 0;
    // O_NOCTTY keeps the pseudo-terminal from becoming this process's controlling terminal.
    Descriptor master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    char slave_name[128] = {};
    // Any failure to set up the pseudo-terminal runs the command plainly; its output then bypasses
    // screen.
    if (master.get() < 0 || grantpt(master.get()) != 0 || unlockpt(master.get()) != 0 ||
        ptsname_r(master.get(), slave_name, sizeof slave_name) != 0)
        return run_shell_command(line);
    Descriptor slave(open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (slave.get() < 0)
        return run_shell_command(line);

    winsize size = {};
    // The screen first takes the user's terminal size. The pseudo-terminal then gets the screen's
    // size in both cases, so the two always start equal.
    if (pass_keys && ioctl(input_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
        screen.resize(size.ws_col, size.ws_row);
    size.ws_col = static_cast<unsigned short>(screen.cols());
    size.ws_row = static_cast<unsigned short>(screen.rows());
    ioctl(slave.get(), TIOCSWINSZ, &size);
    termios modes = {};
    // The screen's newline mode follows whether the pseudo-terminal post-processes output: off
    // when it copies the user's modes, on when OPOST is cleared below.
    if (pass_keys && tcgetattr(input_fd, &modes) == 0) {
        tcsetattr(slave.get(), TCSANOW, &modes);
        screen.set_newline_mode(false);
    } else if (tcgetattr(slave.get(), &modes) == 0) {
        // Not the user's terminal: the bytes reach the output as written.
        modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(slave.get(), TCSANOW, &modes);
        screen.set_newline_mode(true);
    }

    const std::string shell = command_processor();
    std::vector<char*> argv = {const_cast<char*>(shell.c_str()), const_cast<char*>("-c"),
                               const_cast<char*>(line.c_str()), nullptr};
    IgnoreInterrupts guard;
    // Flushes this process's stdio buffers, so text written before the command reaches its
    // destination ahead of the command's output.
    std::fflush(nullptr);
    // fork is used here rather than posix_spawn because the child must call setsid and TIOCSCTTY
    // before exec.
    const pid_t pid = fork();
    if (pid < 0)
        return ProcessResult{};
    if (pid == 0) {
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        signal(SIGXFSZ, SIG_DFL);
        const int s = slave.get();
        if (pass_keys) {
            // A new session is needed before TIOCSCTTY can make the pseudo-terminal the command's
            // controlling terminal.
            setsid();
            ioctl(s, TIOCSCTTY, 0);
            // Without pass_keys, only stdout and stderr are redirected, and the command keeps this
            // process's stdin.
            dup2(s, STDIN_FILENO);
        }
        dup2(s, STDOUT_FILENO);
        dup2(s, STDERR_FILENO);
        execve(shell.c_str(), argv.data(), environ);
        // Reached only if execve fails. The parent then sees a normal exit with code 127 and
        // started set to true.
        _exit(127);
    }
    // The parent's copy of the slave is closed, so a read on the master can report the end once
    // the command and its children have closed theirs.
    slave.reset();
    Descriptor child(open_pidfd(pid));
    // Raw mode starts after the slave has copied the user's cooked modes, so keys pass through
    // byte for byte and the slave applies its own line discipline.
    RawInput raw(pass_keys ? input_fd : -1);
    ResizeWatch resize_watch;

    std::array<char, 4096> buffer;
    bool master_open = true;
    bool input_open = pass_keys;
    bool child_ended = false;
    // The loop stops when the pidfd reports the child's end, or, without a pidfd, when the master
    // side has closed.
    while (!child_ended && (master_open || child.get() >= 0)) {
        std::array<pollfd, 4> fds = {};
        nfds_t count = 0;
        // Adds fd to the poll set and returns its index, or -1 without adding anything, so ready()
        // is false for it.
        const auto watch = [&](int fd) -> int {
            if (fd < 0)
                return -1;
            fds[count] = pollfd{fd, POLLIN, 0};
            return static_cast<int>(count++);
        };
        const int at_master = master_open ? watch(master.get()) : -1;
        const int at_input = input_open ? watch(input_fd) : -1;
        const int at_child = watch(child.get());
        const int at_resize = pass_keys ? watch(resize_watch.descriptor()) : -1;
        // A timeout of -1 waits without limit; EINTR, for example from SIGWINCH, restarts the
        // round.
        if (poll(fds.data(), count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const auto ready = [&](int at) {
            return at >= 0 && fds[static_cast<size_t>(at)].revents != 0;
        };
        if (ready(at_master)) {
            const ssize_t n = read(master.get(), buffer.data(), buffer.size());
            if (n > 0) {
                write_all(output_fd, buffer.data(), static_cast<size_t>(n));
                screen.feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
            } else if (!(n < 0 && (errno == EINTR || errno == EAGAIN))) {
                master_open = false;  // every holder of the terminal has closed it
            }
        }
        if (ready(at_input)) {
            const ssize_t n = read(input_fd, buffer.data(), buffer.size());
            // Keys go to the pseudo-terminal unchanged, and its line discipline turns Ctrl-C into
            // SIGINT for the command.
            if (n > 0)
                write_all(master.get(), buffer.data(), static_cast<size_t>(n));
            else if (!(n < 0 && (errno == EINTR || errno == EAGAIN)))
                input_open = false;
        }
        if (ready(at_resize)) {
            // The pipe is non-blocking, so this loop stops once it is empty; any number of resizes
            // collapses into one size query.
            while (read(resize_watch.descriptor(), buffer.data(), buffer.size()) > 0) {
            }
            if (ioctl(input_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
                // Setting the size on the pseudo-terminal informs the command of the resize, and
                // the screen is resized to match.
                ioctl(master.get(), TIOCSWINSZ, &size);
                screen.resize(size.ws_col, size.ws_row);
            }
        }
        // The loop ends here even if the master still holds output; the drain below collects it.
        if (ready(at_child))
            child_ended = true;
    }
    // What the command wrote before it ended is still in the terminal.
    if (master_open && fcntl(master.get(), F_SETFL, O_NONBLOCK) == 0) {
        for (;;) {
            const ssize_t n = read(master.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            write_all(output_fd, buffer.data(), static_cast<size_t>(n));
            screen.feed(std::string_view(buffer.data(), static_cast<size_t>(n)));
        }
    }
    // Reaps the child, which the pidfd only reported as ended.
    return wait_for(pid);
}

}  // namespace vellum::platform
