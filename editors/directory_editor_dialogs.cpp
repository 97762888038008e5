// The directory editor's dialogs: questions and fields, the F2 column
// dialogs, inserting a separator, the SEPARATOR and Message control centres
// and the ASCII chart.
#include <algorithm>
#include <cstdio>
#include <string>

#include "editors/directory_editor_ui.h"
#include "formats/c64_names.h"
#include "formats/container_type.h"
#include "loader/option_index.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace pk = platform;
namespace de = formats::dir_entry;

namespace {

// Directory-editor dialogs that read and write the directory table and the settings-block texts.
// The prompt helpers (question, text field, number field) sit under the F2 column dialog, the
// separator chooser, the two control centres and the ASCII chart. Each dialog opens a centred
// window, gives up quietly when the handle is 0, runs a DialogBuilder or its own key loop, and
// closes the window before acting. Row edits go into run.table.rows and set a flag in run.changes.
// Separator and message texts are written straight into the SeparatorStore spans, and the chosen
// kind and group are kept in ui.options. Text moves between typed form and PETSCII through
// editable_text and petscii_text.
constexpr int kInfoDuration = 300;

// Formats one int into a 160-byte buffer; longer output is cut by snprintf, and the pattern must
// hold exactly one int conversion.
std::string format_int(const char* pattern, int value) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

void say(ui::Ui& ui, const std::string& text) {
    ui::attention_box(ui, text);
}

// Maps each byte through the display table for the chosen case, so the result has exactly one
// character per input byte.
std::string shown_petscii(std::span<const std::uint8_t> bytes, bool lowercase) {
    const auto& table = formats::display_table(lowercase);
    std::string out;
    for (std::uint8_t b : bytes) {
        out.push_back(static_cast<char>(table[b]));
    }
    return out;
}

// Keeps the converted PETSCII bytes in a std::string so they can go to set_field_text or
// padded_name unchanged.
std::string petscii_text(std::string_view typed) {
    const std::vector<std::uint8_t> bytes = text_to_petscii(typed);
    return std::string(bytes.begin(), bytes.end());
}

bool lowercase_names(ui::Ui& ui) {
    return ui.options[loader::Option::ShowLowercase] != 0;
}

// A PETSCII field as the user edits it: the bytes back as typed characters.
std::string editable_text(std::string_view petscii) {
    std::string out;
    for (char ch : petscii) {
        const auto c = static_cast<std::uint8_t>(ch);
        // Bytes 0xC1-0xDA come back as 0x41-0x5A (0xC1 gives 'A'), and 'A'-'Z' come back as
        // 'a'-'z' ('A' gives 'a'); every other byte is kept.
        if (c >= 0xC1 && c <= 0xDA) {
            out.push_back(static_cast<char>(c - 0x80));
        } else if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c + 0x20));
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

// Always returns kSeparatorLength bytes: it fills with de::kNamePad, then copies at most that many
// input bytes, so a longer text is cut and a shorter one is padded.
std::vector<std::uint8_t> padded_name(std::string_view petscii) {
    std::vector<std::uint8_t> name(kSeparatorLength, de::kNamePad);
    std::copy_n(petscii.begin(), std::min(petscii.size(), kSeparatorLength), name.begin());
    return name;
}

}  // namespace

// Stops at the first 0 byte, or at the end of the span when there is none, so a field filled to
// the last byte is still read whole; an empty span gives "".
std::string field_text(std::span<const std::uint8_t> field) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return std::string(field.begin(), end);
}

// Zero-fills the whole field first, then copies at most size-1 bytes so the last byte is always a
// terminator; a 17-byte field given 20 characters keeps 16.
void set_field_text(std::span<std::uint8_t> field, std::string_view text) {
    if (field.empty()) {
        return;
    }
    std::fill(field.begin(), field.end(), std::uint8_t{0});
    std::copy_n(text.begin(), std::min(text.size(), field.size() - 1), field.begin());
}

