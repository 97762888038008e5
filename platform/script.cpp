/*
 * Parses the line-based session script. Each line that is neither blank nor a comment starts with
 * a command word (key, type, mouse, wait, resize, snap) and becomes a ScriptLine; key names are
 * resolved to event codes through a name table and compose_key. validate_script runs the same
 * parser over a whole text, and read_script_line takes lines one at a time from a descriptor whose
 * offset other processes share. Helpers also parse a screen size and a UTC time, and
 * format_snapshot renders a CellScreen as text.
 */
#include "platform/script.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/key_compose.h"

namespace vellum::platform {

namespace {

struct NamedKey {
    std::string_view name;
    BaseKey key;
    uint8_t ch;
};

// Matched by exact, case-sensitive name after the modifier prefixes are removed. Some keys have
// two names: PgUp and PageUp, Ins and Insert, Del and Delete. Space is the only entry with a
// nonzero ch, because it is the character ' ' rather than a key of its own.
constexpr std::array<NamedKey, 37> kNamedKeys = {{
    {"Esc", BaseKey::Esc, 0},
    {"Enter", BaseKey::Enter, 0},
    {"Backspace", BaseKey::Backspace, 0},
    {"Tab", BaseKey::Tab, 0},
    {"Space", BaseKey::Char, ' '},
    {"Up", BaseKey::Up, 0},
    {"Down", BaseKey::Down, 0},
    {"Left", BaseKey::Left, 0},
    {"Right", BaseKey::Right, 0},
    {"Home", BaseKey::Home, 0},
    {"End", BaseKey::End, 0},
    {"PgUp", BaseKey::PgUp, 0},
    {"PgDn", BaseKey::PgDn, 0},
    {"Ins", BaseKey::Ins, 0},
    {"Del", BaseKey::Del, 0},
    {"Grey+", BaseKey::GreyPlus, 0},
    {"Grey-", BaseKey::GreyMinus, 0},
    {"Grey*", BaseKey::GreyStar, 0},
    {"Grey/", BaseKey::GreySlash, 0},
    {"Center", BaseKey::Center, 0},
    {"KeypadEnter", BaseKey::KeypadEnter, 0},
    {"F1", BaseKey::F1, 0},
    {"F2", BaseKey::F2, 0},
    {"F3", BaseKey::F3, 0},
    {"F4", BaseKey::F4, 0},
    {"F5", BaseKey::F5, 0},
    {"F6", BaseKey::F6, 0},
    {"F7", BaseKey::F7, 0},
    {"F8", BaseKey::F8, 0},
    {"F9", BaseKey::F9, 0},
    {"F10", BaseKey::F10, 0},
    {"F11", BaseKey::F11, 0},
    {"F12", BaseKey::F12, 0},
    {"PageUp", BaseKey::PgUp, 0},
    {"PageDown", BaseKey::PgDn, 0},
    {"Insert", BaseKey::Ins, 0},
    {"Delete", BaseKey::Del, 0},
}};

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr clamps its length, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    // Carriage returns are dropped only at the end, so a CRLF line ending never reaches the words.
    // At the front only blanks and tabs are removed.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Splits off the first blank-separated word.
std::string_view next_word(std::string_view& text) {
    // text is advanced past the word and the blanks after it. On blank input, both the word and
    // the remainder come back empty.
    text = trim(text);
    std::size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') {
        ++end;
    }
    std::string_view word = text.substr(0, end);
    text = trim(text.substr(end));
    return word;
}

// Digits only: from_chars would also take a minus sign, so "-0" would pass
// every range check as 0.
template <typename T>
bool parse_number(std::string_view text, T& value, int base = 10) {
    if (text.empty() || text.front() == '-') {
        return false;
    }
    const auto* end = text.data() + text.size();
    // ptr must reach the end of the text, so "12x" or "1 2" fails instead of yielding 12 or 1. A
    // value that overflows T sets an error code and fails too.
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    return ec == std::errc() && ptr == end;
}

}  // namespace

