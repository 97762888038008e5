/*
 * Runs the convert engine on the two panels. Each panel becomes a side value holding its
 * directory, container path, image and one row per entry with its tag and host name; the option
 * table becomes a settings value. After convert_files returns, four settings the dialogs may have
 * changed go back into the options, the rows the engine reports are untagged, and both panels are
 * reread and redrawn. The answer tells copy_or_move whether a host copy should follow.
 */
#include <ctime>
#include <memory>
#include <random>

#include "loader/option_index.h"
#include "main/copy_command.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "ops/convert_dialogs.h"
#include "ops/convert_engine.h"
#include "panels/format_options.h"
#include "panels/panel.h"
#include "panels/panel_env.h"
#include "panels/panel_read.h"
#include "panels/tags.h"

namespace vellum::main {

namespace {

using loader::Option;

std::string join_path(const std::string& dir, const std::string& name) {
    // Adds a slash only when dir is non-empty and does not already end in one: "a/" and "b" give
    // "a/b", and "" and "b" give "b".
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

ops::ConvertSide side_of(const panels::Panel& panel) {
    ops::ConvertSide side;
    side.directory = panel.directory;
    if (!panel.container_file.empty()) {
        // The container name is kept relative to the directory, so it is joined into a path; an
        // empty name leaves container_file empty.
        side.container_file = join_path(panel.directory, panel.container_file);
    }
    side.container_type = panel.container_type;
    side.image = panel.image;
    const bool host = panels::is_host_panel(panel);
    const int count = panels::entry_count(panel);
    for (int n = 1; n <= count; ++n) {
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        ops::ConvertRow row;
        row.entry = e;
        if (host) {
            // Host names are filled in only for host panels; rows of other panels carry the entry
            // alone.
            row.host_name = panels::full_entry_name(panel, n);
        }
        row.tagged = e.tag != panels::kUntagged;
        side.rows.push_back(std::move(row));
    }
    // Rows count from 0 while panel entries count from 1, so the cursor is moved down by one; an
    // empty panel gives -1.
    side.cursor = count > 0 ? panels::cursor_entry(panel) - 1 : -1;
    return side;
}

ops::ConvertSettings settings_of(const loader::OptionTable& options) {
    ops::ConvertSettings s;
    s.default_format = options[Option::ConvertDefaultType];
    s.auto_convert_names = options[Option::AutoConvertNames] != 0;
    s.separate_files = options[Option::SeparateFiles] != 0;
    s.keep_host_case = options[Option::KeepDosCase] != 0;
    s.add_type_to_name = options[Option::AddTypeToName] != 0;
    s.unique_names = options[Option::UniqueNames] != 0;
    s.dir_track_space = options[Option::PutFilesOnDirTrack] != 0;
    s.auto_expand_t64 = options[Option::AutoExpandT64] != 0;
    // Read as a word, unlike the single-byte options around it.
    s.t64_directory_size = options.word(Option::T64DirectorySize);
    s.forty_tracks = options[Option::FortyTrackImages] != 0;
    s.error_bytes = options[Option::AppendErrorBlock] != 0;
    s.sync_bits = options[Option::SyncBits];
    s.wipe.wipe = options[Option::WipeFile] != 0;
    s.wipe.random = options[Option::WipeMethod] != 0;
    s.disk = panels::disk_options(options);
    s.names = panels::c64_name_options(options);
    return s;
}

void store_settings(const loader::OptionTable& options, const ops::ConvertSettings& s) {
    // Only these four settings are written back; the rest stay as the option table had them.
    options[Option::KeepDosCase] = s.keep_host_case ? 1 : 0;
    options[Option::AddTypeToName] = s.add_type_to_name ? 1 : 0;
    options[Option::PutFilesOnDirTrack] = s.dir_track_space ? 1 : 0;
    options[Option::AutoExpandT64] = s.auto_expand_t64 ? 1 : 0;
}

// Unique names and disk identifiers drawn from a generator seeded by the
// clock: the virtual one in script mode, so runs repeat.
ops::RandomSource clock_random(MainProgram& program) {
    // Without a console the seed comes from a zeroed tm passed to mktime.
    std::tm now = program.console != nullptr ? program.console->local_time() : std::tm{};
    const std::uint32_t seed = static_cast<std::uint32_t>(std::mktime(&now));
    auto engine = std::make_shared<std::mt19937>(seed);
    // A bound of 0 gives 0; otherwise the result lies from 0 to bound - 1, so a bound of 10 gives
    // 0 to 9. The engine is shared, so every copy of the source draws from one sequence.
    return [engine](std::uint32_t bound) {
        return bound == 0 ? 0u
                          : std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(*engine);
    };
}

}  // namespace

bool convert_panel_files(MainProgram& program, std::uint16_t code) {
    panels::PanelEnv& env = panel_env(program);
    const int side = env.set.active;
    panels::Panel& active = env.set.panels[static_cast<std::size_t>(side)];
    panels::Panel& other = env.set.panels[static_cast<std::size_t>(1 - side)];
    ops::ConvertRequest request;
    request.code = code;
    request.source = side_of(active);
    request.destination = side_of(other);
    request.settings = settings_of(env.options);
    ops::ScreenConvertPrompter prompter(*program.ui, env.prompter);
    ops::ConvertEnv convert_env{env.files, prompter, clock_random(program), {}, env.undo};
    const ops::ConvertOutcome outcome = ops::convert_files(convert_env, request);
    store_settings(env.options, request.settings);
    for (const int row : outcome.untag) {
        // Rows outside the active panel's entries are ignored; row 0 untags entry 1.
        if (row >= 0 && row < panels::entry_count(active)) {
            panels::set_tag(active, row + 1, panels::kUntagged);
        }
    }
    panels::read_both_panels(env);
    redraw_main_screen(program);
    // True only when the engine ended by asking for a host copy.
    return outcome.end == ops::ConvertEnd::kHostCopy;
}

}  // namespace vellum::main
