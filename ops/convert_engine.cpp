/*
 * Runs one copy, move or convert command from the source panel's rows into the destination panel,
 * through a Run object whose go() takes three steps in order: checks() builds the selection and
 * may hand the command to a shortcut, choose_destination() asks the prompter where and in what
 * format, and convert_all() streams each file block by block from a ConvertSource into a
 * Destination created on the first file. A move keeps each file's written bytes and removes the
 * source only after the destination is committed and read back equal. Host and PC64 sources are
 * deleted as each destination closes. Files in other containers are removed in one pass at the end
 * and saved with an undo note.
 */
#include "ops/convert_engine.h"

#include <algorithm>
#include <cctype>

#include "files/safe_write.h"
#include "files/whole_file.h"
#include "formats/archive_messages.h"
#include "formats/bam.h"
#include "formats/cbm_layout.h"
#include "formats/container_texts.h"
#include "formats/container_type.h"
#include "formats/disk_allocation.h"
#include "formats/disk_texts.h"
#include "formats/image_file.h"
#include "formats/lnx.h"
#include "formats/t64.h"
#include "ops/convert_context.h"
#include "ops/convert_destinations.h"
#include "ops/convert_entry.h"
#include "ops/convert_sources.h"
#include "ops/gcr_convert.h"
#include "ops/staged_files.h"
#include "ops/undo_notes.h"
#include "platform/cp437.h"

namespace vellum::ops {

namespace {

using formats::kMarkup;

// Prepends the markup character and C to the text; most message first lines here are built this
// way.
std::string centred(const std::string& text) {
    return std::string(1, kMarkup) + "C" + text;
}

// X64 is tested separately, so it counts as a disk kind here, as D64, D71 and D81 do.
bool is_disk_kind(std::uint8_t kind) {
    return formats::is_disk_image_type(kind) || kind == formats::kContainerX64;
}

// Kinds whose files are read by this engine.
bool readable_source(std::uint8_t kind) {
    // Host directories, T64, PC64, LNX, both zip kinds, every disk kind and any extractable
    // archive except LHA are accepted.
    switch (kind) {
        case formats::kContainerNone:
        case formats::kContainerT64:
        case formats::kContainerPc64:
        case formats::kContainerLnx:
        case formats::kContainerZipDisk:
        case formats::kContainerZipFile:
            return true;
        default:
            return is_disk_kind(kind) ||
                   (formats::archive_can_extract(kind) && kind != formats::kContainerLha);
    }
}

// Containers files are never removed from.
bool keeps_files(std::uint8_t kind) {
    // A move whose source is one of these is turned into a copy in checks(), so nothing is ever
    // taken out of them.
    switch (kind) {
        case formats::kContainerArk:
        case formats::kContainerLbr:
        case formats::kContainerArc:
        case formats::kContainerSpy:
        case formats::kContainerZipDisk:
        case formats::kContainerZipFile:
        case formats::kContainerCpk:
        case formats::kContainerLha:
            return true;
        default:
            return false;
    }
}

// Existing containers files can be put into.
bool writable_container(std::uint8_t kind) {
    // Only these kinds get the container question in choose_destination(); any other destination,
    // or F11, goes through convert_entry() in the shortcut check.
    return kind == formats::kContainerD64 || kind == formats::kContainerT64 ||
           kind == formats::kContainerLnx || kind == formats::kContainerD71 ||
           kind == formats::kContainerD81 || kind == formats::kContainerX64;
}

// The ".." row is matched by its name and the directory mark together, and it is never added to a
// selection.
bool is_parent_row(const ConvertRow& row) {
    return row.entry.name_view() == ".." && (row.entry.attributes & formats::kDirectoryMark) != 0;
}

bool is_partition_row(const ConvertSide& side, const ConvertRow& row) {
    // Partitions exist only on D81; the type text must be exactly three letters matching CBM in
    // any case, so "cbm" counts.
    if (side.container_type != formats::kContainerD81) {
        return false;
    }
    const std::string_view type = row.entry.type_view();
    return type.size() == 3 && std::toupper(static_cast<unsigned char>(type[0])) == 'C' &&
           std::toupper(static_cast<unsigned char>(type[1])) == 'B' &&
           std::toupper(static_cast<unsigned char>(type[2])) == 'M';
}

bool is_directory_row(const ConvertSide& side, const ConvertRow& row) {
    // A row is a directory when it has the directory mark or is a D81 partition.
    return (row.entry.attributes & formats::kDirectoryMark) != 0 || is_partition_row(side, row);
}

// A file written and waiting for its read-back before its source goes.
struct PendingMove {
    // Index into the source rows, used to untag the row or queue its container removal.
    int row = 0;
    // Position among the destination's finished files; read_back() takes it to fetch the copy for
    // comparison.
    std::size_t dest_index = 0;
    // Every block written for this file, appended in order, compared byte for byte with the
    // read-back.
    std::vector<std::uint8_t> data;
    std::string name;       // C64 name (PETSCII)
    std::string host_path;  // host sources
};

class Run {
  public:
    Run(ConvertEnv& env, ConvertRequest& request) : env_(env), request_(request) {}

