// The convert engine on full images: a D64 of 144 files and a D81 of 296
// files extracted to BIN and to P00, and 144 host files written into a new
// D64; every run into an empty directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "ops/convert_engine.h"
#include "ops/convert_side.h"

namespace {

namespace fs = std::filesystem;
using namespace vellum;

// Takes every default the flags give: the format, names converted.
class BenchPrompter final : public ops::ConvertPrompter {
  public:
    // format_ is the destination format given in answer to every question about the format.
    explicit BenchPrompter(int format) : format_(format) {}
    void message(std::string_view, const std::vector<std::string>&) override { ++messages; }
    // Every yes-or-no question gets its default answer.
    bool ask(std::string_view, const std::vector<std::string>&, bool default_yes) override {
        return default_yes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion& q) override {
        // Answers with -1 and the question's own auto_detect value.
        return {-1, q.auto_detect};
    }
    // Sets the chosen format and name conversion on the question and accepts it.
    ops::DestinationAnswer choose_destination_format(ops::DestinationFormatQuestion& q) override {
        q.format = format_;
        q.auto_convert_names = true;
        return ops::DestinationAnswer::kAccept;
    }
    int messages = 0;

  private:
    int format_;
};

// Returns the path only; the directory is created by the helpers below and removed by main.
fs::path scratch() {
    static const fs::path dir =
        fs::temp_directory_path() / ("vellum_convert_bench_" + std::to_string(::getpid()));
    return dir;
}

ops::ConvertOutcome run(const std::string& from, const std::string& to, int format) {
    files::FileTable table;
    BenchPrompter prompter(format);
    ops::ConvertRequest request;
    request.settings.auto_convert_names = true;
    ops::ConvertSide& source = request.source;
    // A directory is read as host files, and anything else is opened as a container image.
    if (fs::is_directory(from)) {
        ops::read_host_side(from, source);
    } else {
        ops::read_container_side(table, from, request.settings, prompter, source);
    }
    // Every row but row 0 is tagged, so the whole source is converted.
    for (std::size_t i = 1; i < source.rows.size(); ++i) {
        source.rows[i].tagged = true;
    }
    // The destination is always read as a host directory, even when an image is being made.
    ops::read_host_side(to, request.destination);
    ops::ConvertEnv env{table, prompter, ops::default_random(), {}};
    return ops::convert_files(env, request);
}

// `count` host files of `bytes` bytes each in a fresh directory.
std::string host_files(const std::string& name, int count, std::size_t bytes) {
    const fs::path dir = scratch() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<char> data(bytes);
    for (int i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < bytes; ++k) {
            // Byte k of file i is k * 7 + i truncated to 8 bits, so files of the same size still
            // differ.
            data[k] = static_cast<char>(k * 7 + static_cast<std::size_t>(i));
        }
        std::ofstream(dir / ("f" + std::to_string(i) + ".prg"), std::ios::binary)
            .write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    return dir.string();
}

// A full image made by the engine from host files.
std::string full_image(int format, int files, int blocks, const char* made) {
    // Each file is blocks * 254 - 10 bytes: 1006 for 4 blocks, 2530 for 10.
    const std::string from =
        host_files(std::string("in_") + made, files, static_cast<std::size_t>(blocks) * 254 - 10);
    const fs::path to = scratch() / (std::string("img_") + made);
    fs::remove_all(to);
    fs::create_directories(to);
    // The engine runs with `to` as the destination; the path returned is `made` inside it, which
    // the callers then open as the source.
    run(from, to.string(), format);
    return (to / made).string();
}

std::string empty_directory(const char* name) {
    const fs::path dir = scratch() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void extract(benchmark::State& state, int image_format, int files, int blocks, const char* made,
             int format) {
    // The image is built once, outside the timed loop.
    const std::string image = full_image(image_format, files, blocks, made);
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the output directory is not timed, so each run writes into an empty directory.
        const std::string out = empty_directory("out");
        state.ResumeTiming();
        const ops::ConvertOutcome outcome = run(image, out, format);
        // Fewer files done than expected stops the benchmark with an error.
        if (outcome.files_done != files) {
            state.SkipWithError("not every file came out");
            break;
        }
    }
    // Throughput is counted in files, not bytes.
    state.SetItemsProcessed(state.iterations() * files);
}

void BM_ExtractFullD64ToBin(benchmark::State& state) {
    extract(state, ops::kFormatD64, 144, 4, "F0.d64", ops::kFormatBin);
}
void BM_ExtractFullD64ToP00(benchmark::State& state) {
    extract(state, ops::kFormatD64, 144, 4, "F0.d64", ops::kFormatP00);
}
void BM_ExtractFullD81ToBin(benchmark::State& state) {
    extract(state, ops::kFormatD81, 296, 10, "F0.d81", ops::kFormatBin);
}
void BM_ExtractFullD81ToP00(benchmark::State& state) {
    extract(state, ops::kFormatD81, 296, 10, "F0.d81", ops::kFormatP00);
}

void BM_HostFilesIntoNewD64(benchmark::State& state) {
    // 144 files of 1006 bytes each, made once before the loop.
    const std::string from = host_files("host144", 144, 4 * 254 - 10);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string out = empty_directory("new_d64");
        state.ResumeTiming();
        if (run(from, out, ops::kFormatD64).files_done != 144) {
            state.SkipWithError("not every file went in");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 144);
}

BENCHMARK(BM_ExtractFullD64ToBin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractFullD64ToP00)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractFullD81ToBin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractFullD81ToP00)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostFilesIntoNewD64)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Removes every directory made under scratch() after all the benchmarks have run.
    fs::remove_all(scratch());
    return 0;
}
