// The disassembler on a 40,000-byte and a 63,999-byte program from an empty
// project: the auto-label pass, then the whole source as "Disassemble File"
// writes it. BM_Da65 runs `da65 --cpu 6502 -S 0x0400` on the same file for
// comparison (skipped when da65 is missing); it counts da65's start-up, so
// bench/disasm_whole.sh compares the two whole processes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm/project.h"
#include "disasm/source_output.h"

namespace {

namespace fs = std::filesystem;
using namespace vellum::disasm;

const fs::path kDir = fs::temp_directory_path() / "vellum_bench_disasm";

// Code-like bytes: opcodes and operands from a fixed generator; the file
// program-SIZE.bin holds them for da65.
std::vector<std::uint8_t> program(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = 4711;
    for (std::uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    fs::create_directories(kDir);
    std::ofstream(kDir / ("program-" + std::to_string(size) + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void BM_AutoLabelAndSource(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = program(static_cast<std::size_t>(state.range(0)));
    std::size_t written = 0;
    for (auto _ : state) {
        Project project;
        project.program = bytes;
        project.start_address = 0x0400;
        project.configured = true;
        ensure_default_region(project);
        auto_label_program(project);
        std::vector<std::uint8_t> out;
        std::string error;
        render_source(project, OutputChoice{}, out, error);
        std::ofstream(kDir / "out.asm", std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()),
                   static_cast<std::streamsize>(out.size()));
        written = out.size();
        benchmark::DoNotOptimize(project.count);
    }
    state.counters["bytes_written"] = static_cast<double>(written);
}
BENCHMARK(BM_AutoLabelAndSource)->Arg(40000)->Arg(kMaxProgramLength)->Unit(benchmark::kMillisecond);

void BM_Da65(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    program(size);
    if (std::system("command -v da65 > /dev/null 2>&1") != 0) {
        state.SkipWithError("da65 is not installed");
        return;
    }
    const std::string line = "da65 --cpu 6502 -S 0x0400 -o /dev/null '" +
                             (kDir / ("program-" + std::to_string(size) + ".bin")).string() + "'";
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::system(line.c_str()));
    }
}
BENCHMARK(BM_Da65)->Arg(40000)->Arg(kMaxProgramLength)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
