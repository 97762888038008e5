// brante: the main program. For now it proves the loader cycle: an empty
// frame, a command line that leaves for the loader on Enter, and F10 to end.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "loader/settings_block.h"
#include "main/command_line.h"
#include "main/settings_link.h"
#include "platform/console.h"
#include "platform/key_codes.h"
#include "platform/process.h"
#include "platform/program_paths.h"
#include "ui/trace_log.h"

namespace {

using namespace vellum;

constexpr uint8_t kFrameAttr = 0x1B;
constexpr uint8_t kPromptAttr = 0x07;
constexpr uint8_t kBarKeyAttr = 0x07;
constexpr uint8_t kBarLabelAttr = 0x30;

void put_text(platform::CellScreen& s, int col, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < s.cols(); ++i)
        s.at(col + static_cast<int>(i), row) = {static_cast<uint8_t>(text[i]), attr};
}

void draw_frame(platform::CellScreen& s) {
    const int right = s.cols() - 1;
    const int bottom = s.rows() - 3;
    for (int row = 0; row <= bottom; ++row) {
        for (int col = 0; col <= right; ++col) {
            uint8_t ch = ' ';
            const bool top_or_bottom = row == 0 || row == bottom;
            const bool side = col == 0 || col == right;
            if (top_or_bottom && side) {
                ch = row == 0 ? (col == 0 ? 0xC9 : 0xBB) : (col == 0 ? 0xC8 : 0xBC);
            } else if (top_or_bottom) {
                ch = 0xCD;
            } else if (side) {
                ch = 0xBA;
            }
            s.at(col, row) = {ch, kFrameAttr};
        }
    }
    const std::string title = " VELLUM ";
    put_text(s, (s.cols() - static_cast<int>(title.size())) / 2, 0, title, kFrameAttr);
}

std::string prompt_text() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return ">";
    return std::string(cwd) + ">";
}

void draw_command_line(platform::CellScreen& s, const std::string& line) {
    const int row = s.rows() - 2;
    for (int col = 0; col < s.cols(); ++col)
        s.at(col, row) = {' ', kPromptAttr};
    std::string text = prompt_text() + line;
    // Keep the end of a long line in view.
    if (static_cast<int>(text.size()) >= s.cols())
        text = text.substr(text.size() - (s.cols() - 1));
    put_text(s, 0, row, text, kPromptAttr);
    s.set_cursor(static_cast<int>(text.size()), row);
    s.set_cursor_shown(true);
    const int bar = s.rows() - 1;
    for (int col = 0; col < s.cols(); ++col)
        s.at(col, bar) = {' ', kBarLabelAttr};
    put_text(s, 0, bar, "10", kBarKeyAttr);
    put_text(s, 2, bar, "Quit", kBarLabelAttr);
}

}  // namespace

int main(int argc, char** argv) {
    const main::CommandLine options =
        main::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
    main::SettingsLink link;
    if (options.has_block &&
        !main::attach_loader_block(options.block_descriptor, options.block_offset, link)) {
        std::fputs(main::kLoaderVersionError, stdout);
        return 0;
    }
    const bool log = options.log;
    if (!link.block.valid() && !main::create_own_block(link))
        return 255;
    uint8_t* block = link.block.data();

    ui::TraceLog trace;
    trace.set_base_path(platform::home_directory() + "/VELLUM");
    if (link.start_mode == main::StartMode::kRestart && block[loader::kTraceActive]) {
        trace.start_trace(ui::TraceOrigin::kRestart);
    } else if (log) {
        trace.start_trace(ui::TraceOrigin::kCommandLine);
    }

    std::string error;
    std::unique_ptr<platform::Console> console = platform::open_console(error);
    if (!console) {
        std::fprintf(stderr, "brante: %s\n", error.c_str());
        return 1;
    }
    platform::CellScreen& screen = console->screen();
    if (screen.cols() < 80) {
        console.reset();
        std::printf("VELLUM needs an 80 column screen\r\nto function!\r\n");
        block[loader::kStatus] = loader::kStatusEnded;
        return 0;
    }

    std::string line;
    for (;;) {
        draw_frame(screen);
        draw_command_line(screen, line);
        console->present();
        const platform::InputEvent event = console->wait_input(-1);
        if (event.kind == platform::InputKind::ScriptEnd ||
            (event.kind == platform::InputKind::Key && event.code == platform::kKeyF10)) {
            block[loader::kStatus] = loader::kStatusEnded;
            block[loader::kTraceActive] = 0;
            trace.close_at_exit();
            return 0;
        }
        if (event.kind != platform::InputKind::Key)
            continue;
        if (event.code == platform::kKeyEnter) {
            if (link.start_mode == main::StartMode::kStandAlone) {
                console->suspend();
                platform::run_shell_command(line);
                console->resume();
                line.clear();
                continue;
            }
            loader::put_string(block, loader::kCommandLine, loader::kCommandLineSize, line);
            char cwd[4096];
            if (getcwd(cwd, sizeof cwd) != nullptr)
                loader::put_string(block, loader::kPanelDirectory[0], loader::kPanelDirectorySize,
                                   cwd);
            loader::CarriedState carried;
            loader::restore_carried(block, carried);
            carried.active_panel = 0;
            carried.trace_active = trace.on() ? 1 : 0;
            loader::MirroredSettings mirrored;
            loader::copy_options_to_mirrored(block + loader::kOptionTable, mirrored);
            loader::save_for_shell_exit(block, carried, mirrored);
            console->suspend();
            return 0;
        }
        if (event.code == platform::kKeyBackspace) {
            if (!line.empty())
                line.pop_back();
        } else if (event.code >= 32 && event.code <= 255) {
            if (line.size() >= loader::kCommandLineSize - 1) {
                console->beep();
            } else {
                line += static_cast<char>(event.code);
            }
        }
    }
}
