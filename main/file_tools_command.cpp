/*
 * Runs the file tools started from the active panel: compare, split, combine, UU/HQX decode,
 * string search, print, WAV cleaning, DOS file checks and find file. Each command starts with
 * start_tool, which fills a ToolPanels with both panels, sets the help topic and traces the start.
 * It then picks rows (the cursor entry, the tagged files or all files) and opens each entry
 * through formats::open_entry_source. The readers go to an ops/ or editors/ routine whose progress
 * callback also polls for Esc. Outputs go to output_directory, and source_path names the file an
 * output must not replace. Dialog choices live in program.tools and carry over between runs.
 */
#include "main/file_tools_command.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "editors/byte_search.h"
#include "editors/disk_search.h"
#include "formats/c64_names.h"
#include "formats/entry_source.h"
#include "main/change_directory.h"
#include "main/key_map.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "ops/check_dialog.h"
#include "ops/check_dos_files.h"
#include "ops/check_report.h"
#include "ops/clean_wav.h"
#include "ops/compare_files.h"
#include "ops/decode_files.h"
#include "ops/file_tool_dialogs.h"
#include "ops/find_files.h"
#include "ops/print_files.h"
#include "ops/split_combine.h"
#include "ops/tool_output.h"
#include "panels/containers.h"
#include "panels/cursor.h"
#include "panels/format_options.h"
#include "panels/panel.h"
#include "panels/panel_commands.h"
#include "panels/tags.h"
#include "panels/wildcard.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/message_boxes.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

// Help topics of the tools, as their menu items give them.
constexpr int kCompareHelpTopic = 50;
constexpr int kCombineHelpTopic = 107;
constexpr int kSplitHelpTopic = 108;
constexpr int kDecodeHelpTopic = 106;
constexpr int kSearchHelpTopic = 110;
constexpr int kCleanWavHelpTopic = 145;
constexpr int kCheckDosHelpTopic = 90;
constexpr int kFindHelpTopic = 32;
// The print command has no menu item of its own: a topic of ours.
constexpr int kPrintHelpTopic = 146;
// The viewers' print key (their Alt-F3 answer) passed on as the command.
constexpr std::uint16_t kPrintViewedFileCode = platform::kKeyAltF3;

// The module name for the trace line written by start_tool.
constexpr char kTraceModule[] = "Tools";

// A single message line, given the same markup prefix that every message line in this file uses.
void say(panels::PanelEnv& env, const std::string& text) {
    env.prompter.message("", {"\xF7"
                              "C" +
                              text});
}

// A file is any row that is neither a directory nor the parent entry.
bool is_file_entry(const panels::PanelEntry& e) {
    return !panels::is_directory_entry(e) && !panels::is_parent_entry(e);
}

// Copies the panel's state and the entry into a location for the entry opener; host_name is filled
// only on host panels and left empty inside containers.
formats::EntryLocation location_of(const panels::Panel& panel, int number) {
    formats::EntryLocation where;
    const panels::PanelEntry& entry = panels::entry_at(panel, number);
    where.directory = panel.directory;
    where.container_file = panel.container_file;
    where.container_type = panel.container_type;
    where.image = panel.image;
    where.entry = entry;
    where.host_name = panels::is_host_panel(panel) ? panels::full_entry_name(panel, number) : "";
    where.is_directory = panels::is_directory_entry(entry);
    return where;
}

// The name a report shows and a namesake is matched by.
std::string entry_name(const panels::PanelEnv& env, const panels::Panel& panel, int number) {
    // A host panel uses only the last path component, so "/home/x/a.prg" gives "a.prg". Without a
    // slash, find_last_of answers npos, npos + 1 wraps to 0, and the whole name is kept.
    if (panels::is_host_panel(panel)) {
        const std::string full = panels::full_entry_name(panel, number);
        return full.substr(full.find_last_of('/') + 1);
    }
    return formats::name_for_display(panels::entry_at(panel, number).name_view(),
                                     panels::c64_name_options(env.options));
}

// Upper-cases each character with panels::fold_upper, for case-blind matching.
std::string folded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return panels::fold_upper(c); });
    return text;
}

// The other panel's entry of the same name: exact first, then ignoring case.
int namesake(const panels::PanelEnv& env, const panels::Panel& other, const std::string& name) {
    // The first case-blind match is remembered, but an exact match later still wins. With "Game"
    // then "GAME" in the list, "GAME" finds the second row and "game" finds the first.
    int loose = 0;
    for (int n = 1; n <= panels::entry_count(other); ++n) {
        if (!is_file_entry(panels::entry_at(other, n))) {
            continue;
        }
        const std::string candidate = entry_name(env, other, n);
        if (candidate == name) {
            return n;
        }
        if (loose == 0 && folded(candidate) == folded(name)) {
            loose = n;
        }
    }
    // Answers 0 when nothing matched; directories and the parent entry are never candidates.
    return loose;
}

