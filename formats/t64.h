#pragma once
// T64 tape images: a 64-byte header, a central directory of 32-byte slots,
// then the files' data (each file without its two-byte start address, which
// the slot holds). Listing, finding slots, deleting, growing the directory,
// appending files, and the layout of a new image.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/c64_names.h"
#include "formats/image_io.h"
#include "formats/member_reader.h"
#include "formats/panel_entry.h"
#include "formats/prompter.h"

namespace vellum::formats {

namespace t64 {
inline constexpr std::size_t kDescription = 0x00;
inline constexpr std::size_t kDescriptionSize = 32;
inline constexpr std::size_t kVersion = 0x20;
inline constexpr std::size_t kSlotCount = 0x22;
inline constexpr std::size_t kUsedCount = 0x24;
inline constexpr std::size_t kTapeName = 0x28;
inline constexpr std::size_t kTapeNameSize = 24;
inline constexpr std::size_t kHeaderSize = 0x40;
inline constexpr std::size_t kSlotSize = 32;
inline constexpr std::uint16_t kNewVersion = 0x0100;
inline constexpr std::uint8_t kPad = 0x20;
// The description of new images: text, CR LF, text, end-of-file mark, dots.
inline constexpr std::string_view kNewDescription =
    "C64S tape file\r\nDemo tape\x1A"
    "......";
inline constexpr std::string_view kDefaultTapeName = "DEMO TAPE";
// Most slots listed, and most slots an image is given or grown to.
inline constexpr int kMaxSlots = 799;
inline constexpr int kDefaultDirectorySize = 30;
inline constexpr std::uint8_t kNormalEntry = 1;
}  // namespace t64

// Offsets within one directory slot.
namespace t64_slot {
inline constexpr std::size_t kEntryType = 0x00;
inline constexpr std::size_t kFileType = 0x01;
inline constexpr std::size_t kStartAddress = 0x02;
inline constexpr std::size_t kEndAddress = 0x04;
inline constexpr std::size_t kDataOffset = 0x08;
inline constexpr std::size_t kName = 0x10;
inline constexpr std::size_t kNameSize = 16;
}  // namespace t64_slot

inline constexpr std::uint64_t t64_slot_position(int slot) {
    return t64::kHeaderSize + static_cast<std::uint64_t>(slot) * t64::kSlotSize;
}

// The settings the tape writers follow.
struct TapeOptions {
    int directory_size = t64::kDefaultDirectorySize;  // "T64 directory size:"
    bool auto_expand = false;                         // "Auto-expand T64 dir."
};

// The header fields read as they stand.
struct TapeHeader {
    bool present = false;  // the file holds the whole 64-byte header
    int slots = 0;
    int used = 0;
    std::string name;  // PETSCII, trailing spaces removed
};
TapeHeader read_tape_header(ImageIo& io);

struct TapeListing {
    std::vector<PanelEntry> rows;  // ".." first, then the files by data offset
    std::string label;
    std::uint32_t free_count = 0;  // slots - used, never below 0
    int slots = 0;
    bool too_many = false;  // 800 slots or more: the first 799 were read
};

// read tape: `base_name` is the image's host base name without extension,
// in plain PETSCII letters, for files named "FILE" or nothing. A directory
// past 799 slots is read that far and marked too_many.
void read_tape(ImageIo& io, std::string_view base_name, TapeListing& listing);

// Free slots (all 32 bytes 0) among the slots inside the file.
int count_free_slots(ImageIo& io);

// File offset of the first free slot (all 32 bytes 0) among the slots inside
// the file, or 0.
std::uint64_t find_free_slot(ImageIo& io);
// File offset of the first used slot with this data offset (and, when given,
// this name), or 0.
std::uint64_t find_slot_by_offset(ImageIo& io, std::uint32_t data_offset,
                                  std::string_view name = {});

// The bytes of a new, empty image: `slots` free slots (1-799), the tape name
// padded with spaces ("DEMO TAPE" when empty).
std::vector<std::uint8_t> new_tape_image(int slots, std::string_view name);

// The 24 bytes of the tape name: cut, padded with spaces.
std::array<std::uint8_t, t64::kTapeNameSize> tape_name_field(std::string_view name);
// Writes the tape name into the header of an existing image; false when the
// file holds no whole header or the write fails.
bool write_tape_name(ImageIo& io, std::string_view name);

enum class TapeEdit {
    kDone,
    kNothingToDo,  // expansion: the free slots suffice
    kNotFound,     // delete: no slot with that data offset
    kTooMany,      // expansion: slots + files to add would reach 799
    kWriteFailed,  // the output could not be written
};

// Writes into `out` (empty, growing) the image `in` without the file whose
// data starts at `data_offset` (the slot carrying `name` when several share
// the offset). Only that file's own bytes leave: up to the next file's data
// or the end of the file, and nothing when another file shares the offset
// or the offset lies outside the data.
TapeEdit delete_tape_file(ImageIo& in, ImageIo& out, std::uint32_t data_offset,
                          std::string_view name, Prompter& prompter);

// Writes into `out` the image `in` with enough slots for `files_to_add` more
// files: grown by the directory-size setting plus the shortfall, to at most
// 799 slots.
TapeEdit expand_tape_directory(ImageIo& in, ImageIo& out, int files_to_add,
                               const TapeOptions& options, Prompter& prompter);

// The stream of a listed tape file: its start address, then the data.
RangeReader tape_member_reader(ImageIo& io, const PanelEntry& row);

// Appends one file to an image opened for update. The data goes to the end of
// the file; the slot and the used count are written only when the file is
// complete, so an abandoned or failed file leaves the image as it was.
class TapeAppender {
  public:
    enum class Begin { kStarted, kNoFreeSlot, kFailed };
    enum class Finish {
        kDone,
        kTooShort,  // fewer than the two bytes of a start address
        kFailed,    // no file begun, or the image could not be written
    };

    explicit TapeAppender(ImageIo& io) : io_(io) {}
    ~TapeAppender() { abandon(); }
    TapeAppender(const TapeAppender&) = delete;
    TapeAppender& operator=(const TapeAppender&) = delete;

    // `name` in PETSCII (cut to 16), `file_type` the C64 type byte (0x82 PRG),
    // `entry_type` 1 or a snapshot's type.
    Begin begin(std::string_view name, std::uint8_t file_type,
                std::uint8_t entry_type = t64::kNormalEntry);
    // The file's bytes in order; the first two are its start address. False
    // when the image cannot be written (the file is then abandoned).
    bool write(std::span<const std::uint8_t> bytes);
    // The slot and used count written; else the file is abandoned.
    Finish finish();
    // Cuts the image back to its length before this file.
    void abandon();
    bool active() const { return active_; }

  private:
    ImageIo& io_;
    bool active_ = false;
    std::uint64_t slot_ = 0;
    std::uint64_t start_length_ = 0;
    std::uint64_t data_bytes_ = 0;
    int address_bytes_ = 0;
    std::array<std::uint8_t, 2> address_{};
    std::array<std::uint8_t, t64::kSlotSize> entry_{};
};

}  // namespace vellum::formats
