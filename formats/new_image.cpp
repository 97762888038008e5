/*
 * Builds the complete bytes of new, empty images in memory, with no file access. build_new_image
 * picks a builder by kind. The 1541 builders (D64, X64, G64) all start from d64_sectors, which
 * lays out the sectors, applies the optional fill pattern and writes the header sector from
 * new_d64_header and an empty first directory sector. D71, D81 and D2M start from zeroed buffers
 * and place their own system sectors with block_position, while T64 and LNX are handed to their
 * format helpers. new_image_size gives the file size for each kind from the same settings and the
 * same clamps.
 */
#include "formats/new_image.h"

#include <algorithm>
#include <span>

#include "formats/c64_names.h"
#include "formats/disk_image.h"
#include "formats/gcr.h"
#include "formats/lnx.h"
#include "formats/t64.h"

namespace vellum::formats {

namespace {

// Standard track counts; D64 and G64 switch to 40 tracks through settings.forty_tracks instead.
constexpr int kD64Tracks = 35;
constexpr int kD71Tracks = 70;
constexpr int kD81Tracks = 80;

// A BAM entry of `sectors` free sectors: count, then the bitmap bytes.
void put_free_entry(std::uint8_t* entry, int sectors, std::size_t bitmap_bytes) {
    // The count byte comes first; the bitmap bytes follow from entry[1], so the entry spans 1 +
    // bitmap_bytes bytes.
    entry[0] = static_cast<std::uint8_t>(sectors);
    for (std::size_t i = 0; i < bitmap_bytes; ++i) {
        // Each bitmap byte covers eight sectors, lowest bit first. For 21 sectors and 3 bytes: i=0
        // gives 8 bits (0xFF), i=1 gives 8 (0xFF), i=2 gives 5 (0x1F). With 0 sectors every byte
        // is 0.
        const int bits = std::clamp(sectors - static_cast<int>(i) * 8, 0, 8);
        entry[1 + i] = static_cast<std::uint8_t>((1u << bits) - 1);
    }
}

void put_label(std::uint8_t* label, std::string_view name, std::array<std::uint8_t, 2> id,
               std::string_view dos_type, std::size_t size) {
    // Padding the whole label first leaves any unused name bytes and all the gaps as kPad; a name
    // longer than kNameSize is cut off.
    std::fill_n(label, size, disk_label::kPad);
    std::copy_n(name.begin(), std::min(name.size(), disk_label::kNameSize),
                label + disk_label::kName);
    label[disk_label::kId] = id[0];
    label[disk_label::kId + 1] = id[1];
    // dos_type is read at [0] and [1] without a check, so callers pass two-character types.
    label[disk_label::kDosType] = static_cast<std::uint8_t>(dos_type[0]);
    label[disk_label::kDosType + 1] = static_cast<std::uint8_t>(dos_type[1]);
}

// The first argument counts sectors, not tracks: it is the number of sectors before the track, so
// d81_position(40, 0) gives 39*40 = 1560 sectors in.
std::uint64_t block_position(int tracks_before_sectors_total, int sector) {
    return (static_cast<std::uint64_t>(tracks_before_sectors_total) +
            static_cast<std::uint64_t>(sector)) *
           kSectorSize;
}

// Block index of a track's sector 0 for a kind with zone tables.
int first_block(std::uint8_t type, int track) {
    // Counting the blocks of the tracks before `track` gives that track's sector 0 as an absolute
    // block index.
    return blocks_on_disk(type, track - 1);
}

void put_sector(std::span<std::uint8_t> out, std::uint64_t at,
                const std::array<std::uint8_t, kSectorSize>& sector) {
    // No bounds check: the caller makes sure that `at` plus one sector lies inside `out`.
    std::copy(sector.begin(), sector.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

void put_end_of_directory(std::span<std::uint8_t> out, std::uint64_t at) {
    // A link to track 0 marks the sector as the last in its chain.
    out[at + block::kLinkTrack] = 0x00;
    out[at + block::kLinkSector] = 0xFF;
}

// The sectors of a new 1541 disk (35 or 40 tracks), `before` zero bytes
// ahead of them and `after` after them.
std::vector<std::uint8_t> d64_sectors(const NewImageSettings& settings, int tracks,
                                      std::size_t before = 0, std::size_t after = 0) {
    // `out` covers only the sector area, so every position computed below is relative to it and
    // not to the `before` bytes.
    const std::size_t size =
        static_cast<std::size_t>(blocks_on_disk(kContainerD64, tracks)) * kSectorSize;
    std::vector<std::uint8_t> whole(before + size + after, 0);
    const std::span<std::uint8_t> out(whole.data() + before, size);
    // The pattern is written to every sector; then the header and first directory sectors are
    // zeroed again, because they are built from scratch below.
    if (settings.fill_pattern) {
        const auto fill = fill_pattern_sector();
        for (std::size_t at = 0; at < out.size(); at += kSectorSize) {
            std::copy(fill.begin(), fill.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        }
        const std::uint64_t dir =
            block_position(first_block(kContainerD64, new_d64::kDirectoryTrack), 0);
        // Two sectors from the directory track's sector 0 are zeroed: the header and the first
        // directory sector.
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(dir), 2 * kSectorSize, 0);
    }
    const std::uint64_t header =
        block_position(first_block(kContainerD64, new_d64::kDirectoryTrack), 0);
    put_sector(
        out, header,
        new_d64_header(settings.disk_name, settings.id, tracks == 40, settings.extended_dos));
    // One sector past the header is sector 1, the first directory sector that the header links to.
    put_end_of_directory(out, header + kSectorSize);
    return whole;
}

// The error bytes after `sectors_size` bytes of sectors, all "no error".
void set_error_bytes(std::vector<std::uint8_t>& out, std::size_t sectors_size) {
    // When the image has no error bytes the range is empty and nothing is written.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(sectors_size), out.end(), kNoErrorByte);
}

std::vector<std::uint8_t> build_d64(const NewImageSettings& settings) {
    const int tracks = settings.forty_tracks ? 40 : kD64Tracks;
    const int blocks = blocks_on_disk(kContainerD64, tracks);
    // One error byte per block is appended only when error_bytes is set; for 35 tracks that is
    // `blocks` extra bytes after the sectors.
    std::vector<std::uint8_t> out = d64_sectors(
        settings, tracks, 0, settings.error_bytes ? static_cast<std::size_t>(blocks) : 0);
    set_error_bytes(out, static_cast<std::size_t>(blocks) * kSectorSize);
    return out;
}

std::vector<std::uint8_t> build_x64(const NewImageSettings& settings) {
    // An X64 here is always a plain 35-track disk, so the 40-track and extended DOS choices are
    // dropped. Error bytes are never added, but the fill pattern is kept.
    NewImageSettings plain = settings;
    plain.forty_tracks = false;
    plain.extended_dos = 0;
    // The 64 header bytes come out zeroed from d64_sectors; only the first eight are then set.
    std::vector<std::uint8_t> out = d64_sectors(plain, kD64Tracks, x64::kHeaderSize);
    std::copy(x64::kHeaderStart.begin(), x64::kHeaderStart.end(), out.begin());
    return out;
}

std::vector<std::uint8_t> build_d71(const NewImageSettings& settings) {
    // A D71 is never given the fill pattern; its data sectors stay zero.
    std::vector<std::uint8_t> out(image_size(kContainerD71, kD71Tracks, settings.error_bytes), 0);
    const std::uint64_t header =
        block_position(first_block(kContainerD71, new_d64::kDirectoryTrack), 0);
    // Side 1 is built as a plain 35-track header and then flagged as double-sided.
    auto sector = new_d64_header(settings.disk_name, settings.id, false, 0);
    sector[d64_header::kDoubleSided] = new_d64::kDoubleSidedFlag;
    std::array<std::uint8_t, kSectorSize> side2{};
    // For side-2 tracks 36..70, each free count goes into the header sector and each bitmap goes
    // into a separate sector on the side-2 BAM track. The BAM track itself is recorded with 0 free
    // sectors.
    for (int t = 36; t <= kD71Tracks; ++t) {
        const bool bam_track = t == d64_header::kSide2BamTrack;
        const int sectors = bam_track ? 0 : sectors_on_track(kContainerD71, t);
        sector[d64_header::kSide2Counts + static_cast<std::size_t>(t - 36)] =
            static_cast<std::uint8_t>(sectors);
        // put_free_entry writes 1 + kSide2BitmapSize bytes here, so this four-byte buffer holds a
        // bitmap of up to three bytes.
        std::uint8_t entry[4];
        put_free_entry(entry, sectors, d64_header::kSide2BitmapSize);
        // The count byte is skipped, and the bitmaps are packed back to back: track 36 at offset
        // 0, track 37 at kSide2BitmapSize, and so on.
        std::copy_n(entry + 1, d64_header::kSide2BitmapSize,
                    side2.begin() + static_cast<std::ptrdiff_t>(d64_header::kSide2BitmapSize *
                                                                static_cast<std::size_t>(t - 36)));
    }
    put_sector(out, header, sector);
    put_end_of_directory(out, header + kSectorSize);
    put_sector(out, block_position(first_block(kContainerD71, d64_header::kSide2BamTrack), 0),
               side2);
    // kD71Size is the sector area, so only the appended error bytes, if any, are set.
    set_error_bytes(out, kD71Size);
    return out;
}

std::uint64_t d81_position(int track, int sector) {
    // A D81 has a fixed 40 sectors per track and needs no zone table, so its positions are plain
    // multiplication.
    return block_position((track - 1) * 40, sector);
}

std::vector<std::uint8_t> build_d81(const NewImageSettings& settings) {
    std::vector<std::uint8_t> out(image_size(kContainerD81, kD81Tracks, settings.error_bytes), 0);
    const int dir = new_d81::kDirectoryTrack;
    // Sector 0 holds the header and sectors 1 and 2 the two BAM sectors. The directory begins at
    // new_d81::kFirstDirectorySector.
    put_sector(out, d81_position(dir, 0), new_d81_header(settings.disk_name, settings.id, dir));
    for (int which = 1; which <= 2; ++which) {
        // Every track from 1 to 80 is offered as free; the header track's own sectors are taken
        // out inside new_d81_bam_sector.
        put_sector(out, d81_position(dir, which),
                   new_d81_bam_sector(which, settings.id, dir, 1, kD81Tracks));
    }
    put_end_of_directory(out, d81_position(dir, new_d81::kFirstDirectorySector));
    set_error_bytes(out, kD81Size);
    return out;
}

std::vector<std::uint8_t> build_d2m(const NewImageSettings& settings) {
    // One error byte is added per block, 81*80 = 6480 bytes, only when error_bytes is set.
    std::vector<std::uint8_t> out(d2m::kSize + (settings.error_bytes ? d2m::kBlocks : 0), 0);
    const auto at = [](int track, int sector) {
        // With 80 sectors per track, track 81 sector 5 lies (80*80 + 5) = 6405 sectors in.
        return block_position((track - 1) * d2m::kSectorsPerTrack, sector);
    };
    const std::uint64_t system = at(d2m::kSystemTrack, d2m::kSystemSector);
    // Only the series text is written to the system sector; its other bytes stay zero.
    std::copy(d2m::kSeries.begin(), d2m::kSeries.end(),
              out.begin() + static_cast<std::ptrdiff_t>(system + d2m::kSeriesText));
    // The partition directory: one sector, its first entry the system partition.
    const std::uint64_t directory = at(d2m::kSystemTrack, d2m::kPartitionDirectorySector);
    // The partition directory is a single sector, so its link ends the chain at once.
    put_end_of_directory(out, directory);
    // dir_entry offsets are taken from the sector start, which makes this the sector's first
    // entry.
    out[directory + dir_entry::kType] = d2m::kSystemPartitionType;
    // The name field is padded to its full length first, and the shorter system name is then
    // copied over its start.
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(directory + dir_entry::kName),
                dir_entry::kNameLength, dir_entry::kNamePad);
    std::copy(d2m::kSystemPartitionName.begin(), d2m::kSystemPartitionName.end(),
              out.begin() + static_cast<std::ptrdiff_t>(directory + dir_entry::kName));
    set_error_bytes(out, d2m::kSize);
    return out;
}

std::vector<std::uint8_t> build_g64(const NewImageSettings& settings) {
    const int tracks = settings.forty_tracks ? 40 : kD64Tracks;
    // The sectors come from the same builder as D64, without error bytes, and are then converted
    // into GCR tracks.
    const std::vector<std::uint8_t> sectors = d64_sectors(settings, tracks);
    GcrDisk disk;
    read_d64_level(sectors, tracks, disk);
    // The identifier is set on the GCR disk directly and marked as known, so write_g64 has it.
    disk.id1 = settings.id[0];
    disk.id2 = settings.id[1];
    disk.id_known = true;
    // Dolphin DOS marks its 40-track disks in the header's first fill byte.
    if (settings.forty_tracks && settings.extended_dos == 1) {
        disk.header_first_pad = 0x0D;
    }
    return write_g64(disk);
}

}  // namespace

// Byte 0 is kFillFirst and every other byte is kFillRest.
std::array<std::uint8_t, kSectorSize> fill_pattern_sector() {
    std::array<std::uint8_t, kSectorSize> s{};
    s.fill(kFillRest);
    s[0] = kFillFirst;
    return s;
}

std::string disk_name_from_base(std::string_view base) {
    // The base name is cut to 16 characters before the accented letters are folded.
    std::string folded(base.substr(0, std::min<std::size_t>(base.size(), disk_label::kNameSize)));
    fold_accented_letters(folded);
    std::string name;
    for (const char ch : folded) {
        char c = ch;
        // Only ASCII lower-case letters are raised; every other byte is kept except "_" and "~",
        // so "my_disk~1" becomes "MY DISK 1".
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c == '_' || c == '~') {
            c = ' ';
        }
        name += c;
    }
    return name;
}

std::array<std::uint8_t, kSectorSize> new_d64_header(std::string_view name,
                                                     std::array<std::uint8_t, 2> id,
                                                     bool forty_tracks, std::uint8_t extended_dos) {
    std::array<std::uint8_t, kSectorSize> s{};
    s[block::kLinkTrack] = new_d64::kDirectoryTrack;
    s[block::kLinkSector] = new_d64::kFirstDirectorySector;
    s[d64_header::kDosVersion] = new_d64::kDosVersion;
    // Entries are always written for tracks 1..35, with three bitmap bytes each and the free count
    // from the track's zone.
    for (int t = 1; t <= 35; ++t) {
        std::uint8_t* entry = s.data() + d64_header::kBamEntries +
                              d64_header::kBamEntrySize * static_cast<std::size_t>(t - 1);
        put_free_entry(entry, d64_zone_sectors(t), 3);
        if (t == new_d64::kDirectoryTrack) {
            // Sectors 0 and 1 hold the header and the first directory sector.
            entry[0] = static_cast<std::uint8_t>(entry[0] - 2);
            entry[1] = static_cast<std::uint8_t>(entry[1] & ~0x03);
        }
    }
    // ProLogic only counts on a 40-track disk, and then the label moves to its own offset.
    const bool prologic = forty_tracks && extended_dos == kPrologicDos;
    const std::size_t label_at = prologic ? d64_header::kPrologicLabel : d64_header::kLabel;
    put_label(s.data() + label_at, name, id, new_d64::kDosType, disk_label::kSize);
    if (forty_tracks) {
        // An extended_dos value above 2 is treated as 2 when choosing where the extra BAM entries
        // go; each extra track gets kExtendedSectors free.
        const std::size_t base = d64_header::kExtendedBam[std::min<std::size_t>(extended_dos, 2)];
        for (int k = 0; k < d64_header::kExtendedTracks; ++k) {
            put_free_entry(
                s.data() + base + d64_header::kBamEntrySize * static_cast<std::size_t>(k),
                d64_header::kExtendedSectors, 3);
        }
    }
    if (prologic) {
        // This runs after put_label, since the label write would otherwise overwrite the mark
        // placed in the label's DOS type.
        s[label_at + new_d64::kPrologicMark] = new_d64::kPrologicDosVersion;
        s[d64_header::kDosVersion] = new_d64::kPrologicDosVersion;
    }
    return s;
}

std::array<std::uint8_t, kSectorSize> new_d81_header(std::string_view name,
                                                     std::array<std::uint8_t, 2> id,
                                                     int header_track) {
    std::array<std::uint8_t, kSectorSize> s{};
    s[block::kLinkTrack] = static_cast<std::uint8_t>(header_track);
    s[block::kLinkSector] = new_d81::kFirstDirectorySector;
    s[d64_header::kDosVersion] = new_d81::kDosVersion;
    // The label size runs to the end of the header, so every byte after the DOS type is padded as
    // well.
    put_label(s.data() + d81_header::kLabel, name, id, new_d81::kDosType,
              new_d81::kHeaderSize - d81_header::kLabel);
    return s;
}

std::array<std::uint8_t, new_d81::kKeptBamBytes> new_d81_bam_head(int which,
                                                                  std::array<std::uint8_t, 2> id,
                                                                  int header_track) {
    std::array<std::uint8_t, new_d81::kKeptBamBytes> h{};
    // The low BAM sector links to the high one on the same track, and the high one ends the chain.
    if (which == d81_header::kBamSectorLow) {
        h[block::kLinkTrack] = static_cast<std::uint8_t>(header_track);
        h[block::kLinkSector] = d81_header::kBamSectorHigh;
    } else {
        h[block::kLinkTrack] = 0x00;
        h[block::kLinkSector] = 0xFF;
    }
    // The remaining bytes of the 16-byte head stay zero.
    h[2] = new_d81::kDosVersion;
    h[3] = new_d81::kBamVersion;
    h[new_d81::kBamId] = id[0];
    h[new_d81::kBamId + 1] = id[1];
    h[new_d81::kBamFlagsAt] = new_d81::kBamFlags;
    return h;
}

std::array<std::uint8_t, kSectorSize> new_d81_bam_sector(int which, std::array<std::uint8_t, 2> id,
                                                         int header_track, int free_first,
                                                         int free_last) {
    std::array<std::uint8_t, kSectorSize> s{};
    const auto head = new_d81_bam_head(which, id, header_track);
    std::copy(head.begin(), head.end(), s.begin());
    // The low sector covers tracks 1..kTracksPerBamSector and the high sector the ones after, so
    // with 40 per sector that is 1-40 and 41-80.
    const int first = which == d81_header::kBamSectorLow ? 1 : 1 + d81_header::kTracksPerBamSector;
    for (int k = 0; k < d81_header::kTracksPerBamSector; ++k) {
        const int t = first + k;
        std::uint8_t* entry = s.data() + d81_header::kBamEntries +
                              d81_header::kBamEntrySize * static_cast<std::size_t>(k);
        // Tracks outside free_first..free_last keep all-zero entries: no free sectors.
        if (t >= free_first && t <= free_last) {
            put_free_entry(entry, 40, 5);
        }
        // This applies even when the header track lies outside the free range, because it
        // overwrites the entry.
        if (t == header_track) {
            // Header, two BAM sectors, first directory sector.
            entry[0] = static_cast<std::uint8_t>(40 - d81_header::kSystemSectors);
            // 0xF0 clears bits 0-3, taking sectors 0-3 out of the free map; the other four bitmap
            // bytes mark every later sector free.
            entry[1] = 0xF0;
            std::fill_n(entry + 2, 4, 0xFF);
        }
    }
    return s;
}

std::uint64_t new_image_size(const NewImageSettings& settings) {
    switch (settings.kind) {
        case NewImageKind::kD64:
            return image_size(kContainerD64, settings.forty_tracks ? 40 : kD64Tracks,
                              settings.error_bytes);
        case NewImageKind::kX64:
            return x64::kHeaderSize + kD64Size;
        case NewImageKind::kT64:
            // The slot and block counts are clamped the same way as in build_new_image, so the
            // size matches the clamped image.
            return t64_slot_position(std::clamp(settings.t64_slots, 1, t64::kMaxSlots));
        case NewImageKind::kLnx:
            return lnx::kBlockSize * static_cast<std::uint64_t>(std::clamp(
                                         settings.lnx_blocks, 1, lnx::kMaxDirectoryBlocks));
        case NewImageKind::kD71:
            return image_size(kContainerD71, kD71Tracks, settings.error_bytes);
        case NewImageKind::kD81:
            return image_size(kContainerD81, kD81Tracks, settings.error_bytes);
        case NewImageKind::kD2m:
            return d2m::kSize + (settings.error_bytes ? d2m::kBlocks : 0);
        case NewImageKind::kG64:
            return g64::kFirstTrackAt +
                   static_cast<std::uint64_t>(settings.forty_tracks ? 40 : kD64Tracks) *
                       g64::kTrackSlot;
    }
    // This is reached only for a value that is not one of the listed kinds.
    return 0;
}

std::vector<std::uint8_t> build_new_image(const NewImageSettings& settings) {
    switch (settings.kind) {
        case NewImageKind::kD64:
            return build_d64(settings);
        case NewImageKind::kX64:
            return build_x64(settings);
        case NewImageKind::kT64:
            return new_tape_image(std::clamp(settings.t64_slots, 1, t64::kMaxSlots),
                                  settings.disk_name);
        case NewImageKind::kLnx:
            return new_lnx_image(std::clamp(settings.lnx_blocks, 1, lnx::kMaxDirectoryBlocks));
        case NewImageKind::kD71:
            return build_d71(settings);
        case NewImageKind::kD81:
            return build_d81(settings);
        case NewImageKind::kD2m:
            return build_d2m(settings);
        case NewImageKind::kG64:
            return build_g64(settings);
    }
    return {};
}

std::string_view new_image_extension(NewImageKind kind) {
    // The order must follow the NewImageKind enumerators, because the kind's numeric value is used
    // as the index.
    static constexpr std::array<std::string_view, kNewImageKinds> kExtensions = {
        "d64", "x64", "t64", "lnx", "d71", "d81", "d2m", "g64"};
    return kExtensions[static_cast<std::size_t>(kind)];
}

}  // namespace vellum::formats
