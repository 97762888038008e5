/*
 * Runs undo and redo for a container on the active panel. container_of picks the path, the undo
 * store is asked for the next entry, and the user confirms before the store applies it. Every
 * refusal is turned into a message box by tell_refusal, whether it is found before the question or
 * returned by the actual undo or redo. Once the user says yes, the shown panels are reread and the
 * main screen redrawn, since the container on disk may now differ from what the panels hold.
 */
#include "main/undo_command.h"

#include <ctime>
#include <string>

#include "files/container_lock.h"
#include "files/names.h"
#include "files/undo_store.h"
#include "formats/container_type.h"
#include "formats/image_file.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "ops/command_util.h"
#include "panels/cursor.h"
#include "panels/panel.h"
#include "platform/cp437.h"

namespace vellum::main {

namespace {

using ops::centred;

// The container the command works on: the panel's own, or a container file
// under a host panel's cursor (also one damaged past recognition that has
// changes kept); empty when there is none.
std::string container_of(panels::PanelEnv& env, files::UndoStore& store,
                         const panels::Panel& panel) {
    // A panel inside a container works on that container file itself, whatever entry its cursor is
    // on.
    if (!panels::is_host_panel(panel)) {
        return panels::join_path(panel.directory, panel.container_file);
    }
    const int n = panels::cursor_entry(panel);
    // A cursor number of zero or less means no entry is under the cursor, so there is no
    // container.
    if (n <= 0) {
        return {};
    }
    const panels::PanelEntry& e = panels::entry_at(panel, n);
    if (panels::is_parent_entry(e) || panels::is_directory_entry(e)) {
        return {};
    }
    const std::string path = panels::join_path(panel.directory, panels::full_entry_name(panel, n));
    // A file that detection fails on still counts when the store keeps changes for its path, so
    // those kept changes stay reachable.
    const formats::Detection detection = formats::detect_container(env.files, path.c_str());
    const bool recognised = detection.error == formats::DetectError::kNone &&
                            detection.type() != formats::kContainerNone;
    return recognised || !store.list(path).empty() ? path : std::string();
}

// Wraps an undo entry's description in double quotes after converting it to CP437 for the screen.
std::string quoted(const std::string& utf8) {
    return "\"" + platform::utf8_to_cp437(utf8) + "\"";
}

// Says why an undo or redo did not go through; nothing for one that did.
void tell_refusal(panels::PanelEnv& env, const std::string& name, const files::UndoResult& r,
                  bool redo) {
    // Each code gets its own message and kDone stays silent, so a caller can pass any result here,
    // including the one from the applied step.
    switch (r.code) {
        case files::UndoCode::kDone:
            return;
        case files::UndoCode::kNothing:
            env.prompter.message("",
                                 {centred(redo ? "No undone change of " + name + " to redo."
                                               : "No change of " + name + " is kept to undo.")});
            return;
        case files::UndoCode::kChanged:
            env.prompter.message(
                "", {centred(name + " has changed since " + quoted(r.entry.what) + "."),
                     centred(redo ? "Nothing is redone." : "Nothing is undone.")});
            return;
        case files::UndoCode::kKeptChanged:
            env.prompter.message("",
                                 {centred("The kept version of " + name + " was written to since."),
                                  centred(redo ? "Nothing is redone." : "Nothing is undone.")});
            return;
        case files::UndoCode::kWriteProtected:
            env.prompter.message("", {centred(name + " is write protected.")});
            return;
        // Busy uses the store's busy error text; a plain failure uses the error carried in the
        // result.
        case files::UndoCode::kBusy:
        case files::UndoCode::kFailed:
            env.prompter.message(
                "", {centred(files::write_failure_text(
                        name, r.code == files::UndoCode::kBusy ? files::kErrorBusy : r.error))});
            return;
    }
}

void undo_command(MainProgram& program, bool redo) {
    panels::PanelEnv& env = panel_env(program);
    // Nothing happens at all when the active side has no panel shown.
    if (!panel_shown(program, env.set.active)) {
        return;
    }
    const panels::Panel& panel = env.set.panels[static_cast<std::size_t>(env.set.active)];
    files::UndoStore& store = program.undo;
    const std::string path = container_of(env, store, panel);
    if (path.empty()) {
        env.prompter.message("", {centred("Undo works on a disk image, tape or archive:"),
                                  centred("open it, or put the cursor on it.")});
        return;
    }
    // The container check comes first, so a user on a plain file hears about that before being
    // told that undo is off.
    if (!store.enabled()) {
        env.prompter.message("", {centred("Changes are not kept for undo:"),
                                  centred("there is no settings home, or its size is 0.")});
        return;
    }
    // Every message names the file by its base name in CP437.
    const std::string name = platform::utf8_to_cp437(files::base_name(path));
    const files::UndoResult next = redo ? store.next_redo(path) : store.next_undo(path);
    // All undone: say where the way back is.
    if (!redo && next.code == files::UndoCode::kNothing &&
        store.next_redo(path).code == files::UndoCode::kDone) {
        env.prompter.message("", {centred("Every kept change of " + name + " is undone."),
                                  centred("Emulator / \"rEdo undone change\" puts one back.")});
        return;
    }
    if (next.code != files::UndoCode::kDone) {
        tell_refusal(env, name, next, redo);
        return;
    }
    // The store's own clock, when set, gives the current time; otherwise the system time does.
    // Either is passed with the entry to undo_entry_time to form the time text.
    const std::string when =
        files::undo_entry_time(next.entry, store.clock ? store.clock() : std::time(nullptr));
    const std::string question =
        std::string(redo ? "Redo " : "Undo ") + quoted(next.entry.what) + " of " + when + "?";
    // Declining ends the command without touching the store and without a redraw.
    if (!env.prompter.ask(redo ? " Redo " : " Undo ", {centred(question), centred(name)}, true)) {
        return;
    }
    // The store is asked again here, so a refusal that only arises now is still reported.
    tell_refusal(env, name, redo ? store.redo(path) : store.undo(path), redo);
    // Panels are reread whatever the result, since they may still show the container's old
    // contents.
    reread_shown_panels(program);
    redraw_main_screen(program);
}

}  // namespace

void install_undo_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    // Both lambdas keep a reference to program, which has to outlive these registry entries.
    ops.undo_last_change = [&p](const Command&) { undo_command(p, false); };
    ops.redo_undone_change = [&p](const Command&) { undo_command(p, true); };
}

}  // namespace vellum::main
