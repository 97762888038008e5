// The text editor's dialogs: saving, the clipboard, search and replace, the
// line number, the ASCII chart and the memory-usage box.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "editors/text_cells.h"
#include "editors/text_editor_ui.h"
#include "loader/option_index.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/help_scope.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace pk = platform;

namespace {

// Save Block's field always starts with this name. A file of this exact name that already exists
// is overwritten without the "file exists" question; only other names are asked about.
constexpr const char* kDefaultBlockName = "sample.txt";
// A block is copied only when the measured free memory exceeds the block's size by at least this
// many bytes.
constexpr std::size_t kClipboardMemoryReserve = 4096;

// Three radio buttons in one group on row `y`. Each writes its index 0, 1 or 2, in the order of
// kLineEndDos, kLineEndMac and kLineEndUnix. Callers map a format above kLineEndUnix to DOS first,
// because such a value would match no button.
void add_format_choices(ui::DialogBuilder& b, int y, std::uint8_t& format) {
    const int group = b.group();
    static constexpr const char* kNames[] = {"DOS Text", "Mac", "Unix"};
    static constexpr int kColumns[] = {1, 16, 26};
    for (int i = 0; i < 3; ++i) {
        b.radio(kColumns[i], y, group, i, kNames[i], format);
    }
}

// Ok and Cancel under the dialog; true for Ok and Enter.
bool confirm(ui::DialogBuilder& b) {
    b.buttons(ui::ButtonSet::OkCancel, 0);
    return b.run_ok_cancel();
}

// An empty or absolute name is returned as it is. A relative name goes into the request's save
// directory, or else into the directory of the loaded file. With path "/home/u/a.txt" and no save
// directory, "b.txt" becomes "/home/u/b.txt". A loaded path like "/a.txt" gives an empty
// directory, so the name stays relative.
std::string full_path(const EditorRun& run, const std::string& name) {
    if (name.empty() || name.front() == '/') {
        return name;
    }
    std::string directory = run.request.save_directory;
    if (directory.empty() && !run.path.empty()) {
        const std::size_t slash = run.path.find_last_of('/');
        directory = slash == std::string::npos ? std::string() : run.path.substr(0, slash);
    }
    if (directory.empty()) {
        return name;
    }
    // Adds a slash only when the directory lacks one, so directory "/" and "x" give "/x".
    return directory + (directory.back() == '/' ? "" : "/") + name;
}

// Compares device and inode, so two spellings or a hard link of one file match. It is false
// whenever either stat fails, for example when the target does not exist yet.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// lstat does not follow a final symbolic link, so a link whose target is gone still counts as
// existing.
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// Serves as the stop test for a long load or save; true means stop. Handle 0 means there is no
// progress window, and only the Esc check runs. The total is raised to at least 1, so the progress
// call never gets a zero total. Only Esc is read off the queue; any other key is left for the
// editor.
bool progress_or_esc(ui::Ui& ui, int handle, std::size_t done, std::size_t total) {
    if (handle != 0) {
        ui::progress_update(ui, handle, 0, static_cast<std::uint32_t>(done),
                            static_cast<std::uint32_t>(std::max<std::size_t>(total, 1)));
    }
    if (ui::key_available(ui) == pk::kKeyEsc) {
        ui::read_key(ui);
        return true;
    }
    return false;
}

namespace {

// Writes with the " Editor Saving... " box; shows the failure texts. True
// when saved.
bool write_with_box(EditorRun& run, const std::string& path, const std::string& bytes,
                    bool append) {
    ui::Ui& ui = run.ui;
    // When the window fails to open (handle 0), the file is still written, only without the box
    // and progress.
    const int handle = ui::open_window_centred(ui, " Editor Saving... ", 40, 5, ui::kKindInfo);
    if (handle != 0) {
        ui::progress_scale(ui, handle, 0);
    }
    const SaveEnd end =
        write_text_file(path, bytes, append, [&](std::size_t done, std::size_t total) {
            return progress_or_esc(ui, handle, done, total);
        });
    if (handle != 0) {
        ui::close_window(ui, handle);
    }
    switch (end) {
        case SaveEnd::kSaved:
            // Set only on a finished write; a cancelled or failed one leaves `wrote` as it was.
            run.wrote = true;
            return true;
        case SaveEnd::kCancelled:
            ui::attention_box(ui, editor_text("Save has been cancelled!"));
            return false;
        case SaveEnd::kCannotOpen:
            ui::attention_box(ui, editor_text("Can't open/create file for save..."));
            return false;
        case SaveEnd::kIoError:
            ui::attention_box(ui,
                              editor_text("Can't save file because an I/O error has occurred."));
            return false;
    }
    // Reached only by a value outside the four cases above.
    return false;
}

}  // namespace

// With `ask` false and a known path, it writes straight to that path in the current format. An
// unnamed buffer always gets the dialog. It returns true only when the file was written, and only
// then clears `modified`.
bool save_buffer(EditorRun& run, bool ask) {
    ui::Ui& ui = run.ui;
    const ui::HelpScope help(ui, {ui.help.topic, kEditorPageSave});
    // The buffer keeps the line ends it was loaded with unless another
    // format is chosen here.
    std::uint8_t& format = run.line_end;
    std::string target = run.path;
    if (ask || target.empty()) {
        // The field starts with the loaded path or, for a new buffer, the request's suggested
        // name.
        std::string name = run.path.empty() ? run.request.save_name : run.path;
        const int handle = ui::open_window_centred(ui, " Save File ", 72, 7, ui::kKindInfo);
        if (handle == 0) {
            return false;
        }
        ui::print_text(ui, handle, "Save to file...");
        ui::DialogBuilder b(ui, handle);
        b.field(1, 1, 68, name, ui::kPathFieldLength, {.utf8 = true});
        // The dialog edits a copy. The chosen format is stored back in run.line_end only after Ok,
        // and it stays chosen even if the write then fails.
        std::uint8_t chosen = format > kLineEndUnix ? std::uint8_t{kLineEndDos} : format;
        add_format_choices(b, 3, chosen);
        const bool ok = confirm(b);
        ui::close_window(ui, handle);
        if (!ok || name.empty()) {
            return false;
        }
        format = chosen;
        target = full_path(run, name);
        // Saving over the file being edited needs no overwrite question; any other existing target
        // does.
        const bool own = !run.path.empty() && same_file(target, run.path);
        if (!own && exists(target)) {
            const std::uint16_t answer = ui::ask_file_exists(ui, name);
            // Either 'Y' or 'A' from the exists question lets the save go on; every other answer,
            // Esc included, stops it.
            if (answer != 'Y' && answer != 'A') {
                return false;
            }
        }
    }
    // Only writing back onto the partly loaded file would lose its unloaded tail, so a save to
    // another file skips this question.
    if (run.incomplete && !run.path.empty() && same_file(target, run.path)) {
        const int handle = ui::open_window_centred(ui, " Save File ", 56, 7, ui::kKindInfo);
        if (handle == 0) {
            return false;
        }
        ui::print_text(ui, handle,
                       editor_text("This file was not loaded completely.\n") +
                           editor_text("Saving it cuts off the rest. Save anyway?"));
        const std::uint16_t answer = ui::ask_yes_no(ui, handle, 1);
        ui::close_window(ui, handle);
        if (answer != 'Y') {
            return false;
        }
    }
    if (!write_with_box(run, target, save_text(run.model.lines, format, run.final_line_end),
                        false)) {
        return false;
    }
    // The buffer takes the new file as its own only when it was saved elsewhere. That way a name
    // spelled differently for the same file does not replace the shown name.
    if (run.path.empty() || !same_file(target, run.path)) {
        run.path = target;
        run.shown_name = target;
    }
    // The file on disk now holds exactly the buffer, so a later save no longer warns about a
    // partial load.
    run.incomplete = false;
    run.model.modified = false;
    return true;
}

void save_block(EditorRun& run) {
    ui::Ui& ui = run.ui;
    const ui::HelpScope help(ui, {ui.help.topic, kEditorPageSaveBlock});
    if (!run.model.has_block) {
        ui::attention_box(ui, editor_text("There's no tagged block defined for saving!"));
        return;
    }
    std::string name = kDefaultBlockName;
    std::uint8_t chosen = run.line_end > kLineEndUnix ? std::uint8_t{kLineEndDos} : run.line_end;
    bool append = false;
    const int handle = ui::open_window_centred(ui, " Save Block ", 72, 8, ui::kKindInfo);
    if (handle == 0) {
        return;
    }
    ui::print_text(ui, handle, "Save tagged block to...");
    ui::DialogBuilder b(ui, handle);
    b.field(1, 1, 68, name, ui::kPathFieldLength, {.utf8 = true});
    add_format_choices(b, 3, chosen);
    b.check(1, 4, "Append tagged block to specified file", append);
    const bool ok = confirm(b);
    ui::close_window(ui, handle);
    if (!ok || name.empty()) {
        return;
    }
    const std::string target = full_path(run, name);
    // The block may not overwrite or append to the file being edited; the attempt is refused with
    // the open/create failure text.
    if (!run.path.empty() && same_file(target, run.path)) {
        ui::attention_box(ui, editor_text("Can't open/create file for save..."));
        return;
    }
    const bool there = exists(target);
    // Appending to a missing file first asks whether to create it; Cancel drops the save.
    if (append && !there) {
        const int h = ui::open_window_centred(ui, " Save Block ", 52, 7, ui::kKindInfo);
        if (h == 0) {
            return;
        }
        ui::print_text(ui, h,
                       "\xF7"
                       "C\xF7"
                       "BCan't find the specified file to append to.\xF7"
                       "B\n" +
                           editor_text("Should it be created as a new file?"));
        ui::DialogBuilder question(ui, h);
        const bool create = confirm(question);
        ui::close_window(ui, h);
        if (!create) {
            return;
        }
    } else if (!append && there && name != kDefaultBlockName) {
        const std::uint16_t answer = ui::ask_file_exists(ui, name);
        if (answer != 'Y' && answer != 'A') {
            return;
        }
    }
    // A failure is reported inside write_with_box, so the result is not needed here.
    write_with_box(run, target, save_block_text(run.model.block_text(), chosen), append);
}

// True lets the caller go on: nothing changed, No was answered, or the save worked. False (Esc, no
// window, a failed save) keeps the editor open. Every path leaves the loop on its first pass.
bool ask_save_changes(EditorRun& run) {
    if (!run.model.modified) {
        return true;
    }
    ui::Ui& ui = run.ui;
    for (;;) {
        const int handle = ui::open_window_centred(ui, " Save Changes ", 46, 7, ui::kKindInfo);
        if (handle == 0) {
            return false;
        }
        char text[96];
        std::snprintf(text, sizeof text,
                      "\xF7"
                      "C(in default \xF7"
                      "B%s\xF7"
                      "B format)",
                      line_end_format_name(run.line_end));
        ui::print_text(ui, handle, editor_text("Save the changes made?\n") + text);
        // The text names the buffer's current line-end format, which a save from here uses without
        // asking.
        const std::uint16_t answer = ui::ask_yes_no(ui, handle, 0);
        ui::close_window(ui, handle);
        if (answer == pk::kKeyEsc) {
            return false;
        }
        if (answer != 'Y') {
            return true;
        }
        // A failed save keeps the editor open with the buffer as it is.
        return save_buffer(run, false);
    }
}

// `append` adds the block to a text clipboard instead of replacing it; `cut` also deletes the
// block from the buffer. A cut reports only the delete status and shows no info box.
void copy_to_clipboard(EditorRun& run, bool append, bool cut) {
    ui::Ui& ui = run.ui;
    const ui::HelpScope help(ui, {ui.help.topic, kEditorPageCopy});
    TextEditModel& m = run.model;
    if (!m.has_block) {
        return;
    }
    Clipboard& clipboard = run.clipboard;
    const std::string text = m.block_text();
    // Text cannot be joined to directory or byte data; only an empty or text clipboard accepts an
    // append.
    if (append && !clipboard.empty() && clipboard.format != kClipboardText) {
        ui::attention_box(ui, editor_text("Can't append to clipboard because\n") +
                                  editor_text("its contents are not in TEXT format."));
        return;
    }
    const std::size_t kept = append ? clipboard.bytes.size() : 0;
    const std::uint64_t memory = ui::measure_free_memory(ui);
    // Both limits count the block as the buffer holds it. For example, 63,000 bytes already kept
    // plus a 1,500-byte block gives 64,500, which is over kMaxTextClipboard, so nothing is copied.
    if (kept + text.size() > kMaxTextClipboard || text.size() + kClipboardMemoryReserve > memory) {
        ui::attention_box(ui, editor_text("Tagged block size too large to copy/move!\n") +
                                  editor_text("Please resize it and try again."));
        return;
    }
    // A fresh copy, or an append to an empty clipboard, starts over and takes the buffer's
    // encoding. An append to existing text keeps the clipboard's encoding.
    if (!append || clipboard.empty() || clipboard.format != kClipboardText) {
        clipboard.bytes.clear();
        clipboard.utf8 = run.model.utf8;
    }
    // Text appended from a buffer of the other kind takes the clipboard's.
    const std::string kept_as = clipboard.utf8 == run.model.utf8 ? text
                                : clipboard.utf8                 ? cp437_text_as_utf8(text)
                                                                 : platform::utf8_to_cp437(text);
    clipboard.bytes.insert(clipboard.bytes.end(), kept_as.begin(), kept_as.end());
    clipboard.format = kClipboardText;
    // The offset only matters for byte data pasted as a hex dump, so text resets it.
    clipboard.source_offset = 0;
    if (cut) {
        // The zero makes the block's last line end like every entry on the delete stack, so
        // undo_delete can give the lines back one by one.
        std::string deleted = text;
        deleted.push_back(kLineBreak);
        m.deleted.push(deleted);
        report_status(run, m.delete_block());
        return;
    }
    ui::info_box(ui,
                 "\n" + editor_text(append ? "Text block appended to clipboard."
                                           : "Text block copied to clipboard."),
                 kEditorInfoDuration);
}

namespace {

// " Paste Other ": a byte clipboard as a hex dump or as it is.
void paste_other(EditorRun& run) {
    ui::Ui& ui = run.ui;
    Clipboard& clipboard = run.clipboard;
    char start_text[16];
    // The start address field begins with the clipboard's recorded source offset, in hex.
    std::snprintf(start_text, sizeof start_text, "%X",
                  static_cast<unsigned>(clipboard.source_offset));
    std::string start = start_text;
    HexDumpOptions options;  // the check boxes start as its defaults
    const int handle = ui::open_window_centred(ui, " Paste Other ", 50, 12, ui::kKindInfo);
    if (handle == 0) {
        return;
    }
    char text[96];
    std::snprintf(text, sizeof text,
                  "\xF7"
                  "CClipboard data is in %s format.\n",
                  clipboard.format == kClipboardDirectory ? "DIR" : "HEX");
    ui::print_text(ui, handle, text + editor_text("Convert it to a HEX dump?"));
    ui::set_text_cursor(ui, handle, 1, 3);
    // Left again after the centred question, so that the field does not cover the label.
    ui::print_text(ui, handle,
                   "\xF7"
                   "LStart address (in hex):$");
    ui::DialogBuilder b(ui, handle);
    b.field(25, 3, 11, start, 9);
    b.check(1, 5, "Include address", options.address);
    b.check(1, 6, "Include block header", options.header);
    b.check(1, 7, "Include ASCII block", options.ascii);
    b.check(1, 8, "Paste as comma list", options.comma_list);
    b.buttons(ui::ButtonSet::YesNo, 0);
    // The dialog ends only on Yes, No or Esc; Esc pastes nothing.
    const std::uint16_t answer = b.run_until({'Y', 'N', pk::kKeyEsc});
    ui::close_window(ui, handle);
    if (answer == pk::kKeyEsc) {
        return;
    }
    std::string block;
    if (answer == 'Y') {
        b.commit();
        std::uint32_t value = 0;
        // Every character that is not a hex digit is skipped, so "1G0" reads as 0x10. A ninth
        // digit pushes the top digit out of the 32-bit value, keeping the low 32 bits.
        for (const char c : start) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit >= 0) {
                value = value * 16 + static_cast<std::uint32_t>(digit);
            }
        }
        options.start = value;
        block = hex_dump(clipboard.bytes, options);
        // The dump's characters are CP437, so a UTF-8 buffer gets them converted.
        if (run.model.utf8) {
            block = cp437_text_as_utf8(block);
        }
    } else {
        // The bytes as they are; a zero would end a line, so it goes in as a blank.
        block.assign(clipboard.bytes.begin(), clipboard.bytes.end());
        std::replace(block.begin(), block.end(), kLineBreak, ' ');
        if (run.model.utf8) {
            block = as_utf8_text(block);
        }
    }
    // insert_text reports a full buffer or an overlong line through the status, the same as a text
    // paste.
    report_status(run, run.model.insert_text(block));
}

}  // namespace

