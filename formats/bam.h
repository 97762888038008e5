#pragma once
// The block allocation map: its on-disk layouts, allocation, blocks free, and
// the two disk variants read from the BAM sector (extended 40-track DOS, GEOS).
#include <array>
#include <cstdint>
#include <span>

#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/prompter.h"

namespace vellum::formats {

// 0 done; 1 when part of the BAM lies outside the file (missing bytes read as 0).
int read_bam(ImageIo& io, DiskImage& image, const DiskOptions& options);
int write_bam(ImageIo& io, DiskImage& image, const DiskOptions& options);
int read_bam_track(ImageIo& io, DiskImage& image, int track);
int write_bam_track(ImageIo& io, const DiskImage& image, int track);

// Blocks free from the free counts, under the "Put files on dir trk" rule.
void recompute_blocks_free(DiskImage& image, const DiskOptions& options);
// True when a track's free blocks count in blocks free.
bool counts_in_blocks_free(const DiskImage& image, const DiskOptions& options, int track);

// 1 at the first track whose stored count differs from its free bits (repair off);
// with repair on, stores the counted values and returns 0.
int check_bam_counts(DiskImage& image, bool repair, const DiskOptions& options);
int is_block_free(const DiskImage& image, int track, int sector);
int allocate_block(DiskImage& image, const DiskOptions& options, int track, int sector);
int free_block(DiskImage& image, const DiskOptions& options, int track, int sector);
enum class ToggleResult {
    kAllocated,        // the block was free and is now used
    kFreed,            // the block was used and is now free
    kOutsideGeometry,  // no such block: nothing changed
};
ToggleResult toggle_block(DiskImage& image, const DiskOptions& options, int track, int sector);
void init_empty_bam(DiskImage& image, const DiskOptions& options);

// Scores of the three 40-track BAM layouts for one track 18 sector 0.
struct ExtendedDosScores {
    std::array<int, 3> score{};  // Speed, Dolphin, ProLogic
    std::array<int, 3> bit_sum{};
    std::array<int, 3> count_sum{};
};
ExtendedDosScores score_extended_dos(std::span<const std::uint8_t, kSectorSize> bam_sector);
// The best layout, or -1 when no score is positive.
int best_extended_dos(const ExtendedDosScores& scores);

struct ExtendedDosDecision {
    std::uint8_t kind = kSpeedDos;
    bool asked = false;
    // When asked: the auto-detect check box as the user left it, for the
    // caller to keep as the setting.
    bool auto_detect = false;
};

// Decides the 40-track DOS layout from the BAM sector; may ask through the prompter.
// A 35-track image is Speed DOS without looking.
ExtendedDosDecision detect_extended_dos(const DiskImage& image,
                                        std::span<const std::uint8_t, kSectorSize> bam_sector,
                                        const DiskOptions& options, Prompter& prompter);

// 1 when track 18 sector 0 carries the GEOS signature and a valid border block.
// The buffer's next track/sector survive the call.
int detect_geos_disk(ImageIo& io, DiskImage& image, SectorBuffer& buffer);

}  // namespace vellum::formats
