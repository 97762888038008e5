/*
 * Keeps each track's BAM entry in image.bam as a count byte followed by bitmap bytes, where a set
 * bit marks a free sector, and moves those entries between memory and the image file. bam_place
 * maps a track to the file position of its count and bitmap for the D64, 40-track extended, D71
 * second-side and D81 layouts. read_bam and write_bam walk every track through it, with reads
 * going through a one-sector cache. Allocation calls flip single bits and keep the track count and
 * blocks_free in step, with counts_in_blocks_free deciding which tracks add to the total.
 * Separately, the extended-DOS scorer picks among three 40-track layouts, and detect_geos_disk
 * checks the directory header for the GEOS signature.
 */
#include "formats/bam.h"

#include <algorithm>
#include <array>

#include "formats/cbm_layout.h"
#include "formats/container_type.h"

namespace vellum::formats {

namespace {

// Where one track's BAM entry lies: the count byte and the bitmap bytes.
struct BamPlace {
    // Stays false for out-of-range tracks, for tracks a layout does not cover and for any other
    // container type; readers then leave the entry zeroed and writers skip it.
    bool present = false;
    int count_track = 0, count_sector = 0, count_offset = 0;
    int map_track = 0, map_sector = 0, map_offset = 0;
    int map_length = 0;
};

// Count and bitmap sit side by side in one sector except for D71 tracks 36 and up. There the count
// stays in the directory sector at kSide2Counts + (track - 36), and the bitmap lies on
// kSide2BamTrack at (track - 36) * kSide2BitmapSize. For example, D71 track 38 takes count byte
// kSide2Counts + 2 and bitmap offset 2 * kSide2BitmapSize.
BamPlace bam_place(const DiskImage& image, int track) {
    BamPlace p;
    if (track < 1 || track > image.tracks) {
        return p;
    }
    const int dir = image.directory_track;
    // The entry is kBamEntrySize bytes: the count at offset, then length - 1 bitmap bytes right
    // after it.
    auto same_sector = [&](int t, int s, std::size_t offset, std::size_t length) {
        p.present = true;
        p.count_track = p.map_track = t;
        p.count_sector = p.map_sector = s;
        p.count_offset = static_cast<int>(offset);
        p.map_offset = static_cast<int>(offset) + 1;
        p.map_length = static_cast<int>(length) - 1;
    };
    const auto nth = [](int index, std::size_t first, std::size_t size) {
        return first + size * static_cast<std::size_t>(index);
    };
    using namespace d64_header;
    if (is_d64_kind(image.type) || image.type == kContainerD71) {
        if (track <= 35) {
            same_sector(dir, 0, nth(track - 1, kBamEntries, kBamEntrySize), kBamEntrySize);
        } else if (is_d64_kind(image.type) && track < kExtendedFirstTrack + kExtendedTracks) {
            // The modulo keeps any stored extended_dos_kind inside the table, so a bad kind still
            // picks one of the known layouts.
            const std::size_t base = kExtendedBam[image.extended_dos_kind % kExtendedBam.size()];
            same_sector(dir, 0, nth(track - kExtendedFirstTrack, base, kBamEntrySize),
                        kBamEntrySize);
        } else if (image.type == kContainerD71) {
            p.present = true;
            p.count_track = dir;
            p.count_sector = 0;
            p.count_offset = static_cast<int>(nth(track - 36, kSide2Counts, 1));
            p.map_track = kSide2BamTrack;
            p.map_sector = 0;
            p.map_offset = static_cast<int>(nth(track - 36, 0, kSide2BitmapSize));
            p.map_length = static_cast<int>(kSide2BitmapSize);
        }
    } else if (image.type == kContainerD81) {
        namespace d81 = d81_header;
        // D81 tracks split across two BAM sectors. Track kTracksPerBamSector + 1 wraps to index 0
        // of the high sector, because the index is taken modulo kTracksPerBamSector.
        const bool low = track <= d81::kTracksPerBamSector;
        same_sector(
            dir, low ? d81::kBamSectorLow : d81::kBamSectorHigh,
            nth((track - 1) % d81::kTracksPerBamSector, d81::kBamEntries, d81::kBamEntrySize),
            d81::kBamEntrySize);
    }
    return p;
}

std::uint64_t byte_position(const DiskImage& image, int track, int sector, int offset) {
    return sector_position(image, track, sector) + static_cast<std::uint64_t>(offset);
}

// Counts the set bits of sectors 0..spt-1 only, so stray bits past the last sector are ignored.
// Sector s is bit s % 8 of bitmap byte 1 + s / 8; sector 10 is bit 2 of entry byte 2.
// sectors_per_track is indexed by the track number, and bam by track - 1.
int free_bits(const DiskImage& image, int track) {
    int n = 0;
    for (int s = 0; s < image.sectors_per_track[track]; ++s) {
        n += (image.bam[track - 1][1 + s / 8] >> (s % 8)) & 1;
    }
    return n;
}

}  // namespace

// With the option on, every track counts. Otherwise the directory track is left out, and on a D71
// so is the side-2 BAM track.
bool counts_in_blocks_free(const DiskImage& image, const DiskOptions& options, int track) {
    if (options.put_files_on_dir_track) {
        return true;
    }
    if (track == image.directory_track) {
        return false;
    }
    return !(image.type == kContainerD71 && track == d64_header::kSide2BamTrack);
}

// Sums the stored count bytes, not the bitmap bits, so a damaged count shows up in the total until
// check_bam_counts repairs it.
void recompute_blocks_free(DiskImage& image, const DiskOptions& options) {
    int sum = 0;
    for (int t = 1; t <= image.tracks; ++t) {
        if (counts_in_blocks_free(image, options, t)) {
            sum += image.bam[t - 1][0];
        }
    }
    image.blocks_free = static_cast<std::uint16_t>(sum);
}

// The bound here is kMaxTracks, not image.tracks; tracks past the image's end pass it, and
// bam_place then reports them as having no entry.
int read_bam_track(ImageIo& io, DiskImage& image, int track) {
    if (track < 1 || track > kMaxTracks) {
        return 1;
    }
    auto& entry = image.bam[track - 1];
    // The entry is cleared first, so a track without a place reads as all zeros and still returns
    // 0.
    entry.fill(0);
    const BamPlace p = bam_place(image, track);
    if (!p.present) {
        return 0;
    }
    // Both buffers start zeroed, so bytes missing at the end of the file come through as 0.
    std::array<std::uint8_t, 5> map{};
    std::array<std::uint8_t, 1> count{};
    const std::size_t got_count =
        io.read_at(byte_position(image, p.count_track, p.count_sector, p.count_offset), count);
    const std::size_t got_map =
        io.read_at(byte_position(image, p.map_track, p.map_sector, p.map_offset),
                   std::span<std::uint8_t>(map.data(), static_cast<std::size_t>(p.map_length)));
    entry[0] = count[0];
    for (int i = 0; i < p.map_length; ++i) {
        entry[1 + i] = map[i];
    }
    // Returns 1 when either read comes back short; the entry keeps whatever was read.
    return (got_count == 1 && got_map == static_cast<std::size_t>(p.map_length)) ? 0 : 1;
}

// The entry is written as two separate writes, because on a D71 the count and the bitmap of tracks
// 36 and up lie in different sectors.
int write_bam_track(ImageIo& io, const DiskImage& image, int track) {
    if (track < 1 || track > kMaxTracks) {
        return 1;
    }
    const BamPlace p = bam_place(image, track);
    if (!p.present) {
        return 0;
    }
    const auto& entry = image.bam[track - 1];
    const std::array<std::uint8_t, 1> count = {entry[0]};
    const std::size_t put_count =
        io.write_at(byte_position(image, p.count_track, p.count_sector, p.count_offset), count);
    const std::size_t put_map = io.write_at(
        byte_position(image, p.map_track, p.map_sector, p.map_offset),
        std::span<const std::uint8_t>(entry.data() + 1, static_cast<std::size_t>(p.map_length)));
    return (put_count == 1 && put_map == static_cast<std::size_t>(p.map_length)) ? 0 : 1;
}

namespace {

// Reads of one sector at a time, the last one kept: the BAM of a track is a
// few bytes, and the tracks of one BAM sector follow each other.
class SectorReads final : public ImageIo {
  public:
    // A read-only ImageIo wrapper: write_at always returns 0 and writable reports false.
    explicit SectorReads(ImageIo& io) : io_(io) {}
    std::uint64_t size() const override { return io_.size(); }
    bool writable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // start is the offset rounded down to its sector boundary. A request that runs past that
        // sector's end bypasses the cache.
        const std::uint64_t start = offset - offset % kSectorSize;
        if (offset + out.size() > start + kSectorSize) {
            return io_.read_at(offset, out);  // across a sector: read as asked
        }
        // held_ == 0 forces a load on the first call, when cached_at_ 0 would otherwise match
        // sector 0 with nothing in the buffer. It also retries after an empty read.
        if (start != cached_at_ || held_ == 0) {
            held_ = io_.read_at(start, sector_);
            cached_at_ = start;
        }
        const std::size_t from = static_cast<std::size_t>(offset - start);
        // A sector cut short by the end of the file holds fewer than kSectorSize bytes. A request
        // starting at start + 10 with only 12 bytes held returns min(size, 2) bytes, and one
        // starting beyond the held bytes returns 0.
        const std::size_t n = from >= held_ ? 0 : std::min(out.size(), held_ - from);
        std::copy_n(sector_.begin() + static_cast<std::ptrdiff_t>(from), n, out.begin());
        return n;
    }
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }

