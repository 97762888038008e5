#include "ops/file_tool_dialogs.h"

#include <algorithm>
#include <cctype>

#include "ops/clean_wav.h"
#include "ops/dialog_controls.h"
#include "ops/split_combine.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

namespace pk = platform;

// Runs the dialog until Ok or Cancel; true for Ok.
bool run_ok_cancel(ui::Ui& ui, int h) {
    uint16_t answer = ui::ask_ok_cancel(ui, h, 0);
    while (answer != 'O' && answer != pk::kKeyEnter && answer != pk::kKeyEsc && answer != 'C') {
        answer = ui::run_dialog(ui, h);
    }
    return answer != pk::kKeyEsc && answer != 'C';
}

void attention(ui::Ui& ui, const std::string& text) {
    ui::attention_box(ui,
                      "\xF7"
                      "C" +
                          text);
}

}  // namespace

std::uint64_t parse_size(const std::string& text) {
    std::uint64_t value = 0;
    bool digits = false;
    for (const char c : text) {
        if (c == ' ' || c == ',') {
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) == 0 || value > (1ull << 40)) {
            return 0;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        digits = true;
    }
    return digits ? value : 0;
}

bool split_dialog(ui::Ui& ui, const std::string& name, std::uint64_t& part_size) {
    uint8_t choice = 0;
    std::string custom = std::to_string(part_size);
    for (std::size_t i = 0; i < kSplitSizes.size(); ++i) {
        if (kSplitSizes[i].bytes == part_size) {
            choice = static_cast<uint8_t>(i);
        }
    }
    if (choice == 0 && part_size != kSplitSizes[0].bytes) {
        choice = static_cast<uint8_t>(kSplitSizes.size());
    }
    for (;;) {
        const int h = ui::open_window_centred(ui, " Split File ", 44, 12, ui::kKindInfo, true);
        if (h == 0) {
            return false;
        }
        ui::print_text(ui, h,
                       "\xF7"
                       "C\xF7"
                       "B" +
                           name +
                           "\xF7"
                           "B");
        const int group = ui::new_group_number(ui);
        for (std::size_t i = 0; i < kSplitSizes.size(); ++i) {
            add_radio(ui, h, 3, 2 + static_cast<int>(i), group, static_cast<int>(i),
                      kSplitSizes[i].label, &choice);
        }
        add_radio(ui, h, 3, 5, group, static_cast<int>(kSplitSizes.size()), "Custom size", &choice);
        add_field(ui, h, 20, 5, 14, &custom, 14);
        const bool ok = run_ok_cancel(ui, h);
        ui::close_window(ui, h);
        if (!ok) {
            return false;
        }
        if (choice < kSplitSizes.size()) {
            part_size = kSplitSizes[choice].bytes;
            return true;
        }
        const std::uint64_t size = parse_size(custom);
        if (size > 0 && size <= kMaxCustomPartSize) {
            part_size = size;
            return true;
        }
        attention(ui, "The part size must be 1 to 67,108,864 bytes.");
    }
}

bool decode_dialog(ui::Ui& ui, const std::string& what, bool& save_resource_fork) {
    const int h = ui::open_window_centred(ui, " Decode UU/HQX ", 44, 8, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h,
                   std::string("\xF7"
                               "C\xF7"
                               "B") +
                       what +
                       "\xF7"
                       "B");
    uint8_t resource = save_resource_fork ? 1 : 0;
    add_check(ui, h, 3, 2, "Save resource fork", &resource);
    const bool ok = run_ok_cancel(ui, h);
    ui::close_window(ui, h);
    save_resource_fork = resource != 0;
    return ok;
}

