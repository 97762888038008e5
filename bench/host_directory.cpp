// A host directory of 100,000 files: reading it into a panel, sorting it,
// and moving to its end with the list line drawn there. The directory is
// made once in $TMPDIR (else /tmp); whole-process figures against ls are in
// whole_process.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "panels/columns.h"
#include "panels/cursor.h"
#include "panels/host_directory.h"
#include "panels/layouts.h"
#include "panels/panel_sort.h"

namespace {

using namespace vellum::panels;

constexpr int kFiles = 100000;

// The directory, made on first use and removed at exit. Names are long and
// mixed in case so that sorting has work to do; creation order is not name
// order.
class BigDirectory {
  public:
    BigDirectory() {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        std::string pattern = base + "/vellum-bench-dir.XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        path_ = pattern;
        for (int i = 0; i < kFiles; ++i) {
            const int n = static_cast<int>((static_cast<long long>(i) * 7919) % kFiles);
            std::array<char, 64> name{};
            std::snprintf(name.data(), name.size(), "%s Game Collection %06d.%s",
                          n % 2 == 0 ? "great" : "Super", n, n % 3 == 0 ? "d64" : "prg");
            const int fd = ::open((path_ + "/" + name.data()).c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ~BigDirectory() {
        if (!path_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(path_, ec);
        }
    }
    BigDirectory(const BigDirectory&) = delete;
    BigDirectory& operator=(const BigDirectory&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

const BigDirectory& big_directory() {
    static const BigDirectory dir;
    return dir;
}

struct Options {
    std::array<std::uint8_t, vellum::loader::kOptionCount> bytes =
        vellum::loader::option_defaults();
    vellum::loader::OptionTable view{bytes};
};

Panel panel_on(const std::string& directory) {
    Panel panel;
    panel.directory = directory;
    panel.geometry.width = 60;  // a 120-column screen
    panel.geometry.height = 36;
    panel.geometry.list_height = 32;
    return panel;
}

void BM_ReadHostDirectory(benchmark::State& state) {
    const std::string& dir = big_directory().path();
    Options options;
    Panel panel = panel_on(dir);
    for (auto _ : state) {
        read_host_directory(panel, 0, options.view);
        benchmark::DoNotOptimize(panel.entries.data());
    }
    state.counters["entries"] = static_cast<double>(entry_count(panel));
}
BENCHMARK(BM_ReadHostDirectory)->Unit(benchmark::kMillisecond);

void BM_SortHostPanel(benchmark::State& state) {
    Options options;
    Panel read = panel_on(big_directory().path());
    read_host_directory(read, 0, options.view);
    for (auto _ : state) {
        state.PauseTiming();
        Panel panel = read;
        state.ResumeTiming();
        sort_panel(panel, static_cast<int>(state.range(0)), false);
        benchmark::DoNotOptimize(panel.entries.data());
    }
}
BENCHMARK(BM_SortHostPanel)
    ->Arg(kSortName)
    ->Arg(kSortExtension)
    ->Arg(kSortDate)
    ->Arg(kSortSize)
    ->Unit(benchmark::kMillisecond);

// What a user waits for: the directory read and sorted, End, and the lines
// of the last page drawn.
void BM_ReadSortAndGoToEnd(benchmark::State& state) {
    Options options;
    const Layout& layout = default_layouts()[0];
    const ColumnStyle style;
    for (auto _ : state) {
        Panel panel = panel_on(big_directory().path());
        read_host_directory(panel, 0, options.view);
        sort_panel(panel, kSortName, false);
        go_to_entry(panel, entry_count(panel));
        std::size_t drawn = 0;
        for (int n = panel.first_visible; n <= panel.last_visible; ++n) {
            drawn += entry_line(panel, layout, n, panel.geometry.inner_width(), style).size();
        }
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_ReadSortAndGoToEnd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
