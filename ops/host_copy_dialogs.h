#pragma once
// The screen side of the host copy engine: the " Copy " / " Move " dialog,
// " File Already Exists! ", the progress window and the cancel question.
// Messages, questions and names go to `base` (the panels' boxes).
#include <string>
#include <string_view>
#include <vector>

#include "ops/forwarding_prompter.h"
#include "ops/host_copy_prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

class ScreenHostCopyPrompter final : public ForwardingPrompter<HostCopyPrompter> {
  public:
    ScreenHostCopyPrompter(ui::Ui& ui, formats::Prompter& base)
        : ForwardingPrompter<HostCopyPrompter>(base), ui_(ui) {}
    ~ScreenHostCopyPrompter() override;
    ScreenHostCopyPrompter(const ScreenHostCopyPrompter&) = delete;
    ScreenHostCopyPrompter& operator=(const ScreenHostCopyPrompter&) = delete;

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
    int progress_handle_ = 0;
};

}  // namespace vellum::ops
