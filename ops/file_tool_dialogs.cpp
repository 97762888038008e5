/*
 * Runs the file tools' option dialogs. Each one opens a window through open_tool_window with its
 * subject centred in bold, binds the caller's choices to DialogBuilder controls, and returns false
 * when its window cannot be opened or the user cancels. Text and radio values are edited on local
 * copies and stored only on Ok; the decode box commits its check box even on Cancel. split_dialog
 * keeps reopening until a preset or a valid custom size is chosen. found_files_list is its own
 * scrolling picker, driven by read_key.
 */
#include "ops/file_tool_dialogs.h"

#include <algorithm>
#include <cctype>

#include "ops/clean_wav.h"
#include "ops/dialog_controls.h"
#include "ops/split_combine.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

namespace pk = platform;

// A tool's dialog window with its subject centred in bold on the first row; 0
// when it cannot be opened.
int open_tool_window(ui::Ui& ui, std::string_view title, int width, int height,
                     const std::string& what) {
    const int h = ui::open_window_centred(ui, title, width, height, ui::kKindInfo, true);
    if (h != 0) {
        ui::print_text(ui, h,
                       "\xF7"
                       "C\xF7"
                       "B" +
                           what +
                           "\xF7"
                           "B");
    }
    return h;
}

void attention(ui::Ui& ui, const std::string& text) {
    ui::attention_box(ui,
                      "\xF7"
                      "C" +
                          text);
}

}  // namespace

// Spaces and commas are skipped, so "1,048,576" gives 1048576. Any other character, or a value
// already above 2^40 when another digit comes, gives 0. Text with no digits also gives 0, which
// split_dialog rejects.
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

// The radio starts on the preset that equals part_size. If none matches, it starts on the extra
// "Custom size" radio, whose index is kSplitSizes.size(). The custom field always starts with the
// current size.
bool split_dialog(ui::Ui& ui, const std::string& name, std::uint64_t& part_size) {
    uint8_t choice = 0;
    std::string custom = std::to_string(part_size);
    for (std::size_t i = 0; i < kSplitSizes.size(); ++i) {
        if (kSplitSizes[i].bytes == part_size) {
            choice = static_cast<uint8_t>(i);
        }
    }
    // choice is still 0 either when the first preset matched or when nothing matched; comparing
    // with the first preset tells the two apart. A part_size of 1000 that matches no preset
    // selects Custom.
    if (choice == 0 && part_size != kSplitSizes[0].bytes) {
        choice = static_cast<uint8_t>(kSplitSizes.size());
    }
    // After a rejected custom size, the dialog reopens with the last radio choice and the typed
    // text kept.
    for (;;) {
        const int h = open_tool_window(ui, " Split File ", 44, 12, name);
        if (h == 0) {
            return false;
        }
        ui::DialogBuilder b(ui, h);
        const int group = b.group();
        for (std::size_t i = 0; i < kSplitSizes.size(); ++i) {
            b.radio(3, 2 + static_cast<int>(i), group, static_cast<int>(i), kSplitSizes[i].label,
                    choice);
        }
        b.radio(3, 5, group, static_cast<int>(kSplitSizes.size()), "Custom size", choice);
        b.field(20, 5, 14, custom, 14);
        b.buttons(ui::ButtonSet::OkCancel, 0);
        const bool ok = b.run_ok_cancel();
        ui::close_window(ui, h);
        if (!ok) {
            return false;
        }
        if (choice < kSplitSizes.size()) {
            part_size = kSplitSizes[choice].bytes;
            return true;
        }
        const std::uint64_t size = parse_size(custom);
        // A custom size must be from 1 to kMaxCustomPartSize; a size of 0 includes any unparsable
        // text.
        if (size > 0 && size <= kMaxCustomPartSize) {
            part_size = size;
            return true;
        }
        attention(ui, "The part size must be 1 to 67,108,864 bytes.");
    }
}

bool decode_dialog(ui::Ui& ui, const std::string& what, bool& save_resource_fork) {
    const int h = open_tool_window(ui, " Decode UU/HQX ", 44, 8, what);
    if (h == 0) {
        return false;
    }
    ui::DialogBuilder b(ui, h);
    b.check(3, 2, "Save resource fork", save_resource_fork);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    // commit runs after the window closes, so the resource-fork choice is kept whichever button
    // ended the box.
    b.commit();  // the box counts on Cancel too
    return ok;
}

bool string_search_dialog(ui::Ui& ui, const std::string& what, SearchChoices& choices) {
    const int h = open_tool_window(ui, " String Search ", 74, 11, what);
    if (h == 0) {
        return false;
    }
    ui::DialogBuilder b(ui, h);
    b.text(2, 2,
           "\xF7"
           "LSearch for:");
    // The search text is edited on a copy and stored in choices only on Ok; the check boxes are
    // bound to choices directly.
    std::string text = choices.text;
    b.field(2, 3, 68, text, 69);
    b.check(3, 5, "Case sensitive", choices.case_sensitive);
    b.check(25, 5, "HEX string", choices.hex);
    b.check(45, 5, "PETSCII", choices.petscii);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    if (!ok) {
        return false;
    }
    choices.text = text;
    return true;
}

