// Reading the directory and every file of a full D64 and a full D81, from memory
// and through the buffered file layer.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/bam.h"
#include "formats/chain_reader.h"
#include "formats/container_type.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/image_file.h"

namespace {

using namespace vellum::formats;

// The same options are used both to build the images and to read them back, so allocation and
// directory lookups agree between the two steps.
DiskOptions bench_options() {
    DiskOptions o;
    o.interleave_d71 = 10;
    o.auto_detect_dos = true;
    return o;
}

// A formatted image filled with `files` files of `blocks` blocks each, written
// with the program's own allocation and directory operations.
std::vector<std::uint8_t> full_image(std::uint8_t type, int files, int blocks) {
    DiskImage image;
    set_image_geometry(image, type);
    auto options = bench_options();
    MemoryImage io(
        std::vector<std::uint8_t>(static_cast<std::size_t>(total_blocks(image)) * kSectorSize, 0));
    // Header sector: bytes 0 and 1 link to the first directory sector, and byte 2 holds the
    // geometry's DOS version byte.
    std::array<std::uint8_t, kSectorSize> header{};
    header[0] = image.directory_track;
    header[1] = image.first_directory_sector;
    header[2] = image.dos_version_byte;
    write_sector(io, image, image.directory_track, 0, header);
    // On a D81, directory-track sectors 1 and 2 are written as a two-sector chain: 1 links to 2,
    // and 2 ends with track 0 and sector 0xFF.
    if (type == kContainerD81) {
        std::array<std::uint8_t, kSectorSize> bam{};
        bam[0] = image.directory_track;
        bam[1] = 2;
        write_sector(io, image, image.directory_track, 1, bam);
        bam[0] = 0;
        bam[1] = 0xFF;
        write_sector(io, image, image.directory_track, 2, bam);
    }
    std::array<std::uint8_t, kSectorSize> dir{};
    // Track 0 with sector byte 0xFF marks the first directory sector as the end of the chain, so
    // the directory starts out with a single sector.
    dir[1] = 0xFF;
    write_sector(io, image, image.directory_track, image.first_directory_sector, dir);
    init_empty_bam(image, options);
    write_bam(io, image, options);
    SectorBuffer buffer;
    QuietPrompter prompter;
    DiskSession session{io, image, buffer, options, prompter};
    // Filling stops early if find_directory_slot reports no free slot.
    for (int f = 0; f < files; ++f) {
        const DirectorySlot slot = find_directory_slot(session);
        if (!slot.found()) {
            break;
        }
        PendingEntry entry;
        entry.slot_track = slot.sector.track;
        entry.slot_sector = slot.sector.sector;
        entry.slot_offset = static_cast<std::uint8_t>(slot.offset);
        std::vector<BlockPos> chain;
        BlockPos pos = next_free_block(image, options, BlockPos{});
        // Blocks are taken one at a time from next_free_block. A track of 0 means no free block is
        // left, so a file may end up shorter than blocks.
        for (int b = 0; b < blocks && pos.track != 0; ++b) {
            allocate_block(image, options, pos.track, pos.sector);
            chain.push_back(pos);
            pos = next_free_block(image, options, pos);
        }
        for (std::size_t i = 0; i < chain.size(); ++i) {
            std::array<std::uint8_t, kSectorSize> block{};
            for (int k = 2; k < kSectorSize; ++k) {
                // Data byte k of block i in file f is (k + f + i) mod 256. For example, file 1,
                // block 0, byte 2 holds 3.
                block[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k + f + i);
            }
            // Each block's link bytes name the next block in the chain. The last block gets track
            // 0 and sector 0xFF.
            block[0] = i + 1 < chain.size() ? chain[i + 1].track : 0;
            block[1] = i + 1 < chain.size() ? chain[i + 1].sector : 0xFF;
            write_sector(io, image, chain[i].track, chain[i].sector, block);
        }
        entry.type_byte = 0x82;
        entry.start_track = chain.front().track;
        entry.start_sector = chain.front().sector;
        entry.name = "FILE" + std::to_string(f);
        // The directory size is the number of blocks actually allocated, not the number requested.
        entry.size_blocks = static_cast<std::uint32_t>(chain.size());
        write_directory_entry(session, entry);
    }
    return io.bytes();
}

// Lists the image and reads every file; returns the bytes read.
std::size_t read_everything(ImageIo& io, std::uint8_t type) {
    DiskImage image;
    set_image_geometry(image, type);
    SectorBuffer buffer;
    auto options = bench_options();
    QuietPrompter prompter;
    DiskSession session{io, image, buffer, options, prompter};
    std::vector<PanelEntry> rows;
    read_disk_directory(session, rows);
    std::size_t total = 0;
    std::vector<std::uint8_t> data;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        read_file_chain(io, image, BlockPos{rows[i].track, rows[i].sector}, data);
        total += data.size();
    }
    return total;
}

