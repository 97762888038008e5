// The file tools over 64 MB: UU and BinHex decoding, compare, and the string
// search, in MB/s (bytes_per_second). The inputs are made once in the
// temporary directory; whole jobs compare with `uudecode`, `hexbin`, `cmp` and
// `grep -F` on the same files (their paths are printed).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editors/byte_search.h"
#include "formats/encoded_text.h"
#include "formats/entry_source.h"
#include "formats/image_io.h"
#include "ops/compare_files.h"

namespace {

namespace fs = std::filesystem;
using namespace vellum;

// Every input is 64 MiB, that is 64 << 20 = 67,108,864 bytes. Each decode and compare check is
// made against this size, and each throughput figure is iterations times this size.
constexpr std::size_t kSize = 64u << 20;
// The directory shared by all inputs. It is computed during static initialisation, so the
// temporary directory is looked up before any benchmark runs.
const fs::path kDir = fs::temp_directory_path() / "vellum_bench_periphery";

// 64 MB of bytes that runs and plain data share.
const fs::path& binary_file() {
    // The lambda runs once per process on the first call; later calls return the stored path
    // without looking at the file again.
    static const fs::path path = [] {
        const fs::path p = kDir / "data.bin";
        // A file of the right size is reused as it stands, whatever its bytes. Only a missing file
        // or one of another size is rebuilt.
        if (!fs::exists(p) || fs::file_size(p) != kSize) {
            fs::create_directories(kDir);
            std::vector<char> bytes(kSize);
            // A linear congruential generator seeded with 99; its top byte gives the data, so
            // every run builds the same file.
            std::uint32_t x = 99;
            for (std::size_t i = 0; i < kSize; ++i) {
                x = x * 1103515245u + 12345u;
                // Every eighth 4096-byte block is all zeros. For example, bytes 0 to 4095 are
                // zero, 4096 to 32767 are pseudo-random, and 32768 to 36863 are zero again.
                bytes[i] = (i / 4096) % 8 == 0 ? '\0' : static_cast<char>(x >> 24);
            }
            // The unnamed stream is destroyed at the end of this statement, so the file is flushed
            // and closed before its path is returned.
            std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
        }
        std::printf("input: %s\n", p.c_str());
        return p;
    }();
    return path;
}

// The same file with its last byte changed.
const fs::path& changed_file() {
    static const fs::path path = [] {
        const fs::path p = kDir / "changed.bin";
        // Calling binary_file() here makes sure the source exists. The copy is remade on the first
        // call of each process, replacing any earlier one.
        fs::copy_file(binary_file(), p, fs::copy_options::overwrite_existing);
        std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
        // Only the byte at offset kSize - 1 is rewritten, which is what BM_Compare expects as the
        // first difference.
        f.seekp(static_cast<long>(kSize - 1));
        f.put('\x7F');
        std::printf("changed: %s\n", p.c_str());
        return p;
    }();
    return path;
}

// The external encoder runs only when its output is missing. A failed command is only printed;
// decode() then ends the benchmark if the file is empty. Each call appends to `made` and returns
// its last element.
const fs::path& encoded(const char* name, const char* command) {
    static std::vector<fs::path> made;
    const fs::path p = kDir / name;
    if (!fs::exists(p)) {
        // Changing into kDir lets the command use the bare name data.bin. The directory is wrapped
        // in single quotes for the shell.
        const std::string line = "cd '" + kDir.string() + "' && " + command;
        if (std::system(line.c_str()) != 0) {
            std::printf("could not run: %s\n", command);
        }
    }
    std::printf("encoded: %s\n", p.c_str());
    made.push_back(p);
    return made.back();
}

std::string whole(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened yields an empty string, and decode() treats that as a missing
    // encoder.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void decode(benchmark::State& state, const fs::path& path) {
    const std::string text = whole(path);
    if (text.empty()) {
        state.SkipWithError("the encoder is missing");
        return;
    }
    for (auto _ : state) {
        const auto items = formats::decode_text(text);
        // Exactly one item of exactly kSize bytes, not marked damaged, is accepted. Anything else
        // stops the benchmark with an error.
        if (items.size() != 1 || items[0].data.size() != kSize || items[0].damaged) {
            state.SkipWithError("decoded wrongly");
            return;
        }
        benchmark::DoNotOptimize(items[0].data.data());
    }
    // This figure counts bytes of decoded output per iteration, not bytes of encoded text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kSize));
}

void BM_UuDecode(benchmark::State& state) {
    // This call makes the shell command below find data.bin in kDir.
    binary_file();
    decode(state, encoded("data.uu", "uuencode data.bin data.bin > data.uu"));
}

void BM_BinHexDecode(benchmark::State& state) {
    binary_file();
    decode(state, encoded("data.hqx", "binhex -d data.bin > data.hqx"));
}

void BM_Compare(benchmark::State& state) {
    // Both images are opened outside the timed loop, so only the comparison is measured.
    auto a = formats::HostFileImage::open(binary_file());
    auto b = formats::HostFileImage::open(changed_file());
    for (auto _ : state) {
        const ops::CompareResult r = ops::compare_images(*a, *b);
        if (r.identical || r.first_difference != kSize - 1) {
            state.SkipWithError("compared wrongly");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kSize));
}

void BM_StringSearch(benchmark::State& state) {
    auto io = formats::HostFileImage::open(binary_file());
    // The needle does not occur, so each search scans the whole 64 MB.
    const std::string needle = "no such text here";
    const std::vector<std::uint8_t> pattern = editors::character_pattern(needle, false);
    for (auto _ : state) {
        editors::SearchRequest request;
        request.pattern = pattern;
        // Case folding is switched on here, so the search pays for it on every byte.
        request.fold_case = true;
        const editors::SearchResult r = editors::search_bytes(*io, request);
        benchmark::DoNotOptimize(r.offset);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kSize));
}

}  // namespace

BENCHMARK(BM_UuDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinHexDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringSearch)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