  private:
    ImageIo& io_;
    std::array<std::uint8_t, kSectorSize> sector_{};
    std::uint64_t cached_at_ = 0;
    std::size_t held_ = 0;
};

}  // namespace

// Clears every entry, including tracks past image.tracks, so no stale data survives a change of
// geometry. Each track's status is ORed together, so one short read makes the result 1 while the
// remaining tracks are still read.
int read_bam(ImageIo& io, DiskImage& image, const DiskOptions& options) {
    for (auto& entry : image.bam) {
        entry.fill(0);
    }
    SectorReads reads(io);
    int status = 0;
    for (int t = 1; t <= image.tracks; ++t) {
        status |= read_bam_track(reads, image, t);
    }
    recompute_blocks_free(image, options);
    return status;
}

// The write does not alter the counts; the recompute only refreshes blocks_free from them under
// the current options.
int write_bam(ImageIo& io, DiskImage& image, const DiskOptions& options) {
    int status = 0;
    for (int t = 1; t <= image.tracks; ++t) {
        status |= write_bam_track(io, image, t);
    }
    recompute_blocks_free(image, options);
    return status;
}

// Without repair, it returns at the first mismatch and leaves the image untouched. With repair, it
// overwrites every mismatching count with the bit total and then refreshes blocks_free.
int check_bam_counts(DiskImage& image, bool repair, const DiskOptions& options) {
    for (int t = 1; t <= image.tracks; ++t) {
        const int bits = free_bits(image, t);
        if (bits != image.bam[t - 1][0]) {
            if (!repair) {
                return 1;
            }
            image.bam[t - 1][0] = static_cast<std::uint8_t>(bits);
        }
    }
    if (repair) {
        recompute_blocks_free(image, options);
    }
    return 0;
}

