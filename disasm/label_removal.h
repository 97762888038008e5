// Removing labels and tables, apart from their boxes: the questions are
// asked through a callback, so the rules run the same on the screen and in
// the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "disasm/project.h"

namespace vellum::disasm {

// Shows a question (lines joined by '\n', with markup) in a box titled
// `title`; true when the answer is Yes.
using RemovalQuestion = std::function<bool(const std::string& title, const std::string& text)>;

// Turns every label link to `address` into an ordinary label (its own name
// stays) and clears every partial label referring to it; an entry left with
// nothing is removed. The table is sorted afterwards. Returns how many
// entries changed.
int drop_label_refs(Project& project, std::uint16_t address);

// The questions' texts.
std::string remove_label_question(const std::string& name, std::uint16_t address, bool zero_page);
std::string remove_label_with_table_question(const std::string& name, std::uint16_t address);
std::string remove_label_links_question();
std::string remove_table_question(const Project& project, const EntryRecord& table);

inline constexpr const char* kRemoveLabelTitle = " Remove Label ";
inline constexpr const char* kRemoveLinksTitle = " Remove Label Links ";
inline constexpr const char* kRemoveTableTitle = " Remove Table ";

// The label at `address` (nothing when the label map has none there): asks
// " Remove Label " (about its table when it starts one, which Yes removes
// at once) and, when links or partial labels refer to it, " Remove Label
// Links "; then drops those and the name. True when the project changed,
// which can be the table alone when the second question was refused.
bool remove_label(Project& project, std::uint16_t address, const RemovalQuestion& ask);

// The table covering `address`: asks " Remove Table "; Yes clears its type
// and end (its label and comment stay). True when removed.
bool remove_table(Project& project, std::uint16_t address, const RemovalQuestion& ask);

}  // namespace vellum::disasm
