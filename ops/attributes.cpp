// Ctrl-A: host attributes with the time stamp, and the C64 file type with
// its Locked and Closed flags in a disk image.
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <string>

#include "files/safe_write.h"
#include "formats/c64_names.h"
#include "formats/container_files.h"
#include "formats/container_type.h"
#include "ops/attribute_text.h"
#include "ops/command_util.h"
#include "ops/dialog_controls.h"
#include "ops/file_commands.h"
#include "ops/image_edits.h"
#include "ops/undo_notes.h"
#include "platform/host_files.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

constexpr int kDosHelpTopic = 2;
constexpr int kC64HelpTopic = 59;

// A DOS attribute checkbox: its label and its bit in the panel's attribute byte.
struct AttributeBit {
    const char* label;
    std::uint8_t bit;
};
constexpr std::array<AttributeBit, 4> kAttributeBits = {{
    {"Archive", 0x20},
    {"Read only", 0x01},
    {"Hidden", 0x02},
    {"System", 0x04},
}};
// The four boxes' bits together: 0x20 | 0x01 | 0x02 | 0x04 = 0x27.
constexpr std::uint8_t kChangeableBits = 0x27;
constexpr std::uint8_t kReadOnlyBit = 0x01;

struct C64Type {
    const char* label;
    int code;
};
// The radio rows in order, each with the type code it writes; the list has no entry for code 5.
constexpr std::array<C64Type, 6> kC64Types = {{
    {"Del", 0},
    {"Seq", 1},
    {"Prg", 2},
    {"Usr", 3},
    {"Rel", 4},
    {"!!!", 6},
}};

