#include "panels/panel_sort.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellum::panels {
namespace {

enum SortKey { kKeyName, kKeyExtension, kKeyDate, kKeyTime, kKeySize, kKeyNone };

constexpr std::array<std::array<SortKey, 5>, 4> kOrderKeys = {{
    {kKeyName, kKeyExtension, kKeyNone, kKeyNone, kKeyNone},
    {kKeyExtension, kKeyName, kKeyNone, kKeyNone, kKeyNone},
    {kKeyDate, kKeyTime, kKeyName, kKeyExtension, kKeyNone},
    {kKeySize, kKeyName, kKeyExtension, kKeyNone, kKeyNone},
}};

template <typename T>
int compare_numbers(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

NameParts parts_of(const Panel& panel, int i) {
    const auto index = static_cast<std::size_t>(i);
    if (index < panel.host_names.size() && !panel.host_names[index].empty()) {
        return split_host_name(panel.host_names[index]);
    }
    NameParts parts;
    parts.base = panel.entries[index].name_view();
    parts.extension = panel.entries[index].type_view();
    return parts;
}

// 0 directories, 1 plain files, 2 hidden and system files (last in every
// sort order; unsorted keeps them with the plain files).
int group_of(const PanelEntry& e, bool sorted) {
    if (is_directory_entry(e)) {
        return 0;
    }
    return sorted && is_hidden_or_system(e) ? 2 : 1;
}

// The sort keys of one entry, taken once before sorting; the names folded
// to lower case and kept side by side in one text, so that a comparison is
// a plain byte comparison in memory close together.
struct EntryKeys {
    std::uint32_t base_at = 0;
    std::uint32_t base_size = 0;
    std::uint32_t extension_at = 0;
    std::uint32_t extension_size = 0;
    int group = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::uint64_t size = 0;
};

struct SortKeys {
    std::string text;
    std::vector<EntryKeys> rows;

    std::string_view base(int i) const {
        const EntryKeys& k = rows[static_cast<std::size_t>(i)];
        return std::string_view(text).substr(k.base_at, k.base_size);
    }
    std::string_view extension(int i) const {
        const EntryKeys& k = rows[static_cast<std::size_t>(i)];
        return std::string_view(text).substr(k.extension_at, k.extension_size);
    }
};

std::uint32_t append_folded(std::string& text, std::string_view part) {
    const auto at = static_cast<std::uint32_t>(text.size());
    for (char c : part) {
        text.push_back(fold_lower(c));
    }
    return at;
}

SortKeys keys_of(const Panel& panel, bool sorted) {
    SortKeys keys;
    keys.rows.resize(panel.entries.size());
    for (std::size_t i = 0; i < keys.rows.size(); ++i) {
        const NameParts parts = parts_of(panel, static_cast<int>(i));
        const PanelEntry& e = panel.entries[i];
        EntryKeys& k = keys.rows[i];
        k.base_at = append_folded(keys.text, parts.base);
        k.base_size = static_cast<std::uint32_t>(parts.base.size());
        k.extension_at = append_folded(keys.text, parts.extension);
        k.extension_size = static_cast<std::uint32_t>(parts.extension.size());
        k.group = group_of(e, sorted);
        k.date = e.date;
        k.time = e.time;
        k.size = e.size;
    }
    return keys;
}

// Names folded A-Z to a-z, then compared byte by byte (as unsigned).
int compare_bytes(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_key(const SortKeys& keys, int a, int b, SortKey key) {
    const EntryKeys& ka = keys.rows[static_cast<std::size_t>(a)];
    const EntryKeys& kb = keys.rows[static_cast<std::size_t>(b)];
    switch (key) {
        case kKeyName:
            return compare_bytes(keys.base(a), keys.base(b));
        case kKeyExtension:
            return compare_bytes(keys.extension(a), keys.extension(b));
        case kKeyDate:
            return compare_numbers(ka.date, kb.date);
        case kKeyTime:
            return compare_numbers(ka.time, kb.time);
        case kKeySize:
            return compare_numbers(ka.size, kb.size);
        case kKeyNone:
            break;
    }
    return 0;
}

// Directories, plain files, hidden and system files; inside a group key by
// key of the order, each inverted by reverse sort. Entries equal in every
// key keep their directory order.
struct SortBefore {
    const SortKeys& keys;
    int order;
    bool reverse;

    bool operator()(int a, int b) const {
        const int ga = keys.rows[static_cast<std::size_t>(a)].group;
        const int gb = keys.rows[static_cast<std::size_t>(b)].group;
        if (ga != gb) {
            return ga < gb;
        }
        if (order < 0 || order >= kSortUnsorted) {
            return false;
        }
        for (SortKey key : kOrderKeys[static_cast<std::size_t>(order)]) {
            if (key == kKeyNone) {
                break;
            }
            const int c = compare_key(keys, a, b, key);
            if (c != 0) {
                return reverse ? c > 0 : c < 0;
            }
        }
        return false;
    }
};

// Puts the panel's entries in the order of `order_of` (0-based indices
// following the first `first` entries, which stay).
void apply_order(Panel& panel, int first, const std::vector<int>& order_of) {
    const bool names = panel.host_names.size() == panel.entries.size();
    std::vector<PanelEntry> entries(panel.entries.begin(), panel.entries.begin() + first);
    entries.reserve(static_cast<std::size_t>(first) + order_of.size());
    std::vector<std::string> host_names;
    if (names) {
        host_names.reserve(entries.capacity());
        for (int i = 0; i < first; ++i) {
            host_names.push_back(std::move(panel.host_names[static_cast<std::size_t>(i)]));
        }
    }
    for (int i : order_of) {
        entries.push_back(panel.entries[static_cast<std::size_t>(i)]);
        if (names) {
            host_names.push_back(std::move(panel.host_names[static_cast<std::size_t>(i)]));
        }
    }
    panel.entries = std::move(entries);
    panel.host_names = std::move(host_names);
    panel.summary_valid = false;
}

std::vector<int> indices_from(const Panel& panel, int first) {
    std::vector<int> order_of;
    order_of.reserve(panel.entries.size());
    for (int i = first; i < entry_count(panel); ++i) {
        order_of.push_back(i);
    }
    return order_of;
}

}  // namespace

void keep_first_entries(Panel& panel, int order, bool reverse, int limit) {
    const int n = entry_count(panel);
    if (n <= limit || limit < 1) {
        return;
    }
    const bool sorted = order >= 0 && order < kSortUnsorted;
    const int first = is_parent_entry(panel.entries[0]) ? 1 : 0;
    const SortKeys keys = keys_of(panel, sorted);
    std::vector<int> order_of = indices_from(panel, first);
    const SortBefore before{keys, order, reverse};
    const auto kept = static_cast<std::ptrdiff_t>(limit - first);
    // Ties in every key go by directory order, so what is kept never
    // depends on how the partial sort meets them.
    std::partial_sort(order_of.begin(), order_of.begin() + kept, order_of.end(),
                      [&](int a, int b) { return before(a, b) || (!before(b, a) && a < b); });
    order_of.resize(static_cast<std::size_t>(kept));
    if (!sorted) {
        std::sort(order_of.begin(), order_of.end());  // back to directory order
    }
    apply_order(panel, first, order_of);
}

void sort_panel(Panel& panel, int order, bool reverse) {
    if (!is_host_panel(panel) || entry_count(panel) < 2 || order < 0 || order >= kSortUnsorted) {
        return;
    }
    const int first = is_parent_entry(panel.entries[0]) ? 1 : 0;
    const SortKeys keys = keys_of(panel, true);
    std::vector<int> order_of = indices_from(panel, first);
    std::stable_sort(order_of.begin(), order_of.end(), SortBefore{keys, order, reverse});
    apply_order(panel, first, order_of);
}

}  // namespace vellum::panels