    // Each step that returns false ends the command with the outcome gathered so far;
    // choose_destination() may set outcome_.end to kHostCopy first.
    ConvertOutcome go() {
        if (!checks()) {
            return outcome_;
        }
        if (!choose_destination()) {
            return outcome_;
        }
        convert_all();
        return outcome_;
    }

  private:
    ConvertPrompter& prompter() { return env_.prompter; }
    ConvertSide& source() { return request_.source; }
    ConvertSide& dest() { return request_.destination; }
    // checks() may change the code from move to copy, so every call after it reads the new code.
    bool moving() const { return request_.code == kConvertMove; }

    // Messages from this engine carry an empty title.
    void message(std::vector<std::string> lines) { prompter().message("", lines); }

    // Checks 1-7; false when the command ends.
    bool checks() {
        const std::uint8_t kind = source().container_type;
        if (!readable_source(kind)) {
            message({formats::kCantExtractText});
            return false;
        }
        // A write-protected destination directory stops the command before anything is selected or
        // asked.
        if (files::write_protect_test(dest().directory)) {
            message({centred("Can't copy/move/convert any files because"),
                     "the destination drive is write-protected!"});
            return false;
        }
        // Turns a move out of a container that keeps its files into a copy, with no message.
        if (moving() && keeps_files(kind)) {
            request_.code = kConvertCopy;
        }
        // scan_selection() clears the tags of directories and partitions, so after its message the
        // next pass rebuilds the selection from files only; the loop ends once a scan finds no
        // directory.
        for (;;) {
            selection_.clear();
            for (std::size_t i = 0; i < source().rows.size(); ++i) {
                if (source().rows[i].tagged && !is_parent_row(source().rows[i])) {
                    selection_.push_back(static_cast<int>(i));
                }
            }
            // With no tagged files the cursor row is taken alone; an out-of-range cursor or the
            // parent row ends the command with no message.
            if (selection_.empty()) {
                const int cursor = source().cursor;
                if (cursor < 0 || cursor >= static_cast<int>(source().rows.size()) ||
                    is_parent_row(source().rows[static_cast<std::size_t>(cursor)])) {
                    return false;
                }
                if (is_directory_row(source(), source().rows[static_cast<std::size_t>(cursor)])) {
                    message({centred("Cannot convert directories or D81 partitions.")});
                    return false;
                }
                selection_.push_back(cursor);
                single_untagged_ = true;
                break;
            }
            // Untagged rows go to outcome_.untag so the panel can clear them as well.
            const SelectionScan scan = scan_selection(env_, source(), outcome_.untag);
            if (scan.directories == 0) {
                break;
            }
            message({centred("Directories & partitions cannot be converted."),
                     "They have been untagged."});
        }
        // Only a host source can take a shortcut; a true result from it ends the command.
        if (kind == formats::kContainerNone) {
            return !shortcut_taken();
        }
        return true;
    }

