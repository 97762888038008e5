#include "formats/bam.h"

#include <bit>
#include <cstdio>
#include <string>

#include "formats/container_type.h"

namespace vellum::formats {

namespace {

// Where one track's BAM entry lies: the count byte and the bitmap bytes.
struct BamPlace {
    bool present = false;
    int count_track = 0, count_sector = 0, count_offset = 0;
    int map_track = 0, map_sector = 0, map_offset = 0;
    int map_length = 0;
};

constexpr std::array<int, 3> kExtendedBase = {0xC0, 0xAC, 0x90};

bool is_d64_kind(std::uint8_t type) {
    return type == kContainerD64 || type == kContainerZipDisk;
}

BamPlace bam_place(const DiskImage& image, int track) {
    BamPlace p;
    if (track < 1 || track > image.tracks) {
        return p;
    }
    const int dir = image.directory_track;
    auto same_sector = [&](int t, int s, int offset, int length) {
        p.present = true;
        p.count_track = p.map_track = t;
        p.count_sector = p.map_sector = s;
        p.count_offset = offset;
        p.map_offset = offset + 1;
        p.map_length = length;
    };
    if (is_d64_kind(image.type) || image.type == kContainerD71) {
        if (track <= 35) {
            same_sector(dir, 0, 4 + 4 * (track - 1), 3);
        } else if (is_d64_kind(image.type) && track <= 40) {
            same_sector(dir, 0, kExtendedBase[image.extended_dos_kind % 3] + 4 * (track - 36), 3);
        } else if (image.type == kContainerD71) {
            p.present = true;
            p.count_track = dir;
            p.count_sector = 0;
            p.count_offset = 0xDD + (track - 36);
            p.map_track = 53;
            p.map_sector = 0;
            p.map_offset = 3 * (track - 36);
            p.map_length = 3;
        }
    } else if (image.type == kContainerD81) {
        if (track <= 40) {
            same_sector(dir, 1, 0x10 + 6 * (track - 1), 5);
        } else {
            same_sector(dir, 2, 0x10 + 6 * (track - 41), 5);
        }
    }
    return p;
}

std::uint64_t byte_position(const DiskImage& image, int track, int sector, int offset) {
    return sector_position(image, track, sector) + static_cast<std::uint64_t>(offset);
}

int free_bits(const DiskImage& image, int track) {
    int n = 0;
    for (int s = 0; s < image.sectors_per_track[track]; ++s) {
        n += (image.bam[track - 1][1 + s / 8] >> (s % 8)) & 1;
    }
    return n;
}

}  // namespace

bool counts_in_blocks_free(const DiskImage& image, ConstOptionTable options, int track) {
    if (options[kOptPutFilesOnDirTrack] != 0) {
        return true;
    }
    if (track == image.directory_track) {
        return false;
    }
    return !(image.type == kContainerD71 && track == 53);
}

void recompute_blocks_free(DiskImage& image, ConstOptionTable options) {
    int sum = 0;
    for (int t = 1; t <= image.tracks; ++t) {
        if (counts_in_blocks_free(image, options, t)) {
            sum += image.bam[t - 1][0];
        }
    }
    image.blocks_free = static_cast<std::uint16_t>(sum);
}

int read_bam_track(ImageIo& io, DiskImage& image, int track) {
    if (track < 1 || track > kMaxTracks) {
        return 1;
    }
    auto& entry = image.bam[track - 1];
    entry.fill(0);
    const BamPlace p = bam_place(image, track);
    if (!p.present) {
        return 0;
    }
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
    return (got_count == 1 && got_map == static_cast<std::size_t>(p.map_length)) ? 0 : 1;
}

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

int read_bam(ImageIo& io, DiskImage& image, ConstOptionTable options) {
    for (auto& entry : image.bam) {
        entry.fill(0);
    }
    int status = 0;
    for (int t = 1; t <= image.tracks; ++t) {
        status |= read_bam_track(io, image, t);
    }
    recompute_blocks_free(image, options);
    return status;
}

int write_bam(ImageIo& io, DiskImage& image, ConstOptionTable options) {
    int status = 0;
    for (int t = 1; t <= image.tracks; ++t) {
        status |= write_bam_track(io, image, t);
    }
    recompute_blocks_free(image, options);
    return status;
}

int check_bam_counts(DiskImage& image, bool repair, ConstOptionTable options) {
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

int is_block_free(const DiskImage& image, int track, int sector) {
    if (!is_valid_block(image, track, sector)) {
        return 0;
    }
    return (image.bam[track - 1][1 + sector / 8] >> (sector % 8)) & 1;
}

int allocate_block(DiskImage& image, ConstOptionTable options, int track, int sector) {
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

int free_block(DiskImage& image, ConstOptionTable options, int track, int sector) {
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

int toggle_block(DiskImage& image, ConstOptionTable options, int track, int sector) {
    if (is_block_free(image, track, sector)) {
        allocate_block(image, options, track, sector);
    } else {
        free_block(image, options, track, sector);
    }
    return 1;
}

void init_empty_bam(DiskImage& image, ConstOptionTable options) {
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
    recompute_blocks_free(image, options);
    const int dir = image.directory_track;
    const int system_sectors = image.type == kContainerD81 ? 4 : 2;
    for (int s = 0; s < system_sectors; ++s) {
        allocate_block(image, options, dir, s);
    }
    if (image.type == kContainerD71) {
        for (int s = 0; s < image.sectors_per_track[53]; ++s) {
            allocate_block(image, options, 53, s);
        }
    }
    recompute_blocks_free(image, options);
}

ExtendedDosScores score_extended_dos(std::span<const std::uint8_t, kSectorSize> b) {
    ExtendedDosScores r;
    auto& [s, d, p] = r.score;
    if (b[2] == 0x41) {
        s = 1;
        d = 1;
    } else if (b[2] == 0x50) {
        p += 1;
    }
    for (int k = 0; k < 5; ++k) {
        for (int x = 0; x < 3; ++x) {
            const int base = kExtendedBase[x] + 4 * k;
            r.count_sum[x] += b[base];
            r.score[x] += b[base + 3] > 1 ? -1 : 1;
            r.score[x] += b[base] > 17 ? -1 : 1;
            for (int sector = 0; sector < 17; ++sector) {
                r.bit_sum[x] += (b[base + 1 + sector / 8] >> (sector % 8)) & 1;
            }
        }
    }
    for (int x = 0; x < 3; ++x) {
        r.score[x] += r.bit_sum[x] == r.count_sum[x] ? 1 : -1;
        r.score[x] += (r.bit_sum[x] > 85 || r.count_sum[x] > 85) ? -1 : 1;
    }
    auto any_zero = [&](int from) {
        for (int i = from; i < from + 16; ++i) {
            if (b[i] == 0) {
                return true;
            }
        }
        return false;
    };
    if (any_zero(0x90)) {
        s -= 1;
        d -= 1;
    }
    if (any_zero(0xA4)) {
        p -= 1;
    }
    auto all_a0 = [&](int single, int from, int to) {
        if (b[single] != 0xA0) {
            return false;
        }
        for (int i = from; i <= to; ++i) {
            if (b[i] != 0xA0) {
                return false;
            }
        }
        return true;
    };
    if (all_a0(0xA1, 0xA7, 0xAA)) {
        s += 1;
        d += 1;
    }
    if (all_a0(0xB5, 0xBB, 0xBE)) {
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
    tie_break(kDolphinDos, kPrologicDos);
    tie_break(kSpeedDos, kPrologicDos);
    tie_break(kSpeedDos, kDolphinDos);
    return r;
}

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

std::uint8_t detect_extended_dos(const DiskImage& image,
                                 std::span<const std::uint8_t, kSectorSize> bam_sector,
                                 OptionTable options, Prompter& prompter) {
    if (image.tracks != 40) {
        return kSpeedDos;
    }
    const ExtendedDosScores scores = score_extended_dos(bam_sector);
    const int best = best_extended_dos(scores);
    const auto& sc = scores.score;
    const bool tied = sc[0] == sc[1] || sc[0] == sc[2] || sc[1] == sc[2];
    const bool always_ask = options[kOptAutoDetectDos] == 0;
    // No positive score leaves the kind undetermined: the user decides then too.
    if (!tied && !always_ask && best >= 0) {
        return static_cast<std::uint8_t>(best);
    }
    ChoiceRequest request;
    request.title = " Select D64 DOS Type ";
    if (always_ask) {
        request.lines = {"Extended D64 DOS auto-detect is", "not enabled. Select the DOS type",
                         "which is correct..."};
    } else {
        request.lines = {"VELLUM cannot determine the DOS", "type of this image. Select the",
                         "one which is correct..."};
    }
    static constexpr std::array<const char*, 3> kLabels = {"1- Speed DOS   ", "2- Dolphin DOS ",
                                                           "3- ProLogic DOS"};
    for (int x = 0; x < 3; ++x) {
        char line[64];
        std::snprintf(line, sizeof line, "%s  (%3i)", kLabels[x], sc[x]);
        request.items.emplace_back(line);
    }
    request.selected = best >= 0 ? best : kSpeedDos;
    request.check_label = "Try to auto-detect DOS type";
    request.check_value = options[kOptAutoDetectDos] != 0;
    const int chosen = prompter.choose(request);
    options[kOptAutoDetectDos] = request.check_value ? 1 : 0;
    if (chosen >= 0 && chosen <= 2) {
        return static_cast<std::uint8_t>(chosen);
    }
    const std::uint8_t fallback = options[kOptDefaultExtendedDos];
    return fallback <= kPrologicDos ? fallback : kSpeedDos;
}

int detect_geos_disk(ImageIo& io, DiskImage& image, SectorBuffer& buffer) {
    const std::uint8_t saved_track = buffer.next_track;
    const std::uint8_t saved_sector = buffer.next_sector;
    int result = 0;
    image.geos_disk = false;
    if (read_sector(io, image, buffer, image.directory_track, 0) == 0) {
        static constexpr char kSignature[] = "geos format";
        bool match = true;
        for (int i = 0; i < 11; ++i) {
            std::uint8_t c = buffer.data[0xAD + i];
            std::uint8_t want = static_cast<std::uint8_t>(kSignature[i]);
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<std::uint8_t>(c + 0x20);
            }
            if (want >= 'A' && want <= 'Z') {
                want = static_cast<std::uint8_t>(want + 0x20);
            }
            match = match && c == want;
        }
        const int t = buffer.data[0xAB];
        const int s = buffer.data[0xAC];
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