// Slots sit back to back, kMessageSlotSize bytes each; a slot whose bytes would run past the
// messages span gives an empty span, which field_text reads as "" and set_field_text ignores.
std::span<std::uint8_t> message_slot(const SeparatorStore& store, int slot) {
    const std::size_t at = static_cast<std::size_t>(slot) * kMessageSlotSize;
    if (at + kMessageSlotSize > store.messages.size()) {
        return {};
    }
    return store.messages.subspan(at, kMessageSlotSize);
}

// Each group is kGroupSize bytes: its name, then kGroupStrings strings; group 2's name starts at 2
// * kGroupSize.
std::span<std::uint8_t> group_name(const SeparatorStore& store, int group) {
    const std::size_t at = static_cast<std::size_t>(group) * kGroupSize;
    if (at + kGroupSize > store.groups.size()) {
        return {};
    }
    return store.groups.subspan(at, kGroupNameSize);
}

// Offset is group * kGroupSize + kGroupNameSize + index * kGroupStringSize, e.g. group 1, string 3
// is 221 + 51 + 51 = 323; the bound is checked against the whole groups span only.
std::span<std::uint8_t> group_string(const SeparatorStore& store, int group, int index) {
    const std::size_t at = static_cast<std::size_t>(group) * kGroupSize + kGroupNameSize +
                           static_cast<std::size_t>(index) * kGroupStringSize;
    if (at + kGroupStringSize > store.groups.size()) {
        return {};
    }
    return store.groups.subspan(at, kGroupStringSize);
}

// Built-in kinds copy their fixed name. The custom kind reads at most kCustomSeparatorField bytes
// up to the first 0; an empty text gives the empty vector that means undefined.
std::vector<std::uint8_t> separator_name(const SeparatorStore& store, int kind) {
    if (kind != kCustomSeparatorKind) {
        const auto name = builtin_separator(kind);
        return std::vector<std::uint8_t>(name.begin(), name.end());
    }
    const std::string custom =
        field_text(store.custom.first(std::min(store.custom.size(), kCustomSeparatorField)));
    if (custom.empty()) {
        return {};
    }
    return padded_name(custom);
}

// The window is at least 36 columns wide and three rows taller than the text. When it can't open,
// Esc is returned, so callers that test for 'Y' take that as a no.
std::uint16_t ask_directory_question(ui::Ui& ui, std::string_view title, std::string_view text,
                                     bool cancel) {
    const int measure = ui::measure_text(text);
    const int width = std::max(ui::measured_width(measure), 36);
    const int h =
        ui::open_window_centred(ui, title, width, ui::measured_height(measure) + 3, ui::kKindInfo);
    if (h == 0) {
        return pk::kKeyEsc;
    }
    ui::print_text(ui, h, text);
    const std::uint16_t answer =
        cancel ? ui::ask_yes_no_cancel(ui, h, 0) : ui::ask_yes_no(ui, h, 0);
    ui::close_window(ui, h);
    return answer;
}

// Width is the largest of length + 6, 40 and each line's visible length + 6, capped at the screen
// width. The field sits one row below the prompt and is edited on a copy, so text changes only on
// Ok.
bool ask_directory_text(ui::Ui& ui, std::string_view title, const std::vector<std::string>& lines,
                        std::string& text, int length) {
    int width = std::max(length + 6, 40);
    std::string prompt;
    for (const std::string& line : lines) {
        width = std::max(width, static_cast<int>(ui::visible_length(line)) + 6);
        prompt += (prompt.empty() ? "" : "\n") + line;
    }
    width = std::min(width, ui::screen(ui).cols());
    const int rows = static_cast<int>(lines.size());
    const int h = ui::open_window_centred(ui, title, width, rows + 4, ui::kKindInfo);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h, prompt);
    std::string edited = text;
    ui::DialogBuilder b(ui, h);
    b.field(1, rows + 1, std::min(length + 1, width - 4), edited, length + 1);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    if (ok) {
        text = edited;
    }
    return ok;
}

