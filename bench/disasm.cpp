// The disassembler on a 63999-byte program from an empty project: the
// auto-label pass, then the whole source as "Disassemble File" writes it.
// BM_Da65 runs `da65 --cpu 6502 -S 0x0400 -o /dev/null` on the same file
// for comparison (skipped when da65 is missing).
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

// Code-like bytes: opcodes and operands from a fixed generator.
const std::vector<std::uint8_t>& program() {
    static std::vector<std::uint8_t> bytes;
    if (bytes.empty()) {
        std::uint32_t x = 4711;
        bytes.resize(kMaxProgramLength);
        for (std::uint8_t& b : bytes) {
            x = x * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(x >> 16);
        }
        fs::create_directories(kDir);
        std::ofstream(kDir / "program.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    return bytes;
}

void BM_AutoLabelAndSource(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = program();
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
BENCHMARK(BM_AutoLabelAndSource)->Unit(benchmark::kMillisecond);

void BM_Da65(benchmark::State& state) {
    program();
    if (std::system("command -v da65 > /dev/null 2>&1") != 0) {
        state.SkipWithError("da65 is not installed");
        return;
    }
    const std::string line =
        "da65 --cpu 6502 -S 0x0400 -o /dev/null '" + (kDir / "program.bin").string() + "'";
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::system(line.c_str()));
    }
}
BENCHMARK(BM_Da65)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
