/*
 * Picks the figure a selection total is measured against and builds the report text. size_base
 * gives disk images a fixed block capacity and other containers their file length in bytes, each
 * with a label. percent_text rounds total over base to hundredths of a percent. size_report builds
 * the window text and size from a SelectionCount, adding the directory count and allocated bytes
 * only for host panels.
 */
#include "ops/size_text.h"

#include <algorithm>
#include <cstdio>

#include "formats/container_type.h"
#include "ops/command_util.h"
#include "ui/printer.h"

namespace vellum::ops {

namespace {

constexpr std::uint64_t kD64Blocks = 664;
constexpr std::uint64_t kD64FortyTrackBlocks = 749;
constexpr std::uint64_t kDirectoryTrackBlocks = 19;
constexpr std::uint64_t kD71Blocks = 1328;
constexpr std::uint64_t kD81Blocks = 3160;

std::string plural(std::uint64_t n, const char* one, const char* many) {
    return n == 1 ? one : many;
}

}  // namespace

SizeBase size_base(std::uint8_t type, bool forty_tracks, bool x64_header,
                   bool directory_track_space, std::uint64_t file_length) {
    using namespace formats;
    switch (type) {
        case kContainerD64:
        case kContainerX64:
        case kContainerZipDisk: {
            // For example, a 40-track image with directory-track files allowed gives 749 + 19 =
            // 768 blocks.
            std::uint64_t blocks = forty_tracks ? kD64FortyTrackBlocks : kD64Blocks;
            if (directory_track_space) {
                blocks += kDirectoryTrackBlocks;
            }
            // A header flag makes any image of this group count as an X64 file.
            const bool x64 = x64_header || type == kContainerX64;
            return SizeBase{blocks,
                            type == kContainerZipDisk ? "ZipCode file"
                            : x64                     ? "X64 file"
                                                      : "D64 file",
                            type != kContainerZipDisk};
        }
        case kContainerD71:
            return SizeBase{kD71Blocks, "D71 file", true};
        case kContainerD81:
            return SizeBase{kD81Blocks, "D81 file", true};
        default:
            break;
    }
    // Other containers are measured in bytes against their file length; an unknown type gets an
    // empty label.
    const char* name = "";
    switch (type) {
        case kContainerT64:
            name = "T64 file";
            break;
        case kContainerPc64:
            name = "PC64 file";
            break;
        case kContainerLnx:
            name = "LyNX file";
            break;
        case kContainerArk:
            name = "ARKive file";
            break;
        case kContainerSrk:
            name = "Compressed ARKive file";
            break;
        case kContainerLbr:
            name = "LiBRary file";
            break;
        case kContainerArc:
            name = "ARC/SDA file";
            break;
        case kContainerLha:
            name = "LHA/LZH file";
            break;
        case kContainerZipFile:
            name = "ZipCode file";
            break;
        case kContainerSpy:
            name = "SPYne file";
            break;
        case kContainerCpk:
            name = "CPK file";
            break;
        case kContainerWra:
            name = "WRAptor file";
            break;
        default:
            break;
    }
    return SizeBase{file_length, name, false};
}

std::string percent_text(std::uint64_t total, std::uint64_t base) {
    std::uint64_t hundredths = 0;
    if (base != 0) {
        // Rounded to the nearest hundredth of a percent; 128-bit so that
        // host totals never overflow.
        const unsigned __int128 scaled = static_cast<unsigned __int128>(total) * 10000u + base / 2;
        hundredths = static_cast<std::uint64_t>(scaled / base);
    }
    char text[48];
    // The hundredths are padded to two digits, so 5 prints as 0.05%.
    std::snprintf(text, sizeof text, "%llu.%2.2llu%%",
                  static_cast<unsigned long long>(hundredths / 100),
                  static_cast<unsigned long long>(hundredths % 100));
    return text;
}

SizeReport size_report(bool host, const SelectionCount& count, const SizeBase& base,
                       std::uint64_t cluster) {
    SizeReport report;
    // count.bytes is printed with whichever unit the base uses.
    const std::string unit = base.blocks ? " block" : " byte";
    std::string total = std::string(1, kMarkup) + "C" + kMarkup + "B" +
                        with_thousands(count.bytes) + unit + (count.bytes == 1 ? "" : "s") + " (" +
                        percent_text(count.bytes, base.value) + " of " + base.name + ")";
    // Width is the total line's length plus 8, and at least 38; that length includes the markup
    // characters.
    report.width = std::max(38, static_cast<int>(total.size()) + 8);
    // Host reports are three lines taller, for the actual-usage lines.
    report.height = host ? 14 : 11;
    std::string text = "\n" + centred("Selected files total up to...") + "\n\n" + total;
    text += std::string(1, kMarkup) + "B\n\n" + kMarkup + "C";
    if (host) {
        text += std::to_string(count.directories) + " director" +
                plural(count.directories, "y, ", "ies, ");
    }
    text += std::to_string(count.files) + " file" + plural(count.files, "", "s");
    if (host) {
        text += "\n\n" + centred("(Actual useage: " + with_thousands(count.allocated) + " byte" +
                                 plural(count.allocated, "", "s") + ",");
        // The actual usage and cluster size appear only on the host, where the count includes
        // allocated bytes.
        text += "\n" + centred("cluster size of " + with_thousands(cluster) + " byte" +
                               plural(cluster, "", "s") + ")");
    }
    report.text = text;
    return report;
}

}  // namespace vellum::ops
