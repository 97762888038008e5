/*
 * Lists and edits T64 tape images: a header, a directory of 32-byte slots, then the file data each
 * used slot points to by offset. read_directory loads the header and as many whole slots as the
 * file holds, and every listing, lookup and edit starts from it. Deletion and directory growth
 * read one image and write a fresh one through append_bytes and append_range, shifting the stored
 * data offsets. TapeAppender instead adds a file in place, appending data at the end and writing
 * its slot and the used count only in finish, with abandon truncating back on failure.
 */
#include "formats/t64.h"

#include <algorithm>
#include <array>

#include "formats/archive_messages.h"
#include "formats/cbm_layout.h"
#include "formats/rewrite.h"
#include "platform/cp437.h"

namespace vellum::formats {
namespace {

using Slot = std::array<std::uint8_t, t64::kSlotSize>;

// Little-endian read; the caller must keep offset + 3 inside the span.
std::uint32_t le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void put_le32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

// A slot counts as free only when all its bytes are zero; a slot with any byte set, even without a
// name, lists as a file.
bool is_free(std::span<const std::uint8_t> slot) {
    return std::all_of(slot.begin(), slot.end(), [](std::uint8_t b) { return b == 0; });
}

// Only trailing pad bytes are removed; pad bytes inside the name stay.
std::string trimmed_name(std::span<const std::uint8_t> bytes) {
    std::string name(bytes.begin(), bytes.end());
    while (!name.empty() && name.back() == static_cast<char>(t64::kPad)) {
        name.pop_back();
    }
    return name;
}

std::string slot_name(std::span<const std::uint8_t> slot) {
    return trimmed_name(slot.subspan(t64_slot::kName, t64_slot::kNameSize));
}

// The directory as far as the file holds whole slots: slot count and bytes.
struct Directory {
    TapeHeader header;
    std::vector<std::uint8_t> bytes;  // slots_in_file x 32
    // Whole slots actually read: at most the header's count and the caller's limit, and fewer when
    // the file or the read is short.
    int slots_in_file = 0;
    std::uint64_t data_start = 0;  // end of the declared directory
    std::span<std::uint8_t> slot(int i) {
        return std::span(bytes).subspan(static_cast<std::size_t>(i) * t64::kSlotSize,
                                        t64::kSlotSize);
    }
};

Directory read_directory(ImageIo& io, int limit) {
    Directory dir;
    dir.header = read_tape_header(io);
    if (!dir.header.present) {
        return dir;
    }
    // A present header means the size reaches the header, so this subtraction cannot wrap.
    const std::uint64_t fit = (io.size() - t64::kHeaderSize) / t64::kSlotSize;
    dir.slots_in_file = static_cast<int>(std::min<std::uint64_t>(
        {fit, static_cast<std::uint64_t>(dir.header.slots), static_cast<std::uint64_t>(limit)}));
    dir.bytes.resize(static_cast<std::size_t>(dir.slots_in_file) * t64::kSlotSize);
    // A short read lowers the count to the whole slots that arrived.
    dir.slots_in_file = static_cast<int>(io.read_at(t64::kHeaderSize, dir.bytes) / t64::kSlotSize);
    // Uses the declared slot count, so an offset below this point lies inside the directory even
    // when fewer slots were read.
    dir.data_start = t64_slot_position(dir.header.slots);
    return dir;
}

// The host base name with every letter a plain PETSCII letter, whatever its
// case and the display setting: "games.t64" never lists as graphics.
std::string fallback_name(std::string_view base_name) {
    std::string name = platform::utf8_to_cp437(base_name);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (name.size() > t64_slot::kNameSize) {
        name.resize(t64_slot::kNameSize);
    }
    return name;
}

}  // namespace

TapeHeader read_tape_header(ImageIo& io) {
    TapeHeader header;
    std::array<std::uint8_t, t64::kHeaderSize> bytes{};
    if (io.size() < t64::kHeaderSize || io.read_at(0, bytes) != bytes.size()) {
        return header;
    }
    header.present = true;
    header.slots = le16(bytes, t64::kSlotCount);
    header.used = le16(bytes, t64::kUsedCount);
    header.name = trimmed_name(
        std::span<const std::uint8_t>(bytes).subspan(t64::kTapeName, t64::kTapeNameSize));
    return header;
}

void read_tape(ImageIo& io, std::string_view base_name, TapeListing& listing) {
    listing = TapeListing{};
    listing.rows.push_back(parent_entry());
    const TapeHeader header = read_tape_header(io);
    if (!header.present) {
        return;
    }
    listing.label = header.name;
    listing.slots = header.slots;
    // Taken from the header's counts and clamped at zero when used exceeds slots; it can differ
    // from the all-zero slots count_free_slots finds.
    listing.free_count = static_cast<std::uint32_t>(std::max(header.slots - header.used, 0));
    // Flagged, yet the listing still reads up to kMaxSlots slots.
    if (header.slots > t64::kMaxSlots) {
        listing.too_many = true;
    }
    Directory dir = read_directory(io, t64::kMaxSlots);
    for (int i = 0; i < dir.slots_in_file; ++i) {
        const auto slot = dir.slot(i);
        if (is_free(slot)) {
            continue;
        }
        PanelEntry row;
        // Entry types above kNormalEntry list as FRZ and the rest as PRG, whatever the slot's file
        // type byte.
        const std::uint8_t entry_type = slot[t64_slot::kEntryType];
        set_field(row.type_text, entry_type > t64::kNormalEntry ? "FRZ" : "PRG");
        row.entry_type = entry_type;
        // The start address is kept in sector (low byte) and track (high byte); tape_member_reader
        // rebuilds the two bytes from there.
        row.sector = slot[t64_slot::kStartAddress];
        row.track = slot[t64_slot::kStartAddress + 1];
        row.offset = le32(slot, t64_slot::kDataOffset);
        std::string name = slot_name(slot);
        // An empty slot name or the literal FILE falls back to the host base name.
        if (name.empty() || name == "FILE") {
            name = fallback_name(base_name);
        }
        set_field(row.name, name);
        listing.rows.push_back(row);
    }
    // Sorted by data offset behind the parent row, so each row's successor marks where its data
    // ends; stable keeps equal offsets in directory order.
    std::stable_sort(listing.rows.begin() + 1, listing.rows.end(),
                     [](const PanelEntry& a, const PanelEntry& b) { return a.offset < b.offset; });
    const std::uint64_t length = io.size();
    for (std::size_t i = 1; i < listing.rows.size(); ++i) {
        PanelEntry& row = listing.rows[i];
        // A file of only its start address may end the image.
        if (row.offset < dir.data_start || row.offset > length) {
            row.size = 0;
            continue;
        }
        const std::uint64_t next = i + 1 < listing.rows.size()
                                       ? std::min<std::uint64_t>(listing.rows[i + 1].offset, length)
                                       : length;
        // The 2 counts the start address, held in the slot and not in the data: offset 0x400 with
        // the next file at 0x500 gives 258. Rows sharing an offset get size 2, except the last of
        // them.
        row.size = next - row.offset + 2;
    }
}

int count_free_slots(ImageIo& io) {
    // Limit 0xFFFF, so every slot in the file counts, even past kMaxSlots.
    Directory dir = read_directory(io, 0xFFFF);
    int free = 0;
    for (int i = 0; i < dir.slots_in_file; ++i) {
        free += is_free(dir.slot(i)) ? 1 : 0;
    }
    return free;
}

// Byte position of the first all-zero slot within kMaxSlots, or 0 when there is none, which
// TapeAppender::begin tests for.
std::uint64_t find_free_slot(ImageIo& io) {
    Directory dir = read_directory(io, t64::kMaxSlots);
    for (int i = 0; i < dir.slots_in_file; ++i) {
        if (is_free(dir.slot(i))) {
            return t64_slot_position(i);
        }
    }
    return 0;
}

// Among used slots with this data offset, one whose name matches wins and an empty name takes the
// first; with no name match the first offset match is returned, and 0 when no slot has the offset.
std::uint64_t find_slot_by_offset(ImageIo& io, std::uint32_t data_offset, std::string_view name) {
    Directory dir = read_directory(io, 0xFFFF);
    std::uint64_t first = 0;
    for (int i = 0; i < dir.slots_in_file; ++i) {
        const auto slot = dir.slot(i);
        if (is_free(slot) || le32(slot, t64_slot::kDataOffset) != data_offset) {
            continue;
        }
        if (name.empty() || slot_name(slot) == name) {
            return t64_slot_position(i);
        }
        if (first == 0) {
            first = t64_slot_position(i);
        }
    }
    return first;
}

std::vector<std::uint8_t> new_tape_image(int slots, std::string_view name) {
    // Clamped so a zero or negative count still gives one slot and no image exceeds kMaxSlots.
    slots = std::clamp(slots, 1, t64::kMaxSlots);
    // Zero-filled up to the end of the directory, so the used count stays 0 and every slot is
    // free.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(t64_slot_position(slots)), 0);
    std::copy(t64::kNewDescription.begin(), t64::kNewDescription.end(), bytes.begin());
    put_le16(bytes, t64::kVersion, t64::kNewVersion);
    put_le16(bytes, t64::kSlotCount, static_cast<std::uint32_t>(slots));
    const auto field = tape_name_field(name.empty() ? t64::kDefaultTapeName : name);
    std::copy(field.begin(), field.end(), bytes.begin() + t64::kTapeName);
    return bytes;
}

std::array<std::uint8_t, t64::kTapeNameSize> tape_name_field(std::string_view name) {
    std::array<std::uint8_t, t64::kTapeNameSize> field{};
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Longer names are cut to the field; shorter ones are padded with kPad, the byte
        // trimmed_name strips.
        field[i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : t64::kPad;
    }
    return field;
}

bool write_tape_name(ImageIo& io, std::string_view name) {
    if (!read_tape_header(io).present) {
        return false;
    }
    const auto field = tape_name_field(name);
    // Written in place, only when a header was read; true only if the whole field was written.
    return io.write_at(t64::kTapeName, field) == field.size();
}

TapeEdit delete_tape_file(ImageIo& in, ImageIo& out, std::uint32_t data_offset,
                          std::string_view name, Prompter& prompter) {
    Directory dir = read_directory(in, 0xFFFF);
    int victim = -1;
    for (int i = 0; i < dir.slots_in_file; ++i) {
        const auto slot = dir.slot(i);
        if (is_free(slot) || le32(slot, t64_slot::kDataOffset) != data_offset) {
            continue;
        }
        // The first slot with the offset is taken, then replaced by a later one whose name matches
        // when the current choice's name does not.
        if (victim < 0 ||
            (!name.empty() && slot_name(slot) == name && slot_name(dir.slot(victim)) != name)) {
            victim = i;
        }
    }
    if (victim < 0) {
        return TapeEdit::kNotFound;
    }
    const std::uint64_t length = in.size();
    // The file's own bytes: up to the nearest data of another file, or the end.
    std::uint64_t gap = 0;
    // An offset inside the directory or past the end has no bytes of its own: gap stays 0 and only
    // the slot goes.
    if (data_offset >= dir.data_start && data_offset < length) {
        std::uint64_t next = length;
        for (int i = 0; i < dir.slots_in_file; ++i) {
            const auto slot = dir.slot(i);
            const std::uint32_t offset = le32(slot, t64_slot::kDataOffset);
            // Another slot at the same offset gives a gap of 0, so shared data is kept. Data at
            // 1000 with the next file at 1300 gives a gap of 300, and that file's offset becomes
            // 1000.
            if (i != victim && !is_free(slot) && offset >= data_offset) {
                next = std::min<std::uint64_t>(next, offset);
            }
        }
        gap = next - data_offset;
    }
    std::array<std::uint8_t, t64::kHeaderSize> header{};
    in.read_at(0, header);
    // The used count drops by one, never below zero; the header's other bytes are copied as read.
    put_le16(header, t64::kUsedCount, static_cast<std::uint32_t>(std::max(dir.header.used - 1, 0)));
    std::vector<std::uint8_t> slots;
    slots.reserve(dir.bytes.size());
    for (int i = 0; i < dir.slots_in_file; ++i) {
        if (i == victim) {
            continue;
        }
        auto slot = dir.slot(i);
        const std::uint32_t offset = le32(slot, t64_slot::kDataOffset);
        if (!is_free(slot) && offset > data_offset && gap > 0) {
            put_le32(slot, t64_slot::kDataOffset, static_cast<std::uint32_t>(offset - gap));
        }
        slots.insert(slots.end(), slot.begin(), slot.end());
    }
    // Padded back to the directory's byte size, so the removed slot comes back as a free one at
    // the end and the data start does not move.
    slots.resize(dir.bytes.size(), 0);
    RewriteProgress progress{prompter, "", "", length, 0};
    // The end of the directory as read, by slots_in_file, is where the data copy begins.
    const std::uint64_t directory_end = t64_slot_position(dir.slots_in_file);
    // The output is rebuilt as header, slots, the data before the victim, then everything after
    // its gap; the chain stops at the first failure.
    const bool ok =
        out.resize(0) == 0 && append_bytes(out, header) == 0 && append_bytes(out, slots) == 0 &&
        append_range(in, directory_end,
                     data_offset > directory_end ? data_offset - directory_end : 0, out,
                     &progress) == 0 &&
        append_range(
            in, std::max<std::uint64_t>(data_offset + gap, directory_end),
            length - std::min(length, std::max<std::uint64_t>(data_offset + gap, directory_end)),
            out, &progress) == 0;
    progress.close();
    return ok ? TapeEdit::kDone : TapeEdit::kWriteFailed;
}

TapeEdit expand_tape_directory(ImageIo& in, ImageIo& out, int files_to_add,
                               const TapeOptions& options, Prompter& prompter) {
    Directory dir = read_directory(in, 0xFFFF);
    // No header, or a declared directory longer than the file, leaves nothing to expand.
    if (!dir.header.present || dir.data_start > in.size()) {
        return TapeEdit::kNotFound;
    }
    // The slots the writer will find, not the header's count.
    const int free = count_free_slots(in);
    if (free >= files_to_add) {
        return TapeEdit::kNothingToDo;
    }
    // Refused when the declared count plus the new files would reach kMaxSlots.
    if (dir.header.slots + files_to_add >= t64::kMaxSlots) {
        return TapeEdit::kTooMany;
    }
    // Grows by the shortfall plus the configured spare slots, capped at kMaxSlots. With
    // directory_size 4, 3 files to add and 1 free slot, growth is 6 and the data moves 192 bytes.
    const int growth = std::min(std::max(options.directory_size, 0) + (files_to_add - free),
                                t64::kMaxSlots - dir.header.slots);
    const std::uint32_t shift = static_cast<std::uint32_t>(growth) * t64::kSlotSize;
    std::array<std::uint8_t, t64::kHeaderSize> header{};
    in.read_at(0, header);
    put_le16(header, t64::kSlotCount, static_cast<std::uint32_t>(dir.header.slots + growth));
    for (int i = 0; i < dir.slots_in_file; ++i) {
        auto slot = dir.slot(i);
        const std::uint32_t offset = le32(slot, t64_slot::kDataOffset);
        // Free slots hold offset 0 and keep it; used offsets move past the new slots.
        if (offset != 0) {
            put_le32(slot, t64_slot::kDataOffset, offset + shift);
        }
    }
    const std::uint64_t length = in.size();
    RewriteProgress progress{prompter, kExpandTitle, kExpandingTapeText, length - dir.data_start,
                             0};
    // The new slots go in as zero bytes, which is_free reads as free, between the old slots and
    // the data copied from data_start.
    const bool ok = out.resize(0) == 0 && append_bytes(out, header) == 0 &&
                    append_bytes(out, dir.bytes) == 0 && append_zeros(out, shift) == 0 &&
                    append_range(in, dir.data_start, length - dir.data_start, out, &progress) == 0;
    progress.close();
    return ok ? TapeEdit::kDone : TapeEdit::kWriteFailed;
}

RangeReader tape_member_reader(ImageIo& io, const PanelEntry& row) {
    const std::array<std::uint8_t, 2> address = {row.sector, row.track};
    // The two address bytes come from the row, not the image, and size less 2 is the data stored
    // at the offset; a size under 2 gives an empty range.
    return RangeReader(io, row.offset, row.size >= 2 ? row.size - 2 : 0, address);
}

TapeAppender::Begin TapeAppender::begin(std::string_view name, std::uint8_t file_type,
                                        std::uint8_t entry_type) {
    // Any unfinished append is rolled back before a new one starts.
    abandon();
    if (!io_.writable()) {
        return Begin::kFailed;
    }
    slot_ = find_free_slot(io_);
    if (slot_ == 0) {
        // With no free slot, kNoFreeSlot is returned only when the header reads; otherwise the
        // image is not a tape.
        return read_tape_header(io_).present ? Begin::kNoFreeSlot : Begin::kFailed;
    }
    start_length_ = io_.size();
    // The data offset field holds 32 bits, so the data must begin below 4 GiB.
    if (start_length_ > 0xFFFFFFFFu) {
        return Begin::kFailed;
    }
    entry_.fill(0);
    entry_[t64_slot::kEntryType] = entry_type;
    entry_[t64_slot::kFileType] = file_type;
    // The data goes at the current end of the image.
    put_le32(entry_, t64_slot::kDataOffset, static_cast<std::uint32_t>(start_length_));
    for (std::size_t i = 0; i < t64_slot::kNameSize; ++i) {
        entry_[t64_slot::kName + i] =
            i < name.size() ? static_cast<std::uint8_t>(name[i]) : t64::kPad;
    }
    data_bytes_ = 0;
    address_bytes_ = 0;
    active_ = true;
    return Begin::kStarted;
}

bool TapeAppender::write(std::span<const std::uint8_t> bytes) {
    if (!active_) {
        return false;
    }
    // The first two bytes are the start address; they go into the slot, not the image, and may
    // arrive split over several calls.
    while (address_bytes_ < 2 && !bytes.empty()) {
        address_[static_cast<std::size_t>(address_bytes_++)] = bytes.front();
        bytes = bytes.subspan(1);
    }
    // A failed append truncates the image back and ends the append, so later writes return false.
    if (append_bytes(io_, bytes) != 0) {
        abandon();
        return false;
    }
    data_bytes_ += bytes.size();
    return true;
}

TapeAppender::Finish TapeAppender::finish() {
    if (!active_) {
        return Finish::kFailed;
    }
    // Fewer than two bytes means no start address; the appended data is removed.
    if (address_bytes_ < 2) {
        abandon();
        return Finish::kTooShort;
    }
    const std::uint32_t start = le16(address_, 0);
    put_le16(entry_, t64_slot::kStartAddress, start);
    // Start 0x0801 with 1000 data bytes gives 0x0BE9; the end is capped at 0xFFFF.
    const std::uint64_t end = std::min<std::uint64_t>(start + data_bytes_, 0xFFFF);
    put_le16(
        entry_, t64_slot::kEndAddress,
        entry_[t64_slot::kEntryType] > t64::kNormalEntry ? 0 : static_cast<std::uint32_t>(end));
    std::array<std::uint8_t, 2> used{};
    const bool read_used = io_.read_at(t64::kUsedCount, used) == used.size();
    // The used count read from the image plus one, capped at 0xFFFF.
    const std::uint32_t count = std::min<std::uint32_t>(le16(used, 0) + 1u, 0xFFFF);
    // The slot is written before the used count, so a failed count write can clear the slot again
    // below.
    if (!read_used || io_.write_at(slot_, entry_) != entry_.size()) {
        abandon();
        return Finish::kFailed;
    }
    put_le16(used, 0, count);
    if (io_.write_at(t64::kUsedCount, used) != used.size()) {
        const Slot empty{};
        // Zeroing the slot makes it free again; abandon then truncates the data.
        io_.write_at(slot_, empty);
        abandon();
        return Finish::kFailed;
    }
    active_ = false;
    return Finish::kDone;
}

void TapeAppender::abandon() {
    if (active_) {
        // Truncates to the size before begin, dropping any data appended since; does nothing when
        // no append is active.
        io_.resize(start_length_);
        active_ = false;
    }
}

}  // namespace vellum::formats
