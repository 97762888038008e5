// The label list: the entry table shown one row per entry in place of the
// listing rows, with its own cursor and commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disasm/project.h"
#include "disasm/session.h"

namespace vellum::disasm {

// The column separator of the list's rows.
inline constexpr char kListSeparator = '\xB3';
extern const char* const kNoLabelsText;

// The header row, padded with blanks to `cols` columns.
std::string label_list_header(int cols);
// The row of entry `index` (1..count): address range, separator mark, name,
// table type and base, link, region and comment, cut to `cols` columns.
std::string label_list_row(const Project& project, int index, int cols);

// The listing's cursor row as the list's opening sees it.
struct ListOpening {
    bool has_source = false;
    std::uint16_t source = 0;
    bool has_target = false;
    std::uint16_t target = 0;
};
// The entry the list opens on: the named entry at the source address, else
// the entry at the destination address, else the table covering the source
// address, else the first entry; 0 when the table is empty.
int label_list_start(const Project& project, const ListOpening& opening);
// The opening taken from the listing's cursor row.
ListOpening opening_at_cursor(const Session& session);

// The list's place in the entry table (entry numbers, 1-based).
struct LabelListView {
    int top = 1;
    int selected = 1;
};
// Keeps the selection inside the table and on the page of `rows` rows.
void fit_label_list_view(LabelListView& view, int count, int rows);
// The header and one page of rows over the listing's rows.
void draw_label_list(Session& session, LabelListView& view);

// F3 from the listing: the list until F3 (or Esc) again; the listing keeps
// its place meanwhile.
void run_label_list(Session& session);

// The list's command table and that of its pop-up, for the check of tables.
std::vector<ui::CommandTableSummary> label_list_commands();

}  // namespace vellum::disasm
