// The disk editors' whole-image work: the directory editor's load and save
// of a full 296-entry D81 directory, in memory and through the buffered file
// layer behind the write journal.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editors/directory_editor_table.h"
#include "files/buffered_file.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/image_file.h"
#include "formats/image_journal.h"

namespace {

using namespace vellum::formats;
namespace ed = vellum::editors;

// A D81 whose directory fills track 40: sectors 3 to 39, eight entries each.
std::vector<std::uint8_t> full_d81_directory(DiskImage& image) {
    set_image_geometry(image, kContainerD81);
    DiskOptions options;
    MemoryImage io(
        std::vector<std::uint8_t>(static_cast<std::size_t>(total_blocks(image)) * kSectorSize, 0));
    init_empty_bam(image, options);
    const int dir = image.directory_track;
    std::array<std::uint8_t, kSectorSize> sector{};
    sector[block::kLinkTrack] = static_cast<std::uint8_t>(dir);
    sector[block::kLinkSector] = static_cast<std::uint8_t>(image.first_directory_sector);
    sector[d64_header::kDosVersion] = 'D';
    write_sector(io, image, dir, 0, sector);
    int entry = 0;
    for (int s = 0; s < image.sectors_per_track[dir]; ++s) {
        allocate_block(image, options, dir, s);
        if (s < image.first_directory_sector) {
            continue;
        }
        sector.fill(0);
        const bool last = s + 1 == image.sectors_per_track[dir];
        sector[block::kLinkTrack] = last ? 0 : static_cast<std::uint8_t>(dir);
        sector[block::kLinkSector] = last ? 0xFF : static_cast<std::uint8_t>(s + 1);
        for (int slot = 0; slot < kSlotsPerSector; ++slot, ++entry) {
            std::uint8_t* e = sector.data() + slot * kDirectoryEntrySize;
            e[dir_entry::kType] = 0x82;
            e[dir_entry::kFirstTrack] = 1;
            std::snprintf(reinterpret_cast<char*>(e + dir_entry::kName), 17, "ENTRY%03d", entry);
            for (std::size_t i = 8; i < dir_entry::kNameLength; ++i) {
                e[dir_entry::kName + i] = dir_entry::kNamePad;
            }
            e[dir_entry::kSize] = 1;
        }
        write_sector(io, image, dir, s, sector);
    }
    write_bam(io, image, options);
    return io.bytes();
}

void load_and_save(ImageIo& io, DiskImage& image, benchmark::State& state) {
    ed::DirectoryTable table;
    if (ed::load_directory_table(io, image, table) != ed::DirectoryLoad::kLoaded ||
        ed::rows_in_use(table.rows) != 296) {
        state.SkipWithError("the directory did not load whole");
        return;
    }
    std::swap(table.rows.front(), table.rows.back());
    if (ed::save_directory_table(io, image, DiskOptions{}, table, ed::kChangedEntries) != 0) {
        state.SkipWithError("the save failed");
    }
}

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
    const std::vector<std::uint8_t> bytes = full_d81_directory(image);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "vellum_bench_directory.d81";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    vellum::files::FileTable table;
    {
        OpenFile file(table, path.c_str(), "R+B");
        FileImage io(table, file.handle(), true);
        for (auto _ : state) {
            ImageJournal journal(io);
            load_and_save(journal, image, state);
            if (journal.commit() != 0) {
                state.SkipWithError("the commit failed");
            }
        }
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_DirectoryEditorD81File)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