// A block outside the geometry reports 0, the same as a used block, so allocate_block refuses it.
int is_block_free(const DiskImage& image, int track, int sector) {
    if (!is_valid_block(image, track, sector)) {
        return 0;
    }
    return (image.bam[track - 1][1 + sector / 8] >> (sector % 8)) & 1;
}

// Returns 0 and changes nothing when the block is invalid or already used. Otherwise it clears the
// sector's bit and lowers the track count, and it lowers blocks_free only for tracks that add to
// it.
int allocate_block(DiskImage& image, const DiskOptions& options, int track, int sector) {
    if (!is_block_free(image, track, sector)) {
        return 0;
    }
    auto& entry = image.bam[track - 1];
    entry[1 + sector / 8] =
        static_cast<std::uint8_t>(entry[1 + sector / 8] & ~(1u << (sector % 8)));
    // A damaged count never wraps below zero.
    if (entry[0] > 0) {
        --entry[0];
    }
    if (counts_in_blocks_free(image, options, track) && image.blocks_free > 0) {
        --image.blocks_free;
    }
    return 1;
}

// The track count saturates at 255 rather than wrapping. blocks_free rises only for tracks that
// add to it, matching allocate_block.
int free_block(DiskImage& image, const DiskOptions& options, int track, int sector) {
    if (!is_valid_block(image, track, sector) || is_block_free(image, track, sector)) {
        return 0;
    }
    auto& entry = image.bam[track - 1];
    entry[1 + sector / 8] = static_cast<std::uint8_t>(entry[1 + sector / 8] | (1u << (sector % 8)));
    if (entry[0] < 255) {
        ++entry[0];
    }
    if (counts_in_blocks_free(image, options, track)) {
        ++image.blocks_free;
    }
    return 1;
}