    // Check 7 and the D64/ZipCode shortcut; true when they handled the command.
    bool shortcut_taken() {
        // The random callback gives one byte, 0 to 255, from env_.random(256).
        ConvertContext context{env_.files, env_.prompter, request_.settings.sync_bits,
                               [this] { return static_cast<std::uint8_t>(env_.random(256)); }};
        ConvertSelection selection;
        selection.source_dir = source().directory;
        for (const int i : selection_) {
            selection.names.push_back(source().rows[static_cast<std::size_t>(i)].host_name);
        }
        selection.single_untagged = single_untagged_;
        selection.auto_convert_names = request_.settings.auto_convert_names;
        const bool writable_dest = writable_container(dest().container_type);
        // For F11, or a destination that is not a writable container, convert_entry() decides;
        // only kHandled ends the command here.
        if (request_.code == kConvertF11 || !writable_dest) {
            return convert_entry(context, selection, dest().directory) == EntryResult::kHandled;
        }
        // A single untagged G64 or F64 host file goes to convert_gcr(), and the command counts as
        // handled whatever that call does.
        if (single_untagged_) {
            const std::string path = join_dir(selection.source_dir, selection.names[0]);
            const formats::Detection d = formats::detect_container(env_.files, path.c_str());
            if (d.type() == formats::kContainerG64 || d.type() == formats::kContainerF64) {
                convert_gcr(context, path, dest().directory);
                return true;
            }
        }
        return false;
    }

    // A D64 whose image header is 64 bytes is named X64 as well, e.g. header_size 64 on a
    // kContainerD64 destination gives "X64".
    std::string kind_name() const {
        const ConvertSide& d = request_.destination;
        if (d.container_type == formats::kContainerX64 ||
            (d.container_type == formats::kContainerD64 && d.image.header_size == 64)) {
            return "X64";
        }
        return std::string(formats::container_name(d.container_type));
    }

