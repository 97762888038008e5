// The script reader on arbitrary script files.
// Checked: reading lines through a descriptor gives exactly the file's lines
// and never reads past the line it returns; a line is accepted or refused with
// a message, and what is accepted is in range; the whole-script check agrees
// with the lines one by one and names the first bad line; the screen size and
// the time accept only their exact forms.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/script.h"

using namespace vellum::platform;

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

bool all_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The lines of a script file: split at LF, a last line without one included.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

void check_line(std::string_view line) {
    ScriptLine parsed;
    std::string error;
    const int status = parse_script_line(line, parsed, error);
    check(status == 0 || status == -1);
    if (status != 0) {
        check(!error.empty());
        return;
    }
    switch (parsed.kind) {
        case ScriptLineKind::Empty:
            break;
        case ScriptLineKind::Key:
            check(parsed.code != 0);
            break;
        case ScriptLineKind::Type:
            check(!parsed.text.empty());
            break;
        case ScriptLineKind::Mouse:
            check(parsed.button == 0 || parsed.button == kMouseLeft ||
                  parsed.button == kMouseRight);
            check(parsed.button != 0 || parsed.action == ScriptMouseAction::Move);
            check(parsed.col >= 0 && parsed.row >= 0);
            break;
        case ScriptLineKind::Wait:
            check(parsed.wait_ms >= 0);
            break;
        case ScriptLineKind::Resize:
            check(parsed.col >= 1 && parsed.col <= 1000 && parsed.row >= 1 && parsed.row <= 1000);
            break;
        case ScriptLineKind::Snap:
            break;
    }
    // A CR before the line end changes nothing.
    ScriptLine with_cr;
    std::string cr_error;
    check(parse_script_line(std::string(line) + "\r", with_cr, cr_error) == 0);
    check(with_cr.kind == parsed.kind && with_cr.code == parsed.code && with_cr.col == parsed.col &&
          with_cr.row == parsed.row && with_cr.wait_ms == parsed.wait_ms &&
          with_cr.button == parsed.button);
}

void check_sizes_and_times(std::string_view text) {
    int cols = 0;
    int rows = 0;
    if (parse_screen_size(text, cols, rows) == 0) {
        check(cols >= 1 && cols <= 1000 && rows >= 1 && rows <= 1000);
        const std::size_t x = text.find('x');
        check(all_digits(text.substr(0, x)) && all_digits(text.substr(x + 1)));
    }
    std::tm tm{};
    if (parse_iso_time(text, tm) == 0) {
        char back[32];
        std::snprintf(back, sizeof back, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        check(text == back);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = split_lines(text);

    // Through a descriptor, as the headless console reads its script.
    const int fd = memfd_create("script", MFD_CLOEXEC);
    check(fd >= 0);
    check(::write(fd, data, size) == static_cast<ssize_t>(size));
    check(::lseek(fd, 0, SEEK_SET) == 0);
    std::size_t consumed = 0;
    std::string line;
    for (std::string_view expected : lines) {
        check(read_script_line(fd, line) == 1);
        check(line == expected);
        consumed += expected.size();
        if (consumed < size) {
            ++consumed;  // the LF
        }
        check(::lseek(fd, 0, SEEK_CUR) == static_cast<off_t>(consumed));
    }
    check(read_script_line(fd, line) == 0);
    check(line.empty());
    ::close(fd);

    int first_bad = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ScriptLine parsed;
        std::string error;
        if (parse_script_line(lines[i], parsed, error) != 0 && first_bad == 0) {
            first_bad = static_cast<int>(i) + 1;
        }
        check_line(lines[i]);
    }
    std::string error;
    const int status = validate_script(text, error);
    if (first_bad == 0) {
        check(status == 0);
    } else {
        check(status == -1);
        const std::string prefix = "script line " + std::to_string(first_bad) + ": ";
        check(error.compare(0, prefix.size(), prefix) == 0);
    }

    uint16_t code = 0;
    if (key_name_code(text, code) == 0) {
        check(code != 0);
    }
    check_sizes_and_times(text);
    if (!lines.empty()) {
        check_sizes_and_times(lines[0]);
    }
    return 0;
}
