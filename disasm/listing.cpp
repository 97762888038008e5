/*
 * The listing screen of the disassembler and the session commands behind it. draw_listing runs a
 * screen-mode LineGenerator from s.top_offset and records each row's kind, offset, byte length,
 * address and target in s.shown, so that cursor moves, searches and jumps can map rows back to
 * file offsets. run_listing repeats draw, wait for an event and handle_key. Keys, menu choices,
 * mouse clicks and pop-up choices all end in a lookup of the same command tables. Handlers only
 * change s.top_offset, s.cursor_row or the project, and the next draw rebuilds s.shown from them.
 * Label, table, comment and most other commands first pass require_configured.
 */
#include "disasm/listing.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "disasm/overview.h"
#include "disasm/session.h"
#include "disasm/source_output.h"
#include "platform/key_codes.h"
#include "ui/commands.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::disasm {

namespace pk = platform;

// Shown by require_configured when a command needs the starting address and the project has none
// yet.
const char* const kNotConfiguredText =
    "\xF7"
    "CYou must enter the \xF7"
    "Bprogram starting address\xF7"
    "B in the\n"
    "Config window (\xF7"
    "Buse ALT-F11\xF7"
    "B) before doing anything else!";

namespace {

// Screen rows 0 to 3 hold the title (draw_listing) and the two status lines and the column header
// (status_lines), so listing row r sits at screen row r + 4, and mouse rows are shifted back by
// the same amount.
constexpr int kFirstListingRow = 4;
constexpr int kAreaColour = ui::kEditorDataColour;
// Every help place made by page() is in this topic; only the page number differs.
constexpr int kHelpTopic = 16;
// The most characters the search dialog accepts.
constexpr int kSearchLength = 50;

int screen_cols(Session& s) {
    return ui::screen(*s.ui).cols();
}
int screen_rows(Session& s) {
    return ui::screen(*s.ui).rows();
}

// Swaps the two colour nibbles: the low nibble becomes the high one and the low three bits of the
// high nibble become the low one, so bit 7 is dropped; for example 0x1E gives 0xE1 and 0x9F gives
// 0xF1.
std::uint8_t inverse(std::uint8_t attribute) {
    return static_cast<std::uint8_t>(((attribute & 0x0F) << 4) | ((attribute >> 4) & 0x07));
}

// Cuts longer text down to `width` or pads it with spaces; a negative width gives an empty string.
std::string padded(std::string text, int width) {
    text.resize(static_cast<std::size_t>(std::max(0, width)), ' ');
    return text;
}

// Only these rows stand for program bytes; blank, origin and end-of-file rows are skipped by the
// row lookups below and never matched by the search.
bool has_bytes(const RowInfo& row) {
    return row.kind == LineKind::kCode || row.kind == LineKind::kUnknown ||
           row.kind == LineKind::kTable;
}

// The first shown row whose bytes cover `offset`, else -1.
int row_covering(const Session& s, std::uint32_t offset) {
    // Each byte row covers the half-open range [offset, offset + length); a row at offset 0x10
    // with three bytes covers 0x10, 0x11 and 0x12.
    for (std::size_t r = 0; r < s.shown.size(); ++r) {
        const RowInfo& row = s.shown[r];
        if (has_bytes(row) && row.offset <= offset && offset < row.offset + row.length) {
            return static_cast<int>(r);
        }
    }
    return -1;
}

// Unlike row_covering this needs an exact start, so an offset inside an instruction or table row
// finds no row.
int row_starting(const Session& s, std::uint32_t offset) {
    for (std::size_t r = 0; r < s.shown.size(); ++r) {
        if (has_bytes(s.shown[r]) && s.shown[r].offset == offset) {
            return static_cast<int>(r);
        }
    }
    return -1;
}

// With nothing shown the listing's top offset stands in; otherwise cursor_row must index s.shown,
// which draw_listing keeps true by clamping it.
std::uint32_t cursor_offset(Session& s) {
    if (s.shown.empty()) {
        return s.top_offset;
    }
    return s.shown[static_cast<std::size_t>(s.cursor_row)].offset;
}

// Offsets at or past the program's end give 0 instead of being passed to offset_to_address.
std::uint16_t cursor_address(Session& s) {
    const std::uint32_t offset = cursor_offset(s);
    if (offset >= s.project.program.size()) {
        return 0;
    }
    return offset_to_address(s.project, offset).address;
}

// ensure_default_region runs before first_offset on every call, so callers never ask first_offset
// about a project without its default region.
std::uint32_t listing_first(Session& s) {
    ensure_default_region(s.project);
    return first_offset(s.project);
}

// Takes a signed value so callers can pass differences that go below zero; with the listing
// starting at 0, top 5 and 20 rows, 5 - 19 = -14 is clamped to 0.
void set_top(Session& s, long top) {
    const long first = static_cast<long>(listing_first(s));
    s.top_offset = static_cast<std::uint32_t>(std::max(first, top));
}

// Row 1 shows how far through the file the top is, a modified mark and the path, with the
// illegal-opcode and mode flags right-aligned; row 2 shows the cursor's address and offset and one
// mark per quick-jump slot; row 3 is the column header in inverse.
void status_lines(Session& s) {
    ui::Ui& u = *s.ui;
    const int cols = screen_cols(s);
    const std::uint8_t attr = ui::colour(u, ui::kEditorTitleColour);
    const std::uint32_t size = static_cast<std::uint32_t>(s.project.program.size());
    char text[160];
    // The percentage is top_offset * 100 / size in 64 bits, capped at 100 and taken as 100 for an
    // empty program; a top of 0x800 in 0x1000 bytes shows 50%.
    std::snprintf(text, sizeof text, "%3u%%%c File: %s",
                  size == 0 ? 100u
                            : static_cast<unsigned>(
                                  std::min<std::uint64_t>(100, s.top_offset * 100ull / size)),
                  s.project.modified ? '*' : ' ', s.program_path.c_str());
    std::string first = padded(text, cols);
    char right[64];
    std::snprintf(right, sizeof right, " Illegal Opcodes: %s  Mode: %-9s",
                  s.project.illegal ? "On " : "Off", s.view_only ? "View Only" : "Edit");
    // The right-hand text overwrites the tail of the padded line; on a screen narrower than that
    // text it is left out.
    const int right_at = cols - static_cast<int>(std::strlen(right));
    if (right_at > 0) {
        first.replace(static_cast<std::size_t>(right_at), std::strlen(right), right);
    }
    ui::put_string_at(u, 1, 0, first, attr);
    std::string quick;
    for (const QuickJump& q : s.quick) {
        // 0xFFFF marks an empty slot ('-'); any other offset shows '*'.
        quick.push_back(q.offset == 0xFFFF ? '-' : '*');
    }
    // Only the low 16 bits of the offset are printed.
    std::snprintf(text, sizeof text, "Cursor Addr/Offs: $%4.4X ($%4.4X)  QJ:%s", cursor_address(s),
                  cursor_offset(s) & 0xFFFFu, quick.c_str());
    std::string line = padded(text, cols);
    if (cols >= 2) {
        // The last two columns show whether the listing can scroll up (top past the listing's
        // start) and whether more_below found another line.
        line[static_cast<std::size_t>(cols - 2)] = s.top_offset > listing_first(s) ? '\x18' : ' ';
        line[static_cast<std::size_t>(cols - 1)] = s.more_below ? '\x19' : ' ';
    }
    ui::put_string_at(u, 2, 0, line, attr);
    ui::put_string_at(
        u, 3, 0,
        padded("Addr|Offs|Rg|Data    |Label   |Opcode                |Table Data/Comments", cols),
        inverse(ui::colour(u, kAreaColour)));
}

// Editing commands stop here until the project is configured; an empty operation does nothing.
void run_editing(Session& s, const SessionOperation& operation) {
    if (!require_configured(s)) {
        return;
    }
    if (operation) {
        operation(s);
    }
}

// The region editor works on a project not yet configured too.
void run_unconfigured(Session& s, const SessionOperation& operation) {
    if (operation) {
        operation(s);
    }
}

void move_up(Session& s) {
    if (s.cursor_row > 0) {
        --s.cursor_row;
        return;
    }
    const std::uint32_t first = listing_first(s);
    if (s.top_offset <= first) {
        return;
    }
    const std::uint32_t old_top = s.top_offset;
    set_top(s, static_cast<long>(old_top) - (s.rows - 1));
    draw_listing(s);
    const int row = row_covering(s, old_top - 1);
    s.cursor_row = std::max(0, row);
}

// At the bottom row the new top is the middle row's offset, so the page moves by about half a
// screen. Whenever end_shown is false draw_listing has filled all s.rows rows, so index rows / 2
// exists. The cursor then lands on the row holding the first byte after the old last row, else on
// the last row.
void move_down(Session& s) {
    if (s.cursor_row + 1 < static_cast<int>(s.shown.size())) {
        ++s.cursor_row;
        return;
    }
    if (s.end_shown || s.shown.empty()) {
        return;
    }
    const RowInfo last = s.shown.back();
    const std::uint32_t after = last.offset + last.length;
    s.top_offset = s.shown[static_cast<std::size_t>(s.rows / 2)].offset;
    draw_listing(s);
    const int row = row_covering(s, after);
    s.cursor_row = row < 0 ? static_cast<int>(s.shown.size()) - 1 : row;
}

// Moves the top back rows - 1 bytes; already at the start it only moves the cursor to row 0. The
// main loop redraws afterwards.
void page_up(Session& s) {
    if (s.top_offset > listing_first(s)) {
        set_top(s, static_cast<long>(s.top_offset) - (s.rows - 1));
    } else {
        s.cursor_row = 0;
    }
}

// The new top is the middle row's offset, with the index kept inside s.shown; once the end is
// shown the cursor goes to the last row instead.
void page_down(Session& s) {
    if (!s.end_shown && !s.shown.empty()) {
        s.top_offset = s.shown[static_cast<std::size_t>(
                                   std::min<int>(s.rows / 2, static_cast<int>(s.shown.size()) - 1))]
                           .offset;
    } else {
        s.cursor_row = static_cast<int>(s.shown.size()) - 1;
    }
}

// The top is set rows + 1 bytes before the program's end and clamped to the start; with a program
// of 0x1000 bytes and 20 rows it becomes 0xFEB. The redraw comes before the cursor move so the
// last row is counted from the new s.shown.
void to_end(Session& s) {
    const long size = static_cast<long>(s.project.program.size());
    set_top(s, size - (s.rows + 1));
    draw_listing(s);
    s.cursor_row = static_cast<int>(s.shown.size()) - 1;
}

// The offset is kept in 16 bits, and a slot holding 0xFFFF counts as empty everywhere else.
void quick_store(Session& s, int slot) {
    QuickJump& q = s.quick[static_cast<std::size_t>(slot)];
    q.offset = static_cast<std::uint16_t>(cursor_offset(s));
    q.address = cursor_address(s);
}

// Empty slots do nothing; last_quick remembers the slot for the cycling keys.
void quick_jump(Session& s, int slot) {
    const QuickJump& q = s.quick[static_cast<std::size_t>(slot)];
    if (q.offset == 0xFFFF) {
        return;
    }
    s.last_quick = slot;
    jump_to_offset(s, q.offset);
}

// Tries each slot after last_quick in `direction`, wrapping, and ends with last_quick itself at
// the final step. Adding 2 * kQuickJumpSlots keeps the value non-negative before the %. With ten
// slots and no slot used yet, forward starts from -1 and tries slot 0 first, backward starts from
// 0 and tries slot 9 first; from last_quick 0 backward, (0 - 1 + 20) % 10 = 9.
void quick_cycle(Session& s, int direction) {
    for (int step = 1; step <= kQuickJumpSlots; ++step) {
        const int slot = ((s.last_quick < 0 ? (direction > 0 ? -1 : 0) : s.last_quick) +
                          direction * step + 2 * kQuickJumpSlots) %
                         kQuickJumpSlots;
        if (s.quick[static_cast<std::size_t>(slot)].offset != 0xFFFF) {
            quick_jump(s, slot);
            return;
        }
    }
}

// The keys of the quick-jump slots in slot order: a digit jumps, Alt with
// the digit stores the cursor's place.
constexpr std::array<std::uint16_t, kQuickJumpSlots> kQuickJumpKeys = {'1', '2', '3', '4', '5',
                                                                       '6', '7', '8', '9', '0'};
constexpr std::array<std::uint16_t, kQuickJumpSlots> kQuickStoreKeys = {
    pk::kKeyAlt1, pk::kKeyAlt2, pk::kKeyAlt3, pk::kKeyAlt4, pk::kKeyAlt5,
    pk::kKeyAlt6, pk::kKeyAlt7, pk::kKeyAlt8, pk::kKeyAlt9, pk::kKeyAlt0};
// The slot's item text before its place is filled in.
constexpr std::array<std::string_view, kQuickJumpSlots> kQuickJumpTexts = {
    "^1", "^2", "^3", "^4", "^5", "^6", "^7", "^8", "^9", "^0"};

// Index of `key` in `keys`, or -1 when it is not there.
int slot_of(const std::array<std::uint16_t, kQuickJumpSlots>& keys, std::uint16_t key) {
    const auto* at = std::find(keys.begin(), keys.end(), key);
    return at == keys.end() ? -1 : static_cast<int>(at - keys.begin());
}

// The listing's commands; the key that ran one is only needed by the quick
// jumps.
using Handler = void (*)(Session&, std::uint16_t key);

// Each handler takes the key that ran it; only jump_to_slot and store_in_slot use it, to find
// their slot again.
void help(Session& s, std::uint16_t) {
    ui::open_help(*s.ui);
}
void open_region_editor(Session& s, std::uint16_t) {
    run_unconfigured(s, s.editing.region_editor);
}
void open_label_list(Session& s, std::uint16_t) {
    if (s.editing.label_list) {  // the list needs no configured project
        s.editing.label_list(s);
    }
}
// Asks about saving but keeps the listing open, whatever the answer.
void save_overview(Session& s, std::uint16_t) {
    save_or_leave(s, false);
}
// Same prompt as F4, but a saved or refused save ends the listing.
void quit(Session& s, std::uint16_t) {
    save_or_leave(s, true);
}
void set_source_label(Session& s, std::uint16_t) {
    run_editing(s, s.editing.set_source_label);
}
void set_dest_label(Session& s, std::uint16_t) {
    run_editing(s, s.editing.set_dest_label);
}
void set_source_table(Session& s, std::uint16_t) {
    run_editing(s, s.editing.set_source_table);
}
void set_dest_table(Session& s, std::uint16_t) {
    run_editing(s, s.editing.set_dest_table);
}
void delete_source_label(Session& s, std::uint16_t) {
    run_editing(s, s.editing.delete_source_label);
}
void delete_dest_label(Session& s, std::uint16_t) {
    run_editing(s, s.editing.delete_dest_label);
}
void delete_source_table(Session& s, std::uint16_t) {
    run_editing(s, s.editing.delete_source_table);
}
void delete_dest_table(Session& s, std::uint16_t) {
    run_editing(s, s.editing.delete_dest_table);
}
void open_comment_editor(Session& s, std::uint16_t) {
    run_editing(s, s.editing.comment_editor);
}
void go_to(Session& s, std::uint16_t) {
    goto_address(s);
}
// A negative jump_back means no jump has been made yet. jump_to_offset stores the cursor's offset
// before it moves, so pressing this twice goes back and forth between two places.
void jump_back(Session& s, std::uint16_t) {
    if (s.jump_back >= 0) {
        jump_to_offset(s, static_cast<std::uint32_t>(s.jump_back));
    }
}
void find_next(Session& s, std::uint16_t) {
    find_text(s, false);
}
void find_new(Session& s, std::uint16_t) {
    find_text(s, true);
}
void disassemble(Session& s, std::uint16_t) {
    disassemble_to_file(s);
}
void label_all(Session& s, std::uint16_t) {
    auto_label(s);
}
void configure(Session& s, std::uint16_t) {
    configuration_window(s, false);
}
void statistics(Session& s, std::uint16_t) {
    statistics_window(s);
}
void next_quick_jump(Session& s, std::uint16_t) {
    quick_cycle(s, 1);
}
void previous_quick_jump(Session& s, std::uint16_t) {
    quick_cycle(s, -1);
}
void jump_to_slot(Session& s, std::uint16_t key) {
    quick_jump(s, slot_of(kQuickJumpKeys, key));
}
void store_in_slot(Session& s, std::uint16_t key) {
    quick_store(s, slot_of(kQuickStoreKeys, key));
}

using Entry = ui::CommandEntry<Handler>;

// Menu numbers start at 1; build_menus finds the QuickJump menu at index kQuickJumpMenu - 1 of the
// built table.
enum ListingMenu : int {
    kFileMenu = 1,
    kEditMenu,
    kFindMenu,
    kSourceMenu,
    kDestMenu,
    kMiscMenu,
    kQuickJumpMenu
};

// Help pages of the listing's topic.
enum HelpPage : int {
    kPageListing = 0,
    kPageSetLabel = 1,
    kPageDeleteLabel = 3,
    kPageSetTable = 4,
    kPageDeleteTable = 5,
    kPageComment = 6,
    kPageRegions = 7,
    kPageAutoLabel = 8,
    kPageDisassemble = 9,
    kPageLabelEditor = 10,
    kPageStatistics = 11,
    kPageConfig = 12,
    kPageFileMenu = 14,
    kPageEditMenu = 15,
    kPageFindMenu = 16,
    kPageSourceMenu = 17,
    kPageDestMenu = 18,
    kPageMiscMenu = 19,
    kPageSourcePopup = 20,
    kPageDestPopup = 21,
    kPageSaveAndQuit = 26,
    kPageFind = 27,
    kPageGoto = 28,
    kPageQuickJump = 29,
};

// Pairs the listing's help topic with a page of it.
constexpr ui::HelpPlace page(int number) {
    return {kHelpTopic, number};
}

// Titles in ListingMenu order, File first.
constexpr std::array<ui::MenuTitle, 7> kMenus = {{
    {"File", page(kPageFileMenu)},
    {"Edit", page(kPageEditMenu)},
    {"Find", page(kPageFindMenu)},
    {"Source", page(kPageSourceMenu)},
    {"Dest", page(kPageDestMenu)},
    {"Misc", page(kPageMiscMenu)},
    {"QuickJump", page(kPageQuickJump)},
}};

// A digit jumps to its slot; the menu item starts as "^n", and build_menus appends the slot's
// place each time the menu bar opens.
constexpr Entry quick_jump_entry(int slot) {
    const auto i = static_cast<std::size_t>(slot);
    return {.command = kQuickJumpKeys[i],
            .menu = ui::item(kQuickJumpMenu, kQuickJumpTexts[i]),
            .help = page(kPageQuickJump),
            .handler = jump_to_slot};
}

// Storing has no menu item or function-key cell; it is reached only by its Alt-digit key.
constexpr Entry quick_store_entry(int slot) {
    return {.command = kQuickStoreKeys[static_cast<std::size_t>(slot)],
            .help = page(kPageQuickJump),
            .handler = store_in_slot};
}

// In menu order; the commands without a menu item follow.
constexpr std::array<Entry, 44> kCommands = {{
    {.command = pk::kKeyF4,
     .fkey = {ui::kSetPlain, 4, "F4", "SaveOvervw"},
     .menu = ui::item(kFileMenu, "^Save OVV", "F4"),
     .help = page(kPageSaveAndQuit),
     .handler = save_overview},
    {.command = pk::kKeyAltF2,
     .fkey = {ui::kSetAlt, 2, "F2", "Disassmble"},
     .menu = ui::item(kFileMenu, "^Disassemble", "Alt-F2"),
     .help = page(kPageDisassemble),
     .handler = disassemble},
    {.command = pk::kKeyF10,
     .keys = {pk::kKeyEsc},
     .fkey = {ui::kSetPlain, 10, "F10", "Quit"},
     .menu = ui::item(kFileMenu, "e^Xit", "F10").after_separator(),
     .help = page(kPageSaveAndQuit),
     .handler = quit},
    {.command = pk::kKeyF3,
     .fkey = {ui::kSetPlain, 3, "F3", "LabelEditr"},
     .menu = ui::item(kEditMenu, "^Label editor", "F3"),
     .help = page(kPageLabelEditor),
     .handler = open_label_list},
    {.command = pk::kKeyF2,
     .fkey = {ui::kSetPlain, 2, "F2", "RegionEdtr"},
     .menu = ui::item(kEditMenu, "^Region editor", "F2"),
     .help = page(kPageRegions),
     .handler = open_region_editor},
    {.command = pk::kKeyF11,
     .fkey = {ui::kSetPlain, 11, "F11", "Edit Other"},
     .menu = ui::item(kEditMenu, "^Comment editor", "F11"),
     .help = page(kPageComment),
     .handler = open_comment_editor},
    {.command = pk::kKeyF12,
     .fkey = {ui::kSetPlain, 12, "F12", "Find"},
     .menu = ui::item(kFindMenu, "^Find", "F12"),
     .help = page(kPageFind),
     .handler = find_next},
    {.command = pk::kKeyAltF12,
     .fkey = {ui::kSetAlt, 12, "F12", "FindNew"},
     .menu = ui::item(kFindMenu, "find ^New", "Alt-F12"),
     .help = page(kPageFind),
     .handler = find_new},
    {.command = pk::kKeyF5,
     .fkey = {ui::kSetPlain, 5, "F5", "SetSrcLabl"},
     .menu = ui::item(kSourceMenu, "^Set label", "F5"),
     .help = page(kPageSetLabel),
     .handler = set_source_label},
    {.command = pk::kKeyAltF5,
     .fkey = {ui::kSetAlt, 5, "F5", "ClrSrcLabl"},
     .menu = ui::item(kSourceMenu, "^Delete label", "Alt-F5"),
     .help = page(kPageDeleteLabel),
     .handler = delete_source_label},
    {.command = pk::kKeyF7,
     .fkey = {ui::kSetPlain, 7, "F7", "SetSrcTabl"},
     .menu = ui::item(kSourceMenu, "set ^Table", "F7").after_separator(),
     .help = page(kPageSetTable),
     .handler = set_source_table},
    {.command = pk::kKeyAltF7,
     .fkey = {ui::kSetAlt, 7, "F7", "ClrSrcTabl"},
     .menu = ui::item(kSourceMenu, "delete t^Able", "Alt-F7"),
     .help = page(kPageDeleteTable),
     .handler = delete_source_table},
    {.command = pk::kKeyF6,
     .fkey = {ui::kSetPlain, 6, "F6", "SetDesLabl"},
     .menu = ui::item(kDestMenu, "^Set label", "F6"),
     .help = page(kPageSetLabel),
     .handler = set_dest_label},
    {.command = pk::kKeyAltF6,
     .fkey = {ui::kSetAlt, 6, "F6", "ClrDesLabl"},
     .menu = ui::item(kDestMenu, "^Delete label", "Alt-F6"),
     .help = page(kPageDeleteLabel),
     .handler = delete_dest_label},
    {.command = pk::kKeyF8,
     .fkey = {ui::kSetPlain, 8, "F8", "SetDesTabl"},
     .menu = ui::item(kDestMenu, "set ^Table", "F8").after_separator(),
     .help = page(kPageSetTable),
     .handler = set_dest_table},
    {.command = pk::kKeyAltF8,
     .fkey = {ui::kSetAlt, 8, "F8", "ClrDesTabl"},
     .menu = ui::item(kDestMenu, "delete t^Able", "Alt-F8"),
     .help = page(kPageDeleteTable),
     .handler = delete_dest_table},
    {.command = pk::kKeyF9,
     .fkey = {ui::kSetPlain, 9, "F9", "Goto Addr"},
     .menu = ui::item(kMiscMenu, "^Goto address", "F9"),
     .help = page(kPageGoto),
     .handler = go_to},
    {.command = pk::kKeyAltF3,
     .fkey = {ui::kSetAlt, 3, "F3", "AutoLabel"},
     .menu = ui::item(kMiscMenu, "^Auto-label", "Alt-F3"),
     .help = page(kPageAutoLabel),
     .handler = label_all},
    {.command = pk::kKeyAltF11,
     .fkey = {ui::kSetAlt, 11, "F11", "Config"},
     .menu = ui::item(kMiscMenu, "^Config", "Alt-F11").after_separator(),
     .help = page(kPageConfig),
     .handler = configure},
    // The Alt-F10 cell reports Alt-I; the key Alt-F10 itself runs nothing.
    {.command = pk::kKeyAltI,
     .fkey = {ui::kSetAlt, 10, "F10", "Statistics"},
     .menu = ui::item(kMiscMenu, "^Memory useage", "Alt-I").after_separator(),
     .help = page(kPageStatistics),
     .handler = statistics},
    {.command = pk::kKeyF1,
     .fkey = {ui::kSetPlain, 1, "F1", "Help"},
     .menu = ui::item(kMiscMenu, "^Help", "F1").after_separator(),
     .help = page(kPageListing),
     .handler = help},
    quick_jump_entry(0),
    quick_jump_entry(1),
    quick_jump_entry(2),
    quick_jump_entry(3),
    quick_jump_entry(4),
    quick_jump_entry(5),
    quick_jump_entry(6),
    quick_jump_entry(7),
    quick_jump_entry(8),
    quick_jump_entry(9),
    quick_store_entry(0),
    quick_store_entry(1),
    quick_store_entry(2),
    quick_store_entry(3),
    quick_store_entry(4),
    quick_store_entry(5),
    quick_store_entry(6),
    quick_store_entry(7),
    quick_store_entry(8),
    quick_store_entry(9),
    {.command = pk::kKeyAltF9, .help = page(kPageGoto), .handler = jump_back},
    {.command = pk::kKeyGreyPlus,
     .keys = {pk::kKeyAltEquals},
     .help = page(kPageQuickJump),
     .handler = next_quick_jump},
    {.command = pk::kKeyGreyMinus,
     .keys = {pk::kKeyAltMinus},
     .help = page(kPageQuickJump),
     .handler = previous_quick_jump},
}};

// A pop-up is a single menu.
constexpr int kPopupMenu = 1;

// The right button's pop-ups on a row: the source side left of the operand
// column, the destination side right of it.
constexpr std::array<Entry, 7> kSourceOptions = {{
    {.command = pk::kKeyF5,
     .menu = ui::item(kPopupMenu, "add/edit ^Label", "F5"),
     .help = page(kPageSetLabel),
     .handler = set_source_label},
    {.command = pk::kKeyF7,
     .menu = ui::item(kPopupMenu, "add/edit ^Table", "F7"),
     .help = page(kPageSetTable),
     .handler = set_source_table},
    {.command = pk::kKeyF11,
     .menu = ui::item(kPopupMenu, "add/edit ^Comment", "F11"),
     .help = page(kPageComment),
     .handler = open_comment_editor},
    {.command = pk::kKeyF11,
     .menu = ui::item(kPopupMenu, "add/delete ^Sep line", "F11"),
     .help = page(kPageComment),
     .handler = open_comment_editor},
    {.command = pk::kKeyAltF5,
     .menu = ui::item(kPopupMenu, "^Delete label", "Alt-F5").after_separator(),
     .help = page(kPageDeleteLabel),
     .handler = delete_source_label},
    {.command = pk::kKeyAltF7,
     .menu = ui::item(kPopupMenu, "d^Elete table", "Alt-F7"),
     .help = page(kPageDeleteTable),
     .handler = delete_source_table},
    {.command = pk::kKeyF9,
     .menu = ui::item(kPopupMenu, "^Goto address", "F9").after_separator(),
     .help = page(kPageGoto),
     .handler = go_to},
}};

// Mirrors kSourceOptions with the destination's F6, F8, Alt-F6 and Alt-F8 commands; the comment
// and separator-line items run the same comment editor on both sides.
constexpr std::array<Entry, 7> kDestOptions = {{
    {.command = pk::kKeyF6,
     .menu = ui::item(kPopupMenu, "add/edit ^Label", "F6"),
     .help = page(kPageSetLabel),
     .handler = set_dest_label},
    {.command = pk::kKeyF8,
     .menu = ui::item(kPopupMenu, "add/edit ^Table", "F8"),
     .help = page(kPageSetTable),
     .handler = set_dest_table},
    {.command = pk::kKeyF11,
     .menu = ui::item(kPopupMenu, "add/edit ^Comment", "F11"),
     .help = page(kPageComment),
     .handler = open_comment_editor},
    {.command = pk::kKeyF11,
     .menu = ui::item(kPopupMenu, "add/delete ^Sep line", "F11"),
     .help = page(kPageComment),
     .handler = open_comment_editor},
    {.command = pk::kKeyAltF6,
     .menu = ui::item(kPopupMenu, "^Delete label", "Alt-F6").after_separator(),
     .help = page(kPageDeleteLabel),
     .handler = delete_dest_label},
    {.command = pk::kKeyAltF8,
     .menu = ui::item(kPopupMenu, "d^Elete table", "Alt-F8"),
     .help = page(kPageDeleteTable),
     .handler = delete_dest_table},
    {.command = pk::kKeyF9,
     .menu = ui::item(kPopupMenu, "^Goto address", "F9").after_separator(),
     .help = page(kPageGoto),
     .handler = go_to},
}};

// The listing's main table: key lookup in handle_key, the menu bar, the function-key bar and the
// F1 help place all come from it.
constexpr std::span<const Entry> kTable = kCommands;

// The pop-ups' titles; placed where the button went down.
constexpr ui::MenuTitle kSourceTitle = {"Source Options", page(kPageSourcePopup)};
constexpr ui::MenuTitle kDestTitle = {"Dest. Options", page(kPageDestPopup)};

// Rebuilt each time the menu bar opens, so each quick-jump item shows its slot's current address
// and offset as ": AAAA:OOOO" in hex, or ": -" when empty. Each item is mapped back to its slot
// through its key code, and the menu is laid out again because the texts grew.
void build_menus(Session& s, ui::MenuTable& t) {
    ui::clear_menus(t);
    ui::build_command_menus(t, std::span<const ui::MenuTitle>(kMenus), kTable);
    // Each quick-jump item shows its slot's address and offset.
    ui::Menu& quick = t.menus[static_cast<std::size_t>(kQuickJumpMenu - 1)];
    for (ui::MenuItem& item : quick.items) {
        const QuickJump& q = s.quick[static_cast<std::size_t>(slot_of(kQuickJumpKeys, item.code))];
        char place[32];
        if (q.offset == 0xFFFF) {
            std::snprintf(place, sizeof place, ": -");
        } else {
            std::snprintf(place, sizeof place, ": %4.4X:%4.4X", q.address, q.offset);
        }
        item.text += place;
    }
    ui::lay_out_menu(quick);
}

// The pop-up's title is placed at the click, and fit_popup moves it so it stays on the screen.
void build_popup(Session& s, ui::MenuTable& t, int col, int row, bool dest) {
    ui::clear_menus(t);
    ui::MenuTitle title = dest ? kDestTitle : kSourceTitle;
    title.col = col;
    title.row = row;
    ui::build_command_menus(t, std::span<const ui::MenuTitle>(&title, 1),
                            std::span<const Entry>(dest ? kDestOptions : kSourceOptions));
    ui::fit_popup(t.menus.front(), screen_cols(s), screen_rows(s));
}

// Returns a command code for handle_key, or 0 when the mouse only moved the cursor or hit nothing.
// Function-key bar clicks come first, a press on row 0 asks for the menu bar, and clicks outside
// the listed rows are ignored. A right click moves the cursor, redraws so the row shows as chosen,
// then opens the source pop-up for columns up to 30 or the destination pop-up past them.
std::uint16_t mouse_command(Session& s) {
    ui::Ui& u = *s.ui;
    const ui::MouseState& m = u.mouse;
    if (m.button == 1 && ui::mouse_on_function_key_bar(u)) {
        return ui::function_key_bar_click(u);
    }
    if (m.row == 0 && m.type == ui::kMousePress) {
        return pk::kEventMenuRequest;
    }
    const int row = m.row - kFirstListingRow;
    if (row < 0 || row >= static_cast<int>(s.shown.size())) {
        return 0;
    }
    if (m.button == 1 && (m.type == ui::kMousePress || m.type == ui::kMouseClick)) {
        s.cursor_row = row;
        return 0;
    }
    if (m.button == 2 && m.type == ui::kMouseClick) {
        s.cursor_row = row;
        draw_listing(s);
        ui::MenuTable table;
        build_popup(s, table, m.col, m.row, m.col > 30);
        return ui::run_menu_bar(u, table, ui::kMenuStartSide, 0, true);
    }
    return 0;
}

// The cursor keys; false for any other key.
bool move_cursor(Session& s, std::uint16_t key) {
    // Home goes to row 0 first and only a second Home on row 0 goes back to the listing's start.
    // End goes to the last row, and only from the last row while more remains does it jump to the
    // end.
    switch (key) {
        case pk::kKeyUp:
            move_up(s);
            return true;
        case pk::kKeyDown:
            move_down(s);
            return true;
        case pk::kKeyPgUp:
            page_up(s);
            return true;
        case pk::kKeyPgDn:
            page_down(s);
            return true;
        case pk::kKeyHome:
            if (s.cursor_row == 0 && s.top_offset > listing_first(s)) {
                s.top_offset = listing_first(s);
            }
            s.cursor_row = 0;
            return true;
        case pk::kKeyCtrlHome:
        case pk::kKeyCtrlPgUp:
            s.top_offset = listing_first(s);
            s.cursor_row = 0;
            return true;
        case pk::kKeyEnd:
            if (s.cursor_row + 1 == static_cast<int>(s.shown.size()) && !s.end_shown) {
                to_end(s);
            } else {
                s.cursor_row = static_cast<int>(s.shown.size()) - 1;
            }
            return true;
        case pk::kKeyCtrlEnd:
        case pk::kKeyCtrlPgDn:
            to_end(s);
            return true;
        default:
            return false;
    }
}

// Menu and mouse choices come back in as key codes and re-enter handle_key, so all three inputs
// share one dispatch. The checks against kEventMenuRequest and kEventMouse keep a choice from
// re-entering with the same event. The menu bar opens at the mouse when the mouse is on row 0 past
// column 0, else closed.
void handle_key(Session& s, std::uint16_t key) {
    ui::Ui& u = *s.ui;
    if (move_cursor(s, key)) {
        return;
    }
    if (key == pk::kEventMenuRequest) {
        ui::MenuTable table;
        build_menus(s, table);
        const std::uint16_t chosen = ui::run_menu_bar(
            u, table,
            u.mouse.row == 0 && u.mouse.col != 0 ? ui::kMenuStartAtMouse : ui::kMenuStartClosed, 0,
            false);
        if (chosen != 0 && chosen != pk::kEventMenuRequest) {
            handle_key(s, chosen);
        }
        return;
    }
    if (key == pk::kEventMouse) {
        const std::uint16_t code = mouse_command(s);
        if (code != 0 && code != pk::kEventMouse) {
            handle_key(s, code);
        }
        return;
    }
    if (const Entry* entry = ui::find_command(kTable, key)) {
        entry->handler(s, key);
    }
}

}  // namespace

