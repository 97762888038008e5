/*
 * Starts an external disassembler program on the file under the active panel's cursor. disassemble
 * checks the panel, the cursor entry, and that the program file in its companion directory is
 * executable. On a plain host panel it hands the entry's host path straight on. On a container
 * panel it goes through disassemble_entry, which first copies the entry into a scratch directory.
 * Both paths end in run_disassembler, which builds the arguments with disassembler_arguments and
 * runs the program with the given directory as its own. The settings block's descriptor is one of
 * those arguments, so nothing starts without an open shared block.
 */
#include "main/disassemble_command.h"

#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "editors/output_names.h"
#include "files/safe_write.h"
#include "files/scratch_directory.h"
#include "formats/container_type.h"
#include "formats/entry_source.h"
#include "formats/prompter.h"
#include "loader/settings_block.h"
#include "main/command_line_row.h"
#include "main/key_map.h"
#include "main/macros.h"
#include "main/main_program.h"
#include "main/main_screen.h"
#include "main/panel_parts.h"
#include "main/panel_wiring.h"
#include "main/viewer_command.h"
#include "panels/format_options.h"
#include "panels/panel.h"
#include "panels/panel_env.h"
#include "platform/program_paths.h"
#include "ui/message_boxes.h"

namespace vellum::main {

namespace {

// The program's file name: it is looked up in the companion directory, and its full path is also
// the first argument.
constexpr const char* kProgram = "morlaken";

// Every byte of `io` into a new file at `path`.
bool copy_to_file(formats::ImageIo& io, const std::string& path) {
    // Every failure returns before commit, so commit is reached only after all of `io` has been
    // written.
    files::NewFileWrite out(path, files::Flush::kCopy);
    if (!out.ok()) {
        return false;
    }
    // One 64 KiB buffer serves every read, and the loop advances by what read_at really returned.
    // For example, a 150000-byte entry is read as 65536, 65536 and 18928 bytes.
    std::vector<std::uint8_t> chunk(64 * 1024);
    for (std::uint64_t at = 0; at < io.size();) {
        const std::size_t got = io.read_at(at, std::span<std::uint8_t>(chunk));
        // A zero-byte read before io.size() is reached counts as failure, which also keeps a
        // truncated source from looping forever; write_at answers 0 on success.
        if (got == 0 || out.write_at(at, chunk.data(), got) != 0) {
            return false;
        }
        at += got;
    }
    return out.commit(false) == 0;
}

// Starts the disassembler on `program_path` with the panel's directory as
// its own: the listing and the project files go there.
void run_disassembler(MainProgram& program, const std::string& dir, const std::string& program_path,
                      const std::string& directory) {
    // The file and the settings travel as arguments of their own: no shell
    // line, so no limit of the block's command line on any path.
    const std::vector<std::string> args = disassembler_arguments(
        dir, program_path, program.settings_base_path, program.link.block.descriptor());
    // An empty list means the descriptor was negative, that is, there is no shared settings block;
    // nothing is started and a box says so.
    if (args.empty()) {
        ui::attention_box(*program.ui, std::string(1, formats::kMarkup) +
                                           "CThe Disassembler could not be started.");
        return;
    }
    // The program path is built here from dir and kProgram; the argument list carries the same
    // path as its first element.
    run_program_in_place(program, dir + "/" + kProgram, args, directory);
}

// A program inside a container goes to the disassembler as a private copy;
// its project files are kept beside the container under the entry's host
// name, as a BASIC listing is.
void disassemble_entry(MainProgram& program, const std::string& dir) {
    formats::EntryLocation where;
    // Only a named file entry is copied; directories and entries with an empty name end the
    // command silently.
    if (!active_entry_location(program, where) || where.is_directory ||
        where.entry.name_view().empty()) {
        return;
    }
    panels::PanelEnv& env = panel_env(program);
    formats::EntrySource opened = formats::open_entry_source(env.files, where, env.prompter);
    // With no reader, only the opener's message is shown, and an empty message shows nothing at
    // all.
    if (opened.io == nullptr) {
        if (!opened.message.empty()) {
            env.prompter.message("", opened.message);
        }
        return;
    }
    if (!opened.message.empty()) {
        env.prompter.message("", opened.message);  // what came before the damage is used
    }
    // The scratch directory holds the private copy and is still alive while run_disassembler runs
    // below, since both are in this scope.
    files::ScratchDirectory scratch;
    if (!scratch.ok()) {
        ui::attention_box(*program.ui, std::string(1, formats::kMarkup) +
                                           "CThe Disassembler could not be started.");
        return;
    }
    // The copy is named from the entry's host name with .PRG appended; an entry reduced to GAME,
    // for example, becomes GAME.PRG inside the scratch directory.
    const std::string name =
        editors::output_base_name(where, panels::c64_name_options(env.options)) + ".PRG";
    const std::string copy = scratch.path() + "/" + name;
    if (!copy_to_file(*opened.io, copy)) {
        ui::attention_box(*program.ui, std::string(1, formats::kMarkup) +
                                           "CThe Disassembler could not be started.");
        return;
    }
    // The entry's reader is dropped before the external program starts; only the copy is handed
    // on.
    opened.io.reset();
    // The panel's directory, not the scratch directory, is passed as the program's own, so its
    // project files land beside the container.
    run_disassembler(program, dir, copy, where.directory);
}

void disassemble(MainProgram& program) {
    PanelParts& parts = panel_parts(program);
    // Without a UI nothing can be shown, so the command does nothing.
    if (!program.ui) {
        return;
    }
    const panels::Panel& panel = parts.set.panels[static_cast<size_t>(parts.set.active)];
    // Container types from kFirstSpecialContainer upward are not offered to the disassembler.
    if (panel.container_type >= formats::kFirstSpecialContainer) {
        return;
    }
    const int n = panels::cursor_entry(panel);
    // Entry 0 means there is no cursor entry; directories are refused as well.
    if (n == 0 || panels::is_directory_entry(panels::entry_at(panel, n))) {
        return;
    }
    const std::string dir = platform::companion_directory(kProgram);
    // The program must exist and be executable by this process; otherwise a box reports it as not
    // found.
    if (access((dir + "/" + kProgram).c_str(), X_OK) != 0) {
        ui::attention_box(*program.ui, std::string(1, formats::kMarkup) +
                                           "CThe Disassembler program was not found.");
        return;
    }
    // Type 0 is a host directory panel; any other type reads the entry out of its container.
    if (panel.container_type != 0) {
        disassemble_entry(program, dir);
        return;
    }
    // Entries count from 1 but host_names from 0, so entry n is at n - 1. For example, n = 3 with
    // two host names has no name and returns.
    if (static_cast<size_t>(n) > panel.host_names.size()) {
        return;
    }
    run_disassembler(program, dir, panel.host_names[static_cast<size_t>(n - 1)], panel.directory);
}

}  // namespace

// The list is path, file, settings base, the descriptor as decimal text, then "0" and "/b";
// descriptor 7 becomes "7". A negative descriptor gives an empty list, which callers treat as a
// failed start.
std::vector<std::string> disassembler_arguments(const std::string& program_dir,
                                                const std::string& host_name,
                                                const std::string& settings_base, int descriptor) {
    if (descriptor < 0) {
        return {};
    }
    return {program_dir + "/" + kProgram, host_name, settings_base,
            std::to_string(descriptor),   "0",       "/b"};
}

// The handler captures the program by reference, so the program must outlive the registry's use of
// the handler.
void install_disassemble_operation(Registry& ops, MainProgram& program) {
    MainProgram& p = program;
    ops.disassemble = [&p](const Command&) { disassemble(p); };
}

}  // namespace vellum::main
