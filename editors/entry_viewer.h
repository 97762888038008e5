#pragma once
// Opening the entry under the panel cursor for viewing or editing (F3, F4,
// Alt-F4 and the menu commands hex edit and disk hex edit, and the open results of the
// command line): internal tool or configured external program, the size
// rule of the editor, and the chaining from one tool to the next.
#include <cstdint>
#include <functional>
#include <string>

#include "editors/byte_search.h"
#include "files/buffered_file.h"
#include "formats/entry_source.h"
#include "formats/image_io.h"
#include "formats/prompter.h"
#include "platform/key_codes.h"
#include "ui/command_codes.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

// Keys a tool answers to switch to another one: its Alt-F1 to Alt-F4.
inline constexpr std::uint16_t kToolEditor = platform::kKeyAltF1;
inline constexpr std::uint16_t kToolBasicListing = platform::kKeyAltF2;
inline constexpr std::uint16_t kToolPrint = platform::kKeyAltF3;
inline constexpr std::uint16_t kToolDisassembler = platform::kKeyAltF4;

// Request keys: the main screen's keys and menu commands that open the entry.
inline constexpr std::uint16_t kViewKey = platform::kKeyF3;
inline constexpr std::uint16_t kEditKey = platform::kKeyF4;
inline constexpr std::uint16_t kHexEditKey = platform::kKeyAltF4;
inline constexpr std::uint16_t kHexEditCommand = ui::kCmdHexEdit;
inline constexpr std::uint16_t kDiskHexEditCommand = ui::kCmdDiskHexEdit;
// Open results of the command line ("@EDIT", "@VIEW", "@HEX").
inline constexpr std::uint16_t kOpenResultEdit = 1;
inline constexpr std::uint16_t kOpenResultView = 2;
inline constexpr std::uint16_t kOpenResultHex = 3;

// Files larger than this make F4 suggest the external editor.
inline constexpr std::uint64_t kInternalEditorLimit = 64000;

// The entry a tool runs on.
struct ViewedFile {
    formats::ImageIo* io = nullptr;  // its bytes, read-only; null for F4's new file
    std::string shown_name;          // the "File:" row's name (CP437)
    std::string host_path;  // a host file's path (tools that write reopen it); empty for entries
    // A C64 text candidate (a SEQ or PRG entry, a host .SEQ, .S00 or .P00):
    // the viewer offers PETSCII and opens in the set last chosen for one.
    bool c64_file = false;
    std::uint64_t c64_data_start = 0;  // past a PC64 header
};

// The program-wide state of the viewers, kept from one run to the next.
struct ViewerState {
    bool text_show_blanks = false;
    // The PETSCII set last chosen for a C64 file (0 none, 1 upper-case/graphics,
    // 2 lower-case); a C64 file opens in it.
    std::uint8_t petscii_set = 0;
    SearchPatterns text_search;
};

// The tools; each answers 0 or the key of the tool to switch to. An empty
// hook does nothing (answers 0).
struct ViewerHooks {
    std::function<std::uint16_t(ViewedFile&)> text_editor;    // help topic 19 set before
    std::function<std::uint16_t(ViewedFile&)> hex_editor;     // Alt-F4 outside disk images
    std::function<std::uint16_t(ViewedFile&)> basic_listing;  // kToolBasicListing
    std::function<void(ViewedFile&)> print;                   // kToolPrint: the print command
    std::function<void(ViewedFile&)> disassemble;  // kToolDisassembler: Shift-F4 on the file
    std::function<void()> sector_editor;           // Alt-F4 and disk hex edit in disk images
    // The shell round trip of the command line for `line` and `key`; the
    // typed line is put back by the caller's side afterwards.
    std::function<void(const std::string& line, std::uint16_t key)> run_external;
    // Replaced in tests: the text viewer itself (default: text_viewer).
    std::function<std::uint16_t(ViewedFile&)> text_viewer;
};

// The configured external programs (settings texts; empty when none).
struct ExternalPrograms {
    std::string editor;      // "Use external Text editor:" (option 18)
    std::string hex_editor;  // option 19
    std::string viewer;      // option 20
};

struct EntryViewerRequest {
    std::uint16_t key = kViewKey;  // a request key or command, or an open result
    formats::EntryLocation where;
    bool entry_is_directory = false;
    ExternalPrograms external;
    std::string temp_directory;  // for decoded members
};

// The command line for an external program: the command, a blank and the
// path quoted for the shell ('...' with '\'' inside).
std::string external_command_line(const std::string& command, const std::string& path);
std::string shell_quoted(const std::string& text);

// Runs the dispatch; answers the last tool's key (0 when the chain ended).
std::uint16_t open_entry_viewer(ui::Ui& ui, files::FileTable& files,
                                const EntryViewerRequest& request, ViewerHooks& hooks,
                                ViewerState& state, formats::Prompter& prompter);

}  // namespace vellum::editors
