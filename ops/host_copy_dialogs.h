#pragma once
// The screen side of the host copy engine: the " Copy " / " Move " dialog,
// " File Already Exists! ", the progress window and the cancel question.
// Messages, questions and names go to `base` (the panels' boxes).
#include <string>
#include <string_view>
#include <vector>

#include "ops/host_copy_prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

class ScreenHostCopyPrompter final : public HostCopyPrompter {
  public:
    ScreenHostCopyPrompter(ui::Ui& ui, formats::Prompter& base) : ui_(ui), base_(base) {}
    ~ScreenHostCopyPrompter() override;
    ScreenHostCopyPrompter(const ScreenHostCopyPrompter&) = delete;
    ScreenHostCopyPrompter& operator=(const ScreenHostCopyPrompter&) = delete;

    void message(std::string_view title, const std::vector<std::string>& lines) override {
        base_.message(title, lines);
    }
    bool ask(std::string_view title, const std::vector<std::string>& lines,
             bool default_yes) override {
        return base_.ask(title, lines, default_yes);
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
    formats::NameAnswer ask_name(const formats::NameRequest& request) override {
        return base_.ask_name(request);
    }

    // Esc waiting (taken).
    bool cancel_requested() override;
    bool ask_copy_dialog(HostCopyDialog& dialog) override;
    HostExistsAnswer ask_host_exists(const HostExistsQuestion& question) override;
    bool confirm_cancel() override;
    bool show_and_go_on(const std::vector<std::string>& lines) override;
    void copy_progress(const HostCopyProgress& progress) override;
    void end_copy_progress() override;
    std::int64_t milliseconds() override;

  private:
    ui::Ui& ui_;
    formats::Prompter& base_;
    int progress_handle_ = 0;
};

}  // namespace vellum::ops
