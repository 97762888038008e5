/*
 * Runs the screens of image creation and answers the image questions in windows of their own.
 * create_image_dialog first asks for the kind with radio buttons. It then loops over a second
 * window holding the name field and that kind's options. Each pass builds CreateOptions from the
 * choices and hands the path, options, prompter and random source to create_image. A refused or
 * failed creation shows a message and opens the second window again, and KindChoices keeps
 * whatever the user left in it between passes. Esc in either window, or a cancel from
 * create_image, ends with an empty outcome.
 */
#include "ops/image_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "ops/dialog_controls.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

namespace pk = platform;
using loader::Option;

// The name field is 58 columns wide and holds at most 58 characters; the second window is 6
// columns wider, 64 in all.
constexpr int kNameLength = 58;
constexpr int kDialogWidth = kNameLength + 6;

// Step 1: the kind, or -1.
int choose_kind(ui::Ui& ui, int preselected) {
    // open_window_centred gives 0 when no window could be opened, and that counts as a cancel.
    const int h = ui::open_window_centred(ui, " Create New Image ", 30, 13, ui::kKindInfo, true);
    if (h == 0) {
        return -1;
    }
    // The radio group writes the picked index here; create_image_dialog starts it at 0, the first
    // kind.
    uint8_t chosen = static_cast<uint8_t>(preselected);
    ui::DialogBuilder b(ui, h);
    const int group = b.group();
    // Each kind gets a label such as "1 - name" and its digit as hotkey, so the third kind answers
    // to '3'.
    for (int i = 0; i < formats::kNewImageKinds; ++i) {
        char label[32];
        std::snprintf(label, sizeof label, "%d - %s", i + 1,
                      std::string(kImageKindNames[static_cast<std::size_t>(i)]).c_str());
        b.radio(4, i + 1, group, i, label, chosen, {.hotkey = static_cast<uint16_t>('1' + i)});
    }
    ui::window_of(ui, h)->dialog.hot_keys_answer = true;
    b.buttons(ui::ButtonSet::OkCancel, 0);
    // A digit picks its kind and answers at once.
    const uint16_t answer =
        b.run_until({'O', pk::kKeyEnter, pk::kKeyEsc, '1', '2', '3', '4', '5', '6', '7', '8'});
    ui::close_window(ui, h);
    if (answer == pk::kKeyEsc) {
        return -1;
    }
    // A digit maps to its index by subtracting '1': '3' gives kind 2.
    if (answer >= '1' && answer <= '8') {
        return answer - '1';
    }
    // OK or Enter take the radio button left selected.
    return chosen;
}

// The choices of step 2, as the settings start them.
struct KindChoices {
    std::string name;
    bool forty = false;
    // Index of the extended DOS radio button, 0 to 2.
    uint8_t dos = 0;
    bool errors = false;
    bool pattern = false;
    uint16_t t64_slots = 30;
    uint16_t lnx_blocks = 1;
    bool partition = false;
    // The partition starts unchecked, with the largest block count the D2M limits allow.
    uint16_t partition_blocks = formats::d2m::kMaxPartitionBlocks;
};

KindChoices choices_from(loader::OptionTable options, NewImageKind kind) {
    KindChoices c;
    // The suggested name is "sample." followed by the kind's extension.
    c.name = "sample." + std::string(formats::new_image_extension(kind));
    c.forty = options[Option::FortyTrackImages] != 0;
    // A stored value above 2 becomes 2, the last of the three DOS buttons.
    c.dos = static_cast<uint8_t>(std::min<int>(options[Option::DefaultExtendedDos], 2));
    c.errors = options[Option::AppendErrorBlock] != 0;
    c.pattern = options[Option::Pattern4B01] != 0;
    const int slots = options.word(Option::T64DirectorySize);
    // A stored size outside 1..799, the range the number field accepts, falls back to 30; 800
    // gives 30.
    c.t64_slots = static_cast<uint16_t>(slots >= 1 && slots <= 799 ? slots : 30);
    return c;
}

