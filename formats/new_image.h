#pragma once
// The bytes of new, empty images of every kind the program creates, and the
// system sectors they are built from. Pure functions of the choices made:
// no file is touched here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/cbm_layout.h"

namespace vellum::formats {

// The kinds offered for creation, in list order.
enum class NewImageKind : std::uint8_t { kD64, kX64, kT64, kLnx, kD71, kD81, kD2m, kG64 };
inline constexpr int kNewImageKinds = 8;

// The 27 label bytes from a label offset: name, two fill bytes, the
// identifier, a fill byte, the DOS type, four fill bytes.
namespace disk_label {
inline constexpr std::size_t kName = 0x00;
inline constexpr std::size_t kNameSize = 16;
inline constexpr std::size_t kId = 0x12;
inline constexpr std::size_t kDosType = 0x15;
inline constexpr std::size_t kSize = 27;
inline constexpr std::uint8_t kPad = 0xA0;
}  // namespace disk_label

// What a new 1541 disk holds beyond its BAM entries.
namespace new_d64 {
inline constexpr std::uint8_t kDirectoryTrack = 18;
inline constexpr std::uint8_t kFirstDirectorySector = 1;
inline constexpr std::uint8_t kDosVersion = 0x41;
inline constexpr std::uint8_t kPrologicDosVersion = 0x50;
// ProLogic DOS marks its label's DOS type "2P".
inline constexpr std::size_t kPrologicMark = 0x16;
inline constexpr std::uint8_t kDoubleSidedFlag = 0x80;
inline constexpr std::string_view kDosType = "2A";
}  // namespace new_d64

namespace new_d81 {
inline constexpr std::uint8_t kDirectoryTrack = 40;
inline constexpr std::uint8_t kDosVersion = 0x44;
inline constexpr std::uint8_t kBamVersion = 0xBB;  // the BAM sectors' byte 3
inline constexpr std::uint8_t kBamFlags = 0xC0;    // after the BAM sectors' identifier
inline constexpr std::size_t kBamId = 0x04;        // identifier in the BAM sectors
inline constexpr std::size_t kBamFlagsAt = 0x06;
inline constexpr std::size_t kKeptBamBytes = 16;  // link, version, identifier, flags, reserved
inline constexpr std::size_t kHeaderId = 0x16;
inline constexpr std::size_t kHeaderDosType = 0x19;
inline constexpr std::size_t kHeaderSize = 29;
inline constexpr std::string_view kDosType = "3D";
inline constexpr int kFirstDirectorySector = 3;
}  // namespace new_d81

// The X64 header: signature, version, device, tracks; zeros to its end.
namespace x64 {
inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::array<std::uint8_t, 8> kHeaderStart = {0x43, 0x15, 0x41, 0x64,
                                                             0x01, 0x02, 0x01, 0x23};
}  // namespace x64

// The CMD FD2000 image: 81 tracks of 80 sectors, the last one the system area.
namespace d2m {
inline constexpr int kTracks = 81;
inline constexpr int kSectorsPerTrack = 80;
inline constexpr int kBlocks = kTracks * kSectorsPerTrack;
inline constexpr std::uint64_t kSize = static_cast<std::uint64_t>(kBlocks) * kSectorSize;
inline constexpr int kSystemTrack = 81;
inline constexpr int kSystemSector = 5;
inline constexpr std::size_t kSeriesText = 0xF0;
inline constexpr std::string_view kSeries = "CMD FD SERIES   ";
inline constexpr int kPartitionDirectorySector = 8;
inline constexpr std::uint8_t kSystemPartitionType = 0xFF;
inline constexpr std::string_view kSystemPartitionName = "SYSTEM";
inline constexpr int kMinPartitionBlocks = 256;
inline constexpr int kMaxPartitionBlocks = 3200;
}  // namespace d2m

// "4B 01" fill pattern of data sectors.
inline constexpr std::uint8_t kFillFirst = 0x4B;
inline constexpr std::uint8_t kFillRest = 0x01;
std::array<std::uint8_t, kSectorSize> fill_pattern_sector();

// The error byte meaning "no error".
inline constexpr std::uint8_t kNoErrorByte = 1;

struct NewImageSettings {
    NewImageKind kind = NewImageKind::kD64;
    std::string disk_name{};  // PETSCII, up to 16 bytes
    std::array<std::uint8_t, 2> id{'0', '1'};
    bool forty_tracks = false;      // D64, G64
    std::uint8_t extended_dos = 0;  // 40 tracks: 0 Speed, 1 Dolphin, 2 ProLogic
    bool error_bytes = false;       // D64, D71, D81, D2M
    bool fill_pattern = false;      // D64, X64, G64
    int t64_slots = 30;             // 1-799
    int lnx_blocks = 1;             // 1-99
};

// The disk name of a new image from its file's base name: upper-case, "_"
// and "~" as blanks, at most 16 characters.
std::string disk_name_from_base(std::string_view base);

// Track 18 sector 0 of a new 1541 disk (and the first side of a 1571's).
std::array<std::uint8_t, kSectorSize> new_d64_header(std::string_view name,
                                                     std::array<std::uint8_t, 2> id,
                                                     bool forty_tracks, std::uint8_t extended_dos);
// The D81 header sector (sector 0) of a directory whose header lies on
// `header_track`.
std::array<std::uint8_t, kSectorSize> new_d81_header(std::string_view name,
                                                     std::array<std::uint8_t, 2> id,
                                                     int header_track);
// The first 16 bytes of BAM sector 1 or 2 of that directory: link, DOS
// version, identifier, flags.
std::array<std::uint8_t, new_d81::kKeptBamBytes> new_d81_bam_head(int which,
                                                                  std::array<std::uint8_t, 2> id,
                                                                  int header_track);
// A whole BAM sector (1 or 2): that head, then the entries of its 40 tracks:
// tracks free_first..free_last free, every other track used, and sectors 0-3
// of the header track allocated.
std::array<std::uint8_t, kSectorSize> new_d81_bam_sector(int which, std::array<std::uint8_t, 2> id,
                                                         int header_track, int free_first,
                                                         int free_last);

// The size a new image of this settings has on the disk.
std::uint64_t new_image_size(const NewImageSettings& settings);
// The whole new image.
std::vector<std::uint8_t> build_new_image(const NewImageSettings& settings);
// The extension of a kind, lower case ("d64").
std::string_view new_image_extension(NewImageKind kind);

}  // namespace vellum::formats
