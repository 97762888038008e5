#pragma once
// The editors on a fake console: a console that remembers every text shown
// (so that boxes that close by themselves are seen too) and a UI over it.
#include <array>
#include <string>

#include "../ui/ui_fixture.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::editors::test {

class WatchingConsole final : public ui::test::FakeConsole {
  public:
    void present() override { look(); }
    void look() {
        std::string all;
        for (int r = 0; r < screen().rows(); ++r) {
            for (int c = 0; c < screen().cols(); ++c) {
                all.push_back(static_cast<char>(screen().at(c, r).ch));
            }
            all.push_back('\n');
        }
        seen += all;
    }
    bool saw(const std::string& text) const { return seen.find(text) != std::string::npos; }
    std::string seen;
};

struct UiHarness {
    UiHarness()
        : options(loader::option_defaults()), ui(console, options, colours, settings, trace_log) {
        ui.hooks.exit = [](ui::Ui&, int) {};
        settings.clock_shown = 0;
        ui::load_default_colours(ui);
        ui::initialise_window_system(ui);
        ui::initialise_mouse(ui);
        console.on_wait = [this](ui::test::FakeConsole&) { console.look(); };
    }
    WatchingConsole console;
    std::array<uint8_t, loader::kOptionCount> options;
    std::array<uint16_t, 2 * ui::kColourCount> colours = {};
    loader::MirroredSettings settings;
    ui::TraceLog trace_log;
    ui::Ui ui;
};

}  // namespace vellum::editors::test
