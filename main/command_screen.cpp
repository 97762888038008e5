/*
 * Keeps a second screen with what the commands wrote, resized to the interface screen before each
 * use. Before a command or Tab's text is fed in, the command-line row is copied onto it. Under the
 * loader, this screen and the previous directory are read from the carried file at start and
 * written back before leaving. Drawing copies its cells over the interface screen from row 1 down,
 * and panels drawn later cover them.
 */
#include "main/command_screen.h"

#include <algorithm>
#include <string>

#include "main/command_line_row.h"
#include "main/main_program.h"
#include "platform/host_screen.h"
#include "ui/ui.h"

namespace vellum::main {

namespace {

// The commands' screen at the size of ours.
platform::HostScreen& sized_screen(MainProgram& program) {
    const auto& s = ui::screen(*program.ui);
    platform::HostScreen& host = program.command_screen;
    // Called on every access, so a screen-height change between commands is followed before any
    // cell is read or written.
    host.resize(s.cols(), s.rows());
    return host;
}

// The command line as drawn becomes a line of the commands' screen, with
// the cursor where it stands on ours.
void copy_command_line_row(MainProgram& program) {
    const auto& s = ui::screen(*program.ui);
    platform::HostScreen& host = sized_screen(program);
    const int row = command_line_row(program);
    // Every column is copied, blanks past the text included, so the row appears on the commands'
    // screen exactly as it was shown.
    for (int col = 0; col < s.cols(); ++col)
        host.put(col, row, s.at(col, row));
    host.set_cursor(s.cursor_col(), row);
}

}  // namespace

void take_command_screen(MainProgram& program, bool restart) {
    if (program.options.has_block) {
        program.command_screen_fd = platform::carried_screen_descriptor();
        std::string bytes;
        platform::CarriedScreen carried;
        if (platform::read_carried_file(program.command_screen_fd, bytes) &&
            platform::decode_carried_screen(bytes, carried)) {
            program.command_screen = std::move(carried.screen);
            // The carried screen is taken either way, but the previous directory only when restart
            // is set.
            if (restart)
                program.previous_directory = std::move(carried.previous_directory);
        }
    }
    sized_screen(program);
    if (restart)
        settle_command_screen(program);
}

void begin_command_on_screen(MainProgram& program) {
    copy_command_line_row(program);
    program.command_screen.feed("\r\n");
}

void carry_command_screen(MainProgram& program) {
    // A negative descriptor means no carried file was opened, as when running without the block.
    if (program.command_screen_fd < 0)
        return;
    const platform::CarriedScreen carried{program.command_screen, program.previous_directory};
    platform::write_carried_file(program.command_screen_fd,
                                 platform::encode_carried_screen(carried));
}

void settle_command_screen(MainProgram& program) {
    sized_screen(program).settle_above(command_line_row(program));
}

void write_on_command_screen(MainProgram& program, std::string_view text) {
    copy_command_line_row(program);
    program.command_screen.feed(text);
    settle_command_screen(program);
}

void draw_command_screen(MainProgram& program) {
    const auto& s = ui::screen(*program.ui);
    draw_command_screen_area(program, 0, 1, s.cols(), s.rows() - 1);
}

void draw_command_screen_area(MainProgram& program, int left, int top, int width, int height) {
    auto& s = ui::screen(*program.ui);
    const platform::HostScreen& host = sized_screen(program);
    // Row 0 is skipped even when top is 0, which keeps the header row. Both loops stop at the
    // interface screen's edges, so an area reaching past them is cut off.
    for (int row = std::max(top, 1); row < top + height && row < s.rows(); ++row)
        for (int col = std::max(left, 0); col < left + width && col < s.cols(); ++col)
            s.at(col, row) = host.at(col, row);
}

}  // namespace vellum::main
