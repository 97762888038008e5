#pragma once
// Tags: the Insert toggle, select and deselect by patterns, invert, clearing,
// the separator test of container listings, and the tag summary.
#include <cstdint>
#include <string_view>

#include "loader/option_index.h"
#include "panels/panel.h"

namespace vellum::panels {

// Container rows that only separate others. `d81_upper` adds directory-track
// sectors 2 and 3 on D81 images (select does, invert does not).
bool is_separator_entry(const Panel& panel, int number, bool d81_upper);

// toggle tag of the cursor entry (never ".."); with "Cursor down on INSERT
// tag" the cursor moves down one entry. Returns 1 when a tag changed.
int toggle_tag(Panel& panel, loader::OptionTable options);

// Sets the tag of one entry unless it is "..". Returns 1 when it changed.
int set_tag(Panel& panel, int number, std::uint8_t tag);

// select (tag 1) or deselect (tag 0) the entries matching any of the
// space-separated patterns, with the panel's include options.
void select_by_patterns(Panel& panel, int side, loader::OptionTable options,
                        std::string_view patterns, bool select);
// The same with every entry counting as a match (the forms without a prompt).
void select_every_entry(Panel& panel, int side, loader::OptionTable options, bool select);

// invert selection: every entry but ".." flips; container separators end up
// untagged unless "Include SEP's in +/- tag" is on.
void invert_selection(Panel& panel, int side, loader::OptionTable options);

// clear selections
void clear_selections(Panel& panel, ui::TraceLog* trace_log = nullptr);

// The count and the size sum of the tagged entries, cached in the panel.
// Container sizes kept in bytes are summed as blocks.
void update_tag_summary(Panel& panel);

// The size of an entry as blocks, as the Size column shows it for containers.
std::uint32_t size_in_blocks(const Panel& panel, const PanelEntry& entry);

}  // namespace vellum::panels
