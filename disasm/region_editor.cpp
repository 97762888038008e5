/*
 * Holds the rules and windows of the region table editor. Each region maps a file offset to a code
 * address and covers the bytes up to the next region's offset or the file's end. add_region,
 * edit_region and region_removable check a typed form or a removal, and show a message when they
 * refuse it. Changes are made on a copy of the table, which commit sorts, checks against $FFFF and
 * only then stores. The list window calls these checks through the form dialogs, then relabels
 * every row, because a sort can move the edited region to another row.
 */
#include "disasm/region_editor.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm/session.h"
#include "formats/prompter.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::disasm {

namespace pk = platform;

namespace {

// A one-character string of the markup character, put at the front of each message text below.
const std::string kMark(1, formats::kMarkup);
constexpr char kColumnBar = '\xB3';
constexpr std::uint32_t kLastAddress = 0xFFFF;

const std::string kNoSlotText = kMark + "CThere are no more free Region slots to add a new entry";
const std::string kSmallestOffsetText = kMark + "CThe smallest OFFSET value allowed is $0002.";
const std::string kOffsetTakenText =
    kMark + "CThis offset already had an address assigned.\nPlease re-enter the values.";
const std::string kFixedOffsetText = kMark + "CThis offset cannot be changed.";
const std::string kFirstEntryText =
    kMark +
    "CThe first Region entry cannot be removed.\nThere must always be at least one Region entry.";
const std::string kFixedEntryText = kMark + "CThis entry cannot be deleted.";
// Ours: a region must map file bytes and stay inside the address space.
const std::string kOffsetNotHexText = kMark + "CFile offset is not a HEX value. Please re-enter.";
const std::string kAddressNotHexText = kMark + "CAddress is not a HEX value. Please re-enter.";
const std::string kPastFfffText =
    kMark + "CA region would then run past address $FFFF.\nPlease re-enter the values.";
const std::string kRemovePastFfffText =
    kMark +
    "CThis entry cannot be deleted: the region before it\nwould then run past address $FFFF.";

// Example: a file of 0x1234 bytes gives a message naming $1234, since every valid offset lies
// below the size.
std::string offset_past_end_text(std::size_t size) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "CThe OFFSET value must lie below $%4.4X, the end of the file.",
                  static_cast<unsigned>(size));
    return kMark + text;
}

// The offset of the region every project keeps.
std::uint32_t fixed_offset(const Project& p) {
    // With the load address skipped, the first two bytes belong to no region, so the kept region
    // starts at 2; otherwise it starts at 0.
    return p.skip_load_address ? 2 : 0;
}

// Relies on the table being sorted by offset. Region i runs from its offset up to the next
// region's offset or the file size, whichever is smaller. Example: regions at 0 and 0x100 in a
// 0x180-byte file have lengths 0x100 and 0x80. When the end does not lie past the start, the
// length is 0.
std::uint32_t length_in(const std::vector<Region>& regions, std::size_t i, std::size_t size) {
    const std::uint32_t from = regions[i].file_offset;
    std::uint32_t to = static_cast<std::uint32_t>(size);
    if (i + 1 < regions.size()) {
        to = std::min(to, regions[i + 1].file_offset);
    }
    return to > from ? to - from : 0;
}

// True when every region's last address stays within $FFFF.
bool regions_fit(const std::vector<Region>& regions, std::size_t size) {
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const std::uint32_t length = length_in(regions, i, size);
        // Empty regions are skipped. Example: address $FF00 with length $100 ends at $FFFF and
        // fits; length $101 ends at $10000 and fails.
        if (length > 0 && regions[i].code_address + length - 1 > kLastAddress) {
            return false;
        }
    }
    return true;
}

void sort_by_offset(std::vector<Region>& regions) {
    // A stable sort, so regions with equal offsets keep their relative order.
    std::stable_sort(regions.begin(), regions.end(), [](const Region& x, const Region& y) {
        return x.file_offset < y.file_offset;
    });
}

// `except` is a 1-based row, so the region being edited does not clash with its own offset; 0
// checks every region.
bool offset_used(const Project& p, std::uint32_t offset, int except) {
    for (std::size_t i = 0; i < p.regions.size(); ++i) {
        if (static_cast<int>(i) + 1 != except && p.regions[i].file_offset == offset) {
            return true;
        }
    }
    return false;
}

