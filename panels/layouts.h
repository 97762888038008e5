#pragma once
// The ten column layouts (a normal and an alternate one per panel class),
// their built-in defaults, the column kinds and their widths per class.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "loader/option_index.h"

namespace vellum::ui {
class TraceLog;
}

namespace vellum::panels {

inline constexpr int kLayoutCount = 10;
inline constexpr int kLayoutItems = 8;
inline constexpr int kLayoutRecordSize = 51;  // three lists of 17 bytes
// Positions a layout is laid out in: the inner width of an 80-column panel.
inline constexpr int kLayoutWidth = 38;

enum ColumnKind : std::uint8_t {
    kColumnNone = 0,
    kColumnName = 1,
    kColumnExt = 2,
    kColumnType = 3,
    kColumnSize = 4,
    kColumnDate = 5,
    kColumnTime = 6,
    kColumnAttr = 7,
    kColumnTrackSector = 8,
    kColumnLoadAddress = 9,
    kColumnArcType = 10,
};

inline constexpr std::array<std::string_view, 11> kColumnTitles = {
    "", "Name", "Ext", "Type", "Size", "Date", "Time", "Attr", "Trk/Sec", "LoadAdr", "ArcType"};

struct LayoutItem {
    std::uint8_t kind = 0;
    std::uint8_t x = 0;
};

struct LayoutList {
    std::uint8_t count = 0;
    std::array<LayoutItem, kLayoutItems> items{};
};

struct Layout {
    LayoutList titles;
    LayoutList lines;  // kind 1
    LayoutList columns;
};

using LayoutTable = std::array<Layout, kLayoutCount>;

// The built-in layouts.
const LayoutTable& default_layouts();

// Width of a column kind in a panel class; 0 when the class does not offer it.
int column_width(int panel_class, int kind);
// How many kinds a class offers.
int kinds_offered(int panel_class);

// normalise layouts: every list sorted by x, empty items (x 0 after the
// count) last, counts recomputed.
void normalise_layouts(LayoutTable& table, ui::TraceLog* trace_log = nullptr);

// The layout index of a panel: 2 x class + its alternate-layout option.
int layout_index(std::uint8_t container_type, int side, loader::OptionTable options);
// The option that holds a class's alternate-layout choice for panel 0.
loader::Option alternate_layout_option(int panel_class);

// The 510-byte form kept in the settings block and the layout file.
void layouts_to_bytes(const LayoutTable& table, std::span<std::uint8_t, 510> out);
void layouts_from_bytes(std::span<const std::uint8_t, 510> in, LayoutTable& table);

}  // namespace vellum::panels
