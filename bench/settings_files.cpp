// The five settings files written and read back with a full history, as the
// exit and a fresh start do; the start-up read must stay well under 1 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/settings_files.h"

namespace {

using namespace vellum::config;

// Holds one filled set of contents for the five files, plus the shared base path to which each
// file's extension is appended.
struct Files {
    std::string base;
    IniContents ini;
    ColourBytes colours{};
    UserMenu menu;
    PanelLayoutBytes layouts{};
    SeparatorTexts separators;

    Files() {
        // The process id in the name keeps two concurrent runs from writing the same files.
        base = (std::filesystem::temp_directory_path() /
                ("vellum_bench_settings_" + std::to_string(static_cast<long>(getpid()))))
                   .string();
        // Every INI string gets 60 characters, so the writer and reader deal with long values
        // rather than empty ones.
        for (std::string& s : ini.strings)
            s = std::string(60, 'p');
        // The history is filled to exactly kIniHistoryLimit entries of 119 characters, each entry
        // with its own letter. The read benchmark checks that this count comes back.
        for (size_t i = 0; i < kIniHistoryLimit; ++i)
            ini.history.push_back(std::string(119, static_cast<char>('a' + i)));
        ini.history_position = 7;
        // Colour byte i holds i, cut to 8 bits.
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = static_cast<uint8_t>(i);
        for (std::string& m : menu)
            m = std::string(119, 'm');
        separators.custom = std::string(16, '-');
        for (std::string& m : separators.messages)
            m = std::string(80, 'x');
        for (SeparatorGroup& g : separators.groups) {
            g.name = std::string(50, 'g');
            for (std::string& s : g.separators)
                s = std::string(16, '=');
        }
    }
    // Removes each of the five files. A file that was never written is simply not found, which is
    // not an error for remove().
    ~Files() {
        for (const char* ext : {".INI", ".CLR", ".MNU", ".PAN", ".DIR"})
            std::filesystem::remove(base + ext);
    }
};

// Discards every trace line, so no trace output falls inside the timing.
const TraceLine kNoTrace = [](const char*) {};

void BM_WriteAllFive(benchmark::State& state) {
    Files f;
    for (auto _ : state) {
        bool ok = write_ini_file(f.base + ".INI", f.ini, kNoTrace);
        // `&=` does not short-circuit, so all five files are written each iteration even after one
        // write fails.
        ok &= write_user_menu_file(f.base + ".MNU", f.menu, kNoTrace);
        ok &= write_colour_file(f.base + ".CLR", f.colours, kNoTrace);
        ok &= write_panel_file(f.base + ".PAN", f.layouts, kNoTrace);
        ok &= write_separator_file(f.base + ".DIR", f.separators, kNoTrace);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_WriteAllFive)->Unit(benchmark::kMicrosecond);

void BM_ReadAllFiveAtStart(benchmark::State& state) {
    Files f;
    // The files are written once before the loop, so the loop times only the reads.
    write_ini_file(f.base + ".INI", f.ini, kNoTrace);
    write_user_menu_file(f.base + ".MNU", f.menu, kNoTrace);
    write_colour_file(f.base + ".CLR", f.colours, kNoTrace);
    write_panel_file(f.base + ".PAN", f.layouts, kNoTrace);
    write_separator_file(f.base + ".DIR", f.separators, kNoTrace);
    for (auto _ : state) {
        // Each iteration reads into fresh objects, so nothing is carried over from the previous
        // pass.
        LoadProblems problems;
        IniContents ini;
        ColourBytes colours{};
        UserMenu menu;
        PanelLayoutBytes layouts{};
        SeparatorTexts separators;
        read_colour_file(f.base + ".CLR", colours, problems, kNoTrace);
        read_user_menu_file(f.base + ".MNU", menu, problems, kNoTrace);
        read_panel_file(f.base + ".PAN", layouts, problems, kNoTrace);
        read_separator_file(f.base + ".DIR", separators, problems, kNoTrace);
        read_ini_file(f.base + ".INI", ini, problems, kNoTrace);
        // A problem counted by any reader, or a history of the wrong length, marks the run as an
        // error.
        if (problems.bad != 0 || ini.history.size() != kIniHistoryLimit)
            state.SkipWithError("read back wrong");
        benchmark::DoNotOptimize(ini);
    }
}
BENCHMARK(BM_ReadAllFiveAtStart)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
