/*
 * Reads, edits and stores the comment and separator flag kept in a project's entry for one
 * address. comment_form_at and store_comment work on the Project alone, and edit_comment puts a
 * dialog between the two. edit_comment_at_row takes the address from the listing's cursor row,
 * marks the project modified after a store and redraws the listing.
 */
#include "disasm/comment_editor.h"

#include <cstdio>

#include "disasm/session.h"
#include "formats/prompter.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::disasm {

namespace pk = platform;

namespace {

const std::string kMark(1, formats::kMarkup);
// Shown when the entry cannot be stored; the markup character and its letter lead the text.
const std::string kNoRoomText = kMark + "CNo room left for more comments!";

// Strips leading and trailing spaces only, so tabs stay. An all-space text gives an empty string.
std::string trim_blanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "";
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

CommentForm comment_form_at(const Project& p, std::uint16_t address) {
    EntryRecord entry;
    find_entry_at(p, address, entry);
    CommentForm form;
    // A result of 1 means an entry exists at the address; otherwise the form stays empty with no
    // separator.
    if (entry.result == 1) {
        form.comment = entry.comment;
        form.separator = entry.separator;
    }
    return form;
}

bool store_comment(Project& p, std::uint16_t address, const CommentForm& form,
                   bool remove_comment) {
    EntryRecord entry;
    find_entry_at(p, address, entry);
    // With no entry yet, a cleared record for this address is filled in, so a comment can be added
    // where no entry exists.
    if (entry.result != 1) {
        entry = clear_entry_record();
        entry.address = address;
    }
    entry.comment = remove_comment ? "" : trim_blanks(form.comment);
    // Cut to kCommentLength (250) after trimming, so blanks do not count against the limit.
    if (entry.comment.size() > static_cast<std::size_t>(kCommentLength)) {
        entry.comment.resize(static_cast<std::size_t>(kCommentLength));
    }
    entry.separator = form.separator;
    store_entry(p, entry);
    // store_entry reports success through result. A failed store shows the no-room message and
    // skips the sort.
    if (entry.result != 1) {
        p.show(kNoRoomText);
        return false;
    }
    sort_entries(p);
    return true;
}

bool edit_comment(Session& s, std::uint16_t address) {
    if (!require_configured(s)) {
        return false;
    }
    ui::Ui& u = *s.ui;
    CommentForm form = comment_form_at(s.project, address);
    const int handle = ui::open_window_centred(u, " Edit Comment & Blank Line ",
                                               kCommentFieldWidth + 6, 8, ui::kKindInfo, true);
    if (handle == 0) {
        return false;
    }
    char text[40];
    std::snprintf(text, sizeof text, "Edit/add comment at $%4.4X:", address);
    ui::DialogBuilder b(u, handle);
    b.text(1, 0, text);
    // The field's limit is one above kCommentLength; store_comment still cuts the text to
    // kCommentLength.
    b.field(1, 1, kCommentFieldWidth, form.comment, kCommentLength + 1);
    b.check(1, 3, "Add separator after present line", form.separator);
    b.buttons({"Remove Comnt", "Ok", "Cancel"}, 1);
    // 'R' means Remove Comnt and Esc abandons with nothing stored. Ok and Enter both store the
    // edited text.
    const std::uint16_t answer = b.run_until({'R', 'O', pk::kKeyEnter, pk::kKeyEsc});
    ui::close_window(u, handle);
    if (answer == pk::kKeyEsc) {
        return false;
    }
    b.commit();
    return store_comment(s.project, address, form, answer == 'R');
}

void edit_comment_at_row(Session& s) {
    std::uint16_t address = 0;
    // Rows without an address end here, with nothing changed or redrawn.
    if (!cursor_row_address(s, false, address)) {
        return;
    }
    if (edit_comment(s, address)) {
        s.project.modified = true;
    }
    draw_listing(s);
}

}  // namespace vellum::disasm
