/*
 * Reads and updates a panel's entry list and classifies entries and container types. Entries are
 * numbered from 1 in `entry_at`, `cursor_entry` and the name functions, while `swap_entries` takes
 * 0-based indices. `host_names` runs in parallel with `entries`; appending and clearing keep both
 * vectors in step and invalidate the cached summary and aliases.
 */
#include "panels/panel.h"

#include <utility>

#include "formats/container_type.h"
#include "platform/host_files.h"
#include "ui/trace_log.h"

namespace vellum::panels {

int entry_count(const Panel& panel) {
    return static_cast<int>(panel.entries.size());
}

int cursor_entry(const Panel& panel) {
    if (panel.entries.empty()) {
        return 0;
    }
    // For example, first_visible 10 with cursor_row 3 gives entry 12, clamped into 1..count.
    const int n = panel.first_visible + panel.cursor_row - 1;
    if (n < 1) {
        return 1;
    }
    return n > entry_count(panel) ? entry_count(panel) : n;
}

PanelEntry& entry_at(Panel& panel, int number) {
    // The number is 1-based and is not range-checked here.
    return panel.entries[static_cast<std::size_t>(number - 1)];
}

const PanelEntry& entry_at(const Panel& panel, int number) {
    return panel.entries[static_cast<std::size_t>(number - 1)];
}

bool is_host_panel(const Panel& panel) {
    return panel.container_type == formats::kContainerNone;
}

PanelClass panel_class(std::uint8_t type) {
    using namespace formats;
    if (type == kContainerNone) {
        return kClassHost;
    }
    // Disk images and zip disks share the disk class; T64 is the tape class, the listed archive
    // types are the compressed class, and everything else is other.
    if (is_disk_image_type(type) || type == kContainerZipDisk) {
        return kClassDisk;
    }
    switch (type) {
        case kContainerT64:
            return kClassTape;
        case kContainerArk:
        case kContainerArc:
        case kContainerLha:
        case kContainerCpk:
        case kContainerWra:
        case kContainerSrk:
            return kClassCompressed;
        default:
            return kClassOther;
    }
}

bool sizes_in_blocks(std::uint8_t type) {
    return panel_class(type) == kClassDisk;
}

bool is_directory_entry(const PanelEntry& entry) {
    return (entry.attributes & platform::kAttrDirectory) != 0;
}

bool is_parent_entry(const PanelEntry& entry) {
    return entry.name_view() == ".." && entry.type_view().empty() && is_directory_entry(entry);
}

bool is_hidden_or_system(const PanelEntry& entry) {
    // A hidden or system directory does not count.
    const bool directory = (entry.attributes & platform::kAttrDirectory) != 0;
    return !directory && (entry.attributes & (platform::kAttrHidden | platform::kAttrSystem)) != 0;
}

NameParts split_host_name(std::string_view name) {
    NameParts parts;
    parts.base = name;
    const std::size_t dot = name.rfind('.');
    // With no dot, or a leading dot only as in ".profile", the whole name is the base. For example
    // "a.b.txt" gives base "a.b" and extension "txt", and "name." gives an empty extension with
    // has_dot set.
    if (dot == std::string_view::npos || dot == 0) {
        return parts;
    }
    parts.base = name.substr(0, dot);
    parts.extension = name.substr(dot + 1);
    parts.has_dot = true;
    return parts;
}

std::string full_entry_name(const Panel& panel, int number) {
    const auto index = static_cast<std::size_t>(number - 1);
    // A host panel prefers its stored host name. Without one, it joins the name and type with a
    // dot, while a container panel returns the name alone.
    if (is_host_panel(panel) && index < panel.host_names.size() &&
        !panel.host_names[index].empty()) {
        return panel.host_names[index];
    }
    const PanelEntry& e = entry_at(panel, number);
    std::string name(e.name_view());
    if (is_host_panel(panel) && !e.type_view().empty()) {
        name += '.';
        name += e.type_view();
    }
    return name;
}

std::string shown_entry_name(const Panel& panel, int number) {
    if (is_host_panel(panel)) {
        // Host names pass through the CP437 conversion before they are shown.
        return host_name_cp437(full_entry_name(panel, number));
    }
    return std::string(entry_at(panel, number).name_view());
}

int entry_limit(const Panel& panel) {
    return is_host_panel(panel) ? kMaxHostEntries : kMaxEntries;
}

bool append_entry(Panel& panel, const PanelEntry& entry, std::string host_name) {
    // At the limit, nothing is appended and the vectors stay unchanged.
    if (entry_count(panel) >= entry_limit(panel)) {
        return false;
    }
    panel.entries.push_back(entry);
    panel.host_names.push_back(std::move(host_name));
    panel.summary_valid = false;
    panel.aliases.clear();
    return true;
}

void clear_entries(Panel& panel) {
    panel.entries.clear();
    panel.host_names.clear();
    panel.summary_valid = false;
    panel.aliases.clear();
}

void swap_entries(Panel& panel, int a, int b) {
    // Unlike entry_at, these indices are 0-based. Host names are swapped only while both vectors
    // are the same length.
    std::swap(panel.entries[static_cast<std::size_t>(a)],
              panel.entries[static_cast<std::size_t>(b)]);
    if (panel.host_names.size() == panel.entries.size()) {
        std::swap(panel.host_names[static_cast<std::size_t>(a)],
                  panel.host_names[static_cast<std::size_t>(b)]);
    }
}

char fold_lower(char c) {
    // Only ASCII letters are folded; all other bytes pass through.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char fold_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string with_thousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[i];
        const std::size_t left = n - i - 1;
        // `left` counts the digits still to come, so 1234567 becomes "1,234,567".
        if (left > 0 && left % 3 == 0) {
            out += ',';
        }
    }
    return out;
}

void trace(ui::TraceLog* log, std::string_view message, std::string_view module) {
    if (log != nullptr) {
        // A null log drops the message; a line of -1 is passed to every trace line.
        log->trace_line(-1, message, module);
    }
}

}  // namespace vellum::panels
