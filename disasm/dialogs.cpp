/*
 * Runs the disassembler's modal dialogs: the configuration window, the Disassemble File window,
 * and the label, partial-label and table editors, plus helpers that open them for the listing's
 * cursor row. Each dialog is built with DialogBuilder over variables tied to its fields and run
 * until Ok or Cancel; only then are the values checked and written into the Session's Project. The
 * editors loop, reopening their window with the typed values whenever apply_label_form,
 * apply_partial_form or apply_table_form returns kAgain. A change of start address or load-address
 * skip moves the stored entries through relocate_entries.
 */
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "disasm/label_editing.h"
#include "disasm/opcodes.h"
#include "disasm/overview.h"
#include "disasm/session.h"
#include "disasm/source_output.h"
#include "files/safe_write.h"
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

// Same device and inode from stat. False when either path is missing, so a new output name is
// never matched.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Any path stat accepts counts, directories included.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Returns false on Cancel or when no window opens. On Ok it clamps the options, asks before moving
// an already configured start address, relocates entries by the net shift, updates the first
// region and stores the options.
bool configuration_window(Session& s, bool first_time) {
    ui::Ui& u = *s.ui;
    Project& p = s.project;
    DisasmOptions& o = p.options;
    const std::uint32_t length = static_cast<std::uint32_t>(p.program.size());
    // The highest start at which the whole file still fits: a 4096-byte file gives $FFFF - $1000 =
    // $EFFF. A file of $FFFF bytes or more gives 0.
    const std::uint16_t highest =
        static_cast<std::uint16_t>(length >= 0xFFFF ? 0 : 0xFFFF - length);
    // The current start is pulled down to that limit so the hex field opens inside its range.
    std::uint16_t start = std::min(p.start_address, highest);
    bool skip = p.skip_load_address;
    // Styles 1, 2 and 3 all show as "Format output" checked; the exact style is settled after Ok.
    bool formatted = o.style != 0;

    const int handle =
        ui::open_window_centred(u, " Disassembler Config ", 72, 21, ui::kKindInfo, true);
    if (handle == 0) {
        return false;
    }
    ui::DialogBuilder b(u, handle);
    b.text(1, 0, "Start address (in hex):$");
    b.hex(25, 0, start, 6, 0, highest, 5);
    b.check(1, 2, "Skip first two bytes of file (load address)", skip);
    b.check(1, 3, "Allow illegal opcodes", p.illegal);
    b.check(1, 4, "Auto-assign ROM & I/O addresses", o.auto_rom);
    const int rom_group = b.group();
    b.radio(5, 5, rom_group, 0, "Use predefined names ($d012 = \"raster\")", o.short_rom);
    b.radio(5, 6, rom_group, 1, "Use shorter labels ($d012 = \"_d012\")", o.short_rom);
    b.text(1, 8, " Output File Options ");
    const int format_group = b.group();
    const int ending_group = b.group();
    b.radio(2, 9, format_group, 0, "Text", o.output_format);
    b.radio(14, 9, ending_group, 0, "DOS", o.line_ending);
    b.radio(24, 9, ending_group, 1, "Mac", o.line_ending);
    b.radio(34, 9, ending_group, 2, "Unx", o.line_ending);
    b.radio(2, 10, format_group, 1, "C64 SEQ (text)", o.output_format);
    b.radio(2, 11, format_group, 2, "C64 PRG ($0801)", o.output_format);
    b.text(24, 11, "Start Line#:");
    b.number(37, 11, o.start_line, 0, 100, 5, {.length = 4});
    b.text(44, 11, "Increment:");
    b.number(55, 11, o.increment, 1, 10, 4, {.length = 3});
    b.check(2, 12, "Format output", formatted);
    b.text(1, 14, " Pseudo-Op Format ");
    b.text(2, 15,
           "\xF7"
           "BCODE address op...\xF7"
           "B");
    b.text(2, 16,
           "\xF7"
           "BASCII table op...\xF7"
           "B");
    const int origin_group = b.group();
    b.radio(24, 15, origin_group, 0, "Use \"ORG=\"", o.origin_star);
    b.radio(42, 15, origin_group, 1, "Use \"*=\"", o.origin_star);
    const int text_group = b.group();
    b.radio(24, 16, text_group, 0, "Use \".asc\"", o.text_dot_text);
    b.radio(42, 16, text_group, 1, "Use \".text\"", o.text_dot_text);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(u, handle);
    if (!ok) {
        return false;  // every value stays as it was
    }
    const std::uint16_t old_start = p.start_address;
    const bool old_skip = p.skip_load_address;
    // Values are clamped to the ranges the radios and number fields offer.
    o.output_format = std::min(o.output_format, 2);
    o.line_ending = std::min(o.line_ending, 2);
    o.start_line = std::min(o.start_line, 100);
    o.increment = std::clamp(o.increment, 1, 10);
    // Unchecking forces style 0. Checking keeps any nonzero style or picks 1, so a saved style 2
    // or 3 survives the window.
    if (!formatted) {
        o.style = 0;
    } else if (o.style == 0) {
        o.style = 1;
    }
    bool new_skip = skip;
    std::uint16_t new_start = start;
    // Changing the start of a configured project needs a Yes. Any other reply, or no box opening
    // (reply stays Esc), restores both the old start and the old skip flag.
    if (p.configured && new_start != old_start) {
        const int box =
            ui::open_window_centred(u, " Adjusting Prog Address ", 48, 6, ui::kKindInfo, true);
        std::uint16_t reply = pk::kKeyEsc;
        if (box != 0) {
            ui::print_text(u, box,
                           "\xF7"
                           "CThe program address is already set.\n"
                           "\xF7"
                           "CAre you sure you want to change it?");
            reply = ui::ask_yes_no(u, box, 1);
            ui::close_window(u, box);
        }
        if (reply != 'Y') {
            new_start = old_start;
            new_skip = old_skip;
        }
    }
    if (p.configured) {
        // The net shift is the change of start, minus 2 when skipping is turned on and plus 2 when
        // turned off. For example, $0801 to $1000 with skip newly on gives $07FF - 2 = $07FD.
        int shift = static_cast<int>(new_start) - static_cast<int>(old_start);
        if (new_skip != old_skip) {
            shift += new_skip ? -2 : 2;
        }
        if (shift != 0) {
            const int info = ui::open_window_centred(u, " Configuration ", 36, 3, ui::kKindInfo);
            if (info != 0) {
                ui::print_text(u, info,
                               "\xF7"
                               "CAdjusting labels...");
            }
            // Runs only for a configured project with a nonzero shift; a first-time setup has
            // nothing to move.
            relocate_entries(p, old_start, shift);
            if (info != 0) {
                ui::close_window(u, info);
            }
        }
    }
    p.start_address = new_start;
    p.skip_load_address = new_skip;
    // The first region follows the new start and file offset: offset 2 when the load address is
    // skipped, 0 otherwise.
    if (!p.regions.empty()) {
        p.regions.front().file_offset = p.skip_load_address ? 2 : 0;
        p.regions.front().code_address = p.start_address;
    }
    // Read before configured is set, so a project configured for the first time here also gets
    // kRegionGlobals on its first region.
    const bool was_configured = p.configured;
    p.configured = true;
    ensure_default_region(p);
    if (first_time || !was_configured) {
        p.regions.front().flags = kRegionGlobals;
    }
    p.modified = true;
    store_options(s);
    return true;
}

