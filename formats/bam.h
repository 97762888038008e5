#pragma once
// The block allocation map: its on-disk layouts, allocation, blocks free, and
// the two disk variants read from the BAM sector (extended 40-track DOS, GEOS).
#include <array>
#include <cstdint>
#include <span>

#include "formats/disk_image.h"
#include "formats/options.h"
#include "formats/prompter.h"

namespace vellum::formats {

// 0 done; 1 when part of the BAM lies outside the file (missing bytes read as 0).
int read_bam(ImageIo& io, DiskImage& image, ConstOptionTable options);
int write_bam(ImageIo& io, DiskImage& image, ConstOptionTable options);
int read_bam_track(ImageIo& io, DiskImage& image, int track);
int write_bam_track(ImageIo& io, const DiskImage& image, int track);

// Blocks free from the free counts, under the "Put files on dir trk" rule.
void recompute_blocks_free(DiskImage& image, ConstOptionTable options);
// True when a track's free blocks count in blocks free.
bool counts_in_blocks_free(const DiskImage& image, ConstOptionTable options, int track);

// 1 at the first track whose stored count differs from its free bits (repair off);
// with repair on, stores the counted values and returns 0.
int check_bam_counts(DiskImage& image, bool repair, ConstOptionTable options);
int is_block_free(const DiskImage& image, int track, int sector);
int allocate_block(DiskImage& image, ConstOptionTable options, int track, int sector);
int free_block(DiskImage& image, ConstOptionTable options, int track, int sector);
int toggle_block(DiskImage& image, ConstOptionTable options, int track, int sector);
void init_empty_bam(DiskImage& image, ConstOptionTable options);

// Scores of the three 40-track BAM layouts for one track 18 sector 0.
struct ExtendedDosScores {
    std::array<int, 3> score{};  // Speed, Dolphin, ProLogic
    std::array<int, 3> bit_sum{};
    std::array<int, 3> count_sum{};
};
ExtendedDosScores score_extended_dos(std::span<const std::uint8_t, kSectorSize> bam_sector);
// The best layout, or -1 when no score is positive.
int best_extended_dos(const ExtendedDosScores& scores);

// Decides the 40-track DOS layout from the BAM sector; may ask through the prompter.
// A 35-track image is Speed DOS without looking.
std::uint8_t detect_extended_dos(const DiskImage& image,
                                 std::span<const std::uint8_t, kSectorSize> bam_sector,
                                 OptionTable options, Prompter& prompter);

// 1 when track 18 sector 0 carries the GEOS signature and a valid border block.
// The buffer's next track/sector survive the call.
int detect_geos_disk(ImageIo& io, DiskImage& image, SectorBuffer& buffer);

}  // namespace vellum::formats