    // Two dialogs: first the container question when the destination is a writable container and
    // the code is not F11, then the format question; true means a destination was chosen.
    bool choose_destination() {
        ConvertSettings& settings = request_.settings;
        const int count = static_cast<int>(selection_.size());
        const bool from_host = source().container_type == formats::kContainerNone;
        if (writable_container(dest().container_type) && request_.code != kConvertF11) {
            ContainerDestinationQuestion question;
            question.move = moving();
            question.file_count = count;
            question.kind = kind_name();
            question.source_is_host = from_host;
            const bool tape = dest().container_type == formats::kContainerT64;
            // X64 is left out here, so an X64 destination is asked without a check box.
            const bool disk = is_disk_kind(dest().container_type) && question.kind != "X64";
            if (tape) {
                question.check_label = "Expand T64 directory when needed";
                question.check_value = settings.auto_expand_t64;
            } else if (disk) {
                question.check_label = "Include directory tracks as file space";
                question.check_value = settings.dir_track_space;
            }
            // Cancel ends the command; No from a host source ends it as a plain host copy, and No
            // from a container source falls through to the format question.
            switch (prompter().confirm_container_destination(question)) {
                case DestinationAnswer::kCancel:
                    return false;
                case DestinationAnswer::kNo:
                    if (from_host) {
                        outcome_.end = ConvertEnd::kHostCopy;
                        return false;
                    }
                    break;
                case DestinationAnswer::kAccept:
                    if (tape) {
                        settings.auto_expand_t64 = question.check_value;
                    } else if (disk) {
                        settings.dir_track_space = question.check_value;
                    }
                    // The format follows the container kind; D64 and X64 both take kFormatD64, and
                    // files always go into that one container, never separate ones.
                    existing_container_ = true;
                    format_ = tape                                              ? kFormatT64
                              : dest().container_type == formats::kContainerLnx ? kFormatLnx
                              : dest().container_type == formats::kContainerD71 ? kFormatD71
                              : dest().container_type == formats::kContainerD81 ? kFormatD81
                                                                                : kFormatD64;
                    auto_names_ = settings.auto_convert_names;
                    separate_ = false;
                    return true;
            }
        }
        DestinationFormatQuestion question;
        question.file_count = count;
        if (single_untagged_) {
            const ConvertRow& row = source().rows[static_cast<std::size_t>(selection_[0])];
            // A host name is shown converted to CP437, a container entry in its display form under
            // the current name settings.
            question.single_name =
                from_host ? platform::utf8_to_cp437(row.host_name)
                          : formats::name_for_display(row.entry.name_view(), settings.names);
        }
        question.format = settings.default_format >= 1 && settings.default_format <= 9
                              ? settings.default_format
                              : kFormatT64;
        question.separate_files = settings.separate_files;
        question.auto_convert_names = settings.auto_convert_names;
        question.keep_host_case = settings.keep_host_case;
        question.add_type_to_name = settings.add_type_to_name;
        question.f11 = request_.code == kConvertF11;
        switch (prompter().choose_destination_format(question)) {
            case DestinationAnswer::kCancel:
                return false;
            // No ends the command in both cases, but it becomes a host copy only outside F11.
            case DestinationAnswer::kNo:
                if (request_.code != kConvertF11) {
                    outcome_.end = ConvertEnd::kHostCopy;
                }
                return false;
            case DestinationAnswer::kAccept:
                break;
        }
        format_ = question.format >= 1 && question.format <= 9 ? question.format : kFormatT64;
        separate_ = question.separate_files;
        auto_names_ = question.auto_convert_names;
        // The case and type-suffix choices go straight back into the settings; the other answers
        // live only in this Run.
        settings.keep_host_case = question.keep_host_case;
        settings.add_type_to_name = question.add_type_to_name;
        existing_container_ = false;
        return true;
    }