// The host attributes of an entry as the panel shows them, from lstat.
bool host_bits(const std::string& path, std::uint8_t& bits, struct stat& st) {
    // lstat describes a link itself rather than its target; the name after the last slash is
    // passed in with the stat result.
    if (::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    bits = platform::attributes_from_stat(st, name).dos_bits();
    return true;
}

// Edits the C64 type, Locked and Closed of entries in a disk image panel. A dialog sets the
// choice, then one update of the container file writes every entry.
CommandOutcome change_c64_attributes(OpsContext& context, const PanelView& panel, bool view) {
    CommandScope scope(context.ui, kC64HelpTopic);
    CommandOutcome outcome;
    ui::Ui& ui = context.ui;
    const std::vector<int> set = work_set(panel);
    if (set.empty() || panel.image == nullptr) {
        return outcome;
    }
    const bool tagged = panel.tagged_count > 0;
    const std::string path = join(panel.directory, panel.container_file);
    struct stat st {};
    // A container file without the owner write bit can only be viewed, even when its directory is
    // writable.
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        view = true;
    }
    if (view && tagged) {
        ui::attention_box(ui, centred("Can't change the attributes of multiple files\nwhen the "
                                      "disk/file is write protected."));
        return outcome;
    }
    const int h = ui::open_window_centred(ui, view ? " View Attributes " : " Change Attributes ",
                                          32, tagged ? 17 : 16, ui::kKindInfo);
    if (h == 0) {
        return outcome;
    }
    const OpsEntry& first = panel.entries[static_cast<std::size_t>(set.front())];
    std::string text =
        "\n" + centred(view ? "View file attributes for" : "Change file attributes for");
    if (tagged) {
        text += "\n" + centred(std::string(1, kMarkup) + "B" + std::to_string(panel.tagged_count) +
                               " selected files" + kMarkup + "B");
    } else {
        text += "\n" + centred(std::string(1, kMarkup) + "B\"" +
                               formats::name_for_display(first.name, context.names) + "\"" +
                               kMarkup + "B");
    }
    ui::print_text(ui, h, text);
    const C64Start start = c64_start_values(tagged, first.attributes);
    std::uint8_t type = static_cast<std::uint8_t>(start.type_row);
    bool locked = start.locked;
    bool closed = start.closed;
    ui::DialogBuilder b(ui, h);
    const int group = b.group();
    int row = 4;
    int value = 0;
    if (tagged) {
        // Radio values run No change = 0, Del = 1 to !!! = 6 when tagged, and Del = 0 to !!! = 5
        // for one entry; the choice below takes that offset back out.
        b.radio(10, row++, group, value++, "No change", type);
    }
    for (const C64Type& t : kC64Types) {
        b.radio(10, row++, group, value++, t.label, type);
    }
    b.check(9, row++, "Locked", locked);
    b.check(9, row++, "Closed", closed);
    // View mode has Ok alone and changes nothing.
    b.buttons(view ? ui::ButtonSet::Ok : ui::ButtonSet::OkCancel, 0);
    // In view mode even Ok counts as not ok, so nothing is written.
    const bool ok = b.run_ok_cancel() && !view;
    ui::close_window(ui, h);
    if (!ok) {
        return outcome;
    }
    // For example, tagged with Prg picked, type is 3 and kC64Types[2] gives code 2, while No
    // change (0) gives kKeepType. For one entry the value indexes the list directly, with a guard
    // against a value past its end.
    const int choice = tagged ? (type == 0 ? kKeepType : kC64Types[type - 1u].code)
                              : kC64Types[type < kC64Types.size() ? type : 0].code;
    // The undo note names the single file or counts the files, and it is handed to UpdateFile
    // along with the write.
    files::ChangeNote note{
        context.undo,
        set.size() == 1
            ? "changed the attributes of " +
                  quoted_c64_name(panel.entries[static_cast<std::size_t>(set.front())].name,
                                  context.names)
            : "changed the attributes of " + std::to_string(set.size()) + " files"};
    // All edits go through this one open update, and its close() result below is checked for the
    // write as a whole.
    formats::UpdateFile file(context.files, path.c_str(), &note);
    if (!file.ok()) {
        ui::file_message_box(ui, centred("Can't open this C64 file..."),
                             files::write_failure_text(path, file.error()));
        return outcome;
    }
    // From here the panel is refreshed, even if every edit fails or Esc stops the loop early.
    outcome.refresh = true;
    const int box = ui::open_window_centred(ui, " Attributes ", 30, 5, ui::kKindInfo);
    ui::print_text(ui, box, "\n" + centred("Changing attributes."));
    ui.console.present();
    formats::DiskSession session{file.io(), *panel.image, context.buffer, context.disk_options,
                                 context.prompter};
    bool defaulted = false;
    bool failed = false;
    // Esc ends the loop between entries; edits already made stay.
    for (const int index : set) {
        if (esc_pressed(ui)) {
            break;
        }
        const OpsEntry& entry = panel.entries[static_cast<std::size_t>(index)];
        const SlotEdit edit = set_disk_entry_type(session, entry.position, entry.name, choice,
                                                  locked, closed, defaulted);
        // A missing entry is reported at once and the rest go on; write failures are gathered into
        // one message after the loop.
        if (edit == SlotEdit::kNotFound) {
            ui::file_message_box(ui, centred("Can't find this file..."),
                                 formats::name_for_display(entry.name, context.names));
        } else if (edit == SlotEdit::kWriteFailed) {
            failed = true;
        }
    }
    if (box != 0) {
        ui::close_window(ui, box);
    }
    if (file.close() != 0 || failed) {
        ui::file_message_box(ui, centred("Can't write the file type into..."), path);
    }
    tell_unkept(context.prompter, note, path);
    // The default notice is shown once, however many entries set the flag.
    if (defaulted) {
        ui::attention_box(ui,
                          centred("Can't set attribute to $00 (*DEL).\nDefaulted to $80 (DEL)"));
    }
    return outcome;
}

