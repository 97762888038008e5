// Shift-F11: the BAM editor on the image the active panel shows, or on the
// image file under its cursor.
#include "editors/bam_editor.h"
#include "formats/container_type.h"
#include "main/disk_editor_command.h"
#include "main/panel_parts.h"
#include "panels/format_options.h"

namespace vellum::main {

// The lambda receives the chosen target and the panel environment. It returns without opening the
// editor when load_target_bam fails.
void open_bam_editor(MainProgram& program) {
    run_disk_editor(program, editors::TargetKind::kBamEditor, "BAM edited",
                    [&program](editors::EditorTarget& target, panels::PanelEnv& env) {
                        // The disk options come from the panel's option table and serve both the
                        // load and the editor request.
                        const formats::DiskOptions options = panels::disk_options(env.options);
                        if (!editors::load_target_bam(target, env.buffer, options, env.prompter)) {
                            return;
                        }
                        const formats::DiskImage& image = target.image();
                        editors::BamEditorRequest request{target, options, env.prompter};
                        request.start_track = image.directory_track;
                        // The editor opens on the image's directory track, at sector 1 for a D81
                        // image and at sector 0 for every other type.
                        request.start_sector = image.type == formats::kContainerD81 ? 1 : 0;
                        editors::bam_editor(*program.ui, request);
                    });
}

}  // namespace vellum::main