// The 1-based row numbers of tagged files, in panel order; tagged directories are left out.
std::vector<int> tagged_files(const panels::Panel& panel) {
    std::vector<int> rows;
    for (int n = 1; n <= panels::entry_count(panel); ++n) {
        const panels::PanelEntry& e = panels::entry_at(panel, n);
        if (e.tag == panels::kTagged && is_file_entry(e)) {
            rows.push_back(n);
        }
    }
    return rows;
}

// The tagged files, else every file of the panel.
std::vector<int> tagged_or_all_files(const panels::Panel& panel) {
    std::vector<int> rows = tagged_files(panel);
    if (!rows.empty()) {
        return rows;
    }
    for (int n = 1; n <= panels::entry_count(panel); ++n) {
        if (is_file_entry(panels::entry_at(panel, n))) {
            rows.push_back(n);
        }
    }
    return rows;
}

// Esc while a job runs asks whether to stop it.
bool cancel_asked(MainProgram& program, panels::PanelEnv& env) {
    // Esc alone does not stop a job: it stops only when the confirmation box is also answered with
    // Esc.
    if (!env.prompter.cancel_requested()) {
        return false;
    }
    return ui::cancel_operation_box(*program.ui) == platform::kKeyEsc;
}

// Filled by start_tool; active and other point into env->set.panels.
struct ToolPanels {
    panels::PanelEnv* env = nullptr;  // set by start_tool
    int side = 0;
    panels::Panel* active = nullptr;
    panels::Panel* other = nullptr;
    bool other_shown = false;
};

// The active panel when it is shown and lists something; the help topic set.
bool start_tool(MainProgram& program, ToolPanels& t, int help_topic, const char* trace_text) {
    // env is set first, and active stays null when the active panel is not shown;
    // find_file_command tests that pointer instead of the answer.
    t.env = &panel_env(program);
    if (!panel_shown(program, t.env->set.active)) {
        return false;
    }
    t.side = t.env->set.active;
    t.active = &t.env->set.panels[static_cast<std::size_t>(t.side)];
    t.other = &t.env->set.panels[static_cast<std::size_t>(1 - t.side)];
    t.other_shown = panel_shown(program, 1 - t.side);
    // The help topic and the trace line are set even when the panel then proves empty.
    program.ui->help = ui::HelpContext{help_topic, 0};
    ui::trace(*program.ui, -1, trace_text, kTraceModule);
    // Answers false for an empty panel, though the pointers are already set.
    return panels::entry_count(*t.active) > 0;
}

// ---- Compare ---------------------------------------------------------------

struct OpenedEntry {
    // A damaged entry counts as opened, so the part read before the damage is still used.
    formats::EntrySource source;
    bool ok() const {
        return source.result == formats::EntryOpen::kOk ||
               source.result == formats::EntryOpen::kDamaged;
    }
};

OpenedEntry open_entry(panels::PanelEnv& env, const panels::Panel& panel, int number) {
    OpenedEntry opened;
    opened.source = formats::open_entry_source(env.files, location_of(panel, number), env.prompter);
    return opened;
}

ops::CompareResult compare_pair(MainProgram& program, panels::PanelEnv& env, formats::ImageIo& a,
                                formats::ImageIo& b, const std::string& name) {
    // Progress shows only when the shorter file is at least 1 MiB (1 << 20), counted in KiB. For
    // example, 3 MiB done of 5 MiB shows 3072 of 5120.
    const std::uint64_t total = std::min(a.size(), b.size());
    const bool show = total >= (1u << 20);
    ops::CompareResult r = ops::compare_images(a, b, [&](std::uint64_t done, std::uint64_t all) {
        if (show) {
            env.prompter.progress(" Compare ", name, static_cast<int>(done >> 10),
                                  static_cast<int>(all >> 10));
        }
        // The callback answers whether the user confirmed cancelling.
        return cancel_asked(program, env);
    });
    if (show) {
        // A final 1 of 1 ends the progress shown during the comparison.
        env.prompter.progress(" Compare ", name, 1, 1);
    }
    return r;
}

