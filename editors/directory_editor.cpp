// The directory editor's run: loading the table, the function-key bar, the
// key loop with its commands, saving through the journal and leaving.
#include "editors/directory_editor.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "editors/directory_editor_ui.h"
#include "editors/disk_editor_screen.h"
#include "editors/editor_target.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "loader/option_index.h"
#include "platform/key_codes.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace pk = platform;
namespace de = formats::dir_entry;

namespace {

// Display time passed to info_box for the move, duplicate, copy and paste confirmations.
constexpr int kInfoDuration = 300;

void say(ui::Ui& ui, const std::string& text) {
    ui::attention_box(ui, text);
}

// snprintf cuts the result at 159 characters; the pattern must consume exactly one int.
std::string format_int(const char* pattern, int value) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Width in cursor positions: the full name length for the name, 1 for the type, and the digit
// count for the other columns. The cursor moves and the main loop's clamp use it.
int column_width(int column) {
    if (column == kNameColumn) {
        return static_cast<int>(de::kNameLength);
    }
    return column == kTypeColumn ? 1 : column_digits(column);
}

// ---- movement --------------------------------------------------------------

void keep_row_shown(DirectoryRun& run) {
    // The row is clamped first, then top scrolls just far enough. For example, with 20 shown rows,
    // row 25 and top 0, top becomes 6. The last clamp keeps the window from running past the final
    // row.
    const int shown = table_rows(run.ui);
    run.row = std::clamp(run.row, 0, run.row_count() - 1);
    if (run.row < run.top) {
        run.top = run.row;
    }
    if (run.row >= run.top + shown) {
        run.top = run.row - shown + 1;
    }
    run.top = std::clamp(run.top, 0, std::max(0, run.row_count() - shown));
}

void move_row(DirectoryRun& run, int delta) {
    // Clamping makes PgUp and PgDn stop at the first or last row instead of wrapping.
    run.row = std::clamp(run.row + delta, 0, run.row_count() - 1);
}

void move_left(DirectoryRun& run) {
    // Left from a column's first position lands on the previous column's last position; at column
    // 0 it stays put.
    if (run.position > 0) {
        --run.position;
    } else if (run.column > 0) {
        --run.column;
        run.position = column_width(run.column) - 1;
    }
}

void move_right(DirectoryRun& run) {
    // Right past a column's end goes to the next column's first position but stops at kLastColumn.
    if (run.position + 1 < column_width(run.column)) {
        ++run.position;
    } else if (run.column < kLastColumn) {
        ++run.column;
        run.position = 0;
    }
}

void next_column(DirectoryRun& run, int delta) {
    // Adding kLastColumn + 1 keeps the sum non-negative for delta -1, so Shift-Tab from column 0
    // wraps to kLastColumn.
    run.column = (run.column + delta + kLastColumn + 1) % (kLastColumn + 1);
    run.position = 0;
}

// ---- selection --------------------------------------------------------------

std::string row_name(const DirectoryRow& row) {
    // Trailing kNamePad bytes are dropped so the name matches without its padding.
    std::string name(row.begin() + de::kName, row.begin() + de::kName + de::kNameLength);
    while (!name.empty() && static_cast<std::uint8_t>(name.back()) == de::kNamePad) {
        name.pop_back();
    }
    return name;
}

void select_by_pattern(DirectoryRun& run, bool select) {
    std::string pattern = "*";
    // The prompt starts at "*"; if it is not confirmed, the selection stays as it was.
    if (!ask_directory_text(run.ui, select ? " Select Files " : " Deselect Files ",
                            {centred("Enter search pattern")}, pattern, 38)) {
        return;
    }
    // The pattern is turned into PETSCII so it compares with the stored name bytes. Matching is
    // the target's own name_matches, and without one nothing is selected.
    const std::vector<std::uint8_t> wanted = text_to_petscii(pattern);
    const std::string petscii(wanted.begin(), wanted.end());
    for (std::size_t i = 0; i < run.table.rows.size(); ++i) {
        const DirectoryRow& row = run.table.rows[i];
        // Empty rows are never selected or deselected here.
        if (!row_empty(row) && run.target.name_matches &&
            run.target.name_matches(row_name(row), petscii)) {
            run.selected[i] = select;
        }
    }
}

void select_all_in_use(DirectoryRun& run, bool select, bool invert) {
    for (std::size_t i = 0; i < run.table.rows.size(); ++i) {
        // Inverting flips in-use rows and clears empty ones. Deselecting clears every row.
        // Selecting sets in-use rows and leaves the others as they were.
        if (invert) {
            run.selected[i] = !row_empty(run.table.rows[i]) && !run.selected[i];
        } else if (!select) {
            run.selected[i] = false;
        } else if (!row_empty(run.table.rows[i])) {
            run.selected[i] = true;
        }
    }
}

// ---- saving and leaving ----------------------------------------------------

void write_failed(DirectoryRun& run) {
    ui::file_message_box(run.ui, write_failed_text(), run.target.path);
}

// Writes what the change bits name; false (image bytes and BAM as before)
// when a write failed.
bool save_changes(DirectoryRun& run) {
    formats::DiskImage& image = run.image();
    // The in-memory BAM, free count and chain are kept so that a failed save can put them back
    // after save_directory_table has changed them.
    const auto kept_bam = image.bam;
    const std::uint16_t kept_free = image.blocks_free;
    const std::vector<formats::BlockPos> kept_chain = run.table.chain;
    int h = 0;
    // The progress window appears only when entries changed. Other change bits save without it,
    // and a window that failed to open (h == 0) is just skipped.
    if ((run.changes & kChangedEntries) != 0) {
        h = ui::open_window_centred(run.ui, " Saving Changes ", 30, 5, ui::kKindInfo);
        if (h != 0) {
            ui::print_text(run.ui, h, "\n" + centred("Saving..."));
        }
    }
    // save_directory_table answers 0 on success, and a target with a commit callback can still
    // fail afterwards. Either failure takes the same rollback path.
    bool ok =
        save_directory_table(run.target.io, image, run.target.options, run.table, run.changes) == 0;
    if (ok && run.target.commit) {
        ok = run.target.commit();
    }
    if (h != 0) {
        ui::close_window(run.ui, h);
    }
    if (!ok) {
        if (run.target.roll_back) {
            run.target.roll_back();
        }
        image.bam = kept_bam;
        image.blocks_free = kept_free;
        run.table.chain = kept_chain;
        write_failed(run);
        return false;
    }
    // With no change bits left, settle_before_leaving lets the user go without asking.
    run.changes = 0;
    // An undo after the save is a new change.
    run.undo = run.table.rows;
    return true;
}

// Drops every pending change: the BAM, message and soft write-protection as
// the image holds them.
void drop_changes(DirectoryRun& run) {
    // Only a blocks-free change alters the in-memory BAM, so only then is it read back from the
    // image. The rows are not restored here; the callers either leave or reload the table.
    if ((run.changes & kChangedBlocksFree) != 0) {
        formats::read_bam(run.target.io, run.image(), run.target.options);
    }
    run.changes = 0;
}

// " Save Changes " with Yes, No and Cancel; true when the caller may go on.
bool settle_before_leaving(DirectoryRun& run) {
    if (run.changes == 0) {
        return true;
    }
    // Any answer other than Y or N counts as Cancel and keeps the user in the editor.
    const std::uint16_t answer = ask_directory_question(
        run.ui, " Save Changes ", "\n" + centred("Save the changes made?"), true);
    if (answer == 'Y') {
        // A failed save also answers false, so the editor is neither left nor the BAM editor
        // entered.
        return save_changes(run);
    }
    if (answer == 'N') {
        drop_changes(run);
        return true;
    }
    return false;
}

// Reads the table again (after the BAM editor); false when it cannot be.
bool reload(DirectoryRun& run) {
    // Loading into a fresh table leaves the current one untouched when the load is refused.
    DirectoryTable table;
    if (load_directory_table(run.target.io, run.image(), table) != DirectoryLoad::kLoaded) {
        return false;
    }
    run.table = std::move(table);
    run.undo = run.table.rows;
    run.selected.assign(run.table.rows.size(), false);
    // The cursor row is kept when the new table is long enough. Selections and the undo snapshot
    // start over.
    run.row = std::min(run.row, run.row_count() - 1);
    return true;
}

bool report_load(ui::Ui& ui, DirectoryLoad load, const formats::DiskImage& image) {
    switch (load) {
        case DirectoryLoad::kLoaded:
            return true;
        case DirectoryLoad::kCircular:
            say(ui, centred("The disk directory is circular.\nRe-run CheckDisk and correct this "
                            "problem first!"));
            break;
        case DirectoryLoad::kOffTrack:
            say(ui,
                centred(format_int("Directory is not all on Track %d!", image.directory_track)) +
                    "\nCannot edit this image!");
            break;
        case DirectoryLoad::kDamaged:
            say(ui, centred("The disk directory is damaged! (Is this a valid image?)") +
                        "\nRun CheckDISK to try to correct the problems.");
            break;
    }
    // Every refusal is traced after its message; only kLoaded answers true.
    ui::trace(ui, 0, "Directory editor refused a damaged directory", "DirEdit");
    return false;
}

// ---- commands ---------------------------------------------------------------

void move_selected(DirectoryRun& run) {
    // With nothing selected, F3 and Alt-M do nothing, unlike delete and copy, which fall back to
    // the cursor row.
    if (run.selected_count() == 0) {
        return;
    }
    // The selection is cleared and the change recorded only when move_rows reports that it moved
    // something.
    if (move_rows(run.table.rows, run.selected, run.row)) {
        std::fill(run.selected.begin(), run.selected.end(), false);
        run.changes |= kChangedEntries;
        ui::info_box(run.ui, "\n" + centred("Entries moved."), kInfoDuration);
    }
}

void duplicate_selected(DirectoryRun& run) {
    std::vector<DirectoryRow> rows;
    for (std::size_t i = 0; i < run.table.rows.size(); ++i) {
        if (run.selected[i]) {
            rows.push_back(run.table.rows[i]);
        }
    }
    // Copies of the selected rows are inserted in table order; with nothing selected, nothing
    // happens.
    if (!rows.empty() && insert_at_cursor(run, rows)) {
        ui::info_box(run.ui, "\n" + centred("Entries duplicated."), kInfoDuration);
    }
}

void delete_selected(DirectoryRun& run) {
    const int count = run.selected_count();
    const std::string question =
        count > 0 ? format_int("Are you sure you want to delete %d entries?", count)
                  : format_int("Are you sure you want to delete entry #%d?", run.row + 1);
    if (ask_directory_question(run.ui, " Delete Entries ", "\n" + centred(question), false) !=
        'Y') {
        return;
    }
    delete_rows(run.table.rows, run.acting_rows());
    std::fill(run.selected.begin(), run.selected.end(), false);
    run.changes |= kChangedEntries;
}

void swap_selected(DirectoryRun& run) {
    // Swapping is refused with a beep when swap_rows cannot act on the current selection.
    if (swap_rows(run.table.rows, run.selected)) {
        run.changes |= kChangedEntries;
    } else {
        ui::beep(run.ui);
    }
}

void copy_selected(DirectoryRun& run) {
    std::vector<std::uint8_t> bytes = copy_rows(run.table.rows, run.acting_rows());
    // The clipboard keeps its length in 16 bits, so more than 0xFFFF bytes is refused and the old
    // contents stay.
    if (bytes.size() > kMaxClipboardBytes) {
        say(run.ui, centred("Not enough RAM available to complete copy!"));
        return;
    }
    // A successful copy replaces the whole clipboard, and source_offset is reset to 0.
    run.clipboard.bytes = std::move(bytes);
    run.clipboard.format = kClipboardDirectory;
    run.clipboard.source_offset = 0;
    ui::info_box(run.ui, "\n" + centred("Entries copied to clipboard."), kInfoDuration);
}

void paste_clipboard(DirectoryRun& run) {
    if (run.clipboard.empty()) {
        return;
    }
    // Text or hex clipboard bytes may still be pasted after a confirmation; rows_from_records
    // decides how the bytes become rows.
    if (run.clipboard.format != kClipboardDirectory) {
        const char* name = run.clipboard.format == kClipboardText ? "TEXT" : "HEX";
        char line[64];
        std::snprintf(line, sizeof line, "Clipboard data is in %s format.", name);
        if (ask_directory_question(run.ui, " Paste Other ",
                                   "\n" + centred(line) + "\nContinue with paste?", false) != 'Y') {
            return;
        }
    }
    const std::vector<DirectoryRow> rows = rows_from_records(run.clipboard.bytes);
    if (!rows.empty() && insert_at_cursor(run, rows)) {
        ui::info_box(run.ui, "\n" + centred("Entries pasted from clipboard."), kInfoDuration);
    }
}

void toggle_soft_protection(DirectoryRun& run) {
    const bool on = run.table.soft_protected;
    const std::string text =
        "\n" + centred(std::string("Soft write-protection is ") + (on ? "on" : "off") + ".") +
        "\nDo you want to turn it " + (on ? "off" : "on") + "?";
    if (ask_directory_question(run.ui, " Soft Write-protection ", text, false) == 'Y') {
        // Only the table flag changes here; it reaches the image on save through
        // kChangedSoftProtection.
        run.table.soft_protected = !on;
        run.changes |= kChangedSoftProtection;
    }
}

void undo(DirectoryRun& run) {
    // Undo returns to the snapshot taken at load, reload or the last save, not one step back.
    // Comparing with that snapshot tells whether there is anything to undo.
    if (run.table.rows == run.undo) {
        say(run.ui, centred("No changes have yet been made to UNDO from!"));
        return;
    }
    if (ask_directory_question(run.ui, " Undo Changes ",
                               "\n" + centred("UNDO from latest changes made?"), false) == 'Y') {
        run.table.rows = run.undo;
        std::fill(run.selected.begin(), run.selected.end(), false);
        // The restore is marked as a change even though the rows now equal the snapshot, so
        // leaving will still ask.
        run.changes |= kChangedEntries;
    }
}

void bam_editor(DirectoryRun& run) {
    // Pending changes must be settled first, because the table is reloaded from the image
    // afterwards and unsaved edits would be lost. Cancel or a failed save skips the BAM editor.
    if (!run.target.bam_editor || !settle_before_leaving(run)) {
        return;
    }
    run.target.bam_editor();
    // The bar is redefined on return, after the BAM editor has had the screen.
    if (run.bar != nullptr) {
        run.bar->redefine();
    }
    // The BAM editor may have freed or taken directory sectors.
    formats::read_bam(run.target.io, run.image(), run.target.options);
    reload(run);
}

void edit_backspace(DirectoryRun& run, bool backspace) {
    DirectoryRow& row = run.current();
    // Empty rows cannot be edited.
    if (row_empty(row)) {
        return;
    }
    const DirectoryRow before = row;
    if (run.column == kNameColumn) {
        // In the name, Backspace steps back and deletes there, and does nothing at position 0; Del
        // deletes under the cursor. After the type column, Backspace zeroes the value. Del does
        // nothing outside the name, and neither key changes the type.
        if (backspace) {
            if (run.position == 0) {
                return;
            }
            --run.position;
        }
        delete_name_character(row, run.position);
    } else if (run.column > kTypeColumn && backspace) {
        set_column_value(row, run.column, 0);
        run.position = 0;
    }
    // Comparing with the copy marks a change only when the row's bytes actually differ.
    if (row != before) {
        run.changes |= kChangedEntries;
    }
}

enum class Outcome { kStay, kLeave };

bool movement_key(DirectoryRun& run, std::uint16_t key) {
    const int page = table_rows(run.ui);
    // Enter moves down like Down. End goes to the last row.
    if (key == pk::kKeyUp) {
        move_row(run, -1);
    } else if (key == pk::kKeyDown || key == pk::kKeyEnter) {
        move_row(run, 1);
    } else if (key == pk::kKeyPgUp) {
        move_row(run, -page);
    } else if (key == pk::kKeyPgDn) {
        move_row(run, page);
    } else if (key == pk::kKeyHome) {
        // Home inside a name first returns to its start; only a second Home goes to row 0.
        if (run.column == kNameColumn && run.position > 0) {
            run.position = 0;
        } else {
            run.row = 0;
        }
    } else if (key == pk::kKeyEnd) {
        run.row = run.row_count() - 1;
    } else if (key == pk::kKeyLeft) {
        move_left(run);
    } else if (key == pk::kKeyRight) {
        move_right(run);
    } else if (key == pk::kKeyTab) {
        next_column(run, 1);
    } else if (key == pk::kKeyShiftTab) {
        next_column(run, -1);
    } else {
        return false;
    }
    return true;
}

bool selection_key(DirectoryRun& run, std::uint16_t key) {
    switch (key) {
        // Ins toggles the row and moves down, so repeated presses mark a run of rows. These keys
        // also work while viewing, since they only change the selection.
        case pk::kKeyIns:
            run.selected[static_cast<std::size_t>(run.row)] =
                !run.selected[static_cast<std::size_t>(run.row)];
            move_row(run, 1);
            return true;
        case pk::kKeyGreyPlus:
            select_by_pattern(run, true);
            return true;
        case pk::kKeyGreyMinus:
            select_by_pattern(run, false);
            return true;
        case pk::kKeyGreyStar:
            select_all_in_use(run, true, true);
            return true;
        case pk::kKeyAltGreyPlus:
        case pk::kKeyCtrlGreyPlus:
            select_all_in_use(run, true, false);
            return true;
        case pk::kKeyAltGreyMinus:
        case pk::kKeyCtrlGreyMinus:
            select_all_in_use(run, false, false);
            return true;
        case pk::kEventAltShift: {
            // Alt-Shift flips the shared lowercase display option rather than any selection.
            std::uint8_t& lowercase = run.ui.options[loader::Option::ShowLowercase];
            lowercase = lowercase != 0 ? 0 : 1;
            return true;
        }
        default:
            return false;
    }
}

using Handler = Outcome (*)(DirectoryRun&, std::uint16_t key);

template <void (*Action)(DirectoryRun&)>
Outcome run_action(DirectoryRun& run, std::uint16_t) {
    Action(run);
    return Outcome::kStay;
}

Outcome save(DirectoryRun& run, std::uint16_t) {
    // With nothing pending, the user is told so and nothing is written.
    if (run.changes == 0) {
        say(run.ui, centred("No changes have been made to save!"));
    } else {
        save_changes(run);
    }
    return Outcome::kStay;
}

Outcome blocks_free(DirectoryRun& run, std::uint16_t) {
    // The change is marked only when the target has a callback and that callback reports a change.
    if (run.target.set_blocks_free && run.target.set_blocks_free()) {
        run.changes |= kChangedBlocksFree;
    }
    return Outcome::kStay;
}

Outcome copy(DirectoryRun& run, std::uint16_t) {
    copy_selected(run);
    return Outcome::kStay;
}

Outcome clear_clip(DirectoryRun& run, std::uint16_t) {
    clear_clipboard(run.ui, run.clipboard);
    return Outcome::kStay;
}

Outcome leave(DirectoryRun& run, std::uint16_t) {
    // Leaves only when the changes are saved successfully, dropped, or there were none.
    return settle_before_leaving(run) ? Outcome::kLeave : Outcome::kStay;
}

// Every command opens the same help topic.
constexpr ui::HelpPlace kHelp = {kDirectoryEditorTopic, 0};

// The editing commands are off the bar and do nothing while viewing.
constexpr std::array<ui::CommandEntry<Handler>, 19> kCommands = {{
    {.command = pk::kKeyF2,
     .fkey = {ui::kSetPlain, 2, "F2", "SetColumn"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<set_column_dialog>},
    {.command = pk::kKeyF3,
     .fkey = {ui::kSetPlain, 3, "F3", "MoveRows"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<move_selected>},
    {.command = pk::kKeyF4,
     .fkey = {ui::kSetPlain, 4, "F4", "Save"},
     .help = kHelp,
     .edits = true,
     .handler = save},
    {.command = pk::kKeyF5,
     .fkey = {ui::kSetPlain, 5, "F5", "SwapRows"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<swap_selected>},
    {.command = pk::kKeyF6,
     .fkey = {ui::kSetPlain, 6, "F6", "Duplicate"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<duplicate_selected>},
    {.command = pk::kKeyF7,
     .fkey = {ui::kSetPlain, 7, "F7", "Separator"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<insert_separator_dialog>},
    {.command = pk::kKeyF8,
     .keys = {pk::kKeyAltD},
     .fkey = {ui::kSetPlain, 8, "F8", "DeleteRows"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<delete_selected>},
    {.command = pk::kKeyF9,
     .fkey = {ui::kSetPlain, 9, "F9", "Messages"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<message_control_centre>},
    {.command = pk::kKeyF10,
     .keys = {pk::kKeyEsc},
     .fkey = {ui::kSetPlain, 10, "F10", "Quit"},
     .help = kHelp,
     .handler = leave},
    {.command = pk::kKeyF11,
     .keys = {pk::kKeyAltC},
     .fkey = {ui::kSetPlain, 11, "F11", "Copy2Clip"},
     .help = kHelp,
     .handler = copy},
    {.command = pk::kKeyF12,
     .keys = {pk::kKeyAltV},
     .fkey = {ui::kSetPlain, 12, "F12", "PasteClip"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<paste_clipboard>},
    {.command = pk::kKeyAltF1,
     .fkey = {ui::kSetAlt, 1, "F1", "BlocksFree"},
     .help = kHelp,
     .edits = true,
     .handler = blocks_free},
    {.command = pk::kKeyAltF2,
     .fkey = {ui::kSetAlt, 2, "F2", "SoftWrite"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<toggle_soft_protection>},
    {.command = pk::kKeyAltF7,
     .fkey = {ui::kSetAlt, 7, "F7", "SepCenter"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<separator_control_centre>},
    {.command = pk::kKeyAltF12,
     .fkey = {ui::kSetAlt, 12, "F12", "ASCIIChart"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<ascii_chart>},
    {.command = pk::kKeyAltB,
     .fkey = {ui::kSetAlt, 3, "B", "BAM Edit"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<bam_editor>},
    {.command = pk::kKeyAltU,
     .fkey = {ui::kSetAlt, 4, "U", "Undo"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<undo>},
    {.command = pk::kKeyAltZ,
     .fkey = {ui::kSetAlt, 5, "Z", "ClearClip"},
     .help = kHelp,
     .handler = clear_clip},
    {.command = pk::kKeyAltM,
     .fkey = {ui::kSetAlt, 6, "M", "MoveRows"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<move_selected>},
}};

// One span serves the key bar, find_command and the summary, so they all agree on the commands.
constexpr std::span<const ui::CommandEntry<Handler>> kTable = kCommands;

// Keys that are no command: deleting and typing into the cell.
void typing_key(DirectoryRun& run, std::uint16_t key) {
    // Backspace and Del share one path and differ only by the flag.
    if (key == pk::kKeyBackspace || key == pk::kKeyDel) {
        edit_backspace(run, key == pk::kKeyBackspace);
        return;
    }
    const auto c = static_cast<std::uint8_t>(key & 0xFF);
    // Only the key's low byte is typed; bytes below 0x20 and 0x7F are ignored.
    if (c >= 0x20 && c != 0x7F) {
        // A name is typed as every C64 name is (the chart gives codes as they are).
        type_into_cell(run, run.column == kNameColumn ? typed_to_petscii(c) : c);
    }
}

Outcome handle_key(DirectoryRun& run, std::uint16_t key) {
    // Movement and selection keys are tried before the command table, so the table never sees
    // them.
    if (movement_key(run, key) || selection_key(run, key)) {
        return Outcome::kStay;
    }
    if (key == pk::kEventMouse) {
        if (ui::mouse_on_function_key_bar(run.ui) && run.ui.mouse.button == 1) {
            // A left click on the bar becomes that key's command code and is dispatched again. A
            // code of 0 or kEventMouse is not re-dispatched, so the recursion ends after one step.
            const std::uint16_t code = ui::function_key_bar_click(run.ui);
            if (code != 0 && code != pk::kEventMouse) {
                return handle_key(run, code);
            }
        }
        return Outcome::kStay;
    }
    if (const auto* entry = ui::find_command(kTable, key, run.view_only); entry != nullptr) {
        return entry->handler(run, key);
    }
    // While viewing, keys that match no command are ignored rather than typed.
    if (!run.view_only) {
        typing_key(run, key);
    }
    return Outcome::kStay;
}

}  // namespace

ui::CommandTableSummary directory_editor_commands() {
    return ui::summarize_commands("directory editor", kTable);
}

int DirectoryRun::selected_count() const {
    return static_cast<int>(std::count(selected.begin(), selected.end(), true));
}

std::vector<bool> DirectoryRun::acting_rows() const {
    // When nothing is selected, the mask holds only the cursor row, so delete and copy act on that
    // entry.
    if (selected_count() > 0) {
        return selected;
    }
    std::vector<bool> rows(selected.size(), false);
    rows[static_cast<std::size_t>(row)] = true;
    return rows;
}

void directory_editor(ui::Ui& ui, DirectoryEditorTarget& target, Clipboard& clipboard,
                      const SeparatorStore& store) {
    DirectoryRun run{ui, target, clipboard, store, {}, {}, {}};
    // A refused directory shows its message and returns before anything is painted.
    if (!report_load(ui, load_directory_table(target.io, target.image, run.table), target.image)) {
        return;
    }
    run.undo = run.table.rows;
    run.selected.assign(run.table.rows.size(), false);
    // Editing is off when the target is read-only or its io cannot be written.
    run.view_only = target.read_only || !target.io.writable();

    EditorKeyBar bar(ui, kTable, run.view_only);
    // The cursor state is recorded so it can be restored on leaving.
    const bool cursor_was_hidden = ui.video.cursor_hidden;
    // The painted area's handle is closed on exit; 0 means nothing was opened.
    const int area = ui::paint_area(ui, 0, 0, ui::screen(ui).cols(), editor_rows(ui),
                                    ui::colour(ui, ui::kEditorDataColour));
    ui::show_cursor(ui);
    // bar is a local of this call, so run.bar is only valid inside the loop; bam_editor uses it to
    // redefine the keys.
    run.bar = &bar;
    for (;;) {
        // Clamping on every turn keeps row, top and position valid after commands change the row
        // count or the column.
        keep_row_shown(run);
        run.position = std::clamp(run.position, 0, column_width(run.column) - 1);
        draw_directory_screen(run);
        const std::uint16_t key = ui::wait_for_event(ui, -1);
        // A zero event only redraws; nothing is dispatched.
        if (key == 0) {
            continue;
        }
        if (handle_key(run, key) == Outcome::kLeave) {
            break;
        }
    }
    if (cursor_was_hidden) {
        ui::hide_cursor(ui);
    }
    if (area != 0) {
        ui::close_window(ui, area);
    }
}

}  // namespace vellum::editors
