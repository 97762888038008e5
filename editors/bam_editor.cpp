// The BAM editor's screen, keys, dialogs and leaving.
#include "editors/bam_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "editors/block_grid.h"
#include "editors/disk_editor_screen.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "loader/option_index.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/window.h"

namespace vellum::editors {

namespace pk = platform;

namespace {

// Status line row, taken from the shared block-grid layout so the status line lands where the grid
// code expects it.
constexpr int kStatusRow = kGridStatusRow;
// Paths longer than this are shown as "..." plus their last 27 characters, so the value, starting
// at column 6, ends before the "Mode:" label at column 37.
constexpr std::size_t kShownPath = 30;
// Plain '+' and '-' keys work as well as the keypad ones, through each command's extra keys.
constexpr uint16_t kPlainPlus = '+';
constexpr uint16_t kPlainMinus = '-';

// State of one editor session, passed to every handler. The references point at the caller's UI,
// request and image, so edits go straight into the image that will be written.
struct BamRun {
    ui::Ui& ui;
    BamEditorRequest& request;
    formats::DiskImage& image;
    BamCursor cursor;
    BamView view;
    // Set by any edit, even one that leaves a bit as it was; while it is set, leaving asks whether
    // to save.
    bool changed = false;
    // Set only after both the map write and the journal save succeed; it becomes the editor's
    // return value.
    bool written = false;
    // The map as read, for No at the save question.
    decltype(formats::DiskImage::bam) bam_as_read{};
    // Free count as read, restored together with bam_as_read when the user answers No.
    std::uint16_t free_as_read = 0;
};

// Maps the option index to a display character. bam_editor resets an index that is past its table
// before any drawing, and the display-set dialog only offers indexes within the table.
std::uint8_t used_char(ui::Ui& ui) {
    return kBamUsedCharacters[ui.options[loader::Option::BamUsedCharacter]];
}
std::uint8_t free_char(ui::Ui& ui) {
    return kBamFreeCharacters[ui.options[loader::Option::BamFreeCharacter]];
}

// Rows left for the grid after the fixed rows. The result is at least 1, so even a very short
// screen gets one grid row.
int grid_rows(ui::Ui& ui) {
    return std::max(1, editor_rows(ui) - kBamFixedRows);
}

// Formats one integer into a 32-byte buffer; snprintf truncates rather than overflows.
std::string printed(const char* pattern, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// Blanks the whole status row, then writes each label and value at fixed columns. For example, a
// 40-character path becomes "..." plus its last 27 characters, 30 in all.
void draw_status(BamRun& run) {
    ui::Ui& ui = run.ui;
    const std::uint8_t label = ui::colour(ui, ui::kEditorLabelColour);
    const std::uint8_t value = ui::colour(ui, ui::kEditorValueColour);
    const int cols = ui::screen(ui).cols();
    ui::put_string_at(ui, kStatusRow, 0, std::string(static_cast<std::size_t>(cols), ' '), label);
    std::string path = run.request.target.path();
    if (path.size() > kShownPath) {
        path = "..." + path.substr(path.size() - (kShownPath - 3));
    }
    ui::put_string_at(ui, kStatusRow, 0, "File:", label);
    ui::put_string_at(ui, kStatusRow, 6, path, value);
    ui::put_string_at(ui, kStatusRow, 37, "Mode:", label);
    ui::put_string_at(ui, kStatusRow, 43, run.request.target.read_only() ? "View" : "Edit", value);
    ui::put_string_at(ui, kStatusRow, 48, "Free:", label);
    ui::put_string_at(ui, kStatusRow, 54, printed("%-5u", run.image.blocks_free), value);
    ui::put_string_at(ui, kStatusRow, 60, "Trk:", label);
    ui::put_string_at(ui, kStatusRow, 65, printed("%-2d ", run.cursor.track), value);
    ui::put_string_at(ui, kStatusRow, 69, "Sec:", label);
    ui::put_string_at(ui, kStatusRow, 74, printed("%-2d ", run.cursor.sector), value);
}

// Clears every row from the tens row to the end of the editor area, then draws the grid. The
// legend uses the characters currently chosen. D81 images add an inaccessible-block marker, and
// also a sub-directory note when partition_depth is above zero. Each cell comes from bam_cell
// through the lambda.
void draw_grid(BamRun& run) {
    ui::Ui& ui = run.ui;
    const formats::DiskImage& image = run.image;
    const std::uint8_t data = ui::colour(ui, ui::kEditorDataColour);
    const std::string blank(static_cast<std::size_t>(ui::screen(ui).cols()), ' ');
    for (int r = kGridTensRow; r < editor_rows(ui); ++r) {
        ui::put_string_at(ui, r, 0, blank, data);
    }
    const std::uint8_t used = used_char(ui);
    const std::uint8_t free = free_char(ui);
    std::string legend = "(";
    legend += static_cast<char>(free);
    legend += ")-Free (";
    legend += static_cast<char>(used);
    legend += ")-Used";
    if (image.type == formats::kContainerD81) {
        legend += " (\xB0)-Inaccessible";
        if (image.partition_depth > 0) {
            legend += "  In Sub-Directory";
        }
    }
    draw_block_grid(ui, image, run.view, run.cursor, legend, [&](int track, int sector) {
        return bam_cell(image, track, sector, used, free);
    });
}

// The whole screen is redrawn in this order on every pass of the editor loop, after each key.
void draw_screen(BamRun& run) {
    draw_editor_title(run.ui, "Disk BAM Editor");
    draw_status(run);
    draw_grid(run);
}

void build_menus(ui::MenuTable& t);

// 'O' is the Ok button's answer; Enter accepts as well.
bool is_accept(std::uint16_t key) {
    return key == 'O' || key == pk::kKeyEnter;
}

// " Change Track ": 1 to 3, or 0.
int ask_track_operation(ui::Ui& ui) {
    // Returns 0 when the window cannot open or on Esc. A digit key returns that digit's value
    // whatever radio is selected. Ok or Enter returns the selected radio index plus one: with
    // "Clear all" (index 1) selected, Enter gives 2.
    const int h = ui::open_window_centred(ui, " Change Track ", 34, 9, ui::kKindInfo);
    if (h == 0) {
        return 0;
    }
    ui::print_text(ui, h, "\n" + centred_text("Select track operation..."));
    static constexpr std::array<const char*, 3> kEntries = {"Set all on ", "Clear all  ",
                                                            "Toggle bits"};
    std::uint8_t chosen = 0;
    ui::DialogBuilder b(ui, h);
    const int group = b.group();
    for (int i = 0; i < 3; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "%d -  %s", i + 1,
                      kEntries[static_cast<std::size_t>(i)]);
        b.radio(7, 3 + i, group, i, label, chosen, {.hotkey = static_cast<std::uint16_t>('1' + i)});
    }
    ui::window_of(ui, h)->dialog.hot_keys_answer = true;
    b.buttons(ui::ButtonSet::OkCancel, 0);
    // The run stops on Ok, Enter, Esc or one of the three digit hotkeys.
    const std::uint16_t answer = b.run_until({'O', pk::kKeyEnter, pk::kKeyEsc, '1', '2', '3'});
    ui::close_window(ui, h);
    if (answer == pk::kKeyEsc) {
        return 0;
    }
    return answer >= '1' && answer <= '3' ? answer - '0' : chosen + 1;
}

// Marks the session changed only when the shared dialog reports that it altered the image.
void set_blocks_free_dialog(BamRun& run) {
    if (editors::set_blocks_free_dialog(run.ui, run.image, run.request.options)) {
        run.changed = true;
    }
}

// The radios edit local copies of the two indexes. They are copied into the options only on Ok or
// Enter, so Cancel or Esc leaves the display unchanged. Both columns start on window row 3, one
// radio per table entry.
void display_set_dialog(BamRun& run) {
    ui::Ui& ui = run.ui;
    std::uint8_t used = ui.options[loader::Option::BamUsedCharacter];
    std::uint8_t free = ui.options[loader::Option::BamFreeCharacter];
    const int h = ui::open_window_centred(ui, " Choose BAM Display Set ", 34, 13, ui::kKindInfo);
    if (h == 0) {
        return;
    }
    const std::string heading =
        std::string("\n      ") + formats::kMarkup + "BUsed        Free" + formats::kMarkup + "B";
    ui::print_text(ui, h, heading);
    ui::DialogBuilder b(ui, h);
    const int used_group = b.group();
    for (std::size_t i = 0; i < kBamUsedCharacters.size(); ++i) {
        const std::string label =
            std::string("\"") + static_cast<char>(kBamUsedCharacters[i]) + "\"";
        b.radio(6, 3 + static_cast<int>(i), used_group, static_cast<int>(i), label, used);
    }
    const int free_group = b.group();
    for (std::size_t i = 0; i < kBamFreeCharacters.size(); ++i) {
        const std::string label =
            std::string("\"") + static_cast<char>(kBamFreeCharacters[i]) + "\"";
        b.radio(19, 3 + static_cast<int>(i), free_group, static_cast<int>(i), label, free);
    }
    const std::uint16_t answer = ui::ask_ok_cancel(ui, h, 0);
    ui::close_window(ui, h);
    if (is_accept(answer)) {
        ui.options[loader::Option::BamUsedCharacter] = used;
        ui.options[loader::Option::BamFreeCharacter] = free;
    }
}

// Writes the map through the journal; the failure message leaves the
// editor open with its changes.
bool save_bam(BamRun& run) {
    // Writes the map into the target's I/O, then commits it with save_changes. If the map write
    // fails, the pending changes are abandoned. Either failure shows a message and returns false,
    // so `changed` stays set and the next leave asks again.
    EditorTarget& target = run.request.target;
    if (formats::write_bam(target.io(), run.image, run.request.options) != 0) {
        target.abandon_changes();
        ui::file_message_box(run.ui, write_failed_text(), target.path());
        return false;
    }
    if (target.save_changes() != 0) {
        ui::file_message_box(run.ui, write_failed_text(), target.path());
        return false;
    }
    run.written = true;
    return true;
}

// True when the editor may leave.
bool may_leave(BamRun& run) {
    // Yes leaves only if the save succeeds. No restores the map and free count captured at start,
    // so the image keeps no unsaved edits. Cancel or any other answer stays.
    if (!run.changed) {
        return true;
    }
    const std::uint16_t answer = ask_titled(
        run.ui, " Save Changes ", "Save changes made to the BAM?", ui::ButtonSet::YesNoCancel, 0);
    if (answer == 'Y') {
        return save_bam(run);
    }
    if (answer == 'N') {
        run.image.bam = run.bam_as_read;
        run.image.blocks_free = run.free_as_read;
        return true;
    }
    return false;
}

enum class Outcome { kStay, kLeave };

using Handler = Outcome (*)(BamRun&, std::uint16_t key);

// Space toggles the bit under the cursor, keypad or plain '+' allocates it, and any other key
// frees it; only the keypad and plain '-' reach that last branch through the table.
Outcome change_bits(BamRun& run, std::uint16_t key) {
    const formats::DiskOptions& options = run.request.options;
    const int track = run.cursor.track;
    const int sector = run.cursor.sector;
    if (key == pk::kKeySpace) {
        formats::toggle_block(run.image, options, track, sector);
    } else if (key == pk::kKeyGreyPlus || key == kPlainPlus) {
        formats::allocate_block(run.image, options, track, sector);
    } else {
        formats::free_block(run.image, options, track, sector);
    }
    run.changed = true;
    return Outcome::kStay;
}

// Hands the chosen operation (1 to 3) to bam_track_operation together with the cursor's track and
// the current view. Choosing nothing leaves the image and the changed flag alone.
Outcome change_track(BamRun& run, std::uint16_t) {
    const int operation = ask_track_operation(run.ui);
    if (operation != 0) {
        bam_track_operation(run.image, run.request.options, run.cursor.track, run.view, operation);
        run.changed = true;
    }
    return Outcome::kStay;
}

// Stays in the editor whether or not the dialog changed anything.
Outcome blocks_free(BamRun& run, std::uint16_t) {
    set_blocks_free_dialog(run);
    return Outcome::kStay;
}

Outcome display_set(BamRun& run, std::uint16_t) {
    display_set_dialog(run);
    return Outcome::kStay;
}

Outcome help(BamRun& run, std::uint16_t) {
    ui::open_help(run.ui);
    return Outcome::kStay;
}

// Leaving happens only when may_leave agrees; a Cancel or a failed save keeps the editor running.
Outcome leave(BamRun& run, std::uint16_t) {
    return may_leave(run) ? Outcome::kLeave : Outcome::kStay;
}

// Menu numbers start at 1; kBamMenu and kMiscMenu follow as 2 and 3.
enum BamMenu : int { kFileMenu = 1, kBamMenu, kMiscMenu };

constexpr ui::HelpPlace kHelp = {kBamHelpTopic, 0};

// Title entries built by the shared disk-editor helper under the "Bam" name, all pointing at this
// editor's help topic.
constexpr std::array<ui::MenuTitle, 3> kMenus = disk_editor_menus("Bam", kHelp);

// Bits and blocks change only while the image may be written.
constexpr std::array<ui::CommandEntry<Handler>, 8> kCommands = {{
    disk_editor_quit<Handler>(leave, kHelp),
    {.command = pk::kKeyGreyMinus,
     .keys = {kPlainMinus},
     .fkey = {ui::kSetPlain, 7, "-", "Clear Bit"},
     .menu = ui::item(kBamMenu, "^Clear bit", "Keypad -"),
     .help = kHelp,
     .edits = true,
     .handler = change_bits},
    {.command = pk::kKeyGreyPlus,
     .keys = {kPlainPlus},
     .fkey = {ui::kSetPlain, 5, "+", "Set Bit"},
     .menu = ui::item(kBamMenu, "^Set bit", "Keypad +"),
     .help = kHelp,
     .edits = true,
     .handler = change_bits},
    {.command = pk::kKeySpace,
     .fkey = {ui::kSetPlain, 4, "Spc", "Toggle"},
     .menu = ui::item(kBamMenu, "^Toggle bit", "Spacebar"),
     .help = kHelp,
     .edits = true,
     .handler = change_bits},
    {.command = pk::kKeyF3,
     .fkey = {ui::kSetPlain, 3, "F3", "ChangTrack"},
     .menu = ui::item(kBamMenu, "s^Et/toggle track", "F3"),
     .help = kHelp,
     .edits = true,
     .handler = change_track},
    {.command = pk::kKeyF2,
     .fkey = {ui::kSetPlain, 2, "F2", "BlockFree"},
     .menu = ui::item(kBamMenu, "set ^Blocks free", "F2"),
     .help = kHelp,
     .edits = true,
     .handler = blocks_free},
    {.command = pk::kKeyF6,
     .fkey = {ui::kSetPlain, 6, "F6", "ChangeMap"},
     .menu = ui::item(kMiscMenu, "^Change display set", "F6"),
     .help = kHelp,
     .handler = display_set},
    {.command = pk::kKeyF1, .menu = ui::item(kMiscMenu, "^Help"), .help = kHelp, .handler = help},
}};

// Rebuilds the menu table from scratch using the titles and command entries. It is passed to
// chosen_command, so the menus are built when a menu or mouse event needs them.
void build_menus(ui::MenuTable& t) {
    ui::clear_menus(t);
    ui::build_command_menus(t, std::span<const ui::MenuTitle>(kMenus),
                            std::span<const ui::CommandEntry<Handler>>(kCommands));
}

// Cursor-movement keys are tried first. Menu and mouse events are turned into a command key and
// fed back through this function; a zero result stays. Any other key is looked up in the command
// table, which receives the read-only flag. A key with no entry is ignored.
Outcome handle_key(BamRun& run, std::uint16_t key) {
    if (bam_cursor_key(run.image, run.cursor, key)) {
        return Outcome::kStay;
    }
    if (key == pk::kEventMenuRequest || key == pk::kEventMouse) {
        const std::uint16_t chosen = chosen_command(run.ui, key, build_menus);
        return chosen != 0 ? handle_key(run, chosen) : Outcome::kStay;
    }
    const auto* entry = ui::find_command(std::span<const ui::CommandEntry<Handler>>(kCommands), key,
                                         run.request.target.read_only());
    return entry != nullptr ? entry->handler(run, key) : Outcome::kStay;
}

}  // namespace

// Summary of this editor's command table and menus under the name "BAM editor".
ui::CommandTableSummary bam_editor_commands() {
    return ui::summarize_commands("BAM editor",
                                  std::span<const ui::CommandEntry<Handler>>(kCommands),
                                  std::span<const ui::MenuTitle>(kMenus));
}

// The allowed range runs from 0 to max_blocks_free. The field is capped at 65535 because the value
// is 16-bit, so a maximum of 70000 gives a field range of 0 to 65535. Reset recounts through
// check_bam_counts and always reports a change. Ok with an unchanged value reports none.
bool set_blocks_free_dialog(ui::Ui& ui, formats::DiskImage& image,
                            const formats::DiskOptions& options) {
    const std::uint32_t most = max_blocks_free(image);
    const int h = ui::open_window_centred(ui, " Set Blocks Free ", 36, 8, ui::kKindInfo);
    if (h == 0) {
        return false;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Enter new value (0-%u)", most);
    ui::print_text(ui, h, "\n" + centred_text(text));
    std::uint16_t value = image.blocks_free;
    ui::DialogBuilder b(ui, h);
    b.number(14, 3, value, 0, static_cast<int>(std::min<std::uint32_t>(most, 65535)), 5);
    b.buttons({"Ok", "Cancel", "Reset"}, 0);
    const std::uint16_t answer = ui::run_dialog(ui, h);
    ui::close_window(ui, h);
    if (answer == 'R') {
        formats::check_bam_counts(image, true, options);
        return true;
    }
    if (is_accept(answer) && value != image.blocks_free) {
        set_blocks_free(image, value);
        return true;
    }
    return false;
}

// Sets the help topic and puts out-of-range display-character indexes back to 0. It hides the key
// bar when the grid does not fit, and snapshots the map and free count for a later No. It then
// loops drawing and handling keys until a handler leaves. Returns 1 when a save succeeded,
// otherwise 0.
int bam_editor(ui::Ui& ui, BamEditorRequest& request) {
    formats::DiskImage& image = request.target.image();
    ui.help.topic = kBamHelpTopic;
    ui.help.page = 0;
    // An index past its list starts at the first character.
    if (ui.options[loader::Option::BamUsedCharacter] >= kBamUsedCharacters.size()) {
        ui.options[loader::Option::BamUsedCharacter] = 0;
    }
    if (ui.options[loader::Option::BamFreeCharacter] >= kBamFreeCharacters.size()) {
        ui.options[loader::Option::BamFreeCharacter] = 0;
    }
    EditorKeyBar bar(ui, std::span<const ui::CommandEntry<Handler>>(kCommands),
                     request.target.read_only());
    if (!bam_grid_fits(image, editor_rows(ui))) {
        bar.hide();
    }
    BamRun run{ui, request, image, BamCursor{}, BamView{}};
    run.bam_as_read = image.bam;
    run.free_as_read = image.blocks_free;
    // The track is clamped to 1..tracks, and to at least 1 even with zero tracks: a start track of
    // 0 becomes 1, and 99 on a 35-track image becomes 35.
    run.cursor.track = std::clamp(request.start_track, 1, std::max<int>(1, image.tracks));
    run.cursor.sector = request.start_sector;
    // sectors_per_track is indexed by track number. A start sector past the chosen track's count
    // falls back to sector 0.
    if (run.cursor.sector >= image.sectors_per_track[static_cast<std::size_t>(run.cursor.track)]) {
        run.cursor.sector = 0;
    }
    const int area = ui::paint_area(ui, 0, 0, ui::screen(ui).cols(), editor_rows(ui),
                                    ui::colour(ui, ui::kEditorDataColour));
    for (;;) {
        // The view is worked out again each pass from the cursor's sector and the rows available,
        // so the grid scrolls to keep the cursor shown.
        run.view = bam_view_for(image, grid_rows(ui), run.cursor.sector);
        draw_screen(run);
        const std::uint16_t key = ui::wait_for_event(ui, -1);
        // An event value of 0 carries no key; the loop waits again without redrawing.
        if (key == 0) {
            continue;
        }
        if (handle_key(run, key) == Outcome::kLeave) {
            break;
        }
        // Restored after every key because help or a dialog may have changed the topic.
        ui.help.topic = kBamHelpTopic;
        ui.help.page = 0;
    }
    if (area != 0) {
        ui::close_window(ui, area);
    }
    return run.written ? 1 : 0;
}

}  // namespace vellum::editors
