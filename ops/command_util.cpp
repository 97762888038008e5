/*
 * Helpers the file commands share: which container kinds count as disk images, box titles and
 * display names, the set of entries a command works on and the order a delete visits it, the Esc
 * poll, padded number texts, path joining and tracing. OptionGuard and CommandScope undo their
 * change on any exit from a command, early returns included. OptionGuard copies the chosen option
 * values when it is built and writes them back in its destructor. CommandScope sets the help topic
 * when it is built and restores the standard function keys when it is destroyed.
 */
#include "ops/command_util.h"

#include <algorithm>
#include <cstdio>

#include "formats/c64_names.h"
#include "formats/container_type.h"
#include "platform/key_codes.h"
#include "ui/events.h"
#include "ui/standard_fkeys.h"
#include "ui/trace_log.h"
#include "ui/ui.h"

namespace vellum::ops {

bool is_disk_panel(std::uint8_t type) {
    using namespace formats;
    return type == kContainerD64 || type == kContainerX64 || type == kContainerD71 ||
           type == kContainerD81 || type == kContainerD80 || type == kContainerD82;
}

std::string image_kind_name(const PanelView& panel) {
    using namespace formats;
    switch (panel.container_type) {
        case kContainerT64:
            return "T64";
        case kContainerLnx:
            return "LNX";
        case kContainerD71:
            return "D71";
        case kContainerD81:
            return "D81";
        case kContainerD80:
            return "D80";
        case kContainerD82:
            return "D82";
        case kContainerX64:
            return "X64";
        case kContainerD64:
            // A D64 panel whose image has a nonzero header size is titled X64, so the title
            // follows the file's layout rather than the detected kind.
            return panel.image != nullptr && panel.image->header_size != 0 ? "X64" : "D64";
        default:
            return "";
    }
}

std::string display_name(const OpsContext& context, const PanelView& panel, const OpsEntry& entry) {
    // Host panels show names as the host lists them; only entries inside a container go through
    // the C64 display table.
    if (panel.container_type == formats::kContainerNone) {
        return entry.shown;
    }
    return formats::name_for_display(entry.name, context.names);
}

bool is_parent(const OpsEntry& entry) {
    // Position 0 marks the ".." row.
    return entry.position == 0;
}

bool is_directory(const OpsEntry& entry) {
    // Bit 0x10 of the attributes marks a directory.
    return (entry.attributes & 0x10) != 0;
}

std::vector<int> work_set(const PanelView& panel) {
    std::vector<int> set;
    // Tagged entries take precedence over the cursor, and the ".." row is left out even when
    // tagged, so a command never acts on it.
    if (panel.tagged_count > 0) {
        for (std::size_t i = 0; i < panel.entries.size(); ++i) {
            if (panel.entries[i].tagged && !is_parent(panel.entries[i])) {
                set.push_back(static_cast<int>(i));
            }
        }
        return set;
    }
    // The bounds check keeps an empty panel or a cursor of -1 from indexing out of range; the set
    // is then empty.
    if (panel.cursor >= 0 && panel.cursor < static_cast<int>(panel.entries.size()) &&
        !is_parent(panel.entries[static_cast<std::size_t>(panel.cursor)])) {
        set.push_back(panel.cursor);
    }
    return set;
}

std::vector<int> visit_order(std::uint8_t type, std::vector<int> set) {
    if (is_disk_panel(type) || type == formats::kContainerT64 || type == formats::kContainerLnx) {
        // Deleting from these kinds shifts later entries' positions down, so visiting from the
        // highest index first keeps the indexes still to visit valid.
        std::reverse(set.begin(), set.end());
    }
    return set;
}

bool esc_pressed(ui::Ui& ui) {
    // Only Esc is taken from the queue; any other waiting key stays there for the caller.
    if (ui::key_available(ui) == platform::kKeyEsc) {
        ui::read_key(ui);
        return true;
    }
    return false;
}

std::string with_thousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose distance from the end is a multiple of three: for
        // 1234567 (7 digits), commas precede i=1 and i=4, giving "1,234,567".
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string count_text(bool known, std::uint64_t value) {
    if (!known) {
        return "???  ";
    }
    char text[32];
    // Left-justified in at least five columns, the width of the unknown text; larger values widen
    // the field.
    std::snprintf(text, sizeof text, "%-5llu", static_cast<unsigned long long>(value));
    return text;
}

std::string size_text(bool known, std::uint64_t value) {
    if (!known) {
        return "Unknown      ";
    }
    std::string text = with_thousands(value);
    // Pads to 13 columns, the width of "Unknown      "; a longer total comes back unpadded.
    if (text.size() < 13) {
        text.append(13 - text.size(), ' ');
    }
    return text;
}

OptionGuard::OptionGuard(loader::OptionTable options, std::vector<loader::Option> kept)
    : options_(options), kept_(std::move(kept)) {
    // The values are saved in the order of kept_, so the destructor can pair each one with its
    // option by index.
    for (const loader::Option option : kept_) {
        values_.push_back(options_[option]);
    }
}

OptionGuard::~OptionGuard() {
    for (std::size_t i = 0; i < kept_.size(); ++i) {
        options_[kept_[i]] = values_[i];
    }
}

std::string join(const std::string& directory, const std::string& name) {
    // An empty directory or one that already ends in a slash gets no extra separator.
    if (directory.empty() || directory.back() == '/') {
        return directory + name;
    }
    return directory + "/" + name;
}

void trace(OpsContext& context, std::string_view message, std::string_view module) {
    if (context.trace != nullptr) {
        context.trace->trace_line(-1, message, module);
    }
}

CommandScope::CommandScope(ui::Ui& ui, int topic) : ui_(ui) {
    // The help topic holds for the command's lifetime.
    ui_.help = ui::HelpContext{topic, 0};
}

CommandScope::~CommandScope() {
    // Runs on every exit from the command, early returns included.
    ui::set_standard_function_keys(ui_);
}

}  // namespace vellum::ops
