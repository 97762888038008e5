// " Save Block ": the tagged range written to a new file through a temporary
// name beside it, so that a failure leaves an existing file as it was.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editors/hex_editor_ui.h"
#include "files/names.h"
#include "files/safe_write.h"
#include "platform/key_codes.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

// The help page shown while this command runs.
constexpr int kPageSaveTagged = 13;
// The tagged range is copied through a buffer of this many bytes.
constexpr std::size_t kPiece = 1024;
constexpr const char* kDefaultName = "sample.hex";
// How many ticks the finished progress box stays up before it closes.
constexpr std::uint32_t kProgressTicks = 300 / 35;

// Asks for the target, starting from the name passed in. It gives false on a failed window, on
// Esc, or on an empty name.
bool ask_name(ui::Ui& ui, std::uint64_t count, std::string& name) {
    const int h = ui::open_window_centred(ui, " Save Block ", 72, 6, ui::kKindInfo);
    if (h == 0) {
        return false;
    }
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "Save the tagged block (%llu bytes) as...",
                  static_cast<unsigned long long>(count));
    ui::print_text(ui, h, buffer);
    // Length 0: the longest, 255 characters.
    const std::uint16_t answer = run_text_field(ui, h, name, 2, 68, 0, true);
    ui::close_window(ui, h);
    return answer == platform::kKeyEnter && !name.empty();
}

}  // namespace

// The command's help page is selected before anything else, so it is already in place for the
// Changes Made question and the boxes that follow.
void save_tagged(HexRun& run) {
    ui::Ui& ui = run.ui;
    HexSession& s = run.s;
    ui.help.page = kPageSaveTagged;
    // Edits are settled first because the copy reads the file through window.io(), not the
    // window's unsaved bytes.
    if (!settle_changes(run)) {
        return;
    }
    if (!s.tagged) {
        ui::attention_box(ui, hex_text("No tagged block defined for saving!"));
        return;
    }
    const std::uint64_t count = s.tag_count();
    std::string name = kDefaultName;
    if (!ask_name(ui, count, name)) {
        return;
    }
    std::string target = name;
    // A relative name is joined to the file's directory, and a slash is added only when the
    // directory lacks one: "out.bin" with "/data" becomes "/data/out.bin".
    if (target.front() != '/' && !run.file.directory.empty()) {
        target = run.file.directory + (run.file.directory.back() == '/' ? "" : "/") + target;
    }
    // An existing target is compared with the edited host file by device and inode, so another
    // path to that same file is still refused.
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        struct stat edited {};
        if (!run.file.host_path.empty() && ::stat(run.file.host_path.c_str(), &edited) == 0 &&
            edited.st_dev == existing.st_dev && edited.st_ino == existing.st_ino) {
            ui::attention_box(ui, hex_text("The tagged block can't be saved over the file being "
                                           "edited!"));
            return;
        }
        // Only a file with the default base name is overwritten without asking. A 'Y' or 'A'
        // answer to the question goes on.
        if (files::base_name(target) != kDefaultName) {
            const std::uint16_t answer = ui::ask_file_exists(ui, name);
            if (answer != 'Y' && answer != 'A') {
                return;
            }
        }
    }
    files::NewFileWrite out(target);
    if (!out.ok()) {
        ui::file_message_box(ui, hex_text("Can't open file for writing..."), name);
        return;
    }
    const int h = ui::open_window_centred(ui, " Save Tagged... ", 50, 5, ui::kKindInfo);
    if (h != 0) {
        ui::progress_scale(ui, h, 1);
    }
    std::vector<std::uint8_t> piece(kPiece);
    bool failed = false;
    // Each pass copies min(kPiece, count - done) bytes from tag_start + done to offset `done` of
    // the new file. A short read or a failed write ends the loop.
    for (std::uint64_t done = 0; done < count && !failed;) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, count - done));
        const std::size_t got =
            s.window.io().read_at(s.tag_start + done, std::span<std::uint8_t>(piece.data(), want));
        failed = got != want || out.write_at(done, piece.data(), want) != 0;
        done += want;
        if (h != 0) {
            // Progress counts whole pieces out of count / kPiece + 1. For example, 2500 bytes
            // reach 2 of 3, so the bar never passes full.
            ui::progress_update(ui, h, 1, static_cast<std::uint32_t>(done / kPiece),
                                static_cast<std::uint32_t>(count / kPiece + 1));
        }
    }
    if (!failed) {
        failed = out.commit(exists) != 0;
    }
    if (h != 0) {
        if (!failed) {
            ui::wait_ticks(ui, kProgressTicks);
        }
        ui::close_window(ui, h);
    }
    if (failed) {
        ui::attention_box(ui, hex_text("Can't save file because an I/O error has occurred."));
        return;
    }
    // This tells the caller that a file was written.
    s.disk_changed = true;
}

}  // namespace vellum::editors