    void convert_all() {
        ConvertSettings& settings = request_.settings;
        const bool from_host = source().container_type == formats::kContainerNone;
        // True when the destination is a container or the code is F11; the ConvertSource is built
        // with it.
        const bool contents =
            dest().container_type != formats::kContainerNone || request_.code == kConvertF11;
        ConvertSource src(env_, source(), settings, contents);
        // Both panels on one file: one copy in memory.
        const bool same_file = !source().container_file.empty() && !dest().container_file.empty() &&
                               same_file_on_disk(source().container_file, dest().container_file);
        // A tape or archive rewritten under its own reader would move the
        // data the reader is about to take.
        if (same_file && existing_container_ && !is_disk_kind(source().container_type)) {
            message({centred("Can't copy/move into the same directory!")});
            ++outcome_.failures;
            return;
        }
        // What the source was when read: a move writes it back later.
        if (!source().container_file.empty()) {
            // Records the source container as it was read, before any file is taken from it.
            locks_.note_read(source().container_file);
        }
        // A source that cannot be opened counts one failure and nothing is converted.
        if (!src.open()) {
            ++outcome_.failures;
            return;
        }
        DestContext context{env_, settings};
        context.locks = &locks_;
        context.auto_names = auto_names_;
        context.tagged_files = static_cast<int>(selection_.size());
        context.separate_files = separate_;
        context.from_host = from_host;
        context.moving = moving();
        const std::string title =
            existing_container_ ? (moving() ? " Moving... " : " Copying... ") : " Converting... ";
        // The destination is made on the first file that opens, so a run in which every file is
        // skipped creates nothing.
        std::unique_ptr<Destination> destination;
        int index = 0;
        for (const int row_index : selection_) {
            ++index;
            // Counts the current file as left, e.g. with 3 selected, the first file gives 3 and
            // the last gives 1.
            context.files_left = static_cast<int>(selection_.size()) - index + 1;
            const ConvertRow& row = source().rows[static_cast<std::size_t>(row_index)];
            if (is_directory_row(source(), row)) {
                continue;
            }
            SourceFile file;
            const SourceOpen opened = src.open_row(row, file);
            if (opened == SourceOpen::kEndRun) {
                ++outcome_.failures;
                break;
            }
            // A skipped file counts as a failure and is untagged, and the run goes on with the
            // next row.
            if (opened == SourceOpen::kSkip) {
                ++outcome_.failures;
                untag(row_index);
                continue;
            }
            DestFile out{file.name,          file.type_text, file.type_byte,
                         file.record_length, file.empty,     file.separator};
            if (destination == nullptr) {
                DestStatus status = DestStatus::kOk;
                // Into the same file, the source's image is handed to the destination; when the
                // source had no image yet it takes the destination's memory instead, so both work
                // on one copy.
                if (existing_container_) {
                    destination = open_container_destination(
                        context, dest(), same_file ? src.image() : nullptr, status);
                    if (same_file && destination != nullptr && src.image() == nullptr) {
                        src.share(destination->memory());
                    }
                } else {
                    destination = make_destination(context, format_, dest().directory, out, status);
                }
                if (status == DestStatus::kEndRun) {
                    ++outcome_.failures;
                    break;
                }
                // A null destination without kEndRun fails only this file; the next file tries
                // again to make one.
                if (destination == nullptr) {
                    ++outcome_.failures;
                    continue;
                }
            }
            const DestStatus begun = destination->begin(out);
            if (begun == DestStatus::kEndRun) {
                ++outcome_.failures;
                break;
            }
            if (begun == DestStatus::kSkip || begun == DestStatus::kPassed) {
                passed_over(begun, row_index);
                // With separate files, a container that received no finished file is dropped, so
                // the next file starts a fresh one.
                if (separate_ && destination->is_container() && destination->finished() == 0) {
                    destination.reset();
                }
                continue;
            }
            ConvertProgress progress;
            progress.title = title;
            progress.name = formats::name_for_display(file.name, settings.names);
            progress.file_index = index;
            progress.file_count = static_cast<int>(selection_.size());
            progress.blocks_total = static_cast<long>(file.size_blocks);
            prompter().convert_progress(progress);
            PendingMove move;
            move.row = row_index;
            move.name = file.name;
            move.host_path = file.host_path;
            // A cancel or a failed write abandons the partly written file and ends the whole run.
            if (!copy_blocks(file, *destination, progress, move)) {
                destination->abandon();
                ++outcome_.failures;
                break;
            }
            // A read fault reported here abandons this file only; the run goes on.
            if (file.reader != nullptr && src.report(file, file.reader->status())) {
                // The file ends there: nothing of it stays.
                destination->abandon();
                ++outcome_.failures;
                continue;
            }
            const DestStatus finished = destination->finish();
            if (finished == DestStatus::kEndRun) {
                destination->abandon();
                ++outcome_.failures;
                break;
            }
            if (finished == DestStatus::kSkip || finished == DestStatus::kPassed) {
                passed_over(finished, row_index);
                continue;
            }
            ++outcome_.files_done;
            in_destination_.push_back(row_index);
            // The newest finished file sits last, e.g. the third file finished gives index 2.
            move.dest_index = destination->finished() - 1;
            if (moving()) {
                moves_.push_back(std::move(move));
            }
            // A destination that is not a container is committed after each file; with separate
            // files, each container is committed and dropped after its file too.
            if (!destination->is_container()) {
                close_destination(*destination);
            } else if (separate_) {
                close_destination(*destination);
                destination.reset();
            }
        }
        // The last open destination is committed once the loop ends, whether it ran out or broke
        // off.
        if (destination != nullptr) {
            close_destination(*destination);
        }
        // New host files are copies and were not flushed: before a move takes
        // its files out of the source container, one sync.
        if (!container_removals_.empty() && !existing_container_ && !dest().directory.empty()) {
            files::sync_file_system(dest().directory);
        }
        // The progress window closes before the container removals, which show their own work
        // window.
        prompter().end_convert_progress();
        remove_container_sources(src);
    }

