#pragma once
// The screen side of the copy and convert engine: its own questions in
// dialogs (the container question, the destination format, a destination
// name) and its progress window; everything else goes to the panels' boxes.
#include <array>
#include <string>
#include <string_view>

#include "ops/convert_prompter.h"
#include "ops/forwarding_prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

// The destination formats as the format window lists them, code 1 first.
inline constexpr std::array<std::string_view, 9> kDestinationFormatTexts = {
    "D64 (disk)  ", "T64 (tape)  ", "P00 (PC64)  ", "PRG (Binary)", "X64 (disk)  ",
    "LNX (LyNX)  ", "ARK (ARKive)", "D71 (1571)  ", "D81 (1581)  ",
};

class ScreenConvertPrompter final : public ForwardingPrompter<ConvertPrompter> {
  public:
    ScreenConvertPrompter(ui::Ui& ui, formats::Prompter& base)
        : ForwardingPrompter(base), ui_(ui) {}
    ~ScreenConvertPrompter() override;
    ScreenConvertPrompter(const ScreenConvertPrompter&) = delete;
    ScreenConvertPrompter& operator=(const ScreenConvertPrompter&) = delete;

    DestinationAnswer confirm_container_destination(
        ContainerDestinationQuestion& question) override;
    DestinationAnswer choose_destination_format(DestinationFormatQuestion& question) override;
    DestinationNameAnswer ask_destination_name(DestinationNameQuestion& question) override;
    // Esc during the run asks "Cancel the current operation in progress?";
    // only Yes stops it.
    bool cancel_requested() override;
    void convert_progress(const ConvertProgress& progress) override;
    void end_convert_progress() override;

  private:
    ui::Ui& ui_;
    int progress_handle_ = 0;
    std::string progress_title_;
};

}  // namespace vellum::ops
