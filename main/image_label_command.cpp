/*
 * Provides three image commands for the active panel: GEOS information for an entry, a new label
 * for a disk image or T64 tape, and a separator row inserted into a disk image directory. Each
 * starts with start_command, which returns null when the active panel is hidden, and then checks
 * the container type before opening anything. Label and separator writes go through a journal or
 * an EditorTarget, and any failure is shown in a message box. The label and separator commands
 * then reread the shown panels and redraw.
 */
#include "main/image_label_command.h"

#include <string>
#include <vector>

#include "editors/directory_editor.h"
#include "editors/directory_editor_table.h"
#include "editors/disk_editor_screen.h"
#include "editors/editor_target.h"
#include "editors/geos_information.h"
#include "formats/c64_names.h"
#include "formats/container_files.h"
#include "formats/container_type.h"
#include "formats/entry_source.h"
#include "formats/image_journal.h"
#include "formats/t64.h"
#include "main/directory_editor_command.h"
#include "main/disk_editor_command.h"
#include "main/image_commands_command.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "main/viewer_command.h"
#include "ops/command_util.h"
#include "ops/disk_label.h"
#include "panels/cursor.h"
#include "panels/drives.h"
#include "panels/format_options.h"
#include "panels/panel.h"
#include "panels/panel_commands.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

// The directory editor's topic: the separator is its entry.
constexpr int kSeparatorHelpTopic = 15;
constexpr char kTraceModule[] = "Tools";
constexpr char kOnlyInImages[] = "This works only inside disk images.";
constexpr char kWriteProtected[] = "This image is write protected.";

void say(panels::PanelEnv& env, const std::string& text) {
    // Shows one line in a message box with an empty title; the text follows a fixed prefix.
    env.prompter.message("", {"\xF7"
                              "C" +
                              text});
}

// The active panel when it is shown, with the help topic set and the
// command traced; null otherwise.
panels::Panel* start_command(MainProgram& program, int topic, const char* name) {
    // Help and trace are set only once the panel is known to be shown.
    panels::PanelEnv& env = panel_env(program);
    if (!panel_shown(program, env.set.active)) {
        return nullptr;
    }
    program.ui->help = ui::HelpContext{topic, 0};
    ui::trace(*program.ui, -1, name, kTraceModule);
    return &env.set.panels[static_cast<std::size_t>(env.set.active)];
}

// ---- GEOS information ------------------------------------------------------

void geos_information_command(MainProgram& program) {
    panels::Panel* panel = start_command(program, editors::kGeosInfoTopic, "GEOS information");
    if (panel == nullptr) {
        return;
    }
    panels::PanelEnv& env = panel_env(program);
    formats::EntryLocation where;
    // Zip disk containers are accepted here besides disk panels.
    if (!ops::is_disk_panel(panel->container_type) &&
        panel->container_type != formats::kContainerZipDisk) {
        say(env, kOnlyInImages);
        return;
    }
    // When no entry location is found the command returns without a message of its own.
    if (!active_entry_location(program, where)) {
        return;
    }
    formats::GeosInfo info;
    const editors::GeosLookup lookup = editors::read_entry_geos_info(where, info);
    // Any lookup result other than kFound is shown as the text geos_lookup_text gives for it.
    if (lookup != editors::GeosLookup::kFound) {
        say(env, std::string(editors::geos_lookup_text(lookup)));
        return;
    }
    const std::string shown =
        formats::name_for_display(where.entry.name_view(), panels::c64_name_options(env.options));
    editors::show_geos_info(*program.ui, shown, where.entry, info);
    redraw_main_screen(program);
}

// ---- change label -----------------------------------------------------------

