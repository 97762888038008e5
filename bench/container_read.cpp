// Listing and streaming a 799-file T64 and a 99-block LNX, adding 200 files
// to each, and deleting the first of 799 tape files; in memory and through
// host files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/container_files.h"
#include "formats/lnx.h"
#include "formats/t64.h"

namespace {

using namespace vellum::formats;
namespace fs = std::filesystem;

// n must be at least 2, since the first two bytes are set after the fill; every caller here passes
// 200 or more.
std::vector<std::uint8_t> file_bytes(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out(n);
    // The seed is first scrambled by a multiplicative step, so consecutive seeds start far apart;
    // each byte is bits 16 to 23 of a linear congruential state.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    // The first two bytes are the same for every file, after the random fill.
    out[0] = 0x01;
    out[1] = 0x08;
    return out;
}

std::string name_of(int i) {
    return "FILE " + std::to_string(i);
}

// 799 files of 200-1200 bytes, written with the program's own appender.
std::vector<std::uint8_t> tape_799() {
    // The image is made with 799 directory slots, exactly the number of files appended.
    MemoryImage io(new_tape_image(799, "BENCH"));
    TapeAppender add(io);
    for (int i = 0; i < 799; ++i) {
        // Every file goes through begin, write and finish, in that order, before the next one
        // begins.
        add.begin(name_of(i), 0x82);
        // Sizes run from 200 bytes (i % 11 == 0) to 1200 bytes (i % 11 == 10).
        add.write(file_bytes(200 + static_cast<std::size_t>(i % 11) * 100,
                             static_cast<std::uint32_t>(i)));
        add.finish();
    }
    return io.bytes();
}

// A 99-block directory holding as many files as fit, 300-2000 bytes each.
std::vector<std::uint8_t> lnx_99() {
    MemoryImage io(new_lnx_image(99));
    QuietPrompter quiet;
    // Loops until the appender refuses a file; the directory is read again on each pass so the
    // appender sees the files already added.
    for (int i = 0;; ++i) {
        LnxListing listing;
        read_lnx_directory(io, listing);
        LnxAppender add(io, listing);
        const auto data =
            file_bytes(300 + static_cast<std::size_t>(i % 18) * 100, static_cast<std::uint32_t>(i));
        LnxNewFile file{name_of(i), 'P', 0, data.size()};
        // Any result but kStarted ends the loop before write and finish.
        if (add.begin(file) != LnxAppender::Begin::kStarted) {
            break;
        }
        add.write(data);
        add.finish();
    }
    return io.bytes();
}

// Each source image is built once per process and shared by all the benchmarks.
const std::vector<std::uint8_t>& tape() {
    static const std::vector<std::uint8_t> bytes = tape_799();
    return bytes;
}
const std::vector<std::uint8_t>& archive() {
    static const std::vector<std::uint8_t> bytes = lnx_99();
    return bytes;
}

// One directory per process, made on first use and removed by main after all the benchmarks.
fs::path bench_dir() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("vellum_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

fs::path host_copy(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = bench_dir() / name;
    // trunc lets a later copy with the same name replace an earlier one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
}

void BM_T64ListAndStream(benchmark::State& state) {
    MemoryImage io(tape(), false);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        TapeListing listing;
        read_tape(io, "BENCH", listing);
        // Row 0 is skipped, so members start at row 1; the same out vector is reused for every
        // member.
        for (std::size_t i = 1; i < listing.rows.size(); ++i) {
            RangeReader reader = tape_member_reader(io, listing.rows[i]);
            read_member(reader, out);
        }
        benchmark::DoNotOptimize(listing.rows.size());
    }
}
BENCHMARK(BM_T64ListAndStream);

void BM_T64ListAndStreamHost(benchmark::State& state) {
    const fs::path path = host_copy("list.t64", tape());
    vellum::files::FileTable table;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        TapeListing listing;
        // The listing reads the host file by its path; members are then read through a separate
        // open handle on the same file.
        read_tape_file(table, path.c_str(), listing);
        OpenFile file(table, path.c_str(), "RB");
        FileImage io(table, file.handle(), false);
        for (std::size_t i = 1; i < listing.rows.size(); ++i) {
            RangeReader reader = tape_member_reader(io, listing.rows[i]);
            read_member(reader, out);
        }
        benchmark::DoNotOptimize(listing.rows.size());
    }
}
BENCHMARK(BM_T64ListAndStreamHost);