int key_name_code(std::string_view name, uint16_t& code) {
    // The hex form takes one to four digits after the prefix and must be nonzero. "0x3B00" gives
    // 0x3B00, while "0x0" and "0x12345" fail. Hex codes skip both the modifiers and the name
    // table.
    if (starts_with(name, "0x") || starts_with(name, "0X")) {
        unsigned value = 0;
        if (name.size() > 2 && name.size() <= 6 && parse_number(name.substr(2), value, 16) &&
            value > 0) {
            code = static_cast<uint16_t>(value);
            return 0;
        }
        return -1;
    }
    uint8_t mods = 0;
    for (;;) {
        // Prefixes may repeat and come in any order, but each needs something after it. "Shift-"
        // alone is therefore left as the name and fails the lookup. "Ctrl-Shift-F1" sets both bits
        // and then looks up "F1".
        if (starts_with(name, "Shift-") && name.size() > 6) {
            mods |= kModShift;
            name.remove_prefix(6);
        } else if (starts_with(name, "Ctrl-") && name.size() > 5) {
            mods |= kModCtrl;
            name.remove_prefix(5);
        } else if (starts_with(name, "Alt-") && name.size() > 4) {
            mods |= kModAlt;
            name.remove_prefix(4);
        } else {
            break;
        }
    }
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == name) {
            code = compose_key(named.key, named.ch, mods);
            // When compose_key returns 0, the combination cannot be expressed, and it is reported
            // as an unknown name.
            return code != 0 ? 0 : -1;
        }
    }
    // Any other single printable ASCII character is a Char key; the blank is excluded because it
    // is spelled Space. Shift raises a lowercase letter, so "Shift-a" composes 'A' with the Shift
    // bit still set.
    if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7F) {
        auto ch = static_cast<uint8_t>(name[0]);
        if ((mods & kModShift) && ch >= 'a' && ch <= 'z') {
            ch = static_cast<uint8_t>(ch - 'a' + 'A');
        }
        code = compose_key(BaseKey::Char, ch, mods);
        return code != 0 ? 0 : -1;
    }
    return -1;
}

