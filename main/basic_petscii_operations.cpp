/*
 * Runs two commands on the active panel, the BASIC listing of the cursor entry and the PETSCII
 * conversion of the panel's rows, and a third path that lists a file already open in a viewer.
 * Each path fills a request from the active panel's state and passes it, with the UI, file
 * services and prompter, to an editor routine. When the editor reports written output, reread_pair
 * reads again the panel that received it, and also the opposite panel if that one is a host panel
 * on the same directory; then the screen is redrawn. The installed closures hold `program` by
 * reference, so it must outlive the registry.
 */
#include "main/basic_petscii_operations.h"

#include <string>

#include "editors/basic_listing_command.h"
#include "editors/petscii_command.h"
#include "main/file_operations.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "main/viewer_command.h"
#include "ops/create_image.h"
#include "panels/format_options.h"
#include "panels/panel_commands.h"
#include "panels/tags.h"

namespace vellum::main {

namespace {

// Host panels show the entry's host name as it stands; container panels turn the stored C64 name
// into display text with the given name options.
std::string shown_name(const panels::Panel& panel, int number,
                       const formats::C64NameOptions& names) {
    if (panels::is_host_panel(panel)) {
        return panels::shown_entry_name(panel, number);
    }
    return formats::name_for_display(panels::entry_at(panel, number).name_view(), names);
}

// Reads `first` again, and `second` too when it lists `directory` on the host.
void reread_pair(MainProgram& program, int first, int second, const std::string& directory) {
    panels::PanelEnv& env = panel_env(program);
    const panels::Panel& other = env.set.panels[static_cast<std::size_t>(second)];
    // The first panel is read again whatever its kind, but only while it is shown.
    if (panels::panel_shown(env, first)) {
        panels::reread_panel(env, first);
    }
    if (panels::panel_shown(env, second) && panels::is_host_panel(other) &&
        same_host_directory(directory, other.directory)) {
        panels::reread_panel(env, second);
    }
}

// When no active entry location can be found, it returns at once, with no listing and no redraw.
void basic_listing(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    editors::BasicListingRequest request;
    if (!active_entry_location(program, request.where)) {
        return;
    }
    const int side = env.set.active;
    const panels::Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    request.names = panels::c64_name_options(env.options);
    request.shown_name = shown_name(panel, panels::cursor_entry(panel), request.names);
    const editors::BasicListingResult result =
        editors::unlist_basic_file(*program.ui, env.files, env.prompter, request);
    if (result == editors::BasicListingResult::kFileWritten) {
        // The listing is written into the entry's own directory, so the active side is read first;
        // `1 - side` is the opposite panel because sides are only 0 and 1.
        reread_pair(program, side, 1 - side, request.where.directory);
    }
    redraw_main_screen(program);
}

// With the active panel hidden it returns without redrawing.
void petscii_to_ascii(MainProgram& program) {
    panels::PanelEnv& env = panel_env(program);
    if (!panels::panel_shown(env, env.set.active)) {
        return;
    }
    const int side = env.set.active;
    panels::Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    const panels::Panel& other = env.set.panels[static_cast<std::size_t>(1 - side)];
    editors::PetsciiRequest request;
    request.names = panels::c64_name_options(env.options);
    request.panel.directory = panel.directory;
    request.panel.container_file = panel.container_file;
    request.panel.container_type = panel.container_type;
    request.panel.image = panel.image;
    const int count = panels::entry_count(panel);
    request.rows.reserve(static_cast<std::size_t>(count));
    // Panel entries count from 1, and request rows count from 0, so row i stands for entry i + 1.
    for (int n = 1; n <= count; ++n) {
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        editors::PetsciiRow row;
        row.entry = e;
        row.host_name =
            panels::is_host_panel(panel) ? panels::full_entry_name(panel, n) : std::string();
        row.shown_name = shown_name(panel, n, request.names);
        // A parent entry never counts as tagged, even when its tag says so.
        row.tagged = e.tag == panels::kTagged && !panels::is_parent_entry(e);
        row.directory = panels::is_directory_entry(e) || panels::is_parent_entry(e);
        request.rows.push_back(std::move(row));
    }
    // The cursor becomes a row index, so cursor entry 3 becomes row 2; an empty panel gives -1.
    request.cursor = count > 0 ? panels::cursor_entry(panel) - 1 : -1;
    // Converted files go to the opposite panel's directory, which is why that panel is the one
    // read first afterwards.
    request.destination_directory = other.directory;
    // The random source is made once, when the request is built, and is kept inside the closure
    // for every unique-name call.
    request.unique_base = [random = ops::default_random()](std::string_view base) {
        return ops::make_unique_name(base, random);
    };
    // The closure holds `panel` by reference and turns a row back into an entry number (row 0
    // becomes entry 1), then marks the summary invalid so it gets recomputed.
    request.untag = [&panel](int row) {
        panels::set_tag(panel, row + 1, panels::kUntagged);
        panel.summary_valid = false;
    };
    const editors::PetsciiOutcome outcome =
        editors::convert_petscii_files(*program.ui, env.files, env.prompter, request);
    if (outcome.refresh) {
        // The arguments are swapped compared with the listing: the destination panel is read if
        // shown, and the active panel only if it is a host panel on that same directory.
        reread_pair(program, 1 - side, side, other.directory);
    }
    redraw_main_screen(program);
}

}  // namespace

// Every path answers 0. A missing `io` or no active entry location does nothing, and the output
// name comes from the active entry's location, not from the viewed file.
std::uint16_t list_viewed_file(MainProgram& program, editors::ViewedFile& file) {
    panels::PanelEnv& env = panel_env(program);
    formats::EntryLocation where;
    if (file.io == nullptr || !active_entry_location(program, where)) {
        return 0;
    }
    editors::BasicListingSource source;
    source.io = file.io;
    source.shown_name = file.shown_name;
    source.output_directory = where.directory;
    source.output_name = editors::basic_output_name(where, panels::c64_name_options(env.options));
    const int side = env.set.active;
    if (editors::unlist_basic_source(*program.ui, env.prompter, source) ==
        editors::BasicListingResult::kFileWritten) {
        reread_pair(program, side, 1 - side, where.directory);
    }
    return 0;
}

// The closures capture `program` by reference and ignore the Command passed to them.
void install_basic_petscii_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    ops.basic_listing = [&p](const Command&) { basic_listing(p); };
    ops.petscii_to_ascii = [&p](const Command&) { petscii_to_ascii(p); };
}

}  // namespace vellum::main
