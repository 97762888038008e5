#pragma once
// The working tables of one disk image's check, shared by the directory and
// file checks and the extended scan.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bam.h"
#include "formats/check_report.h"
#include "formats/disk_image.h"
#include "formats/prompter.h"
#include "ops/check_disk_image.h"

namespace vellum::ops {

using Sector = std::array<std::uint8_t, formats::kSectorSize>;

inline formats::BlockPos pos(int track, int sector) {
    return formats::BlockPos{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
}

// Owners of a block: none, the directory, or an entry (its ordinal + 1).
inline constexpr int kOwnerNone = 0;
inline constexpr int kOwnerDirectory = 1;
inline int entry_owner(int ordinal) {
    return ordinal + 1;
}

struct DiskCheckState {
    DiskCheckState(formats::ImageIo& io_, formats::DiskImage& image_,
                   const CheckSettings& settings_, const formats::DiskOptions& options_,
                   bool scan_only_, formats::CheckReport& report_, CheckPrompter& prompter_);

    formats::ImageIo& io;
    formats::DiskImage& image;  // geometry and the image's own BAM
    formats::DiskImage rebuilt;
    formats::DiskOptions options;
    const CheckSettings& settings;
    bool scan_only;
    formats::CheckReport& report;
    CheckPrompter& prompter;

    std::vector<std::uint8_t> link_track;
    std::vector<std::uint8_t> link_sector;
    std::vector<bool> present;  // the whole sector lies inside the file
    std::vector<int> owner;
    std::vector<std::string> owner_names;  // by entry ordinal
    std::vector<formats::BlockPos> directory_chain;
    std::vector<bool> declined;     // starts of chains the user chose not to recover
    unsigned long lost_number = 0;  // the running number of recovered chains' names
    int problems = 0;
    bool cancelled = false;
    bool write_failed = false;

    int index(int track, int sector) const;
    bool valid(int track, int sector) const {
        return formats::is_valid_block(image, track, sector);
    }
    bool on_directory_track(int track) const { return track == image.directory_track; }
    // A report line; false (and cancelled) when the user stopped at the pause.
    bool say(std::string_view text);
    // A repair question; scan-only answers No without asking. Esc reports
    // the cancel and sets cancelled.
    formats::QuestionAnswer question(std::string_view title, const std::vector<std::string>& lines,
                                     bool default_yes = true);
    void report_cancel();
    bool read(int track, int sector, Sector& out);
    bool write(int track, int sector, const Sector& data);
    // Sets a block's link in the image and the link tables.
    bool write_link(int track, int sector, int next_track, int next_sector);
    // Free for the extended scan: both the image's BAM and the rebuilt one say so.
    bool scan_free(int track, int sector) const;
    void claim(int track, int sector, int who);
    // Writes the image's BAM as held in `image`.
    bool write_image_bam();
};

// Steps of the check, in order.
int check_directory(DiskCheckState& state);  // 0 ok, 1 invalid link, 2 circular, 0xFF stop
int check_files(DiskCheckState& state);      // 0, 10 cancelled
void compare_bam(DiskCheckState& state);
int recover_deleted_files(DiskCheckState& state);  // 0, 0xFF cancelled
int recover_lost_chains(DiskCheckState& state);
int compress_directory(DiskCheckState& state);
int clear_free_sectors(DiskCheckState& state);

// The text of a name in a report line or question: in double quotes.
std::string quoted_name(std::string_view petscii);
// A directory entry's 16 name bytes without the 0xA0 padding.
std::string slot_name(std::span<const std::uint8_t> entry);

}  // namespace vellum::ops