// The tape name of a T64, written in place through the journal.
void change_tape_name(MainProgram& program, panels::PanelEnv& env, const std::string& path) {
    std::string name;
    {
        // The read handle lives only in this block, so it is released before UpdateFile opens the
        // same path for writing.
        auto io = formats::HostFileImage::open(path);
        const formats::TapeHeader header =
            io ? formats::read_tape_header(*io) : formats::TapeHeader{};
        // A missing header, which includes a file that failed to open, is reported with the
        // write-failure lines.
        if (!header.present) {
            env.prompter.message("", editors::write_failed_lines(path));
            return;
        }
        name = header.name;
    }
    // The stored name is turned into typed text for the prompt and turned back only after a
    // change.
    name = formats::typed_text_from_name(name);
    std::string edited = name;
    // The prompt gets no identifier field and the tape name size as its limit. Cancelling, or
    // leaving the name as it was, ends the command without opening the file for writing.
    if (!ops::ask_disk_label(*program.ui, edited, nullptr,
                             static_cast<int>(formats::t64::kTapeNameSize)) ||
        edited == name) {
        return;
    }
    edited = formats::name_from_typed_text(edited);
    // The note records the change under env.undo with its description.
    files::ChangeNote note{env.undo, "changed the label"};
    formats::UpdateFile file(env.files, path.c_str(), &note);
    bool ok = file.ok();
    if (ok) {
        formats::ImageJournal journal(file.io());
        // Either both the name write and the commit succeed, or the journal is rolled back and the
        // file keeps its old bytes.
        ok = formats::write_tape_name(journal, edited) && journal.commit() == 0;
        if (!ok) {
            journal.rollback();
        }
    }
    // close runs even after a failure, and a failed close alone is also reported.
    if (file.close() != 0 || !ok) {
        env.prompter.message("", editors::write_failed_lines(path));
    }
}

// The disk name and identifier of a disk image (a D81 partition's own),
// written through the editors' journal.
void change_image_label(MainProgram& program, panels::PanelEnv& env, panels::Panel& panel,
                        const std::string& path) {
    editors::EditorTarget target(env.files, panel.image);
    // Saves are kept in env.undo under this description.
    target.keep_saves(env.undo, "changed the label");
    // Write protection is checked before the image is opened, so a protected image is never opened
    // here.
    const bool protect = editors::image_write_protected(path, env.trace);
    if (protect) {
        say(env, kWriteProtected);
        return;
    }
    if (target.open(path, false) != 0) {
        env.prompter.message("", {editors::centred_text("Can't open this file to edit..."), path});
        return;
    }
    formats::DiskLabelFields fields;
    if (!ops::read_disk_label(target.io(), target.image(), fields)) {
        env.prompter.message("", editors::write_failed_lines(path));
        return;
    }
    std::string name = fields.name;
    std::string id = fields.id;
    name = formats::typed_text_from_name(name);
    id = formats::typed_text_from_name(id);
    // The identifier is shaped for editing here, and identifier_from_editing reverses that only
    // when the identifier was changed.
    id = ops::identifier_for_editing(id);
    std::string new_name = name;
    std::string new_id = id;
    // Cancelling, or leaving both parts as they were, writes nothing.
    if (!ops::ask_disk_label(*program.ui, new_name, &new_id, formats::label::kNameLength) ||
        (new_name == name && new_id == id)) {
        return;
    }
    // A part taken unchanged keeps its bytes: the typed form of a name
    // need not lead back to the same bytes.
    new_name = new_name == name ? fields.name : formats::name_from_typed_text(new_name);
    new_id = new_id == id ? fields.id
                          : formats::name_from_typed_text(ops::identifier_from_editing(new_id));
    // A failed write abandons the target's changes, so no part of the new label is saved.
    if (ops::write_disk_label(target.io(), target.image(), {new_name, new_id}) != 0) {
        target.abandon_changes();
        env.prompter.message("", editors::write_failed_lines(path));
        return;
    }
    if (target.save_changes() != 0) {
        env.prompter.message("", editors::write_failed_lines(path));
    }
}

