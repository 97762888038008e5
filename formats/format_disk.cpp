/*
 * Re-formats disk and tape images in place. format_d64, format_d71 and format_d81 first read the
 * old header, then blank the data area, either by cutting the file to its header and extending it
 * back or by writing sectors. They then write a fresh BAM, a header keeping the old disk label,
 * and an empty first directory block. format_t64 empties a tape's directory. find_partition_run
 * and build_d81_partition pick a run of free tracks and lay a D81 sub-partition's system sectors
 * on it. Each function returns kNotSupported before any write when the image does not fit, and
 * kWriteFailed at the first failed write, with earlier writes left in place.
 */
#include "formats/format_disk.h"

#include <algorithm>
#include <vector>

#include "formats/bam.h"
#include "formats/new_image.h"
#include "formats/t64.h"

namespace vellum::formats {

namespace {

using Sector = std::array<std::uint8_t, kSectorSize>;

// Succeeds only when every byte was accepted.
bool write_bytes(ImageIo& io, std::uint64_t at, std::span<const std::uint8_t> bytes) {
    return io.write_at(at, bytes) == bytes.size();
}

bool write_block(ImageIo& io, const DiskImage& image, int track, int sector, const Sector& data) {
    return write_sector(io, image, track, sector, data) == 0;
}

Sector read_block(ImageIo& io, const DiskImage& image, int track, int sector) {
    SectorBuffer buffer;
    read_sector(io, image, buffer, track, sector);
    return buffer.data;
}

// Every sector and error byte zero again: cut to the header, then extended back.
bool clear_body(ImageIo& io, const DiskImage& image) {
    const std::uint64_t size = io.size();
    // When the file is shorter than its header, the cut point is clamped so the second resize
    // restores the original length.
    const std::uint64_t header = std::min<std::uint64_t>(image.header_size, size);
    return io.resize(header) == 0 && io.resize(size) == 0;
}

// Error bytes of blocks [first, first + count) set to "no error", where the file has them.
bool reset_error_bytes(ImageIo& io, const DiskImage& image, int first, int count) {
    // Images without an error-byte table need nothing. A table starting at or past the file's end
    // is left alone, and `n` clamps the run to the file's end.
    if (!image.error_bytes) {
        return true;
    }
    const std::uint64_t at = error_bytes_position(image) + static_cast<std::uint64_t>(first);
    if (at >= io.size()) {
        return true;
    }
    const std::uint64_t n =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(count), io.size() - at);
    const std::vector<std::uint8_t> ones(n, kNoErrorByte);
    return write_bytes(io, at, ones);
}

bool write_end_of_directory(ImageIo& io, const DiskImage& image, int track, int sector) {
    // Link track 0 ends the chain, and a link sector of 0xFF makes the block count as fully used
    // by the rule open_chain applies.
    const std::array<std::uint8_t, 2> link = {0x00, 0xFF};
    return write_bytes(io, sector_position(image, track, sector), link);
}

std::size_t d64_label_position(const DiskImage& image) {
    return image.forty_tracks && image.extended_dos_kind == kPrologicDos
               ? d64_header::kPrologicLabel
               : d64_header::kLabel;
}

// Tests only the last sector, sectors − 1, of the track; a count of zero or less fails outright.
bool all_blocks_valid(const DiskImage& image, int track, int sectors) {
    return sectors > 0 && is_valid_block(image, track, sectors - 1);
}

}  // namespace

FormatStatus format_d64(ImageIo& io, const DiskImage& image, const DiskOptions& options,
                        bool fill_pattern) {
    const int dir = image.directory_track;
    if (!is_d64_kind(image.type) || !all_blocks_valid(image, dir, 2)) {
        return FormatStatus::kNotSupported;
    }
    // The old header is read before anything is cleared, so its label can be carried over.
    const Sector old_header = read_block(io, image, dir, 0);
    // Without a fill pattern the whole body is zeroed. With one, every data sector gets the
    // pattern and the directory track gets zeros.
    if (!fill_pattern) {
        if (!clear_body(io, image)) {
            return FormatStatus::kWriteFailed;
        }
    } else {
        const Sector fill = fill_pattern_sector();
        const Sector zero{};
        for (int t = 1; t <= image.tracks; ++t) {
            for (int s = 0; s < image.sectors_per_track[t]; ++s) {
                // A sector outside a short file stays missing, as in the file.
                if (sector_position(image, t, s) + kSectorSize > io.size()) {
                    continue;
                }
                if (!write_block(io, image, t, s, t == dir ? zero : fill)) {
                    return FormatStatus::kWriteFailed;
                }
            }
        }
    }
    // The new header starts zeroed, then gets the link to the first directory sector, the DOS
    // version byte and the old label, copied from the position that fits the DOS variant.
    Sector header{};
    header[block::kLinkTrack] = static_cast<std::uint8_t>(dir);
    header[block::kLinkSector] = static_cast<std::uint8_t>(image.first_directory_sector);
    // ProLogic DOS keeps its own version byte, by which it is recognised.
    const bool prologic = image.forty_tracks && image.extended_dos_kind == kPrologicDos;
    header[d64_header::kDosVersion] =
        prologic ? new_d64::kPrologicDosVersion : new_d64::kDosVersion;
    const std::size_t label = d64_label_position(image);
    std::copy_n(old_header.begin() + static_cast<std::ptrdiff_t>(label), disk_label::kSize,
                header.begin() + static_cast<std::ptrdiff_t>(label));
    DiskImage fresh = image;
    // init_empty_bam works on a copy, so `image` keeps the geometry the writes use.
    init_empty_bam(fresh, options);
    // Writes go in order: header, error bytes, BAM, then the empty directory block at sector 1.
    // The first failure stops the rest.
    if (!write_block(io, image, dir, 0, header) ||
        !reset_error_bytes(io, image, 0, total_blocks(image)) ||
        write_bam(io, fresh, options) != 0 || !write_end_of_directory(io, image, dir, 1)) {
        return FormatStatus::kWriteFailed;
    }
    return FormatStatus::kDone;
}

