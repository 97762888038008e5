/*
 * Starts the interactive disassembler from a loader command line that names a shared settings
 * block. It checks the arguments and the block's signature, fills in colours and PRG output
 * presets, opens the console, trace log and UI, and wires the session's editing callbacks. Then it
 * reads any overview file and the program file, runs first-time configuration if needed, and
 * enters the listing. The numbered steps must run in this order because each uses state set by the
 * one before. Every exit after the console opens goes through end_module, so windows, console and
 * trace log are always closed together.
 */
#include "disasm/module.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

#include "disasm/batch.h"
#include "disasm/comment_editor.h"
#include "disasm/label_list.h"
#include "disasm/overview.h"
#include "disasm/region_editor.h"
#include "disasm/removal_dialogs.h"
#include "disasm/session.h"
#include "files/names.h"
#include "files/safe_write.h"
#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "platform/console.h"
#include "platform/program_paths.h"
#include "platform/shared_block.h"
#include "ui/colours.h"
#include "ui/help_viewer.h"
#include "ui/message_boxes.h"
#include "ui/mouse.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/trace_log.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::disasm {

namespace {

// Printed, with exit code 0, whenever the arguments or the shared block do not look like a loader
// launch.
constexpr const char* kLaunchText = "\nThe Disassembler module can only be launched by VELLUM.\n";
constexpr const char* kFirstTimeText =
    "\xF7"
    "CThis is the first time you are working on this file.\n"
    "\xF7"
    "CThe Disassembler Configuration window will now be\n"
    "\xF7"
    "Cbrought up, so you can select the proper options for\n"
    "\xF7"
    "Cthis file. Be sure to verify that the starting address\n"
    "\xF7"
    "Cand the 'Skip First Two Bytes' options are correct for\n"
    "\xF7"
    "Cthis file before continuing further.";
constexpr const char* kForeignOverviewText =
    "\xF7"
    "CCan't disassemble the file because an OVV\n"
    "\xF7"
    "Cfile already exists with the same name.";
constexpr const char* kTooLargeText =
    "\xF7"
    "CDisassembler can't work with files\n"
    "\xF7"
    "Clarger than 63999 bytes.";

// Accepts only text that strtol consumes completely as base 10, with no overflow. "12" gives 12
// and true; "", "12x" and a value out of range for long give false. strtol still accepts leading
// spaces and a sign.
bool parse_decimal(const std::string& text, long& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != nullptr && *end == '\0';
}

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The name without directory and extension (a leading dot is no extension).
std::string stem(const std::string& path) {
    const std::string name = files::base_name(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Returns the text after the last dot, without the dot: "GAME.PRG" gives "PRG", and "GAME" or
// ".ovv" give "".
std::string extension(const std::string& path) {
    const std::string name = files::base_name(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? "" : name.substr(dot + 1);
}

// Falls back to "." when getcwd fails, for example when the path does not fit the 4096-byte
// buffer.
std::string current_directory() {
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) == nullptr ? std::string(".") : std::string(cwd);
}

// The current directory takes new files; one without its owner's write bit
// counts as write-protected too.
bool directory_writable() {
    // The directory needs both the owner-write mode bit and a passed files::write_protect_test; a
    // failed stat also counts as not writable.
    struct stat st {};
    return ::stat(".", &st) == 0 && (st.st_mode & S_IWUSR) != 0 && !files::write_protect_test(".");
}

// Sends the message to the trace log with -1 in place of a window number, tagged with the module
// name.
void trace(Session& s, const char* message, const char* module) {
    ui::trace(*s.ui, -1, message, module);
}

}  // namespace

// Exit code 1 only when the console cannot open; every refusal or early stop returns 0.
int run_module(const std::vector<std::string>& args) {
    // 1. The loader's command line: file, base path, descriptor, offset, /b.
    if (args.size() != 5 || lower(args[4]) != "/b") {
        std::fputs(kLaunchText, stdout);
        return 0;
    }
    long descriptor = 0;
    long offset = 0;
    // Arguments 2 and 3 locate the shared block. Text that is not a whole decimal number is
    // treated like a launch outside the loader.
    if (!parse_decimal(args[2], descriptor) || !parse_decimal(args[3], offset)) {
        std::fputs(kLaunchText, stdout);
        return 0;
    }
    std::string error;
    platform::SharedBlock block =
        platform::SharedBlock::attach(descriptor, offset, loader::kBlockSize, error);
    // Both an unattached block and one whose bytes fail the loader signature are refused the same
    // way, before anything reads the block.
    if (!block.valid() ||
        !loader::signature_valid(std::span<const std::uint8_t>(block.data(), block.size()))) {
        std::fputs(kLaunchText, stdout);
        return 0;
    }
    std::uint8_t* b = block.data();

    // 2. Colours and the PRG output presets.
    std::array<std::uint16_t, 2 * ui::kColourCount> colours{};
    // The block stores one byte per colour, the colour set first and the monochrome set second. A
    // zero byte means unset. For example, slot kColourCount+1 falls back to
    // kDefaultMonochromeSet[1].
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i] = b[loader::kColourSets + i];
        if (colours[i] == 0) {
            colours[i] = i < ui::kColourCount ? ui::kDefaultColourSet[i]
                                              : ui::kDefaultMonochromeSet[i - ui::kColourCount];
        }
    }
    std::uint8_t* options = b + loader::kOptionTable;
    // PRG output numbers its lines from 10 in steps of 5 unless set.
    constexpr auto kStartLine = static_cast<std::size_t>(loader::Option::DisassemblyStartLine);
    constexpr auto kIncrement = static_cast<std::size_t>(loader::Option::DisassemblyIncrement);
    // Zero means unset. The defaults are written back into the shared option bytes, so the Ui
    // built below and anything else reading the block sees 10 and 5.
    if (options[kStartLine] == 0) {
        options[kStartLine] = 10;
    }
    if (options[kIncrement] == 0) {
        options[kIncrement] = 5;
    }

