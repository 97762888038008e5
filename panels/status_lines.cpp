/*
 * Builds the text of a panel's two status lines. file_info_text reads the cached tag summary,
 * refreshed first by update_tag_summary, and picks by panel class: tagged totals, free blocks or
 * entries, an LNX estimate, or else the cursor entry. disk_free_text gives the host's free bytes
 * or a container's label; centre fits either text to a width.
 */
#include "panels/status_lines.h"

#include "formats/c64_names.h"
#include "formats/container_type.h"
#include "panels/tags.h"

namespace vellum::panels {
namespace {

// Only exactly 1 takes the singular, so 0 reads "0 bytes".
std::string plural(std::uint64_t n, const char* one, const char* many) {
    return n == 1 ? one : many;
}

bool has_label(std::uint8_t type) {
    const PanelClass cls = panel_class(type);
    return cls == kClassDisk || cls == kClassTape || type == formats::kContainerLnx;
}

}  // namespace

std::string centre(const std::string& text, int width) {
    if (width <= 0) {
        return "";
    }
    // A longer text keeps its first `width` characters.
    if (static_cast<int>(text.size()) >= width) {
        return text.substr(0, static_cast<std::size_t>(width));
    }
    // Odd leftover space goes to the right: "ab" in 5 columns gives one blank before and two
    // after.
    const std::size_t left = (static_cast<std::size_t>(width) - text.size()) / 2;
    std::string out(left, ' ');
    out += text;
    out.resize(static_cast<std::size_t>(width), ' ');
    return out;
}

std::string file_info_text(Panel& panel, const Layout& layout, bool long_name_only,
                           const ColumnStyle& style) {
    if (panel.entries.empty()) {
        return " No files";
    }
    // The tagged count and total are cached; this recomputes them only when a tag change has
    // cleared summary_valid.
    update_tag_summary(panel);
    const PanelClass cls = panel_class(panel.container_type);
    if (panel.tagged_count > 0) {
        const auto count = static_cast<std::uint64_t>(panel.tagged_count);
        if (cls == kClassHost) {
            return with_thousands(panel.tagged_total) + " byte" +
                   plural(panel.tagged_total, "", "s") + " in " + std::to_string(count) + " file" +
                   plural(count, "", "s");
        }
        std::string text = with_thousands(panel.tagged_total) + " block" +
                           plural(panel.tagged_total, "", "s") + ", " + std::to_string(count) +
                           " file" + plural(count, "", "s");
        if (cls == kClassDisk || cls == kClassTape) {
            text += ", " + std::to_string(panel.free_count) + " free";
        }
        return text;
    }
    if (cls == kClassDisk) {
        return " " + std::to_string(panel.free_count) + " block" +
               plural(panel.free_count, "", "s") + " free";
    }
    if (cls == kClassTape) {
        // With 10 free and 5 entries this reads "10 entries free (14 total)".
        const std::uint64_t slots =
            panel.free_count + static_cast<std::uint64_t>(entry_count(panel)) - 1;
        return " " + std::to_string(panel.free_count) + " entr" +
               plural(panel.free_count, "y", "ies") + " free (" + std::to_string(slots) + " total)";
    }
    if (panel.container_type == formats::kContainerLnx) {
        const auto used = static_cast<std::uint64_t>(entry_count(panel) - 1);
        // Integer division truncates: 2 blocks with 446 bytes give (508 - 446) / 31 = 2; any
        // nonzero estimate is marked approximate.
        const std::int64_t estimate = (static_cast<std::int64_t>(panel.lnx_directory_blocks) * 254 -
                                       static_cast<std::int64_t>(panel.lnx_directory_bytes)) /
                                      31;
        std::string text = std::to_string(used) + " entr" + plural(used, "y", "ies") + " used, ";
        if (estimate != 0) {
            text += "approx. ";
        }
        return text + std::to_string(estimate) + " free";
    }
    const int n = cursor_entry(panel);
    // Host panels and the remaining container classes show the cursor entry: a host panel with the
    // long-name option only its name, otherwise its full row in the panel's inner width.
    if (cls == kClassHost && long_name_only) {
        return shown_entry_name(panel, n);
    }
    return entry_line(panel, layout, n, panel.geometry.inner_width(), style);
}

std::string disk_free_text(const Panel& panel, std::uint64_t free_bytes, const ColumnStyle& style) {
    if (is_host_panel(panel)) {
        return "Free on " + panel.drive + " " + with_thousands(free_bytes) + " byte" +
               plural(free_bytes, "", "s");
    }
    if (has_label(panel.container_type)) {
        formats::C64NameOptions names;
        // The label follows the same lowercase setting as the listing.
        names.show_lowercase = style.c64_lowercase;
        return "Label: \"" + formats::name_for_display(panel.label, names) + "\"";
    }
    return "This image type doesn't support labels";
}

}  // namespace vellum::panels
