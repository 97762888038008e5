/*
 * Reads the GEOS info block of a disk-image entry and lays it out for the GEOS information box.
 * read_entry_geos_info sorts the entry into not GEOS, block outside the image, unreadable or
 * found, and opens the container's host file only for a GEOS entry in a readable container kind.
 * geos_lookup_text gives the attention text for every outcome but found. geos_field_lines and
 * geos_description_lines turn the block into lines without a screen. show_geos_info places the
 * name, icon rows, fields and description in one window and waits for OK, so it needs an info that
 * a kFound lookup filled.
 */
#include "editors/geos_information.h"

#include <algorithm>
#include <cstdio>

#include "formats/container_type.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr int kBoxWidth = 76;
constexpr int kIconColumn = 2;
constexpr int kFieldColumn = kIconColumn + formats::kGeosIconColumns + 3;
constexpr int kDescriptionWidth = kBoxWidth - 8;
constexpr int kMostDescriptionLines = 4;

// Formats into a 160-byte buffer; snprintf cuts a longer result to 159 characters, which the short
// numeric patterns used here stay well below.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Encloses the text between two copies of the same two-byte markup sequence; geos_text turns that
// markup byte into '.', so field text passed through it can't open markup of its own.
std::string bold(const std::string& text) {
    return "\xF7"
           "B" +
           text +
           "\xF7"
           "B";
}

// Only these container kinds are read in place; every other kind makes the lookup report
// kUnreadable before any file is opened.
bool readable_kind(std::uint8_t type) {
    using namespace formats;
    return type == kContainerD64 || type == kContainerX64 || type == kContainerD71 ||
           type == kContainerD81 || type == kContainerD80 || type == kContainerD82;
}

}  // namespace

// The GEOS flag and the directory test come first, so a plain file or a directory gives kNotGeos
// without touching the disk. Only kFound means the block was read into info.
GeosLookup read_entry_geos_info(const formats::EntryLocation& where, formats::GeosInfo& info) {
    const formats::PanelEntry& e = where.entry;
    if (e.geos_flag == 0 || where.is_directory) {
        return GeosLookup::kNotGeos;
    }
    // A ZipCode set holds its sectors packed: no block can be read in place.
    if (!readable_kind(where.container_type)) {
        return GeosLookup::kUnreadable;
    }
    auto io = formats::HostFileImage::open(formats::container_host_path(where));
    if (!io) {
        return GeosLookup::kUnreadable;
    }
    // A failed read leaves the switch and ends as kUnreadable, the same answer as a host file that
    // would not open.
    switch (formats::read_geos_info_block(*io, where.image, e.info_track, e.info_sector, info)) {
        case formats::GeosInfoRead::kOk:
            return GeosLookup::kFound;
        case formats::GeosInfoRead::kOutsideGeometry:
            return GeosLookup::kOutside;
        case formats::GeosInfoRead::kReadFailed:
            break;
    }
    return GeosLookup::kUnreadable;
}

// kFound has no attention text and yields an empty view.
std::string_view geos_lookup_text(GeosLookup lookup) {
    switch (lookup) {
        case GeosLookup::kNotGeos:
            return "This is not a GEOS file.";
        case GeosLookup::kOutside:
            return "The GEOS info block of this file lies outside the image.";
        case GeosLookup::kUnreadable:
            return "The GEOS info block of this file can't be read.";
        case GeosLookup::kFound:
            break;
    }
    return {};
}

std::string geos_text(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        out.push_back(c >= 0x20 && c < 0x7F ? ch : '.');
    }
    return out;
}