// The starting value is clamped to high before it goes into the 16-bit field, and clamped again on
// Ok; on cancel value is left as it was.
bool ask_directory_number(ui::Ui& ui, std::string_view title, std::string_view prompt,
                          std::uint32_t& value, std::uint32_t high) {
    const int h = ui::open_window_centred(ui, title, 30, 5, ui::kKindInfo);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h, prompt);
    std::uint16_t field = static_cast<std::uint16_t>(std::min<std::uint32_t>(value, high));
    ui::DialogBuilder b(ui, h);
    b.number(1, 2, field, 0, static_cast<int>(high), 6);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    if (ok) {
        value = std::min<std::uint32_t>(field, high);
    }
    return ok;
}

// On failure the table is left unchanged after the message; on success the selection is cleared
// because the inserted rows shift the row indices it referred to.
bool insert_at_cursor(DirectoryRun& run, const std::vector<DirectoryRow>& rows) {
    if (!insert_rows(run.table.rows, run.row, rows)) {
        say(run.ui, centred("Not enough free directory space\nto complete the operation!"));
        return false;
    }
    std::fill(run.selected.begin(), run.selected.end(), false);
    run.changes |= kChangedEntries;
    return true;
}

// Name column: make_entry turns an empty row into an entry first, and the position moves on but
// stops at the last name character. Type column: works on a trial copy, so a rejected key leaves
// the row alone. Other columns take digits only; replace_digit puts the digit at the position and
// beeps when the value was clipped to the column limit. Changes are flagged only when the row
// bytes actually differ.
void type_into_cell(DirectoryRun& run, std::uint8_t c) {
    DirectoryRow& row = run.current();
    const DirectoryRow before = row;
    bool changed = false;
    if (run.column == kNameColumn) {
        make_entry(row, run.image());
        type_name_character(row, run.position, c);
        run.position = std::min(run.position + 1, static_cast<int>(de::kNameLength) - 1);
        changed = true;
    } else if (run.column == kTypeColumn) {
        DirectoryRow trial = row;
        make_entry(trial, run.image());
        bool defaulted = false;
        if (type_type_key(trial, c, defaulted)) {
            row = trial;
            changed = true;
            if (defaulted) {
                say(run.ui, centred("Can't set type to *DEL ($00).\nDefaulting to DEL"));
            }
        }
    } else if (c >= '0' && c <= '9') {
        make_entry(row, run.image());
        const int digits = column_digits(run.column);
        bool clipped = false;
        const std::uint32_t value =
            replace_digit(column_value(row, run.column), digits, run.position, c - '0',
                          column_limit(run.column), clipped);
        if (clipped) {
            ui::beep(run.ui);
        }
        set_column_value(row, run.column, value);
        run.position = std::min(run.position + 1, digits - 1);
        changed = true;
    }
    if (changed && row != before) {
        run.changes |= kChangedEntries;
    }
}