FormatStatus format_d71(ImageIo& io, const DiskImage& image, const DiskOptions& options) {
    const int dir = image.directory_track;
    if (image.type != kContainerD71 || !all_blocks_valid(image, dir, 2)) {
        return FormatStatus::kNotSupported;
    }
    const Sector old_header = read_block(io, image, dir, 0);
    // Error bytes are reset before the BAM is written, and nothing else touches them afterwards.
    if (!clear_body(io, image) || !reset_error_bytes(io, image, 0, total_blocks(image))) {
        return FormatStatus::kWriteFailed;
    }
    DiskImage fresh = image;
    init_empty_bam(fresh, options);
    if (write_bam(io, fresh, options) != 0) {
        return FormatStatus::kWriteFailed;
    }
    // Only these four bytes and the label are written over sector 0, so the rest of that sector
    // stays as clear_body and write_bam left it.
    const std::array<std::uint8_t, 4> start = {static_cast<std::uint8_t>(dir), 1,
                                               new_d64::kDosVersion, new_d64::kDoubleSidedFlag};
    const std::uint64_t at = sector_position(image, dir, 0);
    if (!write_bytes(io, at, start) ||
        !write_bytes(io, at + d64_header::kLabel,
                     std::span(old_header).subspan(d64_header::kLabel, disk_label::kSize)) ||
        !write_end_of_directory(io, image, dir, 1)) {
        return FormatStatus::kWriteFailed;
    }
    return FormatStatus::kDone;
}

FormatStatus format_d81(ImageIo& io, const DiskImage& image, const DiskOptions& options) {
    const int dir = image.directory_track;
    const int first = image.partition_first_track;
    const int last = image.partition_last_track;
    if (image.type != kContainerD81 || first < 1 || last > image.tracks || first > last ||
        !all_blocks_valid(image, dir, d81_header::kSystemSectors)) {
        return FormatStatus::kNotSupported;
    }
    // A partition_depth of 0 means the whole disk is formatted; otherwise only tracks first to
    // last are zeroed, sector by sector.
    const bool whole = image.partition_depth == 0;
    const Sector old_header = read_block(io, image, dir, 0);
    const Sector old_bam = read_block(io, image, dir, d81_header::kBamSectorLow);
    if (whole) {
        if (!clear_body(io, image)) {
            return FormatStatus::kWriteFailed;
        }
    } else {
        const Sector zero{};
        for (int t = first; t <= last; ++t) {
            for (int s = 0; s < image.sectors_per_track[t]; ++s) {
                if (!write_block(io, image, t, s, zero)) {
                    return FormatStatus::kWriteFailed;
                }
            }
        }
    }
    // Counts the blocks from the start of `first` to the end of `last`. Example: 40 sectors per
    // track, first 1 and last 3 with blocks_before_track[1] = 0 gives 80 + 40 − 0 = 120.
    const int blocks = image.blocks_before_track[last] + image.sectors_per_track[last] -
                       image.blocks_before_track[first];
    if (!reset_error_bytes(io, image, image.blocks_before_track[first], blocks)) {
        return FormatStatus::kWriteFailed;
    }
    DiskImage fresh = image;
    init_empty_bam(fresh, options);
    if (!whole) {
        // Only the sub-directory's own tracks are its to give.
        for (int t = 1; t <= fresh.tracks; ++t) {
            if (t < first || t > last) {
                fresh.bam[static_cast<std::size_t>(t - 1)].fill(0);
            }
        }
    }
    if (write_bam(io, fresh, options) != 0) {
        return FormatStatus::kWriteFailed;
    }
    // The header links to the directory on its own track: track 40 for the
    // whole disk, the first track of a sub-directory.
    Sector header = old_header;
    header[block::kLinkTrack] = static_cast<std::uint8_t>(dir);
    header[block::kLinkSector] = new_d81::kFirstDirectorySector;
    header[d64_header::kDosVersion] = new_d81::kDosVersion;
    // The first kKeptBamBytes of the old low BAM sector are kept for both BAM sectors. The low one
    // links to the high one, and the high one ends the chain with 0/0xFF.
    std::array<std::uint8_t, new_d81::kKeptBamBytes> head{};
    std::copy_n(old_bam.begin(), head.size(), head.begin());
    head[block::kLinkTrack] = static_cast<std::uint8_t>(dir);
    head[block::kLinkSector] = d81_header::kBamSectorHigh;
    const std::uint64_t low = sector_position(image, dir, d81_header::kBamSectorLow);
    const std::uint64_t high = sector_position(image, dir, d81_header::kBamSectorHigh);
    if (!write_block(io, image, dir, 0, header) || !write_bytes(io, low, head)) {
        return FormatStatus::kWriteFailed;
    }
    head[block::kLinkTrack] = 0x00;
    head[block::kLinkSector] = 0xFF;
    if (!write_bytes(io, high, head) ||
        !write_end_of_directory(io, image, dir, new_d81::kFirstDirectorySector)) {
        return FormatStatus::kWriteFailed;
    }
    return FormatStatus::kDone;
}