// A non-text clipboard goes to the hex-dump dialog; text is converted to the buffer's encoding and
// inserted at the cursor as a new block.
void paste_clipboard(EditorRun& run) {
    ui::Ui& ui = run.ui;
    const ui::HelpScope help(ui, {ui.help.topic, kEditorPagePaste});
    Clipboard& clipboard = run.clipboard;
    if (clipboard.empty()) {
        return;
    }
    if (clipboard.format != kClipboardText) {
        paste_other(run);
        return;
    }
    std::string text(clipboard.bytes.begin(), clipboard.bytes.end());
    if (run.model.utf8 && !clipboard.utf8) {
        // Text from a byte-mode buffer comes in as its CP437 characters.
        text = cp437_text_as_utf8(text);
    } else if (!run.model.utf8 && clipboard.utf8) {
        text = platform::utf8_to_cp437(text);
    }
    const EditStatus status = run.model.insert_text(text);
    report_status(run, status);
    // The "pasted" box appears only when insert_text succeeded; a failure is shown by
    // report_status alone.
    if (status == EditStatus::kOk) {
        ui::info_box(ui,
                     "\n\xF7"
                     "cText block pasted.",
                     kEditorInfoDuration);
    }
}

namespace {

// Asks for one or two strings; false on Esc or an empty search string.
bool ask_strings(EditorRun& run, bool with_replace) {
    ui::Ui& ui = run.ui;
    const int handle =
        ui::open_window_centred(ui, with_replace ? " Search & Replace " : " Search... ", 60,
                                with_replace ? 10 : 7, ui::kKindInfo);
    if (handle == 0) {
        return false;
    }
    // Both fields start with the strings remembered from the last search or replace.
    std::string search = run.memory.search;
    std::string replace = run.memory.replace;
    // The check box is bound straight to the global option, not to a copy.
    std::uint8_t& case_sensitive = ui.options[loader::Option::CaseSensitiveSearch];
    ui::print_text(ui, handle, "Search for...");
    ui::DialogBuilder b(ui, handle);
    // Typed as UTF-8 whatever the buffer: a character CP437 lacks can be
    // looked for in a UTF-8 file.
    b.field(1, 1, 56, search, 120, {.utf8 = true});
    int row = 3;
    if (with_replace) {
        ui::set_text_cursor(ui, handle, 0, 3);
        ui::print_text(ui, handle, "and Replace with...");
        b.field(1, 4, 56, replace, 120, {.utf8 = true});
        // With a replace field, the case check box moves down below it.
        row = 6;
    }
    b.check(1, row, "Case sensitive search", case_sensitive);
    const bool ok = confirm(b);
    ui::close_window(ui, handle);
    if (!ok || search.empty()) {
        return false;
    }
    // The strings are remembered only after Ok with a non-empty search string.
    run.memory.search = search;
    if (with_replace) {
        run.memory.replace = replace;
    }
    return true;
}

// Writes the status word on the top screen row in the editor's title colour.
void searching_row(ui::Ui& ui, const char* text) {
    ui::put_string_at(ui, 0, 1, text, ui::colour(ui, ui::kEditorTitleColour));
}

// A typed search or replace string (UTF-8) as the buffer holds text.
std::string buffer_text(const EditorRun& run, const std::string& typed) {
    // In byte mode the typed UTF-8 is converted to CP437 so that it can match the buffer's bytes.
    return run.model.utf8 ? typed : platform::utf8_to_cp437(typed);
}

}  // namespace