struct ParsedForm {
    std::uint32_t offset = 0;
    std::uint16_t address = 0;
};

// Stops at the first field that parse_hex rejects with a negative value, and shows that field's
// message. `parsed` is only filled when both fields parse.
bool parse_form(const Project& p, const RegionForm& form, ParsedForm& parsed) {
    const long offset = parse_hex(form.offset);
    if (offset < 0) {
        p.show(kOffsetNotHexText);
        return false;
    }
    const long address = parse_hex(form.address);
    if (address < 0) {
        p.show(kAddressNotHexText);
        return false;
    }
    parsed.offset = static_cast<std::uint32_t>(offset);
    parsed.address = static_cast<std::uint16_t>(address);
    return true;
}

// The checks of an offset that is new to the table.
bool offset_allowed(const Project& p, std::uint32_t offset, int except) {
    if (p.skip_load_address && offset < 2) {
        p.show(kSmallestOffsetText);
        return false;
    }
    if (offset >= p.program.size()) {
        p.show(offset_past_end_text(p.program.size()));
        return false;
    }
    if (offset_used(p, offset, except)) {
        p.show(kOffsetTakenText);
        return false;
    }
    return true;
}

std::uint8_t form_flags(const RegionForm& form, std::uint8_t old_flags) {
    // A form type of -1 keeps the type bits of `old_flags`. The isolate and globals bits come only
    // from the check boxes, and any other old bits are dropped.
    const int type = form.type < 0 ? (old_flags & kRegionTypeMask) : form.type;
    return static_cast<std::uint8_t>((type & kRegionTypeMask) |
                                     (form.isolate ? kRegionIsolate : 0) |
                                     (form.rom_labels ? kRegionGlobals : 0));
}

// Takes the changed table when it fits; `moved` is the changed region's
// offset, whose row `row` gets.
bool commit(Project& p, std::vector<Region> regions, std::uint32_t moved, int& row) {
    sort_by_offset(regions);
    if (!regions_fit(regions, p.program.size())) {
        p.show(kPastFfffText);
        return false;
    }
    p.regions = std::move(regions);
    for (std::size_t i = 0; i < p.regions.size(); ++i) {
        if (p.regions[i].file_offset == moved) {
            row = static_cast<int>(i) + 1;
        }
    }
    return true;
}

