#pragma once
// The directory editor: the row table on the screen, its keys and dialogs,
// the separator and message control centres, and the save through the write
// journal.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editors/clipboard.h"
#include "editors/directory_editor_table.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "ui/commands.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

// The directory-separator texts kept in the settings block: the custom
// separator string, the five message slots and the five groups.
inline constexpr std::size_t kCustomSeparatorField = 17;
inline constexpr int kMessageSlots = 5;
inline constexpr std::size_t kMessageSlotSize = 81;
inline constexpr int kSeparatorGroups = 5;
inline constexpr int kGroupStrings = 10;
inline constexpr std::size_t kGroupNameSize = 51;
inline constexpr std::size_t kGroupStringSize = 17;
inline constexpr std::size_t kGroupSize = kGroupNameSize + kGroupStrings * kGroupStringSize;

struct SeparatorStore {
    std::span<std::uint8_t> custom;    // the custom separator, 0-terminated
    std::span<std::uint8_t> messages;  // kMessageSlots x kMessageSlotSize
    std::span<std::uint8_t> groups;    // kSeparatorGroups x kGroupSize
};

// A 0-terminated text of a field, and writing one (cut to the field).
std::string field_text(std::span<const std::uint8_t> field);
void set_field_text(std::span<std::uint8_t> field, std::string_view text);
std::span<std::uint8_t> message_slot(const SeparatorStore& store, int slot);
std::span<std::uint8_t> group_name(const SeparatorStore& store, int group);
std::span<std::uint8_t> group_string(const SeparatorStore& store, int group, int index);

// The 16 name bytes of a separator kind (the custom one padded with 0xA0),
// or an empty vector when the custom separator is undefined.
std::vector<std::uint8_t> separator_name(const SeparatorStore& store, int kind);

// The " Insert Separator " dialog: the kind chosen is kept in the settings,
// "User" edits the custom separator. The 16 name bytes of the choice, or an
// empty vector on Esc or an undefined custom separator.
std::vector<std::uint8_t> choose_separator(ui::Ui& ui, const SeparatorStore& store);
// "The disk directory is full!" when no row is left for a separator.
void directory_full_box(ui::Ui& ui);

// What the editor works on and the services around it.
struct DirectoryEditorTarget {
    std::string path;
    formats::ImageIo& io;  // the write journal over the image file
    formats::DiskImage& image;
    formats::DiskOptions options;
    bool read_only = false;
    // Makes the writes since the last commit stick (flush and read-back
    // check), or puts the old bytes back; true when they stuck.
    std::function<bool()> commit;
    std::function<void()> roll_back;
    // The BAM editor on the same image (Alt-B).
    std::function<void()> bam_editor;
    // The " Set Blocks Free " dialog: true when the BAM counts were changed.
    std::function<bool()> set_blocks_free;
    // The panels' wildcard matching of a PETSCII name against a pattern.
    std::function<bool(std::string_view name, std::string_view pattern)> name_matches;
    // Names (PETSCII) of the tagged entries of the panel, for a group.
    std::function<std::vector<std::string>()> tagged_names;
};

// The editor on an image whose BAM has been read and checked. Returns after
// leaving; the image's BAM in memory is the one on disk.
void directory_editor(ui::Ui& ui, DirectoryEditorTarget& target, Clipboard& clipboard,
                      const SeparatorStore& store);

// The help of the editor's commands: the Emulator menu's "disk dir edit" topic.
inline constexpr int kDirectoryEditorTopic = 15;

// The editor's command table, for the check that every cell is handled and
// has help.
ui::CommandTableSummary directory_editor_commands();

}  // namespace vellum::editors
