/*
 * Makes a directory in one of two places: on the host with mkdir, or inside a D81 image as a
 * partition of whole free tracks. The D81 path loads the whole image file into memory and reads
 * its BAM into a copy of the panel descriptor. It then finds a run of free tracks and asks for a
 * name until it finds one not on the disk. Next it builds the partition, marks its sectors used
 * and writes a directory entry pointing at it. Only then does it lock and save the file with an
 * undo note. Each failure after the prompt opens shows a message and leaves the outcome at
 * kFailed; cancelling shows nothing.
 */
#include "ops/make_directory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/whole_file.h"
#include "formats/bam.h"
#include "formats/cbm_layout.h"
#include "formats/container_type.h"
#include "formats/disk_allocation.h"
#include "formats/disk_session.h"
#include "formats/disk_texts.h"
#include "formats/format_disk.h"
#include "formats/image_io.h"
#include "ops/undo_notes.h"

namespace vellum::ops {

// Rejects an empty name, one holding a slash, and the dot entries with EINVAL, so the new
// directory can only land directly inside `directory`. A slash is added only when `directory`
// lacks a trailing one, so "/tmp" and "x" give "/tmp/x". The mode 0777 is further narrowed by the
// process umask, and any mkdir failure returns its errno.
int make_dos_directory(const std::string& directory, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        return EINVAL;
    }
    std::string path = directory;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

SubdirOutcome make_subdirectory(const std::string& file, const formats::DiskImage& panel_image,
                                const formats::DiskOptions& options, ImagePrompter& prompter,
                                const RandomSource& random, files::UndoStore* undo) {
    using namespace formats;
    SubdirOutcome out;
    std::vector<std::uint8_t> bytes;
    files::LockSet locks;
    // The file is noted as read before it is loaded; it is locked only at the save step near the
    // end.
    locks.note_read(file);
    // Only a D81 container gets partitions; any other type, or a load error, ends here with
    // kFailed.
    if (panel_image.type != kContainerD81 || files::load_whole_file(file, bytes) != 0) {
        prompter.message("", {"\xF7"
                              "CCan't open image file to create a sub-directory..."});
        return out;
    }
    MemoryImage io(std::move(bytes));
    // Works on a copy, so BAM reads and block allocations never touch the caller's panel
    // descriptor.
    DiskImage image = panel_image;
    SectorBuffer buffer;
    DiskSession session{io, image, buffer, options, prompter};
    // read_bam fills the copied descriptor before find_partition_run and the later allocations
    // look at it.
    read_bam(io, image, options);
    const TrackRun run = find_partition_run(image);
    // A zero-length run means no free tracks are available for a partition.
    if (run.length == 0) {
        prompter.message("", {"\xF7"
                              "CNo room left in D81 image for a new sub-directory."});
        return out;
    }
    SubdirQuestion question;
    char name[32];
    // The offered name is "partition " plus a number printed with at least two digits, so 7 gives
    // "partition 07".
    std::snprintf(name, sizeof name, "partition %2.2u", static_cast<unsigned>(random(100)));
    question.name = name;  // typed form: it goes in as plain upper-case PETSCII
    question.max_tracks = run.length;
    std::string petscii;
    // Repeats until the typed name, cut to the entry name length and turned into PETSCII, is not
    // already on the disk. Esc or an empty name cancels with kCancelled.
    for (;;) {
        if (!prompter.ask_subdirectory(question)) {
            out.result = SubdirResult::kCancelled;
            return out;
        }
        if (question.name.empty()) {
            out.result = SubdirResult::kCancelled;
            return out;
        }
        petscii = name_from_typed_text(question.name.substr(0, dir_entry::kNameLength));
        if (name_exists(session, petscii) == 0) {
            break;
        }
        prompter.message("", {"\xF7"
                              "CThat filename already exists!",
                              "Please enter another one..."});
    }
    // Holds the answer between the partition minimum and the run length; for example, 500 tracks
    // asked with a run of 20 gives 20.
    const int tracks = std::clamp(question.tracks, d81_header::kMinimumPartitionTracks, run.length);
    // The slot is looked up before anything is built, and its outcome is told to the user whether
    // or not one was found.
    const DirectorySlot slot = find_directory_slot(session);
    tell(prompter, directory_slot_message(slot));
    if (!slot.found()) {
        prompter.message("", {"\xF7"
                              "CCan't create sub-directory.!",
                              "Target disk directory is totally full!"});
        return out;
    }
    // The partition is whole before any entry points at it.
    const std::array<std::uint8_t, 2> id = random_disk_id(random);
    // Writes the partition's own header sectors into the memory image at the run's first track,
    // with a random disk ID.
    if (build_d81_partition(io, image, run.first, tracks, petscii, id) != FormatStatus::kDone) {
        prompter.message("", {"\xF7"
                              "CCan't create sub-directory.!",
                              file});
        return out;
    }
    // Every sector of every partition track is marked in use in the parent BAM, so those tracks no
    // longer count as free.
    for (int t = run.first; t < run.first + tracks; ++t) {
        for (int s = 0; s < image.sectors_per_track[t]; ++s) {
            allocate_block(image, options, t, s);
        }
    }
    PendingEntry entry;
    // The high bit marks the entry as closed; the low bits give the CBM partition file type.
    entry.type_byte = 0x80 | kFileTypeCbm;
    entry.start_track = static_cast<std::uint8_t>(run.first);
    entry.start_sector = 0;
    entry.name = petscii;
    // The entry's block size is the track count times the blocks per partition track.
    entry.size_blocks = static_cast<std::uint32_t>(tracks * d81_header::kBlocksPerPartitionTrack);
    entry.slot_track = slot.sector.track;
    entry.slot_sector = slot.sector.sector;
    entry.slot_offset = static_cast<std::uint8_t>(slot.offset);
    if (write_directory_entry(session, entry) != 0) {
        prompter.message("", {"\xF7"
                              "CCan't create sub-directory.!",
                              file});
        return out;
    }
    // Locking happens only after every edit has worked in memory. A lock error skips the save and
    // is reported like a save error.
    int error = locks.lock(file);
    files::ChangeNote note{undo, "made the partition " + quoted_c64_name(petscii, {})};
    if (error == 0) {
        error = files::save_whole_file(file, io.bytes(), locks.held(file), &note);
    }
    // Runs whatever the save result, before the error is examined.
    tell_unkept(prompter, note, file);
    if (error != 0) {
        prompter.message("", {"\xF7"
                              "CCan't create sub-directory.!",
                              file, files::failure_reason(error)});
        return out;
    }
    // Only a full success moves the result off kFailed and fills in the name and the track range.
    out.result = SubdirResult::kDone;
    out.name = petscii;
    out.first_track = run.first;
    out.tracks = tracks;
    return out;
}

}  // namespace vellum::ops
