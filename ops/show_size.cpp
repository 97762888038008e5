// Alt-F5: the total size of the selection against the disk or the container.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <string>

#include "formats/container_type.h"
#include "ops/command_util.h"
#include "ops/file_commands.h"
#include "ops/size_text.h"
#include "platform/key_codes.h"
#include "ui/events.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

constexpr int kSizeHelpTopic = 13;

// Gives the whole size of the file system holding the directory, as blocks times fragment size. It
// returns 0 when statvfs fails, which makes the percentage read 0.00%.
std::uint64_t drive_total(const std::string& directory) {
    struct statvfs vfs {};
    if (::statvfs(directory.c_str(), &vfs) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
}

// Follows links. Returns 0 on error or for a size that is not positive.
std::uint64_t file_length(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size)
                                                            : 0;
}

}  // namespace

void show_size(OpsContext& context, const PanelView& panel) {
    CommandScope scope(context.ui, kSizeHelpTopic);
    ui::Ui& ui = context.ui;
    const std::vector<int> set = work_set(panel);
    // An empty work set returns without opening any window.
    if (set.empty()) {
        return;
    }
    const bool host = panel.container_type == formats::kContainerNone;
    const std::uint64_t cluster = cluster_size(panel.directory);
    SelectionCount count;
    {
        // The "Calculating..." box stays up while count_selection walks the set; hooks.cancelled
        // polls for Esc so the user can stop it.
        const int h = ui::open_window_centred(ui, " Show Size ", 22, 5, ui::kKindInfo);
        ui::print_text(ui, h,
                       "\n" + centred(std::string(1, kMarkup) + "BCalculating..." + kMarkup + "B"));
        ui.console.present();
        WalkHooks hooks;
        hooks.cancelled = [&ui] { return esc_pressed(ui); };
        count = count_selection(panel, set, cluster, hooks);
        if (h != 0) {
            ui::close_window(ui, h);
        }
    }
    // A cancelled count is still shown, as a partial total, only when the answer is Y.
    if (count.cancelled) {
        const int h = ui::open_window_centred(ui, " Calculation Cancelled ", 54, 8, ui::kKindInfo);
        ui::print_text(
            ui, h,
            "\n" +
                centred(std::string(1, kMarkup) +
                        "BThe \"Show Size\" calculation has been cancelled." + kMarkup + "B") +
                "\n" + centred("Should I display what has been totalled so far?"));
        const std::uint16_t answer = ui::ask_yes_no(ui, h, 0);
        ui::close_window(ui, h);
        if (answer != 'Y') {
            return;
        }
    }
    // An unreadable directory is reported, but the totals found are still shown.
    if (count.unreadable) {
        ui::attention_box(ui, centred("Can't read a directory!"));
    }
    SizeBase base;
    // Host totals are measured against the whole drive. Container totals are measured against
    // size_base, in blocks for disk images or in bytes of the container file's length.
    if (host) {
        base = SizeBase{drive_total(panel.directory), "disk", false};
    } else {
        const bool forty = panel.image != nullptr && panel.image->forty_tracks;
        const bool header = panel.image != nullptr && panel.image->header_size != 0;
        base = size_base(panel.container_type, forty, header,
                         context.options[loader::Option::PutFilesOnDirTrack] != 0,
                         file_length(join(panel.directory, panel.container_file)));
    }
    const SizeReport report = size_report(host, count, base, cluster);
    const int h = ui::open_window_centred(ui, " Calculate Sizes ", report.width, report.height,
                                          ui::kKindInfo);
    ui::print_text(ui, h, report.text);
    ui.console.present();
    // Any key closes the report.
    ui::read_key(ui);
    if (h != 0) {
        ui::close_window(ui, h);
    }
}

}  // namespace vellum::ops