// is_block_free has already confirmed the state, so the allocate or free call always takes effect
// and its return value is not needed.
ToggleResult toggle_block(DiskImage& image, const DiskOptions& options, int track, int sector) {
    if (!is_valid_block(image, track, sector)) {
        return ToggleResult::kOutsideGeometry;
    }
    if (is_block_free(image, track, sector)) {
        allocate_block(image, options, track, sector);
        return ToggleResult::kAllocated;
    }
    free_block(image, options, track, sector);
    return ToggleResult::kFreed;
}

// D80 and D82 images are left all zero with blocks_free 0.
void init_empty_bam(DiskImage& image, const DiskOptions& options) {
    for (auto& entry : image.bam) {
        entry.fill(0);
    }
    image.blocks_free = 0;
    if (image.type == kContainerD80 || image.type == kContainerD82) {
        return;
    }
    for (int t = 1; t <= image.tracks; ++t) {
        const int spt = image.sectors_per_track[t];
        image.bam[t - 1][0] = static_cast<std::uint8_t>(spt);
        for (int s = 0; s < spt; ++s) {
            image.bam[t - 1][1 + s / 8] |= static_cast<std::uint8_t>(1u << (s % 8));
        }
    }
    // blocks_free must match the counts before the allocations below, because allocate_block
    // lowers it only while it is above zero.
    recompute_blocks_free(image, options);
    const int dir = image.directory_track;
    // Header and first directory sector; the 1581 has its two BAM sectors between.
    const int system_sectors = image.type == kContainerD81 ? d81_header::kSystemSectors : 2;
    for (int s = 0; s < system_sectors; ++s) {
        allocate_block(image, options, dir, s);
    }
    if (image.type == kContainerD71) {
        const int bam_track = d64_header::kSide2BamTrack;
        // The whole side-2 BAM track is reserved, which is why counts_in_blocks_free leaves it
        // out.
        for (int s = 0; s < image.sectors_per_track[bam_track]; ++s) {
            allocate_block(image, options, bam_track, s);
        }
    }
    recompute_blocks_free(image, options);
}