// Summaries of the three command tables; both pop-up summaries use the source pop-up's title.
std::vector<ui::CommandTableSummary> listing_commands() {
    const ui::MenuTitle popup[] = {kSourceTitle};
    return {
        ui::summarize_commands("listing", kTable, std::span<const ui::MenuTitle>(kMenus)),
        ui::summarize_commands("listing source pop-up", std::span<const Entry>(kSourceOptions),
                               std::span<const ui::MenuTitle>(popup)),
        ui::summarize_commands("listing destination pop-up", std::span<const Entry>(kDestOptions),
                               std::span<const ui::MenuTitle>(popup)),
    };
}

std::uint8_t& option(Session& s, int index) {
    return s.options[index];
}

// Copies the numbered option bytes into the project. Choices are capped (output format and line
// ending at 2, style and dialect at 3, so a stored 5 for the format becomes 2), and flags become 0
// or 1.
void load_options(Session& s) {
    DisasmOptions& o = s.project.options;
    o.output_format = std::min<int>(option(s, 104), 2);
    o.start_line = option(s, 105);
    o.increment = option(s, 106);
    o.origin_star = option(s, 107) != 0 ? 1 : 0;
    o.text_dot_text = option(s, 108) != 0 ? 1 : 0;
    o.auto_rom = option(s, 113) != 0 ? 1 : 0;
    o.short_rom = option(s, 114) != 0 ? 1 : 0;
    o.line_ending = std::min<int>(option(s, 133), 2);
    o.style = std::min<int>(option(s, 134), 3);
    o.dialect = std::min<int>(option(s, kDialectOption), 3);
    o.show_lowercase = option(s, kShowLowercaseOption) != 0 ? 1 : 0;
}

