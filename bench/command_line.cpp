// The work of one Enter on the command line: expanding "!@" and "!.!" over
// 800 tagged entries (the list file written each time), finding an
// association at the end of a 1,000-line extension file, and recording a
// line in the history.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/extension_file.h"
#include "main/line_editor.h"
#include "main/macros.h"
#include "panels/wildcard.h"

namespace {

using namespace vellum::main;

// Each iteration expands the same line over the same context; write_list_file is passed as the
// writer, so the list file is written again every time.
void BM_ExpandOver800Tagged(benchmark::State& state) {
    MacroContext context;
    for (int i = 0; i < 800; ++i)
        context.tagged_names.push_back("file number " + std::to_string(i) + ".prg");
    context.base = "GAME";
    context.extension = "D64";
    context.has_dot = true;
    context.directory = std::filesystem::temp_directory_path().string();
    context.list_file_path =
        context.directory + "/vellum_bench_" + std::to_string(static_cast<long>(getpid())) + ".LST";
    for (auto _ : state) {
        const Expansion e = expand_macros("pack !@ !.!", context, write_list_file);
        benchmark::DoNotOptimize(e.line);
    }
    // Removed once, after all iterations.
    std::filesystem::remove(context.list_file_path);
}
BENCHMARK(BM_ExpandOver800Tagged)->Unit(benchmark::kMicrosecond);

void BM_MatchIn1000Lines(benchmark::State& state) {
    std::string text;
    // None of the 999 lines before it matches notes.txt, so find_association must reach the last
    // line, TXT, to find a result.
    for (int i = 0; i < 999; ++i)
        text += "X" + std::to_string(i) + ": command number " + std::to_string(i) + " !.!\r\n";
    text += "TXT: less !.!\r\n";
    for (auto _ : state) {
        const auto match = vellum::config::find_association(
            text, "notes.txt", [](std::string_view name, std::string_view pattern) {
                return vellum::panels::match_wildcard(name, pattern,
                                                      vellum::panels::MatchMode::kHost);
            });
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_MatchIn1000Lines)->Unit(benchmark::kMicrosecond);

void BM_RecordInFullHistory(benchmark::State& state) {
    History history;
    int n = 0;
    for (auto _ : state) {
        // The counter makes every recorded line distinct, and the same History object is kept
        // across all iterations.
        record_line(history, "echo command " + std::to_string(n++));
        benchmark::DoNotOptimize(history.entries.data());
    }
}
BENCHMARK(BM_RecordInFullHistory)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
