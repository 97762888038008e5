/*
 * Holds the ten built-in panel layouts and the rules for reading and changing any layout table.
 * Each layout is three lists of up to eight (kind, x) items: titles, separator lines and data
 * columns. Widths and offered kinds come from per-class tables indexed by class and kind.
 * Normalising sorts every list by x and recounts it, and the byte functions pack a table into 510
 * bytes of ten 51-byte records and back. A panel finds its layout by class and by that class's
 * alternate-layout option.
 */
#include "panels/layouts.h"

#include <algorithm>
#include <initializer_list>

#include "loader/option_index.h"
#include "panels/panel.h"

namespace vellum::panels {

using loader::Option;

namespace {

// The count ends equal to the number of items given; slots after them keep kind 0 and x 0.
LayoutList make_list(std::initializer_list<LayoutItem> items) {
    LayoutList list;
    for (const LayoutItem& item : items) {
        list.items[list.count++] = item;
    }
    return list;
}

// Every separator line is kind 1, so only its x varies.
LayoutList lines_at(std::initializer_list<std::uint8_t> xs) {
    LayoutList list;
    for (std::uint8_t x : xs) {
        list.items[list.count++] = LayoutItem{1, x};
    }
    return list;
}

// Fills the table in the order of the editor's layout names, where even indices are the standard
// layouts and odd ones the alternates.
LayoutTable build_defaults() {
    LayoutTable t{};
    t[0] = Layout{make_list({{kColumnName, 2},
                             {kColumnExt, 9},
                             {kColumnSize, 16},
                             {kColumnDate, 25},
                             {kColumnTime, 33}}),
                  lines_at({12, 22, 31}),
                  make_list({{kColumnName, 0},
                             {kColumnType, 8},
                             {kColumnExt, 9},
                             {kColumnSize, 13},
                             {kColumnDate, 23},
                             {kColumnTime, 32}})};
    t[1] = Layout{
        make_list({{kColumnName, 4}, {kColumnExt, 12}, {kColumnSize, 22}, {kColumnAttr, 32}}),
        lines_at({16, 30}),
        make_list({{kColumnName, 2},
                   {kColumnType, 10},
                   {kColumnExt, 12},
                   {kColumnSize, 19},
                   {kColumnAttr, 32}})};
    // Indices 2, 4 and 6 differ only in the last column, e.g. index 4 ends with a load address
    // title at 31 and column at 32.
    const auto container_normal = [](std::uint8_t last_kind, std::uint8_t last_x) {
        return Layout{
            make_list({{kColumnSize, 1}, {kColumnName, 13}, {kColumnType, 25}, {last_kind, 31}}),
            lines_at({5, 24, 30}),
            make_list({{kColumnSize, 0},
                       {kColumnName, 6},
                       {kColumnExt, 25},
                       {kColumnType, 29},
                       {last_kind, last_x}})};
    };
    t[2] = container_normal(kColumnTrackSector, 31);
    t[4] = container_normal(kColumnLoadAddress, 32);
    t[6] = container_normal(kColumnArcType, 31);
    t[8] = Layout{
        make_list({{kColumnName, 9}, {kColumnType, 22}, {kColumnSize, 31}}), lines_at({21, 27}),
        make_list({{kColumnName, 2}, {kColumnExt, 22}, {kColumnType, 26}, {kColumnSize, 30}})};
    // Indices 3, 5, 7 and 9 share this layout, which has no separator lines.
    const Layout alternate{
        make_list({{kColumnSize, 4}, {kColumnName, 17}, {kColumnType, 30}}), LayoutList{},
        make_list({{kColumnSize, 3}, {kColumnName, 10}, {kColumnExt, 30}, {kColumnType, 34}})};
    for (int i : {3, 5, 7, 9}) {
        t[static_cast<std::size_t>(i)] = alternate;
    }
    return t;
}

// Widths by class, kinds 1..10.
constexpr std::array<std::array<std::uint8_t, 10>, 5> kWidths = {{
    {8, 3, 1, 9, 8, 6, 4, 0, 0, 0},
    {18, 4, 1, 5, 0, 0, 0, 7, 0, 0},
    {18, 4, 1, 5, 0, 0, 0, 0, 5, 0},
    {18, 4, 1, 5, 0, 0, 0, 0, 0, 7},
    {18, 4, 1, 5, 0, 0, 0, 0, 0, 0},
}};
// The count of kinds each class offers, indexed by class like the width rows.
constexpr std::array<int, 5> kOffered = {7, 5, 5, 5, 4};

// Works on a copy so the blanking and sorting act on one array before it replaces the list.
void normalise_list(LayoutList& list) {
    std::array<LayoutItem, kLayoutItems> items = list.items;
    // Items past the count are empty whatever they hold.
    for (std::size_t i = list.count; i < items.size(); ++i) {
        items[i] = LayoutItem{};
    }
    // Items with a kind go first, ordered by x, and items of kind 0 go last. The sort is stable,
    // so equal x values keep their order. For example, count 2 with (1,9),(2,3),(7,5): the third
    // item is blanked, and the result is (2,3),(1,9) with count 2.
    std::stable_sort(items.begin(), items.end(), [](const LayoutItem& a, const LayoutItem& b) {
        const bool a_empty = a.kind == 0;
        const bool b_empty = b.kind == 0;
        if (a_empty != b_empty) {
            return !a_empty;
        }
        return a.x < b.x;
    });
    list.items = items;
    // A kind-0 item inside the old count is not counted, so the count can shrink.
    list.count = 0;
    for (const LayoutItem& item : items) {
        if (item.kind != 0) {
            ++list.count;
        }
    }
}

// Writes 17 bytes: the count, then all eight kind/x pairs whatever the count.
void list_to_bytes(const LayoutList& list, std::uint8_t* out) {
    out[0] = list.count;
    for (std::size_t i = 0; i < kLayoutItems; ++i) {
        out[1 + 2 * i] = list.items[i].kind;
        out[2 + 2 * i] = list.items[i].x;
    }
}

void list_from_bytes(const std::uint8_t* in, LayoutList& list) {
    // A stored count above eight is clamped to eight. The item bytes are read for all eight slots.
    list.count = in[0] > kLayoutItems ? kLayoutItems : in[0];
    for (std::size_t i = 0; i < kLayoutItems; ++i) {
        list.items[i].kind = in[1 + 2 * i];
        list.items[i].x = in[2 + 2 * i];
    }
}

}  // namespace

const LayoutTable& default_layouts() {
    // Built once, on the first call.
    static const LayoutTable table = build_defaults();
    return table;
}

int column_width(int panel_class, int kind) {
    // An out-of-range class or kind gives 0, the same as a kind the class does not offer.
    if (panel_class < 0 || panel_class > 4 || kind < 1 || kind > 10) {
        return 0;
    }
    return kWidths[static_cast<std::size_t>(panel_class)][static_cast<std::size_t>(kind - 1)];
}

int kinds_offered(int panel_class) {
    return panel_class < 0 || panel_class > 4 ? 0 : kOffered[static_cast<std::size_t>(panel_class)];
}

void normalise_layouts(LayoutTable& table, ui::TraceLog* trace_log) {
    trace(trace_log, "Sorting panel variables", "Listfunc");
    for (Layout& layout : table) {
        normalise_list(layout.titles);
        normalise_list(layout.lines);
        normalise_list(layout.columns);
    }
}

// Any class not named here, the host class included, uses the host option.
loader::Option alternate_layout_option(int cls) {
    switch (cls) {
        case kClassDisk:
            return Option::AltLayoutDisk;
        case kClassTape:
            return Option::AltLayoutTape;
        case kClassCompressed:
            return Option::AltLayoutCompressed;
        case kClassOther:
            return Option::AltLayoutOther;
        default:
            return Option::AltLayoutHost;
    }
}

int layout_index(std::uint8_t container_type, int side, loader::OptionTable options) {
    const int cls = panel_class(container_type);
    const bool alternate = options.at(alternate_layout_option(cls), side) != 0;
    // Class c with its option nonzero on `side` gives 2c+1, and with the option 0 gives 2c.
    return 2 * cls + (alternate ? 1 : 0);
}

void layouts_to_bytes(const LayoutTable& table, std::span<std::uint8_t, 510> out) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        // Record i starts at i*51, with titles at +0, lines at +17 and columns at +34, so ten
        // records fill the 510 bytes.
        std::uint8_t* base = out.data() + i * kLayoutRecordSize;
        list_to_bytes(table[i].titles, base);
        list_to_bytes(table[i].lines, base + 17);
        list_to_bytes(table[i].columns, base + 34);
    }
}

void layouts_from_bytes(std::span<const std::uint8_t, 510> in, LayoutTable& table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint8_t* base = in.data() + i * kLayoutRecordSize;
        list_from_bytes(base, table[i].titles);
        list_from_bytes(base + 17, table[i].lines);
        list_from_bytes(base + 34, table[i].columns);
    }
}

}  // namespace vellum::panels