void search_text(EditorRun& run, bool ask) {
    ui::Ui& ui = run.ui;
    const ui::HelpScope help(ui, {ui.help.topic, kEditorPageSearch});
    run.memory.last_was_replace = false;
    TextEditModel& m = run.model;
    // A repeat needs no dialog: it requires a call without `ask`, a hit on the last search and a
    // remembered string. After a miss the next repeat asks again.
    const bool repeat = !ask && run.found && !run.memory.search.empty();
    if (!repeat && !ask_strings(run, false)) {
        return;
    }
    searching_row(ui, "Searching...");
    TextPos from = m.cursor;
    if (repeat) {
        // find leaves the cursor on the last match, so the repeat starts one column on to avoid
        // finding that match again.
        ++from.column;
    }
    run.found = m.find(buffer_text(run, run.memory.search),
                       ui.options[loader::Option::CaseSensitiveSearch] != 0, from);
    if (!run.found) {
        ui::attention_box(ui, editor_text("No match was found for specified search string."));
    }
}

// The dialog is always shown; `ask` is not used. Each match in turn becomes the block and is
// confirmed with Yes, No or Esc.
void replace_text(EditorRun& run, bool ask) {
    ui::Ui& ui = run.ui;
    const ui::HelpScope help(ui, {ui.help.topic, kEditorPageReplace});
    run.memory.last_was_replace = true;
    TextEditModel& m = run.model;
    (void)ask;
    if (!ask_strings(run, true)) {
        return;
    }
    // The strings are compared as typed, before conversion to the buffer's encoding.
    if (run.memory.search == run.memory.replace) {
        ui::attention_box(ui, editor_text("Search and replace strings are the same.\n") +
                                  editor_text("No action will be taken."));
        return;
    }
    const bool case_sensitive = ui.options[loader::Option::CaseSensitiveSearch] != 0;
    const std::string search = buffer_text(run, run.memory.search);
    const std::string replacement = buffer_text(run, run.memory.replace);
    int replaced = 0;
    TextPos from = m.cursor;
    while (m.find(search, case_sensitive, from)) {
        searching_row(ui, "Replacing...");
        const int handle = ui::open_window_centred(ui, " Search & Replace ", 46, 6, ui::kKindInfo);
        if (handle == 0) {
            break;
        }
        ui::print_text(ui, handle, editor_text("Do you want to replace this string?"));
        const std::uint16_t answer = ui::ask_yes_no(ui, handle, 0);
        ui::close_window(ui, handle);
        if (answer == pk::kKeyEsc) {
            break;
        }
        if (answer == 'Y') {
            const EditStatus status = m.replace_block(replacement);
            if (status != EditStatus::kOk) {
                report_status(run, status);
                break;
            }
            ++replaced;
            // Searching again from after the replacement keeps a replacement that contains the
            // search string from being matched again.
            from = m.cursor;  // on after the inserted text
        } else {
            // After a No, searching goes on from the block's end rather than the match's start, so
            // the same match is not offered twice.
            from = m.block_end;
        }
    }
    // The last match found stays tagged as the block unless it is cleared here.
    m.clear_block();
    char text[64];
    std::snprintf(text, sizeof text,
                  "\xF7"
                  "C%d strings replaced.",
                  replaced);
    ui::attention_box(ui, text);
}