// Applies one value to every acting row; each row is made an entry first and flags changes only if
// its bytes differ afterwards.
void set_column_dialog(DirectoryRun& run) {
    ui::Ui& ui = run.ui;
    const std::vector<bool> rows = run.acting_rows();
    const int count = static_cast<int>(std::count(rows.begin(), rows.end(), true));
    auto each = [&](auto&& change) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]) {
                DirectoryRow& row = run.table.rows[i];
                const DirectoryRow before = row;
                make_entry(row, run.image());
                change(row);
                if (row != before) {
                    run.changes |= kChangedEntries;
                }
            }
        }
    };
    if (run.column == kNameColumn) {
        std::string text;
        // Up to 16 typed characters are converted to PETSCII, padded, and the same name is copied
        // into every acting row.
        if (!ask_directory_text(ui, " Set Filename ",
                                {" Enter filename:", "(check the case of the name!)"}, text, 16)) {
            return;
        }
        const std::vector<std::uint8_t> name = padded_name(petscii_text(text));
        each([&](DirectoryRow& row) {
            std::copy(name.begin(), name.end(), row.begin() + de::kName);
        });
        return;
    }
    // With several rows, radio 0 is " No change" and the six types move up by one value. With a
    // single row, the current row's type bits are preselected.
    if (run.column == kTypeColumn) {
        const bool several = count > 1;
        const std::uint8_t current = run.current()[de::kType];
        const int h =
            ui::open_window_centred(ui, " Set Filetype ", 30, several ? 12 : 11, ui::kKindInfo);
        if (h == 0) {
            return;
        }
        std::uint8_t choice = several ? 0 : static_cast<std::uint8_t>(current & de::kFileTypeMask);
        ui::DialogBuilder b(ui, h);
        const int group = b.group();
        static constexpr std::array<const char*, 6> kTypes = {"Del", "Seq", "Prg",
                                                              "Usr", "Rel", "!!!"};
        int y = 0;
        if (several) {
            b.radio(2, y++, group, 0, " No change", choice);
        }
        for (std::size_t i = 0; i < kTypes.size(); ++i) {
            b.radio(2, y++, group, static_cast<int>(i) + (several ? 1 : 0), kTypes[i], choice);
        }
        // Bit 0x40 is shown as Locked and bit 0x80 as Closed; a type byte of 0 also starts with
        // Closed ticked.
        bool locked = (current & 0x40) != 0;
        bool closed = (current & 0x80) != 0 || current == 0;
        b.check(16, 1, "Locked", locked);
        b.check(16, 2, "Closed", closed);
        b.buttons({"Ok", "Cancel"}, 0);
        const bool ok = b.run_ok_cancel();
        ui::close_window(ui, h);
        if (!ok) {
            return;
        }
        bool told = false;
        each([&](DirectoryRow& row) {
            std::uint8_t type = row[de::kType] & de::kFileTypeMask;
            // With several rows, choice 3 gives type 2 ("Prg") and choice 0 keeps each row's own
            // type bits. The Locked and Closed boxes are applied to every row either way.
            if (!several || choice > 0) {
                type = static_cast<std::uint8_t>(several ? choice - 1 : choice);
            }
            type |= static_cast<std::uint8_t>((locked ? 0x40 : 0) | (closed ? 0x80 : 0));
            bool defaulted = false;
            // settled_type may replace a *DEL type with DEL; told keeps the notice to one per
            // dialog, however many rows default.
            row[de::kType] = settled_type(type, defaulted);
            if (defaulted && !told) {
                told = true;
                say(ui, centred("Can't set type to *DEL ($00).\nDefaulting to DEL"));
            }
        });
        return;
    }
    // Numeric columns start from the current row's value, and the one value entered is set in
    // every acting row.
    std::uint32_t value = column_value(run.current(), run.column);
    if (!ask_directory_number(ui, " Set Values ", " Enter value:", value,
                              column_limit(run.column))) {
        return;
    }
    each([&](DirectoryRow& row) { set_column_value(row, run.column, value); });
}

