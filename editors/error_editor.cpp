// The error-byte editor's run: the append question, the grid of error
// bytes, its keys and menus, removing the block and the save question.
#include "editors/error_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "editors/bam_editor.h"
#include "editors/block_grid.h"
#include "editors/disk_editor_screen.h"
#include "editors/error_editor_block.h"
#include "editors/sector_editor.h"
#include "formats/container_type.h"
#include "formats/disk_directory.h"
#include "platform/key_codes.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/window.h"

namespace vellum::editors {

namespace pk = platform;
namespace fm = formats;

namespace {

// The sector editor's topic, whose Alt-E leads here; page 1 is this editor's.
constexpr int kErrorHelpTopic = kSectorHelpTopic;
constexpr int kErrorHelpPage = 1;

// Shares the status row used by the block grid layout.
constexpr int kStatusRow = kGridStatusRow;
constexpr std::size_t kShownPath = 30;
constexpr int kInfoDuration = 300;

// State of one editor run. changed marks unsaved edits to error_map; written records that the file
// itself was altered (append, save or remove) and becomes the return value; map_as_read is the map
// at the last read or save, and it is restored when the user declines to save.
struct ErrorRun {
    ui::Ui& ui;
    EditorTarget& target;
    fm::DiskImage& image;
    BamCursor cursor;
    BamView view;
    bool changed = false;
    bool written = false;
    decltype(fm::DiskImage::error_map) map_as_read{};
};

// Formats one int into a 32-byte buffer; snprintf truncates anything longer.
std::string printed(const char* pattern, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Rows left for the grid after the editor's fixed rows, never fewer than 1.
int grid_rows(ui::Ui& ui) {
    return std::max(1, editor_rows(ui) - kBamFixedRows);
}

std::size_t map_index(const ErrorRun& run) {
    return static_cast<std::size_t>(
        fm::block_index(run.image, run.cursor.track, run.cursor.sector));
}

// The block index is clamped to the last map element, so the byte under the cursor always refers
// to an element inside error_map.
std::uint8_t& current_byte(ErrorRun& run) {
    return run.image.error_map[std::min(map_index(run), run.image.error_map.size() - 1)];
}

// Blanks the whole row in the label colour, then writes each field at a fixed column: File at 0,
// Mode at 37, Err at 48, Trk at 60, Sec at 69.
void draw_status(ErrorRun& run) {
    ui::Ui& ui = run.ui;
    const std::uint8_t label = ui::colour(ui, ui::kEditorLabelColour);
    const std::uint8_t value = ui::colour(ui, ui::kEditorValueColour);
    const int cols = ui::screen(ui).cols();
    ui::put_string_at(ui, kStatusRow, 0, std::string(static_cast<std::size_t>(cols), ' '), label);
    std::string path = run.target.path();
    // Long paths keep their tail: a 40-character path becomes "..." plus its last 27 characters,
    // 30 in all, ending before the Mode field.
    if (path.size() > kShownPath) {
        path = "..." + path.substr(path.size() - (kShownPath - 3));
    }
    ui::put_string_at(ui, kStatusRow, 0, "File:", label);
    ui::put_string_at(ui, kStatusRow, 6, path, value);
    ui::put_string_at(ui, kStatusRow, 37, "Mode:", label);
    ui::put_string_at(ui, kStatusRow, 43, run.target.read_only() ? "View" : "Edit", value);
    ui::put_string_at(ui, kStatusRow, 48, "Err:", label);
    ui::put_string_at(ui, kStatusRow, 53, printed("%-3d", current_byte(run)), value);
    ui::put_string_at(ui, kStatusRow, 60, "Trk:", label);
    ui::put_string_at(ui, kStatusRow, 65, printed("%-2d ", run.cursor.track), value);
    ui::put_string_at(ui, kStatusRow, 69, "Sec:", label);
    ui::put_string_at(ui, kStatusRow, 74, printed("%-2d ", run.cursor.sector), value);
}

void draw_grid(ErrorRun& run) {
    const fm::DiskImage& image = run.image;
    draw_block_grid(
        run.ui, image, run.view, run.cursor, "(\xFA) OK (0-9,F) Bad",
        [&image](int track, int sector) -> std::uint8_t {
            if (sector >= image.sectors_per_track[static_cast<std::size_t>(track)]) {
                return ' ';
            }
            const auto index = static_cast<std::size_t>(fm::block_index(image, track, sector));
            return error_character(index < image.error_map.size() ? image.error_map[index] : 0);
        });
}

void say_with_path(ErrorRun& run, const std::string& text) {
    ui::file_message_box(run.ui, text, run.target.path());
}

// Appending is one journaled step: a failed write or check puts the old
// size back.
bool append_block(ErrorRun& run) {
    // The map is copied first, so a failed write or check puts it back and clears error_bytes,
    // leaving the image as having no error block.
    const auto kept_map = run.image.error_map;
    const bool ok =
        append_error_block(run.target.io(), run.image) == 0 && run.target.save_changes() == 0;
    if (!ok) {
        run.target.abandon_changes();
        run.image.error_map = kept_map;
        run.image.error_bytes = false;
        say_with_path(run, centred_text("Can't append error bytes because\nan I/O error has "
                                        "occurred!"));
        return false;
    }
    run.written = true;
    return true;
}

bool save_block(ErrorRun& run) {
    // On failure the journal's writes are dropped, but the edited map and the changed flag stay,
    // so the user can try again or leave without saving.
    if (write_error_block(run.target.io(), run.image) != 0 || run.target.save_changes() != 0) {
        run.target.abandon_changes();
        ui::file_message_box(run.ui, write_failed_text(), run.target.path());
        return false;
    }
    run.changed = false;
    run.written = true;
    // The saved map becomes the new baseline that answering 'N' at exit returns to.
    run.map_as_read = run.image.error_map;
    ui::info_box(run.ui, "\n" + centred_text("Error block saved."), kInfoDuration);
    return true;
}

// F3; true when the block went and the editor ends.
bool remove_block(ErrorRun& run) {
    if (ask_titled(run.ui, " Remove Error Info ", "Remove error info from this file?",
                   ui::ButtonSet::YesNo, 0) != 'Y') {
        return false;
    }
    // On failure error_bytes is set back to true, because the block is still in the file.
    if (remove_error_block(run.target.io(), run.image) != 0 || run.target.save_changes() != 0) {
        run.target.abandon_changes();
        run.image.error_bytes = true;
        say_with_path(run, centred_text("Unable to remove error bytes!"));
        return false;
    }
    run.written = true;
    run.changed = false;
    ui::info_box(run.ui, "\n" + centred_text("Error info removed."), kInfoDuration);
    return true;
}

// With no changes the editor leaves at once. 'Y' leaves only if the save succeeds, 'N' puts the
// map back to map_as_read, and Cancel or any other answer stays in the editor.
bool may_leave(ErrorRun& run) {
    if (!run.changed) {
        return true;
    }
    const std::uint16_t answer =
        ask_titled(run.ui, " Save Changes ", "Save changes made to the Error Block?",
                   ui::ButtonSet::YesNoCancel, 0, 48);
    if (answer == 'Y') {
        return save_block(run);
    }
    if (answer == 'N') {
        run.image.error_map = run.map_as_read;
        return true;
    }
    return false;
}

// changed is only set when the value actually differs, so setting the byte to the value it already
// has marks nothing.
void set_byte(ErrorRun& run, std::uint8_t value) {
    std::uint8_t& byte = current_byte(run);
    if (byte != value) {
        byte = value;
        run.changed = true;
    }
}

enum class Outcome { kStay, kLeave };

using Handler = Outcome (*)(ErrorRun&, std::uint16_t key);

// A key that sets the byte under the cursor; plain "+" and "-" act as the
// keypad keys.
Outcome edit_byte(ErrorRun& run, std::uint16_t key) {
    // Only the key's low byte is examined. A key that error_value_for_key does not recognise
    // leaves the byte unchanged.
    const auto c = static_cast<std::uint8_t>(key & 0xFF);
    std::uint8_t value = 0;
    if (c == '+') {
        set_byte(run, next_error_value(current_byte(run)));
    } else if (c == '-') {
        set_byte(run, previous_error_value(current_byte(run)));
    } else if (error_value_for_key(c, value)) {
        set_byte(run, value);
    }
    return Outcome::kStay;
}

Outcome remove(ErrorRun& run, std::uint16_t) {
    return remove_block(run) ? Outcome::kLeave : Outcome::kStay;
}

Outcome leave(ErrorRun& run, std::uint16_t) {
    return may_leave(run) ? Outcome::kLeave : Outcome::kStay;
}

Outcome help(ErrorRun& run, std::uint16_t) {
    ui::open_help(run.ui);
    return Outcome::kStay;
}

// Menu ids start at 1 and follow the order of the titles built by disk_editor_menus.
enum ErrorMenu : int { kFileMenu = 1, kErrorsMenu, kMiscMenu };

constexpr ui::HelpPlace kHelp = {kErrorHelpTopic, kErrorHelpPage};

constexpr std::array<ui::MenuTitle, 3> kMenus = disk_editor_menus("Errors", kHelp);

// Error bytes change only while the image may be written.
constexpr std::array<ui::CommandEntry<Handler>, 17> kCommands = {{
    {.command = pk::kKeyF3,
     .fkey = {ui::kSetPlain, 3, "F3", "RemoveErrs"},
     .menu = ui::item(kFileMenu, "^Remove error info", "F3"),
     .help = kHelp,
     .edits = true,
     .handler = remove},
    disk_editor_quit<Handler>(leave, kHelp),
    {.command = pk::kKeySpace,
     .fkey = {ui::kSetPlain, 4, "SPC", "ClearError"},
     .menu = ui::item(kErrorsMenu, "^Clear error", "Spacebar"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '0',
     .menu = ui::item(kErrorsMenu, "Set error 2^0", "0"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '1',
     .menu = ui::item(kErrorsMenu, "Set error 2^1", "1"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '2',
     .menu = ui::item(kErrorsMenu, "Set error 2^2", "2"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '3',
     .menu = ui::item(kErrorsMenu, "Set error 2^3", "3"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '4',
     .menu = ui::item(kErrorsMenu, "Set error 2^4", "4"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '5',
     .menu = ui::item(kErrorsMenu, "Set error 2^5", "5"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '6',
     .menu = ui::item(kErrorsMenu, "Set error 2^6", "6"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '7',
     .menu = ui::item(kErrorsMenu, "Set error 2^7", "7"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '8',
     .menu = ui::item(kErrorsMenu, "Set error 2^8", "8"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = '9',
     .menu = ui::item(kErrorsMenu, "Set error 2^9", "9"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = 'F',
     .menu = ui::item(kErrorsMenu, "Set error 74(^F)", "F"),
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = pk::kKeyGreyPlus,
     .fkey = {ui::kSetPlain, 5, "+", "IncrError#"},
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = pk::kKeyGreyMinus,
     .fkey = {ui::kSetPlain, 6, "-", "DecrError#"},
     .help = kHelp,
     .edits = true,
     .handler = edit_byte},
    {.command = pk::kKeyF1,
     .menu = ui::item(kMiscMenu, "^Help", "F1"),
     .help = kHelp,
     .handler = help},
}};

// The command table viewed as a span, which serves lookups, menu building and the command summary.
constexpr std::span<const ui::CommandEntry<Handler>> kTable = kCommands;

// Menus are cleared and rebuilt from the table each time a menu or mouse event asks for a command.
void build_menus(ui::MenuTable& t) {
    ui::clear_menus(t);
    ui::build_command_menus(t, std::span<const ui::MenuTitle>(kMenus), kTable);
}

Outcome handle_key(ErrorRun& run, std::uint16_t key) {
    const bool view = run.target.read_only();
    // Cursor movement is tried first, so a movement key never reaches the command table.
    if (bam_cursor_key(run.image, run.cursor, key)) {
        return Outcome::kStay;
    }
    if (key == pk::kEventMenuRequest || key == pk::kEventMouse) {
        const std::uint16_t chosen = chosen_command(run.ui, key, build_menus);
        // A chosen command is handled as if its key had been pressed; 0 means nothing was picked.
        return chosen != 0 ? handle_key(run, chosen) : Outcome::kStay;
    }
    // The lookup is given the view flag along with the key.
    if (const auto* entry = ui::find_command(kTable, key, view); entry != nullptr) {
        return entry->handler(run, key);
    }
    // Keys of no command that still name a value (lower-case "f", "+", "-").
    return view ? Outcome::kStay : edit_byte(run, key);
}

}  // namespace

// Summarises the same table and menu titles the editor itself runs on.
ui::CommandTableSummary error_editor_commands() {
    return ui::summarize_commands("error byte editor", kTable,
                                  std::span<const ui::MenuTitle>(kMenus));
}

int error_editor(ui::Ui& ui, EditorTarget& target, int start_track, int start_sector) {
    fm::DiskImage& image = target.image();
    // Any image with a nonzero header size is refused before the error map is read.
    if (image.header_size != 0) {
        ui::attention_box(ui, centred_text("X64's have no error bytes to edit."));
        return 0;
    }
    ui.help.topic = kErrorHelpTopic;
    ui.help.page = kErrorHelpPage;
    ErrorRun run{ui, target, image, BamCursor{}, BamView{}};
    // The map is read before deciding whether an error block exists.
    fm::read_error_map(target.io(), image);
    if (!image.error_bytes) {
        // With no error block, a write-protected file ends the editor, since the only way on is
        // appending one.
        if (target.read_only()) {
            ui::attention_box(ui,
                              centred_text("Can't add error bytes. This file is write-protected."));
            return 0;
        }
        if (ask_titled(ui, " Edit Error Bytes ",
                       "File has no error bytes appended.\nAppend error byte information?",
                       ui::ButtonSet::YesNo, 0) != 'Y') {
            return 0;
        }
        // A failed append has already told the user and restored the image, so the editor ends
        // with 0.
        if (!append_block(run)) {
            return 0;
        }
    }
    run.map_as_read = image.error_map;
    // The start track is clamped to between 1 and the image's track count (a start of 40 on a
    // 35-track image gives 35). A sector beyond that track's count falls back to 0.
    run.cursor.track = std::clamp(start_track, 1, std::max<int>(1, image.tracks));
    run.cursor.sector = start_sector;
    if (run.cursor.sector >= image.sectors_per_track[static_cast<std::size_t>(run.cursor.track)]) {
        run.cursor.sector = 0;
    }
    EditorKeyBar bar(ui, kTable, target.read_only());
    // The key bar is hidden when the grid would not fit in the editor's rows.
    if (!bam_grid_fits(image, editor_rows(ui))) {
        bar.hide();
    }
    const int area = ui::paint_area(ui, 0, 0, ui::screen(ui).cols(), editor_rows(ui),
                                    ui::colour(ui, ui::kEditorDataColour));
    for (;;) {
        // The view is recomputed on every pass from the cursor's sector, so scrolling follows the
        // cursor.
        run.view = bam_view_for(image, grid_rows(ui), run.cursor.sector);
        draw_editor_title(ui, "Disk Error Byte Editor");
        draw_status(run);
        draw_grid(run);
        const std::uint16_t key = ui::wait_for_event(ui, -1);
        // A zero event just redraws the screen.
        if (key == 0) {
            continue;
        }
        if (handle_key(run, key) == Outcome::kLeave) {
            break;
        }
        // Help is set back to this editor's page after every key, since handlers such as the help
        // command may change it.
        ui.help.topic = kErrorHelpTopic;
        ui.help.page = kErrorHelpPage;
    }
    if (area != 0) {
        ui::close_window(ui, area);
    }
    // Answers 1 whenever the file was written during the run, even if the block was later removed.
    return run.written ? 1 : 0;
}

}  // namespace vellum::editors
