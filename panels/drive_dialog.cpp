/*
 * Runs the change-drive box over one panel and returns the letter picked in it. choose_drive_box
 * opens a small window, redraws the prompt and a row of drive letters after every key, and ends on
 * Esc, on Enter or on a typed drive letter. A side switch closes the window and reopens it over
 * the other panel, with the width and position worked out again. change_drive_dialog calls the box
 * and then change_drive, and repeats until a change succeeds or the box returns 0. drive_chooser
 * wraps the box as a callable bound to one Ui.
 */
#include "panels/drive_dialog.h"

#include <string>

#include "panels/panel_commands.h"
#include "platform/key_codes.h"
#include "ui/events.h"
#include "ui/help_scope.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::panels {
namespace {

constexpr int kHelpTopic = 31;
// "Enter right panel drive:" inside the frame and its insets.
constexpr int kMinimumWidth = 28;

// Redraws both rows of the box in place. Row 0 holds the prompt, centred, with the side word in
// the emphasis colour. Row 1 holds the drive letters, centred, each per_drive columns wide, with
// the selected one in the selection colour. Each row is first blanked to the full width, so the
// longer "right" prompt leaves nothing behind after a switch to "left". If the window cannot be
// found, nothing is drawn.
void draw_box(ui::Ui& ui, int handle, const PanelEnv& env, int side, int selected, int per_drive) {
    ui::Window* w = ui::window_of(ui, handle);
    if (w == nullptr) {
        return;
    }
    const ui::Rect& a = w->area;
    const int width = a.width();
    const std::string word = side == 0 ? "left" : "right";
    const std::string text = "Enter " + word + " panel drive:";
    // Centres the prompt: with a width of 28 and the 24-character "Enter right panel drive:", x is
    // a.left + 2.
    const int x = a.left + (width - static_cast<int>(text.size())) / 2;
    ui::put_string_at(ui, a.top, a.left, std::string(static_cast<std::size_t>(width), ' '),
                      w->colours.text);
    ui::put_string_at(ui, a.top, x, "Enter ", w->colours.text);
    // The side word starts 6 columns in, just after "Enter ".
    ui::put_string_at(ui, a.top, x + 6, word, w->colours.emphasis);
    ui::put_string_at(ui, a.top, x + 6 + static_cast<int>(word.size()),
                      " panel drive:", w->colours.text);
    const int count = static_cast<int>(env.drives.drives.size());
    const int row_width = count * per_drive;
    // Centres the letter row: 5 drives at 3 columns make 15, so in a box 28 wide x0 is a.left + 6.
    const int x0 = a.left + (width - row_width) / 2;
    ui::put_string_at(ui, a.top + 1, a.left, std::string(static_cast<std::size_t>(width), ' '),
                      w->colours.text);
    for (int i = 0; i < count; ++i) {
        // With 3 columns the letter sits between two blanks; with 2 columns it is followed by one
        // blank.
        std::string item = per_drive == 3 ? " ? " : "? ";
        item[per_drive == 3 ? 1 : 0] = env.drives.drives[static_cast<std::size_t>(i)].letter;
        ui::put_string_at(ui, a.top + 1, x0 + i * per_drive, item,
                          i == selected ? w->colours.selection : w->colours.control[0]);
    }
}

}  // namespace

// Starts at 3 columns per drive plus 5, and drops to 2 per drive when that will not fit within
// panel_width - 3. For example, 12 drives on a panel 40 wide give 41 > 37, so the width becomes
// 29. For 5 drives the result is 20, which is raised to 28. The last clamp to panel_width - 3 can
// still go below kMinimumWidth on a narrow panel.
int drive_box_width(int drives, int panel_width) {
    int width = 3 * drives + 5;
    if (width > panel_width - 3) {
        width = 2 * drives + 5;
    }
    // Never narrower than its own text line, so that few drives still show it.
    if (width < kMinimumWidth) {
        width = kMinimumWidth;
    }
    return width > panel_width - 3 ? panel_width - 3 : width;
}

