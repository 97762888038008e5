/*
 * Runs the PETSCII conversion command. First it builds the list of rows, then asks for a text
 * style in a dialog, then opens one progress box for the whole run. For each row,
 * choose_destination settles the output path and opens the source. Each source's bytes go through
 * convert_text_stream into an OutputFile, which is committed at the end. A RunState carries the
 * overwrite-all answer and the auto-convert setting from file to file. Afterwards the box is
 * closed and the standard function keys are restored.
 */
#include "editors/petscii_command.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "editors/output_file.h"
#include "editors/output_names.h"
#include "formats/container_type.h"
#include "loader/option_index.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/standard_fkeys.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

namespace pk = platform;

constexpr std::string_view kSourceFailed =
    "\xF7"
    "CCannot open source file...";
constexpr std::string_view kDestinationFailed =
    "\xF7"
    "CCannot open destination file...";
constexpr std::string_view kOutputExtension = ".DOS";

// The dialog's choices: 0 detects, 1-4 are the styles 0-3.
constexpr std::array<std::string_view, 5> kChoices = {
    "Auto-detect format (default)    ", "DOS Text (range $60-7F)         ",
    "Standard PETASCII (range $40-5F)", "Low PETASCII (range $00-1F)     ",
    "Unicode format (double byte)    "};
// Any other choice c maps to style c - 1 in style_of.
constexpr int kAutoDetect = 0;

// Tries at a free unique name before giving up.
constexpr int kUniqueNameTries = 1000;

// The converting box.
constexpr int kBoxWidth = 52;
constexpr int kBoxHeight = 13;
// progress_scale draws at this row, and progress_update fills the row below it.
constexpr int kScaleRow = 9;

// " Convert PETASCII to ASCII ": the choice (0-4), or -1 for Esc. The
// check box changes "Auto-convert filenames" in place.
int choose_style(ui::Ui& ui, std::string_view selected, uint8_t& auto_convert) {
    const int h =
        ui::open_window_centred(ui, " Convert PETASCII to ASCII ", 44, 15, ui::kKindInfo, true);
    // A window that could not open is treated like Esc.
    if (h == 0) {
        return -1;
    }
    ui::print_text(ui, h, selected);
    ui::set_text_cursor(ui, h, 0, 2);
    ui::print_text(ui, h,
                   "\xF7"
                   "CWhat was the source text format?");
    // The radio buttons write the selected index into chosen, which starts at auto-detect.
    uint8_t chosen = kAutoDetect;
    ui::DialogBuilder b(ui, h);
    const int group = b.group();
    for (int i = 0; i < static_cast<int>(kChoices.size()); ++i) {
        char label[48];
        std::snprintf(label, sizeof label, "%d - %s", i + 1,
                      std::string(kChoices[static_cast<std::size_t>(i)]).c_str());
        // The hotkeys are the digits '1' to '5', one per choice.
        b.radio(0, 4 + i, group, i, label, chosen, {.hotkey = static_cast<uint16_t>('1' + i)});
    }
    b.check(0, 10, "Auto-convert filenames", auto_convert);
    ui::window_of(ui, h)->dialog.hot_keys_answer = true;
    b.buttons(ui::ButtonSet::OkCancel, 0);
    // 5 only selects; 1 to 4 select and close.
    const uint16_t answer = b.run_until({'O', pk::kKeyEnter, pk::kKeyEsc, '1', '2', '3', '4'});
    ui::close_window(ui, h);
    if (answer == pk::kKeyEsc) {
        return -1;
    }
    // A digit returns its choice at once: '2' returns 1. Choice 4 (Unicode) is reached only by
    // selecting it and then pressing OK or Enter.
    if (answer >= '1' && answer <= '4') {
        return answer - '1';
    }
    return chosen;
}

std::string selected_text(const PetsciiRequest& request, const std::vector<int>& list) {
    // One file shows its shortened name; several show a count.
    if (list.size() == 1) {
        return ui::shorten_file_name(request.rows[static_cast<std::size_t>(list[0])].shown_name,
                                     44) +
               " selected.";
    }
    return "\xF7"
           "C\xF7"
           "B" +
           std::to_string(list.size()) + " files\xF7" + "B selected.";
}

TextStyle style_of(formats::ImageIo& io, int choice) {
    // An explicit choice maps straight to a style; choice 3 gives style 2.
    if (choice != kAutoDetect) {
        return static_cast<TextStyle>(choice - 1);
    }
    std::array<std::uint8_t, kStyleTestBytes> head{};
    // A file shorter than kStyleTestBytes gives a shorter head, and detection sees only those n
    // bytes.
    const std::size_t n = io.read_at(0, std::span<std::uint8_t>(head));
    return detect_text_style(std::span<const std::uint8_t>(head.data(), n), io.size());
}