    static bool same_file_on_disk(const std::string& a, const std::string& b) {
        return same_file(a, b);
    }

    void untag(int row) { outcome_.untag.push_back(row); }

    // A file passed over is processed and untagged like a converted one;
    // with its message it also counts as a failure.
    void passed_over(DestStatus status, int row) {
        // kPassed untags the row without a failure; only kSkip counts one.
        if (status == DestStatus::kSkip) {
            ++outcome_.failures;
        }
        untag(row);
    }

    // The data loop: one block at a time, progress after each, Esc before
    // each. False when the run ends (cancelled or a write failed).
    bool copy_blocks(SourceFile& file, Destination& destination, ConvertProgress& progress,
                     PendingMove& move) {
        // A null reader never enters the loop and counts as a complete, empty file; Esc is checked
        // before every block, including the first.
        while (file.reader != nullptr && !file.reader->done()) {
            if (prompter().cancel_requested()) {
                outcome_.cancelled = true;
                return false;
            }
            const auto block = file.reader->next_block();
            // An empty block writes nothing and moves no progress.
            if (block.empty()) {
                continue;
            }
            if (destination.write(block) != DestStatus::kOk) {
                return false;
            }
            if (moving()) {
                move.data.insert(move.data.end(), block.begin(), block.end());
            }
            ++progress.blocks_done;
            prompter().convert_progress(progress);
        }
        return true;
    }

    // Commits the destination, then removes the sources of verified moves.
    void close_destination(Destination& destination) {
        // A commit failure turns every file finished into this destination from done to failed,
        // e.g. four files become four failures, and drops their pending moves so no source is
        // removed.
        const bool container = destination.is_container();
        if (destination.commit() != 0) {
            // Nothing of this container reached the disk.
            outcome_.failures += static_cast<int>(in_destination_.size());
            outcome_.files_done -= static_cast<int>(in_destination_.size());
            in_destination_.clear();
            moves_.clear();
            return;
        }
        // The path is added once, and only when a file was finished into it; a container reused
        // for several commits is not added twice in a row.
        if (container || !in_destination_.empty()) {
            const std::string path = destination.path();
            if (!in_destination_.empty() &&
                (outcome_.created.empty() || outcome_.created.back() != path)) {
                outcome_.created.push_back(path);
            }
        }
        for (const int row : in_destination_) {
            untag(row);
        }
        in_destination_.clear();
        // A moved host file goes now: its copy must be on the disk first.
        // (A container source loses its files once the run is over.)
        const std::uint8_t kind = source().container_type;
        const bool removed_now = kind == formats::kContainerNone || kind == formats::kContainerPc64;
        // Host and PC64 sources are deleted right after this, so a host copy is synced first to be
        // on the disk before its source goes.
        if (!moves_.empty() && !container && removed_now) {
            files::sync_file_system(destination.path());
        }
        for (PendingMove& move : moves_) {
            std::vector<std::uint8_t> back;
            // Any read-back failure or difference keeps the source and counts a failure.
            if (!destination.read_back(move.dest_index, back) || back != move.data) {
                message({centred("Can't write to the destination file...")});
                ++outcome_.failures;
                continue;
            }
            remove_source(move);
        }
        moves_.clear();
    }

