/*
 * Sets, flips and clears entry tags, keeps the panel's cached tag count and size sum, and tells
 * separator rows of container listings apart. Per-entry changes go through set_tag, which clears
 * summary_valid only when a tag really changes, so update_tag_summary recounts just after changes.
 * Selecting obeys the per-side include options for directories, hidden files and separators;
 * deselecting ignores them and inverting applies only the separator one.
 */
#include "panels/tags.h"

#include "formats/container_type.h"
#include "loader/option_index.h"
#include "panels/cursor.h"
#include "panels/wildcard.h"
#include "platform/host_files.h"

namespace vellum::panels {

using loader::Option;

bool is_separator_entry(const Panel& panel, int number, bool d81_upper) {
    if (is_host_panel(panel)) {
        return false;
    }
    const PanelEntry& e = entry_at(panel, number);
    // Non-disk containers treat a zero-size entry as a separator.
    if (panel_class(panel.container_type) != kClassDisk) {
        return e.size == 0;
    }
    const formats::DiskImage& image = panel.image;
    // A disk entry whose start track or sector lies outside the image, or on directory-track
    // sectors 0 and 1, counts as a separator; track 0 always does.
    if (e.track == 0 || e.track > image.tracks) {
        return true;
    }
    if (e.sector >= image.sectors_per_track[e.track]) {
        return true;
    }
    if (e.track == image.directory_track) {
        if (e.sector <= 1) {
            return true;
        }
        if (d81_upper && image.type == formats::kContainerD81 && e.sector <= 3) {
            return true;
        }
    }
    return false;
}

int set_tag(Panel& panel, int number, std::uint8_t tag) {
    if (number < 1 || number > entry_count(panel)) {
        return 0;
    }
    PanelEntry& e = entry_at(panel, number);
    // ".." never takes a tag, and setting the tag an entry already has changes nothing and keeps
    // the cached summary.
    if (is_parent_entry(e) || e.tag == tag) {
        return 0;
    }
    e.tag = tag;
    panel.summary_valid = false;
    return 1;
}

int toggle_tag(Panel& panel, loader::OptionTable options) {
    const int n = cursor_entry(panel);
    if (n == 0) {
        return 0;
    }
    const int changed = set_tag(panel, n, entry_at(panel, n).tag == kTagged ? kUntagged : kTagged);
    // This option is read without a side, and the cursor moves even when no tag changed, as on
    // "..".
    if (options[Option::CursorDownOnInsert] != 0) {
        move_cursor(panel, kMoveDown);
    }
    return changed;
}

namespace {

// Sets or clears the tag of every entry `matches` accepts, within the
// panel's include options (which only restrict selecting).
template <typename Matches>
void select_matching(Panel& panel, int side, loader::OptionTable options, bool select,
                     Matches&& matches) {
    const bool host = is_host_panel(panel);
    const bool dirs = options.at(Option::IncludeDirsInTag, side) != 0;
    const bool hidden = options.at(Option::IncludeHiddenInTag, side) != 0;
    const bool seps = options.at(Option::IncludeSepsInTag, side) != 0;
    for (int n = 1; n <= entry_count(panel); ++n) {
        const PanelEntry& e = entry_at(panel, n);
        if (is_parent_entry(e)) {
            continue;
        }
        // The include options only narrow selecting; deselecting clears every matching entry,
        // directories, hidden files and separators included.
        if (select) {
            if (is_directory_entry(e) && !dirs) {
                continue;
            }
            if (host && (e.attributes & (platform::kAttrHidden | platform::kAttrSystem)) != 0 &&
                !hidden) {
                continue;
            }
            // Separators are tested here with the D81 upper directory sectors counted.
            if (!host && !seps && is_separator_entry(panel, n, true)) {
                continue;
            }
        }
        if (matches(n)) {
            set_tag(panel, n, select ? kTagged : kUntagged);
        }
    }
}

}  // namespace

void select_by_patterns(Panel& panel, int side, loader::OptionTable options,
                        std::string_view patterns, bool select) {
    const MatchMode mode = is_host_panel(panel) ? MatchMode::kHost : MatchMode::kContainer;
    select_matching(panel, side, options, select, [&](int n) {
        return match_any_pattern(shown_entry_name(panel, n), patterns, mode);
    });
}

void select_every_entry(Panel& panel, int side, loader::OptionTable options, bool select) {
    select_matching(panel, side, options, select, [](int) { return true; });
}

void invert_selection(Panel& panel, int side, loader::OptionTable options) {
    const bool seps = options.at(Option::IncludeSepsInTag, side) != 0;
    for (int n = 1; n <= entry_count(panel); ++n) {
        const PanelEntry& e = entry_at(panel, n);
        if (is_parent_entry(e)) {
            continue;
        }
        std::uint8_t tag = e.tag == kTagged ? kUntagged : kTagged;
        // Directories and hidden files flip whatever their include options; only separators are
        // held back, tested without the D81 upper sectors.
        if (!seps && is_separator_entry(panel, n, false)) {
            tag = kUntagged;
        }
        set_tag(panel, n, tag);
    }
}

void clear_selections(Panel& panel, ui::TraceLog* trace_log) {
    trace(trace_log, "Clearing all panel selections", "Listfunc");
    // Tags are written directly, ".." included, and the summary is marked stale even when nothing
    // was tagged.
    for (PanelEntry& e : panel.entries) {
        e.tag = kUntagged;
    }
    panel.summary_valid = false;
}

std::uint32_t size_in_blocks(const Panel& panel, const PanelEntry& entry) {
    if (sizes_in_blocks(panel.container_type)) {
        // Sizes already kept in blocks are only capped to 32 bits.
        return entry.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(entry.size);
    }
    // Bytes become 254-byte blocks rounded up: 254 gives 1, 255 gives 2, 0 gives 0; capped at
    // 99999.
    const std::uint64_t blocks = entry.size / 254 + (entry.size % 254 != 0 ? 1 : 0);
    return blocks > 99999 ? 99999 : static_cast<std::uint32_t>(blocks);
}

void update_tag_summary(Panel& panel) {
    if (panel.summary_valid) {
        return;
    }
    panel.tagged_count = 0;
    panel.tagged_total = 0;
    const bool host = is_host_panel(panel);
    for (const PanelEntry& e : panel.entries) {
        if (e.tag != kTagged) {
            continue;
        }
        ++panel.tagged_count;
        // Host panels sum bytes, containers sum blocks.
        panel.tagged_total += host ? e.size : size_in_blocks(panel, e);
    }
    panel.summary_valid = true;
}

}  // namespace vellum::panels