// Loops so that after a "User" edit the dialog opens again with the new custom text listed. The
// preselected kind comes from the options, clamped to the valid kinds.
std::vector<std::uint8_t> choose_separator(ui::Ui& ui, const SeparatorStore& store) {
    const bool lowercase = lowercase_names(ui);
    for (;;) {
        const int h = ui::open_window_centred(ui, " Insert Separator ", 46, 16, ui::kKindInfo);
        if (h == 0) {
            return {};
        }
        ui::print_text(ui, h,
                       centred("\xF7"
                               "BSelect separator type...\xF7"
                               "B"));
        std::uint8_t kind = static_cast<std::uint8_t>(
            std::min<int>(ui.options[loader::Option::SeparatorKind], kSeparatorKinds - 1));
        ui::DialogBuilder b(ui, h);
        const int group = b.group();
        for (int k = 0; k < kSeparatorKinds; ++k) {
            const std::vector<std::uint8_t> name = separator_name(store, k);
            const std::string quoted =
                name.empty() ? " undefined" : "\"" + shown_petscii(name, lowercase) + "\"";
            char label[64];
            std::snprintf(label, sizeof label, "%-18.18s %s", quoted.c_str(),
                          k == kCustomSeparatorKind ? "User" : "");
            b.radio(3, 2 + k, group, k, label, kind);
        }
        ui::window_of(ui, h)->dialog.hot_keys_answer = true;
        b.buttons({"Ok", "^User", "Cancel"}, 0);
        // Enter or 'O' takes the selected radio; 'U'/'u' edits the custom separator; Esc leaves
        // without changing the options.
        const std::uint16_t answer = b.run_until({pk::kKeyEnter, pk::kKeyEsc, 'O', 'U', 'u'});
        ui::close_window(ui, h);
        if (answer == pk::kKeyEsc) {
            return {};
        }
        // Edits the first kCustomSeparatorField bytes of the custom span, shown in typed form and
        // stored back as PETSCII, then shows the chooser again.
        if (answer == 'U' || answer == 'u') {
            std::string text = editable_text(field_text(
                store.custom.first(std::min(store.custom.size(), kCustomSeparatorField))));
            if (ask_directory_text(ui, " Edit Custom Separator ",
                                   {"Enter custom separator string..."}, text, 16)) {
                set_field_text(
                    store.custom.first(std::min(store.custom.size(), kCustomSeparatorField)),
                    petscii_text(text));
            }
            continue;
        }
        // The kind is stored in the options only once it is confirmed; an undefined custom kind
        // still returns an empty vector.
        ui.options[loader::Option::SeparatorKind] = kind;
        return separator_name(store, kind);
    }
}

void directory_full_box(ui::Ui& ui) {
    say(ui, centred("Can't add any more file separators.\nThe disk directory is full!"));
}

// A separator needs a free row at the end of the table, so a non-empty last row means the
// directory is full and nothing is inserted.
void insert_separator_dialog(DirectoryRun& run) {
    const std::vector<std::uint8_t> name = choose_separator(run.ui, run.store);
    if (name.empty()) {
        return;
    }
    if (!row_empty(run.table.rows.back())) {
        directory_full_box(run.ui);
        return;
    }
    insert_at_cursor(run, {separator_row(run.image(), name)});
}

namespace {

// Clamps the stored group so a larger option value still indexes a valid group.
int current_group(ui::Ui& ui) {
    return std::min<int>(ui.options[loader::Option::SeparatorGroup], kSeparatorGroups - 1);
}

// Builds one separator row per non-empty group string, in slot order, skipping empty slots.
// Nothing is inserted unless the user answers yes.
void paste_group(DirectoryRun& run, int group) {
    std::vector<DirectoryRow> rows;
    for (int i = 0; i < kGroupStrings; ++i) {
        const std::string text = field_text(group_string(run.store, group, i));
        if (!text.empty()) {
            rows.push_back(separator_row(run.image(), padded_name(text)));
        }
    }
    if (rows.empty()) {
        say(run.ui, centred("There's nothing in the selected SEPARATOR\ngroup to paste into the "
                            "directory!"));
        return;
    }
    if (ask_directory_question(
            run.ui, " Paste Group ",
            "\n" + centred(format_int("Insert the contents of group %d", group + 1)) +
                "\ninto the directory listing?",
            false) != 'Y') {
        return;
    }
    if (insert_at_cursor(run, rows)) {
        ui::info_box(run.ui, "\n" + centred("Entries pasted from SEPARATOR group."), kInfoDuration);
    }
}

// Does nothing without a tagged_names service or when no entries are tagged. More than
// kGroupStrings names are refused whole. All ten strings are overwritten, so slots past the last
// name are cleared, and each name is cut to the field size.
void store_tagged(DirectoryRun& run, int group) {
    if (!run.target.tagged_names) {
        return;
    }
    const std::vector<std::string> names = run.target.tagged_names();
    if (names.empty()) {
        return;
    }
    if (static_cast<int>(names.size()) > kGroupStrings) {
        say(run.ui, centred("There are too many tagged entries.\n") +
                        format_int("You can only copy up to %d entries.", kGroupStrings));
        return;
    }
    if (ask_directory_question(
            run.ui, " Store Group ",
            "\n" + centred(format_int("Store the tagged entries into group #%d,", group + 1)) +
                "\nand \xF7"
                "Boverwrite\xF7"
                "B what is already there?",
            false) != 'Y') {
        return;
    }
    for (int i = 0; i < kGroupStrings; ++i) {
        set_field_text(group_string(run.store, group, i), i < static_cast<int>(names.size())
                                                              ? names[static_cast<std::size_t>(i)]
                                                              : "");
    }
}

// Redraws the whole window on every key: the group name, the ten strings shown through the display
// table, then the key help.
void draw_separator_centre(DirectoryRun& run, int h, int group) {
    ui::Ui& ui = run.ui;
    const bool lowercase = lowercase_names(ui);
    ui::clear_window(ui, h);
    ui::set_text_cursor(ui, h, 0, 0);
    std::string text =
        format_int("Group #%d: ", group + 1) + field_text(group_name(run.store, group)) + "\n\n";
    for (int i = 0; i < kGroupStrings; ++i) {
        const std::string s = field_text(group_string(run.store, group, i));
        const std::vector<std::uint8_t> bytes(s.begin(), s.end());
        text += format_int(" %d  ", i) + "\"" + shown_petscii(bytes, lowercase) + "\"\n";
    }
    text += "\n Left/Right group  N name  0-9 edit string\n S store tagged  D clear  P paste";
    ui::print_text(ui, h, text);
}

}  // namespace