bool string_search_dialog(ui::Ui& ui, const std::string& what, SearchChoices& choices) {
    const int h = ui::open_window_centred(ui, " String Search ", 74, 11, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h,
                   std::string("\xF7"
                               "C\xF7"
                               "B") +
                       what +
                       "\xF7"
                       "B");
    print_at(ui, h, 2, 2,
             "\xF7"
             "LSearch for:");
    std::string text = choices.text;
    add_field(ui, h, 2, 3, 68, &text, 69);
    uint8_t case_sensitive = choices.case_sensitive ? 1 : 0;
    uint8_t hex = choices.hex ? 1 : 0;
    uint8_t petscii = choices.petscii ? 1 : 0;
    add_check(ui, h, 3, 5, "Case sensitive", &case_sensitive);
    add_check(ui, h, 25, 5, "HEX string", &hex);
    add_check(ui, h, 45, 5, "PETSCII", &petscii);
    const bool ok = run_ok_cancel(ui, h);
    ui::close_window(ui, h);
    if (!ok) {
        return false;
    }
    choices.text = text;
    choices.case_sensitive = case_sensitive != 0;
    choices.hex = hex != 0;
    choices.petscii = petscii != 0;
    return true;
}

bool print_dialog(ui::Ui& ui, const std::string& what, bool have_printer, PrintChoices& choices) {
    const int h = ui::open_window_centred(ui, " Print ", 44, 11, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h,
                   std::string("\xF7"
                               "C\xF7"
                               "B") +
                       what +
                       "\xF7"
                       "B");
    uint8_t mode = choices.hex_dump ? 1 : 0;
    uint8_t headers = choices.page_headers ? 1 : 0;
    uint8_t target = choices.to_file || !have_printer ? 1 : 0;
    const int kinds = ui::new_group_number(ui);
    add_radio(ui, h, 3, 2, kinds, 0, "Text", &mode);
    add_radio(ui, h, 20, 2, kinds, 1, "Hex dump", &mode);
    add_check(ui, h, 3, 4, "Page headers", &headers);
    const int targets = ui::new_group_number(ui);
    if (have_printer) {
        add_radio(ui, h, 3, 6, targets, 0, "Printer (lpr)", &target);
    } else {
        // No printer command: shown, not offered.
        print_at(ui, h, 7, 6, "Printer (lpr)");
    }
    add_radio(ui, h, 24, 6, targets, 1, "File", &target);
    const bool ok = run_ok_cancel(ui, h);
    ui::close_window(ui, h);
    if (!ok) {
        return false;
    }
    choices.hex_dump = mode != 0;
    choices.page_headers = headers != 0;
    choices.to_file = target != 0 || !have_printer;
    return true;
}

bool clean_wav_dialog(ui::Ui& ui, const std::string& what, int channels, int& channel,
                      int& threshold_percent, bool& invert) {
    const int h = ui::open_window_centred(ui, " Clean WAV File ", 44, 11, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h,
                   std::string("\xF7"
                               "C\xF7"
                               "B") +
                       what +
                       "\xF7"
                       "B");
    auto threshold = static_cast<uint16_t>(threshold_percent);
    auto chosen = static_cast<uint16_t>(channel);
    uint8_t inverted = invert ? 1 : 0;
    print_at(ui, h, 3, 2,
             "\xF7"
             "LThreshold (% of peak)");
    add_number(ui, h, 27, 2, &threshold, kMinThreshold, kMaxThreshold, 4);
    print_at(ui, h, 3, 4,
             "\xF7"
             "LChannel (0 = mix of " +
                 std::to_string(channels) + ")");
    add_number(ui, h, 27, 4, &chosen, 0, std::max(channels, 1), 4);
    add_check(ui, h, 3, 6, "Invert", &inverted);
    const bool ok = run_ok_cancel(ui, h);
    ui::close_window(ui, h);
    if (!ok) {
        return false;
    }
    threshold_percent = std::clamp<int>(threshold, kMinThreshold, kMaxThreshold);
    channel = std::min<int>(chosen, channels);
    invert = inverted != 0;
    return true;
}

}  // namespace vellum::ops
