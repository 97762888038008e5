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
#include "ui/dialog_builders.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::disasm {

namespace pk = platform;

namespace {

// One dialog control, described field by field.
struct ControlPlan {
    std::uint8_t type = ui::kPushButton;
    int x = 0;
    int y = 0;
    int width = 0;
    int group = 0;
    int index = 0;
    std::string label;
    ui::ControlVar var;
    std::uint8_t input = ui::kInputText;
    int length = 0;
    int low = 0;
    int high = 0;
};

void place(ui::Ui& u, int handle, const ControlPlan& plan) {
    ui::reset_template(u);
    ui::Control& c = u.control_template;
    c.type = plan.type;
    c.x = static_cast<std::uint8_t>(plan.x);
    c.y = static_cast<std::uint8_t>(plan.y);
    c.width = static_cast<std::uint8_t>(plan.width);
    c.gid = static_cast<std::uint8_t>(plan.group);
    c.name = plan.label;
    c.var = plan.var;
    c.inputtype = plan.input;
    c.inputlength = static_cast<std::uint8_t>(plan.length);
    if (plan.type == ui::kRadioButton) {
        c.lowlimit = static_cast<std::uint16_t>(plan.index);
        c.hilimit = static_cast<std::uint16_t>(plan.index);
    } else {
        c.lowlimit = static_cast<std::uint16_t>(plan.low);
        c.hilimit = static_cast<std::uint16_t>(plan.high);
    }
    ui::add_control(u, handle);
}

std::uint16_t run_ok_cancel(ui::Ui& u, int handle) {
    std::uint16_t answer = ui::ask_ok_cancel(u, handle, 0);
    while (answer != 'O' && answer != pk::kKeyEnter && answer != pk::kKeyEsc && answer != 'C') {
        answer = ui::run_dialog(u, handle);
    }
    return answer == 'C' ? pk::kKeyEsc : answer;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool configuration_window(Session& s, bool first_time) {
    ui::Ui& u = *s.ui;
    Project& p = s.project;
    DisasmOptions& o = p.options;
    const std::uint32_t length = static_cast<std::uint32_t>(p.program.size());
    const std::uint16_t highest =
        static_cast<std::uint16_t>(length >= 0xFFFF ? 0 : 0xFFFF - length);
    std::uint16_t start = std::min(p.start_address, highest);
    std::uint8_t skip = p.skip_load_address ? 1 : 0;
    std::uint8_t illegal = p.illegal ? 1 : 0;
    std::uint8_t rom = static_cast<std::uint8_t>(o.auto_rom);
    std::uint8_t short_rom = static_cast<std::uint8_t>(o.short_rom);
    std::uint8_t format = static_cast<std::uint8_t>(o.output_format);
    std::uint8_t ending = static_cast<std::uint8_t>(o.line_ending);
    std::uint16_t start_line = static_cast<std::uint16_t>(o.start_line);
    std::uint16_t increment = static_cast<std::uint16_t>(o.increment);
    std::uint8_t formatted = o.style != 0 ? 1 : 0;
    std::uint8_t origin = static_cast<std::uint8_t>(o.origin_star);
    std::uint8_t text_op = static_cast<std::uint8_t>(o.text_dot_text);

    const int handle =
        ui::open_window_centred(u, " Disassembler Config ", 72, 21, ui::kKindInfo, true);
    if (handle == 0) {
        return false;
    }
    ui::print_at(u, handle, 1, 0, "Start address (in hex):$");
    place(u, handle, {ui::kInputField, 25, 0, 6, 0, 0, "", &start, ui::kInputHex, 5, 0, highest});
    place(u, handle,
          {ui::kCheckBox, 1, 2, 0, 0, 0, "Skip first two bytes of file (load address)", &skip});
    place(u, handle, {ui::kCheckBox, 1, 3, 0, 0, 0, "Allow illegal opcodes", &illegal});
    place(u, handle, {ui::kCheckBox, 1, 4, 0, 0, 0, "Auto-assign ROM & I/O addresses", &rom});
    const int rom_group = ui::new_group_number(u);
    place(u, handle,
          {ui::kRadioButton, 5, 5, 0, rom_group, 0, "Use predefined names ($d012 = \"raster\")",
           &short_rom});
    place(u, handle,
          {ui::kRadioButton, 5, 6, 0, rom_group, 1, "Use shorter labels ($d012 = \"_d012\")",
           &short_rom});
    ui::print_at(u, handle, 1, 8, " Output File Options ");
    const int format_group = ui::new_group_number(u);
    const int ending_group = ui::new_group_number(u);
    place(u, handle, {ui::kRadioButton, 2, 9, 0, format_group, 0, "Text", &format});
    place(u, handle, {ui::kRadioButton, 14, 9, 0, ending_group, 0, "DOS", &ending});
    place(u, handle, {ui::kRadioButton, 24, 9, 0, ending_group, 1, "Mac", &ending});
    place(u, handle, {ui::kRadioButton, 34, 9, 0, ending_group, 2, "Unx", &ending});
    place(u, handle, {ui::kRadioButton, 2, 10, 0, format_group, 1, "C64 SEQ (text)", &format});
    place(u, handle, {ui::kRadioButton, 2, 11, 0, format_group, 2, "C64 PRG ($0801)", &format});
    ui::print_at(u, handle, 24, 11, "Start Line#:");
    place(u, handle,
          {ui::kInputField, 37, 11, 5, 0, 0, "", &start_line, ui::kInputDecimal, 4, 0, 100});
    ui::print_at(u, handle, 44, 11, "Increment:");
    place(u, handle,
          {ui::kInputField, 55, 11, 4, 0, 0, "", &increment, ui::kInputDecimal, 3, 1, 10});
    place(u, handle, {ui::kCheckBox, 2, 12, 0, 0, 0, "Format output", &formatted});
    ui::print_at(u, handle, 1, 14, " Pseudo-Op Format ");
    ui::print_at(u, handle, 2, 15,
                 "\xF7"
                 "BCODE address op...\xF7"
                 "B");
    ui::print_at(u, handle, 2, 16,
                 "\xF7"
                 "BASCII table op...\xF7"
                 "B");
    const int origin_group = ui::new_group_number(u);
    const int text_group = ui::new_group_number(u);
    place(u, handle, {ui::kRadioButton, 24, 15, 0, origin_group, 0, "Use \"ORG=\"", &origin});
    place(u, handle, {ui::kRadioButton, 42, 15, 0, origin_group, 1, "Use \"*=\"", &origin});
    place(u, handle, {ui::kRadioButton, 24, 16, 0, text_group, 0, "Use \".asc\"", &text_op});
    place(u, handle, {ui::kRadioButton, 42, 16, 0, text_group, 1, "Use \".text\"", &text_op});
    const std::uint16_t answer = run_ok_cancel(u, handle);
    ui::close_window(u, handle);
    if (answer == pk::kKeyEsc) {
        return false;  // every value stays as it was
    }
    const std::uint16_t old_start = p.start_address;
    const bool old_skip = p.skip_load_address;
    o.auto_rom = rom;
    o.short_rom = short_rom;
    o.output_format = std::min<int>(format, 2);
    o.line_ending = std::min<int>(ending, 2);
    o.start_line = std::min<int>(start_line, 100);
    o.increment = std::clamp<int>(increment, 1, 10);
    if (formatted == 0) {
        o.style = 0;
    } else if (o.style == 0) {
        o.style = 1;
    }
    o.origin_star = origin;
    o.text_dot_text = text_op;
    p.illegal = illegal != 0;
    bool new_skip = skip != 0;
    std::uint16_t new_start = start;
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
            relocate_entries(p, old_start, shift);
            if (info != 0) {
                ui::close_window(u, info);
            }
        }
    }
    p.start_address = new_start;
    p.skip_load_address = new_skip;
    if (!p.regions.empty()) {
        p.regions.front().file_offset = p.skip_load_address ? 2 : 0;
        p.regions.front().code_address = p.start_address;
    }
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

void disassemble_to_file(Session& s) {
    if (!require_configured(s)) {
        return;
    }
    ui::Ui& u = *s.ui;
    DisasmOptions& o = s.project.options;
    std::string name = s.output_path;
    std::uint8_t format = static_cast<std::uint8_t>(o.output_format);
    std::uint8_t ending = static_cast<std::uint8_t>(o.line_ending);
    std::uint16_t start_line = static_cast<std::uint16_t>(o.start_line);
    std::uint16_t increment = static_cast<std::uint16_t>(o.increment);
    std::uint8_t style = static_cast<std::uint8_t>(o.style);
    std::uint8_t dialect = static_cast<std::uint8_t>(o.dialect);
    for (;;) {
        const int handle =
            ui::open_window_centred(u, " Disassemble File ", 74, 19, ui::kKindInfo, true);
        if (handle == 0) {
            return;
        }
        ui::print_at(u, handle, 1, 0, "Enter filename for disassembly output...");
        place(u, handle, {ui::kInputField, 1, 1, 68, 0, 0, "", &name, ui::kInputText, 250});
        ui::print_at(u, handle, 1, 3,
                     "\xF7"
                     "BDestination file format:\xF7"
                     "B");
        const int format_group = ui::new_group_number(u);
        const int ending_group = ui::new_group_number(u);
        place(u, handle, {ui::kRadioButton, 2, 4, 0, format_group, 0, "Text", &format});
        place(u, handle, {ui::kRadioButton, 14, 4, 0, ending_group, 0, "DOS", &ending});
        place(u, handle, {ui::kRadioButton, 24, 4, 0, ending_group, 1, "Mac", &ending});
        place(u, handle, {ui::kRadioButton, 34, 4, 0, ending_group, 2, "Unix", &ending});
        place(u, handle, {ui::kRadioButton, 2, 5, 0, format_group, 1, "C64 SEQ", &format});
        place(u, handle, {ui::kRadioButton, 2, 6, 0, format_group, 2, "C64 PRG", &format});
        ui::print_at(u, handle, 16, 6, "Start Line#:");
        place(u, handle,
              {ui::kInputField, 29, 6, 5, 0, 0, "", &start_line, ui::kInputDecimal, 4, 0, 100});
        ui::print_at(u, handle, 36, 6, "Increment:");
        place(u, handle,
              {ui::kInputField, 47, 6, 4, 0, 0, "", &increment, ui::kInputDecimal, 3, 1, 10});
        ui::print_at(u, handle, 1, 8,
                     "\xF7"
                     "BDestination style options:\xF7"
                     "B");
        const int style_group = ui::new_group_number(u);
        place(u, handle, {ui::kRadioButton, 2, 9, 0, style_group, 0, "No formatting", &style});
        place(u, handle,
              {ui::kRadioButton, 2, 10, 0, style_group, 1, "Indent non-labelled code lines by 2",
               &style});
        place(u, handle,
              {ui::kRadioButton, 2, 11, 0, style_group, 2, "Align labels/ops in columns", &style});
        place(u, handle,
              {ui::kRadioButton, 2, 12, 0, style_group, 3, "Just like it is on screen", &style});
        ui::print_at(u, handle, 46, 8,
                     "\xF7"
                     "BAssembler:\xF7"
                     "B");
        const int dialect_group = ui::new_group_number(u);
        place(u, handle, {ui::kRadioButton, 46, 9, 0, dialect_group, 0, "Native", &dialect});
        place(u, handle, {ui::kRadioButton, 46, 10, 0, dialect_group, 1, "ACME", &dialect});
        place(u, handle, {ui::kRadioButton, 46, 11, 0, dialect_group, 2, "64tass", &dialect});
        place(u, handle, {ui::kRadioButton, 46, 12, 0, dialect_group, 3, "ca65", &dialect});
        const std::uint16_t answer = run_ok_cancel(u, handle);
        ui::close_window(u, handle);
        if (answer == pk::kKeyEsc) {
            return;
        }
        if (name.empty()) {
            continue;
        }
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
        o.line_ending = std::min<int>(ending, 2);
        o.style = std::min<int>(style, 3);
        o.dialect = std::min<int>(dialect, 3);
        store_options(s);
        OutputChoice choice;
        choice.format = std::min<int>(format, 2);
        choice.line_ending = o.line_ending;
        choice.style = o.style;
        choice.dialect = o.dialect;
        choice.start_line = std::min<int>(start_line, 100);
        choice.increment = std::clamp<int>(increment, 1, 10);
        ui::trace(u, -1, "Disassembling to file", "Disasm");
        const int info = ui::open_window_centred(u, " Disassembly ", 36, 4, ui::kKindInfo);
        if (info != 0) {
            ui::print_text(u, info,
                           "\xF7"
                           "CDisassembling...");
        }
        std::vector<std::uint8_t> bytes;
        std::string error;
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
        s.output_path = name;
        return;
    }
}

namespace {

std::string hex_field(std::uint16_t address, bool zero_page) {
    char text[8];
    std::snprintf(text, sizeof text, zero_page && address < 0x100 ? "%2.2x" : "%4.4x", address);
    return text;
}

// " Add/Modify ... Label " over the fields; false when cancelled.
bool label_dialog(Session& s, const std::string& title, const std::string& status, LabelForm& form,
                  std::uint8_t& zero_page) {
    ui::Ui& u = *s.ui;
    const int handle = ui::open_window_centred(u, title, 44, 11, ui::kKindInfo, true);
    if (handle == 0) {
        return false;
    }
    if (!status.empty()) {
        ui::print_at(u, handle, 1, 0, status);
    }
    ui::print_at(u, handle, 1, 2, "Addr:$");
    place(u, handle, {ui::kInputField, 7, 2, 6, 0, 0, "", &form.address, ui::kInputText, 5});
    ui::print_at(u, handle, 15, 2, "Name: ");
    place(u, handle, {ui::kInputField, 21, 2, 10, 0, 0, "", &form.name, ui::kInputText, 10});
    place(u, handle, {ui::kCheckBox, 1, 3, 0, 0, 0, "Zero Page", &zero_page});
    ui::print_at(u, handle, 1, 5,
                 std::string(1, formats::kMarkup) +
                     "BAbove address linked to:" + std::string(1, formats::kMarkup) + "B");
    ui::print_at(u, handle, 1, 6, "Addr:$");
    place(u, handle, {ui::kInputField, 7, 6, 6, 0, 0, "", &form.link_address, ui::kInputText, 5});
    ui::print_at(u, handle, 15, 6, "or Name: ");
    place(u, handle, {ui::kInputField, 24, 6, 10, 0, 0, "", &form.link_name, ui::kInputText, 10});
    const std::uint16_t answer = run_ok_cancel(u, handle);
    ui::close_window(u, handle);
    return answer != pk::kKeyEsc;
}

}  // namespace

bool set_label(Session& s, std::uint16_t address, int label_kind, bool zero_page_hint,
               bool pointer_hint, bool destination, bool new_from_list) {
    Project& p = s.project;
    LabelForm form;
    std::uint8_t zero_page = 0;
    std::string status;
    std::string title = " Add New Label ";
    if (!new_from_list) {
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
        zero_page = zp && label_address < 0x100 ? 1 : 0;
        form.address = hex_field(label_address, zp);
        if (entry.result == 1 && entry.link_offset != 0) {
            EntryRecord master;
            find_entry_at(p, static_cast<std::uint16_t>(label_address - entry.link_offset), master);
            form.link_address = hex_field(master.address, master.zero_page);
            form.link_name = master.name;
        }
        title = std::string(" Add/Modify") + (destination ? " Dest. Label " : " Source Label ");
        const std::string b(1, formats::kMarkup);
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

bool set_partial_label(Session& s, std::uint16_t source, std::uint8_t value) {
    ui::Ui& u = *s.ui;
    Project& p = s.project;
    const std::string b(1, formats::kMarkup);
    PartialForm form;
    std::uint8_t half = 0;
    std::string links;
    EntryRecord entry;
    find_entry_at(p, source, entry);
    if (entry.result == 1 && entry.partial) {
        half = entry.high_half ? 1 : 0;
        value = static_cast<std::uint8_t>(entry.high_half ? entry.reference_address >> 8
                                                          : entry.reference_address & 0xFF);
        char text[8];
        std::snprintf(text, sizeof text, "%4.4x", entry.reference_address);
        form.reference_address = text;
        EntryRecord target;
        find_entry_at(p, entry.reference_address, target);
        form.reference_name = target.result == 1 ? target.name : "";
        const int refs = count_label_refs(p, entry.reference_address);
        links = " " + b + "B(" + std::to_string(refs) + " link" + (refs == 1 ? "" : "s") + ")" + b +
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
        ui::print_at(u, handle, 1, 0, "Addr:$");
        place(u, handle, {ui::kInputField, 7, 0, 6, 0, 0, "", &form.address, ui::kInputText, 5});
        std::snprintf(text, sizeof text, "  Value:$%2.2x", value);
        ui::print_at(u, handle, 14, 0, text + links);
        ui::print_at(u, handle, 1, 2, b + "BReference what label:" + b + "B");
        ui::print_at(u, handle, 1, 3, "   Addr:$");
        place(u, handle,
              {ui::kInputField, 10, 3, 6, 0, 0, "", &form.reference_address, ui::kInputText, 5});
        ui::print_at(u, handle, 1, 4, "or Name:");
        place(u, handle,
              {ui::kInputField, 10, 4, 10, 0, 0, "", &form.reference_name, ui::kInputText, 10});
        ui::print_at(u, handle, 1, 6, b + "BWhich half:" + b + "B");
        const int group = ui::new_group_number(u);
        place(u, handle, {ui::kRadioButton, 14, 6, 0, group, 0, "Low", &half});
        place(u, handle, {ui::kRadioButton, 24, 6, 0, group, 1, "High", &half});
        const std::uint16_t answer = run_ok_cancel(u, handle);
        ui::close_window(u, handle);
        if (answer == pk::kKeyEsc) {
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

constexpr std::array<int, 6> kTableTypes = {kTableBytes,       kTableText, kTableWords,
                                            kTableDoubleBytes, kTableFont, kTableSprite};

int type_choice(int type) {
    for (std::size_t i = 0; i < kTableTypes.size(); ++i) {
        if (kTableTypes[i] == type) {
            return static_cast<int>(i);
        }
    }
    return 0;  // no type yet: ".byte"
}

std::string hex4(long value) {
    char text[8];
    std::snprintf(text, sizeof text, "%4.4lx", value);
    return text;
}

}  // namespace

bool set_table(Session& s, std::uint16_t address, bool new_from_list) {
    ui::Ui& u = *s.ui;
    Project& p = s.project;
    const std::string b(1, formats::kMarkup);
    TableForm form;
    form.start = hex4(address);
    form.end = hex4(address);
    bool editing = false;
    EntryRecord entry;
    find_entry_at(p, address, entry);
    if (new_from_list) {
        // Everything typed, the name too.
        entry = clear_entry_record();
        form.start.clear();
        form.end.clear();
    } else if (entry.result != 1) {
        entry = clear_entry_record();
        entry.address = address;
        entry.label_kind = kKindTable;
        make_label_name(p, entry);
    } else if (entry.table_type != 0 && find_table_at(p, address) == entry.index) {
        editing = true;
        form.end = hex4(entry.end_address);
    } else {
        long end = static_cast<long>(p.start_address) + static_cast<long>(p.program.size()) - 1;
        for (int i = entry.index + 1; i <= p.count; ++i) {
            EntryRecord next;
            get_entry(p, i, next);
            if (!next.link) {
                end = next.address - 1L;
                break;
            }
        }
        form.end = hex4(std::max<long>(address, std::min<long>(end, 0xFFFF)));
    }
    form.name = entry.name;
    form.type = entry.table_type == 0 ? kTableBytes : entry.table_type;
    form.base = entry.base;
    form.allow_labels = entry.allow_labels;
    form.width = entry.width == 0 ? "" : std::to_string(entry.width);
    form.opened_type = form.type;
    form.opened_width = form.width;
    std::uint8_t type = static_cast<std::uint8_t>(type_choice(form.type));
    std::uint8_t base = static_cast<std::uint8_t>(form.base);
    std::uint8_t allow = form.allow_labels ? 1 : 0;
    const std::string title = editing ? " Edit Table " : " Add New Table ";
    for (;;) {
        const int handle = ui::open_window_centred(u, title, 50, 17, ui::kKindInfo, true);
        if (handle == 0) {
            return false;
        }
        ui::print_at(u, handle, 1, 0, "Start:$");
        place(u, handle, {ui::kInputField, 8, 0, 6, 0, 0, "", &form.start, ui::kInputText, 5});
        ui::print_at(u, handle, 16, 0, "End:$");
        place(u, handle, {ui::kInputField, 21, 0, 6, 0, 0, "", &form.end, ui::kInputText, 5});
        ui::print_at(u, handle, 29, 0, "or size:");
        place(u, handle, {ui::kInputField, 38, 0, 7, 0, 0, "", &form.size, ui::kInputText, 6});
        ui::print_at(u, handle, 1, 2, "Label:");
        place(u, handle, {ui::kInputField, 8, 2, 10, 0, 0, "", &form.name, ui::kInputText, 10});
        ui::print_at(u, handle, 1, 3, "Width:     (in bytes/line)");
        place(u, handle, {ui::kInputField, 8, 3, 4, 0, 0, "", &form.width, ui::kInputText, 4});
        ui::print_at(u, handle, 1, 5, b + "BTable type" + b + "B       " + b + "BBase" + b + "B");
        const int type_group = ui::new_group_number(u);
        const int base_group = ui::new_group_number(u);
        const char* type_names[] = {".byte", p.options.text_dot_text == 1 ? ".text" : ".asc",
                                    ".word", ".dbyte"};
        for (int i = 0; i < 4; ++i) {
            place(u, handle, {ui::kRadioButton, 1, 6 + i, 0, type_group, i, type_names[i], &type});
        }
        ui::print_at(u, handle, 1, 10, b + "BSpecial tables" + b + "B");
        place(u, handle, {ui::kRadioButton, 1, 11, 0, type_group, 4, "Font", &type});
        place(u, handle, {ui::kRadioButton, 1, 12, 0, type_group, 5, "Sprite", &type});
        const char* base_names[] = {"Hex", "Dec+", "Binary", "Octal", "Dec+/-"};
        for (int i = 0; i < 5; ++i) {
            place(u, handle, {ui::kRadioButton, 18, 6 + i, 0, base_group, i, base_names[i], &base});
        }
        place(u, handle, {ui::kCheckBox, 18, 12, 0, 0, 0, "Allow labels", &allow});
        const std::uint16_t answer = run_ok_cancel(u, handle);
        ui::close_window(u, handle);
        if (answer == pk::kKeyEsc) {
            return false;
        }
        form.type = kTableTypes[std::min<std::size_t>(type, kTableTypes.size() - 1)];
        form.base = base;
        form.allow_labels = allow != 0;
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
        if (row.kind == LineKind::kCode && row.offset + 1 < bytes.size() &&
            opcode_table()[bytes[row.offset]].mode == Mode::kImmediate) {
            if (set_partial_label(s, row.address, bytes[row.offset + 1])) {
                s.project.modified = true;
            }
            draw_listing(s);
            return;
        }
        if (!row.has_target) {
            return;
        }
        bool pointer = false;
        if (row.kind == LineKind::kCode && row.offset < s.project.program.size()) {
            const Mode mode = opcode_table()[s.project.program[row.offset]].mode;
            pointer =
                mode == Mode::kIndirectX || mode == Mode::kIndirectY || mode == Mode::kIndirect;
        }
        changed = set_label(s, row.target, row.label_kind < 0 ? kKindLabel : row.label_kind,
                            row.target < 0x100, pointer, true, false);
    }
    if (changed) {
        s.project.modified = true;
    }
    draw_listing(s);
}

}  // namespace vellum::disasm
