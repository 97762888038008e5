// F8 and Shift-F8: the " Delete Files " box, its options for this command
// only, the " Deleting... " progress and the delete of each kind.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/safe_write.h"
#include "formats/container_files.h"
#include "formats/container_texts.h"
#include "formats/container_type.h"
#include "formats/disk_texts.h"
#include "formats/image_file.h"
#include "ops/command_util.h"
#include "ops/file_commands.h"
#include "ops/host_tree.h"
#include "ops/undo_notes.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog_builder.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/trace_log.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ops {

namespace {

// Help topic that CommandScope makes current while the delete command runs.
constexpr int kDeleteHelpTopic = 17;
constexpr int kBoxWidth = 48;
constexpr int kBoxHeight = 10;
constexpr int kProgressWidth = 72;
constexpr int kProgressHeight = 6;
// Rows inside the " Deleting... " window, counted from its area top; DeleteProgress::row adds them
// to w->area.top.
constexpr int kNameRow = 0;
constexpr int kCountRow = 1;
constexpr int kTotalsRow = 2;
constexpr int kBarRow = 3;

using loader::Option;

// Host directories, disk images, T64, PC64 and LNX files are the only kinds delete_files works on;
// any other container type gets the "Can't delete files from this image type." box before anything
// is asked.
bool delete_allowed(std::uint8_t type) {
    using namespace formats;
    return type == kContainerNone || is_disk_panel(type) || type == kContainerT64 ||
           type == kContainerPc64 || type == kContainerLnx;
}

// calculate and wipe are 0 or 1 bytes because the dialog's check boxes are bound to them and
// delete_files writes them straight into the option table; yes is set only by a 'Y' answer.
struct BoxChoice {
    bool yes = false;
    std::uint8_t calculate = 0;
    std::uint8_t wipe = 0;
};

// The check boxes start from the current options: disk panels read WipeDeletedFiles and other
// panels read WipeFile. If the window cannot open, the default choice (yes false) comes back and
// the command ends with nothing deleted.
BoxChoice ask_delete(OpsContext& context, const PanelView& panel, const std::vector<int>& set) {
    ui::Ui& ui = context.ui;
    std::string title = " Delete Files ";
    const std::string kind = image_kind_name(panel);
    if (!kind.empty()) {
        title += "in " + kind + " Image ";
    }
    BoxChoice choice;
    const bool disk = is_disk_panel(panel.container_type);
    choice.calculate = context.options[Option::CalculateSize] != 0 ? 1 : 0;
    choice.wipe = context.options[disk ? Option::WipeDeletedFiles : Option::WipeFile] != 0 ? 1 : 0;
    const int h = ui::open_window_centred(ui, title, kBoxWidth, kBoxHeight, ui::kKindInfo);
    if (h == 0) {
        return choice;
    }
    std::string text;
    // The set must not be empty; delete_files returns before calling this on an empty set.
    const OpsEntry& first = panel.entries[static_cast<std::size_t>(set.front())];
    // With nothing tagged, the first entry's name is shown, shortened to the box width less 12.
    // Otherwise the tag count is shown in bold, with "item" made plural for any count but 1.
    if (panel.tagged_count == 0) {
        text = "\n" +
               centred(ui::shorten_file_name(display_name(context, panel, first), kBoxWidth - 12) +
                       " selected.");
    } else {
        text = "\n" + centred(std::string(1, kMarkup) + "B" + std::to_string(panel.tagged_count) +
                              " tagged item" + (panel.tagged_count == 1 ? "" : "s") + kMarkup +
                              "B selected.");
    }
    const char* what = panel.tagged_count > 0 ? "all tagged items"
                       : is_directory(first)  ? "this directory"
                                              : "this file";
    text += "\n" + centred(std::string("Do you want to delete ") + what + "?");
    ui::print_text(ui, h, text);
    ui::DialogBuilder b(ui, h);
    b.check(6, 4, "Calculate size of selected files", choice.calculate);
    b.check(6, 5, "\"WipeFile\" files before delete  ", choice.wipe);
    // Any answer other than 'Y', Esc included, counts as no.
    const std::uint16_t answer = ui::ask_yes_no(ui, h, 0);
    ui::close_window(ui, h);
    choice.yes = answer == 'Y';
    return choice;
}

// The " Deleting... " box and the counters shared with the tree walk.
class DeleteProgress {
  public:
    // When sizes were calculated, the total is files plus directories from the count; otherwise it
    // is the number of selected entries. The window opens here and closes in the destructor.
    DeleteProgress(ui::Ui& ui, bool known, const SelectionCount& totals, std::uint64_t work_items)
        : ui_(ui), known_(known), totals_(totals) {
        total_ = known ? totals.files + totals.directories : work_items;
        handle_ = ui::open_window_centred(ui, " Deleting... ", kProgressWidth, kProgressHeight,
                                          ui::kKindInfo);
        draw_counts();
    }
    // The delete loop keeps this object in its own block, so every break out of the loop closes
    // the window before the CheckDisk reminder can appear.
    ~DeleteProgress() {
        if (handle_ != 0) {
            ui::close_window(ui_, handle_);
        }
    }
    DeleteProgress(const DeleteProgress&) = delete;
    DeleteProgress& operator=(const DeleteProgress&) = delete;

