#pragma once
// The screen side of CheckDisk: the " Check Image Files " dialog and the
// prompter that shows the report window, its page pause and the GEOS question.
#include <string>

#include "loader/option_index.h"
#include "ops/check_disk_image.h"
#include "ops/check_prompter.h"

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
class ScreenCheckPrompter final : public CheckPrompter {
  public:
    ScreenCheckPrompter(ui::Ui& ui, formats::Prompter& base) : ui_(ui), base_(base) {}
    ~ScreenCheckPrompter() override;
    ScreenCheckPrompter(const ScreenCheckPrompter&) = delete;
    ScreenCheckPrompter& operator=(const ScreenCheckPrompter&) = delete;

    void message(std::string_view title, const std::vector<std::string>& lines) override {
        base_.message(title, lines);
    }
    bool ask(std::string_view title, const std::vector<std::string>& lines,
             bool default_yes) override {
        return base_.ask(title, lines, default_yes);
    }
    formats::QuestionAnswer ask_yes_no_cancel(std::string_view title,
                                              const std::vector<std::string>& lines,
                                              bool default_yes) override {
        return base_.ask_yes_no_cancel(title, lines, default_yes);
    }
    void progress(std::string_view title, std::string_view text, int done, int total) override {
        base_.progress(title, text, done, total);
    }
    formats::ExtendedDosAnswer ask_extended_dos(
        const formats::ExtendedDosQuestion& question) override {
        return base_.ask_extended_dos(question);
    }
    void begin_work(std::string_view title, const std::vector<std::string>& lines) override {
        base_.begin_work(title, lines);
    }
    void end_work() override { base_.end_work(); }
    // Esc waiting: taken. Any other key stays for what comes next.
    bool cancel_requested() override;
    formats::NameAnswer ask_name(const formats::NameRequest& request) override {
        return base_.ask_name(request);
    }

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
    formats::Prompter& base_;
    int window_ = 0;
};

}  // namespace vellum::ops