int parse_script_line(std::string_view line, ScriptLine& out, std::string& error) {
    // out is reset first, so a blank or comment line leaves kind as Empty and every field at its
    // default.
    out = ScriptLine{};
    std::string_view rest = line;
    while (!rest.empty() && rest.back() == '\r') {
        rest.remove_suffix(1);
    }
    const std::string_view trimmed = trim(rest);
    // # starts a comment only as the first character of the trimmed line.
    if (trimmed.empty() || trimmed.front() == '#') {
        return 0;
    }
    std::string_view args = trimmed;
    const std::string_view word = next_word(args);
    if (word == "key") {
        out.kind = ScriptLineKind::Key;
        // The whole rest of the line is the key name, so "key Ctrl-X extra" fails as an unknown
        // name.
        if (args.empty() || key_name_code(args, out.code) != 0) {
            error = "unknown key name '" + std::string(args) + "'";
            return -1;
        }
        return 0;
    }
    if (word == "type") {
        // The text is everything after one blank, kept as written.
        out.kind = ScriptLineKind::Type;
        // The text is cut again from the line rather than from args, because next_word dropped
        // every blank after the command word. Removing the four letters of "type" and then one
        // blank keeps any further blanks: "type   ab" gives "  ab". Trailing blanks and tabs are
        // still trimmed away.
        std::string_view text = trim(rest);
        text.remove_prefix(4);
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        if (text.empty()) {
            error = "type needs a text";
            return -1;
        }
        out.text = std::string(text);
        return 0;
    }
    if (word == "mouse") {
        out.kind = ScriptLineKind::Mouse;
        // Missing words come back empty and are rejected by the checks below.
        const std::string_view action = next_word(args);
        const std::string_view button = next_word(args);
        const std::string_view col = next_word(args);
        const std::string_view row = next_word(args);
        if (action == "press") {
            out.action = ScriptMouseAction::Press;
        } else if (action == "release") {
            out.action = ScriptMouseAction::Release;
        } else if (action == "click") {
            out.action = ScriptMouseAction::Click;
        } else if (action == "dblclick") {
            out.action = ScriptMouseAction::DoubleClick;
        } else if (action == "move") {
            out.action = ScriptMouseAction::Move;
        } else if (action == "wheelup") {
            out.action = ScriptMouseAction::WheelUp;
        } else if (action == "wheeldown") {
            out.action = ScriptMouseAction::WheelDown;
        } else {
            error = "unknown mouse action '" + std::string(action) + "'";
            return -1;
        }
        // The wheel has no button of its own.
        const bool wheel =
            out.action == ScriptMouseAction::WheelUp || out.action == ScriptMouseAction::WheelDown;
        // The button must suit the action: left and right go only with actions other than the
        // wheel, and none goes only with move and the wheel. So "mouse click none 3 4" fails.
        if (button == "left" && !wheel) {
            out.button = kMouseLeft;
        } else if (button == "right" && !wheel) {
            out.button = kMouseRight;
        } else if (button == "none" && (out.action == ScriptMouseAction::Move || wheel)) {
            out.button = 0;
        } else {
            error = "bad mouse button '" + std::string(button) + "'";
            return -1;
        }
        // Any non-negative column and row within int are accepted, and nothing may follow the row.
        if (!parse_number(col, out.col) || !parse_number(row, out.row) || out.col < 0 ||
            out.row < 0 || !args.empty()) {
            error = "mouse needs ACTION BUTTON COL ROW";
            return -1;
        }
        return 0;
    }
    if (word == "wait") {
        out.kind = ScriptLineKind::Wait;
        // A bare "wait" fails, because parse_number rejects empty text.
        if (!parse_number(args, out.wait_ms) || out.wait_ms < 0) {
            error = "wait needs milliseconds";
            return -1;
        }
        return 0;
    }
    if (word == "resize") {
        out.kind = ScriptLineKind::Resize;
        const std::string_view cols = next_word(args);
        const std::string_view rows = next_word(args);
        // Each size must be from 1 to 1000, the same range that parse_screen_size accepts.
        if (!parse_number(cols, out.col) || !parse_number(rows, out.row) || out.col < 1 ||
            out.row < 1 || out.col > 1000 || out.row > 1000 || !args.empty()) {
            error = "resize needs COLS ROWS";
            return -1;
        }
        return 0;
    }
    if (word == "snap") {
        // snap takes any remainder as its label, including an empty one.
        out.kind = ScriptLineKind::Snap;
        out.text = std::string(args);
        return 0;
    }
    // For an unknown command word, the message quotes the whole trimmed line.
    error = "unknown line '" + std::string(trimmed) + "'";
    return -1;
}

int validate_script(std::string_view text, std::string& error) {
    int number = 0;
    while (!text.empty()) {
        ++number;
        // Lines are counted from 1. A last line without '\n' is still parsed, and a final '\n'
        // adds no empty extra line, because the loop stops once the text is empty.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ScriptLine parsed;
        std::string message;
        // Stops at the first bad line. The parsed values are thrown away; only whether the line
        // parses matters.
        if (parse_script_line(line, parsed, message) != 0) {
            error = "script line " + std::to_string(number) + ": " + message;
            return -1;
        }
    }
    return 0;
}

