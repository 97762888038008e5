#pragma once
// Container type codes, their names, and recognising a container file.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vellum::formats {

inline constexpr std::uint8_t kContainerNone = 0;
inline constexpr std::uint8_t kContainerD64 = 1;
inline constexpr std::uint8_t kContainerT64 = 2;
inline constexpr std::uint8_t kContainerPc64 = 3;
inline constexpr std::uint8_t kContainerLnx = 4;
inline constexpr std::uint8_t kContainerArk = 5;
inline constexpr std::uint8_t kContainerLbr = 6;
inline constexpr std::uint8_t kContainerArc = 7;
inline constexpr std::uint8_t kContainerZipDisk = 8;
inline constexpr std::uint8_t kContainerD71 = 9;
inline constexpr std::uint8_t kContainerD81 = 10;
inline constexpr std::uint8_t kContainerZipFile = 11;
inline constexpr std::uint8_t kContainerLha = 12;
inline constexpr std::uint8_t kContainerSixZip = 13;
inline constexpr std::uint8_t kContainerSpy = 14;
inline constexpr std::uint8_t kContainerTar = 15;
inline constexpr std::uint8_t kContainerCpk = 16;
inline constexpr std::uint8_t kContainerWra = 17;
inline constexpr std::uint8_t kContainerSrk = 18;
inline constexpr std::uint8_t kContainerX64 = 19;
inline constexpr std::uint8_t kContainerD2m = 20;
inline constexpr std::uint8_t kContainerCrt = 21;
inline constexpr std::uint8_t kContainerG64 = 22;
inline constexpr std::uint8_t kContainerF64 = 23;
inline constexpr std::uint8_t kContainerD80 = 24;
inline constexpr std::uint8_t kContainerD82 = 25;
// Types from here up name no container of ours; the commands that read a
// container's entries pass such a panel by.
inline constexpr std::uint8_t kFirstSpecialContainer = 0xF0;

// Detection result flags beside the type code in bits 0-4.
inline constexpr std::uint16_t kDetectTypeMask = 0x1F;
inline constexpr std::uint16_t kDetectNonStandardSize = 0x20;
inline constexpr std::uint16_t kDetectErrorBytes = 0x40;
inline constexpr std::uint16_t kDetectFortyTracks = 0x80;

// `last image error` for a file that cannot be opened.
inline constexpr std::uint16_t kImageErrorCannotOpen = 0xFF;

// Names for codes 0-20, used in messages.
inline constexpr std::array<std::string_view, 21> kContainerNames = {
    "", "D64", "T64", "PC64", "LNX", "ARK", "LBR", "ARC/SDA", "",    "D71", "D81",
    "", "LHA", "",    "SPY",  "TAR", "CPK", "WRA", "SRK",     "X64", "D2M"};

// The name for a message; codes past the table give their extension.
std::string_view container_name(std::uint8_t code);

// True for the codes whose panels are disk images (D64, ZipCode disk set, D71, D81, D80, D82).
bool is_disk_image_type(std::uint8_t code);

enum class DetectError {
    kNone,
    kInvalid,     // the name matched a kind but the size or the signature did not
    kCannotOpen,  // the file could not be opened
};

// What detection found: the kind with its flags, and whether the file failed.
struct Detection {
    std::uint16_t value = kContainerNone;  // type code in bits 0-4, kDetect* flags above
    DetectError error = DetectError::kNone;

    std::uint8_t type() const { return static_cast<std::uint8_t>(value & kDetectTypeMask); }
    bool has(std::uint16_t flag) const { return (value & flag) != 0; }
    // The panel's `last image error`: 0 sound, the type code of an invalid file,
    // kImageErrorCannotOpen.
    std::uint16_t last_image_error() const;
};

// Recognises a container from its name, its first bytes (up to 26) and its size.
// An invalid file keeps its type code without flags.
Detection detect_container_bytes(std::string_view file_name, std::span<const std::uint8_t> head,
                                 std::uint64_t size);

}  // namespace vellum::formats
