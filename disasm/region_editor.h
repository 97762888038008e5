// The region editor (F2): the rows it lists and the rules of adding,
// editing and removing regions, apart from its windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "disasm/label_editing.h"
#include "disasm/project.h"

namespace vellum::disasm {

struct Session;

// Rows are numbered from 1 to 12 as the list shows them. The header row
// (with markup) and one row of the list; a row without a region shows its
// number only.
std::string region_header_text();
std::string region_row_text(const Project& project, int row);
inline constexpr int kRegionRowWidth = 57;

// The row of the region whose file range holds `offset` (1 when none).
int region_row_at(const Project& project, std::uint32_t offset);
// The lowest region number from 1 to 12 that no region other than row
// `except` (0 for none) uses; 0 when all are used.
int free_region_number(const Project& project, int except);

// The add and edit box's fields as typed.
struct RegionForm {
    std::string offset;
    std::string address;
    bool isolate = false;
    bool rom_labels = true;
    int type = kRegionC64;  // kRegionC64, kRegionDrive, or -1: keep the region's own
};

// The form a new region starts with, and the one of region `row`.
RegionForm new_region_form(std::uint32_t offset, std::uint16_t address);
RegionForm region_form(const Project& project, int row);

// False (after the message) when all 12 regions are in use.
bool region_slot_free(const Project& project);
// Adds a region from the form; `row` gets its row after the sort.
FormResult add_region(Project& project, const RegionForm& form, int& row);
// Changes region `row` from the form; `row` follows it through the sort.
FormResult edit_region(Project& project, const RegionForm& form, int& row);
// False (after the message) when region `row` may not be removed.
bool region_removable(const Project& project, int row);
// Removes region `row`: the last region takes its slot, then the sort.
void remove_region(Project& project, int row);

// The editor's window over the listing; true when any region changed.
bool edit_regions(Session& session, std::uint32_t offset, std::uint16_t address);
// F2 on the cursor row.
void edit_regions_at_row(Session& session);

}  // namespace vellum::disasm
