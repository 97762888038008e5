// One run of the interactive disassembler: the project, the names derived
// at start, the listing's place and the operations the editing keys call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm/project.h"
#include "ui/commands.h"
#include "ui/fkey_bar.h"

namespace vellum::disasm {

inline constexpr int kDialectOption = 135;  // unused by the main program
inline constexpr int kShowLowercaseOption = 96;
// The function-key bar's rows at the bottom of the screen.
inline constexpr int kKeyBarRows = 2;

struct Session;
using SessionOperation = std::function<void(Session&)>;
// An editor on one address; true when it changed the project.
using AddressOperation = std::function<bool(Session&, std::uint16_t)>;

// The editing keys, filled by the label, table, comment and region
// editors when the disassembler starts.
struct EditingOperations {
    SessionOperation region_editor;        // F2
    SessionOperation label_list;           // F3
    SessionOperation set_source_label;     // F5
    SessionOperation set_dest_label;       // F6
    SessionOperation set_source_table;     // F7
    SessionOperation set_dest_table;       // F8
    SessionOperation comment_editor;       // F11
    SessionOperation delete_source_label;  // Alt-F5
    SessionOperation delete_dest_label;    // Alt-F6
    SessionOperation delete_source_table;  // Alt-F7
    SessionOperation delete_dest_table;    // Alt-F8
    // The label list's entries, on the selected entry's address.
    AddressOperation list_edit_comment;  // F11 "EditCommnt"
    AddressOperation list_clear_label;   // Alt-F5 "ClearLabel"
    AddressOperation list_clear_table;   // Alt-F7 "ClearTable"
};

// What the listing keeps per shown row.
struct RowInfo {
    LineKind kind = LineKind::kBlank;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::uint16_t address = 0;
    int region = 0;
    bool has_target = false;
    std::uint16_t target = 0;
    int label_kind = -1;
};

struct QuickJump {
    std::uint16_t address = 0xFFFF;
    std::uint16_t offset = 0xFFFF;
};

struct Session {
    ui::Ui* ui = nullptr;
    std::uint8_t* options = nullptr;  // the option table in the settings block
    Project project;
    bool view_only = false;
    std::string program_path;
    std::string overview_path;
    std::string output_path;
    std::string help_path;

    // Listing.
    std::uint32_t top_offset = 0;
    int cursor_row = 0;
    int rows = 0;
    std::vector<RowInfo> shown;
    bool end_shown = false;
    bool more_below = false;
    std::array<QuickJump, kQuickJumpSlots> quick{};
    int last_quick = -1;
    long jump_back = -1;  // offset before the last jump
    std::string search;
    bool search_active = false;
    EditingOperations editing;
    bool leave = false;
};

// Option table access by index.
std::uint8_t& option(Session& session, int index);
// Copies the module options from the table into the project and back.
void load_options(Session& session);
void store_options(Session& session);

// A screen's command table as the check of tables sees it.
// A new key table of the table's cells, and the bar drawn.
template <class Handler>
void define_key_bar(Session& session, std::span<const ui::CommandEntry<Handler>> table) {
    ui::reset_function_keys(*session.ui);
    ui::define_command_keys(*session.ui, table);
    ui::draw_function_key_bar(*session.ui, true);
}

// The listing and its command loop.
void draw_listing(Session& session);
// The cursor row when it stands for an address (not an origin, blank or end
// row); null otherwise.
const RowInfo* cursor_address_row(const Session& session);
// The address a row command works on: the cursor row's own, or with
// `destination` its operand's target; false where there is none.
bool cursor_row_address(const Session& session, bool destination, std::uint16_t& address);
void run_listing(Session& session);
void jump_to_offset(Session& session, std::uint32_t target);

// Dialogs.
// " Disassembler Config "; false when cancelled.
bool configuration_window(Session& session, bool first_time);
void disassemble_to_file(Session& session);
void statistics_window(Session& session);
void goto_address(Session& session);
void find_text(Session& session, bool ask_new);
void auto_label(Session& session);
// A one-field window with Ok and Cancel; Esc when cancelled.
std::uint16_t ask_text(Session& session, const std::string& title, const std::string& prompt,
                       std::string& text, int length, int width);
// F4 (`leaving` false) or Esc/F10 (true); sets session.leave.
void save_or_leave(Session& session, bool leaving);
// Shows the "program starting address" message; false when not configured.
bool require_configured(Session& session);

// The label editor at `address` (the destination address with F6); the
// pointer hint edits the pointer's second byte linked to its first. True
// when an entry was stored.
bool set_label(Session& session, std::uint16_t address, int label_kind, bool zero_page_hint,
               bool pointer_hint, bool destination, bool new_from_list);
// F6 on an immediate operand: the partial label at `source`.
bool set_partial_label(Session& session, std::uint16_t source, std::uint8_t value);
// The table editor at `address` (an empty one for the label list's new
// table); true when a table was stored.
bool set_table(Session& session, std::uint16_t address, bool new_from_list = false);
// F7 (source) and F8 (destination) on the cursor row.
void set_table_at_row(Session& session, bool destination);
// F5 (source) and F6 (destination) on the cursor row.
void set_label_at_row(Session& session, bool destination);

extern const char* const kNotConfiguredText;

}  // namespace vellum::disasm
