// ZipCode and GCR conversions of a full 35-track D64, files included: D64 to
// a set and back, D64 to G64 and back, and listing a set.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/gcr.h"
#include "formats/prompter.h"
#include "formats/zipcode.h"

namespace {

using namespace vellum::formats;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A full disk of mixed content: random, text-like and sparse sectors.
Bytes sample_disk() {
    // The image starts out the size of a full D64 and is then filled byte by byte.
    Bytes d(kD64Size);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < d.size(); ++i) {
        // Each 256-byte sector gets one of three kinds of content, chosen by its number modulo 3:
        // pseudo-random, a repeated "HELLO WORLD " text, or zeros.
        const std::size_t sector = i / 256;
        // The generator advances for every byte, whatever the sector kind, so the random bytes
        // depend on their position.
        x = x * 1103515245u + 12345u;
        switch (sector % 3) {
            case 0:
                d[i] = static_cast<std::uint8_t>(x >> 16);
                break;
            case 1:
                d[i] = static_cast<std::uint8_t>("HELLO WORLD "[i % 12]);
                break;
            default:
                // In sparse sectors only offsets that are multiples of 61 get a nonzero byte, for
                // example offsets 0, 61 and 122.
                d[i] = (i % 61 == 0) ? static_cast<std::uint8_t>(x >> 8) : 0;
                break;
        }
    }
    // A valid header sector and an empty directory.
    const std::size_t t18 = 357 * 256;
    // Offset 357 * 256 is track 18, sector 0, since tracks 1 to 17 hold 21 sectors each (17 × 21 =
    // 357). Its first two bytes link to track 18, sector 1.
    d[t18] = 18;
    d[t18 + 1] = 1;
    d[t18 + 2] = 0x41;
    d[t18 + 0xA2] = 'A';
    d[t18 + 0xA3] = 'B';
    // The directory sector's link track is 0, so no sector follows it. The zeroed bytes below
    // leave it without entries.
    d[t18 + 256] = 0;
    d[t18 + 257] = 0xFF;
    for (std::size_t i = t18 + 258; i < t18 + 512; ++i) {
        d[i] = 0;
    }
    return d;
}

// The scratch directory is created once per process and shared by all four benchmarks.
fs::path scratch() {
    static const fs::path dir = [] {
        fs::path p = fs::temp_directory_path() / "vellum_bench_zipcode_gcr";
        fs::create_directories(p);
        return p;
    }();
    return dir;
}

void write_file(const fs::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void BM_D64ToSetToD64(benchmark::State& state) {
    const fs::path dir = scratch();
    write_file(dir / "in.d64", sample_disk());
    vellum::files::FileTable table;
    for (auto _ : state) {
        // Reading the input, and writing every part, happen inside the loop, so file traffic is
        // part of the measured time.
        const Bytes source = read_file(dir / "in.d64");
        std::vector<Bytes> parts;
        image_to_zipcode_parts(source, 0, 35, parts);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            // Parts are named "1!set", "2!set" and so on, with numbers starting at 1.
            write_file(dir / (std::to_string(p + 1) + "!set"), parts[p]);
        }
        ZipParts loaded;
        // Loading is given the name of the first part only.
        load_zipcode_parts(table, (dir / "1!set").string(), loaded);
        Bytes image;
        zipcode_set_to_image(loaded, false, image);
        write_file(dir / "out.d64", image);
        benchmark::DoNotOptimize(image.data());
    }
}
BENCHMARK(BM_D64ToSetToD64)->Unit(benchmark::kMillisecond);

void BM_D64ToG64ToD64(benchmark::State& state) {
    const fs::path dir = scratch();
    write_file(dir / "in.d64", sample_disk());
    for (auto _ : state) {
        GcrDisk disk;
        // The disk file is read back inside the loop, and the G64 round trip goes through files as
        // well.
        read_d64_level(read_file(dir / "in.d64"), 35, disk);
        write_file(dir / "out.g64", write_g64(disk));
        GcrDisk back;
        read_g64_level(read_file(dir / "out.g64"), 10, back);
        write_file(dir / "back.d64", write_d64_with_errors(back));
        benchmark::DoNotOptimize(back.sectors.data());
    }
}
BENCHMARK(BM_D64ToG64ToD64)->Unit(benchmark::kMillisecond);

// The one-way job cc1541 -g does.
void BM_D64ToG64(benchmark::State& state) {
    const fs::path dir = scratch();
    write_file(dir / "in.d64", sample_disk());
    for (auto _ : state) {
        GcrDisk disk;
        read_d64_level(read_file(dir / "in.d64"), 35, disk);
        const Bytes g64 = write_g64(disk);
        write_file(dir / "out.g64", g64);
        benchmark::DoNotOptimize(g64.data());
    }
}
BENCHMARK(BM_D64ToG64)->Unit(benchmark::kMillisecond);

void BM_ListSet(benchmark::State& state) {
    const fs::path dir = scratch();
    std::vector<Bytes> parts;
    // The set is made once, outside the loop. Its "!list" names keep it apart from the "!set"
    // files of BM_D64ToSetToD64.
    image_to_zipcode_parts(sample_disk(), 0, 35, parts);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        write_file(dir / (std::to_string(p + 1) + "!list"), parts[p]);
    }
    vellum::files::FileTable table;
    QuietPrompter prompter;
    DiskOptions options;
    for (auto _ : state) {
        // Fresh image, buffer and row list each iteration, so the listing always starts from empty
        // state.
        DiskImage image;
        SectorBuffer buffer;
        std::vector<PanelEntry> rows;
        // The error code is collected but not checked.
        std::uint16_t error = 0;
        list_zipcode_set(table, (dir / "1!list").string(), image, buffer, options, prompter, rows,
                         error);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ListSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