void compare_command(MainProgram& program) {
    ToolPanels t;
    if (!start_tool(program, t, kCompareHelpTopic, "Compare files")) {
        return;
    }
    panels::PanelEnv& env = *t.env;
    // The other panel must be shown and non-empty too; start_tool checked only the active panel.
    if (!t.other_shown || panels::entry_count(*t.other) == 0) {
        say(env, "Compare needs a file in each panel.");
        return;
    }
    const std::vector<int> tagged = tagged_files(*t.active);
    // Without tags, the two cursor entries are compared with each other.
    if (tagged.empty()) {
        const int a = panels::cursor_entry(*t.active);
        const int b = panels::cursor_entry(*t.other);
        if (a == 0 || b == 0 || !is_file_entry(panels::entry_at(*t.active, a)) ||
            !is_file_entry(panels::entry_at(*t.other, b))) {
            say(env, "Put both cursors on files to compare them.");
            return;
        }
        OpenedEntry left = open_entry(env, *t.active, a);
        OpenedEntry right = open_entry(env, *t.other, b);
        // Each side is checked in turn; the first unreadable one ends the command, silently when
        // its open was cancelled.
        for (const OpenedEntry* e : {&left, &right}) {
            if (!e->ok()) {
                if (!e->source.message.empty()) {
                    env.prompter.message("", e->source.message);
                } else if (e->source.result != formats::EntryOpen::kCancelled) {
                    say(env, "This entry can't be read.");
                }
                return;
            }
        }
        const ops::CompareResult r = compare_pair(program, env, *left.source.io, *right.source.io,
                                                  entry_name(env, *t.active, a));
        // A cancelled comparison shows no result, but the screen is still redrawn.
        if (!r.cancelled) {
            env.prompter.message("", ops::compare_message(r));
        }
        redraw_main_screen(program);
        return;
    }
    // Several: a paged report, the identical ones untagged.
    ops::ScreenCheckPrompter report_box(*program.ui, env.prompter, " Compare ");
    ops::ReportWriter report(report_box, false);
    int same = 0;
    bool stopped = false;
    for (const int n : tagged) {
        const std::string name = entry_name(env, *t.active, n);
        // Each tagged file is paired with its namesake in the other panel, matched by entry_name
        // with exact case preferred.
        const int m = namesake(env, *t.other, name);
        std::string line;
        if (m == 0) {
            line = name + ": not in the other panel";
        } else {
            OpenedEntry left = open_entry(env, *t.active, n);
            OpenedEntry right = open_entry(env, *t.other, m);
            if (!left.ok() || !right.ok()) {
                line = name + ": can't be read";
            } else {
                const ops::CompareResult r =
                    compare_pair(program, env, *left.source.io, *right.source.io, name);
                if (r.cancelled) {
                    stopped = true;
                    break;
                }
                line = ops::compare_report_line(name, r);
                if (r.identical) {
                    ++same;
                    // Identical files are untagged, so the tags left mark the differences;
                    // summary_valid is cleared so the panel's summary is computed again.
                    panels::set_tag(*t.active, n, panels::kUntagged);
                    t.active->summary_valid = false;
                }
            }
        }
        // report.line answers false when the paged report is stopped, and no closing line is shown
        // then.
        if (!report.line(line)) {
            stopped = true;
            break;
        }
    }
    if (!stopped) {
        // Counted over all tagged files, missing and unreadable ones included: 5 tagged with 3
        // identical gives "3 of 5 identical".
        report_box.report_end(ops::report_text("%d of %d identical. Press any key.", same,
                                               static_cast<int>(tagged.size())));
    }
    redraw_main_screen(program);
}

// ---- Split and combine -------------------------------------------------------

// Where the outputs of entries of this panel go: the other panel's host
// directory when it shows one, else the directory the source lies in.
std::string output_directory(const ToolPanels& t) {
    // If the other panel shows a host directory such as /out, outputs go there. If it shows a
    // container or is hidden, an empty string is passed and ops::output_directory decides with the
    // active panel's directory.
    const std::string other =
        t.other_shown && panels::is_host_panel(*t.other) ? t.other->directory : std::string();
    return ops::output_directory(other, t.active->directory);
}

// The host path an output must never replace: the file or its container.
std::string source_path(const panels::Panel& panel, int number) {
    // Inside a container the container file stands in for the entry, so no output can overwrite
    // the image it came from.
    return panels::is_host_panel(panel) ? panels::full_entry_name(panel, number)
                                        : panels::join_path(panel.directory, panel.container_file);
}

// A host name for the entry's outputs.
std::string output_base(const panels::PanelEnv& env, const panels::Panel& panel, int number) {
    // Host panels keep the file's own name. C64 names are reduced to a host name with long
    // destination and file names allowed.
    if (panels::is_host_panel(panel)) {
        return entry_name(env, panel, number);
    }
    formats::C64NameOptions names = panels::c64_name_options(env.options);
    names.long_dest_names = true;
    names.long_file_names = true;
    return formats::reduce_to_host_name(panels::entry_at(panel, number).name_view(), false, names);
}

// Answers true once a failed open has been reported; a cancelled open shows nothing. Answers false
// so the caller can go on.
bool say_open_failure(panels::PanelEnv& env, const OpenedEntry& e) {
    if (e.ok()) {
        return false;
    }
    if (!e.source.message.empty()) {
        env.prompter.message("", e.source.message);
    } else if (e.source.result != formats::EntryOpen::kCancelled) {
        say(env, "This entry can't be read.");
    }
    return true;
}

// The tagged files of the active panel, else the one under the cursor.
std::vector<int> chosen_files(const panels::Panel& panel) {
    // Tags win; the cursor entry is used only when nothing is tagged and the entry is a file.
    std::vector<int> rows = tagged_files(panel);
    const int n = panels::cursor_entry(panel);
    if (rows.empty() && n != 0 && is_file_entry(panels::entry_at(panel, n))) {
        rows.push_back(n);
    }
    return rows;
}