// The box of the run, with one file's lines.
void show_file(ui::Ui& ui, int box, std::string_view source, std::string_view destination,
               bool detected, TextStyle style, int number, int total) {
    const int width = kBoxWidth;
    char style_line[80];
    std::snprintf(style_line, sizeof style_line,
                  "\xF7"
                  "EText style (%s): %s",
                  detected ? "detected" : "override", std::string(text_style_name(style)).c_str());
    char count_line[40];
    std::snprintf(count_line, sizeof count_line,
                  "\xF7"
                  "E(%d of %d)",
                  number, total);
    ui::set_text_cursor(ui, box, 0, 0);
    ui::print_text(ui, box,
                   "\xF7"
                   "E\xF7"
                   "CConverting\n\xF7"
                   "E\xF7"
                   "C" +
                       ui::shorten_file_name(source, width) +
                       "\n\xF7"
                       "E\xF7"
                       "Cto\n\xF7"
                       "E\xF7"
                       "C" +
                       ui::shorten_file_name(destination, width) + "\n\n" + style_line + "\n" +
                       count_line);
    ui::progress_scale(ui, box, kScaleRow);
    ui.console.present();
}

enum class NameStep { kOk, kSkip, kEnd };

struct RunState {
    bool overwrite_all = false;
    bool auto_convert = false;
};

// Steps a to c for one file: the destination's path, and whether it replaces
// an existing file. The source is opened on the way.
NameStep choose_destination(ui::Ui& ui, files::FileTable& files, formats::Prompter& prompter,
                            const PetsciiRequest& request, const formats::EntryLocation& where,
                            std::string_view shown_name, RunState& state,
                            formats::EntrySource& source, std::string& path, bool& replace) {
    path = join_directory(request.destination_directory,
                          output_base_name(where, request.names) + std::string(kOutputExtension));
    // With auto-convert on, the first pass takes the derived name without asking. After an
    // overwrite refusal the loop asks anyway.
    bool ask = !state.auto_convert;
    for (;;) {
        if (ask) {
            formats::NameRequest name;
            name.title = " Convert PETASCII ";
            name.lines = {"Select PETASCII conversion filename..."};
            name.name = path;
            name.max_length = 68;
            name.host_name = true;
            const formats::NameAnswer answer = prompter.ask_name(name);
            // A cancelled or empty name ends the whole run, not just this file.
            if (answer.cancelled || answer.name.empty()) {
                return NameStep::kEnd;
            }
            path = typed_output_path(answer.name, request.destination_directory);
        }
        // The source opens only once per file, even when the loop repeats after a refusal. A
        // cancel while opening also ends the run.
        if (source.io == nullptr) {
            source = formats::open_entry_source(files, where, prompter, request.temp_directory);
            if (source.result == formats::EntryOpen::kCancelled) {
                return NameStep::kEnd;
            }
            if (source.io == nullptr) {
                // Without a message from the opener, a generic box names the file; otherwise the
                // opener's message is shown. Either way this file is skipped.
                if (source.message.empty()) {
                    ui::file_message_box(ui, kSourceFailed, shown_name);
                } else {
                    prompter.message("", source.message);
                }
                return NameStep::kSkip;
            }
            // A message on a successful open is shown, and conversion goes on.
            if (!source.message.empty()) {
                prompter.message("", source.message);
            }
        }
        replace = false;
        // A destination that does not exist is written as a new file without replace.
        if (!path_exists(path)) {
            return NameStep::kOk;
        }
        // Once "All" has been answered, every later existing destination is replaced without
        // asking.
        if (state.overwrite_all) {
            replace = true;
            return NameStep::kOk;
        }
        if (ui.options[loader::Option::UniqueNames] != 0 && request.unique_base) {
            // "/out/readme.DOS" splits into directory "/out/", base "readme" and extension ".DOS".
            // With no slash, npos + 1 wraps to 0, so the directory is empty and the name is the
            // whole path.
            const std::size_t slash = path.rfind('/');
            const std::string directory = path.substr(0, slash + 1);
            const std::string name = path.substr(slash + 1);
            // The base and the extension split as for any host name.
            const std::size_t dot = name.rfind('.');
            const std::size_t base_end = dot == std::string::npos || dot == 0 ? name.size() : dot;
            const std::string extension = name.substr(base_end);
            // Each attempt passes the same base, so progress depends on unique_base returning a
            // new base each call. After 1000 taken names, the file is skipped with the destination
            // box.
            for (int attempt = 0; attempt < kUniqueNameTries; ++attempt) {
                const std::string candidate =
                    directory + request.unique_base(name.substr(0, base_end)) + extension;
                if (!path_exists(candidate)) {
                    path = candidate;
                    return NameStep::kOk;
                }
            }
            ui::file_message_box(ui, kDestinationFailed, pk::utf8_to_cp437(path));
            return NameStep::kSkip;
        }
        switch (prompter.ask_file_exists(pk::utf8_to_cp437(path))) {
            case formats::OverwriteAnswer::kAll:
                state.overwrite_all = true;
                replace = true;
                return NameStep::kOk;
            case formats::OverwriteAnswer::kYes:
                replace = true;
                return NameStep::kOk;
            // A "No" loops back to the name prompt, even with auto-convert on.
            case formats::OverwriteAnswer::kNo:
                ask = true;
                break;
            case formats::OverwriteAnswer::kCancel:
                return NameStep::kEnd;
        }
    }
}

}  // namespace

