#include "ops/image_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "ops/dialog_controls.h"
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
using loader::Option;

constexpr int kNameLength = 58;
constexpr int kDialogWidth = kNameLength + 6;

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i > 0 ? "\n" : "") + lines[i];
    }
    return text;
}

void print_at(ui::Ui& ui, int handle, int col, int row, std::string_view text) {
    ui::set_text_cursor(ui, handle, col, row);
    ui::print_text(ui, handle, text);
}

void add_radio(ui::Ui& ui, int handle, int x, int y, int group, int index, std::string_view label,
               uint8_t* value, uint16_t hotkey = 0) {
    ui::reset_template(ui);
    ui::Control& c = ui.control_template;
    c.type = ui::kRadioButton;
    c.x = static_cast<uint8_t>(x);
    c.y = static_cast<uint8_t>(y);
    c.gid = static_cast<uint8_t>(group);
    c.lowlimit = static_cast<uint16_t>(index);
    c.hilimit = static_cast<uint16_t>(index);
    c.name = std::string(label);
    c.var = value;
    c.hotkey = hotkey;
    ui::add_control(ui, handle);
}

bool is_accept(uint16_t key) {
    return key == 'O' || key == pk::kKeyEnter;
}

// Step 1: the kind, or -1.
int choose_kind(ui::Ui& ui, int preselected) {
    const int h = ui::open_window_centred(ui, " Create New Image ", 30, 13, ui::kKindInfo, true);
    if (h == 0) {
        return -1;
    }
    uint8_t chosen = static_cast<uint8_t>(preselected);
    const int group = ui::new_group_number(ui);
    for (int i = 0; i < formats::kNewImageKinds; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "%d - %s", i + 1,
                      std::string(kImageKindNames[static_cast<std::size_t>(i)]).c_str());
        add_radio(ui, h, 4, i + 1, group, i, label, &chosen, static_cast<uint16_t>('1' + i));
    }
    ui::window_of(ui, h)->dialog.hot_keys_answer = true;
    uint16_t answer = ui::ask_ok_cancel(ui, h, 0);
    while (!is_accept(answer) && answer != pk::kKeyEsc && !(answer >= '1' && answer <= '8')) {
        answer = ui::run_dialog(ui, h);
    }
    ui::close_window(ui, h);
    if (answer == pk::kKeyEsc) {
        return -1;
    }
    if (answer >= '1' && answer <= '8') {
        return answer - '1';
    }
    return chosen;
}

// The choices of step 2, as the settings start them.
struct KindChoices {
    std::string name;
    uint8_t forty = 0;
    uint8_t dos = 0;
    uint8_t errors = 0;
    uint8_t pattern = 0;
    uint16_t t64_slots = 30;
    uint16_t lnx_blocks = 1;
    uint8_t partition = 0;
    uint16_t partition_blocks = formats::d2m::kMaxPartitionBlocks;
};

KindChoices choices_from(loader::OptionTable options, NewImageKind kind) {
    KindChoices c;
    c.name = "sample." + std::string(formats::new_image_extension(kind));
    c.forty = options[Option::FortyTrackImages] != 0 ? 1 : 0;
    c.dos = static_cast<uint8_t>(std::min<int>(options[Option::DefaultExtendedDos], 2));
    c.errors = options[Option::AppendErrorBlock] != 0 ? 1 : 0;
    c.pattern = options[Option::Pattern4B01] != 0 ? 1 : 0;
    const int slots = options.word(Option::T64DirectorySize);
    c.t64_slots = static_cast<uint16_t>(slots >= 1 && slots <= 799 ? slots : 30);
    return c;
}

// The DOS choice under "Use 40 track format".
int add_forty_track_options(ui::Ui& ui, int h, int row, KindChoices& c) {
    add_check(ui, h, 1, row, "Use 40 track format", &c.forty);
    const int group = ui::new_group_number(ui);
    static constexpr std::array<std::string_view, 3> kDos = {
        "Use Speed DOS format", "Use Dolphin DOS format", "Use ProLogic DOS format"};
    for (int i = 0; i < 3; ++i) {
        add_radio(ui, h, 5, row + 1 + i, group, i, kDos[static_cast<std::size_t>(i)], &c.dos);
    }
    return row + 4;
}

int option_rows(NewImageKind kind) {
    switch (kind) {
        case NewImageKind::kD64:
            return 6;
        case NewImageKind::kG64:
            return 5;
        case NewImageKind::kD2m:
            return 2;
        default:
            return 1;
    }
}