// Loops over the window until a file is written or the user gives up. An empty name, a name that
// is the program or overview, a No to overwriting, or a failed write reopens the window with the
// entered values kept. Cancel, Esc at the overwrite prompt, no window opening, or a render error
// ends it.
void disassemble_to_file(Session& s) {
    if (!require_configured(s)) {
        return;
    }
    ui::Ui& u = *s.ui;
    DisasmOptions& o = s.project.options;
    std::string name = s.output_path;
    // Kept over the tries; the options take them once the file is written.
    int format = o.output_format;
    int ending = o.line_ending;
    int start_line = o.start_line;
    int increment = o.increment;
    int style = o.style;
    int dialect = o.dialect;
    for (;;) {
        const int handle =
            ui::open_window_centred(u, " Disassemble File ", 74, 19, ui::kKindInfo, true);
        if (handle == 0) {
            return;
        }
        ui::DialogBuilder b(u, handle);
        b.text(1, 0, "Enter filename for disassembly output...");
        b.field(1, 1, 68, name, ui::kPathFieldLength, {.utf8 = true});
        b.text(1, 3,
               "\xF7"
               "BDestination file format:\xF7"
               "B");
        const int format_group = b.group();
        const int ending_group = b.group();
        b.radio(2, 4, format_group, 0, "Text", format);
        b.radio(14, 4, ending_group, 0, "DOS", ending);
        b.radio(24, 4, ending_group, 1, "Mac", ending);
        b.radio(34, 4, ending_group, 2, "Unix", ending);
        b.radio(2, 5, format_group, 1, "C64 SEQ", format);
        b.radio(2, 6, format_group, 2, "C64 PRG", format);
        b.text(16, 6, "Start Line#:");
        b.number(29, 6, start_line, 0, 100, 5, {.length = 4});
        b.text(36, 6, "Increment:");
        b.number(47, 6, increment, 1, 10, 4, {.length = 3});
        b.text(1, 8,
               "\xF7"
               "BDestination style options:\xF7"
               "B");
        static constexpr std::array<const char*, 4> kStyles = {
            "No formatting", "Indent non-labelled code lines by 2", "Align labels/ops in columns",
            "Just like it is on screen"};
        const int style_group = b.group();
        for (int i = 0; i < 4; ++i) {
            b.radio(2, 9 + i, style_group, i, kStyles[static_cast<std::size_t>(i)], style);
        }
        b.text(46, 8,
               "\xF7"
               "BAssembler:\xF7"
               "B");
        static constexpr std::array<const char*, 4> kDialects = {"Native", "ACME", "64tass",
                                                                 "ca65"};
        const int dialect_group = b.group();
        for (int i = 0; i < 4; ++i) {
            b.radio(46, 9 + i, dialect_group, i, kDialects[static_cast<std::size_t>(i)], dialect);
        }
        b.buttons(ui::ButtonSet::OkCancel, 0);
        const bool ok = b.run_ok_cancel();
        ui::close_window(u, handle);
        if (!ok) {
            return;
        }
        if (name.empty()) {
            continue;
        }
        // Compared by identity, so the output cannot replace either input file under another path.
        if (same_file(name, s.program_path) || same_file(name, s.overview_path)) {
            ui::file_message_box(u,
                                 "\xF7"
                                 "CCan't create destination Disassembly file...",
                                 name);
            continue;
        }
        if (file_exists(name)) {
            const std::uint16_t reply = ui::ask_file_exists(u, name);
            if (reply == pk::kKeyEsc) {
                return;
            }
            if (reply == 'N') {
                continue;
            }
        }
        // Line end, style and dialect go into the options and are stored before rendering; format,
        // start line and increment go only into this run's choice.
        o.line_ending = std::min(ending, 2);
        o.style = std::min(style, 3);
        o.dialect = std::min(dialect, 3);
        store_options(s);
        OutputChoice choice;
        choice.format = std::min(format, 2);
        choice.line_ending = o.line_ending;
        choice.style = o.style;
        choice.dialect = o.dialect;
        choice.start_line = std::min(start_line, 100);
        choice.increment = std::clamp(increment, 1, 10);
        ui::trace(u, -1, "Disassembling to file", "Disasm");
        const int info = ui::open_window_centred(u, " Disassembly ", 36, 4, ui::kKindInfo);
        if (info != 0) {
            ui::print_text(u, info,
                           "\xF7"
                           "CDisassembling...");
        }
        std::vector<std::uint8_t> bytes;
        std::string error;
        // The callback rewrites the percentage at column 15 of row 1 of the info box; nothing is
        // drawn when that box did not open.
        const bool built = render_source(s.project, choice, bytes, error, [&](int percent) {
            if (info != 0) {
                char text[16];
                std::snprintf(text, sizeof text, "%d%%", percent);
                ui::set_text_cursor(u, info, 15, 1);
                ui::print_text(u, info, text);
            }
        });
        if (info != 0) {
            ui::close_window(u, info);
        }
        if (!built) {
            ui::attention_box(u, error);
            return;
        }
        // Reached only after rendering succeeded. A failed create gives status 1 and skips the
        // write; any nonzero status reopens the window.
        files::NewFileWrite file(name);
        int status = file.ok() ? file.write_at(0, bytes.data(), bytes.size()) : 1;
        if (status == 0) {
            status = file.commit(true);
        }
        if (status != 0) {
            ui::file_message_box(u,
                                 "\xF7"
                                 "CCan't create destination Disassembly file...",
                                 name);
            continue;
        }
        // Remembered only after a successful write, as the next default name.
        s.output_path = name;
        return;
    }
}