std::string chosen_text(const panels::PanelEnv& env, const panels::Panel& panel,
                        const std::vector<int>& rows) {
    // A single untagged row shows its name; anything else shows a count, such as "1 tagged file"
    // or "3 tagged files".
    if (rows.size() == 1 && panels::entry_at(panel, rows.front()).tag != panels::kTagged) {
        return entry_name(env, panel, rows.front());
    }
    return std::to_string(rows.size()) + (rows.size() == 1 ? " tagged file" : " tagged files");
}

// Opens every row; false (a message shown) when one cannot be read.
bool open_rows(panels::PanelEnv& env, const panels::Panel& panel, const std::vector<int>& rows,
               std::vector<OpenedEntry>& opened, std::vector<formats::ImageIo*>& ios,
               std::vector<std::string>& paths) {
    // ios holds pointers obtained from `opened`, so `opened` must outlive the caller's use of ios.
    opened.reserve(rows.size());
    for (const int n : rows) {
        opened.push_back(open_entry(env, panel, n));
        // Stops at the first unreadable row; the rows already opened stay in `opened` and are
        // released with it.
        if (say_open_failure(env, opened.back())) {
            return false;
        }
        ios.push_back(opened.back().source.io.get());
        paths.push_back(source_path(panel, n));
    }
    return true;
}

// Progress is shown in KiB with a total of at least 1, so a 500-byte job shows 0 of 1. program,
// env and title are captured by reference or pointer, so they must outlive the job.
ops::ToolProgress job_progress(MainProgram& program, panels::PanelEnv& env, const char* title,
                               const std::string& text) {
    return [&program, &env, title, text](std::uint64_t done, std::uint64_t total) {
        env.prompter.progress(title, text, static_cast<int>(done >> 10),
                              std::max(1, static_cast<int>(total >> 10)));
        return cancel_asked(program, env);
    };
}

void close_progress(panels::PanelEnv& env, const char* title) {
    env.prompter.progress(title, "", 1, 1);
}

void tell_outcome(panels::PanelEnv& env, const ops::ToolOutcome& outcome, const std::string& done) {
    switch (outcome.end) {
        case ops::ToolEnd::kDone:
            say(env, done);
            break;
        case ops::ToolEnd::kFailed:
            env.prompter.message("", ops::output_failed_text(outcome.failed, outcome.error));
            break;
        // No message is shown for a cancelled or refused job.
        case ops::ToolEnd::kCancelled:
        case ops::ToolEnd::kRefused:
            break;
    }
}

void split_command(MainProgram& program) {
    ToolPanels t;
    if (!start_tool(program, t, kSplitHelpTopic, "Split file")) {
        return;
    }
    panels::PanelEnv& env = *t.env;
    const int n = panels::cursor_entry(*t.active);
    if (n == 0 || !is_file_entry(panels::entry_at(*t.active, n))) {
        say(env, "Put the cursor on the file to split.");
        return;
    }
    const std::string name = entry_name(env, *t.active, n);
    // The first entry of kSplitSizes is the dialog's starting value, and split_dialog writes the
    // choice back into part_size.
    std::uint64_t part_size = ops::kSplitSizes[0].bytes;
    if (!ops::split_dialog(*program.ui, name, part_size)) {
        return;
    }
    OpenedEntry source = open_entry(env, *t.active, n);
    if (say_open_failure(env, source)) {
        return;
    }
    ops::SplitRequest request;
    request.directory = output_directory(t);
    request.base = output_base(env, *t.active, n);
    request.part_size = part_size;
    // The source's own path is passed so the split does not write over its input.
    request.sources = {source_path(*t.active, n)};
    request.progress = job_progress(program, env, " Split ", name);
    const ops::ToolOutcome outcome = ops::split_file(*source.source.io, request, env.prompter);
    close_progress(env, " Split ");
    tell_outcome(
        env, outcome,
        std::to_string(outcome.count) + (outcome.count == 1 ? " part" : " parts") + " written.");
    // The shown panels are read again on every outcome, not only on success.
    reread_shown_panels(program);
    redraw_main_screen(program);
}

void combine_command(MainProgram& program) {
    ToolPanels t;
    if (!start_tool(program, t, kCombineHelpTopic, "Combine files")) {
        return;
    }
    panels::PanelEnv& env = *t.env;
    const std::vector<int> rows = tagged_files(*t.active);
    // Combining needs at least two tagged files; they are joined in panel order.
    if (rows.size() < 2) {
        say(env, "Tag the files to combine, in their order.");
        return;
    }
    formats::NameRequest request;
    request.title = " Combine Files ";
    request.lines = {"Combine " + std::to_string(rows.size()) + " tagged files into..."};
    // The suggested name is built from the first tagged file's output base.
    request.name = ops::combined_name(output_base(env, *t.active, rows.front()));
    request.host_name = true;
    const formats::NameAnswer answer = env.prompter.ask_name(request);
    // A cancelled or all-blank name ends the command quietly.
    if (answer.cancelled || answer.name.find_first_not_of(' ') == std::string::npos) {
        return;
    }
    // The typed name goes through ops::name_from_file before it is joined to the output directory.
    const std::string target =
        panels::join_path(output_directory(t), ops::name_from_file(answer.name));
    std::vector<OpenedEntry> opened;
    std::vector<formats::ImageIo*> sources;
    std::vector<std::string> paths;
    if (!open_rows(env, *t.active, rows, opened, sources, paths)) {
        return;
    }
    // The progress text is the target's last path component.
    const ops::ToolOutcome outcome = ops::combine_files(
        sources, target, paths, env.prompter,
        job_progress(program, env, " Combine ", target.substr(target.find_last_of('/') + 1)));
    close_progress(env, " Combine ");
    tell_outcome(env, outcome, std::to_string(outcome.count) + " files combined.");
    reread_shown_panels(program);
    redraw_main_screen(program);
}

