// Shift-F6: the " Change Name " box, the host rename that never replaces,
// and the name written into a disk image, tape slot or PC64 header.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "files/safe_write.h"
#include "formats/c64_names.h"
#include "formats/container_files.h"
#include "formats/container_type.h"
#include "ops/command_util.h"
#include "ops/file_commands.h"
#include "ops/host_tree.h"
#include "ops/image_edits.h"
#include "ops/undo_notes.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog_builder.h"
#include "ui/help_scope.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

constexpr int kRenameHelpTopic = 29;
constexpr int kDosRenameHelpTopic = 28;
constexpr int kBoxWidth = 72;
constexpr int kBoxHeight = 7;
constexpr int kFieldWidth = 68;
constexpr int kFieldLength = NAME_MAX + 1;  // a host name of 255 bytes whole
// C64 names are cut to 16 typed characters before conversion.
constexpr std::size_t kC64NameLength = 16;

// Only host folders, disk image panels, T64 tapes and PC64 files can be renamed; any other
// container is refused before the box opens.
bool rename_allowed(std::uint8_t type) {
    using namespace formats;
    return type == kContainerNone || is_disk_panel(type) || type == kContainerT64 ||
           type == kContainerPc64;
}

// Uses lstat, so a symbolic link is judged as itself and never counts as read-only. A path that
// cannot be stat'ed is not read-only and leaves `directory` unchanged. Only the owner's write bit
// is checked.
bool read_only(const std::string& path, bool& directory) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    directory = S_ISDIR(st.st_mode);
    return !S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// The " Change Name " box; false for Esc or an empty text.
bool ask_new_name(ui::Ui& ui, bool host, bool directory, const std::string& shown_old,
                  std::string& text) {
    const int h =
        ui::open_window_centred(ui, " Change Name ", kBoxWidth, kBoxHeight, ui::kKindInfo);
    // 0 means no window could be opened.
    if (h == 0) {
        return false;
    }
    std::string head = std::string("Rename the ") + (host ? "DOS" : "C64") + " " +
                       (directory ? "directory" : "file") + " ";
    // The old name gets the width left after the borders, the heading and the 6 characters of "
    // to...", but never fewer than 8.
    const int room = kBoxWidth - 4 - static_cast<int>(head.size()) - 6;
    head += ui::shorten_file_name(shown_old, room > 8 ? room : 8) + " to...";
    ui::print_text(ui, h, head + "\n(check the case of the name!)");
    ui::DialogBuilder b(ui, h);
    // The field takes UTF-8 only for host names.
    b.field(1, 2, kFieldWidth, text, kFieldLength, {.utf8 = host});
    const std::uint16_t answer = b.run_until({platform::kKeyEnter, platform::kKeyEsc});
    ui::close_window(ui, h);
    return answer == platform::kKeyEnter && !text.empty();
}

// Same device and inode means both paths name one file.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// kAskAgain reopens the name box with the typed text kept; kEnd ends the command.
enum class ContainerRename { kDone, kAskAgain, kEnd };