// Scores each of the three layouts from the same sector by reading its extended-track entries at
// that layout's base. A layout gains points where its counts stay within kExtendedSectors, its
// last bitmap byte is 0 or 1, its count total equals its bit total, and neither total exceeds
// kMostFree. It loses a point for each check that fails.
ExtendedDosScores score_extended_dos(std::span<const std::uint8_t, kSectorSize> b) {
    using namespace d64_header;
    ExtendedDosScores r;
    // s, d and p are references into r.score in Speed, Dolphin, ProLogic order, so changes through
    // them and through r.score[x] add up in the same three counters.
    auto& [s, d, p] = r.score;
    // One DOS version byte value sets the first two scores to 1, and another gives the third a
    // point.
    if (b[kDosVersion] == 0x41) {
        s = 1;
        d = 1;
    } else if (b[kDosVersion] == 0x50) {
        p += 1;
    }
    for (int k = 0; k < kExtendedTracks; ++k) {
        for (std::size_t x = 0; x < kExtendedBam.size(); ++x) {
            const std::size_t count = kExtendedBam[x] + kBamEntrySize * static_cast<std::size_t>(k);
            const std::size_t last_map = count + kBamEntrySize - 1;
            r.count_sum[x] += b[count];
            // The last bitmap byte may hold only the bit of the entry's final sector, so any
            // larger value counts against the layout.
            r.score[x] += b[last_map] > 1 ? -1 : 1;
            r.score[x] += b[count] > kExtendedSectors ? -1 : 1;
            for (int sector = 0; sector < kExtendedSectors; ++sector) {
                r.bit_sum[x] +=
                    (b[count + 1 + static_cast<std::size_t>(sector / 8)] >> (sector % 8)) & 1;
            }
        }
    }
    // Five tracks of 17 sectors at most.
    constexpr int kMostFree = kExtendedTracks * kExtendedSectors;
    for (std::size_t x = 0; x < kExtendedBam.size(); ++x) {
        r.score[x] += r.bit_sum[x] == r.count_sum[x] ? 1 : -1;
        r.score[x] += (r.bit_sum[x] > kMostFree || r.count_sum[x] > kMostFree) ? -1 : 1;
    }
    // A disk name holds no zero byte: the layouts disagree on where it lies.
    auto name_has_zero = [&](std::size_t label_at) {
        for (std::size_t i = label_at; i < label_at + label::kNameLength; ++i) {
            if (b[i] == 0) {
                return true;
            }
        }
        return false;
    };
    if (name_has_zero(kLabel)) {
        s -= 1;
        d -= 1;
    }
    if (name_has_zero(kPrologicLabel)) {
        p -= 1;
    }
    // Gives a point when the byte at kFill and every byte from kTailFillFirst to kTailFillLast are
    // 0xA0 at that label position.
    auto fill_bytes_in_place = [&](std::size_t label_at) {
        if (b[label_at + label::kFill] != 0xA0) {
            return false;
        }
        for (std::size_t i = label_at + label::kTailFillFirst; i <= label_at + label::kTailFillLast;
             ++i) {
            if (b[i] != 0xA0) {
                return false;
            }
        }
        return true;
    };
    if (fill_bytes_in_place(kLabel)) {
        s += 1;
        d += 1;
    }
    if (fill_bytes_in_place(kPrologicLabel)) {
        p += 1;
    }
    // A tie goes to the layout whose bitmap holds any bits while the other's is empty.
    auto tie_break = [&](int x, int y) {
        if (r.score[x] != r.score[y]) {
            return;
        }
        if (r.bit_sum[x] != 0 && r.bit_sum[y] == 0) {
            r.score[x] = r.score[y] + 1;
        } else if (r.bit_sum[y] != 0 && r.bit_sum[x] == 0) {
            r.score[y] = r.score[x] + 1;
        }
    };
    // Order matters, because a raised score takes part in the later comparisons. With all three
    // scores at 5, Speed's bit sum 0 and the other two non-zero, the first call does nothing and
    // the next two raise ProLogic and then Dolphin to 6. That leaves Dolphin and ProLogic tied.
    tie_break(kDolphinDos, kPrologicDos);
    tie_break(kSpeedDos, kPrologicDos);
    tie_break(kSpeedDos, kDolphinDos);
    return r;
}

