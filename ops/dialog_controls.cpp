/*
 * Joins dialog text lines into a single text for the printer.
 */
#include "ops/dialog_controls.h"

#include "ui/controls.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

// A line break goes only between lines: {"a","b"} gives "a\nb", and no lines give an empty string.
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i > 0 ? "\n" : "") + lines[i];
    }
    return text;
}

}  // namespace vellum::ops