void change_label_command(MainProgram& program) {
    panels::Panel* panel = start_command(program, ops::kDiskLabelHelpTopic, "Change label");
    if (panel == nullptr) {
        return;
    }
    panels::PanelEnv& env = panel_env(program);
    const std::uint8_t type = panel->container_type;
    // Host panels are refused first, then LNX with its own message, then any type that is neither
    // T64 nor a disk panel.
    if (panels::is_host_panel(*panel)) {
        say(env, kOnlyInImages);
        return;
    }
    if (type == formats::kContainerLnx) {
        say(env, "LNX volume labels can't be changed.");
        return;
    }
    if (type != formats::kContainerT64 && !ops::is_disk_panel(type)) {
        say(env, "This image type doesn't support labels.");
        return;
    }
    // The path of the container file inside the panel's directory.
    const std::string path = panels::join_path(panel->directory, panel->container_file);
    if (type == formats::kContainerT64) {
        // Tapes are checked for write protection here; disk images are checked inside
        // change_image_label.
        if (editors::image_write_protected(path, env.trace)) {
            say(env, kWriteProtected);
        } else {
            change_tape_name(program, env, path);
        }
    } else {
        change_image_label(program, env, *panel, path);
    }
    // The panels are reread even after a cancel or a failure.
    reread_shown_panels(program);
    redraw_main_screen(program);
}

// ---- insert separator -------------------------------------------------------

void insert_separator(MainProgram& program, editors::EditorTarget& target, panels::PanelEnv& env,
                      const panels::PanelEntry& cursor) {
    // A read-only target is refused before the BAM or directory is read.
    if (target.read_only()) {
        say(env, kWriteProtected);
        return;
    }
    const formats::DiskOptions options = panels::disk_options(env.options);
    // The BAM is read into env.buffer before the directory table is loaded.
    editors::read_target_bam(target, env.buffer, options, env.prompter);
    editors::DirectoryTable table;
    if (editors::load_directory_table(target.io(), target.image(), table) !=
        editors::DirectoryLoad::kLoaded) {
        say(env, "The directory of this image is damaged.");
        return;
    }
    // On ".." the separator goes before the first entry.
    int at = 0;
    if (!panels::is_parent_entry(cursor)) {
        // Otherwise the separator goes in at the row of the cursor file; a file that cannot be
        // matched stops the command.
        at = find_directory_slot(table, cursor);
        if (at < 0) {
            say(env, "The file was not found in the directory.");
            return;
        }
    }
    const std::vector<std::uint8_t> name =
        editors::choose_separator(*program.ui, separator_store(program));
    // An empty choice means the user cancelled.
    if (name.empty()) {
        return;
    }
    // A false result from insert_rows means the directory has no room for another row.
    if (!editors::insert_rows(table.rows, at, {editors::separator_row(target.image(), name)})) {
        editors::directory_full_box(*program.ui);
        return;
    }
    // Only changed entries are written. A failure abandons the target's changes so the directory
    // stays as it was.
    if (editors::save_directory_table(target.io(), target.image(), options, table,
                                      editors::kChangedEntries) != 0) {
        target.abandon_changes();
        env.prompter.message("", editors::write_failed_lines(target.path()));
        return;
    }
    if (target.save_changes() != 0) {
        env.prompter.message("", editors::write_failed_lines(target.path()));
    }
}

void insert_separator_command(MainProgram& program) {
    panels::Panel* panel = start_command(program, kSeparatorHelpTopic, "Insert separator");
    if (panel == nullptr) {
        return;
    }
    panels::PanelEnv& env = panel_env(program);
    if (panels::is_host_panel(*panel)) {
        say(env, kOnlyInImages);
        return;
    }
    const int n = panels::cursor_entry(*panel);
    // Entry 0 means there is nothing under the cursor.
    if (n == 0) {
        return;
    }
    // The entry is copied out of the panel; the lambda refers to this copy, which lives until
    // run_disk_editor returns.
    const panels::PanelEntry cursor = panels::entry_at(*panel, n);
    run_disk_editor(program, editors::TargetKind::kDirectoryEditor, "inserted a separator",
                    [&program, &cursor](editors::EditorTarget& target, panels::PanelEnv& e) {
                        insert_separator(program, target, e, cursor);
                    });
    reread_shown_panels(program);
    redraw_main_screen(program);
}

}  // namespace

void install_image_label_operations(Registry& ops, MainProgram& program) {
    // The lambdas hold the program by reference.
    MainProgram& p = program;
    ops.geos_information = [&p](const Command&) { geos_information_command(p); };
    ops.change_disk_label = [&p](const Command&) { change_label_command(p); };
    ops.insert_separator = [&p](const Command&) { insert_separator_command(p); };
}

}  // namespace vellum::main