char choose_drive_box(ui::Ui& ui, PanelEnv& env, int& side) {
    const ui::HelpTopicScope help(ui, kHelpTopic);
    char chosen = 0;
    bool done = false;
    while (!done) {
        const Panel& panel = env.set.panels[static_cast<std::size_t>(side)];
        const int count = static_cast<int>(env.drives.drives.size());
        const int width = drive_box_width(count, panel.geometry.width);
        // Uses the same test as drive_box_width, so the letter row matches the width chosen for
        // the box.
        const int per_drive = 3 * count + 5 <= panel.geometry.width - 3 ? 3 : 2;
        // Places the box 7 rows above the middle of the screen; on a short screen the top is
        // clamped to row 1 when the window opens.
        const int top = ui.video.rows / 2 - 7;
        // The left box starts one column inside its panel; the right box ends 3 columns before the
        // right edge of the screen.
        const int left = side == 0 ? panel.geometry.left + 1 : ui.video.cols - 3 - width;
        const int handle = ui::open_window_at(ui, " Change Drive ", left, top < 1 ? 1 : top, width,
                                              4, ui::kKindInfo);
        // Handle 0 means the window did not open; the loop then ends with chosen still 0, which
        // callers read the same way as Esc.
        if (handle == 0) {
            break;
        }
        int selected = drive_dialog_start(env, side);
        bool switch_side = false;
        while (true) {
            draw_box(ui, handle, env, side, selected, per_drive);
            const std::uint16_t key = ui::read_key(ui);
            if (key == platform::kKeyEsc) {
                done = true;
                break;
            }
            // Enter is ignored when there are no drives, so an empty list is never indexed.
            if (key == platform::kKeyEnter && count > 0) {
                chosen = env.drives.drives[static_cast<std::size_t>(selected)].letter;
                done = true;
                break;
            }
            // Only the Alt key of the other panel switches sides; the key for the box's own side
            // falls through to the tests below.
            if ((key == platform::kKeyAltF1 && side == 1) ||
                (key == platform::kKeyAltF2 && side == 0)) {
                switch_side = true;
                break;
            }
            if (key == platform::kKeyLeft || key == platform::kKeyShiftTab) {
                // Moving left from the first drive wraps to the last one; moving right from the
                // last wraps to the first.
                selected = selected > 0 ? selected - 1 : count - 1;
                continue;
            }
            if (key == platform::kKeyRight || key == platform::kKeyTab) {
                selected = selected + 1 < count ? selected + 1 : 0;
                continue;
            }
            const char c = static_cast<char>(key & 0xFF);
            // A key with a nonzero high byte and a zero low byte carries no character, so it is
            // skipped rather than looked up as a letter.
            if ((key >> 8) != 0 && (key & 0xFF) == 0) {
                continue;
            }
            // The lookup ignores case, so typing a drive letter picks that drive at once, without
            // Enter.
            const int index = drive_index_by_letter(env.drives, c);
            if (index >= 0) {
                chosen = env.drives.drives[static_cast<std::size_t>(index)].letter;
                done = true;
                break;
            }
        }
        // The window is closed on every way out of the inner loop; after a side switch the outer
        // loop opens a new one for the new side.
        ui::close_window(ui, handle);
        if (switch_side) {
            side = 1 - side;
        }
    }
    return chosen;
}

// The side can change inside the box, so the value returned is the panel whose drive actually
// changed.
int change_drive_dialog(ui::Ui& ui, PanelEnv& env, int side) {
    // Each failed drive reopens the box; Esc ends it.
    while (true) {
        const char letter = choose_drive_box(ui, env, side);
        if (letter == 0) {
            return -1;
        }
        if (change_drive(env, side, letter) == 0) {
            return side;
        }
    }
}

DriveChooser drive_chooser(ui::Ui& ui) {
    // The lambda holds ui by reference, so the Ui must outlive the chooser. A side switch in the
    // box only changes the lambda's own copy of side.
    return [&ui](PanelEnv& env, int side) { return choose_drive_box(ui, env, side); };
}

}  // namespace vellum::panels
