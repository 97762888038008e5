// The disk formats' messages, questions and progress shown in the UI's boxes:
// attention boxes, a titled warning, a yes/no question, the DOS-type question
// (a radio list with a check box), and a progress bar window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::panels {

using ui::Ui;

// A radio list with one check box.
struct ChoiceRequest {
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::string> items;
    int selected = 0;
    std::string check_label;
    bool check_value = false;
};

// Shows the choice and waits. Returns the chosen item index, or -1 when
// cancelled (Esc); a confirmed choice also leaves the check box in check_value.
int choose_in_box(Ui& ui, ChoiceRequest& request);

// The DOS-type question as the box shows it: title, text, numbered items with
// their scores, the check box.
ChoiceRequest extended_dos_request(const formats::ExtendedDosQuestion& question);

class BoxPrompter final : public formats::Prompter {
  public:
    explicit BoxPrompter(Ui& ui) : ui_(ui) {}
    ~BoxPrompter() override;
    BoxPrompter(const BoxPrompter&) = delete;
    BoxPrompter& operator=(const BoxPrompter&) = delete;

    void message(std::string_view title, const std::vector<std::string>& lines) override;
    bool ask(std::string_view title, const std::vector<std::string>& lines,
             bool default_yes) override;
    void progress(std::string_view title, std::string_view text, int done, int total) override;
    formats::ExtendedDosAnswer ask_extended_dos(
        const formats::ExtendedDosQuestion& question) override;
    void begin_work(std::string_view title, const std::vector<std::string>& lines) override;
    void end_work() override;
    bool cancel_requested() override;
    formats::NameAnswer ask_name(const formats::NameRequest& request) override;
    formats::OverwriteAnswer ask_file_exists(std::string_view name) override;
    formats::QuestionAnswer ask_question(formats::QuestionRequest& request) override;
    int ask_choice(const formats::ChoiceQuestion& question) override;

  private:
    void close_progress();

    Ui& ui_;
    int progress_handle_ = 0;
    int work_handle_ = 0;
    std::string progress_title_;
    std::string progress_text_;
};

// The lines as one text for the printer, a line break between them.
std::string joined_lines(const std::vector<std::string>& lines);

}  // namespace vellum::panels
