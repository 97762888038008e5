#include "panels/columns.h"

#include <array>
#include <cstdio>

#include "formats/c64_names.h"
#include "formats/container_type.h"
#include "panels/host_alias.h"
#include "panels/tags.h"
#include "platform/cp437.h"
#include "platform/host_files.h"

namespace vellum::panels {
namespace {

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

std::string format(const char* fmt, unsigned long a, unsigned long b = 0, unsigned long c = 0) {
    std::array<char, 48> buf{};
    std::snprintf(buf.data(), buf.size(), fmt, a, b, c);
    return std::string(buf.data());
}

bool has_whole_name(const Panel& panel, int number) {
    const auto index = static_cast<std::size_t>(number - 1);
    return index < panel.host_names.size() && !panel.host_names[index].empty();
}

std::string host_size(const PanelEntry& e, bool parent) {
    if (is_directory_entry(e)) {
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
    unsigned hour = time >> 11;
    const unsigned minute = (time >> 5) & 0x3F;
    std::array<char, 16> buf{};
    if (clock24) {
        std::snprintf(buf.data(), buf.size(), "%2u:%2.2u", hour, minute);
        return buf.data();
    }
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

std::string fit(std::string text, int width) {
    if (width < 0) {
        width = 0;
    }
    text.resize(static_cast<std::size_t>(width), ' ');
    return text;
}

std::string column_text(const Panel& panel, int number, int kind, const ColumnStyle& style) {
    const int width = column_width(panel_class(panel.container_type), kind);
    if (width == 0 || number < 1 || number > entry_count(panel)) {
        return fit("", width);
    }
    const PanelEntry& e = entry_at(panel, number);
    const bool host = is_host_panel(panel);
    const bool parent = number == 1 && is_parent_entry(e);
    std::string text;
    switch (kind) {
        case kColumnName:
            if (host && !parent && has_whole_name(panel, number)) {
                // Host names keep their own case; a long one shows its alias.
                const auto index = static_cast<std::size_t>(number - 1);
                const NameParts parts = split_host_name(panel.host_names[index]);
                text = base_for_column(platform::utf8_to_cp437(parts.base),
                                       host_short_name(panel.host_names, index), width);
            } else if (host || parent) {
                text = std::string(e.name_view());
            } else {
                formats::C64NameOptions names;
                names.show_lowercase = style.c64_lowercase;
                text = "\"" + formats::name_for_display(e.name_view(), names) + "\"";
            }
            break;
        case kColumnExt:
            if (host && !parent && has_whole_name(panel, number)) {
                text = host_short_name(panel.host_names, static_cast<std::size_t>(number - 1)).ext;
            } else if (host) {
                text = std::string(e.type_view());
            } else if (container_directory(panel, number, e)) {
                text = " DIR";
            } else {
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
            if (number != 1) {
                text = format("%3lu,%-3lu", e.track, e.sector);
            }
            break;
        case kColumnLoadAddress:
            if (number != 1) {
                text = format("$%2.2lX%2.2lX", e.track, e.sector);
            }
            break;
        case kColumnArcType:
            text = arc_type(panel, e).substr(0, 7);
            break;
        default:
            break;
    }
    return fit(text, width);
}

std::string entry_line(const Panel& panel, const Layout& layout, int number, int width,
                       const ColumnStyle& style) {
    std::string line(static_cast<std::size_t>(width < 0 ? 0 : width), ' ');
    for (int i = 0; i < layout.columns.count; ++i) {
        const LayoutItem& item = layout.columns.items[static_cast<std::size_t>(i)];
        const std::string cell = column_text(panel, number, item.kind, style);
        for (std::size_t k = 0; k < cell.size(); ++k) {
            const std::size_t x = item.x + k;
            if (x < line.size()) {
                line[x] = cell[k];
            }
        }
    }
    return line;
}

}  // namespace vellum::panels