// The DOS choice under "Use 40 track format".
int add_forty_track_options(ui::DialogBuilder& b, int row, KindChoices& c) {
    b.check(1, row, "Use 40 track format", c.forty);
    const int group = b.group();
    static constexpr std::array<std::string_view, 3> kDos = {
        "Use Speed DOS format", "Use Dolphin DOS format", "Use ProLogic DOS format"};
    for (int i = 0; i < 3; ++i) {
        b.radio(5, row + 1 + i, group, i, kDos[static_cast<std::size_t>(i)], c.dos);
    }
    // One row for the check box and three for the radio buttons: called at row 3, it returns 7.
    return row + 4;
}

// The option rows each kind's window needs; the window is that many rows plus 8 high. D64 needs 6:
// the 40 track box, three DOS buttons and two more boxes.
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
    // The extension, upper-cased, goes into the window's title.
    std::transform(upper_ext.begin(), upper_ext.end(), upper_ext.begin(), [](char ch) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    });
    const int rows = option_rows(kind);
    const int h = ui::open_window_centred(ui, " Create " + upper_ext + " Image ", kDialogWidth,
                                          rows + 8, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    ui::DialogBuilder b(ui, h);
    b.text(1, 0, "Enter DOS filename (with path if necessary)");
    // The field edits a copy; it is written back to c.name after the window closes, whatever the
    // answer, so a retry starts from the text as typed.
    std::string name = c.name;
    b.field(1, 1, kNameLength, name, kNameLength, {.utf8 = true});
    // Options start at row 3, leaving row 2 blank below the name field.
    int row = 3;
    switch (kind) {
        case NewImageKind::kD64:
            row = add_forty_track_options(b, row, c);
            b.check(1, row++, "Append error bytes", c.errors);
            b.check(1, row++, "Use $4B $01 format", c.pattern);
            break;
        case NewImageKind::kG64:
            row = add_forty_track_options(b, row, c);
            b.check(1, row++, "Use $4B $01 format", c.pattern);
            break;
        case NewImageKind::kX64:
            b.check(1, row++, "Use $4B $01 format", c.pattern);
            break;
        case NewImageKind::kT64:
            b.text(1, row, "T64 directory size:");
            b.number(27, row++, c.t64_slots, 1, 799, 5);
            break;
        case NewImageKind::kLnx:
            b.text(1, row, "LNX directory block size:");
            b.number(27, row++, c.lnx_blocks, 1, 99, 5);
            break;
        case NewImageKind::kD71:
        case NewImageKind::kD81:
            b.check(1, row++, "Append error bytes", c.errors);
            break;
        case NewImageKind::kD2m:
            b.check(1, row++, "Append error bytes", c.errors);
            // The blanks in the label leave room for the number field placed at column 31 on the
            // same row.
            b.check(1, row, "Create native partition of       system blocks.", c.partition);
            b.number(31, row++, c.partition_blocks, formats::d2m::kMinPartitionBlocks,
                     formats::d2m::kMaxPartitionBlocks, 5);
            break;
    }
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const uint16_t answer = b.run_until({'O', pk::kKeyEnter, pk::kKeyEsc});
    ui::close_window(ui, h);
    b.commit();  // the choices stay as left, whatever the answer
    c.name = name;
    // An all-blank name such as "   " also gives false, so callers can rely on a non-blank
    // character.
    return answer != pk::kKeyEsc && name.find_first_not_of(' ') != std::string::npos;
}

}  // namespace
bool ScreenImagePrompter::confirm_format(FormatQuestion& question) {
    const std::string text = joined_lines(question.lines);
    const int measure = ui::measure_text(text);
    const bool check = !question.check_label.empty();
    // The window is at least 34 columns wide, and 6 rows taller than the text with the check box,
    // else 4.
    const int text_rows = ui::measured_height(measure) - 2;
    const int h =
        ui::open_window_centred(ui_, question.title, std::max(ui::measured_width(measure), 34),
                                text_rows + (check ? 6 : 4), ui::kKindAttention, true);
    if (h == 0) {
        return false;
    }
    ui::print_text(ui_, h, text);
    ui::DialogBuilder b(ui_, h);
    if (check) {
        b.check(3, text_rows + 1, question.check_label, question.check_value);
    }
    b.buttons(ui::ButtonSet::YesNo, 1);  // formatting starts on No
    const uint16_t answer = b.run_until({'Y', 'N', pk::kKeyEsc, 'O', pk::kKeyEnter});
    ui::close_window(ui_, h);
    b.commit();  // the check box counts whatever the answer
    // Only an answer of 'Y' gives true; every other key that ends the window gives false.
    return answer == 'Y';
}

