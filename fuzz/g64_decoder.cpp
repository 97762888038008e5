// The G64 reader and the track decoder on arbitrary bytes, then the writers
// on what was read. Input: a sync length byte, then the G64 file.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/gcr.h"

using namespace vellum::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::span<const std::uint8_t> file(data + 1, size - 1);
    decode_gcr_track(file, 21, data[0] & 0x1F);
    GcrDisk disk;
    if (read_g64_level(file, data[0] & 0x1F, disk) == GcrStatus::kOk) {
        write_d64_with_errors(disk);
        settle_disk_id(disk, [] { return std::uint8_t{7}; });
        write_sixpack(disk);
    }
    return 0;
}
