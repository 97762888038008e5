// The viewers' work on large inputs: the shared search over 256 MB, the text
// viewer's line table, and the last 16 KB of a 3000-block D81 file read
// through its entry source. Files are made once in the temporary directory;
// compare with `LC_ALL=C grep -c -F`, `fold -w 79 | wc -l` and
// `cbmconvert -N -d` on the same files (their paths are printed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editors/byte_search.h"
#include "editors/text_viewer.h"
#include "files/buffered_file.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/entry_source.h"
#include "formats/image_file.h"

namespace {

namespace fs = std::filesystem;
using namespace vellum;

const fs::path kDir = fs::temp_directory_path() / "vellum_bench_viewers";

// Text lines of 1 to 120 characters, LF ended, `size` bytes.
const fs::path& text_file(std::size_t size, const char* name) {
    // Keeps every path that has been handed out and returns a reference to the newest one.
    static std::vector<fs::path> made;
    const fs::path path = kDir / name;
    // A file of the requested size is reused; only a missing file or one of another size is
    // regenerated.
    if (!fs::exists(path) || fs::file_size(path) != size) {
        fs::create_directories(kDir);
        std::ofstream out(path, std::ios::binary);
        std::string chunk;
        std::uint32_t x = 12345;
        std::size_t written = 0;
        while (written < size) {
            chunk.clear();
            // Each chunk grows to at least 65,536 bytes. Every line is 1 + (x >> 16) % 120, that
            // is 1 to 120 letters, followed by LF.
            while (chunk.size() < 65536) {
                x = x * 1103515245u + 12345u;
                const std::size_t length = 1 + (x >> 16) % 120;
                for (std::size_t i = 0; i < length; ++i) {
                    chunk.push_back(static_cast<char>('a' + (x >> (i % 16)) % 26));
                }
                chunk.push_back('\n');
            }
            // The last write is cut so the file ends at exactly `size` bytes, which can leave the
            // final line without its LF.
            const std::size_t n = std::min(chunk.size(), size - written);
            out.write(chunk.data(), static_cast<std::streamsize>(n));
            written += n;
        }
        // The path is printed only when the file is made here.
        std::fprintf(stderr, "file: %s\n", path.c_str());
    }
    made.push_back(path);
    return made.back();
}

// Answers every prompt without any user. It shows nothing, returns the offered default from ask(),
// and returns a default-constructed answer for the extended DOS question.
class Quiet final : public formats::Prompter {
  public:
    void message(std::string_view, const std::vector<std::string>&) override {}
    bool ask(std::string_view, const std::vector<std::string>&, bool d) override { return d; }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion&) override {
        return {};
    }
};

void BM_Search256MB(benchmark::State& state) {
    // 256 << 20 is 268,435,456 bytes.
    const fs::path path = text_file(std::size_t{256} << 20, "search.txt");
    const std::string needle = "QUITE-ABSENT";
    // The needle is not in the generated text, which holds only lowercase letters and LF, so each
    // search reads the whole file.
    const std::vector<std::uint8_t> pattern = editors::character_pattern(needle, true);
    for (auto _ : state) {
        // The file is opened inside the loop, so the time of opening is included.
        auto io = formats::HostFileImage::open(path.string());
        editors::SearchRequest request;
        request.pattern = pattern;
        // The buffer size comes from the benchmark argument: 16,384 bytes, or 1 << 20 = 1,048,576.
        request.buffer_size = static_cast<std::size_t>(state.range(0));
        const auto result = editors::search_bytes(*io, request);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            (std::int64_t{256} << 20));
}
BENCHMARK(BM_Search256MB)->Arg(16384)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_LineTable64MB(benchmark::State& state) {
    const fs::path path = text_file(std::size_t{64} << 20, "lines.txt");
    std::uint64_t lines = 0;
    for (auto _ : state) {
        auto io = formats::HostFileImage::open(path.string());
        editors::LineTableRequest request;
        request.width = 79;
        // 1 << 24 is 16,777,216 entries, so the table is not cut short before the end of the 64 MB
        // file.
        request.capacity = std::size_t{1} << 24;  // the whole file, for the comparison
        editors::LineTable table;
        editors::build_line_table(*io, request, table);
        // Only the count from the last iteration is kept for the "lines" counter.
        lines = table.lengths.size();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            (std::int64_t{64} << 20));
}
BENCHMARK(BM_LineTable64MB)->Unit(benchmark::kMillisecond);

// A D81 holding one file of 3000 blocks made by cc1541 (so that
// `cbmconvert -N -d` reads the same image); the last 16 KB read through the
// entry source, its chain walked at every open.
void BM_D81LastSixteenKilobytes(benchmark::State& state) {
    fs::create_directories(kDir);
    const fs::path data = kDir / "big.prg";
    const fs::path path = kDir / "big.d81";
    {
        // 3000 blocks of 254 bytes is 762,000 bytes, the file's size once cc1541 writes it into
        // the image. The size is well above the 16 KB read at its end.
        std::vector<char> bytes(3000 * 254);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 7 + i / 254);
        }
        std::ofstream(data, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Any old image is removed first, so cc1541 always builds a new one from the current data.
    fs::remove(path);
    const std::string make =
        "cc1541 -q -f BIG -w '" + data.string() + "' '" + path.string() + "' >/dev/null 2>&1";
    // Any nonzero exit status, such as cc1541 being absent, skips the benchmark; its output is
    // discarded.
    if (std::system(make.c_str()) != 0) {
        state.SkipWithError("cc1541 is not installed");
        return;
    }
    std::fprintf(stderr, "image: %s\n", path.c_str());
    files::FileTable table;
    Quiet prompter;
    formats::DiskImage image;
    formats::SectorBuffer buffer;
    std::vector<formats::PanelEntry> rows;
    // The geometry is set to D81 before the directory is read from the image.
    formats::set_image_geometry(image, formats::kContainerD81);
    formats::read_disk_directory(table, path.c_str(), image, buffer, formats::DiskOptions{},
                                 prompter, rows);
    // The second row is taken as the file, so fewer than two rows means there is no file to read.
    if (rows.size() < 2) {
        state.SkipWithError("the image has no file");
        return;
    }
    const formats::PanelEntry row = rows[1];
    formats::EntryLocation where;
    where.directory = kDir.string();
    where.container_file = "big.d81";
    where.container_type = formats::kContainerD81;
    where.image = image;
    where.entry = row;
    std::vector<std::uint8_t> tail(16384);
    for (auto _ : state) {
        // The source is opened inside the loop, so its chain is walked again on every iteration.
        auto source = formats::open_entry_source(table, where, prompter);
        const std::uint64_t size = source.io->size();
        // The read starts at size - 16384, which stays inside the file because it is 762,000 bytes
        // long.
        benchmark::DoNotOptimize(source.io->read_at(size - tail.size(), tail));
    }
}
BENCHMARK(BM_D81LastSixteenKilobytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