// Writes the same project options back into their option bytes.
void store_options(Session& s) {
    const DisasmOptions& o = s.project.options;
    option(s, 104) = static_cast<std::uint8_t>(o.output_format);
    option(s, 105) = static_cast<std::uint8_t>(o.start_line);
    option(s, 106) = static_cast<std::uint8_t>(o.increment);
    option(s, 107) = static_cast<std::uint8_t>(o.origin_star);
    option(s, 108) = static_cast<std::uint8_t>(o.text_dot_text);
    option(s, 113) = static_cast<std::uint8_t>(o.auto_rom);
    option(s, 114) = static_cast<std::uint8_t>(o.short_rom);
    option(s, 133) = static_cast<std::uint8_t>(o.line_ending);
    option(s, 134) = static_cast<std::uint8_t>(o.style);
    option(s, kDialectOption) = static_cast<std::uint8_t>(o.dialect);
}

bool require_configured(Session& s) {
    if (s.project.configured) {
        return true;
    }
    ui::attention_box(*s.ui, kNotConfiguredText);
    return false;
}

// Null when the cursor is outside s.shown or on an origin, blank or end-of-file row; code, unknown
// and table rows qualify.
const RowInfo* cursor_address_row(const Session& s) {
    if (s.cursor_row < 0 || s.cursor_row >= static_cast<int>(s.shown.size())) {
        return nullptr;
    }
    const RowInfo& row = s.shown[static_cast<std::size_t>(s.cursor_row)];
    if (row.kind == LineKind::kOrigin || row.kind == LineKind::kBlank ||
        row.kind == LineKind::kEndOfFile) {
        return nullptr;
    }
    return &row;
}