// The group is read from the options on each pass, so Left/Right changes persist after the centre
// closes.
void separator_control_centre(DirectoryRun& run) {
    ui::Ui& ui = run.ui;
    const int h = ui::open_window_centred(ui, " SEPARATOR Control Center ", 50, 19, ui::kKindInfo);
    if (h == 0) {
        return;
    }
    for (;;) {
        int group = current_group(ui);
        draw_separator_centre(run, h, group);
        const std::uint16_t key = ui::wait_for_event(ui, h);
        const std::uint8_t c = static_cast<std::uint8_t>(key & 0xFF);
        if (key == pk::kKeyEsc || key == pk::kKeyF10) {
            break;
        }
        if (key == pk::kKeyLeft || key == pk::kKeyRight) {
            // Right adds 1 and Left adds kSeparatorGroups - 1, both modulo the group count, so
            // Left from group 0 gives 4.
            group = (group + (key == pk::kKeyRight ? 1 : kSeparatorGroups - 1)) % kSeparatorGroups;
            ui.options[loader::Option::SeparatorGroup] = static_cast<std::uint8_t>(group);
        } else if (c >= '0' && c <= '9') {
            const int index = c - '0';
            std::string text = editable_text(field_text(group_string(run.store, group, index)));
            if (ask_directory_text(ui, " Edit String ",
                                   {format_int("Enter contents for string #%d...", index)}, text,
                                   16)) {
                set_field_text(group_string(run.store, group, index), petscii_text(text));
            }
        } else if (c == 'n' || c == 'N') {
            // The group name is edited and stored as typed, without the PETSCII conversion used
            // for the strings.
            std::string text = field_text(group_name(run.store, group));
            if (ask_directory_text(ui, " Group Name ",
                                   {format_int("Enter name for group #%d...", group + 1)}, text,
                                   50)) {
                set_field_text(group_name(run.store, group), text);
            }
        } else if (c == 's' || c == 'S') {
            store_tagged(run, group);
        } else if (c == 'd' || c == 'D') {
            for (int i = 0; i < kGroupStrings; ++i) {
                set_field_text(group_string(run.store, group, i), "");
            }
        } else if (c == 'p' || c == 'P') {
            // Paste is ignored when the run is view-only; otherwise the window is closed first and
            // the centre ends after the paste.
            if (!run.view_only) {
                ui::close_window(ui, h);
                paste_group(run, group);
                return;
            }
        }
    }
    ui::close_window(ui, h);
}