// best_score starts at 0 and only a strictly greater score replaces it, so only a positive score
// wins, and among equal positive scores the lower index is kept.
int best_extended_dos(const ExtendedDosScores& scores) {
    int best = -1;
    int best_score = 0;
    for (int x = 0; x < 3; ++x) {
        if (scores.score[x] > best_score) {
            best = x;
            best_score = scores.score[x];
        }
    }
    return best;
}

ExtendedDosDecision detect_extended_dos(const DiskImage& image,
                                        std::span<const std::uint8_t, kSectorSize> bam_sector,
                                        const DiskOptions& options, Prompter& prompter) {
    ExtendedDosDecision decision;
    // Other track counts keep the default kind without scoring, and asked stays false.
    if (image.tracks != 40) {
        return decision;
    }
    const ExtendedDosScores scores = score_extended_dos(bam_sector);
    const int best = best_extended_dos(scores);
    const auto& sc = scores.score;
    // Any equal pair counts as a tie, even two scores below the best. Scores 3, -1, -1 give best 0
    // but still ask the user.
    const bool tied = sc[0] == sc[1] || sc[0] == sc[2] || sc[1] == sc[2];
    const bool always_ask = !options.auto_detect_dos;
    // No positive score leaves the kind undetermined: the user decides then too.
    if (!tied && !always_ask && best >= 0) {
        decision.kind = static_cast<std::uint8_t>(best);
        return decision;
    }
    ExtendedDosQuestion question;
    question.reason =
        always_ask ? DosQuestionReason::kAutoDetectOff : DosQuestionReason::kUndetermined;
    question.scores = sc;
    // Without a positive score, the question preselects Speed DOS.
    question.preselected = best >= 0 ? best : kSpeedDos;
    question.auto_detect = options.auto_detect_dos;
    const ExtendedDosAnswer answer = prompter.ask_extended_dos(question);
    decision.asked = true;
    decision.auto_detect = answer.auto_detect;
    // An answer outside Speed..ProLogic falls back to the configured default, which is itself
    // clamped to Speed DOS when out of range.
    if (answer.chosen >= kSpeedDos && answer.chosen <= kPrologicDos) {
        decision.kind = static_cast<std::uint8_t>(answer.chosen);
    } else {
        const std::uint8_t fallback = options.default_extended_dos;
        decision.kind = fallback <= kPrologicDos ? fallback : kSpeedDos;
    }
    return decision;
}

int detect_geos_disk(ImageIo& io, DiskImage& image, SectorBuffer& buffer) {
    // The buffer's next track and sector are restored on every path, whether or not the read
    // succeeds.
    const std::uint8_t saved_track = buffer.next_track;
    const std::uint8_t saved_sector = buffer.next_sector;
    int result = 0;
    image.geos_disk = false;
    if (read_sector(io, image, buffer, image.directory_track, 0) == 0) {
        using namespace d64_header;
        bool match = true;
        for (std::size_t i = 0; i < kGeosSignatureText.size(); ++i) {
            std::uint8_t c = buffer.data[kGeosSignature + i];
            std::uint8_t want = static_cast<std::uint8_t>(kGeosSignatureText[i]);
            // Only ASCII A-Z are folded to lower case, on both sides, so the signature compare
            // ignores case for letters alone.
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<std::uint8_t>(c + 0x20);
            }
            if (want >= 'A' && want <= 'Z') {
                want = static_cast<std::uint8_t>(want + 0x20);
            }
            // The whole signature is compared without stopping early.
            match = match && c == want;
        }
        const int t = buffer.data[kGeosBorderTrack];
        const int s = buffer.data[kGeosBorderSector];
        // The border block fields are written only on a match with a valid block; otherwise they
        // keep their old values while geos_disk stays false.
        if (match && is_valid_block(image, t, s)) {
            image.geos_disk = true;
            image.border_track = static_cast<std::uint8_t>(t);
            image.border_sector = static_cast<std::uint8_t>(s);
            result = 1;
        }
    }
    buffer.next_track = saved_track;
    buffer.next_sector = saved_sector;
    return result;
}

}  // namespace vellum::formats