namespace {

// Gives two hex digits when zero_page is set and the address is below $100, four otherwise: $d0
// gives "d0" or "00d0".
std::string hex_field(std::uint16_t address, bool zero_page) {
    char text[8];
    std::snprintf(text, sizeof text, zero_page && address < 0x100 ? "%2.2x" : "%4.4x", address);
    return text;
}

// " Add/Modify ... Label " over the fields; false when cancelled.
bool label_dialog(Session& s, const std::string& title, const std::string& status, LabelForm& form,
                  bool& zero_page) {
    // The caller reads the edited values back from form and zero_page after Ok. The status line is
    // drawn only when one is given.
    ui::Ui& u = *s.ui;
    const int handle = ui::open_window_centred(u, title, 44, 11, ui::kKindInfo, true);
    if (handle == 0) {
        return false;
    }
    ui::DialogBuilder b(u, handle);
    if (!status.empty()) {
        b.text(1, 0, status);
    }
    b.text(1, 2, "Addr:$");
    b.field(7, 2, 6, form.address, 5);
    b.text(15, 2, "Name: ");
    b.field(21, 2, 10, form.name, 10);
    b.check(1, 3, "Zero Page", zero_page);
    b.text(1, 5,
           std::string(1, formats::kMarkup) +
               "BAbove address linked to:" + std::string(1, formats::kMarkup) + "B");
    b.text(1, 6, "Addr:$");
    b.field(7, 6, 6, form.link_address, 5);
    b.text(15, 6, "or Name: ");
    b.field(24, 6, 10, form.link_name, 10);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(u, handle);
    return ok;
}

}  // namespace