namespace {

// The message would overwrite the GEOS signature.
bool carries_geos_signature(DirectoryRun& run) {
    formats::SectorBuffer header;
    if (formats::read_sector(run.target.io, run.image(), header, run.image().directory_track, 0) !=
        0) {
        return false;
    }
    const std::string_view signature = formats::d64_header::kGeosSignatureText;
    return run.image().geos_disk ||
           std::equal(signature.begin(), signature.end(),
                      header.data.begin() + formats::d64_header::kGeosSignature);
}

// Each slot takes two lines: the first 40 shown characters, then the rest indented. The current
// slot is marked by a leading 0x10 byte.
void draw_message_centre(DirectoryRun& run, int h, int slot) {
    ui::Ui& ui = run.ui;
    const bool lowercase = lowercase_names(ui);
    ui::clear_window(ui, h);
    ui::set_text_cursor(ui, h, 0, 0);
    std::string text;
    for (int i = 0; i < kMessageSlots; ++i) {
        const std::string s = field_text(message_slot(run.store, i));
        const std::vector<std::uint8_t> bytes(s.begin(), s.end());
        std::string shown = shown_petscii(bytes, lowercase);
        text += format_int(i == slot ? "\x10%d " : " %d ", i + 1) + shown.substr(0, 40) + "\n";
        text += "   " + (shown.size() > 40 ? shown.substr(40) : std::string()) + "\n";
    }
    text += "\n 1-5 slot  E edit  R retrieve  U use  D delete";
    ui::print_text(ui, h, text);
}

}  // namespace

// Only D64-kind images are handled. Images with more than 35 tracks or a GEOS signature are
// refused with a notice. The slot starts at 0 each time the centre opens.
void message_control_centre(DirectoryRun& run) {
    ui::Ui& ui = run.ui;
    if (!formats::is_d64_kind(run.image().type)) {
        return;
    }
    if (run.image().tracks > 35 || carries_geos_signature(run)) {
        say(ui, centred("No BAM message on 40-track or GEOS disks."));
        return;
    }
    const int h = ui::open_window_centred(ui, " Message Control Center ", 50, 15, ui::kKindInfo);
    if (h == 0) {
        return;
    }
    int slot = 0;
    for (;;) {
        draw_message_centre(run, h, slot);
        const std::uint16_t key = ui::wait_for_event(ui, h);
        const std::uint8_t c = static_cast<std::uint8_t>(key & 0xFF);
        if (key == pk::kKeyEsc || key == pk::kKeyF10) {
            break;
        }
        // Taken before the key is handled, so a slot change from 1-5 or Up/Down applies from the
        // next pass.
        const std::span<std::uint8_t> field = message_slot(run.store, slot);
        if (c >= '1' && c <= '5') {
            slot = c - '1';
        } else if (key == pk::kKeyUp || key == pk::kKeyDown) {
            // Down adds 1 and Up adds kMessageSlots - 1, modulo the slot count, so Up from slot 0
            // reaches slot 4.
            slot = (slot + (key == pk::kKeyDown ? 1 : kMessageSlots - 1)) % kMessageSlots;
        } else if (c == 'e' || c == 'E') {
            std::string text = editable_text(field_text(field));
            if (ask_directory_text(
                    ui, " Edit Message ",
                    {format_int("Enter new message (up to 80 characters) for slot #%d...",
                                slot + 1)},
                    text, 80)) {
                set_field_text(field, petscii_text(text));
            }
        } else if (c == 'r' || c == 'R') {
            if (ask_directory_question(ui, " Retrieve Message ",
                                       "\n" + centred("Retrieve the current image message"),
                                       false) == 'Y') {
                // Copies the table's message up to its first 0 byte into the slot, cut to the slot
                // size by set_field_text.
                std::string text(run.table.message.begin(), run.table.message.end());
                set_field_text(field, text.substr(0, text.find('\0')));
            }
        } else if (c == 'u' || c == 'U') {
            if (!run.view_only &&
                ask_directory_question(
                    ui, " Use Message ",
                    "\n" + centred(format_int("Use the message in slot #%d for the BAM message",
                                              slot + 1)),
                    false) == 'Y') {
                // Clears the whole table message, then copies at most kBamMessageSize bytes of the
                // slot text and flags the message as changed; this is blocked when view-only.
                run.table.message.fill(0);
                const std::string text = field_text(field);
                std::copy_n(text.begin(), std::min(text.size(), kBamMessageSize),
                            run.table.message.begin());
                run.changes |= kChangedMessage;
            }
        } else if (c == 'd' || c == 'D') {
            if (ask_directory_question(
                    ui, " Delete Message ",
                    "\n" + centred(format_int("Delete the message in slot #%d?", slot + 1)),
                    false) == 'Y') {
                set_field_text(field, "");
            }
        }
    }
    ui::close_window(ui, h);
}

