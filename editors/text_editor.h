#pragma once
// The text editor: one text file held wholly in memory, edited on the full
// screen, saved through a temporary file so that the old file is never lost.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editors/clipboard.h"
#include "formats/image_io.h"
#include "ui/commands.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

inline constexpr int kTextEditorTopic = 19;

// What other parts of the program do for the editor; an empty hook does
// nothing.
struct TextEditorHooks {
    // Alt-F11: the options of the Editors/Viewers page.
    std::function<void()> configure;
    // Alt-F12 on a help topic source: the buffer (lines) shown as a help page.
    std::function<void(const std::vector<std::string>& lines, int topic, int page)> help_preview;
};

struct TextEditorRequest {
    std::string path;                    // host file; empty: an unnamed buffer
    std::string title = "Edit File";     // row 0
    formats::ImageIo* source = nullptr;  // an entry's bytes, loaded as an unnamed buffer
    std::string source_name;             // shown on the "File:" row for such a buffer
    std::string save_name;               // preset when such a buffer is saved
    std::string save_directory;          // where names typed for saving are taken from
};

// Kept from one run of the editor to the next.
struct TextEditorMemory {
    std::string search;  // as typed, UTF-8
    std::string replace;
    bool last_was_replace = false;
    int chart_page = 0;
    int chart_item = 0;
};

// Runs the editor; answers 0 or the key of the tool to switch to (Alt-F1
// to Alt-F4). `wrote` is set when a file was written.
std::uint16_t text_editor(ui::Ui& ui, const TextEditorRequest& request, TextEditorHooks& hooks,
                          TextEditorMemory& memory, Clipboard& clipboard, bool& wrote);

// The editor's command tables (default layout, tag pop-up, Norton bar), for
// the check that every cell and item is handled and has help.
std::vector<ui::CommandTableSummary> text_editor_commands();

// Writing a save: the old file is replaced only by a complete new one.
enum class SaveEnd { kSaved, kCannotOpen, kIoError, kCancelled };
// `progress` is called every 500 bytes; answering true cancels the save.
SaveEnd write_text_file(const std::string& path, std::string_view bytes, bool append,
                        const std::function<bool(std::size_t done, std::size_t total)>& progress);

// A help topic source name ("T019_001.TOP", any case): topic and page.
bool help_topic_source(std::string_view file_name, int& topic, int& page);

// The Norton layout's key mapping: the key the default handling sees, or 0
// when the key does nothing in that layout. `marking` tells whether F3 has
// started a block; `block` whether a block exists; `last_replace` picks
// Shift-F7's meaning; `at_page_top` whether the cursor is on the window's top
// row. Special answers below.
inline constexpr std::uint16_t kNortonMarkStart = 0xF001;
inline constexpr std::uint16_t kNortonMarkEnd = 0xF002;
inline constexpr std::uint16_t kNortonSave = 0xF003;
inline constexpr std::uint16_t kNortonSaveAndQuit = 0xF004;
inline constexpr std::uint16_t kNortonDeleteBlock = 0xF005;
inline constexpr std::uint16_t kNortonMarkOff = 0xF006;
struct NortonState {
    bool marking = false;
    bool block = false;
    bool last_replace = false;
    bool at_page_top = false;
};
std::uint16_t norton_key(std::uint16_t key, const NortonState& state);

}  // namespace vellum::editors