// Shows or changes the DOS-style bits of host files; only the read-only bit is ever written,
// through the file mode.
CommandOutcome change_dos_attributes(OpsContext& context, const PanelView& panel, bool view) {
    CommandOutcome outcome;
    ui::Ui& ui = context.ui;
    const std::vector<int> set = work_set(panel);
    if (set.empty()) {
        return outcome;
    }
    const bool tagged = panel.tagged_count > 0;
    const OpsEntry& first = panel.entries[static_cast<std::size_t>(set.front())];
    std::array<std::uint8_t, 4> set_boxes{};
    std::array<std::uint8_t, 4> clear_boxes{};
    struct stat st {};
    std::uint8_t first_bits = 0;
    // Only a single entry is read first, to preset its boxes and show its date; tagged entries are
    // each read in the loop below.
    if (!tagged && !host_bits(join(panel.directory, first.name), first_bits, st)) {
        ui::file_message_box(ui, centred("Can't find this file..."), first.shown);
        return outcome;
    }
    const int h =
        ui::open_window_centred(ui, view ? " View DOS Attributes " : " Change DOS Attributes ", 46,
                                tagged ? 12 : 15, ui::kKindInfo);
    if (h == 0) {
        return outcome;
    }
    std::string text = centred(view ? "View file attributes for" : "Change file attributes for");
    if (tagged) {
        text +=
            "\n" + centred(std::string(1, kMarkup) + "B" + std::to_string(panel.tagged_count) +
                           " selected file" + (panel.tagged_count > 1 ? "s" : "") + kMarkup + "B");
    } else {
        text += "\n" + centred(ui::shorten_file_name(first.shown, 40));
    }
    ui::print_text(ui, h, text);
    // Tagged mode has two columns headed set and clr, both starting unticked, so an untouched pair
    // leaves that bit alone.
    if (tagged) {
        ui::set_text_cursor(ui, h, 8, 3);
        ui::print_text(ui, h, std::string(1, kMarkup) + "Bset" + kMarkup + "B");
        ui::set_text_cursor(ui, h, 24, 3);
        ui::print_text(ui, h, std::string(1, kMarkup) + "Bclr" + kMarkup + "B");
    }
    ui::DialogBuilder b(ui, h);
    for (std::size_t i = 0; i < kAttributeBits.size(); ++i) {
        const int row = 4 + static_cast<int>(i);
        if (tagged) {
            b.check(6, row, kAttributeBits[i].label, set_boxes[i]);
            b.check(22, row, kAttributeBits[i].label, clear_boxes[i]);
        } else {
            // One entry's boxes start from its current bits, and the ticks on Ok become its whole
            // new set.
            set_boxes[i] = (first_bits & kAttributeBits[i].bit) != 0 ? 1 : 0;
            b.check(14, row, kAttributeBits[i].label, set_boxes[i]);
        }
    }
    if (!tagged) {
        std::tm when{};
        const std::time_t mtime = st.st_mtime;
        // The modification time is shown in local time; tm counts months from 0 and years from
        // 1900.
        localtime_r(&mtime, &when);
        ui::set_text_cursor(ui, h, 0, 9);
        ui::print_text(ui, h,
                       date_line(when.tm_mon + 1, when.tm_mday, when.tm_year + 1900) +
                           time_line(when.tm_hour, when.tm_min, when.tm_sec));
    }
    b.buttons(view ? ui::ButtonSet::Ok : ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel() && !view;
    ui::close_window(ui, h);
    if (!ok) {
        return outcome;
    }
    std::uint8_t set_mask = 0;
    std::uint8_t clear_mask = 0;
    for (std::size_t i = 0; i < kAttributeBits.size(); ++i) {
        set_mask |= set_boxes[i] != 0 ? kAttributeBits[i].bit : 0;
        // Only tagged sets build a clear mask; for one entry it stays 0.
        clear_mask |= tagged && clear_boxes[i] != 0 ? kAttributeBits[i].bit : 0;
    }
    const int box = ui::open_window_centred(ui, " Change Attributes ", 50, 6, ui::kKindInfo);
    ui::print_text(ui, box, "Changing attributes of:\n");
    bool others_said = false;
    std::uint32_t done = 0;
    for (const int index : set) {
        const OpsEntry& entry = panel.entries[static_cast<std::size_t>(index)];
        if (ui::Window* w = ui::window_of(ui, box)) {
            // The name is padded to the window width so a shorter name covers the previous one.
            std::string line = ui::shorten_file_name(entry.shown, w->area.width());
            line.resize(static_cast<std::size_t>(w->area.width()), ' ');
            ui::put_string_at(ui, w->area.top + 1, w->area.left, line, w->colours.text);
            ui::progress_update(ui, box, 3, ++done, static_cast<std::uint32_t>(set.size()));
            ui.console.present();
        }
        // Esc is checked after the name and progress are drawn, so the entry shown may be one that
        // is not done.
        if (esc_pressed(ui)) {
            break;
        }
        outcome.refresh = true;
        const std::string path = join(panel.directory, entry.name);
        std::uint8_t bits = 0;
        struct stat now {};
        // Each entry is read again at its turn, so its change starts from its bits at that moment.
        if (!host_bits(path, bits, now)) {
            ui::file_message_box(ui, centred("Can't find this file..."), entry.shown);
            continue;
        }
        const std::uint8_t old_bits = bits & kChangeableBits;
        // For a tagged example, old 0x21 (Archive, Read only) with Hidden set and Read only
        // cleared gives (0x21 | 0x02) & ~0x01 = 0x22. A bit ticked in both columns ends up
        // cleared.
        const std::uint8_t new_bits = static_cast<std::uint8_t>(
            (tagged ? (old_bits | set_mask) : set_mask) & ~clear_mask & kChangeableBits);
        if (new_bits == old_bits) {
            continue;
        }
        // Only the first entry that would change another bit brings up the notice; later ones stay
        // quiet.
        if (((new_bits ^ old_bits) & ~kReadOnlyBit) != 0 && !others_said) {
            others_said = true;
            ui::attention_box(ui, centred("Only \"Read only\" is kept on this file system;\n"
                                          "Archive, Hidden and System stay as they are."));
        }
        // Nothing is written unless the read-only bit itself differs.
        if (((new_bits ^ old_bits) & kReadOnlyBit) == 0 || S_ISLNK(now.st_mode)) {
            continue;  // a link's own mode is never changed
        }
        // A failure is reported for this entry and the loop goes on with the next.
        if (set_read_only_bit(path, (new_bits & kReadOnlyBit) != 0) != 0) {
            ui::file_message_box(ui, centred("Can't change the attributes of..."), entry.shown);
        }
    }
    if (box != 0) {
        ui::close_window(ui, box);
    }
    return outcome;
}

}  // namespace

// Picks the dialog by panel kind after a write-protect check that both dialogs share.
CommandOutcome change_attributes(OpsContext& context, const PanelView& panel) {
    CommandScope scope(context.ui, kDosHelpTopic);
    ui::Ui& ui = context.ui;
    // The write test is on the panel's directory; a protected one refuses tagged sets here and
    // makes single entries view-only.
    const bool is_protected = files::write_protect_test(panel.directory);
    if (is_protected && panel.tagged_count > 0) {
        ui::attention_box(ui, centred("Can't change or view the attributes of multiple\nfiles "
                                      "when the disk is write-protected."));
        return {};
    }
    // Containers that are not disk images are refused; host directories go to the DOS box.
    if (panel.container_type != formats::kContainerNone) {
        if (is_disk_panel(panel.container_type)) {
            return change_c64_attributes(context, panel, is_protected);
        }
        ui::attention_box(ui, centred("Can't change file attributes in this image type."));
        return {};
    }
    return change_dos_attributes(context, panel, is_protected);
}

}  // namespace vellum::ops
