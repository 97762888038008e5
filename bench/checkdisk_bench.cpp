// CheckDisk scan-only on a full D64 and a full D81 held in memory: the link
// tables, the directory and file checks and the BAM comparison.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "formats/bam.h"
#include "formats/check_report.h"
#include "formats/disk_allocation.h"
#include "formats/new_image.h"
#include "ops/check_disk_image.h"
#include "ops/check_prompter.h"

namespace {

using namespace vellum;
using namespace vellum::formats;

// Counts the report's lines and always returns true.
class CountedReport final : public CheckReport {
  public:
    bool line(std::string_view) override {
        ++lines;
        return true;
    }
    int lines = 0;
};

// A new image whose files of `blocks` blocks each fill the disk.
std::vector<std::uint8_t> full_image(NewImageKind kind, std::uint8_t type, int blocks) {
    NewImageSettings settings;
    settings.kind = kind;
    MemoryImage io(build_new_image(settings));
    DiskImage image;
    set_image_geometry(image, type);
    DiskOptions options;
    SectorBuffer buffer;
    QuietPrompter prompter;
    DiskSession session{io, image, buffer, options, prompter};
    read_bam(io, image, options);
    // Each pass makes one file of up to `blocks` blocks; the loop ends when no free block is found
    // or when the directory has no free slot.
    for (int f = 0;; ++f) {
        std::vector<BlockPos> chain;
        for (BlockPos pos = next_free_block(image, options, BlockPos{});
             pos.track != 0 && static_cast<int>(chain.size()) < blocks;
             pos = next_free_block(image, options, pos)) {
            allocate_block(image, options, pos.track, pos.sector);
            chain.push_back(pos);
        }
        // An empty chain means no free block was found, so no slot is sought, and the default slot
        // ends the loop.
        const DirectorySlot slot = chain.empty() ? DirectorySlot{} : find_directory_slot(session);
        if (!slot.found()) {
            break;
        }
        for (std::size_t i = 0; i < chain.size(); ++i) {
            std::array<std::uint8_t, kSectorSize> data{};
            // The fill byte is f + i truncated to 8 bits, so neighbouring blocks differ.
            data.fill(static_cast<std::uint8_t>(f + i));
            // The first two bytes link to the next block in the chain; the last block gets track 0
            // and sector byte 0xFF.
            data[0] = i + 1 < chain.size() ? chain[i + 1].track : 0;
            data[1] = i + 1 < chain.size() ? chain[i + 1].sector : 0xFF;
            write_sector(io, image, chain[i].track, chain[i].sector, data);
        }
        PendingEntry entry;
        entry.type_byte = 0x82;
        entry.start_track = chain.front().track;
        entry.start_sector = chain.front().sector;
        entry.name = "FILE" + std::to_string(f);
        // The block count is the chain's length, so the directory entry agrees with the blocks
        // written.
        entry.size_blocks = static_cast<std::uint32_t>(chain.size());
        entry.slot_track = slot.sector.track;
        entry.slot_sector = slot.sector.sector;
        entry.slot_offset = static_cast<std::uint8_t>(slot.offset);
        write_directory_entry(session, entry);
    }
    return io.bytes();
}

void check_full(benchmark::State& state, NewImageKind kind, std::uint8_t type, int blocks) {
    const std::vector<std::uint8_t> bytes = full_image(kind, type, blocks);
    ops::CheckSettings settings;
    ops::QuietCheckPrompter prompter;
    int problems = 0;
    int lines = 0;
    for (auto _ : state) {
        // A new image object and a new DiskImage in each iteration, so no state from an earlier
        // check carries over.
        MemoryImage io(bytes, false);
        DiskImage image;
        set_image_geometry(image, type);
        CountedReport report;
        const ops::DiskCheckResult result =
            ops::check_disk_image(io, image, settings, DiskOptions{}, true, report, prompter);
        // Summed over all iterations; a problem on any pass marks the run as an error once the
        // loop ends.
        problems += result.problems;
        // Kept from the last pass only; every pass checks the same bytes.
        lines = report.lines;
    }
    if (problems != 0) {
        state.SkipWithError("the full image is not clean");
    }
    state.counters["report_lines"] = lines;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_CheckFullD64(benchmark::State& state) {
    // D64 files of 8 blocks each; the D81 below uses 20.
    check_full(state, NewImageKind::kD64, kContainerD64, 8);
}
void BM_CheckFullD81(benchmark::State& state) {
    check_full(state, NewImageKind::kD81, kContainerD81, 20);
}

BENCHMARK(BM_CheckFullD64);
BENCHMARK(BM_CheckFullD81);

}  // namespace

BENCHMARK_MAIN();