std::string hex4(std::uint32_t value) {
    char text[16];
    // Pads to at least four upper-case digits; larger values print in full.
    std::snprintf(text, sizeof text, "%4.4X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::string region_header_text() {
    // Every column separator in the header and in the rows is the same kColumnBar character.
    const std::string bar(1, kColumnBar);
    return kMark + "B##   Offset     AddrRange " + bar + " Type " + bar + "Isolate" + bar +
           "Globals" + bar + "Region#" + kMark + "B";
}

std::string region_row_text(const Project& p, int row) {
    char text[128];
    const std::size_t i = static_cast<std::size_t>(row - 1);
    // Rows outside the table show only their number and "-", padded to kRegionRowWidth so the list
    // keeps one width.
    if (row < 1 || i >= p.regions.size()) {
        std::snprintf(text, sizeof text, "%2i-", row);
        std::string blank = text;
        blank.resize(kRegionRowWidth, ' ');
        return blank;
    }
    const Region& r = p.regions[i];
    const std::uint32_t length = length_in(p.regions, i, p.program.size());
    // The end address is masked to 16 bits for display. An empty region shows its start as its
    // end.
    const std::uint32_t last = r.code_address + (length > 0 ? length - 1 : 0);
    const int type = r.flags & kRegionTypeMask;
    const char* type_name = type == kRegionC64 ? "C64" : type == kRegionDrive ? "1541" : "";
    char number[8];
    // Region number 0 shows as "---".
    if (r.number == 0) {
        std::snprintf(number, sizeof number, "---");
    } else {
        std::snprintf(number, sizeof number, "%3i", r.number);
    }
    std::snprintf(text, sizeof text,
                  "%2i- $%8.8X - $%4.4X-%4.4X%c %-5s%c  %-3s  %c  %-3s  %c  %s  ", row,
                  static_cast<unsigned>(r.file_offset), r.code_address,
                  static_cast<unsigned>(last & kLastAddress), kColumnBar, type_name, kColumnBar,
                  (r.flags & kRegionIsolate) != 0 ? "yes" : "", kColumnBar,
                  (r.flags & kRegionGlobals) != 0 ? "yes" : "", kColumnBar, number);
    return text;
}

int region_row_at(const Project& p, std::uint32_t offset) {
    // Expects a sorted table and keeps the last region starting at or below `offset`. An offset
    // below every region gives row 1.
    int row = 1;
    for (std::size_t i = 0; i < p.regions.size(); ++i) {
        if (p.regions[i].file_offset <= offset) {
            row = static_cast<int>(i) + 1;
        }
    }
    return row;
}

int free_region_number(const Project& p, int except) {
    // Tries numbers 1 to kMaxRegions in order and checks each against every region.
    for (int number = 1; number <= kMaxRegions; ++number) {
        bool used = false;
        for (std::size_t i = 0; i < p.regions.size(); ++i) {
            used = used || (static_cast<int>(i) + 1 != except && p.regions[i].number == number);
        }
        if (!used) {
            return number;
        }
    }
    return 0;
}

RegionForm new_region_form(std::uint32_t offset, std::uint16_t address) {
    RegionForm form;
    form.offset = hex4(offset);
    form.address = hex4(address);
    return form;
}

// `row` must be a valid row. A type other than C64 or drive maps to -1, so a later edit keeps the
// region's own type bits.
RegionForm region_form(const Project& p, int row) {
    const Region& r = p.regions[static_cast<std::size_t>(row - 1)];
    RegionForm form;
    form.offset = hex4(r.file_offset);
    form.address = hex4(r.code_address);
    form.isolate = (r.flags & kRegionIsolate) != 0;
    form.rom_labels = (r.flags & kRegionGlobals) != 0;
    const int type = r.flags & kRegionTypeMask;
    form.type = type == kRegionC64 || type == kRegionDrive ? type : -1;
    return form;
}

bool region_slot_free(const Project& p) {
    if (p.regions.size() >= static_cast<std::size_t>(kMaxRegions)) {
        p.show(kNoSlotText);
        return false;
    }
    return true;
}

// A full table returns kNotStored, which ends the dialog loop; rejected values return kAgain so
// the box opens again. A new region with type -1 gets the C64 type from form_flags.
FormResult add_region(Project& p, const RegionForm& form, int& row) {
    if (!region_slot_free(p)) {
        return FormResult::kNotStored;
    }
    ParsedForm parsed;
    if (!parse_form(p, form, parsed) || !offset_allowed(p, parsed.offset, 0)) {
        return FormResult::kAgain;
    }
    Region added;
    added.file_offset = parsed.offset;
    added.code_address = parsed.address;
    added.flags = form_flags(form, kRegionC64);
    // Falls to 0 when every number is in use; no error is raised.
    added.number = static_cast<std::uint8_t>(free_region_number(p, 0));
    std::vector<Region> regions = p.regions;
    regions.push_back(added);
    return commit(p, std::move(regions), parsed.offset, row) ? FormResult::kStored
                                                             : FormResult::kAgain;
}

FormResult edit_region(Project& p, const RegionForm& form, int& row) {
    const std::size_t i = static_cast<std::size_t>(row - 1);
    // Edit on an empty row falls through to adding a region.
    if (row < 1 || i >= p.regions.size()) {
        return add_region(p, form, row);
    }
    ParsedForm parsed;
    if (!parse_form(p, form, parsed)) {
        return FormResult::kAgain;
    }
    const Region& old = p.regions[i];
    // An unchanged offset skips the offset checks, so the fixed region can still get a new
    // address, type and options.
    if (parsed.offset != old.file_offset) {
        // The region at fixed_offset may keep its settings changed, but never its offset.
        if (old.file_offset == fixed_offset(p)) {
            p.show(kFixedOffsetText);
            return FormResult::kAgain;
        }
        if (!offset_allowed(p, parsed.offset, row)) {
            return FormResult::kAgain;
        }
    }
    std::vector<Region> regions = p.regions;
    Region& changed = regions[i];
    changed.file_offset = parsed.offset;
    changed.code_address = parsed.address;
    changed.flags = form_flags(form, old.flags);
    return commit(p, std::move(regions), parsed.offset, row) ? FormResult::kStored
                                                             : FormResult::kAgain;
}

bool region_removable(const Project& p, int row) {
    const std::size_t i = static_cast<std::size_t>(row - 1);
    if (row < 1 || i >= p.regions.size()) {
        return false;
    }
    // Row 1 is always refused, whatever its offset.
    if (i == 0) {
        p.show(kFirstEntryText);
        return false;
    }
    if (p.regions[i].file_offset == fixed_offset(p)) {
        p.show(kFixedEntryText);
        return false;
    }
    // Removal is checked on a copy: erase keeps the order, so the region before takes over the
    // removed bytes. Example: regions at 0 ($FF00) and 0x100 in a 0x200-byte file; removing the
    // second makes the first $200 long and pass $FFFF.
    std::vector<Region> regions = p.regions;
    regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(i));
    if (!regions_fit(regions, p.program.size())) {
        p.show(kRemovePastFfffText);
        return false;
    }
    return true;
}