// The destination side needs a row with a target and gives the target; the source side gives the
// row's own address. On false `address` is left unchanged.
bool cursor_row_address(const Session& s, bool destination, std::uint16_t& address) {
    const RowInfo* row = cursor_address_row(s);
    if (row == nullptr || (destination && !row->has_target)) {
        return false;
    }
    address = destination ? row->target : row->address;
    return true;
}

// The only place that rebuilds s.shown. The row count is the screen height less the four header
// rows and the key bar, but at least 1. Lines are taken until the rows are full or the end-of-file
// line has been given.
void draw_listing(Session& s) {
    ui::Ui& u = *s.ui;
    const int cols = screen_cols(s);
    s.rows = std::max(1, screen_rows(s) - kFirstListingRow - kKeyBarRows);
    const std::uint8_t area = ui::colour(u, kAreaColour);
    const std::uint8_t title = ui::colour(u, ui::kEditorTitleColour);
    std::string heading = "Disassemble 6502 (beta)";
    std::string top(static_cast<std::size_t>(cols), ' ');
    // Centres the heading: on 80 columns the 23-character heading starts at column (80 - 23) / 2 =
    // 28.
    const int at = std::max(0, (cols - static_cast<int>(heading.size())) / 2);
    top.replace(static_cast<std::size_t>(at),
                std::min<std::size_t>(heading.size(), static_cast<std::size_t>(cols)), heading);
    // On a screen narrower than the heading, replace leaves the string longer than cols; this cuts
    // it back.
    top.resize(static_cast<std::size_t>(cols));
    ui::put_string_at(u, 0, 0, top, title);
    LineGenerator generator(s.project, LineMode::kScreen);
    generator.start(s.top_offset);
    s.shown.clear();
    s.end_shown = false;
    Line line;
    std::vector<std::string> texts;
    while (static_cast<int>(s.shown.size()) < s.rows && generator.next_line(line)) {
        RowInfo row;
        row.kind = line.kind;
        row.offset = line.offset;
        row.length = static_cast<std::uint32_t>(line.bytes.size());
        row.address = line.address;
        row.region = line.region_number;
        row.has_target = line.has_target;
        row.target = line.target;
        row.label_kind = line.label_kind;
        s.shown.push_back(row);
        texts.push_back(screen_row_text(line, cols));
        if (line.kind == LineKind::kEndOfFile) {
            s.end_shown = true;
        }
    }
    Line peek;
    // One more line is asked for only when the end is not yet on screen; next_line gives false
    // once the end-of-file line has gone, so more_below is false at the end.
    s.more_below = !s.end_shown && generator.next_line(peek);
    if (s.shown.empty()) {
        s.cursor_row = 0;
    } else {
        // Keeps the cursor on a row that still exists after the listing got shorter; an empty
        // listing puts it on row 0.
        s.cursor_row = std::min(s.cursor_row, static_cast<int>(s.shown.size()) - 1);
    }
    // Every listing row is written, padded or blank past the last line, so rows from an earlier,
    // longer draw are cleared; the cursor row is drawn inverse.
    for (int r = 0; r < s.rows; ++r) {
        const std::string text =
            r < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(r)] : "";
        ui::put_string_at(u, kFirstListingRow + r, 0, padded(text, cols),
                          r == s.cursor_row ? inverse(area) : area);
    }
    // Drawn last because it reads the cursor offset and more_below set above.
    status_lines(s);
}