// For PC64 the host file is renamed first. The container is then opened for update, and the new
// name is written into the entry that matches the panel type.
ContainerRename write_container_name(OpsContext& context, const PanelView& panel,
                                     const OpsEntry& entry, const std::string& new_name,
                                     CommandOutcome& outcome) {
    using namespace formats;
    ui::Ui& ui = context.ui;
    std::string container = panel.container_file;
    if (panel.container_type == kContainerPc64) {
        // The host file follows the new C64 name, in the host names' case,
        // its "P00" extension kept.
        const std::size_t dot = container.rfind('.');
        // The extension is everything from the last dot, so "game.p00" keeps ".p00"; a name
        // without a dot keeps nothing.
        const std::string extension = dot == std::string::npos ? "" : container.substr(dot);
        const std::string host_name =
            formats::reduce_to_host_name(new_name, true, context.names) + extension;
        // The host rename is skipped when the reduced name already equals the current file name.
        if (host_name != container) {
            const int error = rename_noreplace_at(AT_FDCWD, join(panel.directory, container),
                                                  join(panel.directory, host_name));
            // The rename never replaces an existing file; EEXIST sends the user back for another
            // name.
            if (error == EEXIST) {
                ui::file_message_box(ui, centred("That filename already exists..."), host_name);
                return ContainerRename::kAskAgain;
            }
            if (error != 0) {
                ui::file_message_box(ui, centred("Can't rename file..."), container);
                return ContainerRename::kEnd;
            }
            container = host_name;
            // Recorded in the outcome because the panel's container_file now names a file that is
            // gone.
            outcome.container_file = host_name;
        }
    }
    const std::string path = join(panel.directory, container);
    files::ChangeNote note{context.undo, "renamed " + quoted_c64_name(entry.name, context.names) +
                                             " to " + quoted_c64_name(new_name, context.names)};
    UpdateFile file(context.files, path.c_str(), &note);
    if (!file.ok()) {
        ui::file_message_box(ui, centred("Cannot open C64 image file..."),
                             files::write_failure_text(path, file.error()));
        return ContainerRename::kEnd;
    }
    SlotEdit edit = SlotEdit::kDone;
    // A disk entry is found by its directory position, its old name and its block position, and
    // needs the parsed image descriptor.
    if (is_disk_panel(panel.container_type) && panel.image != nullptr) {
        DiskSession session{file.io(), *panel.image, context.buffer, context.disk_options,
                            context.prompter};
        edit = rename_disk_entry(session, entry.position, entry.name, new_name,
                                 BlockPos{entry.track, entry.sector});
    } else if (panel.container_type == kContainerT64) {
        edit = rename_tape_entry(file.io(), entry.offset, entry.name, new_name);
    } else if (panel.container_type == kContainerPc64) {
        edit = rename_pc64_header(file.io(), new_name);
    }
    // The file is closed and the undo note told before the edit result is examined, so every
    // branch below leaves with the file released.
    const int closed = file.close();
    tell_unkept(context.prompter, note, path);
    switch (edit) {
        case SlotEdit::kExists:
            ui::attention_box(ui, centred("That filename already exists!"));
            return ContainerRename::kAskAgain;
        case SlotEdit::kNotFound:
            ui::attention_box(
                ui, centred(panel.container_type == kContainerT64 ? "File cannot be found!"
                                                                  : "Can't find filename"));
            return ContainerRename::kEnd;
        case SlotEdit::kWriteFailed:
            ui::file_message_box(ui, centred("Can't write the new name into..."), path);
            return ContainerRename::kEnd;
        case SlotEdit::kDone:
            break;
    }
    // Reached only when the edit worked; a close failure is reported but the rename still counts
    // as done.
    if (closed != 0) {
        ui::file_message_box(ui, centred("Can't write the new name into..."), path);
    }
    return ContainerRename::kDone;
}

}  // namespace

// Renames within the host directory without ever replacing another file. An empty or unchanged
// name, or the parent entry, counts as done with nothing changed.
DosRename rename_dos_entry(OpsContext& context, const PanelView& panel, const OpsEntry& entry,
                           const std::string& new_name, CommandOutcome& outcome) {
    ui::Ui& ui = context.ui;
    const ui::HelpScope help(ui, {kDosRenameHelpTopic, 0});
    if (files::write_protect_test(panel.directory)) {
        ui::write_protected_box(ui, "Can't rename files.");
        return DosRename::kFailed;
    }
    if (is_parent(entry) || new_name.empty() || new_name == entry.name) {
        return DosRename::kDone;
    }
    const std::string from = join(panel.directory, entry.name);
    const std::string to = join(panel.directory, new_name);
    struct stat old_st {};
    const bool old_there = ::lstat(from.c_str(), &old_st) == 0;
    // When the old entry cannot be stat'ed, the panel entry decides whether it is a directory.
    const bool directory = old_there ? S_ISDIR(old_st.st_mode) : is_directory(entry);
    // Set before the attempt, so the panel re-reads even after a failure. The cursor stays on the
    // old name unless the rename succeeds.
    outcome.refresh = true;
    outcome.cursor_name = entry.name;
    // A rename never replaces, so asking whether to overwrite would only
    // lead to a failure: the taken name is told and another one asked for.
    const auto name_taken = [&] {
        ui::file_message_box(ui, centred("That filename already exists..."),
                             platform::utf8_to_cp437(new_name));
        return DosRename::kNameTaken;
    };
    struct stat new_st {};
    // A target that is the same file as the source passes on to the rename. This can happen when
    // only the case changes on a case-insensitive file system.
    if (old_there && ::lstat(to.c_str(), &new_st) == 0 && !same_file(old_st, new_st)) {
        return name_taken();
    }
    // A name holding "/" or naming "." or ".." would leave the directory.
    const bool plain = new_name.find('/') == std::string::npos && new_name != "." &&
                       new_name != ".." && new_name.find('\0') == std::string::npos;
    // A name failing the check is refused as EINVAL without calling rename. EEXIST can still come
    // back if the name was taken after the lstat.
    const int error = plain ? rename_noreplace_at(AT_FDCWD, from, to) : EINVAL;
    if (error == EEXIST) {
        return name_taken();
    }
    // Any other error ends the command with a message naming the entry as shown.
    if (error != 0) {
        ui::file_message_box(
            ui, centred(directory ? "Can't rename directory..." : "Can't rename file..."),
            entry.shown);
        return DosRename::kFailed;
    }
    outcome.cursor_name = new_name;
    return DosRename::kDone;
}

