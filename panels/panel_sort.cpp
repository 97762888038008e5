#include "panels/panel_sort.h"

#include <algorithm>
#include <array>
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

int compare_folded(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(fold_lower(a[i]));
        const auto cb = static_cast<unsigned char>(fold_lower(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

template <typename T>
int compare_numbers(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The sort keys of one entry, taken once before sorting.
struct EntryKeys {
    std::string_view base;
    std::string_view extension;
    int group = 0;
};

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

std::vector<EntryKeys> keys_of(const Panel& panel, bool sorted) {
    std::vector<EntryKeys> keys(panel.entries.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const NameParts parts = parts_of(panel, static_cast<int>(i));
        keys[i] = EntryKeys{parts.base, parts.extension, group_of(panel.entries[i], sorted)};
    }
    return keys;
}

int compare_key(const Panel& panel, const std::vector<EntryKeys>& keys, int a, int b, SortKey key) {
    const PanelEntry& ea = panel.entries[static_cast<std::size_t>(a)];
    const PanelEntry& eb = panel.entries[static_cast<std::size_t>(b)];
    const EntryKeys& ka = keys[static_cast<std::size_t>(a)];
    const EntryKeys& kb = keys[static_cast<std::size_t>(b)];
    switch (key) {
        case kKeyName:
            return compare_folded(ka.base, kb.base);
        case kKeyExtension:
            return compare_folded(ka.extension, kb.extension);
        case kKeyDate:
            return compare_numbers(ea.date, eb.date);
        case kKeyTime:
            return compare_numbers(ea.time, eb.time);
        case kKeySize:
            return compare_numbers(ea.size, eb.size);
        case kKeyNone:
            break;
    }
    return 0;
}

// Directories, plain files, hidden and system files; inside a group key by
// key of the order, each inverted by reverse sort. Entries equal in every
// key keep their directory order.
struct SortBefore {
    const Panel& panel;
    const std::vector<EntryKeys>& keys;
    int order;
    bool reverse;

    bool operator()(int a, int b) const {
        const int ga = keys[static_cast<std::size_t>(a)].group;
        const int gb = keys[static_cast<std::size_t>(b)].group;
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
            const int c = compare_key(panel, keys, a, b, key);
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
    const std::vector<EntryKeys> keys = keys_of(panel, sorted);
    std::vector<int> order_of = indices_from(panel, first);
    const SortBefore before{panel, keys, order, reverse};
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
    const std::vector<EntryKeys> keys = keys_of(panel, true);
    std::vector<int> order_of = indices_from(panel, first);
    std::stable_sort(order_of.begin(), order_of.end(), SortBefore{panel, keys, order, reverse});
    apply_order(panel, first, order_of);
}

}  // namespace vellum::panels