// Saves the cursor's offset for jump_back, then sets the top rows / 2 bytes before the target (or
// at the target when it is closer than that to 0) so the target shows near the middle. With 20
// rows a target 0x100 gives a top of 0xF6. The cursor goes to the row starting at the target, else
// to row 0.
void jump_to_offset(Session& s, std::uint32_t target) {
    if (!s.shown.empty()) {
        s.jump_back = static_cast<long>(cursor_offset(s));
    }
    const long half = s.rows / 2;
    set_top(s, static_cast<long>(target) >= half ? static_cast<long>(target) - half
                                                 : static_cast<long>(target));
    draw_listing(s);
    const int row = row_starting(s, target);
    s.cursor_row = row < 0 ? 0 : row;
}

// Sets the help place, the function-key bar and the start position once. Each turn of the loop
// redraws before waiting, so every handler's change shows. A 0 from wait_for_event is ignored, and
// the loop ends only when a handler sets s.leave.
void run_listing(Session& s) {
    ui::Ui& u = *s.ui;
    // F1 on the listing opens the help of its F1 command.
    const ui::HelpPlace help = ui::command_help(kTable, pk::kKeyF1);
    u.help = ui::HelpContext{help.topic, help.page};
    ui::open_function_key_bar(u);
    define_key_bar(s, kTable);
    // The listing marks its cursor row itself; no text cursor blinks over it.
    ui::hide_cursor(u);
    s.top_offset = listing_first(s);
    s.cursor_row = 0;
    while (!s.leave) {
        draw_listing(s);
        const std::uint16_t key = ui::wait_for_event(u, -1);
        if (key == 0) {
            continue;
        }
        handle_key(s, key);
    }
}