void go_to_line_dialog(EditorRun& run) {
    ui::Ui& ui = run.ui;
    const ui::HelpScope help(ui, {ui.help.topic, kEditorPageGoto});
    const int handle = ui::open_window_centred(ui, " Goto Line ", 26, 6, ui::kKindInfo);
    if (handle == 0) {
        return;
    }
    std::string typed;
    ui::print_text(ui, handle, "Enter line#");
    ui::DialogBuilder b(ui, handle);
    // At most 10 characters, so the 64-bit value below cannot overflow.
    b.field(1, 1, 22, typed, 10);
    const bool ok = confirm(b);
    ui::close_window(ui, handle);
    if (!ok || typed.empty()) {
        return;
    }
    std::uint64_t line = 0;
    // Any non-digit, including a sign or a space, makes the entry invalid.
    bool digits = typed.size() <= 10;
    for (const char c : typed) {
        if (c < '0' || c > '9') {
            digits = false;
            break;
        }
        line = line * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Typed numbers count from 1; "12" goes to line index 11, and 0 or a number past the last line
    // is refused.
    if (!digits || line < 1 || line > run.model.lines.size()) {
        ui::attention_box(ui, editor_text("Specified line number is out of range."));
        return;
    }
    run.model.go_to_line(static_cast<std::size_t>(line - 1));
}

// Shows 128 codes per page in 8 columns of 16 rows: page 0 holds codes 0 to 127, page 1 holds 128
// to 255. Enter types the highlighted code at the cursor. The page and highlight are remembered
// for the next call, even after Esc.
void ascii_chart(EditorRun& run) {
    ui::Ui& ui = run.ui;
    const ui::HelpScope help(ui, {ui.help.topic, kEditorPageChart});
    constexpr int kItemWidth = 9;
    constexpr int kColumns = 8;
    constexpr int kRows = 16;
    const int handle = ui::open_window_centred(ui, " ASCII Chart ", kColumns * kItemWidth + 4,
                                               kRows + 4, ui::kKindInfo);
    if (handle == 0) {
        return;
    }
    // The remembered values are clamped, so a stored value out of range still gives a valid page
    // and item.
    int chart_page = std::clamp(run.memory.chart_page, 0, 1);
    int item = std::clamp(run.memory.chart_item, 0, 127);
    const ui::Window* window = ui::window_of(ui, handle);
    const int left = window->area.left;
    const int top = window->area.top;
    int chosen = -1;
    for (;;) {
        const std::uint8_t normal = window->colours.text;
        const std::uint8_t selected = window->colours.selection;
        for (int n = 0; n < 128; ++n) {
            const int code = chart_page * 128 + n;
            char text[16];
            // Each cell is 9 characters wide: the number at offsets 2 to 4, and its character at
            // offset 6. Code 0 leaves that place blank.
            std::snprintf(text, sizeof text, "  %3d    ", code);
            std::string cell = text;
            if (code != 0) {
                cell[6] = static_cast<char>(code);
            }
            // Item n is drawn in row n % 16 and column n / 16, so item 17 is row 1 of the second
            // column.
            ui::put_string_at(ui, top + n % kRows, left + 1 + (n / kRows) * kItemWidth, cell,
                              n == item ? selected : normal);
        }
        ui::put_string_at(ui, top + kRows + 1, left + 1,
                          chart_page == 0 ? "[000-127]  128-255 " : " 000-127  [128-255]", normal);
        ui::hide_cursor(ui);
        const std::uint16_t key = ui::wait_for_event(ui, handle);
        if (key == pk::kKeyEsc) {
            break;
        }
        if (key == pk::kKeyEnter) {
            chosen = chart_page * 128 + item;
            break;
        }
        switch (key) {
            case pk::kKeyUp:
                // Up and Down step through all 128 items, wrapping from the last back to the
                // first.
                item = (item + 127) % 128;
                break;
            case pk::kKeyDown:
                item = (item + 1) % 128;
                break;
            case pk::kKeyLeft:
                // Left and Right move one column, which is 16 items, wrapping across the grid:
                // item 3 going left becomes 115, the same row in the last column.
                item = (item + 128 - kRows) % 128;
                break;
            case pk::kKeyRight:
                item = (item + kRows) % 128;
                break;
            default:
                // Only the key's low byte is tested, so '0' and '1' switch pages whatever the high
                // byte holds.
                if ((key & 0xFF) == '0') {
                    chart_page = 0;
                } else if ((key & 0xFF) == '1') {
                    chart_page = 1;
                }
                break;
        }
    }
    ui::close_window(ui, handle);
    run.memory.chart_page = chart_page;
    run.memory.chart_item = item;
    if (chosen >= 0) {
        // Zero ends the buffer's lines, so it goes in as a blank.
        report_status(run,
                      run.model.type_char(static_cast<std::uint8_t>(chosen == 0 ? ' ' : chosen)));
    }
}

// Shows the buffer's capacity, its free bytes as used_bytes leaves them, and the free memory
// measured at this moment.
void editor_specs(EditorRun& run) {
    ui::Ui& ui = run.ui;
    const ui::HelpScope help(ui, {ui.help.topic, kEditorPageSpecs});
    const int handle = ui::open_window_centred(ui, " Editor Specs ", 44, 8, ui::kKindInfo);
    if (handle == 0) {
        return;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "Edit buffer size: %lu bytes\nEdit buffer free: %lu bytes\n\n\xF7"
                  "CMemory available: %lu bytes",
                  static_cast<unsigned long>(run.model.capacity),
                  static_cast<unsigned long>(run.model.free_bytes()),
                  static_cast<unsigned long>(ui::measure_free_memory(ui)));
    ui::print_text(ui, handle, text);
    ui::ask_ok(ui, handle);
    ui::close_window(ui, handle);
}

}  // namespace vellum::editors
