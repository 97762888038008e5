// The disk editors' costly steps: the sector editor's search for an 8-byte
// pattern that is not there over a whole D81, from memory and through the
// buffered file layer, and a BAM save through the write journal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <vector>

#include "editors/disk_search.h"
#include "files/buffered_file.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/image_file.h"
#include "formats/image_journal.h"

namespace {

using namespace vellum::formats;
using vellum::editors::DiskPattern;
using vellum::editors::DiskPatternKind;

// A D81 whose every byte is 0xE5: the pattern's first byte matches nowhere.
std::vector<std::uint8_t> filled_d81(DiskImage& image) {
    set_image_geometry(image, kContainerD81);
    return std::vector<std::uint8_t>(static_cast<std::size_t>(total_blocks(image)) * kSectorSize,
                                     0xE5);
}

DiskPattern missing_pattern() {
    DiskPattern pattern;
    vellum::editors::parse_disk_pattern(DiskPatternKind::kHex, "E5 E5 E5 E5 E5 E5 E5 00", false,
                                        pattern);
    return pattern;
}

void BM_SearchD81Memory(benchmark::State& state) {
    DiskImage image;
    MemoryImage io(filled_d81(image), false);
    const DiskPattern pattern = missing_pattern();
    for (auto _ : state) {
        const auto result = vellum::editors::search_disk(io, image, pattern, {});
        if (result.end != vellum::editors::DiskSearchEnd::kNotFound) {
            state.SkipWithError("found a pattern that is not there");
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SearchD81Memory)->Unit(benchmark::kMicrosecond);

struct TempImage {
    explicit TempImage(const std::vector<std::uint8_t>& bytes) {
        path = (std::filesystem::temp_directory_path() /
                ("vellum-bench-" + std::to_string(::getpid()) + ".d81"))
                   .string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    ~TempImage() { std::remove(path.c_str()); }
    std::string path;
};

void BM_SearchD81File(benchmark::State& state) {
    DiskImage image;
    TempImage file(filled_d81(image));
    vellum::files::FileTable table;
    OpenFile open(table, file.path.c_str(), "RB");
    FileImage io(table, open.handle(), false);
    const DiskPattern pattern = missing_pattern();
    for (auto _ : state) {
        const auto result = vellum::editors::search_disk(io, image, pattern, {});
        if (result.end != vellum::editors::DiskSearchEnd::kNotFound) {
            state.SkipWithError("found a pattern that is not there");
        }
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SearchD81File)->Unit(benchmark::kMicrosecond);

// One BAM save as the BAM editor makes it: write, flush with the sync, read
// back and compare.
void BM_JournaledBamSaveD81File(benchmark::State& state) {
    DiskImage image;
    TempImage file(filled_d81(image));
    vellum::files::FileTable table;
    OpenFile open(table, file.path.c_str(), "R+B");
    FileImage io(table, open.handle(), true);
    const DiskOptions options;
    init_empty_bam(image, options);
    for (auto _ : state) {
        ImageJournal journal(io);
        toggle_block(image, options, 1, 0);
        write_bam(journal, image, options);
        if (journal.commit() != 0) {
            state.SkipWithError("the save failed");
        }
    }
}
BENCHMARK(BM_JournaledBamSaveD81File)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
