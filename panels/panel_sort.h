#pragma once
// Sorting a host panel: directories first, hidden and system files last, each
// group ordered by the keys of the panel's sort order.
#include "panels/panel.h"

namespace vellum::panels {

enum SortOrder : int {
    kSortName = 0,       // name, extension
    kSortExtension = 1,  // extension, name
    kSortDate = 2,       // date, time, name, extension
    kSortSize = 3,       // size, name, extension
    kSortUnsorted = 4,   // directory order
};

// sort panel: nothing for containers, fewer than two entries or order 4.
void sort_panel(Panel& panel, int order, bool reverse);

// Cuts an over-full panel down to `limit` entries: ".." and the directories
// are kept first, then the entries that come first in the sort order (in
// directory order when unsorted). The kept entries are not sorted yet.
void keep_first_entries(Panel& panel, int order, bool reverse, int limit);

}  // namespace vellum::panels