bool ScreenImagePrompter::ask_subdirectory(SubdirQuestion& question) {
    const int h =
        ui::open_window_centred(ui_, " Create New D81 Sub-Directory ", 44, 9, ui::kKindInfo, true);
    if (h == 0) {
        return false;
    }
    ui::DialogBuilder b(ui_, h);
    b.text(1, 0, "Enter sub-directory name...");
    std::string name = question.name;
    b.field(1, 1, 17, name, 17);
    b.text(1, 3, "Size in tracks (1 track = 40 sectors)");
    char range[48];
    // With max_tracks 80 the hint reads "(minimum 3, maximum 80)", matching the range of the
    // number field beside it.
    std::snprintf(range, sizeof range, "(minimum 3, maximum %d)", question.max_tracks);
    b.text(8, 4, range);
    b.number(1, 4, question.tracks, 3, question.max_tracks, 5);
    b.buttons(ui::ButtonSet::OkCancel, 0);
    // On cancel the window closes and the typed name is not copied back.
    if (!b.run_ok_cancel()) {
        ui::close_window(ui_, h);
        return false;
    }
    ui::close_window(ui_, h);
    question.name = name;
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
    // The choices are read from the settings once, before the loop, so a retry keeps what the user
    // left rather than resetting them.
    KindChoices c = choices_from(options, kind);
    for (;;) {
        if (!ask_name_and_options(ui, kind, c)) {
            return outcome;
        }
        // Leading blanks are dropped: "  game" becomes "game". ask_name_and_options has already
        // refused an all-blank name, so a non-blank character exists.
        std::string name = c.name.substr(c.name.find_first_not_of(' '));
        name = with_image_extension(name, kind);
        const std::string path =
            name.front() == '/' ? name : directory + (directory.ends_with('/') ? "" : "/") + name;
        CreateOptions o;
        // The 40 track box counts only for D64 and G64, although its value survives a change of
        // kind.
        o.forty_tracks = c.forty != 0 && (kind == NewImageKind::kD64 || kind == NewImageKind::kG64);
        o.extended_dos = c.dos;
        o.error_bytes = c.errors != 0;
        o.fill_pattern = c.pattern != 0;
        o.t64_slots = c.t64_slots;
        o.lnx_blocks = c.lnx_blocks;
        o.unique_names = options[Option::UniqueNames] != 0;
        const CreateResult r = create_image(path, kind, o, prompter, random);
        // A cancel from create_image ends the dialog with nothing created and no message.
        if (r.last_image_error == kCreateCancelled) {
            return outcome;
        }
        if (r.last_image_error == kCreateOk) {
            outcome.created = true;
            outcome.path = r.path;
            // The partition check box leads only to a message; the image itself stays created.
            if (kind == NewImageKind::kD2m && c.partition != 0) {
                // Native partitions belong to D2M support, which is not built.
                prompter.message("", {"\xF7"
                                      "CCan't create partition in new D2M image!"});
            }
            return outcome;
        }
        // A declined name and any other failure get different messages; the loop then reopens the
        // name window.
        prompter.message("", {r.last_image_error == kCreateDeclined ? "\xF7"
                                                                      "CFile already exists..."
                                                                    : "\xF7"
                                                                      "CCan't create filename..."});
    }
}

}  // namespace vellum::ops
