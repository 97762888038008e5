#pragma once
// The screen side of image creation, formatting and directories: the
// prompter that answers in dialogs, and the two-step " Create New Image "
// dialog.
#include <string>

#include "loader/option_index.h"
#include "ops/create_image.h"
#include "ops/forwarding_prompter.h"
#include "ops/image_prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

// Messages, questions and progress go to `base` (the panels' boxes); the
// questions of this module are dialogs of their own.
class ScreenImagePrompter final : public ForwardingPrompter<ImagePrompter> {
  public:
    ScreenImagePrompter(ui::Ui& ui, formats::Prompter& base)
        : ForwardingPrompter<ImagePrompter>(base), ui_(ui) {}

    bool confirm_format(FormatQuestion& question) override;
    bool ask_subdirectory(SubdirQuestion& question) override;

  private:
    ui::Ui& ui_;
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
