// The disk formats' messages, questions, choices and progress shown in the
// UI's boxes: attention boxes, a titled warning, a yes/no question, a radio
// list with a check box, and a progress bar window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/prompter.h"

namespace vellum::ui {

struct Ui;

class BoxPrompter final : public formats::Prompter {
  public:
    explicit BoxPrompter(Ui& ui) : ui_(ui) {}
    ~BoxPrompter() override;
    BoxPrompter(const BoxPrompter&) = delete;
    BoxPrompter& operator=(const BoxPrompter&) = delete;

    void message(std::string_view title, const std::vector<std::string>& lines) override;
    bool ask(std::string_view title, const std::vector<std::string>& lines,
             bool default_yes) override;
    void progress(int done, int total) override;
    int choose(formats::ChoiceRequest& request) override;

  private:
    void close_progress();

    Ui& ui_;
    int progress_handle_ = 0;
};

// The lines as one text for the printer, a line break between them.
std::string joined_lines(const std::vector<std::string>& lines);

}  // namespace vellum::ui