// For an existing address, the form starts from the entry there or from a newly made name, and
// shows its link and its link count. new_from_list skips all prefill and opens an empty " Add New
// Label ". kAgain from apply_label_form reopens the dialog with what was typed.
bool set_label(Session& s, std::uint16_t address, int label_kind, bool zero_page_hint,
               bool pointer_hint, bool destination, bool new_from_list) {
    Project& p = s.project;
    LabelForm form;
    bool zero_page = false;
    std::string status;
    std::string title = " Add New Label ";
    if (!new_from_list) {
        // With pointer_hint the label goes one byte above address, and address itself is shown as
        // the link: a pointer at $fb gives label $fc linked to $fb.
        const std::uint16_t label_address = pointer_hint ? address + 1 : address;
        bool zp = zero_page_hint;
        if (pointer_hint) {
            form.link_address = hex_field(address, zp);
        }
        const int refs = count_label_refs(p, label_address);
        EntryRecord entry;
        find_entry_at(p, label_address, entry);
        if (entry.result == 1) {
            zp = entry.zero_page;
            form.name = entry.name;
        } else {
            entry = clear_entry_record();
            entry.address = label_address;
            entry.label_kind = label_kind;
            make_label_name(p, entry);
            form.name = entry.name;
        }
        // Zero page is offered only below $100, even when the entry or the hint says so.
        zero_page = zp && label_address < 0x100;
        form.address = hex_field(label_address, zp);
        // link_offset is the distance back to the master: the master entry sits at label_address -
        // link_offset.
        if (entry.result == 1 && entry.link_offset != 0) {
            EntryRecord master;
            find_entry_at(p, static_cast<std::uint16_t>(label_address - entry.link_offset), master);
            form.link_address = hex_field(master.address, master.zero_page);
            form.link_name = master.name;
        }
        title = std::string(" Add/Modify") + (destination ? " Dest. Label " : " Source Label ");
        const std::string b(1, formats::kMarkup);
        // A master shows how many links point at it. A slave (one with a link field filled) shows
        // one link; otherwise the label has none.
        if (refs > 0) {
            status = b + "BMaster address (" + std::to_string(refs) + " link" +
                     (refs == 1 ? "" : "s") + ")" + b + "B";
        } else if (!form.link_address.empty() || !form.link_name.empty()) {
            status = b + "BSlave address (1 link)" + b + "B";
        } else {
            status = b + "BLabel has no links" + b + "B";
        }
    }
    for (;;) {
        if (!label_dialog(s, title, status, form, zero_page)) {
            return false;
        }
        switch (apply_label_form(p, form, new_from_list)) {
            case FormResult::kStored:
                return true;
            case FormResult::kNotStored:
                return false;
            case FormResult::kAgain:
                break;
        }
    }
}