std::vector<int> petscii_work_list(const PetsciiRequest& request, bool& all_directories) {
    all_directories = false;
    std::vector<int> list;
    bool any_tagged = false;
    for (int i = 0; i < static_cast<int>(request.rows.size()); ++i) {
        const PetsciiRow& row = request.rows[static_cast<std::size_t>(i)];
        if (!row.tagged) {
            continue;
        }
        any_tagged = true;
        // Tagged directories are left out of the list but still count as tagged.
        if (!row.directory) {
            list.push_back(i);
        }
    }
    // Anything tagged means the cursor is ignored. If every tagged row was a directory, the list
    // is empty with all_directories set.
    if (any_tagged) {
        all_directories = list.empty();
        return list;
    }
    // With nothing tagged, the cursor is used only when it is in range and not a directory.
    // Otherwise the empty list comes back with all_directories false, and the caller returns
    // without a message.
    if (request.cursor >= 0 && request.cursor < static_cast<int>(request.rows.size()) &&
        !request.rows[static_cast<std::size_t>(request.cursor)].directory) {
        list.push_back(request.cursor);
    }
    return list;
}

PetsciiOutcome convert_petscii_files(ui::Ui& ui, files::FileTable& files,
                                     formats::Prompter& prompter, const PetsciiRequest& request) {
    PetsciiOutcome outcome;
    // Panels whose container type is kFirstSpecialContainer or above get a default outcome with no
    // dialog.
    if (request.panel.container_type >= formats::kFirstSpecialContainer) {
        return outcome;
    }
    ui.help = ui::HelpContext{kPetsciiHelpTopic, 0};
    bool all_directories = false;
    const std::vector<int> list = petscii_work_list(request, all_directories);
    if (all_directories) {
        ui::attention_box(ui,
                          "\xF7"
                          "CCannot convert directories!");
        return outcome;
    }
    if (list.empty()) {
        return outcome;
    }
    // auto_option refers into the stored options, so the check box changes the option itself.
    uint8_t& auto_option = ui.options[loader::Option::AutoConvertNames];
    const int choice = choose_style(ui, selected_text(request, list), auto_option);
    if (choice < 0) {
        ui::set_standard_function_keys(ui);
        return outcome;
    }
    // refresh is set once a style is chosen, even if no file ends up converted.
    outcome.refresh = true;
    RunState state;
    state.auto_convert = auto_option != 0;
    const int box = ui::open_window_centred(ui, " Converting CBM to ASCII ", kBoxWidth, kBoxHeight,
                                            ui::kKindInfo);
    const int total = static_cast<int>(list.size());
    for (int k = 0; k < total; ++k) {
        const int index = list[static_cast<std::size_t>(k)];
        const PetsciiRow& row = request.rows[static_cast<std::size_t>(index)];
        // Each row works on a copy of the panel location carrying that row's entry and host name.
        formats::EntryLocation where = request.panel;
        where.entry = row.entry;
        where.host_name = row.host_name;
        where.is_directory = false;
        formats::EntrySource source;
        std::string path;
        bool replace = false;
        const NameStep step = choose_destination(ui, files, prompter, request, where,
                                                 row.shown_name, state, source, path, replace);
        // kEnd drops the remaining files; kSkip moves on to the next.
        if (step == NameStep::kEnd) {
            break;
        }
        if (step == NameStep::kSkip) {
            continue;
        }
        // With auto-detect, each file is detected from its own head.
        const TextStyle style = style_of(*source.io, choice);
        const std::string shown_path = pk::utf8_to_cp437(path);
        show_file(ui, box, row.shown_name, shown_path, choice == kAutoDetect, style, k + 1, total);
        OutputFile out(path);
        if (!out.ok()) {
            ui::file_message_box(ui, kDestinationFailed, shown_path);
            continue;
        }
        convert_text_stream(
            *source.io, style,
            [&out](std::span<const std::uint8_t> bytes) {
                out.write(
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            },
            [&ui, box](std::uint64_t done, std::uint64_t length) {
                // Per mille keeps the figures within 32 bits.
                const auto scaled = static_cast<uint32_t>(length == 0 ? 0 : done * 1000 / length);
                // 5000 of 20000 bytes shows as 250 of 1000.
                ui::progress_update(ui, box, kScaleRow + 1, scaled, 1000);
                ui.console.present();
            },
            line_end_of_format(ui.options[loader::Option::SaveFormat]));
        // A failed commit shows the destination box, and the file is not counted.
        if (out.finish(replace) != 0) {
            ui::file_message_box(ui, kDestinationFailed, shown_path);
            continue;
        }
        ++outcome.converted;
        // Only converted rows are counted and untagged.
        if (request.untag) {
            request.untag(index);
        }
    }
    // The box closes here whether the loop finished or ended through a break.
    ui::close_window(ui, box);
    ui::set_standard_function_keys(ui);
    return outcome;
}

}  // namespace vellum::editors
