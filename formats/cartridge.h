#pragma once
// Cartridge files (CRT): a 64-byte header, then chip packets. The checker
// reports the header and a table of the packets and can correct a wrong
// header size.
#include <array>
#include <cstdint>
#include <string_view>

#include "formats/check_report.h"
#include "formats/image_io.h"
#include "formats/prompter.h"

namespace vellum::formats {

namespace crt {
// Header fields; numbers are big-endian.
inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kSignature = 0;
inline constexpr std::size_t kSignatureSize = 16;
inline constexpr std::size_t kHeaderLength = 16;  // 4 bytes
inline constexpr std::size_t kVersionMajor = 20;
inline constexpr std::size_t kVersionMinor = 21;
inline constexpr std::size_t kHardwareType = 22;  // 2 bytes
inline constexpr std::size_t kExrom = 24;
inline constexpr std::size_t kGame = 25;
inline constexpr std::size_t kName = 32;
inline constexpr std::size_t kNameSize = 32;
inline constexpr std::string_view kSignatureWord = "C64 CART";
// Chip packet fields, from the packet's start.
inline constexpr std::size_t kPacketLength = 4;  // 4 bytes, the packet header included
inline constexpr std::size_t kChipType = 8;
inline constexpr std::size_t kBank = 10;
inline constexpr std::size_t kLoadAddress = 12;
inline constexpr std::size_t kImageSize = 14;
inline constexpr std::size_t kPacketHeaderSize = 16;
inline constexpr int kFunPlayType = 7;
inline constexpr std::array<std::string_view, 19> kTypeNames = {"Normal cartridge",
                                                                "Action Replay",
                                                                "KCS Power Cartridge",
                                                                "Final Cartridge III",
                                                                "Simons Basic",
                                                                "Ocean type 1",
                                                                "Expert Cartridge",
                                                                "Fun Play",
                                                                "Super Games",
                                                                "Atomic Power",
                                                                "Epyx Fastload",
                                                                "Westermann",
                                                                "Rex",
                                                                "Final Cartridge I",
                                                                "Magic Formel",
                                                                "C64GS",
                                                                "Warpspeed",
                                                                "Dinamic",
                                                                "Zaxxon"};
}  // namespace crt

inline constexpr std::string_view kHeaderSizeWrongTitle = " Header Size Wrong ";

// Reports the file into `report`; with `scan_only` false a wrong header size
// is offered for correction (a Yes/No/Cancel question) and written back.
// Returns kCheckCancelled when the user stopped the scan, else the number of
// errors found.
int check_cartridge_file(ImageIo& io, bool scan_only, CheckReport& report, Prompter& prompter);

}  // namespace vellum::formats
