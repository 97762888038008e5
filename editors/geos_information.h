#pragma once
// The GEOS information box (Ctrl-V): the info block of a file on a disk
// image, its icon in half blocks beside the fields and the description
// below. The block is read through the formats reader the file information
// box uses; the lines are laid out without a screen. Nothing is written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/entry_source.h"
#include "formats/geos_info.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

inline constexpr int kGeosInfoTopic = 88;

enum class GeosLookup {
    kFound,
    kNotGeos,     // the entry is no GEOS file
    kOutside,     // its info block lies outside the image's geometry
    kUnreadable,  // the image could not be opened or the block read
};

// The info block of the entry `where` names (a row of a disk-image panel).
GeosLookup read_entry_geos_info(const formats::EntryLocation& where, formats::GeosInfo& info);

// The attention text for a lookup that found nothing (without the "÷C").
std::string_view geos_lookup_text(GeosLookup lookup);

// A text field of the block for the screen: printable ASCII kept, anything
// else (the markup byte included) shown as ".".
std::string geos_text(std::string_view text);

// The description as ASCII lines of at most `width` characters: a carriage
// return ends a line, long lines wrap at a blank where they can.
std::vector<std::string> geos_description_lines(std::string_view description, int width);

// The field lines beside the icon, markup included.
std::vector<std::string> geos_field_lines(const formats::PanelEntry& entry,
                                          const formats::GeosInfo& info);

// The " GEOS Information " box; `shown_name` is the name as the panel shows it.
void show_geos_info(ui::Ui& ui, std::string_view shown_name, const formats::PanelEntry& entry,
                    const formats::GeosInfo& info);

}  // namespace vellum::editors