// Returns the key that closed the dialog, and Esc when the window could not be opened, so every
// caller treats that as a cancel. Callers read the edited text back from `text`.
std::uint16_t ask_text(Session& s, const std::string& title, const std::string& prompt,
                       std::string& text, int length, int width) {
    ui::Ui& u = *s.ui;
    const int handle = ui::open_window_centred(u, title, width, 6, ui::kKindInfo, true);
    if (handle == 0) {
        return pk::kKeyEsc;
    }
    ui::print_text(u, handle, prompt);
    ui::DialogBuilder b(u, handle);
    b.field(1, 1, width - 4, text, length + 1);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    // Cancel's hot key answers Esc.
    const std::uint16_t answer = b.run_until({'O', pk::kKeyEnter, pk::kKeyEsc});
    ui::close_window(u, handle);
    return answer;
}

// Pre-filled with four lower-case hex digits: the cursor row's target when it has one, else the
// cursor's address, so a cursor on JSR $C000 offers "c000". Bad hex or an address with no program
// offset asks again; only Esc leaves without jumping.
void goto_address(Session& s) {
    if (!require_configured(s)) {
        return;
    }
    char text[8];
    const RowInfo* row =
        s.shown.empty() ? nullptr : &s.shown[static_cast<std::size_t>(s.cursor_row)];
    std::snprintf(text, sizeof text, "%4.4x",
                  row != nullptr && row->has_target ? row->target : cursor_address(s));
    std::string input = text;
    for (;;) {
        if (ask_text(s, " Goto Address ",
                     "\xF7"
                     "CEnter address...",
                     input, 4, 40) == pk::kKeyEsc) {
            return;
        }
        const long address = parse_hex(input);
        if (address < 0) {
            ui::attention_box(*s.ui,
                              "\xF7"
                              "CAddress is not a HEX value. Please re-enter.");
            continue;
        }
        const long offset = address_to_offset(s.project, static_cast<std::uint16_t>(address));
        if (offset < 0) {
            ui::attention_box(
                *s.ui,
                "\xF7"
                "CGOTO address does not exist in the code.\nPlease re-enter address.");
            continue;
        }
        jump_to_offset(s, static_cast<std::uint32_t>(offset));
        return;
    }
}

