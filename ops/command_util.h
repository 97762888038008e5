// What the file commands share: the container kinds each one accepts, the
// work set, the Esc test, number texts and the option guard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "loader/option_index.h"
#include "ops/file_commands.h"

namespace vellum::ops {

// The markup lead-in byte of message texts.
inline constexpr char kMarkup = '\xF7';
inline std::string centred(std::string_view text) {
    return std::string(1, kMarkup) + "C" + std::string(text);
}

// D64/X64, D71, D81, D80, D82 panels.
bool is_disk_panel(std::uint8_t container_type);
// Disk panels whose names can be written: D64/X64, D71, D81, D80, D82.
// The kind's name in box titles: "D64", "X64", "D71", "D81", "D80", "D82",
// "T64", "LNX"; empty for the others.
std::string image_kind_name(const PanelView& panel);

// An entry's name as boxes show it: host names as listed, C64 names
// through the display table.
std::string display_name(const OpsContext& context, const PanelView& panel, const OpsEntry& entry);

// The ".." row.
bool is_parent(const OpsEntry& entry);
bool is_directory(const OpsEntry& entry);

// Indexes of the tagged entries or, with none tagged, the cursor entry; in
// panel order. Empty when the cursor entry is ".." and nothing is tagged.
std::vector<int> work_set(const PanelView& panel);

// The work set in the order a delete visits it: last to first on the kinds
// whose positions shift behind a deleted entry (disk images, T64, LNX).
std::vector<int> visit_order(std::uint8_t container_type, std::vector<int> set);

// The Esc test: true (and the key taken) when Esc is waiting.
bool esc_pressed(ui::Ui& ui);

// "1,234,567"
std::string with_thousands(std::uint64_t value);
// "%-5u" or "???  " when unknown.
std::string count_text(bool known, std::uint64_t value);
// The total with separators padded to 13 columns, or "Unknown      ".
std::string size_text(bool known, std::uint64_t value);

// Keeps the given options and puts them back when it goes.
class OptionGuard {
  public:
    OptionGuard(loader::OptionTable options, std::vector<loader::Option> kept);
    ~OptionGuard();
    OptionGuard(const OptionGuard&) = delete;
    OptionGuard& operator=(const OptionGuard&) = delete;

  private:
    loader::OptionTable options_;
    std::vector<loader::Option> kept_;
    std::vector<std::uint8_t> values_;
};

// The host path of an entry of a host panel, or of the panel's container file.
std::string join(const std::string& directory, const std::string& name);

// A trace line when a trace log is given.
void trace(OpsContext& context, std::string_view message, std::string_view module);

// Sets the help topic for the command and puts the standard function keys
// back when it ends.
class CommandScope {
  public:
    CommandScope(ui::Ui& ui, int topic);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

  private:
    ui::Ui& ui_;
};

}  // namespace vellum::ops
