// Every archive listing on arbitrary bytes, then every listed member read
// through its stream. Input: a byte choosing the kind, then the file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/archives.h"
#include "formats/container_type.h"

using namespace vellum::formats;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    static constexpr std::array<std::uint8_t, 8> kKinds = {
        kContainerArc, kContainerArk, kContainerSrk, kContainerLbr,
        kContainerLha, kContainerSpy, kContainerCpk, kContainerWra};
    const std::uint8_t kind = kKinds[data[0] % kKinds.size()];
    const bool sfx = (data[0] & 0x80) != 0;
    MemoryImage io(std::vector<std::uint8_t>(data + 1, data + size), false);
    ArchiveListing listing;
    QuietPrompter prompter;
    read_archive_directory(io, kind, sfx, listing, prompter);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 1; i < listing.rows.size() && i < 64; ++i) {
        auto reader = open_archive_member(io, kind, listing.rows[i]);
        if (reader) {
            read_member(*reader, out);
        }
    }
    if (io.write_calls() != 0) {
        __builtin_trap();
    }
    return 0;
}
