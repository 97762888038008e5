// The comment and separator editor (F11, and "EditCommnt" of the label
// list): the store of one comment, apart from its window.
#pragma once

#include <cstdint>
#include <string>

#include "disasm/project.h"

namespace vellum::disasm {

struct Session;

inline constexpr int kCommentLength = 250;
inline constexpr int kCommentFieldWidth = 68;

struct CommentForm {
    std::string comment;
    bool separator = false;
};

// The comment and separator flag of the entry at `address` (empty when none).
CommentForm comment_form_at(const Project& project, std::uint16_t address);

// Ok (`remove_comment` false: outer blanks trimmed) or "Remove Comnt" (the
// comment emptied): the entry at `address` takes the comment and the
// separator flag and is stored and sorted. False after the message when the
// store failed.
bool store_comment(Project& project, std::uint16_t address, const CommentForm& form,
                   bool remove_comment);

// The window at `address`; true when stored. Needs a configured project.
bool edit_comment(Session& session, std::uint16_t address);
// F11 on the cursor row (origin and blank rows have no address).
void edit_comment_at_row(Session& session);

}  // namespace vellum::disasm