    void remove_source(const PendingMove& move) {
        const std::uint8_t kind = source().container_type;
        // A host source deletes its own file; a PC64 source deletes the container file itself,
        // with the wipe setting deciding how.
        if (kind == formats::kContainerNone || kind == formats::kContainerPc64) {
            const std::string path =
                kind == formats::kContainerNone ? move.host_path : source().container_file;
            prompter().begin_work(" Removing File ", {centred("Removing converted file...")});
            const int error = delete_dos_file(path, request_.settings.wipe);
            prompter().end_work();
            if (error != 0) {
                file_message(prompter(), centred("Can't delete file..."),
                             platform::utf8_to_cp437(path));
                ++outcome_.failures;
            }
            return;
        }
        // Container sources lose their files once the run is over.
        container_removals_.push_back(move.row);
    }

    // Runs once after the loop: removes every verified moved file from the source container in
    // memory, then saves the container once.
    void remove_container_sources(ConvertSource& src) {
        if (container_removals_.empty() || src.image() == nullptr) {
            return;
        }
        const std::uint8_t kind = source().container_type;
        // Esc during the run leaves a T64 or LNX source untouched, even for files already copied.
        if ((kind == formats::kContainerT64 || kind == formats::kContainerLnx) &&
            outcome_.cancelled) {
            return;  // Esc during the run skips this clean-up
        }
        formats::MemoryImage& io = *src.image();
        // The last entry first: a removal moves only the data and entries
        // behind it, so every row still names its own entry. A row is found
        // by its place, never by its name alone: names may repeat.
        std::sort(container_removals_.begin(), container_removals_.end(), [this](int a, int b) {
            const auto& rows = source().rows;
            const std::uint32_t offset_a = rows[static_cast<std::size_t>(a)].entry.offset;
            const std::uint32_t offset_b = rows[static_cast<std::size_t>(b)].entry.offset;
            return offset_a != offset_b ? offset_a > offset_b : a > b;
        });
        prompter().begin_work(" Removing File ", {centred("Removing converted file...")});
        bool changed = false;
        int removed = 0;  // files taken out, for the undo record
        for (const int row_index : container_removals_) {
            const formats::PanelEntry& e = source().rows[static_cast<std::size_t>(row_index)].entry;
            // The BAM is read again before each deletion, since the deletion before it changed the
            // image.
            if (is_disk_kind(kind)) {
                formats::DiskImage& disk = src.disk();
                formats::SectorBuffer buffer;
                formats::DiskOptions options = request_.settings.disk;
                options.put_files_on_dir_track = request_.settings.dir_track_space;
                formats::read_bam(io, disk, options);
                formats::DiskSession session{io, disk, buffer, options, prompter()};
                const formats::DiskDeleteResult deleted =
                    formats::delete_disk_file(session, e.name_view(), row_index, false);
                formats::tell(prompter(), formats::disk_delete_messages(deleted, e.name_view()));
                if (deleted.deleted()) {
                    changed = true;
                    ++removed;
                } else {
                    ++outcome_.failures;
                }
            } else if (kind == formats::kContainerT64) {
                // The tape is rebuilt into a new image whose bytes replace the source's only on
                // kDone.
                formats::MemoryImage out({}, true);
                if (formats::delete_tape_file(io, out, e.offset, e.name_view(), prompter()) ==
                    formats::TapeEdit::kDone) {
                    io.bytes() = std::move(out.bytes());
                    changed = true;
                    ++removed;
                } else {
                    ++outcome_.failures;
                }
            } else if (kind == formats::kContainerLnx) {
                // The LNX directory is read again for each removal, since every deletion rewrites
                // it.
                formats::LnxListing listing;
                // Only the cut at 799 entries is told again; the fault was told.
                bool fault_told = true;
                formats::tell(prompter(),
                              formats::lnx_listing_messages(
                                  formats::read_lnx_directory(io, listing), fault_told));
                const std::size_t row = static_cast<std::size_t>(row_index);
                // The entry is one before the row, e.g. row 3 gives entry 2, but only when the
                // listing's row carries the same name as the panel row; otherwise the removal
                // fails.
                const int entry = row < listing.rows.size() && row <= listing.entries.size() &&
                                          listing.rows[row].name_view() == e.name_view()
                                      ? row_index - 1
                                      : -1;
                formats::MemoryImage out({}, true);
                if (entry >= 0 && formats::delete_lnx_file(io, listing, entry, out, prompter()) ==
                                      formats::LnxEdit::kDone) {
                    io.bytes() = std::move(out.bytes());
                    changed = true;
                    ++removed;
                } else {
                    ++outcome_.failures;
                }
            }
        }
        prompter().end_work();
        if (changed) {
            const std::string& path = source().container_file;
            // The container is locked before writing; a lock failure keeps the file unchanged on
            // disk.
            if (const int locked = locks_.lock(path); locked != 0) {
                message({files::write_failure_text(platform::utf8_to_cp437(path), locked)});
                ++outcome_.failures;
                return;
            }
            // The undo note is built with the count of files actually removed, not the number
            // queued.
            files::ChangeNote note{env_.undo, files_moved_text("moved", removed, "out")};
            if (files::save_whole_file(path, io.bytes(), locks_.held(path), &note) != 0) {
                message({centred("Can't write to the destination file...")});
                ++outcome_.failures;
                return;
            }
            tell_unkept(prompter(), note, path);
            outcome_.source_changed = true;
        }
    }