// ---- Decode UU/HQX -----------------------------------------------------------

void decode_command(MainProgram& program) {
    ToolPanels t;
    if (!start_tool(program, t, kDecodeHelpTopic, "Decode UU/HQX")) {
        return;
    }
    panels::PanelEnv& env = *t.env;
    const std::vector<int> rows = chosen_files(*t.active);
    if (rows.empty()) {
        say(env, "Put the cursor on the file to decode, or tag them.");
        return;
    }
    bool save_resource_fork = false;
    if (!ops::decode_dialog(*program.ui, chosen_text(env, *t.active, rows), save_resource_fork)) {
        return;
    }
    std::vector<OpenedEntry> opened;
    std::vector<formats::ImageIo*> ios;
    ops::DecodeRequest request;
    // open_rows fills request.sources with each row's source path, in the same order as ios.
    if (!open_rows(env, *t.active, rows, opened, ios, request.sources)) {
        return;
    }
    request.directory = output_directory(t);
    request.save_resource_fork = save_resource_fork;
    request.progress = job_progress(program, env, " Decode ", chosen_text(env, *t.active, rows));
    const ops::DecodeOutcome outcome = ops::decode_files(ios, request, env.prompter);
    close_progress(env, " Decode ");
    // Only a failure or a completion shows a message; after a cancel the panels are just read
    // again.
    if (outcome.end == ops::ToolEnd::kFailed) {
        env.prompter.message("", ops::output_failed_text(outcome.failed, outcome.error));
    } else if (outcome.end == ops::ToolEnd::kDone) {
        env.prompter.message("", {ops::decoded_text(outcome.decoded)});
    }
    reread_shown_panels(program);
    redraw_main_screen(program);
}

// ---- String search -----------------------------------------------------------

// The typed pattern by the sector editor's rules; a message and false when
// it cannot be used.
bool search_pattern(panels::PanelEnv& env, const ops::SearchChoices& choices,
                    editors::DiskPattern& pattern) {
    // Only plain case-sensitive host text skips the parser and uses the typed bytes as they are;
    // hex, PETSCII or case-blind text goes through parse_disk_pattern.
    if (!choices.hex && !choices.petscii && choices.case_sensitive) {
        // Host text: the characters as typed.
        pattern.bytes.assign(choices.text.begin(), choices.text.end());
        pattern.fold = false;
        // Empty text fails here with no message; the caller then sees the blank text and stops.
        return !pattern.bytes.empty();
    }
    switch (editors::parse_disk_pattern(
        choices.hex ? editors::DiskPatternKind::kHex : editors::DiskPatternKind::kAscii,
        choices.text, choices.case_sensitive, pattern)) {
        case editors::DiskPatternError::kNone:
            return true;
        // Empty input is refused silently, like blank host text above.
        case editors::DiskPatternError::kEmpty:
            return false;
        case editors::DiskPatternError::kIllegal:
            say(env, "Input HEX search string contains illegal characters!");
            return false;
        case editors::DiskPatternError::kOddDigits:
            env.prompter.message("", {"\xF7"
                                      "CSearch string must contain",
                                      "\xF7"
                                      "CHEX characters in groups of two!"});
            return false;
    }
    // Reached only when the parser answers a value not listed above.
    return false;
}