// Checks write protection, the container type, the cursor and the read-only state, in that order,
// before any box opens. It then loops: a taken name reopens the box with the typed text, and every
// other outcome ends the command.
CommandOutcome rename_entry(OpsContext& context, const PanelView& panel) {
    CommandScope scope(context.ui, kRenameHelpTopic);
    CommandOutcome outcome;
    ui::Ui& ui = context.ui;
    if (files::write_protect_test(panel.directory)) {
        ui::write_protected_box(ui, "Can't rename files.");
        return outcome;
    }
    if (!rename_allowed(panel.container_type)) {
        ui::attention_box(ui, centred(panel.container_type == formats::kContainerD2m
                                          ? "Can't rename files in D2M images yet."
                                          : "Can't rename files in this image type."));
        return outcome;
    }
    if (panel.cursor < 0 || panel.cursor >= static_cast<int>(panel.entries.size())) {
        return outcome;
    }
    const OpsEntry& entry = panel.entries[static_cast<std::size_t>(panel.cursor)];
    if (is_parent(entry)) {
        return outcome;
    }
    const bool host = panel.container_type == formats::kContainerNone;
    bool directory = false;
    // On the host the entry itself is checked; inside a container the check falls on the container
    // file, which is what gets written.
    const std::string checked = join(panel.directory, host ? entry.name : panel.container_file);
    if (read_only(checked, directory)) {
        ui::attention_box(ui, centred("Can't rename this file.\nIt is write protected."));
        return outcome;
    }
    // A host name is edited as the UTF-8 it is; a C64 name in its typed form.
    const std::string offered = host ? entry.name : formats::typed_text_from_name(entry.name);
    std::string text = offered;
    for (;;) {
        std::string edited = text;
        // The box shows the entry's display form for a host name but the typed text for a C64
        // name. The directory wording is used only on the host.
        if (!ask_new_name(ui, host, host && directory, host ? entry.shown : text, edited)) {
            return outcome;
        }
        if (host) {
            // Only kNameTaken keeps the loop going; success and failure both return.
            if (rename_dos_entry(context, panel, entry, edited, outcome) != DosRename::kNameTaken) {
                return outcome;
            }
            text = edited;
            continue;
        }
        // An offer taken unchanged keeps the old bytes, which need not
        // survive the round trip through the typed form.
        const std::string new_name =
            formats::name_from_typed_text(edited.substr(0, kC64NameLength));
        // Set from here on, so the panel re-reads even when the name turns out unchanged.
        outcome.refresh = true;
        if (edited == offered || new_name == entry.name) {
            return outcome;
        }
        const ContainerRename result =
            write_container_name(context, panel, entry, new_name, outcome);
        if (result != ContainerRename::kAskAgain) {
            return outcome;
        }
        // kAskAgain reopens the box on what was typed; kDone and kEnd return.
        text = edited;
    }
}

}  // namespace vellum::ops
