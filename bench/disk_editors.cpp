// The disk editors' costly steps: the sector editor's search for an 8-byte
// pattern that is not there over a whole D81, from memory and through the
// buffered file layer, a BAM save through the write journal, and the
// directory editor's load and save of a full 296-entry D81 directory.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>
#include <vector>

#include "editors/directory_editor_table.h"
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
    // The geometry has to be set first, because total_blocks reads it from image to size the
    // buffer.
    set_image_geometry(image, kContainerD81);
    return std::vector<std::uint8_t>(static_cast<std::size_t>(total_blocks(image)) * kSectorSize,
                                     0xE5);
}

// The pattern's final byte, 00, occurs nowhere in an image filled with 0xE5, so a correct search
// can only end in kNotFound.
DiskPattern missing_pattern() {
    DiskPattern pattern;
    vellum::editors::parse_disk_pattern(DiskPatternKind::kHex, "E5 E5 E5 E5 E5 E5 E5 00", false,
                                        pattern);
    return pattern;
}

// The search runs over an in-memory copy of the image. Any result other than kNotFound means the
// search matched bytes that cannot be there, and the run is marked as an error.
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

// Writes the bytes to a temporary .d81 file named after the process id, so that concurrent
// benchmark processes do not share a file. The unnamed ofstream is closed at the end of the
// statement, so the data is on disk before anything opens it, and the destructor deletes the file.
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

// This is the same search as the memory variant, but the image is read through the buffered file
// table. table, open and io are declared in that order, so they are destroyed in reverse, and io
// is released before the handle it uses is closed.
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
    // The file is opened with "R+B" so that the journal's commit can write the BAM back into it.
    OpenFile open(table, file.path.c_str(), "R+B");
    FileImage io(table, open.handle(), true);
    const DiskOptions options;
    init_empty_bam(image, options);
    for (auto _ : state) {
        // A fresh journal is created in every iteration, so each save is committed on its own. A
        // nonzero commit result counts as a failed save.
        ImageJournal journal(io);
        toggle_block(image, options, 1, 0);
        write_bam(journal, image, options);
        if (journal.commit() != 0) {
            state.SkipWithError("the save failed");
        }
    }
}
BENCHMARK(BM_JournaledBamSaveD81File)->Unit(benchmark::kMicrosecond);

// A D81 whose directory fills track 40: sectors 3 to 39, eight entries each.
std::vector<std::uint8_t> full_d81_directory(DiskImage& image) {
    // The zero-filled image gets an empty BAM first. The loop below then marks every sector of the
    // directory track as allocated.
    set_image_geometry(image, kContainerD81);
    DiskOptions options;
    MemoryImage io(
        std::vector<std::uint8_t>(static_cast<std::size_t>(total_blocks(image)) * kSectorSize, 0));
    init_empty_bam(image, options);
    const int dir = image.directory_track;
    std::array<std::uint8_t, kSectorSize> sector{};
    // The header sector's link bytes point at the first directory sector, which makes the
    // directory chain start there.
    sector[block::kLinkTrack] = static_cast<std::uint8_t>(dir);
    sector[block::kLinkSector] = static_cast<std::uint8_t>(image.first_directory_sector);
    sector[d64_header::kDosVersion] = 'D';
    write_sector(io, image, dir, 0, sector);
    int entry = 0;
    for (int s = 0; s < image.sectors_per_track[dir]; ++s) {
        allocate_block(image, options, dir, s);
        // Sectors below first_directory_sector stay allocated but receive no entries. With sectors
        // 3 to 39 filled, that gives 37 × 8 = 296 entries, the number load_and_save checks for.
        if (s < image.first_directory_sector) {
            continue;
        }
        sector.fill(0);
        const bool last = s + 1 == image.sectors_per_track[dir];
        // Each directory sector links to the next one. The last sector gets track 0 and sector
        // 0xFF, which ends the chain.
        sector[block::kLinkTrack] = last ? 0 : static_cast<std::uint8_t>(dir);
        sector[block::kLinkSector] = last ? 0xFF : static_cast<std::uint8_t>(s + 1);
        for (int slot = 0; slot < kSlotsPerSector; ++slot, ++entry) {
            std::uint8_t* e = sector.data() + slot * kDirectoryEntrySize;
            e[dir_entry::kType] = 0x82;
            e[dir_entry::kFirstTrack] = 1;
            // snprintf writes "ENTRY000" through "ENTRY295" plus a terminating NUL at name offset
            // 8. The loop then overwrites offset 8 onward with kNamePad, so the stored name has no
            // NUL inside it.
            std::snprintf(reinterpret_cast<char*>(e + dir_entry::kName), 17, "ENTRY%03d", entry);
            for (std::size_t i = 8; i < dir_entry::kNameLength; ++i) {
                e[dir_entry::kName + i] = dir_entry::kNamePad;
            }
            e[dir_entry::kSize] = 1;
        }
        write_sector(io, image, dir, s, sector);
    }
    // The BAM is written last, so it records the directory-track allocations made in the loop.
    write_bam(io, image, options);
    return io.bytes();
}

// If the table does not load completely with 296 rows in use, the run is marked and the save is
// skipped. Swapping the first and last rows gives the save changed entries to write.
void load_and_save(ImageIo& io, DiskImage& image, benchmark::State& state) {
    vellum::editors::DirectoryTable table;
    if (vellum::editors::load_directory_table(io, image, table) !=
            vellum::editors::DirectoryLoad::kLoaded ||
        vellum::editors::rows_in_use(table.rows) != 296) {
        state.SkipWithError("the directory did not load whole");
        return;
    }
    std::swap(table.rows.front(), table.rows.back());
    if (vellum::editors::save_directory_table(io, image, DiskOptions{}, table,
                                              vellum::editors::kChangedEntries) != 0) {
        state.SkipWithError("the save failed");
    }
}

// Load, save and commit all go through a journal laid over an in-memory copy of the full directory
// image.
void BM_DirectoryEditorD81Memory(benchmark::State& state) {
    DiskImage image;
    const std::vector<std::uint8_t> bytes = full_d81_directory(image);
    MemoryImage io(bytes);
    for (auto _ : state) {
        ImageJournal journal(io);
        load_and_save(journal, image, state);
        if (journal.commit() != 0) {
            state.SkipWithError("the commit failed");
        }
    }
}
BENCHMARK(BM_DirectoryEditorD81Memory)->Unit(benchmark::kMicrosecond);

void BM_DirectoryEditorD81File(benchmark::State& state) {
    DiskImage image;
    TempImage file(full_d81_directory(image));
    vellum::files::FileTable table;
    // The file is opened read-write ("R+B"), unlike in the search benchmark, because each commit
    // writes the changed directory back into the file.
    OpenFile open(table, file.path.c_str(), "R+B");
    FileImage io(table, open.handle(), true);
    for (auto _ : state) {
        ImageJournal journal(io);
        load_and_save(journal, image, state);
        if (journal.commit() != 0) {
            state.SkipWithError("the commit failed");
        }
    }
}
BENCHMARK(BM_DirectoryEditorD81File)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