void string_search_command(MainProgram& program) {
    ToolPanels t;
    if (!start_tool(program, t, kSearchHelpTopic, "String search")) {
        return;
    }
    panels::PanelEnv& env = *t.env;
    // The tagged files, or every file when none is tagged.
    const std::vector<int> rows = tagged_or_all_files(*t.active);
    if (rows.empty()) {
        say(env, "There are no files to search.");
        return;
    }
    ops::SearchChoices& choices = program.tools.string_search;
    // Without tags the dialog shows the count of all files; with tags it shows chosen_text's name
    // or count.
    const std::string what = tagged_files(*t.active).empty()
                                 ? std::to_string(rows.size()) + " files in the panel"
                                 : chosen_text(env, *t.active, rows);
    editors::DiskPattern pattern;
    // The dialog returns after each unusable pattern with the previous choices kept; blank text
    // ends the command instead of asking again.
    for (;;) {
        if (!ops::string_search_dialog(*program.ui, what, choices)) {
            return;
        }
        if (search_pattern(env, choices, pattern)) {
            break;
        }
        if (choices.text.find_first_not_of(' ') == std::string::npos) {
            return;
        }
    }
    int found = 0;
    int searched = 0;
    bool stopped = false;
    for (const int n : rows) {
        const std::string name = entry_name(env, *t.active, n);
        // Progress counts files, not bytes: the third of 10 files shows 2 of 10 while it is
        // searched.
        env.prompter.progress(" String Search ", name, searched, static_cast<int>(rows.size()));
        OpenedEntry opened = open_entry(env, *t.active, n);
        bool hit = false;
        // A file that cannot be opened simply counts as no hit.
        if (opened.ok()) {
            editors::SearchRequest request;
            request.pattern = pattern.bytes;
            request.fold_case = pattern.fold;
            request.cancel = [&program, &env]() { return cancel_asked(program, env); };
            const editors::SearchResult r = editors::search_bytes(*opened.source.io, request);
            // A cancel leaves the tags of files not yet searched as they were and skips the
            // summary.
            if (r.end == editors::SearchEnd::kCancelled) {
                stopped = true;
                break;
            }
            hit = r.end == editors::SearchEnd::kFound;
        }
        ++searched;
        found += hit ? 1 : 0;
        // Every searched file's tag is rewritten, hits tagged and misses untagged, so the tags end
        // up marking the matches.
        panels::set_tag(*t.active, n, hit ? panels::kTagged : panels::kUntagged);
        t.active->summary_valid = false;
    }
    close_progress(env, " String Search ");
    if (!stopped) {
        say(env,
            "Found in " + std::to_string(found) + " of " + std::to_string(searched) + " files.");
    }
    redraw_main_screen(program);
}

// ---- Print -------------------------------------------------------------------

// From a viewer (`viewed_only`) the viewed file is printed, never the tags.
void print_command(MainProgram& program, bool viewed_only) {
    ToolPanels t;
    if (!start_tool(program, t, kPrintHelpTopic, "Print")) {
        return;
    }
    panels::PanelEnv& env = *t.env;
    std::vector<int> rows = chosen_files(*t.active);
    // From a viewer the tags are dropped: only the cursor entry, and only if it is a file.
    if (viewed_only) {
        const int cursor = panels::cursor_entry(*t.active);
        rows.clear();
        if (cursor != 0 && is_file_entry(panels::entry_at(*t.active, cursor))) {
            rows.push_back(cursor);
        }
    }
    if (rows.empty()) {
        say(env, "Put the cursor on the file to print, or tag them.");
        return;
    }
    ops::PrintChoices& choices = program.tools.print;
    // Tells the dialog whether ops::program_on_path finds lpr.
    const bool have_printer = ops::program_on_path("lpr");
    if (!ops::print_dialog(*program.ui, chosen_text(env, *t.active, rows), have_printer, choices)) {
        return;
    }
    ops::PrintOptions options;
    options.hex_dump = choices.hex_dump;
    options.page_headers = choices.page_headers;
    // One replace_all flag serves every file of the loop.
    bool replace_all = false;
    int printed = 0;
    for (const int n : rows) {
        OpenedEntry opened = open_entry(env, *t.active, n);
        // The first file that cannot be opened stops the whole run.
        if (say_open_failure(env, opened)) {
            break;
        }
        const std::string name = entry_name(env, *t.active, n);
        const std::string text = ops::print_text(*opened.source.io, name, options);
        if (!choices.to_file) {
            const int status = ops::pipe_to_program("lpr", text);
            if (status != 0) {
                // The failure text loses its first two characters before say adds its own prefix.
                say(env, ops::print_failed_text(status).substr(2));
                break;
            }
            ++printed;
            continue;
        }
        // The output file's name comes from ops::print_file_name on the entry's output base,
        // placed in the output directory.
        const std::string target = panels::join_path(
            output_directory(t), ops::print_file_name(output_base(env, *t.active, n)));
        const std::string source = source_path(*t.active, n);
        int error = 0;
        const ops::OutputStart start = ops::write_tool_output(
            target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            env.prompter, std::span(&source, 1), replace_all, &error);
        if (start == ops::OutputStart::kFailed) {
            env.prompter.message("", ops::output_failed_text(target, error));
            break;
        }
        if (start == ops::OutputStart::kCancelled) {
            break;
        }
        printed += start == ops::OutputStart::kOpen ? 1 : 0;
    }
    reread_shown_panels(program);
    redraw_main_screen(program);
}

// ---- Clean WAV ---------------------------------------------------------------

constexpr char kNotWavText[] = "This is not a WAV file VELLUM can read.";

