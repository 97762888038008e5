#pragma once
// The file tools' option dialogs. Each returns false when left with Esc or
// Cancel and leaves the choices made in its argument.
#include <cstdint>
#include <string>

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

// " Split File ": the three disk sizes or "Custom size"; the part size in bytes.
bool split_dialog(ui::Ui& ui, const std::string& name, std::uint64_t& part_size);

// " Decode UU/HQX ": what is decoded, and "Save resource fork".
bool decode_dialog(ui::Ui& ui, const std::string& what, bool& save_resource_fork);

// The decimal size typed (blanks and commas allowed); 0 when it is none.
std::uint64_t parse_size(const std::string& text);

}  // namespace vellum::ops
