// Label editing at the size of a full entry table: 6000 labels stored one at
// a time through the label editor's store (name check, links, store, sort),
// single edits with 6000 entries in the table, and drawing the label list's
// last page at 6000 entries. The counter "per_edit" is the CPU time per
// stored label.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "disasm/label_editing.h"
#include "disasm/label_list.h"
#include "disasm/project.h"
#include "disasm/session.h"
#include "loader/settings_block.h"
#include "platform/headless_console.h"
#include "ui/colours.h"
#include "ui/trace_log.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace {

using namespace vellum;
using namespace vellum::disasm;

constexpr int kLabels = kMaxEntries;

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%4.4x", value & 0xFFFFu);
    return text;
}

// 6000 distinct addresses in a scrambled order, so that most stores land in
// the middle of the table: every 10th address, permuted by a fixed generator.
const std::vector<std::uint16_t>& addresses() {
    static std::vector<std::uint16_t> list;
    if (list.empty()) {
        for (int i = 0; i < kLabels; ++i) {
            list.push_back(static_cast<std::uint16_t>(0x0400 + i * 10));
        }
        std::uint32_t x = 4711;
        for (std::size_t i = list.size() - 1; i > 0; --i) {
            x = x * 1103515245u + 12345u;
            std::swap(list[i], list[(x >> 8) % (i + 1)]);
        }
    }
    return list;
}

void make_empty(Project& p) {
    p = Project();
    p.program.assign(kMaxProgramLength, 0xEA);
    p.start_address = 0x0400;
    p.configured = true;
    ensure_default_region(p);
}

// One label as the editor's Ok stores it, linked to the label 10 bytes
// below when asked (the "Addr:$" of "Above address linked to").
bool store_label(Project& p, std::uint16_t address, const std::string& name, bool linked) {
    LabelForm form;
    form.address = hex4(address);
    form.name = name;
    if (linked) {
        form.link_address = hex4(address - 10u);
    }
    return apply_label_form(p, form, false) == FormResult::kStored;
}

void fill(Project& p) {
    make_empty(p);
    const std::vector<std::uint16_t>& list = addresses();
    for (int i = 0; i < kLabels; ++i) {
        store_label(p, list[static_cast<std::size_t>(i)], "l" + hex4(list[i]), false);
    }
}

void BM_StoreLabelsOneAtATime(benchmark::State& state) {
    const std::vector<std::uint16_t>& list = addresses();
    for (auto _ : state) {
        state.PauseTiming();
        auto p = std::make_unique<Project>();
        make_empty(*p);
        state.ResumeTiming();
        for (int i = 0; i < kLabels; ++i) {
            if (!store_label(*p, list[static_cast<std::size_t>(i)], "l" + hex4(list[i]), false)) {
                state.SkipWithError("a store failed");
                return;
            }
        }
        benchmark::DoNotOptimize(p->count);
        if (p->count != kLabels) {
            state.SkipWithError("not every label was stored");
            return;
        }
    }
    // Seconds of CPU time per stored label (shown with an SI prefix, "u" = us).
    state.counters["per_edit"] = benchmark::Counter(
        kLabels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreLabelsOneAtATime)->Unit(benchmark::kMillisecond);

// With 6000 entries: one rename of an existing label (the name check walks
// the whole name index, the store sorts the full table).
void BM_RenameAt6000(benchmark::State& state) {
    auto p = std::make_unique<Project>();
    fill(*p);
    const std::vector<std::uint16_t>& list = addresses();
    std::size_t i = 0;
    bool flip = false;
    for (auto _ : state) {
        const std::uint16_t address = list[i];
        if (!store_label(*p, address, (flip ? "r" : "l") + hex4(address), false)) {
            state.SkipWithError("a rename failed");
            return;
        }
        i = (i + 7) % list.size();
        if (i < 7) {
            flip = !flip;
        }
    }
    state.counters["entries"] = p->count;
}
BENCHMARK(BM_RenameAt6000)->Unit(benchmark::kMicrosecond);

// With 5999 entries: one new label taken into the middle of the table, and
// a linked one (master looked up, link stored); the removal that makes room
// is not timed.
void BM_AddAt6000(benchmark::State& state) {
    auto p = std::make_unique<Project>();
    fill(*p);
    const std::vector<std::uint16_t>& list = addresses();
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint16_t address = list[i];
        EntryRecord r;
        find_entry_at(*p, address, r);
        r.name.clear();
        r.link = false;
        r.link_offset = 0;
        store_entry(*p, r);  // nothing left: the entry goes
        sort_entries(*p);
        state.ResumeTiming();
        if (p->count != kLabels - 1) {
            state.SkipWithError("the removal left the entry");
            return;
        }
        if (!store_label(*p, address, "l" + hex4(address), i % 2 == 1 && address > 0x0400)) {
            state.SkipWithError("an add failed");
            return;
        }
        i = (i + 13) % list.size();
    }
    state.counters["entries"] = p->count;
}
BENCHMARK(BM_AddAt6000)->Unit(benchmark::kMicrosecond);

// The label list's last page at 6000 entries, drawn into an 80 x 25 screen.
void BM_DrawLastPage(benchmark::State& state) {
    const int script = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    platform::HeadlessSettings settings;
    settings.snapshot_path = "/dev/null";
    platform::HeadlessConsole console(script, true, platform::VirtualClock(), settings);
    std::array<std::uint8_t, loader::kOptionCount> options = loader::option_defaults();
    std::array<std::uint16_t, 2 * ui::kColourCount> colours{};
    for (std::size_t c = 0; c < ui::kColourCount; ++c) {
        colours[c] = ui::kDefaultColourSet[c];
        colours[ui::kColourCount + c] = ui::kDefaultMonochromeSet[c];
    }
    loader::MirroredSettings mirrored;
    ui::TraceLog trace_log;
    ui::Ui u(console, options, colours, mirrored, trace_log);
    ui::initialise_window_system(u);
    auto session = std::make_unique<Session>();
    session->ui = &u;
    session->options = options.data();
    fill(session->project);
    // Comments, tables and links on the last page, so that every column is filled.
    for (int i = 1; i <= 40; ++i) {
        EntryRecord r;
        get_entry(session->project, kLabels - i, r);
        r.comment = "comment number " + std::to_string(i) + " on the last page of the list";
        r.table_type = i % 3 == 0 ? kTableWords : 0;
        r.end_address = r.table_type != 0 ? static_cast<std::uint16_t>(r.address + 3) : 0;
        store_entry(session->project, r);
    }
    sort_entries(session->project);
    LabelListView view;
    view.selected = kLabels;
    for (auto _ : state) {
        draw_label_list(*session, view);
        benchmark::DoNotOptimize(view.top);
    }
    state.counters["first_row"] = view.top;
}
BENCHMARK(BM_DrawLastPage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