// F12 repeats the last search while one is active; Alt-F12, or no active search, asks for new
// text, and empty text or Esc cancels. The search runs forward only, from the cursor's offset, and
// stops at the end of the file.
void find_text(Session& s, bool ask_new) {
    if (!require_configured(s)) {
        return;
    }
    if (ask_new || !s.search_active) {
        std::string text = s.search;
        if (ask_text(s, " Search... ", "Enter search string (use * and ? for wildcards)...", text,
                     kSearchLength, 60) == pk::kKeyEsc ||
            text.empty()) {
            return;
        }
        s.search = text;
        s.search_active = true;
    }
    LineGenerator generator(s.project, LineMode::kSearch);
    const std::uint32_t from = cursor_offset(s);
    generator.start(from);
    Line line;
    // When the cursor sits on a byte row, that row and everything before it are skipped, so a
    // repeated search finds the next match and not the same one. On a row without bytes the first
    // byte row from there on can match.
    bool passed_cursor =
        s.shown.empty() || !has_bytes(s.shown[static_cast<std::size_t>(s.cursor_row)]);
    while (generator.next_line(line)) {
        if (line.kind == LineKind::kEndOfFile) {
            break;
        }
        const bool bytes = !line.bytes.empty();
        if (!passed_cursor) {
            if (bytes && line.offset >= from) {
                passed_cursor = true;
            }
            continue;
        }
        if (!bytes) {
            continue;
        }
        // Matches against the row's screen text built with width 0, with the pattern's * and ?
        // wildcards.
        if (match_pattern(screen_row_text(line, 0), s.search)) {
            jump_to_offset(s, line.offset);
            return;
        }
    }
    // Reaching the end clears the active search, so the next F12 asks for text again.
    s.search_active = false;
    ui::attention_box(*s.ui,
                      "\xF7"
                      "CNo match was found for the specified search string.");
}

