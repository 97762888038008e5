#pragma once
// The screen side of CheckDisk: the " Check Image Files " dialog and the
// prompter that shows the report window, its page pause and the GEOS question.
#include <string>
#include <utility>

#include "loader/option_index.h"
#include "ops/check_disk_image.h"
#include "ops/check_prompter.h"
#include "ops/forwarding_prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

// The settings a run starts from, read from the options.
CheckSettings check_settings_from(loader::OptionTable options);
// The dialog's choices kept as the options.
void store_check_settings(loader::OptionTable options, const CheckSettings& settings);

// " Check Image Files ": `what` is "%d tagged item(s)" or the file name.
// False when left with Esc.
bool check_run_dialog(ui::Ui& ui, const std::string& what, CheckSettings& settings);

// Messages and questions go to `base` (the panels' boxes); the report lines
// to a window of their own.
class ScreenCheckPrompter final : public ForwardingPrompter<CheckPrompter> {
  public:
    ScreenCheckPrompter(ui::Ui& ui, formats::Prompter& base, std::string title = " CheckDisk ")
        : ForwardingPrompter<CheckPrompter>(base), ui_(ui), title_(std::move(title)) {}
    ~ScreenCheckPrompter() override;
    ScreenCheckPrompter(const ScreenCheckPrompter&) = delete;
    ScreenCheckPrompter& operator=(const ScreenCheckPrompter&) = delete;

    // Esc waiting: taken. Any other key stays for what comes next.
    bool cancel_requested() override;

    GeosAnswer ask_geos_disk(std::string_view title,
                             const std::vector<std::string>& lines) override;
    void show_report_line(std::string_view text) override;
    int report_page_lines() override;
    int report_pause(std::string_view text) override;
    void report_end(std::string_view text) override;
    void checking_kind(int kind) override;

  private:
    int open_report();

    ui::Ui& ui_;
    std::string title_;  // of the report window
    int window_ = 0;
};

}  // namespace vellum::ops
