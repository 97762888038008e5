/*
 * Turns a panel's entries into fixed-width text rows. place_layout takes a layout's columns,
 * titles and separator lines, and for host panels widens the Name column into any spare width,
 * moving everything right of it. column_text renders one cell for one entry, choosing by column
 * kind and by whether the panel shows host files or C64 image or archive entries. fit then pads or
 * cuts the cell to its column's width. entry_line ties these together, placing each cell into a
 * blank row at its column's x.
 */
#include "panels/columns.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "formats/c64_names.h"
#include "formats/container_type.h"
#include "panels/host_alias.h"
#include "panels/tags.h"
#include "platform/host_files.h"

namespace vellum::panels {
namespace {

// Method names for ARC and LHA members; arc_type indexes them with the entry's sector field, and
// LHA falls back to entry 0 when out of range.
constexpr std::array<const char*, 6> kArcMethods = {"nothing", "packRLE", "squeezd",
                                                    "crunchd", "sqz&RLE", "crunch1"};
constexpr std::array<const char*, 10> kLhaMethods = {"unknown", " -lh0- ", " -lh1- ", " -lh2- ",
                                                     " -lh3- ", " -lh4- ", " -lh5- ", " -lzs- ",
                                                     " -lz5- ", " -lz4- "};

// The ".." row and directory-like entries; in ARK panels bit 0x10 marks a
// compressed member, so only the first row is a directory there.
bool container_directory(const Panel& panel, int number, const PanelEntry& e) {
    if (panel.container_type == formats::kContainerArk ||
        panel.container_type == formats::kContainerSrk) {
        return number == 1;
    }
    return e.attributes == platform::kAttrDirectory;
}

// Up to three numbers go into a 48-byte buffer; longer output is cut off by snprintf.
std::string format(const char* fmt, unsigned long a, unsigned long b = 0, unsigned long c = 0) {
    std::array<char, 48> buf{};
    std::snprintf(buf.data(), buf.size(), fmt, a, b, c);
    return std::string(buf.data());
}

bool has_whole_name(const Panel& panel, int number) {
    // number is 1-based; number 0 wraps to a huge index and fails the bounds test, as does any row
    // past host_names.
    const auto index = static_cast<std::size_t>(number - 1);
    return index < panel.host_names.size() && !panel.host_names[index].empty();
}

std::string host_size(const PanelEntry& e, bool parent) {
    if (is_directory_entry(e)) {
        // Directories get fixed marker text instead of a size, one for the parent row and one for
        // sub-directories.
        return parent ? "\x10UP--DIR\x11" : "\x10SUB-DIR\x11";
    }
    // Nine columns: a size of ten digits or more is shown in the first unit
    // it fits in.
    std::array<char, 32> buf{};
    unsigned long long size = e.size;
    if (size <= 999999999ull) {
        std::snprintf(buf.data(), buf.size(), "%9llu", size);
        return std::string(buf.data());
    }
    // Example: 1,500,000,000 bytes is over 999,999,999, so it is divided once to 1464843 and shown
    // as " 1464843K". T is the last unit and is used even when the value is still too wide.
    for (const char unit : {'K', 'M', 'G', 'T'}) {
        size /= 1024;
        if (size <= 99999999ull || unit == 'T') {
            std::snprintf(buf.data(), buf.size(), "%8llu%c", size, unit);
            break;
        }
    }
    return std::string(buf.data());
}

std::string date_text(std::uint16_t date) {
    // The date packs the day in bits 0-4, the month in bits 5-8 and the years after 80 from bit 9:
    // (20 << 9) | (3 << 5) | 15 prints " 3-15-00". Months above 12 show as 12.
    unsigned month = (date >> 5) & 0x0F;
    if (month > 12) {
        month = 12;
    }
    const unsigned day = date & 0x1F;
    const unsigned year = ((date >> 9) + 80) % 100;
    std::array<char, 16> buf{};
    std::snprintf(buf.data(), buf.size(), "%2u-%2.2u-%2.2u", month, day, year);
    return buf.data();
}

std::string time_text(std::uint16_t time, bool clock24) {
    // Hours come from bits 11-15 and minutes from bits 5-10; the lowest five bits are not shown.
    unsigned hour = time >> 11;
    const unsigned minute = (time >> 5) & 0x3F;
    std::array<char, 16> buf{};
    if (clock24) {
        std::snprintf(buf.data(), buf.size(), "%2u:%2.2u", hour, minute);
        return buf.data();
    }
    // On the 12-hour clock, 0 becomes 12a, 12 stays 12p and 13-23 lose 12 with p: 14:05 prints "
    // 2:05p".
    char half = 'a';
    if (hour > 12) {
        hour -= 12;
        half = 'p';
    } else if (hour == 12) {
        half = 'p';
    } else if (hour == 0) {
        hour = 12;
    }
    std::snprintf(buf.data(), buf.size(), "%2u:%2.2u%c", hour, minute, half);
    return buf.data();
}

std::string arc_type(const Panel& panel, const PanelEntry& e) {
    if (is_parent_entry(e)) {
        return "";  // ".." has no packing method
    }
    // ARC and LHA keep the method number in the sector field; WRA has one fixed method, and any
    // other container shows nothing.
    switch (panel.container_type) {
        case formats::kContainerArc:
            return e.sector < kArcMethods.size() ? kArcMethods[e.sector] : "";
        case formats::kContainerLha:
            return e.sector < kLhaMethods.size() ? kLhaMethods[e.sector] : kLhaMethods[0];
        case formats::kContainerWra:
            return "LempZiv";
        case formats::kContainerArk:
        case formats::kContainerSrk:
            return (e.attributes & 0x10) != 0 ? "comprss" : "no comp";
        default:
            return "";
    }
}

}  // namespace

// Pads with blanks or cuts to exactly width characters; a negative width gives an empty string.
std::string fit(std::string text, int width) {
    if (width < 0) {
        width = 0;
    }
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

PlacedLayout place_layout(const Layout& layout, int panel_class, int inner_width) {
    PlacedLayout placed;
    int name_x = -1;
    for (int i = 0; i < layout.columns.count; ++i) {
        const LayoutItem& item = layout.columns.items[static_cast<std::size_t>(i)];
        if (item.kind == kColumnName && name_x < 0) {
            name_x = item.x;
        }
        placed.ext_column = placed.ext_column || item.kind == kColumnExt;
    }
    // Only host panels that have a Name column stretch.
    const bool stretch = panel_class == kClassHost && name_x >= 0;
    // spare is the inner width beyond kLayoutWidth, or 0 when the panel is no wider or does not
    // stretch.
    const int spare = stretch && inner_width > kLayoutWidth ? inner_width - kLayoutWidth : 0;
    // Items right of the Name column's x move by spare, and the rest stay put: with spare 20, a
    // line past name_x moves 20 columns right.
    const auto moved = [&](int x) { return x > name_x ? x + spare : x; };
    for (int i = 0; i < layout.titles.count; ++i) {
        const LayoutItem& item = layout.titles.items[static_cast<std::size_t>(i)];
        // The Name title stays over the middle of its wider column.
        const int x = item.kind == kColumnName && stretch ? item.x + spare / 2 : moved(item.x);
        placed.titles.push_back(PlacedItem{item.kind, x, 0});
    }
    for (int i = 0; i < layout.lines.count; ++i) {
        placed.lines.push_back(moved(layout.lines.items[static_cast<std::size_t>(i)].x));
    }
    for (int i = 0; i < layout.columns.count; ++i) {
        const LayoutItem& item = layout.columns.items[static_cast<std::size_t>(i)];
        placed.columns.push_back(
            PlacedItem{item.kind, moved(item.x), column_width(panel_class, item.kind)});
    }
    // The first Name column sets name_width; on host panels each Name column is first widened to
    // reach the nearest column or line on its right, or the panel's inner width.
    for (PlacedItem& column : placed.columns) {
        if (column.kind != kColumnName) {
            continue;
        }
        if (panel_class == kClassHost) {
            // A host name takes every position up to the next column or line.
            int end = inner_width > column.x ? inner_width : column.x + column.width;
            for (const PlacedItem& other : placed.columns) {
                if (other.x > column.x) {
                    end = std::min(end, other.x);
                }
            }
            for (int x : placed.lines) {
                if (x > column.x) {
                    end = std::min(end, x);
                }
            }
            // A Name column never ends up narrower than its class width.
            column.width = std::max(column.width, end - column.x);
        }
        if (placed.name_width == 0) {
            placed.name_width = column.width;
        }
    }
    return placed;
}

bool is_line_at(const PlacedLayout& placed, int x) {
    return std::find(placed.lines.begin(), placed.lines.end(), x) != placed.lines.end();
}

std::string column_text(const Panel& panel, int number, int kind, const ColumnStyle& style,
                        const CellPlace& place) {
    // A negative place.width means no placed width, so the class default is used.
    const int width =
        place.width >= 0 ? place.width : column_width(panel_class(panel.container_type), kind);
    // Zero width, or a row outside 1 to entry_count, gives blanks of that width.
    if (width == 0 || number < 1 || number > entry_count(panel)) {
        return fit("", width);
    }
    const PanelEntry& e = entry_at(panel, number);
    const bool host = is_host_panel(panel);
    const bool parent = number == 1 && is_parent_entry(e);
    // The classic 8+3 pair shows the alias of a name that does not fit it.
    const bool classic = place.ext_column && place.name_width <= kShortBaseWidth;
    std::string text;
    switch (kind) {
        case kColumnName:
            if (host && !parent && has_whole_name(panel, number)) {
                // Host names keep their own case.
                const std::string& whole = panel.host_names[static_cast<std::size_t>(number - 1)];
                if (!place.ext_column) {
                    // Without an Ext column, the whole host name is converted to CP437 and cut
                    // with a marker when it is too long.
                    text = cut_with_marker(host_name_cp437(whole), width);
                } else if (classic) {
                    // The classic case shows the short alias base, built from every host name and
                    // the panel's aliases.
                    text = host_short_name(panel.host_names, whole, panel.aliases).base;
                } else {
                    text = cut_with_marker(host_name_cp437(split_host_name(whole).base), width);
                }
            } else if (host || parent) {
                text = std::string(e.name_view());
            } else {
                formats::C64NameOptions names;
                names.show_lowercase = style.c64_lowercase;
                // C64 names are quoted, with lowercase display as the style asks.
                text = "\"" + formats::name_for_display(e.name_view(), names) + "\"";
            }
            break;
        case kColumnExt:
            if (host && !parent && has_whole_name(panel, number)) {
                const std::string& whole = panel.host_names[static_cast<std::size_t>(number - 1)];
                if (classic) {
                    text = host_short_name(panel.host_names, whole, panel.aliases).ext;
                } else {
                    text =
                        cut_with_marker(host_name_cp437(split_host_name(whole).extension), width);
                }
            } else if (host) {
                text = std::string(e.type_view());
            } else if (container_directory(panel, number, e)) {
                text = " DIR";
            } else {
                // A '*' comes first when the attributes are 1 to 0x7F and a blank otherwise, then
                // "vli" for GEOS structure 1, "geo" for other GEOS files, or the entry's type.
                text = (e.attributes >= 1 && e.attributes <= 0x7F) ? "*" : " ";
                if (e.geos_flag != 0) {
                    text += e.geos_structure == 1 ? "vli" : "geo";
                } else {
                    text += std::string(e.type_view());
                }
            }
            break;
        case kColumnType:
            if (host) {
                // A host entry shows a marker when it is hidden or system; a C64 entry shows '<'
                // when bit 0x40 is set.
                text = (e.attributes & (platform::kAttrHidden | platform::kAttrSystem)) != 0
                           ? "\xB1"
                           : " ";
            } else {
                text = (e.attributes & 0x40) != 0 ? "<" : " ";
            }
            break;
        case kColumnSize:
            if (host) {
                text = host_size(e, parent);
            } else if (container_directory(panel, number, e)) {
                text = "     ";
            } else {
                // C64 sizes are in blocks, five digits right-aligned.
                text = format("%5lu", size_in_blocks(panel, e));
            }
            break;
        case kColumnDate:
            text = date_text(e.date);
            break;
        case kColumnTime:
            text = time_text(e.time, style.clock_24_hour);
            break;
        case kColumnAttr:
            text += (e.attributes & platform::kAttrArchive) != 0 ? 'A' : ' ';
            text += (e.attributes & platform::kAttrReadOnly) != 0 ? 'R' : ' ';
            text += (e.attributes & platform::kAttrHidden) != 0 ? 'H' : ' ';
            text += (e.attributes & platform::kAttrSystem) != 0 ? 'S' : ' ';
            break;
        case kColumnTrackSector:
            // Row 1 is left blank in this column and the next.
            if (number != 1) {
                text = format("%3lu,%-3lu", e.track, e.sector);
            }
            break;
        case kColumnLoadAddress:
            if (number != 1) {
                // The load address reuses track and sector as its high and low bytes: 8 and 1 give
                // "$0801".
                text = format("$%2.2lX%2.2lX", e.track, e.sector);
            }
            break;
        case kColumnArcType:
            // Method names are cut to 7 characters before fitting.
            text = arc_type(panel, e).substr(0, 7);
            break;
        default:
            break;
    }
    return fit(text, width);
}

std::string entry_line(const Panel& panel, const Layout& layout, int number, int width,
                       const ColumnStyle& style) {
    // The row starts as blanks of the full width; each cell is copied in at its x, characters past
    // the end are dropped, and where cells overlap the later column wins.
    std::string line(static_cast<std::size_t>(width < 0 ? 0 : width), ' ');
    // The layout is placed again for every row, from the panel's class and this width.
    const PlacedLayout placed = place_layout(layout, panel_class(panel.container_type), width);
    for (const PlacedItem& item : placed.columns) {
        const CellPlace place{item.width, placed.name_width, placed.ext_column};
        const std::string cell = column_text(panel, number, item.kind, style, place);
        for (std::size_t k = 0; k < cell.size(); ++k) {
            const std::size_t x = static_cast<std::size_t>(item.x) + k;
            if (x < line.size()) {
                line[x] = cell[k];
            }
        }
    }
    return line;
}

}  // namespace vellum::panels