void auto_label(Session& s) {
    if (!require_configured(s)) {
        return;
    }
    ui::Ui& u = *s.ui;
    const int handle = ui::open_window_centred(u, " Auto-Label ", 60, 9, ui::kKindInfo, true);
    if (handle == 0) {
        return;
    }
    ui::print_text(u, handle,
                   "\xF7"
                   "CAre you sure you want to auto-label all remaining\n"
                   "\xF7"
                   "Caddresses, branches, indexes, JMP's and JSR's?\n\n"
                   "\xF7"
                   "CMake sure that all the tables have been defined!");
    const std::uint16_t answer = ui::ask_yes_no(u, handle, 0);
    ui::close_window(u, handle);
    // Only a 'Y' answer labels; any other answer leaves the project untouched.
    if (answer != 'Y') {
        return;
    }
    ui::trace(u, -1, "Auto-labelling", "Disasm");
    const int info = ui::open_window_centred(u, " Auto-Label ", 46, 3, ui::kKindInfo);
    // The progress window is optional: when it can't be opened the labelling still runs.
    if (info != 0) {
        ui::print_text(u, info,
                       "\xF7"
                       "CAutomatically creating all labels...");
    }
    auto_label_program(s.project);
    // Marked modified whatever the labelling added.
    s.project.modified = true;
    if (info != 0) {
        ui::close_window(u, info);
    }
}

// Reads entries 1 to p.count one by one and counts each filled field; an entry can count as a
// label, a table and a comment at once. Free entries are kMaxEntries less the entries used.
void statistics_window(Session& s) {
    const Project& p = s.project;
    int labels = 0;
    int partials = 0;
    int links = 0;
    int tables = 0;
    int comments = 0;
    for (int i = 1; i <= p.count; ++i) {
        EntryRecord r;
        get_entry(p, i, r);
        labels += r.name.empty() ? 0 : 1;
        partials += r.partial ? 1 : 0;
        links += r.link ? 1 : 0;
        tables += r.table_type != 0 ? 1 : 0;
        comments += r.comment.empty() ? 0 : 1;
    }
    char text[512];
    std::snprintf(
        text, sizeof text,
        " Entries used: %u (%u free)\n\n  Labels used: %d\nPartials used: %d\n"
        "   Links used: %d\n  Tables used: %d\nComments used: %d\nRegions (*=) used: %d\n\n"
        "  Memory free: %lu bytes",
        static_cast<unsigned>(p.count), static_cast<unsigned>(kMaxEntries - p.count), labels,
        partials, links, tables, comments, static_cast<int>(p.regions.size()),
        static_cast<unsigned long>(ui::measure_free_memory(*s.ui)));
    ui::Ui& u = *s.ui;
    const int handle =
        ui::open_window_centred(u, " Disassembler Statistics ", 40, 14, ui::kKindInfo, true);
    if (handle == 0) {
        return;
    }
    ui::print_text(u, handle, text);
    ui::ask_ok(u, handle);
    ui::close_window(u, handle);
}

void save_or_leave(Session& s, bool leaving) {
    // A view-only session never saves; F4 leaves the listing open and F10 simply leaves.
    if (s.view_only) {
        s.leave = leaving;
        return;
    }
    // Quitting with nothing modified leaves without asking.
    if (leaving && !s.project.modified) {
        s.leave = true;
        return;
    }
    ui::Ui& u = *s.ui;
    const int handle = ui::open_window_centred(u, " Save Overview ", 46, 5, ui::kKindInfo, true);
    if (handle == 0) {
        return;
    }
    ui::print_text(u, handle,
                   "\xF7"
                   "CSave the overview (.OVV) file?");
    const std::uint16_t answer = ui::ask_yes_no_cancel(u, handle, 0);
    ui::close_window(u, handle);
    // Cancel keeps the listing open whether saving or quitting.
    if (answer == pk::kKeyEsc) {
        return;
    }
    if (answer == 'Y') {
        const int info = ui::open_window_centred(u, " Save Overview ", 40, 3, ui::kKindInfo);
        if (info != 0) {
            ui::print_text(u, info,
                           "\xF7"
                           "CSaving Overview file...");
        }
        ui::trace(u, -1, "Saving overview file", "Disasm");
        const int status = write_overview(s.project, s.overview_path, s.program_path);
        if (info != 0) {
            ui::close_window(u, info);
        }
        // A failed write shows the path and keeps the listing open even when quitting, so the
        // changes are not left behind unseen.
        if (status != 0) {
            ui::file_message_box(u,
                                 "\xF7"
                                 "CCan't write the Overview file...",
                                 s.overview_path);
            return;
        }
    }
    // Reached after a good save or a 'No'; only the quit command leaves here.
    s.leave = leaving;
}

}  // namespace vellum::disasm