void BM_LnxListAndStream(benchmark::State& state) {
    MemoryImage io(archive(), false);
    QuietPrompter quiet;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        LnxListing listing;
        read_lnx_directory(io, listing);
        for (const LnxEntry& e : listing.entries) {
            RangeReader reader = lnx_member_reader(io, e);
            read_member(reader, out);
        }
        // The counter is set in each iteration to the same entry count.
        state.counters["files"] = static_cast<double>(listing.entries.size());
    }
}
BENCHMARK(BM_LnxListAndStream);

void BM_LnxListAndStreamHost(benchmark::State& state) {
    const fs::path path = host_copy("list.lnx", archive());
    vellum::files::FileTable table;
    QuietPrompter quiet;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        LnxListing listing;
        read_lnx_file(table, path.c_str(), listing);
        OpenFile file(table, path.c_str(), "RB");
        FileImage io(table, file.handle(), false);
        for (const LnxEntry& e : listing.entries) {
            RangeReader reader = lnx_member_reader(io, e);
            read_member(reader, out);
        }
        benchmark::DoNotOptimize(listing.entries.size());
    }
}
BENCHMARK(BM_LnxListAndStreamHost);

void BM_T64Add200Host(benchmark::State& state) {
    vellum::files::FileTable table;
    const fs::path path = bench_dir() / "add.t64";
    for (auto _ : state) {
        // The file is removed and made anew with 200 slots in each iteration, so the appends
        // always start from an empty tape.
        fs::remove(path);
        create_tape_file(path.c_str(), 200, "BENCH");
        UpdateFile update(table, path.c_str());
        TapeAppender add(update.io());
        for (int i = 0; i < 200; ++i) {
            add.begin(name_of(i), 0x82);
            add.write(file_bytes(1000, static_cast<std::uint32_t>(i)));
            add.finish();
        }
    }
}
BENCHMARK(BM_T64Add200Host)->Unit(benchmark::kMillisecond);

void BM_LnxAdd200Host(benchmark::State& state) {
    vellum::files::FileTable table;
    QuietPrompter quiet;
    const fs::path path = bench_dir() / "add.lnx";
    for (auto _ : state) {
        fs::remove(path);
        // A new archive is made with the directory blocks its files need.
        std::vector<LnxNewFile> files;
        for (int i = 0; i < 200; ++i) {
            files.push_back(LnxNewFile{name_of(i), 'P', 0, 1000});
        }
        LnxListing empty;
        // A 1-block blank archive supplies an empty listing, and lnx_blocks_needed sizes the new
        // file from that listing and the 200 planned files.
        MemoryImage blank(new_lnx_image(1), false);
        read_lnx_directory(blank, empty);
        create_lnx_file(path.c_str(), lnx_blocks_needed(empty, files));
        LnxListing listing;
        // The listing is read back from the new host file before the appender is built on it.
        read_lnx_file(table, path.c_str(), listing);
        UpdateFile update(table, path.c_str());
        LnxAppender add(update.io(), listing);
        for (int i = 0; i < 200; ++i) {
            // The same LnxNewFile records that sized the archive are used to add the files, each
            // declared as 1000 bytes and written with 1000.
            add.begin(files[static_cast<std::size_t>(i)]);
            add.write(file_bytes(1000, static_cast<std::uint32_t>(i)));
            add.finish();
        }
    }
}
BENCHMARK(BM_LnxAdd200Host)->Unit(benchmark::kMillisecond);

void BM_T64DeleteFirstOf799(benchmark::State& state) {
    MemoryImage in(tape(), false);
    QuietPrompter quiet;
    TapeListing listing;
    // Listed once, outside the loop; each iteration deletes row 1, the first file, from the same
    // unchanged input into a new output image.
    read_tape(in, "BENCH", listing);
    for (auto _ : state) {
        MemoryImage out({});
        delete_tape_file(in, out, listing.rows[1].offset, listing.rows[1].name_view(), quiet);
        benchmark::DoNotOptimize(out.bytes().size());
    }
}
BENCHMARK(BM_T64DeleteFirstOf799);

void BM_T64DeleteFirstOf799Host(benchmark::State& state) {
    vellum::files::FileTable table;
    QuietPrompter quiet;
    TapeListing listing;
    MemoryImage in(tape(), false);
    read_tape(in, "BENCH", listing);
    for (auto _ : state) {
        // The fresh host copy is made with timing paused, so each iteration deletes from a full
        // 799-file tape and only the delete is timed.
        state.PauseTiming();
        const fs::path path = host_copy("delete.t64", tape());
        state.ResumeTiming();
        delete_tape_file(table, path.c_str(), listing.rows[1].offset, listing.rows[1].name_view(),
                         quiet);
    }
}
BENCHMARK(BM_T64DeleteFirstOf799Host)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    // The error_code form does not throw, so a failed removal does not change the exit status.
    fs::remove_all(bench_dir(), ignored);
    return 0;
}
