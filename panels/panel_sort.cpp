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

int compare_key(const Panel& panel, int a, int b, SortKey key) {
    const PanelEntry& ea = panel.entries[static_cast<std::size_t>(a)];
    const PanelEntry& eb = panel.entries[static_cast<std::size_t>(b)];
    switch (key) {
        case kKeyName:
            return compare_folded(parts_of(panel, a).base, parts_of(panel, b).base);
        case kKeyExtension:
            return compare_folded(parts_of(panel, a).extension, parts_of(panel, b).extension);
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

// The quicksort without recursion: the compared pair is swapped when the left
// one is greater, and the moving index changes side; the meeting point splits
// the range. Reverse order inverts every answer, so equal entries swap too.
void quicksort(Panel& panel, int low, int high, SortKey key, bool reverse) {
    std::vector<std::pair<int, int>> stack;  // grows as needed: no fixed depth to overflow
    stack.emplace_back(low, high);
    while (!stack.empty()) {
        auto [l, r] = stack.back();
        stack.pop_back();
        while (l < r) {
            int i = l;
            int j = r;
            bool right_moves = true;
            while (i < j) {
                const int c = compare_key(panel, i, j, key);
                const bool swap = reverse ? c <= 0 : c > 0;
                if (swap) {
                    swap_entries(panel, i, j);
                    right_moves = !right_moves;
                }
                if (right_moves) {
                    --j;
                } else {
                    ++i;
                }
            }
            if (i - 1 > l) {
                stack.emplace_back(l, i - 1);
            }
            l = i + 1;
        }
    }
}

// Sorts [low, high] by key `level`, then every run equal in the keys so far
// by the next key.
void sort_group(Panel& panel, int low, int high, const std::array<SortKey, 5>& keys, bool reverse) {
    if (high <= low) {
        return;
    }
    quicksort(panel, low, high, keys[0], reverse);
    for (std::size_t level = 1; level < keys.size() && keys[level] != kKeyNone; ++level) {
        int start = low;
        while (start <= high) {
            int end = start;
            while (end + 1 <= high) {
                bool equal = true;
                for (std::size_t k = 0; k < level; ++k) {
                    if (compare_key(panel, start, end + 1, keys[k]) != 0) {
                        equal = false;
                        break;
                    }
                }
                if (!equal) {
                    break;
                }
                ++end;
            }
            if (end > start) {
                quicksort(panel, start, end, keys[level], reverse);
            }
            start = end + 1;
        }
    }
}

// Moves the entries that satisfy `pred` to the front (or back), keeping order.
template <typename Pred>
int stable_gather(Panel& panel, int from, Pred pred) {
    std::vector<PanelEntry> front_entries;
    std::vector<PanelEntry> back_entries;
    std::vector<std::string> front_names;
    std::vector<std::string> back_names;
    const int n = entry_count(panel);
    const bool names = panel.host_names.size() == panel.entries.size();
    for (int i = from; i < n; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const bool in = pred(panel.entries[index]);
        (in ? front_entries : back_entries).push_back(panel.entries[index]);
        if (names) {
            (in ? front_names : back_names).push_back(std::move(panel.host_names[index]));
        }
    }
    int pos = from;
    for (std::size_t k = 0; k < front_entries.size(); ++k, ++pos) {
        panel.entries[static_cast<std::size_t>(pos)] = front_entries[k];
        if (names) {
            panel.host_names[static_cast<std::size_t>(pos)] = std::move(front_names[k]);
        }
    }
    const int split = pos;
    for (std::size_t k = 0; k < back_entries.size(); ++k, ++pos) {
        panel.entries[static_cast<std::size_t>(pos)] = back_entries[k];
        if (names) {
            panel.host_names[static_cast<std::size_t>(pos)] = std::move(back_names[k]);
        }
    }
    return split;
}

// 0 directories, 1 plain files, 2 hidden and system files (last in every
// sort order; unsorted keeps them with the plain files).
int group_of(const PanelEntry& e, bool sorted) {
    if (is_directory_entry(e)) {
        return 0;
    }
    return sorted && is_hidden_or_system(e) ? 2 : 1;
}

}  // namespace

void keep_first_entries(Panel& panel, int order, bool reverse, int limit) {
    const int n = entry_count(panel);
    if (n <= limit || limit < 1) {
        return;
    }
    const bool sorted = order >= 0 && order < kSortUnsorted;
    const int first = is_parent_entry(panel.entries[0]) ? 1 : 0;
    std::vector<int> order_of;
    order_of.reserve(static_cast<std::size_t>(n - first));
    for (int i = first; i < n; ++i) {
        order_of.push_back(i);
    }
    const auto before = [&](int a, int b) {
        const int ga = group_of(panel.entries[static_cast<std::size_t>(a)], sorted);
        const int gb = group_of(panel.entries[static_cast<std::size_t>(b)], sorted);
        if (ga != gb) {
            return ga < gb;
        }
        if (sorted) {
            for (SortKey key : kOrderKeys[static_cast<std::size_t>(order)]) {
                if (key == kKeyNone) {
                    break;
                }
                const int c = compare_key(panel, a, b, key);
                if (c != 0) {
                    return reverse ? c > 0 : c < 0;
                }
            }
        }
        return a < b;
    };
    const auto kept = static_cast<std::ptrdiff_t>(limit - first);
    std::partial_sort(order_of.begin(), order_of.begin() + kept, order_of.end(), before);
    order_of.resize(static_cast<std::size_t>(kept));
    if (!sorted) {
        std::sort(order_of.begin(), order_of.end());  // back to directory order
    }
    const bool names = panel.host_names.size() == panel.entries.size();
    std::vector<PanelEntry> entries(panel.entries.begin(), panel.entries.begin() + first);
    std::vector<std::string> host_names;
    if (names) {
        host_names.assign(panel.host_names.begin(), panel.host_names.begin() + first);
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

void sort_panel(Panel& panel, int order, bool reverse) {
    if (!is_host_panel(panel) || entry_count(panel) < 2 || order < 0 || order >= kSortUnsorted) {
        return;
    }
    const int first = is_parent_entry(panel.entries[0]) ? 1 : 0;
    const int files_start =
        stable_gather(panel, first, [](const PanelEntry& e) { return is_directory_entry(e); });
    const int hidden_start = stable_gather(
        panel, files_start, [](const PanelEntry& e) { return !is_hidden_or_system(e); });
    const auto& keys = kOrderKeys[static_cast<std::size_t>(order)];
    sort_group(panel, first, files_start - 1, keys, reverse);
    sort_group(panel, files_start, hidden_start - 1, keys, reverse);
    sort_group(panel, hidden_start, entry_count(panel) - 1, keys, reverse);
    panel.summary_valid = false;
}

}  // namespace vellum::panels