    std::unique_ptr<platform::Console> console = platform::open_console(error);
    if (!console) {
        std::fprintf(stderr, "morlaken: %s\n", error.c_str());
        return 1;
    }
    ui::TraceLog trace_log;
    trace_log.set_base_path(args[1]);
    if (b[loader::kTraceActive] != 0) {
        trace_log.start_trace(ui::TraceOrigin::kRestart);
    }
    loader::MirroredSettings mirrored;
    ui::Ui u(*console, std::span<std::uint8_t, loader::kOptionCount>(options, loader::kOptionCount),
             colours, mirrored, trace_log);
    ui::initialise_window_system(u);
    ui::initialise_mouse(u, false);  // the pop-ups and the key bar answer clicks

    // The session is heap-allocated and lives until run_module returns. The lambdas below capture
    // it, and the Ui, by reference.
    auto session = std::make_unique<Session>();
    Session& s = *session;
    s.ui = &u;
    s.options = options;
    // Options are loaded before the project's message hook is set. The same pair must be repeated
    // whenever the project is replaced, as after a bad overview.
    load_options(s);
    s.project.message = [&u](const std::string& text) { ui::attention_box(u, text); };
    // Each pair of hooks shares one row function. The boolean picks the destination operand (true)
    // or the source operand (false) of the row.
    s.editing.set_source_label = [](Session& x) { set_label_at_row(x, false); };
    s.editing.set_dest_label = [](Session& x) { set_label_at_row(x, true); };
    s.editing.set_source_table = [](Session& x) { set_table_at_row(x, false); };
    s.editing.set_dest_table = [](Session& x) { set_table_at_row(x, true); };
    s.editing.delete_source_label = [](Session& x) { remove_label_at_row(x, false); };
    s.editing.delete_dest_label = [](Session& x) { remove_label_at_row(x, true); };
    s.editing.delete_source_table = [](Session& x) { remove_table_at_row(x, false); };
    s.editing.delete_dest_table = [](Session& x) { remove_table_at_row(x, true); };
    s.editing.region_editor = [](Session& x) { edit_regions_at_row(x); };
    s.editing.comment_editor = [](Session& x) { edit_comment_at_row(x); };
    s.editing.label_list = run_label_list;
    s.editing.list_edit_comment = [](Session& x, std::uint16_t a) { return edit_comment(x, a); };
    s.editing.list_clear_label = [](Session& x, std::uint16_t a) { return remove_label(x, a); };
    s.editing.list_clear_table = [](Session& x, std::uint16_t a) { return remove_table(x, a); };

    // 3. Write protection of the current directory.
    trace(s, "Checking write-protect status on drive", "Misc");
    // A directory that cannot be written puts the whole session into view-only mode.
    s.view_only = !directory_writable();

    // 4. Derived names.
    // Help is the main program's file, with the shared data.
    s.help_path = platform::data_file("VELLUM.HLP");
    u.hooks.help = [&s](ui::Ui& ui) {
        ui::HelpInput input;
        input.file_path = s.help_path;
        ui::show_help(ui, false, input);
    };
    s.program_path = args[0];
    // The overview path has no directory part, so it resolves against the current directory, while
    // the output path below is absolute whenever getcwd succeeds.
    s.overview_path = stem(s.program_path) + ".OVV";
    std::string here = current_directory();
    if (here.empty() || here.back() != '/') {
        here += "/";
    }
    s.output_path = here + stem(s.program_path) + ".ASM";