    // Each call counts one item and redraws the name, the counts and the bar. A zero total is
    // passed as 1 so the bar never gets a zero total. present() flushes the console so every item
    // shows at once.
    void item(std::string_view name) {
        ++done_;
        row(kNameRow, "Name: " + std::string(name));
        draw_counts();
        ui::progress_update(ui_, handle_, kBarRow, static_cast<std::uint32_t>(done_),
                            static_cast<std::uint32_t>(total_ == 0 ? 1 : total_));
        ui_.console.present();
    }

  private:
    // Text is cut to the window width and padded with blanks, so a shorter line overwrites all of
    // a longer one: for width 70, "Name: A" gets 63 blanks. Nothing is drawn if the window is
    // gone.
    void row(int at, const std::string& text) {
        ui::Window* w = ui::window_of(ui_, handle_);
        if (w == nullptr) {
            return;
        }
        std::string line = text.substr(0, static_cast<std::size_t>(w->area.width()));
        line.append(static_cast<std::size_t>(w->area.width()) - line.size(), ' ');
        ui::put_string_at(ui_, w->area.top + at, w->area.left, line, w->colours.text);
    }
    void draw_counts() {
        // The done count is always passed as known, but the total, size, files and directories
        // depend on whether the size was calculated.
        row(kCountRow, "Item: " + count_text(true, done_) + " of " + count_text(known_, total_) +
                           "   Size: " + size_text(known_, totals_.bytes));
        row(kTotalsRow, "Files: " + count_text(known_, totals_.files) +
                            "   Dirs: " + count_text(known_, totals_.directories));
    }

