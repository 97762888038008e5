// The command line's text editing and its history as plain data: the editing
// keys, insertions under the length limit, history recall with its wrap
// rules, recording and completion, and the history's place in the block.
// Everything here works without a screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::main {

inline constexpr int kLineLimit = 119;  // characters the line may hold
inline constexpr int kHistoryLimit = 15;

struct EditLine {
    std::string text;
    int cursor = 0;  // byte index, always at the start of a character
};

// The keys that only move the cursor or delete: arrows, Ctrl-Home/End,
// Ctrl-Left/Right, Del, Backspace, Ctrl-T, Ctrl-W, Ctrl-K and their other
// codes. `alt_arrows` lets Alt-Left/Right move too. Answers false for any
// other key. A multi-byte character moves and goes as one.
bool apply_editing_key(EditLine& line, uint16_t code, bool alt_arrows);

// Inserts at the cursor and moves behind the text; refused (false) when the
// line would reach 119 characters or more.
bool insert_text(EditLine& line, std::string_view text);

// Removes the blanks at the start; the cursor keeps its character.
void trim_leading_blanks(EditLine& line);

struct History {
    std::vector<std::string> entries;  // entry 0 the oldest
    int position = 0;                  // 0..count; count is past the newest
};

// Up and its variants: from 0 wraps to the newest. Answers false on an empty
// history, otherwise puts the entry on the line with the cursor at its end.
bool recall_previous(History& history, EditLine& line);
// Down and its variants: from the newest (or past it) wraps to 0.
bool recall_next(History& history, EditLine& line);

// Records an executed line unless it is empty, the entry at the recall
// position or the newest entry. Answers whether it was recorded.
bool record_line(History& history, const std::string& line);

// The first entry from the oldest that begins with the whole line, letters
// in either case; -1 when none does.
int complete_from_history(const History& history, std::string_view line);

// Removes one entry; the position stays within the entries that are left.
void remove_history_entry(History& history, int index);

// The history in the block: count and position are clamped to what the
// entries can hold.
History load_history(const uint8_t* block, uint8_t count, uint8_t position);
void store_history(uint8_t* block, const History& history, uint8_t& count, uint8_t& position);

}  // namespace vellum::main
