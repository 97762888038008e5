// The PETSCII conversion (style 1) over a large file, beside `tr` doing a
// byte mapping over the same file, and the BASIC listing of a 40 KB program.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editors/basic_listing.h"
#include "editors/output_file.h"
#include "editors/petscii_convert.h"
#include "formats/entry_source.h"
#include "formats/image_io.h"

namespace {

namespace fs = std::filesystem;
using namespace vellum::editors;

// 64 << 20 is 67,108,864 bytes; this same size is written, read and reported by every benchmark
// here.
constexpr std::size_t kTextSize = 64u << 20;

// PETSCII text: words of both cases, blanks and CR line ends.
const fs::path& text_file() {
    // Generated once per process and reused; the file stays in the temporary directory afterwards.
    static const fs::path path = [] {
        const fs::path p = fs::temp_directory_path() / "vellum_bench_petscii.seq";
        std::string text;
        text.reserve(kTextSize);
        unsigned seed = 1;
        while (text.size() < kTextSize) {
            // One linear congruential step per word; starting from a seed of 1 gives the same text
            // on every run.
            seed = seed * 1103515245u + 12345u;
            // Word lengths run from 2 to 10 letters, from (seed >> 16) % 9.
            const int word = 2 + static_cast<int>((seed >> 16) % 9);
            for (int i = 0; i < word; ++i) {
                const unsigned r = (seed >> (i + 3)) % 26;
                // Letters come from shifted bits of the same seed; only the first letter of a word
                // can take the 0xC1-based range, when bit 0x100 of the seed is set, and the rest
                // use the 0x41-based range.
                text += static_cast<char>(i == 0 && (seed & 0x100) ? 0xC1 + r : 0x41 + r);
            }
            // About one word in twelve ends with CR, and the rest end with a blank.
            text += (seed >> 24) % 12 == 0 ? '\r' : ' ';
        }
        // The last word can run past kTextSize, so only the first kTextSize bytes are written.
        std::ofstream(p, std::ios::binary)
            .write(text.data(), static_cast<std::streamsize>(kTextSize));
        return p;
    }();
    return path;
}

// Style 1 from memory to memory: the table loop alone.
void BM_PetsciiStyle1Memory(benchmark::State& state) {
    std::ifstream in(text_file(), std::ios::binary);
    std::vector<std::uint8_t> bytes(kTextSize);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    vellum::formats::MemoryImage image(std::move(bytes), false);
    std::uint64_t out_bytes = 0;
    for (auto _ : state) {
        out_bytes = 0;
        // The sink only counts output bytes and the progress callback does nothing, so the time is
        // that of the conversion itself; throughput is reported on the input size.
        convert_text_stream(
            image, TextStyle::kStandardPetscii,
            [&out_bytes](std::span<const std::uint8_t> piece) { out_bytes += piece.size(); },
            [](std::uint64_t, std::uint64_t) {});
        benchmark::DoNotOptimize(out_bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kTextSize));
}
BENCHMARK(BM_PetsciiStyle1Memory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Style 1 from the host file to a new host file, as the command does it
// (temporary, flushed, renamed).
void BM_PetsciiStyle1File(benchmark::State& state) {
    const fs::path out_path = fs::temp_directory_path() / "vellum_bench_petscii.DOS";
    for (auto _ : state) {
        // Opening, converting and finishing all sit inside the loop, so each iteration pays for
        // opening the input and creating the output.
        auto image = vellum::formats::HostFileImage::open(text_file().string());
        OutputFile out(out_path.string());
        convert_text_stream(
            *image, TextStyle::kStandardPetscii,
            [&out](std::span<const std::uint8_t> piece) {
                out.write(
                    std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
            },
            [](std::uint64_t, std::uint64_t) {});
        // finish(true) must succeed for the run to count; a nonzero result stops the benchmark
        // with an error.
        if (out.finish(true) != 0) {
            state.SkipWithError("the output could not be written");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kTextSize));
    fs::remove(out_path);
}
BENCHMARK(BM_PetsciiStyle1File)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: tr swapping the letter cases of the same file into a file.
void BM_TrReference(benchmark::State& state) {
    // Skipped rather than failed when tr is not on the shell's search path.
    if (std::system("command -v tr >/dev/null 2>&1") != 0) {
        state.SkipWithError("tr is not installed");
        return;
    }
    const fs::path out_path = fs::temp_directory_path() / "vellum_bench_tr.txt";
    // Swaps the case of ASCII letters; LC_ALL=C makes tr treat the input as single bytes. Each
    // iteration starts a shell, so process start is included in the time.
    const std::string command = "LC_ALL=C tr 'A-Za-z' 'a-zA-Z' < '" + text_file().string() +
                                "' > '" + out_path.string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("tr failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kTextSize));
    fs::remove(out_path);
}
BENCHMARK(BM_TrReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 40 KB program of typical lines: keywords, numbers, quoted strings with
// control codes.
std::vector<std::uint8_t> basic_program() {
    // The same 30 bytes are used unchanged for every line.
    const std::vector<std::uint8_t> line = {0x99, 0x22, 0x93, 0x05, 'H',  'E', 'L',  'L', 'O', 0x22,
                                            ';',  0x8F, ' ',  'A',  0xB2, '1', 0xAA, '2', ':', 0x89,
                                            '1',  '0',  '0',  ':',  0x9E, '4', '9',  '1', '5', '2'};
    std::vector<std::uint8_t> out = {0x01, 0x08};
    int number = 10;
    // Each line adds 4 header bytes, the 30 line bytes and a 0, for 35 bytes; starting from 2
    // bytes, 1171 lines give 40,987 bytes, the first size at or past 40,960, with line numbers
    // from 10 to 11,710.
    while (out.size() < 40 * 1024) {
        // The line number is stored low byte first.
        out.insert(out.end(), {0x01, 0x01, static_cast<std::uint8_t>(number & 0xFF),
                               static_cast<std::uint8_t>(number >> 8)});
        out.insert(out.end(), line.begin(), line.end());
        out.push_back(0);
        number += 10;
    }
    // Two zero bytes close the program, making 40,989 bytes in all.
    out.insert(out.end(), {0, 0});
    return out;
}

void BM_DetokeniseFortyKilobytes(benchmark::State& state) {
    vellum::formats::MemoryImage image(basic_program(), false);
    for (auto _ : state) {
        const std::string text = list_basic_program(image);
        benchmark::DoNotOptimize(text.data());
    }
    // Throughput counts the program's bytes, not the length of the listing.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_DetokeniseFortyKilobytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