void clean_wav_command(MainProgram& program) {
    ToolPanels t;
    if (!start_tool(program, t, kCleanWavHelpTopic, "Clean WAV file")) {
        return;
    }
    panels::PanelEnv& env = *t.env;
    // WAV cleaning works on host files by path, so container panels are refused with a box.
    if (!panels::is_host_panel(*t.active)) {
        ui::dos_binary_only_box(*program.ui, "Clean WAV");
        return;
    }
    const std::vector<int> rows = chosen_files(*t.active);
    if (rows.empty()) {
        say(env, "Put the cursor on the WAV file to clean, or tag them.");
        return;
    }
    // Only the first chosen file is probed for its channel count, which the dialog receives; 0
    // means it is not a readable WAV.
    const int channels = ops::wav_channels(panels::full_entry_name(*t.active, rows.front()));
    if (channels == 0) {
        say(env, kNotWavText);
        return;
    }
    // threshold and invert are references into program.tools, so the dialog's answers stay for the
    // next run.
    int& threshold = program.tools.clean_wav_threshold;
    bool& invert = program.tools.clean_wav_invert;
    int channel = 0;
    if (!ops::clean_wav_dialog(*program.ui, chosen_text(env, *t.active, rows), channels, channel,
                               threshold, invert)) {
        return;
    }
    ops::WavCleanOptions options;
    options.channel = channel;
    options.threshold_percent = threshold;
    options.invert = invert;
    bool replace_all = false;
    for (const int n : rows) {
        const std::string path = panels::full_entry_name(*t.active, n);
        const std::string name = entry_name(env, *t.active, n);
        env.prompter.begin_work(" Clean WAV File ", {"\xF7"
                                                     "C" +
                                                     name});
        const ops::WavCleanResult result = ops::clean_wav(path, options);
        env.prompter.end_work();
        // A file without the chosen channel, or one that cannot be read, is reported and skipped,
        // and the loop goes on.
        if (result.error == ops::WavCleanError::kNoSuchChannel) {
            say(env, name + " has no channel " + std::to_string(channel) + ".");
            continue;
        }
        if (result.error != ops::WavCleanError::kNone) {
            say(env, kNotWavText);
            continue;
        }
        const std::string target =
            panels::join_path(output_directory(t), ops::clean_wav_name(name));
        const std::vector<std::uint8_t> bytes =
            ops::wav_file_bytes(result.wave.samples, result.rate);
        int error = 0;
        const ops::OutputStart start = ops::write_tool_output(
            target, bytes, env.prompter, std::span(&path, 1), replace_all, &error);
        if (start == ops::OutputStart::kFailed) {
            env.prompter.message("", ops::output_failed_text(target, error));
            break;
        }
        if (start == ops::OutputStart::kCancelled) {
            break;
        }
        // The sample and pulse counts are reported only for a kOpen answer.
        if (start == ops::OutputStart::kOpen) {
            say(env, std::to_string(result.wave.samples.size()) + " samples, " +
                         std::to_string(result.wave.pulses) + " pulses.");
        }
    }
    reread_shown_panels(program);
    redraw_main_screen(program);
}

// ---- Check DOS files ---------------------------------------------------------

// How many renames the " Fix Extensions " question lists before "...".
constexpr std::size_t kListedRenames = 8;

void check_dos_command(MainProgram& program) {
    ToolPanels t;
    if (!start_tool(program, t, kCheckDosHelpTopic, "Check DOS files")) {
        return;
    }
    panels::PanelEnv& env = *t.env;
    if (!panels::is_host_panel(*t.active)) {
        ui::dos_binary_only_box(*program.ui, "Check DOS files");
        return;
    }
    const std::vector<int> rows = tagged_or_all_files(*t.active);
    if (rows.empty()) {
        say(env, "There are no files to check.");
        return;
    }
    std::vector<std::string> names;
    for (const int n : rows) {
        names.push_back(entry_name(env, *t.active, n));
    }
    // check_dos_files receives the bare names and the panel's directory; its results feed both the
    // report and the rename question.
    const std::vector<ops::DosFileCheck> checks = ops::check_dos_files(t.active->directory, names);
    std::vector<std::string> renames;
    {
        // The report box lives in this block, so it is gone before the rename question is asked.
        ops::ScreenCheckPrompter report_box(*program.ui, env.prompter, " Check DOS Files ");
        ops::ReportWriter report(report_box, false);
        bool stopped = false;
        for (const ops::DosFileCheck& check : checks) {
            for (const std::string& line : ops::dos_check_lines(check)) {
                // Stopping the report also drops the rename question.
                if (!report.line(line)) {
                    stopped = true;
                    break;
                }
            }
            if (stopped) {
                break;
            }
            // A non-empty better_name marks a file to offer for renaming.
            if (!check.better_name.empty()) {
                renames.push_back(check.name + " -> " + check.better_name);
            }
        }
        if (stopped) {
            redraw_main_screen(program);
            return;
        }
        report_box.report_end(
            ops::report_text("%d files checked. Press any key.", static_cast<int>(checks.size())));
    }
    redraw_main_screen(program);
    if (renames.empty()) {
        return;
    }
    std::vector<std::string> lines = {
        "\xF7"
        "CRename these files?"};
    // At most kListedRenames lines are listed, so 11 renames give 8 lines and "... and 3 more".
    for (std::size_t i = 0; i < renames.size() && i < kListedRenames; ++i) {
        lines.push_back(renames[i]);
    }
    if (renames.size() > kListedRenames) {
        lines.push_back("... and " + std::to_string(renames.size() - kListedRenames) + " more");
    }
    if (!env.prompter.ask(" Fix Extensions ", lines, false)) {
        return;
    }
    // fix_extensions gets every check, not only the listed ones, and answers how many files it
    // renamed.
    const int renamed = ops::fix_extensions(t.active->directory, checks);
    say(env, std::to_string(renamed) + (renamed == 1 ? " file" : " files") + " renamed.");
    reread_shown_panels(program);
    redraw_main_screen(program);
}