// An existing partial entry at source replaces value with the chosen half of its reference address
// and fills the reference fields: reference $c123 as the high half gives value $c1. The dialog
// repeats until apply_partial_form stores or refuses.
bool set_partial_label(Session& s, std::uint16_t source, std::uint8_t value) {
    ui::Ui& u = *s.ui;
    Project& p = s.project;
    const std::string m(1, formats::kMarkup);
    PartialForm form;
    int half = 0;  // 0 low, 1 high
    std::string links;
    EntryRecord entry;
    find_entry_at(p, source, entry);
    if (entry.result == 1 && entry.partial) {
        half = entry.high_half;
        value = static_cast<std::uint8_t>(entry.high_half ? entry.reference_address >> 8
                                                          : entry.reference_address & 0xFF);
        char text[8];
        std::snprintf(text, sizeof text, "%4.4x", entry.reference_address);
        form.reference_address = text;
        EntryRecord target;
        find_entry_at(p, entry.reference_address, target);
        form.reference_name = target.result == 1 ? target.name : "";
        const int refs = count_label_refs(p, entry.reference_address);
        links = " " + m + "B(" + std::to_string(refs) + " link" + (refs == 1 ? "" : "s") + ")" + m +
                "B";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%4.4x", source);
    form.address = text;
    for (;;) {
        const int handle =
            ui::open_window_centred(u, " Add/Edit Partial Label ", 44, 11, ui::kKindInfo, true);
        if (handle == 0) {
            return false;
        }
        ui::DialogBuilder b(u, handle);
        b.text(1, 0, "Addr:$");
        b.field(7, 0, 6, form.address, 5);
        // The value is only displayed; the dialog offers no field to change it.
        std::snprintf(text, sizeof text, "  Value:$%2.2x", value);
        b.text(14, 0, text + links);
        b.text(1, 2, m + "BReference what label:" + m + "B");
        b.text(1, 3, "   Addr:$");
        b.field(10, 3, 6, form.reference_address, 5);
        b.text(1, 4, "or Name:");
        b.field(10, 4, 10, form.reference_name, 10);
        b.text(1, 6, m + "BWhich half:" + m + "B");
        const int group = b.group();
        b.radio(14, 6, group, 0, "Low", half);
        b.radio(24, 6, group, 1, "High", half);
        b.buttons(ui::ButtonSet::OkCancel, 0);
        const bool ok = b.run_ok_cancel();
        ui::close_window(u, handle);
        if (!ok) {
            return false;
        }
        form.high_half = half == 1;
        const FormResult result = apply_partial_form(p, form);
        if (result != FormResult::kAgain) {
            return result == FormResult::kStored;
        }
    }
}

namespace {

// Maps radio position to table type: the four plain kinds in dialog order, then Font and Sprite.
constexpr std::array<int, 6> kTableTypes = {kTableBytes,       kTableText, kTableWords,
                                            kTableDoubleBytes, kTableFont, kTableSprite};

// Returns the position of type in kTableTypes; a type not in the list selects position 0.
int type_choice(int type) {
    for (std::size_t i = 0; i < kTableTypes.size(); ++i) {
        if (kTableTypes[i] == type) {
            return static_cast<int>(i);
        }
    }
    return 0;  // no type yet: ".byte"
}

}  // namespace

bool set_table(Session& s, std::uint16_t address, bool new_from_list) {
    ui::Ui& u = *s.ui;
    Project& p = s.project;
    const std::string m(1, formats::kMarkup);
    bool editing = false;
    // open_table_form fills the form and sets editing when an existing table is being edited,
    // which picks the title.
    TableForm form = open_table_form(p, address, new_from_list, editing);
    int type = type_choice(form.type);
    const std::string title = editing ? " Edit Table " : " Add New Table ";
    for (;;) {
        const int handle = ui::open_window_centred(u, title, 50, 17, ui::kKindInfo, true);
        if (handle == 0) {
            return false;
        }
        ui::DialogBuilder b(u, handle);
        b.text(1, 0, "Start:$");
        b.field(8, 0, 6, form.start, 5);
        b.text(16, 0, "End:$");
        b.field(21, 0, 6, form.end, 5);
        b.text(29, 0, "or size:");
        b.field(38, 0, 7, form.size, 6);
        b.text(1, 2, "Label:");
        b.field(8, 2, 10, form.name, 10);
        b.text(1, 3, "Width:     (in bytes/line)");
        b.field(8, 3, 4, form.width, 4);
        b.text(1, 5, m + "BTable type" + m + "B       " + m + "BBase" + m + "B");
        const int type_group = b.group();
        const int base_group = b.group();
        // The text radio is labelled after the text pseudo-op chosen in the configuration.
        const char* type_names[] = {".byte", p.options.text_dot_text == 1 ? ".text" : ".asc",
                                    ".word", ".dbyte"};
        for (int i = 0; i < 4; ++i) {
            b.radio(1, 6 + i, type_group, i, type_names[i], type);
        }
        b.text(1, 10, m + "BSpecial tables" + m + "B");
        b.radio(1, 11, type_group, 4, "Font", type);
        b.radio(1, 12, type_group, 5, "Sprite", type);
        const char* base_names[] = {"Hex", "Dec+", "Binary", "Octal", "Dec+/-"};
        for (int i = 0; i < 5; ++i) {
            b.radio(18, 6 + i, base_group, i, base_names[i], form.base);
        }
        b.check(18, 12, "Allow labels", form.allow_labels);
        b.buttons(ui::ButtonSet::OkCancel, 0);
        const bool ok = b.run_ok_cancel();
        ui::close_window(u, handle);
        if (!ok) {
            return false;
        }
        // The radio index is mapped back to a type, capped at the last entry so the index never
        // reads past the array.
        form.type = kTableTypes[std::min<std::size_t>(static_cast<std::size_t>(type),
                                                      kTableTypes.size() - 1)];
        const FormResult result = apply_table_form(p, form);
        if (result != FormResult::kAgain) {
            return result == FormResult::kStored;
        }
    }
}

void set_table_at_row(Session& s, bool destination) {
    std::uint16_t address = 0;
    if (!cursor_row_address(s, destination, address)) {
        return;
    }
    if (set_table(s, address)) {
        s.project.modified = true;
    }
    draw_listing(s);
}

// The source side labels the row's own address. The destination side turns an immediate operand
// into a partial label; otherwise it labels the row's target.
void set_label_at_row(Session& s, bool destination) {
    const RowInfo* found = cursor_address_row(s);
    if (found == nullptr) {
        return;
    }
    const RowInfo& row = *found;
    bool changed = false;
    if (!destination) {
        changed = set_label(s, row.address, kKindLabel, false, false, false, false);
    } else {
        const std::vector<std::uint8_t>& bytes = s.project.program;
        // An immediate operand needs its value byte inside the program. The value byte goes to the
        // partial-label editor, and the target is not used.
        if (row.kind == LineKind::kCode && row.offset + 1 < bytes.size() &&
            opcode_table()[bytes[row.offset]].mode == Mode::kImmediate) {
            if (set_partial_label(s, row.address, bytes[row.offset + 1])) {
                s.project.modified = true;
            }
            draw_listing(s);
            return;
        }
        // Rows without a target have nothing to label on the destination side.
        if (!row.has_target) {
            return;
        }
        bool pointer = false;
        // The indirect modes mark the operand as a pointer, so set_label puts the label at target
        // + 1 with the target as its link.
        if (row.kind == LineKind::kCode && row.offset < s.project.program.size()) {
            const Mode mode = opcode_table()[s.project.program[row.offset]].mode;
            pointer =
                mode == Mode::kIndirectX || mode == Mode::kIndirectY || mode == Mode::kIndirect;
        }
        // A negative label_kind falls back to kKindLabel, and targets below $100 are hinted as
        // zero page.
        changed = set_label(s, row.target, row.label_kind < 0 ? kKindLabel : row.label_kind,
                            row.target < 0x100, pointer, true, false);
    }
    if (changed) {
        s.project.modified = true;
    }
    draw_listing(s);
}

}  // namespace vellum::disasm