    ui::Ui& ui_;
    bool known_;
    SelectionCount totals_;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    int handle_ = 0;
};

// kStop ends the loop over the selection in delete_files; kGoOn moves to the next entry.
enum class Next { kGoOn, kStop };

// A failed host file: Ok goes on, Cancel or Esc ends the command.
Next cant_delete_file(OpsContext& context, const OpsEntry& entry) {
    const std::uint16_t answer =
        ui::file_message_box(context.ui, centred("Can't delete this file..."), entry.shown, 2, 0);
    // Ok or Enter goes on to the next entry; every other answer stops the command.
    return answer == 'O' || answer == platform::kKeyEnter ? Next::kGoOn : Next::kStop;
}

// Deletes one host row. A file goes through delete_dos_file with the wipe options. A directory is
// walked by delete_directory_tree, which reports each removed item to the progress box and checks
// Esc. Every failure asks the user whether to go on.
Next delete_host_entry(OpsContext& context, const PanelView& panel, const OpsEntry& entry,
                       const WipeOptions& wipe, DeleteProgress& progress) {
    struct stat st {};
    const std::string path = join(panel.directory, entry.name);
    // Looked at when its turn comes: a link is removed itself, whatever the
    // listing made of it.
    const bool there = ::lstat(path.c_str(), &st) == 0;
    // lstat describes a link itself, so a link to a directory is never walked here and is removed
    // like a file.
    const bool directory = there && S_ISDIR(st.st_mode);
    // A file that became a directory since the listing is not what the
    // user chose: nothing of it goes.
    if (there && directory != is_directory(entry) && !S_ISLNK(st.st_mode)) {
        return cant_delete_file(context, entry);
    }
    // A path that lstat could not find also lands here, because `directory` is false whenever
    // `there` is false.
    if (!directory) {
        progress.item(entry.shown);
        trace(context, wipe.wipe ? "Deleting file with WIPEFILE" : "Deleting file", "Misc2");
        return delete_dos_file(path, wipe) == 0 ? Next::kGoOn : cant_delete_file(context, entry);
    }
    WalkHooks hooks;
    hooks.item = [&progress](std::string_view name) { progress.item(name); };
    hooks.cancelled = [&context] { return esc_pressed(context.ui); };
    int status = delete_directory_tree(path, wipe, hooks);
    // Statuses 1 to 9 show the "Can't delete a directory!" box, and any answer but Ok or Enter
    // turns the status into a cancel, which stops the whole command.
    if (status >= 1 && status <= 9) {
        const std::uint16_t answer =
            ui::attention_box(context.ui, centred("Can't delete a directory!"), 2, 0);
        if (answer != 'O' && answer != platform::kKeyEnter) {
            status = kTreeCancelled;
        }
    }
    if (status == kTreeCancelled) {
        return Next::kStop;
    }
    // Any other status that is neither removed nor cancelled is reported, but the command goes on
    // with the next entry.
    if (status != kTreeRemoved) {
        ui::file_message_box(context.ui, centred("Can't delete this directory"), entry.shown);
    }
    return Next::kGoOn;
}

// The LNX entry of a row, found by its data offset and name.
int lnx_entry_of(const formats::LnxListing& listing, const OpsEntry& entry) {
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const formats::LnxEntry& e = listing.entries[i];
        if (e.data_offset == entry.offset && e.name == entry.name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Deletes one row inside an open container and records an undo note named after the entry. Every
// path returns kGoOn except a PC64 delete, which ends the loop on success and returns the user's
// answer on failure.
Next delete_container_entry(OpsContext& context, const PanelView& panel, const OpsEntry& entry,
                            const WipeOptions& wipe, bool entry_only, CommandOutcome& outcome) {
    using namespace formats;
    const std::string path = join(panel.directory, panel.container_file);
    files::ChangeNote note{context.undo, "deleted " + quoted_c64_name(entry.name, context.names)};
    if (is_disk_panel(panel.container_type) && panel.image != nullptr) {
        // A copy is used so the call cannot change context.disk_options for later entries.
        DiskOptions options = context.disk_options;
        // For Shift-F8, entry_only is passed through so that only the directory entry is removed.
        const DiskDeleteResult deleted = formats::delete_disk_file(
            context.files, path.c_str(), *panel.image, context.buffer, options, context.prompter,
            entry.name, entry.position, entry_only, &note);
        tell(context.prompter, disk_delete_messages(deleted, entry.name));
        tell_unkept(context.prompter, note, path);
        return Next::kGoOn;
    }
    switch (panel.container_type) {
        case kContainerT64: {
            const ContainerResult deleted = formats::delete_tape_file(
                context.files, path.c_str(), entry.offset, entry.name, context.prompter, &note);
            tell(context.prompter, container_message(ContainerOp::kDeleteTape, deleted, path));
            tell_unkept(context.prompter, note, path);
            return Next::kGoOn;
        }
        case kContainerLnx: {
            // The LNX file is read again at delete time, so the index found below refers to the
            // file as it stands now rather than to the panel's copy.
            LnxListing listing;
            const LnxListResult read = read_lnx_file(context.files, path.c_str(), listing);
            // Only the cut at 799 entries is told again; the panel told the fault.
            bool fault_told = true;
            tell(context.prompter, lnx_listing_messages(read, fault_told));
            // With no entries read there is nothing to match against, so the row is reported and
            // skipped.
            if (read.count == 0) {
                context.prompter.message("", {centred("Can't delete this file...")});
                return Next::kGoOn;
            }
            const int index = lnx_entry_of(listing, entry);
            if (index < 0) {
                context.prompter.message("", {centred("Can't find this file...")});
                return Next::kGoOn;
            }
            const ContainerResult deleted = formats::delete_lnx_file(
                context.files, path.c_str(), listing, index, context.prompter, &note);
            tell(context.prompter, container_message(ContainerOp::kDeleteLnx, deleted, path));
            tell_unkept(context.prompter, note, path);
            return Next::kGoOn;
        }
        case kContainerPc64: {
            // A PC64 file holds a single entry, so deleting the entry means deleting the
            // container's host file. The message names that file. On success the panel must close
            // the container, and the loop stops because nothing is left.
            OpsEntry file = entry;
            file.shown = panel.container_file;
            if (delete_dos_file(path, wipe) != 0) {
                return cant_delete_file(context, file);
            }
            outcome.close_container = true;
            return Next::kStop;
        }
        default:
            return Next::kGoOn;
    }
}

}  // namespace

// Host entries are walked with count_host_entry so directories count everything below them. Each
// container entry counts as one file, with its stored size and the size rounded by cluster. Cancel
// is checked before each entry and after each host walk.
SelectionCount count_selection(const PanelView& panel, const std::vector<int>& set,
                               std::uint64_t cluster, const WalkHooks& hooks) {
    SelectionCount count;
    const bool host = panel.container_type == formats::kContainerNone;
    for (const int index : set) {
        if (hooks.cancelled && hooks.cancelled()) {
            count.cancelled = true;
            break;
        }
        const OpsEntry& entry = panel.entries[static_cast<std::size_t>(index)];
        if (host) {
            count_host_entry(panel.directory, entry.name, cluster, count, hooks);
            if (count.cancelled) {
                break;
            }
            continue;
        }
        ++count.files;
        count.bytes += entry.size;
        count.allocated += round_to_cluster(entry.size, cluster);
    }
    return count;
}

// The order of steps is: check the kind, take the work set, test write protection, ask, store the
// choices, show the wipe warning, count if asked, delete with progress, then show the CheckDisk
// reminder for Shift-F8.
CommandOutcome delete_files(OpsContext& context, const PanelView& panel, std::uint16_t code) {
    CommandScope scope(context.ui, kDeleteHelpTopic);
    CommandOutcome outcome;
    ui::Ui& ui = context.ui;
    if (!delete_allowed(panel.container_type)) {
        ui::attention_box(ui, centred("Can't delete files from this image type."));
        return outcome;
    }
    // An empty work set means there is nothing to delete, and the command ends with no box shown.
    const std::vector<int> set = work_set(panel);
    if (set.empty()) {
        return outcome;
    }
    if (files::write_protect_test(panel.directory)) {
        ui::write_protected_box(ui, "Can't delete files.");
        return outcome;
    }
    const bool disk = is_disk_panel(panel.container_type);
    // Shift-F8 removes only directory entries, and only on disk panels; on every other kind it
    // acts as F8.
    const bool entry_only = code == platform::kKeyShiftF8 && disk;
    // The box's choices hold for this command only.
    OptionGuard guard(context.options,
                      {Option::WipeFile, Option::WipeDeletedFiles, Option::CalculateSize});
    const BoxChoice choice = ask_delete(context, panel, set);
    if (!choice.yes) {
        return outcome;
    }
    // The single wipe box sets both wipe options and the disk options, so each kind of panel sees
    // the same choice.
    context.options[Option::WipeFile] = choice.wipe;
    context.options[Option::WipeDeletedFiles] = choice.wipe;
    context.options[Option::CalculateSize] = choice.calculate;
    context.disk_options.wipe_deleted_files = choice.wipe != 0;
    // The warning follows the box on every kind: freed image blocks cannot
    // be brought back either.
    if (choice.wipe != 0 && ui::wipe_warning_box(ui) != 'Y') {
        return outcome;
    }
    // Disk panels carry the wipe in disk_options instead. The host flag reaches delete_dos_file
    // for host files and PC64 files.
    const bool host_wipe = !disk && choice.wipe != 0;
    // refresh is set from here on, so even a size count cancelled with Esc makes the panel read
    // itself again.
    outcome.refresh = true;
    const WipeOptions wipe{host_wipe, context.options[Option::WipeMethod] == 1};

    SelectionCount totals;
    const bool known = choice.calculate != 0;
    // The counting runs in its own window. Esc cancels both the count and the command, before
    // anything is deleted.
    if (known) {
        const int h = ui::open_window_centred(ui, " Deleting... ", kProgressWidth, kProgressHeight,
                                              ui::kKindInfo);
        ui::print_text(ui, h, "\n" + centred("Calculating delete size. Please wait..."));
        ui.console.present();
        WalkHooks hooks;
        hooks.cancelled = [&ui] { return esc_pressed(ui); };
        totals = count_selection(panel, set, cluster_size(panel.directory), hooks);
        ui::close_window(ui, h);
        if (totals.cancelled) {
            return outcome;
        }
    }
    {
        DeleteProgress progress(ui, known, totals, set.size());
        // Entries are visited in visit_order's order for the container type, which may differ from
        // the order of the set.
        for (const int index : visit_order(panel.container_type, set)) {
            const OpsEntry& entry = panel.entries[static_cast<std::size_t>(index)];
            // Esc is checked before each entry; entries already deleted stay deleted.
            if (esc_pressed(ui)) {
                break;
            }
            Next next = Next::kGoOn;
            if (panel.container_type == formats::kContainerNone) {
                next = delete_host_entry(context, panel, entry, wipe, progress);
            } else {
                // A container row counts as one progress item before its delete. Host rows report
                // themselves inside delete_host_entry, so a directory adds one item for each thing
                // its walk removes.
                progress.item(display_name(context, panel, entry));
                next = delete_container_entry(context, panel, entry, wipe, entry_only, outcome);
            }
            if (next == Next::kStop) {
                break;
            }
        }
    }
    // The reminder is shown after every Shift-F8 on a disk panel, even when the loop stopped
    // early.
    if (entry_only) {
        ui::attention_box(ui, centred("Please run CheckDisk after deleting directory entries."));
    }
    return outcome;
}

}  // namespace vellum::ops
