/*
 * Installs the directory editor and the error-byte editor in the registry; both run through
 * run_disk_editor, which hands the callback an editor target and the panel environment. The
 * directory editor first loads the target's BAM and returns without opening when that fails. It
 * then gives the editor closures that commit or roll back changes, match names against patterns,
 * fetch tagged names from the panels, set blocks free and open the BAM editor. It also passes a
 * separator store built on fixed areas of the settings block.
 */
#include "main/directory_editor_command.h"

#include <string>
#include <vector>

#include "editors/bam_editor.h"
#include "editors/clipboard.h"
#include "editors/directory_editor.h"
#include "editors/error_editor.h"
#include "loader/settings_block.h"
#include "main/disk_editor_command.h"
#include "main/panel_parts.h"
#include "panels/format_options.h"
#include "panels/panel.h"
#include "panels/wildcard.h"

namespace vellum::main {

namespace {

// The tagged entries of the first disk panel, active one first.
std::vector<std::string> tagged_names(panels::PanelEnv& env) {
    for (int i = 0; i < 2; ++i) {
        // Tries the active panel first, then the other, skipping host panels.
        const int side = i == 0 ? env.set.active : 1 - env.set.active;
        const panels::Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
        if (panels::is_host_panel(panel)) {
            continue;
        }
        std::vector<std::string> names;
        for (int n = 1; n <= panels::entry_count(panel); ++n) {
            const panels::PanelEntry& e = panels::entry_at(panel, n);
            // Parent entries are left out even when tagged.
            if (e.tag != panels::kUntagged && !panels::is_parent_entry(e)) {
                names.emplace_back(e.name_view());
            }
        }
        // The first disk panel with at least one tagged name wins. A disk panel with none falls
        // through to the other side, and when neither has any the list is empty.
        if (!names.empty()) {
            return names;
        }
    }
    return {};
}

void directory_editor_command(MainProgram& program) {
    run_disk_editor(
        program, editors::TargetKind::kDirectoryEditor, "directory edited",
        [&program](editors::EditorTarget& target, panels::PanelEnv& env) {
            const formats::DiskOptions options = panels::disk_options(env.options);
            if (!editors::load_target_bam(target, env.buffer, options, env.prompter)) {
                return;
            }
            // The empty members here are left for the assignments below: commit, roll_back,
            // name_matches, tagged_names, set_blocks_free and bam_editor.
            editors::DirectoryEditorTarget edit{target.path(),
                                                target.io(),
                                                target.image(),
                                                options,
                                                target.read_only(),
                                                {},
                                                {},
                                                {},
                                                {},
                                                {},
                                                {}};
            // A commit counts as done only when save_changes returns 0.
            edit.commit = [&target]() { return target.save_changes() == 0; };
            edit.roll_back = [&target]() { target.abandon_changes(); };
            edit.name_matches = [](std::string_view name, std::string_view pattern) {
                return panels::match_any_pattern(name, pattern, panels::MatchMode::kContainer);
            };
            // These closures hold env, target and ui by reference, so they are usable only while
            // run_disk_editor's callback runs.
            edit.tagged_names = [&env]() { return tagged_names(env); };
            ui::Ui& ui = *program.ui;
            edit.set_blocks_free = [&ui, &target, options]() {
                return editors::set_blocks_free_dialog(ui, target.image(), options);
            };
            edit.bam_editor = [&ui, &target, &env, options]() {
                const formats::DiskImage& image = target.image();
                editors::BamEditorRequest request{target, options, env.prompter,
                                                  image.directory_track,
                                                  image.type == formats::kContainerD81 ? 1 : 0};
                editors::bam_editor(ui, request);
            };
            editors::directory_editor(*program.ui, edit, editors::shared_clipboard(),
                                      separator_store(program));
        });
}

// The cursor starts on the directory track, sector 0.
void error_editor_command(MainProgram& program) {
    run_disk_editor(program, editors::TargetKind::kErrorEditor, "error bytes edited",
                    [&program](editors::EditorTarget& target, panels::PanelEnv&) {
                        editors::error_editor(*program.ui, target, target.image().directory_track,
                                              0);
                    });
}

}  // namespace

editors::SeparatorStore separator_store(MainProgram& program) {
    std::uint8_t* block = program.block;
    // The three spans point straight into the block, each at its fixed offset and size, so edits
    // through the store change the block itself.
    return editors::SeparatorStore{
        std::span<std::uint8_t>(block + loader::kSeparatorDefinitions,
                                loader::kSeparatorDefinitionsSize),
        std::span<std::uint8_t>(block + loader::kStoredMessages, loader::kStoredMessagesSize),
        std::span<std::uint8_t>(block + loader::kSeparatorGroups, loader::kSeparatorGroupsSize)};
}

void install_directory_editor_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    // Both entries capture program by reference and ignore the command passed in.
    ops.directory_editor = [&p](const Command&) { directory_editor_command(p); };
    ops.error_block_editor = [&p](const Command&) { error_editor_command(p); };
}

}  // namespace vellum::main
