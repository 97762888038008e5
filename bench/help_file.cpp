// The help viewer's loading work on the shipped VELLUM.HLP beside the bench
// programs: opening it (header, dictionary, topic table and index) and
// reading and rendering its largest page. The target is under 5 ms for both.
#include <benchmark/benchmark.h>

#include <string>

#include "files/buffered_file.h"
#include "platform/program_paths.h"
#include "ui/help_file.h"
#include "ui/help_viewer.h"

namespace {

using namespace vellum;

std::string help_path() {
    return platform::executable_directory() + "/VELLUM.HLP";
}

void BM_OpenHelpFile(benchmark::State& state) {
    files::FileTable table;
    for (auto _ : state) {
        ui::FileHelpSource source(table, help_path());
        ui::HelpFile file;
        if (!source.is_open() || ui::load_help_file(source, file) != ui::HelpStatus::kOk) {
            state.SkipWithError("VELLUM.HLP missing or damaged");
            return;
        }
        benchmark::DoNotOptimize(file.index.data());
    }
}
BENCHMARK(BM_OpenHelpFile)->Unit(benchmark::kMillisecond);

void BM_RenderLargestPage(benchmark::State& state) {
    files::FileTable table;
    ui::FileHelpSource source(table, help_path());
    ui::HelpFile file;
    if (!source.is_open() || ui::load_help_file(source, file) != ui::HelpStatus::kOk) {
        state.SkipWithError("VELLUM.HLP missing or damaged");
        return;
    }
    // The page with the most lines.
    int topic = 0;
    int page = 0;
    size_t most = 0;
    for (const ui::HelpIndexEntry& e : file.index) {
        ui::HelpPage p;
        if (ui::read_help_page(source, file, e.topic, e.page, p) && p.body.size() > most) {
            most = p.body.size();
            topic = e.topic;
            page = e.page;
        }
    }
    const ui::WindowColours colours{};
    for (auto _ : state) {
        ui::HelpPage p;
        ui::read_help_page(source, file, topic, page, p);
        for (const std::string& line : p.body) {
            benchmark::DoNotOptimize(ui::render_help_line(line, colours, ui::kHelpLineCells));
        }
    }
    state.counters["lines"] = static_cast<double>(most);
}
BENCHMARK(BM_RenderLargestPage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
