#pragma once
// The text editor's screen side, shared by its source files.
#include <array>
#include <cstdint>
#include <string>

#include "editors/clipboard.h"
#include "editors/text_editor.h"
#include "editors/text_editor_buffer.h"
#include "loader/option_index.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

// Help pages of the editor's topic.
inline constexpr int kEditorPageMain = 0;
inline constexpr int kEditorPageSave = 7;
inline constexpr int kEditorPageSaveBlock = 8;
inline constexpr int kEditorPageSearch = 9;
inline constexpr int kEditorPageReplace = 10;
inline constexpr int kEditorPageGoto = 12;
inline constexpr int kEditorPageChart = 14;
inline constexpr int kEditorPageSpecs = 15;
inline constexpr int kEditorPageCopy = 17;
inline constexpr int kEditorPagePaste = 18;
inline constexpr int kEditorPageUnicode = 27;
inline constexpr int kEditorPageLoading = 28;

inline constexpr int kEditorInfoDuration = 300;

// The options a run may change and puts back at its end.
inline constexpr std::array<loader::Option, 4> kRunOptions = {
    loader::Option::TabSize, loader::Option::BlockFormatWidth, loader::Option::JustifyParagraph,
    loader::Option::SaveFormat};

struct EditorRun {
    ui::Ui& ui;
    const TextEditorRequest& request;
    TextEditorHooks& hooks;
    TextEditorMemory& memory;
    Clipboard& clipboard;
    TextEditModel model;
    std::string path;        // empty: unnamed
    std::string shown_name;  // "File:"
    bool unicode = false;
    bool incomplete = false;  // loaded only in part
    // How the buffer saves its lines: as loaded, or option 103 for new text.
    std::uint8_t line_end = kLineEndUnix;
    bool final_line_end = true;  // false: the last line had no line end
    bool wrote = false;
    bool found = false;  // the last search found something
    bool norton_marking = false;
    bool help_source = false;
    int help_topic = 0;
    int help_page = 0;
    std::size_t left = 0;  // first column shown
    std::array<std::uint8_t, 4> saved_options{};
    std::array<bool, 4> keep_options{};
};

std::string editor_text(std::string_view text);  // the centring markup before the text
void report_status(EditorRun& run, EditStatus status);
// Advances a loading or saving box (handle 0: none); true when Esc was pressed.
bool progress_or_esc(ui::Ui& ui, int handle, std::size_t done, std::size_t total);

// Dialogs and commands (text_editor_commands.cpp).
// Saves the whole buffer; `ask` opens " Save File " even for a named buffer.
// True when saved.
bool save_buffer(EditorRun& run, bool ask);
void save_block(EditorRun& run);
// " Save Changes ": true when the editor may leave.
bool ask_save_changes(EditorRun& run);
void copy_to_clipboard(EditorRun& run, bool append, bool cut);
void paste_clipboard(EditorRun& run);
void search_text(EditorRun& run, bool ask);
void replace_text(EditorRun& run, bool ask);
void go_to_line_dialog(EditorRun& run);
void ascii_chart(EditorRun& run);
void editor_specs(EditorRun& run);

}  // namespace vellum::editors
