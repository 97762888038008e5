// The Sixpack reader on arbitrary bytes: the input split at 0xF7 0xF7 into
// up to six parts.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/gcr.h"

using namespace vellum::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<std::vector<std::uint8_t>, sixpack::kParts> parts;
    std::size_t part = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (i + 1 < size && data[i] == 0xF7 && data[i + 1] == 0xF7) {
            if (++part == parts.size()) {
                break;
            }
            ++i;
            continue;
        }
        parts[part].push_back(data[i]);
    }
    GcrDisk disk;
    if (read_sixpack_level(parts, disk) == GcrStatus::kOk) {
        write_g64(disk);
    }
    return 0;
}
