// Creating a new image file of each kind (temporary, sizing, writing, rename)
// and formatting a D64 and a D81 full of files; beside them cc1541 making the
// same blank D64, D71, D81 and G64, process start included.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/bam.h"
#include "formats/disk_allocation.h"
#include "formats/disk_image.h"
#include "formats/image_io.h"
#include "ops/create_image.h"
#include "ops/format_image.h"
#include "ops/image_prompter.h"

// Passed to posix_spawnp so that cc1541 gets this process's environment.
extern char** environ;

namespace {

using namespace vellum;
namespace fs = std::filesystem;

fs::path scratch() {
    static const fs::path dir = [] {
        // One fixed directory under the temporary path, made on first use and shared by all the
        // benchmarks here.
        fs::path p = fs::temp_directory_path() / "vellum_bench_create_image";
        fs::create_directories(p);
        return p;
    }();
    return dir;
}

ops::RandomSource fixed_random() {
    // Always half the bound, so every created image gets the same random choices on every run.
    return [](std::uint32_t bound) { return bound / 2; };
}

void BM_Create(benchmark::State& state) {
    // state.range(0) is the image kind, from 0 to kNewImageKinds - 1, and also the index into
    // kImageKindNames.
    const auto kind = static_cast<formats::NewImageKind>(state.range(0));
    const std::string file =
        (scratch() / ("new." + std::string(formats::new_image_extension(kind)))).string();
    ops::QuietImagePrompter quiet;
    for (auto _ : state) {
        // Removed first so that each iteration creates the file anew.
        fs::remove(file);
        const ops::CreateResult r = ops::create_image(file, kind, {}, quiet, fixed_random());
        if (r.last_image_error != ops::kCreateOk) {
            state.SkipWithError("creation failed");
            break;
        }
    }
    state.SetLabel(std::string(ops::kImageKindNames[static_cast<std::size_t>(state.range(0))]));
    // Throughput uses the size of the last file created, read after the loop.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(fs::file_size(file)));
}
BENCHMARK(BM_Create)->DenseRange(0, formats::kNewImageKinds - 1)->Unit(benchmark::kMicrosecond);

// A disk whose every free block holds a file's data.
std::vector<std::uint8_t> full_disk(std::uint8_t type) {
    ops::QuietImagePrompter quiet;
    const std::string file =
        (scratch() / (type == formats::kContainerD81 ? "f.d81" : "f.d64")).string();
    // The fresh image is created on disk, then read back into memory to be filled.
    fs::remove(file);
    ops::create_image(
        file,
        type == formats::kContainerD81 ? formats::NewImageKind::kD81 : formats::NewImageKind::kD64,
        {}, quiet, fixed_random());
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    formats::MemoryImage io(bytes);
    formats::DiskImage image;
    image.type = type;
    formats::set_image_geometry(image, type);
    formats::DiskOptions options;
    formats::read_bam(io, image, options);
    std::array<std::uint8_t, formats::kSectorSize> data{};
    data.fill(0x5A);
    // Tracks count from 1, and sectors_per_track is indexed by track number.
    for (int t = 1; t <= image.tracks; ++t) {
        for (int s = 0; s < image.sectors_per_track[t]; ++s) {
            // Only blocks for which allocate_block returns 1 are written; the others keep their
            // contents.
            if (formats::allocate_block(image, options, t, s) == 1) {
                formats::write_sector(io, image, t, s, data);
            }
        }
    }
    // The updated BAM is written after every block has been allocated, so the image records the
    // disk as full.
    formats::write_bam(io, image, options);
    return io.bytes();
}

void BM_FormatFull(benchmark::State& state) {
    const auto type = static_cast<std::uint8_t>(state.range(0));
    const std::vector<std::uint8_t> full = full_disk(type);
    const std::string file =
        (scratch() / (type == formats::kContainerD81 ? "fmt.d81" : "fmt.d64")).string();
    ops::FormatTarget target;
    target.file = file;
    target.container_type = type;
    target.image.type = type;
    formats::set_image_geometry(target.image, type);
    ops::QuietImagePrompter quiet;
    for (auto _ : state) {
        state.PauseTiming();
        // The full image is rewritten with timing paused, so each format starts from a full disk
        // and only format_image is timed.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(full.data()),
                   static_cast<std::streamsize>(full.size()));
        state.ResumeTiming();
        // Any result but kDone stops the benchmark.
        if (ops::format_image(target, {}, false, quiet) != ops::FormatResult::kDone) {
            state.SkipWithError("format failed");
            break;
        }
    }
    state.SetLabel(type == formats::kContainerD81 ? "D81" : "D64");
}
BENCHMARK(BM_FormatFull)
    ->Arg(formats::kContainerD64)
    ->Arg(formats::kContainerD81)
    ->Unit(benchmark::kMicrosecond);

// cc1541 as a user runs it: one process per blank image.
int spawn(const std::vector<std::string>& args) {
    // argv points into the strings of args, which must outlive the spawn; a null pointer ends the
    // array.
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 go to /dev/null so that cc1541's output does not mix with the
    // benchmark's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0]; a nonzero result means the process did not start.
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Returns the exit status on a normal exit, and -1 when the child ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Cc1541Blank(benchmark::State& state) {
    // Index 3 makes a D64 plus the G64 given with -g; the labels below match by index.
    static const char* kFiles[] = {"cc.d64", "cc.d71", "cc.d81", "cc.d64"};
    const int which = static_cast<int>(state.range(0));
    const std::string file = (scratch() / kFiles[which]).string();
    const std::string g64 = (scratch() / "cc.g64").string();
    for (auto _ : state) {
        fs::remove(file);
        std::vector<std::string> args = {"cc1541", "-q", "-n", "test", "-i", "ab"};
        if (which == 3) {
            // The G64 is removed as well, so it is made anew in each iteration.
            fs::remove(g64);
            args.insert(args.end(), {"-g", g64});
        }
        args.push_back(file);
        // Any nonzero return, a missing cc1541 included, stops the benchmark.
        if (spawn(args) != 0) {
            state.SkipWithError("cc1541 is not installed or failed");
            break;
        }
    }
    static const char* kLabels[] = {"D64", "D71", "D81", "G64"};
    state.SetLabel(kLabels[which]);
}
BENCHMARK(BM_Cc1541Blank)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