// Step 2: the name and the options; false for Esc or an empty name.
bool ask_name_and_options(ui::Ui& ui, NewImageKind kind, KindChoices& c) {
    const std::string ext = std::string(formats::new_image_extension(kind));
    std::string upper_ext = ext;
    std::transform(upper_ext.begin(), upper_ext.end(), upper_ext.begin(), [](char ch) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    });
    const int rows = option_rows(kind);
    const int h = ui::open_window_centred(ui, " Create " + upper_ext + " Image ", kDialogWidth,
                                          rows + 8, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    print_at(ui, h, 1, 0, "Enter DOS filename (with path if necessary)");
    std::string name = c.name;
    add_field(ui, h, 1, 1, kNameLength, &name, kNameLength);
    int row = 3;
    switch (kind) {
        case NewImageKind::kD64:
            row = add_forty_track_options(ui, h, row, c);
            add_check(ui, h, 1, row++, "Append error bytes", &c.errors);
            add_check(ui, h, 1, row++, "Use $4B $01 format", &c.pattern);
            break;
        case NewImageKind::kG64:
            row = add_forty_track_options(ui, h, row, c);
            add_check(ui, h, 1, row++, "Use $4B $01 format", &c.pattern);
            break;
        case NewImageKind::kX64:
            add_check(ui, h, 1, row++, "Use $4B $01 format", &c.pattern);
            break;
        case NewImageKind::kT64:
            print_at(ui, h, 1, row, "T64 directory size:");
            add_number(ui, h, 27, row++, &c.t64_slots, 1, 799);
            break;
        case NewImageKind::kLnx:
            print_at(ui, h, 1, row, "LNX directory block size:");
            add_number(ui, h, 27, row++, &c.lnx_blocks, 1, 99);
            break;
        case NewImageKind::kD71:
        case NewImageKind::kD81:
            add_check(ui, h, 1, row++, "Append error bytes", &c.errors);
            break;
        case NewImageKind::kD2m:
            add_check(ui, h, 1, row++, "Append error bytes", &c.errors);
            add_check(ui, h, 1, row, "Create native partition of       system blocks.",
                      &c.partition);
            add_number(ui, h, 31, row++, &c.partition_blocks, formats::d2m::kMinPartitionBlocks,
                       formats::d2m::kMaxPartitionBlocks);
            break;
    }
    uint16_t answer = ui::ask_ok_cancel(ui, h, 0);
    while (!is_accept(answer) && answer != pk::kKeyEsc) {
        answer = ui::run_dialog(ui, h);
    }
    ui::close_window(ui, h);
    c.name = name;
    return answer != pk::kKeyEsc && name.find_first_not_of(' ') != std::string::npos;
}

uint16_t answer_loop(ui::Ui& ui, int h, uint16_t answer) {
    while (answer != 'Y' && answer != 'N' && answer != pk::kKeyEsc && answer != 'O' &&
           answer != pk::kKeyEnter) {
        answer = ui::run_dialog(ui, h);
    }
    return answer;
}

}  // namespace

bool ScreenImagePrompter::confirm_format(FormatQuestion& question) {
    const std::string text = joined(question.lines);
    const int measure = ui::measure_text(text);
    const bool check = !question.check_label.empty();
    const int text_rows = ui::measured_height(measure) - 2;
    const int h =
        ui::open_window_centred(ui_, question.title, std::max(ui::measured_width(measure), 34),
                                text_rows + (check ? 6 : 4), ui::kKindAttention, true);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui_, h, text);
    uint8_t check_value = question.check_value ? 1 : 0;
    if (check) {
        add_check(ui_, h, 3, text_rows + 1, question.check_label, &check_value);
    }
    const uint16_t answer = answer_loop(ui_, h, ui::ask_yes_no(ui_, h, 0));
    ui::close_window(ui_, h);
    question.check_value = check_value != 0;
    return answer == 'Y';
}

bool ScreenImagePrompter::ask_subdirectory(SubdirQuestion& question) {
    const int h =
        ui::open_window_centred(ui_, " Create New D81 Sub-Directory ", 44, 9, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    print_at(ui_, h, 1, 0, "Enter sub-directory name...");
    std::string name = question.name;
    add_field(ui_, h, 1, 1, 17, &name, 17);
    print_at(ui_, h, 1, 3, "Size in tracks (1 track = 40 sectors)");
    char range[48];
    std::snprintf(range, sizeof range, "(minimum 3, maximum %d)", question.max_tracks);
    print_at(ui_, h, 8, 4, range);
    uint16_t tracks = static_cast<uint16_t>(question.tracks);
    add_number(ui_, h, 1, 4, &tracks, 3, question.max_tracks);
    uint16_t answer = ui::ask_ok_cancel(ui_, h, 0);
    while (!is_accept(answer) && answer != pk::kKeyEsc) {
        answer = ui::run_dialog(ui_, h);
    }
    ui::close_window(ui_, h);
    if (answer == pk::kKeyEsc) {
        return false;
    }
    question.name = name;
    question.tracks = tracks;
    return true;
}

CreateDialogOutcome create_image_dialog(ui::Ui& ui, loader::OptionTable options,
                                        const std::string& directory, ImagePrompter& prompter,
                                        const RandomSource& random) {
    CreateDialogOutcome outcome;
    const int chosen = choose_kind(ui, 0);
    if (chosen < 0) {
        return outcome;
    }
    const auto kind = static_cast<NewImageKind>(chosen);
    KindChoices c = choices_from(options, kind);
    for (;;) {
        if (!ask_name_and_options(ui, kind, c)) {
            return outcome;
        }
        std::string name = c.name.substr(c.name.find_first_not_of(' '));
        name = with_image_extension(name, kind);
        const std::string path =
            name.front() == '/' ? name : directory + (directory.ends_with('/') ? "" : "/") + name;
        CreateOptions o;
        o.forty_tracks = c.forty != 0 && (kind == NewImageKind::kD64 || kind == NewImageKind::kG64);
        o.extended_dos = c.dos;
        o.error_bytes = c.errors != 0;
        o.fill_pattern = c.pattern != 0;
        o.t64_slots = c.t64_slots;
        o.lnx_blocks = c.lnx_blocks;
        o.unique_names = options[Option::UniqueNames] != 0;
        const CreateResult r = create_image(path, kind, o, prompter, random);
        if (r.last_image_error == kCreateCancelled) {
            return outcome;
        }
        if (r.last_image_error == kCreateOk) {
            outcome.created = true;
            outcome.path = r.path;
            if (kind == NewImageKind::kD2m && c.partition != 0) {
                // Native partitions belong to D2M support, which is not built.
                prompter.message("", {"\xF7"
                                      "CCan't create partition in new D2M image!"});
            }
            return outcome;
        }
        prompter.message("", {r.last_image_error == kCreateDeclined ? "\xF7"
                                                                      "CFile already exists..."
                                                                    : "\xF7"
                                                                      "CCan't create filename..."});
    }
}

}  // namespace vellum::ops