// Shows 128 codes at a time, 16 rows by 8 columns, filled column by column; '0' and '1' switch
// between the halves.
void ascii_chart(DirectoryRun& run) {
    ui::Ui& ui = run.ui;
    constexpr int kRows = 16;
    constexpr int kColumns = 8;
    constexpr int kCellWidth = 9;
    const int h = ui::open_window_centred(ui, " ASCII Chart ", kColumns * kCellWidth + 4, kRows + 4,
                                          ui::kKindInfo);
    if (h == 0) {
        return;
    }
    int base = 0;
    int chosen = 0;
    for (;;) {
        ui::clear_window(ui, h);
        ui::set_text_cursor(ui, h, 0, 0);
        ui::print_text(ui, h, centred(base == 0 ? "000-127" : "128-255"));
        const ui::Window* w = ui::window_of(ui, h);
        for (int i = 0; i < kRows * kColumns; ++i) {
            const int code = base + i;
            char cell[16];
            // Code 0 is drawn as 0x40 so the cell holds no 0 byte; the cell is taken as exactly
            // kCellWidth bytes.
            std::snprintf(cell, sizeof cell, "  %3d %c  ", code, code == 0 ? 0x40 : code);
            const int col = w->area.left + 1 + (i / kRows) * kCellWidth;
            const int row = w->area.top + 1 + i % kRows;
            ui::put_string_at(ui, row, col, std::string(cell, kCellWidth),
                              i == chosen ? w->colours.alternate : w->colours.text);
        }
        const std::uint16_t key = ui::wait_for_event(ui, h);
        const std::uint8_t c = static_cast<std::uint8_t>(key & 0xFF);
        if (key == pk::kKeyEsc) {
            break;
        }
        if (key == pk::kKeyUp) {
            chosen = (chosen + kRows * kColumns - 1) % (kRows * kColumns);
        } else if (key == pk::kKeyDown) {
            chosen = (chosen + 1) % (kRows * kColumns);
        } else if (key == pk::kKeyLeft) {
            // Left/Right move by a whole column of 16 codes and wrap around the 128, e.g. code 5
            // moves Left to (5 + 128 - 16) % 128 = 117.
            chosen = (chosen + kRows * kColumns - kRows) % (kRows * kColumns);
        } else if (key == pk::kKeyRight) {
            chosen = (chosen + kRows) % (kRows * kColumns);
        } else if (c == '0' || c == '1') {
            base = c == '0' ? 0 : 128;
        } else if (key == pk::kKeyEnter || c == 'o' || c == 'O') {
            // In the name column the code goes in through type_name_character and always flags
            // changes; other columns go through type_into_cell, which takes digits only outside
            // the type column. The chart closes after Enter or 'O' even when view-only.
            if (!run.view_only) {
                const auto code = static_cast<std::uint8_t>(base + chosen);
                if (run.column == kNameColumn) {
                    DirectoryRow& row = run.current();
                    make_entry(row, run.image());
                    type_name_character(row, run.position, code);
                    run.position =
                        std::min(run.position + 1, static_cast<int>(de::kNameLength) - 1);
                    run.changes |= kChangedEntries;
                } else {
                    type_into_cell(run, code);
                }
            }
            break;
        }
    }
    ui::close_window(ui, h);
}

}  // namespace vellum::editors
