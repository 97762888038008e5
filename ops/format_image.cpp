/*
 * Carries out the format command on an image file. may_format refuses unsupported kinds and
 * protected files, the user confirms, and the whole file is loaded and formatted in memory by
 * format_bytes. The result is saved back under a write lock. The byte vector is moved into a
 * MemoryImage and back, so after format_bytes it holds the image's final contents. A ChangeNote
 * tied to the optional undo store goes with the save and is reported by tell_unkept once the work
 * box closes; failures are shown through the prompter before a FormatResult is returned.
 */
#include "ops/format_image.h"

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "files/safe_write.h"
#include "files/whole_file.h"
#include "formats/cbm_layout.h"
#include "formats/container_texts.h"
#include "formats/container_type.h"
#include "formats/format_disk.h"
#include "formats/image_io.h"
#include "formats/lnx.h"
#include "ops/undo_notes.h"

namespace vellum::ops {

namespace {

std::string directory_of(const std::string& file) {
    // Keeps the trailing slash: "/a/b.d64" gives "/a/", and a bare name gives "." for the
    // write-protect test of the containing directory.
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash + 1);
}

bool is_subdirectory(const FormatTarget& t) {
    // A D81 panel below its root, with a partition depth above zero, is a partition; this changes
    // only the titles and texts.
    return t.container_type == formats::kContainerD81 && t.image.partition_depth > 0;
}

// Messages for what cannot be formatted; true when the command may go on.
bool may_format(const FormatTarget& t, ImagePrompter& prompter) {
    using namespace formats;
    // Only the five listed kinds go on; D2M has its own message, and every other kind gets the
    // generic one.
    switch (t.container_type) {
        case kContainerD64:
        case kContainerT64:
        case kContainerLnx:
        case kContainerD71:
        case kContainerD81:
            break;
        case kContainerD2m:
            prompter.message("", {"\xF7"
                                  "CFormat not supported for D2M images yet."});
            return false;
        default:
            prompter.message("", {"\xF7"
                                  "CFORMAT doesn't work on this type of image file."});
            return false;
    }
    // The containing directory is tested first, then the owner-write bit of the file itself.
    if (files::write_protect_test(directory_of(t.file))) {
        prompter.message(" Warning ", {"Can't format file.", " Disk is write protected."});
        return false;
    }
    struct stat st {};
    // A failed stat is no refusal here; a file that cannot be read fails later at load.
    if (::stat(t.file.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0) {
        prompter.message("", {"\xF7"
                              "CFile can't be formatted. It is read-only."});
        return false;
    }
    return true;
}

formats::FormatStatus format_bytes(const FormatTarget& t, const formats::DiskOptions& options,
                                   bool pattern, std::vector<std::uint8_t>& bytes,
                                   ImagePrompter& prompter) {
    using namespace formats;
    // The bytes are moved into the memory image, so the caller's vector is only valid again after
    // the moves back below.
    MemoryImage io(std::move(bytes));
    FormatStatus status = FormatStatus::kNotSupported;
    switch (t.container_type) {
        case kContainerD64:
            // Only D64 takes the pattern check box.
            status = format_d64(io, t.image, options, pattern);
            break;
        case kContainerD71:
            status = format_d71(io, t.image, options);
            break;
        case kContainerD81:
            status = format_d81(io, t.image, options);
            break;
        case kContainerT64:
            status = format_t64(io);
            break;
        case kContainerLnx: {
            LnxListing listing;
            bool fault_told = false;
            // An LNX is rebuilt from its listing into a fresh memory image; with no entries read,
            // status stays kNotSupported and the original bytes go back.
            const LnxListResult read = read_lnx_directory(io, listing);
            tell(prompter, lnx_listing_messages(read, fault_told));
            if (read.count == 0) {
                break;
            }
            MemoryImage out(std::vector<std::uint8_t>{});
            status = format_lnx(io, listing, out) == LnxEdit::kDone ? FormatStatus::kDone
                                                                    : FormatStatus::kWriteFailed;
            // The rebuilt bytes replace the caller's even when status is kWriteFailed; nothing is
            // saved then, because the save needs kDone.
            bytes = std::move(out.bytes());
            return status;
        }
        default:
            break;
    }
    bytes = std::move(io.bytes());
    return status;
}

// Three lines: the headline, the file and the reason.
void failed(ImagePrompter& prompter, const std::string& file, const std::string& reason) {
    prompter.message("", {"\xF7"
                          "CCan't format the image file.",
                          file, reason});
}

}  // namespace

FormatResult format_image(const FormatTarget& target, const formats::DiskOptions& options,
                          bool pattern, ImagePrompter& prompter, files::UndoStore* undo) {
    if (!may_format(target, prompter)) {
        return FormatResult::kRefused;
    }
    const bool partition = is_subdirectory(target);
    FormatQuestion question;
    question.title = partition ? " Format Partition " : " Format Image ";
    question.lines = {partition ? "\xF7"
                                  "CFormat this D81 partition?"
                                : "\xF7"
                                  "CFormat this image file?"};
    // Only D64 shows the check box, which starts at the pattern argument.
    if (target.container_type == formats::kContainerD64) {
        question.check_label = "Use \"4B 01\" sectors";
        question.check_value = pattern;
    }
    if (!prompter.confirm_format(question)) {
        return FormatResult::kDeclined;
    }
    std::vector<std::uint8_t> bytes;
    files::LockSet locks;
    // The read is noted in the lock set before loading; the write lock itself is taken only after
    // formatting succeeds.
    locks.note_read(target.file);
    if (files::load_whole_file(target.file, bytes) != 0) {
        prompter.message("", {"\xF7"
                              "CCan't open file to format..."});
        return FormatResult::kFailed;
    }
    prompter.begin_work(" Formatting ", {partition ? "\xF7"
                                                     "CFormatting partition..."
                                                   : "\xF7"
                                                     "CFormatting image file..."});
    const formats::FormatStatus status =
        format_bytes(target, options, question.check_value, bytes, prompter);
    int error = 0;
    // The note is handed to the save and then to tell_unkept, with or without an undo store.
    files::ChangeNote note{undo, partition ? "formatted the partition" : "formatted"};
    if (status == formats::FormatStatus::kDone) {
        // A lock error skips the save, and its code is reported like a save error.
        error = locks.lock(target.file);
        if (error == 0) {
            error = files::save_whole_file(target.file, bytes, locks.held(target.file), &note);
        }
    }
    // The work box is closed before any message, so failures appear after it.
    prompter.end_work();
    tell_unkept(prompter, note, target.file);
    // kNotSupported comes from an LNX with no entries or from a type format_bytes has no case for.
    if (status == formats::FormatStatus::kNotSupported) {
        failed(prompter, target.file, "The image's layout is not one that can be formatted.");
        return FormatResult::kFailed;
    }
    if (status != formats::FormatStatus::kDone || error != 0) {
        // A lock or save error gives its own reason; a formatter failure with no error code gives
        // the plain text.
        failed(prompter, target.file, error != 0 ? files::failure_reason(error) : "Write failed.");
        return FormatResult::kFailed;
    }
    return FormatResult::kDone;
}

}  // namespace vellum::ops
