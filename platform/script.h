// Script mode: the line grammar of a session script, reading it through a
// shared file offset, and the snapshot format.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/cell_screen.h"

namespace vellum::platform {

enum class ScriptLineKind : uint8_t { Empty, Key, Type, Mouse, Wait, Resize, Snap };
enum class ScriptMouseAction : uint8_t {
    Press,
    Release,
    Click,
    DoubleClick,
    Move,
    WheelUp,
    WheelDown
};

struct ScriptLine {
    ScriptLineKind kind = ScriptLineKind::Empty;
    uint16_t code = 0;  // Key
    std::string text;   // Type: the UTF-8 text as written; Snap: the label
    ScriptMouseAction action = ScriptMouseAction::Move;
    uint8_t button = 0;   // Mouse: kMouseLeft, kMouseRight or 0 (none)
    int col = 0;          // Mouse: cell; Resize: columns
    int row = 0;          // Mouse: cell; Resize: rows
    int64_t wait_ms = 0;  // Wait
};

// Event code for a key name such as "F1", "Shift-F1", "Ctrl-Enter", "Alt-X",
// "Grey+" or "0x3B00". 0 on success, -1 for an unknown name.
int key_name_code(std::string_view name, uint16_t& code);

// One script line (without its line end). 0 on success; -1 with a message.
int parse_script_line(std::string_view line, ScriptLine& out, std::string& error);

// Every line of a script; the message names the first bad line.
int validate_script(std::string_view text, std::string& error);

// Reads one line from `fd` without reading past it, so that another process
// sharing the descriptor continues at the next line. Returns 1 with a line,
// 0 at the end of the file, -1 on a read error.
int read_script_line(int fd, std::string& line);

// "COLSxROWS" -> sizes; 0 on success.
int parse_screen_size(std::string_view text, int& cols, int& rows);
// "YYYY-MM-DDTHH:MM:SS" -> broken-down time; 0 on success.
int parse_iso_time(std::string_view text, std::tm& out);

// The snapshot text: "--- snap LABEL", one UTF-8 line per row with trailing
// blanks removed, "cursor COL ROW shown|hidden".
std::string format_snapshot(const CellScreen& screen, std::string_view label);

}  // namespace vellum::platform
