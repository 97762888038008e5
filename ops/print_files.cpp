/*
 * Turns a file read through ImageIo into printable text, either raw or as hex dump rows, and can
 * split it into pages headed with the name and page number. print_text reads in chunks and hands
 * each chunk to append_hex_dump with its absolute offset, so the rows and the closing offset line
 * continue across chunks. Paging then runs over the finished text. program_on_path checks PATH for
 * an executable, and pipe_to_program forks it with the text on its standard input and waits for
 * its exit status.
 */
#include "ops/print_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vellum::ops {

namespace {

// Bytes per hex dump row.
constexpr std::size_t kDumpWidth = 16;

// Lines of text with a header at the top of every page of 60 lines.
std::string paged(const std::string& body, const std::string& name) {
    std::string out;
    int page = 0;
    // Starting at the page size forces a header before the first line. Each header counts as two
    // lines, so a page holds 58 body lines.
    int line = kPrintPageLines;
    std::size_t at = 0;
    while (at < body.size()) {
        // A form feed comes before every header except the first.
        if (line >= kPrintPageLines) {
            if (page > 0) {
                out += '\f';
            }
            ++page;
            out += name + "    Page " + std::to_string(page) + "\n\n";
            line = 2;
        }
        const std::size_t end = body.find('\n', at);
        // Each line is copied with its newline; a final line without one runs to the end of the
        // body.
        const std::size_t stop = end == std::string::npos ? body.size() : end + 1;
        out.append(body, at, stop - at);
        at = stop;
        ++line;
    }
    // Ends a non-empty printout with a newline. An empty body gives an empty result with no
    // header.
    if (!out.empty() && out.back() != '\n') {
        out += '\n';
    }
    return out;
}

}  // namespace

// Each row holds an 8-digit hex offset, then 16 bytes in hex with an extra space after the eighth.
// The row ends with the bytes between bars, printable ASCII as itself and anything else as a dot.
void append_hex_dump(std::string& out, const std::uint8_t* bytes, std::size_t count,
                     std::uint64_t offset, bool last) {
    // Room for a whole 64-bit offset in hex, its spaces or new line and the NUL.
    char text[24];
    for (std::size_t row = 0; row < count; row += kDumpWidth) {
        // offset + row keeps addresses absolute when a file is dumped in several chunks.
        std::snprintf(text, sizeof text, "%08llx  ", static_cast<unsigned long long>(offset + row));
        out += text;
        std::string chars = "|";
        for (std::size_t i = 0; i < kDumpWidth; ++i) {
            if (row + i < count) {
                const std::uint8_t b = bytes[row + i];
                std::snprintf(text, sizeof text, "%02x ", b);
                out += text;
                chars += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
            } else {
                out += "   ";
            }
            if (i == 7) {
                out += ' ';
            }
        }
        out += " " + chars + "|\n";
    }
    // The closing line gives offset plus count: 20 bytes from offset 0 end with "00000014". An
    // empty file gets no closing line.
    if (last && offset + count > 0) {
        std::snprintf(text, sizeof text, "%08llx\n",
                      static_cast<unsigned long long>(offset + count));
        out += text;
    }
}

std::string print_text(formats::ImageIo& io, const std::string& name, const PrintOptions& options) {
    const std::uint64_t size = io.size();
    std::string body;
    // Chunks of 64 KiB are a multiple of 16, so each full chunk starts on a row boundary.
    std::vector<std::uint8_t> buffer(kDumpWidth * 4096);
    for (std::uint64_t at = 0; at < size;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
        const std::size_t got = io.read_at(at, std::span(buffer.data(), want));
        // A zero read ends the loop, since `at` would otherwise never advance.
        if (got == 0) {
            break;
        }
        if (options.hex_dump) {
            // The closing offset line goes with the chunk that reaches the size or comes back
            // short.
            append_hex_dump(body, buffer.data(), got, at, at + got >= size || got < want);
        } else {
            body.append(reinterpret_cast<const char*>(buffer.data()), got);
        }
        at += got;
    }
    return options.page_headers ? paged(body, name) : body;
}

// Each PATH entry is tried in order; an empty entry means the current directory. A match must be a
// regular file with execute permission.
bool program_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return false;
    }
    std::string all = path;
    std::size_t at = 0;
    // `<=` lets a trailing colon yield one last empty entry: "a:" tries "a" and then ".".
    while (at <= all.size()) {
        const std::size_t end = all.find(':', at);
        std::string dir = all.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (dir.empty()) {
            dir = ".";
        }
        const std::string candidate = dir + "/" + program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return false;
}

int pipe_to_program(const std::string& program, const std::string& text) {
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the executed program; dup2 clears the flag on the
    // child's new standard input.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    // In the child, the pipe's read end becomes standard input and output goes to /dev/null.
    // execvp searches PATH, and the child exits with 127 when the program cannot start.
    if (child == 0) {
        ::dup2(fds[0], STDIN_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execvp(program.c_str(), argv);
        ::_exit(127);
    }
    ::close(fds[0]);
    // A printer command that stops reading must not end this program.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Any error other than EINTR, such as EPIPE once the program stops reading, ends the
            // sending.
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fds[1]);
    ::sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    // Retries on EINTR. A failed exec comes back as exit status 127, not -1.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string print_failed_text(int status) {
    return "\xF7"
           "CThe print command failed (exit " +
           std::to_string(status) + ").";
}

std::string print_file_name(const std::string& name) {
    return name + ".prn";
}

}  // namespace vellum::ops
