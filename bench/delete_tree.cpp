// Removing and counting a tree of 10,000 files, and wiping a 64 MiB file,
// with the host engine of the file commands. Each iteration builds its input
// again with the timer paused.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ops/host_tree.h"

namespace {

namespace fs = std::filesystem;

// The product of the two counts, 100 × 100 = 10,000, is what the delete benchmark reports as items
// and what the count benchmark expects as its file total.
constexpr int kDirectories = 100;
constexpr int kFilesPerDirectory = 100;  // 10,000 files in all
constexpr std::size_t kFileSize = 1024;
// 64 << 20 = 67,108,864 bytes, kept as an unsigned 64-bit value so it can feed SetBytesProcessed
// through a signed cast without overflowing an int.
constexpr std::uint64_t kWipeSize = 64ull << 20;

// mkdtemp replaces the XXXXXX in place with a unique suffix and creates the directory, which is
// why the writable string data is passed. If creation fails, an empty string is returned.
std::string scratch() {
    const char* base = std::getenv("VELLUM_BENCH_DIR");
    std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/vellum-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

// The file gets size bytes of 'x' from a single write call. If open fails, the function returns
// without creating anything.
void write_file(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return;
    }
    std::vector<char> bytes(size, 'x');
    if (::write(fd, bytes.data(), bytes.size()) < 0) {
        bytes.clear();
    }
    ::close(fd);
}

// Builds top/d0 … top/d99, each holding f0 … f99 of kFileSize bytes. create_directories also makes
// any missing parents of top.
void make_tree(const std::string& top) {
    fs::create_directories(top);
    for (int d = 0; d < kDirectories; ++d) {
        const std::string dir = top + "/d" + std::to_string(d);
        fs::create_directory(dir);
        for (int f = 0; f < kFilesPerDirectory; ++f) {
            write_file(dir + "/f" + std::to_string(f), kFileSize);
        }
    }
}

// The tree is rebuilt and synced with the timer paused, so the timed part is only
// delete_directory_tree. sync pushes the freshly written data out first, so that write-back does
// not fall into the measurement.
void BM_DeleteDirectoryTree(benchmark::State& state) {
    const std::string base = scratch();
    for (auto _ : state) {
        state.PauseTiming();
        make_tree(base + "/tree");
        ::sync();
        state.ResumeTiming();
        const int status = vellum::ops::delete_directory_tree(base + "/tree", {}, {});
        if (status != vellum::ops::kTreeRemoved) {
            state.SkipWithError("the tree was not removed");
        }
    }
    fs::remove_all(base);
    // For example, 3 iterations × 10,000 files gives 30,000 items.
    state.SetItemsProcessed(state.iterations() * kDirectories * kFilesPerDirectory);
}
// A fixed count of 3 keeps the untimed rebuild of 10,000 files from being repeated as often as the
// framework would otherwise choose.
BENCHMARK(BM_DeleteDirectoryTree)->Unit(benchmark::kMillisecond)->Iterations(3);

// Unlike the delete benchmark, the tree is built once and counted in every iteration. The entry is
// given as its parent directory plus the name "tree".
void BM_CountSelection(benchmark::State& state) {
    const std::string base = scratch();
    make_tree(base + "/tree");
    for (auto _ : state) {
        vellum::ops::SelectionCount count;
        vellum::ops::count_host_entry(base, "tree", 4096, count, {});
        if (count.files != kDirectories * kFilesPerDirectory) {
            state.SkipWithError("wrong file count");
        }
        benchmark::DoNotOptimize(count.bytes);
    }
    fs::remove_all(base);
}
BENCHMARK(BM_CountSelection)->Unit(benchmark::kMillisecond);

// Each iteration writes the 64 MiB file again and syncs it with the timer paused, so only
// delete_dos_file is measured. A nonzero return marks the run as failed.
void BM_WipeFile(benchmark::State& state) {
    const std::string base = scratch();
    const std::string path = base + "/big";
    for (auto _ : state) {
        state.PauseTiming();
        write_file(path, kWipeSize);
        ::sync();
        state.ResumeTiming();
        if (vellum::ops::delete_dos_file(path, vellum::ops::WipeOptions{true, false}) != 0) {
            state.SkipWithError("the wipe failed");
        }
    }
    fs::remove_all(base);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kWipeSize));
}
BENCHMARK(BM_WipeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