// D64: 83 files × 8 blocks = 664 blocks. D81: 158 × 20 = 3,160 blocks.
constexpr int kD64Files = 83;
constexpr int kD64Blocks = 8;
constexpr int kD81Files = 158;
constexpr int kD81Blocks = 20;

// The static local builds each image only on first use, and every benchmark and iteration after
// that reuses it.
const std::vector<std::uint8_t>& full_d64() {
    static const auto bytes = full_image(kContainerD64, kD64Files, kD64Blocks);
    return bytes;
}
const std::vector<std::uint8_t>& full_d81() {
    static const auto bytes = full_image(kContainerD81, kD81Files, kD81Blocks);
    return bytes;
}

// A figure only counts when every file came back whole: 254 data bytes a block.
void report(benchmark::State& state, std::size_t total, std::size_t expected) {
    // A mismatch means some chain came back short or long. The run is then marked as an error and
    // no throughput is reported.
    if (total != expected) {
        state.SkipWithError("not every file was read back whole");
        return;
    }
    // Throughput is the number of iterations times the bytes read per pass.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
    state.counters["file_bytes"] = static_cast<double>(total);
}

std::size_t expected_bytes(std::uint8_t type) {
    // D64: 664 × 254 = 168,656 bytes. D81: 3,160 × 254 = 802,640 bytes.
    return type == kContainerD81 ? std::size_t{kD81Files} * kD81Blocks * 254
                                 : std::size_t{kD64Files} * kD64Blocks * 254;
}

void run_memory(benchmark::State& state, const std::vector<std::uint8_t>& bytes,
                std::uint8_t type) {
    MemoryImage io(bytes, false);
    std::size_t total = 0;
    for (auto _ : state) {
        total = read_everything(io, type);
        benchmark::DoNotOptimize(total);
    }
    report(state, total, expected_bytes(type));
}

void run_file(benchmark::State& state, const std::vector<std::uint8_t>& bytes, std::uint8_t type,
              const char* name) {
    const auto path = std::filesystem::temp_directory_path() / name;
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    vellum::files::FileTable table;
    std::size_t total = 0;
    for (auto _ : state) {
        // The file is opened and closed inside the timed loop, so the cost of opening the handle
        // is part of each measured pass.
        const int handle = table.open_file(path.c_str(), "RB");
        FileImage io(table, handle, false);
        total = read_everything(io, type);
        table.close_file(handle);
        benchmark::DoNotOptimize(total);
    }
    report(state, total, expected_bytes(type));
    std::filesystem::remove(path);
}

void BM_FullD64_Memory(benchmark::State& state) {
    run_memory(state, full_d64(), kContainerD64);
}
void BM_FullD81_Memory(benchmark::State& state) {
    run_memory(state, full_d81(), kContainerD81);
}
void BM_FullD64_File(benchmark::State& state) {
    run_file(state, full_d64(), kContainerD64, "vellum_bench_full.d64");
}
void BM_FullD81_File(benchmark::State& state) {
    run_file(state, full_d81(), kContainerD81, "vellum_bench_full.d81");
}

// Four cases are registered: D64 and D81, each read from memory and from a file.
BENCHMARK(BM_FullD64_Memory);
BENCHMARK(BM_FullD81_Memory);
BENCHMARK(BM_FullD64_File);
BENCHMARK(BM_FullD81_File);

}  // namespace

BENCHMARK_MAIN();