void remove_region(Project& p, int row) {
    const std::size_t i = static_cast<std::size_t>(row - 1);
    if (row < 1 || i >= p.regions.size()) {
        return;
    }
    // The last region moves into the freed slot, and sort_regions puts the table back in offset
    // order.
    p.regions[i] = p.regions.back();
    p.regions.pop_back();
    sort_regions(p);
}

// The windows ------------------------------------------------------------

namespace {

constexpr int kListWidth = 63;
constexpr int kListHeight = 17;
constexpr int kFormWidth = 44;
constexpr int kFormHeight = 16;

// " Add New Region Entry " and " Edit Region Entry "; false when cancelled.
bool region_form_dialog(Session& s, const std::string& title, const std::string& caption,
                        RegionForm& form) {
    ui::Ui& u = *s.ui;
    // The form's type becomes a radio index: 0 for C64, 1 for drive, and 255 for a type that
    // selects neither button.
    std::uint8_t type = form.type == kRegionDrive ? 1 : form.type == kRegionC64 ? 0 : 255;
    const int handle =
        ui::open_window_centred(u, title, kFormWidth, kFormHeight, ui::kKindInfo, true);
    // A window handle of 0 means the window did not open, and this is treated like a cancel.
    if (handle == 0) {
        return false;
    }
    ui::DialogBuilder b(u, handle);
    b.text(1, 0, caption);
    b.text(1, 2, " File offset: $");
    b.field(16, 2, 10, form.offset, 9);
    b.text(1, 3, "Code address: $");
    b.field(16, 3, 6, form.address, 5);
    b.text(1, 5, kMark + "BLabel sharing options" + kMark + "B");
    b.check(2, 6, "Isolate the regions labels", form.isolate);
    b.check(2, 7, "Use C64 ROM labels", form.rom_labels);
    b.text(1, 9, kMark + "BRegion type" + kMark + "B");
    const int group = b.group();
    b.radio(2, 10, group, 0, "C64 memory", type);
    b.radio(2, 11, group, 1, "1541 drive code", type);
    b.buttons({"Ok", "Cancel"}, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(u, handle);
    if (!ok) {
        return false;
    }
    // With no radio chosen, the form keeps its type, which may be -1.
    form.type = type == 0 ? kRegionC64 : type == 1 ? kRegionDrive : form.type;
    return true;
}

// The add box (also Edit on an empty row) or the edit box, again after
// each refusal; true when the form was stored.
bool form_until_stored(Session& s, bool adding, RegionForm form, int& row) {
    Project& p = s.project;
    if (adding && !region_slot_free(p)) {
        return false;
    }
    const std::string title = adding ? " Add New Region Entry " : " Edit Region Entry ";
    const std::string caption =
        kMark + "B" + (adding ? "Enter new values..." : "Change necessary values...") + kMark + "B";
    for (;;) {
        if (!region_form_dialog(s, title, caption, form)) {
            return false;
        }
        const FormResult result = adding ? add_region(p, form, row) : edit_region(p, form, row);
        if (result != FormResult::kAgain) {
            return result == FormResult::kStored;
        }
    }
}

bool remove_from_dialog(Session& s, int row) {
    Project& p = s.project;
    if (!region_removable(p, row)) {
        return false;
    }
    ui::Ui& u = *s.ui;
    const int handle = ui::open_window_centred(u, " Remove Entry ", 36, 6, ui::kKindInfo, true);
    if (handle == 0) {
        return false;
    }
    ui::print_text(u, handle, "\n" + kMark + "CRemove this Region entry?");
    const std::uint16_t answer = ui::ask_yes_no(u, handle, 0);
    ui::close_window(u, handle);
    // Enter also confirms, as well as 'Y'.
    if (answer != 'Y' && answer != pk::kKeyEnter) {
        return false;
    }
    remove_region(p, row);
    return true;
}

// The rows again, with the selection and focus on `row`.
void refresh_rows(Session& s, int handle, int first_item, int row) {
    ui::Ui& u = *s.ui;
    ui::Window* w = ui::window_of(u, handle);
    if (w == nullptr) {
        return;
    }
    // Every row is relabelled, because a sort or removal can change which region each row shows.
    // Item indices run on from `first_item`, in the order edit_regions created them.
    for (int r = 1; r <= kMaxRegions; ++r) {
        const int item = first_item + r - 1;
        w->dialog.controls[static_cast<std::size_t>(item)].selectdef = r == row ? 1 : 0;
        ui::set_label(u, handle, item, region_row_text(s.project, r));
    }
    w->dialog.focus = static_cast<std::uint8_t>(first_item + row - 1);
    ui::draw_all_controls(u, handle);
}

}  // namespace

bool edit_regions(Session& s, std::uint32_t offset, std::uint16_t address) {
    ui::Ui& u = *s.ui;
    Project& p = s.project;
    // Sorts first so that the rows match the order that region_row_at and commit expect.
    sort_regions(p);
    // `chosen` is 0-based, while rows are 1-based.
    std::uint8_t chosen = static_cast<std::uint8_t>(region_row_at(p, offset) - 1);
    const int handle = ui::open_window_centred(u, " Region (*=xxxx) Editor ", kListWidth,
                                               kListHeight, ui::kKindInfo, true);
    if (handle == 0) {
        return false;
    }
    ui::DialogBuilder b(u, handle);
    b.text(1, 0, region_header_text());
    const int group = b.group();
    int first_item = -1;
    // Makes one item for each of the kMaxRegions rows, empty rows included, so that later
    // refreshes only relabel them.
    for (int r = 1; r <= kMaxRegions; ++r) {
        const int item = b.item(1, r, group, r - 1, region_row_text(p, r), chosen,
                                {.start = r - 1 == chosen, .width = kRegionRowWidth});
        if (first_item < 0) {
            first_item = item;
        }
    }
    // Button 3, "Ok", is the default.
    b.buttons({"Add", "Edit", "Remove", "Ok", "Cancel"}, 3);
    bool changed = false;
    for (;;) {
        const std::uint16_t answer = b.run_until({'A', 'E', 'R', 'O', pk::kKeyEnter, pk::kKeyEsc});
        int row = chosen + 1;
        bool done = false;
        if (answer == 'A' || answer == 'E') {
            // Edit on a row past the table's end opens the add box instead.
            const bool adding = answer == 'A' || static_cast<std::size_t>(row) > p.regions.size();
            done = form_until_stored(
                s, adding, adding ? new_region_form(offset, address) : region_form(p, row), row);
        } else if (answer == 'R') {
            done = remove_from_dialog(s, row);
            // After a removal the selection is clamped to the last remaining row, and never drops
            // below 1.
            row = std::min<int>(row, std::max<int>(1, static_cast<int>(p.regions.size())));
        } else {
            break;  // Ok, Enter or Esc
        }
        // `changed` records whether any add, edit or removal succeeded while the window was open.
        changed = changed || done;
        chosen = static_cast<std::uint8_t>(row - 1);
        refresh_rows(s, handle, first_item, row);
    }
    ui::close_window(u, handle);
    return changed;
}

void edit_regions_at_row(Session& s) {
    // With no listing rows shown, the editor starts at the first offset and the project's start
    // address.
    std::uint32_t offset = first_offset(s.project);
    std::uint16_t address = s.project.start_address;
    if (!s.shown.empty()) {
        offset = s.shown[static_cast<std::size_t>(s.cursor_row)].offset;
        const Placement place = offset_to_address(s.project, offset);
        // The address is taken only when the cursor row's offset maps into a region; otherwise the
        // start address stays.
        if (place.found) {
            address = place.address;
        }
    }
    if (edit_regions(s, offset, address)) {
        s.project.modified = true;
    }
    draw_listing(s);
}

}  // namespace vellum::disasm
