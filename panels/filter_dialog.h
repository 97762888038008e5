#pragma once
// The panel filter (Ctrl-F, fiLter in the Left and Right menus): a wildcard
// for the files and one for the directories a host panel lists, each with
// its "in force" switch.
#include <cstdint>
#include <string>

#include "loader/option_index.h"
#include "panels/panel.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::panels {

struct FilterValues {
    std::string file_filter;       // up to kFilterSize characters
    std::string directory_filter;  // up to kFilterSize characters
    std::uint8_t file_on = 0;
    std::uint8_t directory_on = 0;

    friend bool operator==(const FilterValues&, const FilterValues&) = default;
};

// The panel's filters and their switches.
FilterValues filter_values(const Panel& panel, loader::OptionTable options, int side);
// Puts them into the panel and the option table.
void apply_filter_values(const FilterValues& values, Panel& panel, loader::OptionTable options,
                         int side);

// A filter is in force: its switch is on and its pattern not empty, on a
// host panel (containers are never filtered).
bool filter_in_force(const Panel& panel, loader::OptionTable options, int side);

// Runs the dialog for panel `side`: Ok answers true with `values` edited;
// Cancel and Esc leave them as they were.
bool filter_dialog(ui::Ui& ui, FilterValues& values, int side);

}  // namespace vellum::panels
