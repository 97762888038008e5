#pragma once
// The screen side of image creation, formatting and directories: the
// prompter that answers in dialogs, and the two-step " Create New Image "
// dialog.
#include <string>

#include "loader/option_index.h"
#include "ops/create_image.h"
#include "ops/image_prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

// Messages, questions and progress go to `base` (the panels' boxes); the
// questions of this module are dialogs of their own.
class ScreenImagePrompter final : public ImagePrompter {
  public:
    ScreenImagePrompter(ui::Ui& ui, formats::Prompter& base) : ui_(ui), base_(base) {}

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
    bool cancel_requested() override { return base_.cancel_requested(); }
    formats::NameAnswer ask_name(const formats::NameRequest& request) override {
        return base_.ask_name(request);
    }
    formats::OverwriteAnswer ask_file_exists(std::string_view name) override {
        return base_.ask_file_exists(name);
    }
    formats::QuestionAnswer ask_question(formats::QuestionRequest& request) override {
        return base_.ask_question(request);
    }
    int ask_choice(const formats::ChoiceQuestion& question) override {
        return base_.ask_choice(question);
    }
    bool confirm_format(FormatQuestion& question) override;
    bool ask_subdirectory(SubdirQuestion& question) override;

  private:
    ui::Ui& ui_;
    formats::Prompter& base_;
};

struct CreateDialogOutcome {
    bool created = false;
    std::string path;
};

// F12: the kind, then the name and the kind's options (taken from the
// settings, which the dialog never changes), until an image is made or the
// user leaves. Relative names are taken from `directory`.
CreateDialogOutcome create_image_dialog(ui::Ui& ui, loader::OptionTable options,
                                        const std::string& directory, ImagePrompter& prompter,
                                        const RandomSource& random);

}  // namespace vellum::ops
