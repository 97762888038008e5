#pragma once
// What the directory editor's screen, keys and dialogs share within a run.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editors/directory_editor.h"
#include "editors/disk_editor_screen.h"

namespace vellum::editors {

// Screen layout: the column starts and the first data row.
inline constexpr int kEntryColumnStart = 0;
inline constexpr std::array<int, 8> kColumnStarts = {10, 29, 37, 45, 51, 57, 63, 69};
inline constexpr int kFirstTableRow = 4;

struct DirectoryRun {
    ui::Ui& ui;
    DirectoryEditorTarget& target;
    Clipboard& clipboard;
    const SeparatorStore& store;
    DirectoryTable table;
    std::vector<DirectoryRow> undo;
    std::vector<bool> selected;
    int row = 0;
    int column = 0;
    int position = 0;
    int top = 0;
    std::uint8_t changes = 0;
    bool view_only = false;
    EditorKeyBar* bar = nullptr;

    formats::DiskImage& image() { return target.image; }
    DirectoryRow& current() { return table.rows[static_cast<std::size_t>(row)]; }
    int row_count() const { return static_cast<int>(table.rows.size()); }
    int selected_count() const;
    // The selected rows, or the current row when none is selected.
    std::vector<bool> acting_rows() const;
};

// The text with the centring markup in front.
std::string centred(std::string_view text);

// Screen.
int table_rows(ui::Ui& ui);
void draw_directory_screen(DirectoryRun& run);

// Dialog helpers. Answers 'Y', 'N' or Esc (Cancel).
std::uint16_t ask_directory_question(ui::Ui& ui, std::string_view title, std::string_view text,
                                     bool cancel);
// One text field under the prompt lines; false on Esc.
bool ask_directory_text(ui::Ui& ui, std::string_view title, const std::vector<std::string>& lines,
                        std::string& text, int length);
// One decimal field; false on Esc.
bool ask_directory_number(ui::Ui& ui, std::string_view title, std::string_view prompt,
                          std::uint32_t& value, std::uint32_t high);

// Commands with dialogs.
void set_column_dialog(DirectoryRun& run);
void insert_separator_dialog(DirectoryRun& run);
void separator_control_centre(DirectoryRun& run);
void message_control_centre(DirectoryRun& run);
void ascii_chart(DirectoryRun& run);
// Inserts rows at the cursor with the full-directory message; true when done.
bool insert_at_cursor(DirectoryRun& run, const std::vector<DirectoryRow>& rows);
// Types one character into the current cell (the ASCII chart's Enter too).
void type_into_cell(DirectoryRun& run, std::uint8_t c);

}  // namespace vellum::editors