// ---- Find file ---------------------------------------------------------------

// The active panel put on a found file: its directory, the image opened
// when the file lies inside one, the cursor on it.
void go_to_found(MainProgram& program, const ops::FoundFile& hit) {
    panels::PanelEnv& env = panel_env(program);
    // A failed directory change leaves the panel as it was.
    if (!change_active_directory(program, hit.directory)) {
        return;
    }
    const int side = env.set.active;
    panels::Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
    const int n = panels::find_entry_by_name(panel, hit.name);
    // A hit that is a plain file ends here; only a member inside an image goes on to open that
    // image.
    if (n == 0 || hit.member.empty()) {
        return;
    }
    panels::go_to_entry(panel, n);
    // If the entry is not a container, the panel stays on it.
    if (panels::open_entry(env, side) == panels::OpenResult::kNotContainer) {
        return;
    }
    // The member is matched by its exact stored name, and the first match wins.
    for (int row = 1; row <= panels::entry_count(panel); ++row) {
        if (panels::entry_at(panel, row).name_view() == hit.member) {
            panels::go_to_entry(panel, row);
            break;
        }
    }
}

void find_file_command(MainProgram& program) {
    ToolPanels t;
    // The answer is ignored, so find runs even from a directory that lists nothing; only a hidden
    // panel, which leaves active null, stops it.
    start_tool(program, t, kFindHelpTopic, "Find file");
    if (t.active == nullptr) {
        return;
    }
    panels::PanelEnv& env = *t.env;
    ops::FindChoices& choices = program.tools.find_file;
    const std::string start = t.active->directory;
    if (!ops::find_dialog(*program.ui, start, choices)) {
        return;
    }
    // A blank name searches for every file, as "*".
    const std::string patterns =
        choices.name.find_first_not_of(' ') == std::string::npos ? std::string("*") : choices.name;
    ops::FindRequest request;
    request.start = start;
    request.matches_host = [&patterns](std::string_view name) {
        return panels::match_any_pattern(name, patterns, panels::MatchMode::kHostUtf8);
    };
    // The patterns are typed as UTF-8; C64 names inside images show as CP437.
    const std::string member_patterns = platform::utf8_to_cp437(patterns);
    // member_patterns is a local of this function and is captured by reference, so it lives until
    // find_files returns.
    request.matches_member = [&member_patterns](std::string_view name) {
        return panels::match_any_pattern(name, member_patterns, panels::MatchMode::kHost);
    };
    request.subdirectories = choices.subdirectories;
    request.inside_images = choices.inside_images;
    request.disk_options = panels::disk_options(env.options);
    request.names = panels::c64_name_options(env.options);
    int walked = 0;
    request.cancel = [&](const std::string& directory) {
        // The progress box is updated on the 1st, 17th, 33rd and every further 16th directory
        // walked; Esc is polled on every one.
        if (++walked % 16 == 1) {
            env.prompter.progress(" Find File ", directory, 0, 1);
        }
        return cancel_asked(program, env);
    };
    const ops::FindOutcome outcome = ops::find_files(env.files, request);
    close_progress(env, " Find File ");
    if (outcome.cancelled) {
        redraw_main_screen(program);
        return;
    }
    if (outcome.found.empty()) {
        say(env, "No files found.");
        return;
    }
    std::vector<std::string> lines;
    lines.reserve(outcome.found.size());
    for (const ops::FoundFile& f : outcome.found) {
        lines.push_back(f.shown);
    }
    // found_files_list answers the chosen index, or a negative value for none; outcome.more is
    // passed on to it.
    const int chosen = ops::found_files_list(*program.ui, lines, outcome.more);
    if (chosen >= 0) {
        go_to_found(program, outcome.found[static_cast<std::size_t>(chosen)]);
    }
    redraw_main_screen(program);
}

}  // namespace

// Each handler captures `program` by reference; the print handler sets viewed_only when the
// command's code is the viewers' print key.
void install_file_tool_operations(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    ops.compare_files = [&p](const Command&) { compare_command(p); };
    ops.split_files = [&p](const Command&) { split_command(p); };
    ops.combine_files = [&p](const Command&) { combine_command(p); };
    ops.decode_uu_hqx = [&p](const Command&) { decode_command(p); };
    ops.string_search = [&p](const Command&) { string_search_command(p); };
    ops.print_files = [&p](const Command& c) { print_command(p, c.code == kPrintViewedFileCode); };
    ops.clean_wav_files = [&p](const Command&) { clean_wav_command(p); };
    ops.check_dos_files = [&p](const Command&) { check_dos_command(p); };
    ops.find_file = [&p](const Command&) { find_file_command(p); };
}

}  // namespace vellum::main