bool print_dialog(ui::Ui& ui, const std::string& what, bool have_printer, PrintChoices& choices) {
    const int h = open_tool_window(ui, " Print ", 44, 11, what);
    if (h == 0) {
        return false;
    }
    int mode = choices.hex_dump;
    // Without a printer the target starts on File (1). The printer line is drawn as plain text
    // with no radio, so File is the only target that can be picked.
    int target = choices.to_file || !have_printer;
    ui::DialogBuilder b(ui, h);
    const int kinds = b.group();
    b.radio(3, 2, kinds, 0, "Text", mode);
    b.radio(20, 2, kinds, 1, "Hex dump", mode);
    b.check(3, 4, "Page headers", choices.page_headers);
    const int targets = b.group();
    if (have_printer) {
        b.radio(3, 6, targets, 0, "Printer (lpr)", target);
    } else {
        // No printer command: shown, not offered.
        b.text(7, 6, "Printer (lpr)");
    }
    b.radio(24, 6, targets, 1, "File", target);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    if (!ok) {
        return false;
    }
    choices.hex_dump = mode != 0;
    // On Ok, to_file is forced true without a printer, whatever the radio holds.
    choices.to_file = target != 0 || !have_printer;
    return true;
}

bool clean_wav_dialog(ui::Ui& ui, const std::string& what, int channels, int& channel,
                      int& threshold_percent, bool& invert) {
    const int h = open_tool_window(ui, " Clean WAV File ", 44, 11, what);
    if (h == 0) {
        return false;
    }
    ui::DialogBuilder b(ui, h);
    b.text(3, 2,
           "\xF7"
           "LThreshold (% of peak)");
    // The threshold field is limited to kMinThreshold..kMaxThreshold, and is clamped again after
    // Ok.
    b.number(27, 2, threshold_percent, kMinThreshold, kMaxThreshold, 4);
    b.text(3, 4,
           "\xF7"
           "LChannel (0 = mix of " +
               std::to_string(channels) + ")");
    // Channel 0 is the mix. The upper limit is at least 1 even for 0 channels, but after Ok the
    // channel is capped at `channels`.
    b.number(27, 4, channel, 0, std::max(channels, 1), 4);
    b.check(3, 6, "Invert", invert);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    if (!ok) {
        return false;
    }
    threshold_percent = std::clamp(threshold_percent, kMinThreshold, kMaxThreshold);
    channel = std::min(channel, channels);
    return true;
}

bool find_dialog(ui::Ui& ui, const std::string& start, FindChoices& choices) {
    const int h = open_tool_window(ui, " Find File ", 60, 10, start);
    if (h == 0) {
        return false;
    }
    ui::DialogBuilder b(ui, h);
    b.text(3, 2,
           "\xF7"
           "LName:");
    std::string name = choices.name;
    b.field(10, 2, 44, name, 69, {.utf8 = true});
    b.check(3, 4, "Search subdirectories", choices.subdirectories);
    b.check(3, 5, "Look inside disk images", choices.inside_images);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, h);
    if (!ok) {
        return false;
    }
    choices.name = name;
    return true;
}

// Returns the index of the chosen line, or -1 on Esc or when the window cannot open. The window
// height is rows plus 2, where rows covers the lines and one note row when `more` is set, capped
// at screen rows less 6 and at least 1. For example, 3 lines with more set on 25 rows give 4 rows.
int found_files_list(ui::Ui& ui, const std::vector<std::string>& lines, bool more) {
    const auto& s = ui::screen(ui);
    const int count = static_cast<int>(lines.size());
    const int rows = std::max(1, std::min(count + (more ? 1 : 0), s.rows() - 6));
    const int width = std::min(s.cols() - 4, 76);
    const int h =
        ui::open_window_centred(ui, " Found Files ", width, rows + 2, ui::kKindInfo, true);
    if (h == 0) {
        return -1;
    }
    const int text_width = width - 4;
    int selected = 0;
    int first = 0;
    for (;;) {
        // The view scrolls just enough to keep the selection visible: with 4 rows, first 0 and
        // selected 5, first becomes 2.
        if (selected < first) {
            first = selected;
        } else if (selected >= first + rows) {
            first = selected - rows + 1;
        }
        for (int r = 0; r < rows; ++r) {
            const int at = first + r;
            std::string text;
            if (at < count) {
                // The selected row gets a marker character in front; every other row gets a blank,
                // so the names stay aligned.
                text = (at == selected ? "\x10" : " ") + lines[static_cast<std::size_t>(at)];
            } else if (at == count && more) {
                text = " (only the first " + std::to_string(count) + " are listed)";
            }
            // A line too long for the window is cut to one character less than the width, and "~"
            // marks the cut.
            if (static_cast<int>(text.size()) > text_width) {
                text = text.substr(0, static_cast<std::size_t>(text_width - 1)) + "~";
            }
            text.resize(static_cast<std::size_t>(text_width), ' ');
            print_at(ui, h, 0, r,
                     "\xF7"
                     "L" +
                         text);
        }
        const uint16_t key = ui::read_key(ui);
        if (key == pk::kKeyEsc) {
            ui::close_window(ui, h);
            return -1;
        }
        // Enter chooses only when there are lines; with an empty list only Esc leaves.
        if (key == pk::kKeyEnter && count > 0) {
            ui::close_window(ui, h);
            return selected;
        }
        // Movement keys clamp the selection to the list; keys not handled just redraw the list.
        if (key == pk::kKeyUp) {
            selected = std::max(0, selected - 1);
        } else if (key == pk::kKeyDown) {
            selected = std::min(count - 1, selected + 1);
        } else if (key == pk::kKeyPgUp) {
            selected = std::max(0, selected - rows);
        } else if (key == pk::kKeyPgDn) {
            selected = std::min(count - 1, selected + rows);
        } else if (key == pk::kKeyHome) {
            selected = 0;
        } else if (key == pk::kKeyEnd) {
            selected = std::max(0, count - 1);
        }
    }
}

}  // namespace vellum::ops