// A negative slot count is rejected. The used-entry count is zeroed, then the file is cut to the
// tape header and grown back to the end of the slot table, clamped to the old size, so the slots
// are cleared and the member data dropped.
FormatStatus format_t64(ImageIo& io) {
    const TapeHeader header = read_tape_header(io);
    if (!header.present || header.slots < 0) {
        return FormatStatus::kNotSupported;
    }
    const std::uint64_t end = std::min<std::uint64_t>(t64_slot_position(header.slots), io.size());
    std::array<std::uint8_t, 2> zero{};
    if (!write_bytes(io, t64::kUsedCount, zero) || io.resize(t64::kHeaderSize) != 0 ||
        io.resize(end) != 0) {
        return FormatStatus::kWriteFailed;
    }
    return FormatStatus::kDone;
}

// Finds the longest run of wholly free tracks in the partition range. The directory track and
// tracks with no sectors break a run, and runs shorter than kMinimumPartitionTracks are ignored.
// On equal lengths the earlier run is kept, and the final close_run catches a run that reaches the
// last track. If no run qualifies, the default TrackRun is returned.
TrackRun find_partition_run(const DiskImage& image) {
    TrackRun best;
    int run_first = 0;
    int run_length = 0;
    const auto close_run = [&]() {
        if (run_length >= d81_header::kMinimumPartitionTracks && run_length > best.length) {
            best = TrackRun{run_first, run_length};
        }
        run_length = 0;
    };
    for (int t = image.partition_first_track; t <= image.partition_last_track; ++t) {
        const int sectors = image.sectors_per_track[t];
        bool all_free = t != image.directory_track && sectors > 0;
        for (int s = 0; all_free && s < sectors; ++s) {
            all_free = is_block_free(image, t, s) != 0;
        }
        if (!all_free) {
            close_run();
            continue;
        }
        if (run_length == 0) {
            run_first = t;
        }
        ++run_length;
    }
    close_run();
    return best;
}

// Zeroes every sector of the chosen tracks, then writes the header, both BAM sectors and an empty
// directory block on the first track. Nothing outside those tracks is written.
FormatStatus build_d81_partition(ImageIo& io, const DiskImage& image, int first_track, int tracks,
                                 std::string_view name, std::array<std::uint8_t, 2> id) {
    const int last = first_track + tracks - 1;
    if (image.type != kContainerD81 || tracks < d81_header::kMinimumPartitionTracks ||
        first_track < 1 || last > image.tracks) {
        return FormatStatus::kNotSupported;
    }
    const Sector zero{};
    for (int t = first_track; t <= last; ++t) {
        for (int s = 0; s < image.sectors_per_track[t]; ++s) {
            if (!write_block(io, image, t, s, zero)) {
                return FormatStatus::kWriteFailed;
            }
        }
    }
    Sector header = new_d81_header(name, id, first_track);
    Sector low = new_d81_bam_sector(d81_header::kBamSectorLow, id, first_track, first_track, last);
    Sector high =
        new_d81_bam_sector(d81_header::kBamSectorHigh, id, first_track, first_track, last);
    Sector directory{};
    directory[block::kLinkSector] = 0xFF;
    if (!write_block(io, image, first_track, 0, header) ||
        !write_block(io, image, first_track, d81_header::kBamSectorLow, low) ||
        !write_block(io, image, first_track, d81_header::kBamSectorHigh, high) ||
        !write_block(io, image, first_track, new_d81::kFirstDirectorySector, directory)) {
        return FormatStatus::kWriteFailed;
    }
    return FormatStatus::kDone;
}

}  // namespace vellum::formats