// A width below 1 is treated as 1, so the cut always advances. For "HELLO WORLD" at width 8 the
// cut starts at 8, the last blank at or before it is at 5, giving "HELLO"; the leading blank of "
// WORLD" is dropped, giving "WORLD".
std::vector<std::string> geos_description_lines(std::string_view description, int width) {
    std::vector<std::string> lines;
    const std::size_t most = static_cast<std::size_t>(std::max(width, 1));
    std::size_t start = 0;
    // Using <= lets a carriage return at the very end, or an empty description, still produce one
    // final empty paragraph; the trailing-line trim below then removes it.
    while (start <= description.size()) {
        const std::size_t end =
            std::min(description.find(kCarriageReturn, start), description.size());
        std::string_view paragraph = description.substr(start, end - start);
        // A do-while so that an empty paragraph between two carriage returns still yields an empty
        // line, which keeps blank lines inside the text.
        do {
            std::size_t cut = std::min(paragraph.size(), most);
            if (cut < paragraph.size()) {
                // rfind also finds a blank exactly at the cut position, so "ABCDEFGH IJ" at width
                // 8 breaks into a full "ABCDEFGH". A blank at 0 or none at all leaves a hard cut
                // at the width.
                const std::size_t blank = paragraph.rfind(' ', cut);
                if (blank != std::string_view::npos && blank > 0) {
                    cut = blank;
                }
            }
            lines.push_back(geos_text(paragraph.substr(0, cut)));
            paragraph.remove_prefix(cut);
            if (!paragraph.empty() && paragraph.front() == ' ') {
                paragraph.remove_prefix(1);
            }
        } while (!paragraph.empty());
        start = end + 1;
    }
    // Only trailing empty lines go; empty lines between paragraphs stay.
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

std::vector<std::string> geos_field_lines(const formats::PanelEntry& entry,
                                          const formats::GeosInfo& info) {
    std::vector<std::string> lines;
    lines.push_back("Type:      " + bold(std::string(formats::geos_type_name(info.geos_type))));
    lines.push_back("Structure: " +
                    bold(std::string(formats::geos_structure_name(entry.geos_structure))));
    lines.push_back("Class:     " + bold(geos_text(info.class_name)));
    lines.push_back("Author:    " + bold(geos_text(info.author)));
    lines.push_back("Parent:    " + bold(geos_text(info.parent_name)));
    // Each address shows as at least four upper-case hex digits with leading zeros, so 0x400
    // becomes "$0400".
    lines.push_back("Load:      " + bold(formatted("$%4.4X", unsigned{info.load_address})));
    lines.push_back("End:       " + bold(formatted("$%4.4X", unsigned{info.end_address})));
    lines.push_back("Start:     " + bold(formatted("$%4.4X", unsigned{info.init_address})));
    lines.push_back("40/80:     " +
                    bold(std::string(formats::geos_columns_name(info.column_flags))));
    const unsigned date = entry.date;
    const unsigned time = entry.time;
    // The five values fill the pattern in this order, each at least two digits with a leading
    // zero; the third is taken modulo 100 so it stays at two digits.
    lines.push_back("Date:      " + bold(formatted("%2.2u-%2.2u-%2.2u %2.2u:%2.2u", date & 0xFFu,
                                                   time >> 8, (date >> 8) % 100u, time & 0xFFu,
                                                   static_cast<unsigned>(entry.minute))));
    return lines;
}

void show_geos_info(ui::Ui& ui, std::string_view shown_name, const formats::PanelEntry& entry,
                    const formats::GeosInfo& info) {
    const std::vector<std::string> icon = formats::geos_icon_rows(info);
    const std::vector<std::string> fields = geos_field_lines(entry, info);
    std::vector<std::string> description =
        geos_description_lines(info.description, kDescriptionWidth);
    if (description.size() > kMostDescriptionLines) {
        description.resize(kMostDescriptionLines);
    }
    // The name on the first row, the icon and the fields from the third, then
    // "Description:" with its lines; a blank row and the button row close it.
    constexpr int kFirstIconRow = 2;
    // The icon and the fields share rows, so the taller of the two sets where the description
    // starts. With 11 icon rows, 10 fields and 4 description lines: description_row 13, inner 13 +
    // 1 + 4 + 2 = 20, window height 22.
    const int beside = static_cast<int>(std::max(icon.size(), fields.size()));
    const int description_row = kFirstIconRow + beside;
    const int inner = description_row + 1 + static_cast<int>(description.size()) + 2;
    const int h =
        ui::open_window_centred(ui, " GEOS Information ", kBoxWidth, inner + 2, ui::kKindInfo);
    // A zero handle means the window could not be opened; nothing is shown then.
    if (h == 0) {
        return;
    }
    ui::print_at(ui, h, 1, 0, "File:      " + bold("\"" + std::string(shown_name) + "\""));
    for (std::size_t i = 0; i < icon.size(); ++i) {
        ui::print_at(ui, h, kIconColumn, kFirstIconRow + static_cast<int>(i), icon[i]);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        ui::print_at(ui, h, kFieldColumn, kFirstIconRow + static_cast<int>(i), fields[i]);
    }
    ui::print_at(ui, h, 1, description_row, "Description:");
    for (std::size_t i = 0; i < description.size(); ++i) {
        ui::print_at(ui, h, 3, description_row + 1 + static_cast<int>(i), description[i]);
    }
    ui::ask_ok(ui, h);
    ui::close_window(ui, h);
}

}  // namespace vellum::editors
