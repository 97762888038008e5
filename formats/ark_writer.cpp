/*
 * Builds an ARK archive in an ImageIo. create sizes the file for a directory of the planned files
 * and writes the count byte. begin_file and write buffer one file in memory, and finish_ark_entry
 * pads it to whole blocks, appends it with an optional side-sector block and stores its entry.
 * close rewrites the directory compactly for the files actually written, moving data down if the
 * directory shrank. Calls run create, then begin_file, write and finish_ark_entry per file, then
 * close or cancel.
 */
#include "formats/ark_writer.h"

#include <algorithm>

#include "formats/cbm_layout.h"
#include "formats/lnx.h"

namespace vellum::formats {

// For REL, side_blocks is the data blocks divided by kDataBlocksPerSideSector, rounded up. One
// block more than a side sector covers gives 2 side blocks, with side_last equal to
// kSideFirstPairLast + 2.
ArkEntryLayout ark_entry_layout(std::uint64_t size, bool rel) {
    ArkEntryLayout l;
    const LnxBlocks b = lnx_blocks_for_size(size);
    l.data_blocks = b.blocks;
    l.last = b.last;
    if (rel && b.blocks > 0) {
        const std::uint64_t per = ark::kDataBlocksPerSideSector;
        l.side_blocks = static_cast<std::uint32_t>((b.blocks + per - 1) / per);
        // Two bytes per data block of the last side sector after its header;
        // a full last one counts as none, as the other ARK tools expect.
        l.side_last = static_cast<std::uint8_t>(ark::kSideFirstPairLast + 2 * (b.blocks % per));
    }
    return l;
}

// The count is checked before use. The file is then sized to hold the directory for every planned
// file, the count goes to byte 0 and entries_ is cleared, so a new run can start here.
ArkStatus ArkWriter::create(int files) {
    if (files > ark::kMaxFiles) {
        return ArkStatus::kTooManyFiles;
    }
    if (files < 1) {
        return ArkStatus::kNoFile;
    }
    files_ = files;
    const std::uint64_t start = ark::data_start(static_cast<std::uint64_t>(files));
    if (io_.resize(start) != 0) {
        return ArkStatus::kWriteFailed;
    }
    const std::array<std::uint8_t, 1> count = {static_cast<std::uint8_t>(files)};
    if (io_.write_at(0, count) != 1) {
        return ArkStatus::kWriteFailed;
    }
    created_ = true;
    entries_.clear();
    return ArkStatus::kOk;
}

ArkStatus ArkWriter::begin_file(const ArkFileInfo& info) {
    if (!created_) {
        return ArkStatus::kNoFile;
    }
    info_ = info;
    data_.clear();
    in_file_ = true;
    return ArkStatus::kOk;
}

ArkStatus ArkWriter::write(std::span<const std::uint8_t> bytes) {
    if (!in_file_) {
        return ArkStatus::kNoFile;
    }
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return ArkStatus::kOk;
}

void ArkWriter::abandon_file() {
    in_file_ = false;
    data_.clear();
}

// Appends at the current end; on failure it cuts the file back so none of the bytes remain.
ArkStatus ArkWriter::append(std::span<const std::uint8_t> bytes) {
    const std::uint64_t at = io_.size();
    if (io_.resize(at + bytes.size()) != 0 || io_.write_at(at, bytes) != bytes.size()) {
        io_.resize(at);
        return ArkStatus::kWriteFailed;
    }
    return ArkStatus::kOk;
}

// The data is zero-padded to whole blocks. For REL one side-sector block follows, holding the last
// side sector's number and the record length. The entry's block count includes every counted side
// block, though only one is stored. With separate, each entry goes to byte 1; otherwise slot n
// starts at 1 + (n - 1) * kEntrySize. A failed entry write cuts the appended data off again.
ArkStatus ArkWriter::finish_ark_entry(int entry_number, bool separate) {
    if (!in_file_ || entry_number < 1 || entry_number > files_) {
        return ArkStatus::kNoFile;
    }
    in_file_ = false;
    const bool rel = (info_.type & dir_entry::kFileTypeMask) == kFileTypeRel;
    const ArkEntryLayout l = ark_entry_layout(data_.size(), rel);
    data_.resize(static_cast<std::size_t>(l.data_blocks) * ark::kBlockSize, 0);
    if (l.side_blocks > 0) {
        std::array<std::uint8_t, ark::kBlockSize> side{};
        side[ark::kSideNumber] = static_cast<std::uint8_t>(l.side_blocks - 1);
        side[ark::kSideRecordLength] = info_.record_length;
        data_.insert(data_.end(), side.begin(), side.end());
    }
    const std::uint64_t before = io_.size();
    if (append(data_) != ArkStatus::kOk) {
        return ArkStatus::kWriteFailed;
    }
    std::array<std::uint8_t, ark::kEntrySize> e{};
    e[ark::kType] = info_.type;
    e[ark::kLast] = static_cast<std::uint8_t>(l.last);
    for (std::size_t i = 0; i < ark::kNameSize; ++i) {
        e[ark::kName + i] =
            i < info_.name.size() ? static_cast<std::uint8_t>(info_.name[i]) : dir_entry::kNamePad;
    }
    e[ark::kRecordLength] = rel ? info_.record_length : 0;
    e[ark::kSideCount] = static_cast<std::uint8_t>(l.side_blocks);
    e[ark::kSideLast] = l.side_last;
    put_le16(e, ark::kBlocks, l.data_blocks + l.side_blocks);
    const std::uint64_t at =
        separate ? 1 : 1 + static_cast<std::uint64_t>(entry_number - 1) * ark::kEntrySize;
    if (io_.write_at(at, e) != e.size()) {
        io_.resize(before);
        return ArkStatus::kWriteFailed;
    }
    entries_.push_back(e);
    data_.clear();
    return ArkStatus::kOk;
}

// Planned 10 and wrote 3: if data_start(3) is below data_start(10), the data is copied down in 64
// KiB chunks, front to back. This works because the destination lies below the source. The file
// then shrinks by the gap, and the directory is rewritten from entries_.
ArkStatus ArkWriter::close() {
    if (!created_) {
        return ArkStatus::kNoFile;
    }
    abandon_file();
    created_ = false;
    const int written = static_cast<int>(entries_.size());
    if (written == 0) {
        io_.resize(0);
        return ArkStatus::kOk;
    }
    const std::uint64_t old_start = ark::data_start(static_cast<std::uint64_t>(files_));
    const std::uint64_t new_start = ark::data_start(static_cast<std::uint64_t>(written));
    const std::uint64_t end = io_.size();
    if (new_start < old_start) {
        std::vector<std::uint8_t> chunk(64 * 1024);
        for (std::uint64_t from = old_start; from < end;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - from));
            const std::span<std::uint8_t> part(chunk.data(), n);
            if (io_.read_at(from, part) != n ||
                io_.write_at(new_start + (from - old_start), part) != n) {
                return ArkStatus::kWriteFailed;
            }
            from += n;
        }
        if (io_.resize(end - (old_start - new_start)) != 0) {
            return ArkStatus::kWriteFailed;
        }
    }
    // The directory again, compact and in data order.
    std::vector<std::uint8_t> directory(static_cast<std::size_t>(new_start), 0);
    directory[0] = static_cast<std::uint8_t>(written);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::copy(entries_[i].begin(), entries_[i].end(),
                  directory.begin() + 1 + static_cast<std::ptrdiff_t>(i * ark::kEntrySize));
    }
    if (io_.write_at(0, directory) != directory.size()) {
        return ArkStatus::kWriteFailed;
    }
    return ArkStatus::kOk;
}

// Drops finished entries too and truncates the file to nothing; there is no status to report.
void ArkWriter::cancel() {
    abandon_file();
    created_ = false;
    entries_.clear();
    io_.resize(0);
}

}  // namespace vellum::formats