    ConvertEnv& env_;
    ConvertRequest& request_;
    ConvertOutcome outcome_;
    // Row indices of the files to convert, in row order.
    std::vector<int> selection_;
    // True when nothing was tagged and the cursor row is the selection.
    bool single_untagged_ = false;
    // True when files go into the destination panel's open container rather than a new file in a
    // chosen format.
    bool existing_container_ = false;
    bool separate_ = false;
    bool auto_names_ = false;
    // Format code 1 to 9 as kDestinationFormatTexts lists them.
    int format_ = kFormatT64;
    // Cleared on each commit, when these rows are untagged or, on failure, recounted as failures.
    std::vector<int> in_destination_;  // rows finished into the open destination
    files::LockSet locks_;
    std::vector<PendingMove> moves_;
    // Rows of verified moves whose files come out of the source container in
    // remove_container_sources().
    std::vector<int> container_removals_;
};

}  // namespace

// Clears the tags of directories and D81 partitions, listing them in untagged, and counts the
// tagged files; a D81 row is a partition by its file type bits or its type text.
SelectionScan scan_selection(ConvertEnv& env, ConvertSide& source, std::vector<int>& untagged) {
    SelectionScan scan;
    // all_shortcut can only hold for a host source.
    bool all = source.container_type == formats::kContainerNone;
    // A fixed sync value of 10 and no random source are used, since this context only probes
    // shortcut kinds.
    ConvertContext context{env.files, env.prompter, 10, {}};
    for (std::size_t i = 0; i < source.rows.size(); ++i) {
        ConvertRow& row = source.rows[i];
        if (!row.tagged || is_parent_row(row)) {
            continue;
        }
        const bool partition =
            source.container_type == formats::kContainerD81 &&
            ((row.entry.attributes & formats::dir_entry::kFileTypeMask) == formats::kFileTypeCbm ||
             is_partition_row(source, row));
        if ((row.entry.attributes & formats::kDirectoryMark) != 0 || partition) {
            row.tagged = false;
            untagged.push_back(static_cast<int>(i));
            ++scan.directories;
            continue;
        }
        ++scan.files;
        // Once a file has no shortcut kind, later files are not probed.
        if (all && source.container_type == formats::kContainerNone) {
            all = shortcut_kind(context, join_dir(source.directory, row.host_name)) !=
                  ShortcutKind::kNone;
        }
    }
    // An empty file selection never counts as all shortcuts.
    scan.all_shortcut = all && scan.files > 0;
    return scan;
}

// A fresh Run for each command, so no state outlives one call.
ConvertOutcome convert_files(ConvertEnv& env, ConvertRequest& request) {
    Run run(env, request);
    return run.go();
}

}  // namespace vellum::ops