    // Closes windows, suspends the console and closes the trace log in that order, then passes the
    // exit code through.
    auto end_module = [&](int code) {
        ui::close_all_windows(u);
        console->suspend();
        trace_log.close_at_exit();
        return code;
    };

    // 5. An overview file of another program is refused.
    const OverviewHeader header = peek_overview(s.overview_path);
    // Refused only when all three hold: an overview exists, the path stored in it differs from
    // this program, and the program itself does not end in .ovv (compared case-insensitively).
    if (header.exists && header.stored_path != s.program_path &&
        lower(extension(s.program_path)) != "ovv") {
        ui::attention_box(u, kForeignOverviewText);
        return end_module(0);
    }

    // 6 to 8. The project (allocated with the session), the screen, the overview.
    trace(s, "Reading overview file", "Misc");
    int version = 0;
    if (header.exists) {
        // A window number of 0 means no window opened. The text and the later close are skipped,
        // but reading goes on.
        const int window = ui::open_window_centred(u, " OverView ", 40, 4, ui::kKindInfo);
        if (window != 0) {
            char line[64];
            std::snprintf(line, sizeof line,
                          "\xF7"
                          "CReading OverView file...\n\xF7"
                          "B(OVV version %u)",
                          static_cast<unsigned>(header.version + 1));
            ui::print_text(u, window, line);
        }
        std::string stored;
        const OverviewRead read = read_overview(s.project, s.overview_path, stored, version);
        if (window != 0) {
            ui::close_window(u, window);
        }
        // A bad file may have left the project half-filled. It is replaced by a fresh Project,
        // then options and the message hook are applied again, because the fresh object has
        // neither.
        if (read == OverviewRead::kBadFile) {
            s.project = Project();
            load_options(s);
            s.project.message = [&u](const std::string& text) { ui::attention_box(u, text); };
        } else if (read == OverviewRead::kLoaded && !stored.empty()) {
            s.program_path = stored;
        }
    }

    // 9. The program file.
    trace(s, "Opening program file", "Misc");
    std::vector<unsigned char> bytes;
    // Code 1 means the file could not be opened for reading and 2 means it is too large. Both stop
    // the module after a message.
    const int loaded = load_program(s.program_path, bytes);
    if (loaded == 1) {
        ui::file_message_box(u,
                             "\xF7"
                             "CCan't open the file for READ...",
                             s.program_path);
        return end_module(0);
    }
    if (loaded == 2) {
        ui::attention_box(u, kTooLargeText);
        return end_module(0);
    }
    s.project.program.assign(bytes.begin(), bytes.end());
    // Runs only after the program bytes are in place, because region checks depend on the
    // program's size.
    drop_bad_regions(s.project);

    // 10. The load address.
    const std::uint16_t load_address =
        s.project.program.size() >= 2
            ? static_cast<std::uint16_t>(s.project.program[0] | (s.project.program[1] << 8))
            : 0;
    // Files older than version 2 carry no skip flag. For a configured project it is inferred as
    // skip exactly when the load address equals the start address.
    if (header.exists && version < 2 && s.project.configured) {
        s.project.skip_load_address = load_address == s.project.start_address;
    }

    // 11. The first time: the message, then the configuration window.
    if (!s.project.configured) {
        trace(s, "First time configuration", "Misc");
        s.project.start_address = load_address;
        // On first use the start address is the load address, and the two load-address bytes are
        // skipped whenever the file has at least two bytes.
        s.project.skip_load_address = s.project.program.size() >= 2;
        // Anything but 'O' from the box, and a cancelled configuration window below, both end the
        // module without entering the listing.
        if (ui::attention_box(u, kFirstTimeText, 2, 0) != 'O') {
            return end_module(0);
        }
        if (!configuration_window(s, true)) {
            return end_module(0);
        }
    }

    // 12. ROM and I/O labels.
    if (s.project.options.auto_rom != 0) {
        trace(s, "Assigning ROM labels", "Misc");
        assign_rom_labels(s.project);
    }

    // 13. The listing.
    ensure_default_region(s.project);
    trace(s, "Entering disassembly listing", "Misc");
    run_listing(s);
    trace(s, "Leaving the disassembler", "Misc");
    // Options go back to the settings block only after a normal return from the listing.
    store_options(s);
    return end_module(0);
}

}  // namespace vellum::disasm