int read_script_line(int fd, std::string& line) {
    line.clear();
    // The offset is shared with the other programs of the session: read a
    // piece, then put the offset just after the line.
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start >= 0) {
        char piece[256];
        off_t at = start;
        for (;;) {
            // pread leaves the shared offset where it is, so reading a whole piece past the line's
            // end does not move it for the other processes. Only the lseek below moves the offset.
            const ssize_t n = ::pread(fd, piece, sizeof piece, at);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return -1;
            }
            const char* end =
                static_cast<const char*>(std::memchr(piece, '\n', static_cast<std::size_t>(n)));
            const std::size_t used = end == nullptr ? static_cast<std::size_t>(n)
                                                    : static_cast<std::size_t>(end - piece);
            line.append(piece, used);
            // The offset moves past the newline too, so the next call starts on the following
            // line. For example, start 100 with "ab\ncd" gives the line "ab" and at 103.
            at += static_cast<off_t>(used) + (end != nullptr ? 1 : 0);
            // n == 0 is the end of the file, and the partial line collected so far is returned.
            if (end != nullptr || n == 0) {
                if (::lseek(fd, at, SEEK_SET) < 0) {
                    return -1;
                }
                // Returns 1 whenever any byte was consumed, including for an empty line "\n" (at
                // is start + 1). It returns 0 only when nothing was left.
                return at > start ? 1 : 0;
            }
        }
    }
    // Input that cannot seek is read one byte at a time, so nothing past the newline is taken from
    // the stream.
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            // A last line without a newline still counts as a line.
            return any ? 1 : 0;
        }
        any = true;
        if (c == '\n') {
            return 1;
        }
        line.push_back(c);
    }
}

int parse_screen_size(std::string_view text, int& cols, int& rows) {
    // The first 'x' splits the text. "80x25" gives 80 and 25, while "80x25x2" fails because "25x2"
    // is not all digits.
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return -1;
    }
    if (!parse_number(text.substr(0, x), cols) || !parse_number(text.substr(x + 1), rows) ||
        cols < 1 || rows < 1 || cols > 1000 || rows > 1000) {
        return -1;
    }
    return 0;
}

int parse_iso_time(std::string_view text, std::tm& out) {
    // YYYY-MM-DDTHH:MM:SS
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return -1;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // parse_number rejects signs, so every field must be all digits, and the year is exactly four
    // of them.
    if (!parse_number(text.substr(0, 4), year) || !parse_number(text.substr(5, 2), month) ||
        !parse_number(text.substr(8, 2), day) || !parse_number(text.substr(11, 2), hour) ||
        !parse_number(text.substr(14, 2), minute) || !parse_number(text.substr(17, 2), second)) {
        return -1;
    }
    // Hour, minute and second need no lower bound, because negative numbers cannot parse. A second
    // of 60 is refused.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 59) {
        return -1;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Normalise (and reject dates such as February 30th).
    std::tm check = tm;
    // timegm and gmtime_r both treat the fields as UTC, so no time zone shifts them. An impossible
    // day rolls over: 2023-02-30 comes back as March 2, whose day differs, so the date is refused.
    const time_t t = timegm(&check);
    std::tm back{};
    gmtime_r(&t, &back);
    if (back.tm_mday != day || back.tm_mon != month - 1) {
        return -1;
    }
    // out gets the normalised form, with the weekday and the day of the year filled in.
    out = back;
    return 0;
}

std::string format_snapshot(const CellScreen& screen, std::string_view label) {
    std::string out = "--- snap";
    if (!label.empty()) {
        out += ' ';
        out += label;
    }
    out += '\n';
    // Every row is written, even one left empty after trimming, so exactly rows() lines sit
    // between the header and the cursor line.
    for (int row = 0; row < screen.rows(); ++row) {
        std::string line;
        for (int col = 0; col < screen.cols(); ++col) {
            // Each cell holds a CP437 byte that is converted to UTF-8, so one cell can take
            // several bytes of the line.
            append_cp437_as_utf8(screen.at(col, row).ch, line);
        }
        // Only plain spaces are trimmed, and only after the conversion.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out += line;
        out += '\n';
    }
    out += "cursor " + std::to_string(screen.cursor_col()) + " " +
           std::to_string(screen.cursor_row()) + (screen.cursor_visible() ? " shown" : " hidden") +
           "\n";
    return out;
}

}  // namespace vellum::platform
