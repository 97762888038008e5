/*
 * Checks a list of image files one at a time. Each path is sorted into a check kind by its base
 * name, extension and container detection, then loaded whole into memory. The loaded bytes go
 * either to the disk check or to one of the table-driven checkers for other kinds. Checks run on
 * an in-memory copy, which run.wrap_io may wrap. The file is locked and saved with an undo note
 * only when repairs were allowed and the bytes changed. check_images drives the loop and totals
 * the outcomes, and the shared CheckRun carries state such as geos_all from one item to the next.
 */
#include "ops/check_images.h"
#include "files/names.h"
#include "files/whole_file.h"
#include "ops/check_report.h"
#include "ops/undo_notes.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "formats/bam.h"
#include "formats/cbm_layout.h"
#include "formats/disk_image.h"
#include "formats/image_file.h"

namespace vellum::ops {

namespace {

// Markup character passed through %c into report_text format strings.
constexpr char kM = formats::kMarkup;

// Returns the text after the last dot of the base name, upper-cased: "disk.d64" gives "D64", while
// "README" gives an empty string, which matches no extension.
std::string upper_extension(std::string_view path) {
    const std::string base = files::base_name(path);
    const std::size_t dot = base.find_last_of('.');
    return dot == std::string::npos ? std::string() : files::upper(base.substr(dot + 1));
}

// The geometry a disk image of this name would have when complete.
std::uint8_t disk_type_by_extension(std::string_view path) {
    // Only three extensions map to a geometry, so an X64 is recognised as a disk only through
    // detection.
    const std::string ext = upper_extension(path);
    if (ext == "D64") {
        return formats::kContainerD64;
    }
    if (ext == "D71") {
        return formats::kContainerD71;
    }
    if (ext == "D81") {
        return formats::kContainerD81;
    }
    return formats::kContainerNone;
}

bool is_disk_type(std::uint8_t type) {
    return type == formats::kContainerD64 || type == formats::kContainerX64 ||
           type == formats::kContainerD71 || type == formats::kContainerD81;
}

// A D64 or D71 whose BAM sector carries the GEOS signature.
bool has_geos_signature(formats::ImageIo& io, const formats::DiskImage& image) {
    // D81 and X64 images never report the signature.
    if (image.type != formats::kContainerD64 && image.type != formats::kContainerD71) {
        return false;
    }
    // Reads 11 bytes at the signature offset in sector 0 of the directory track. A short read
    // counts as no signature, and the comparison ignores case.
    std::array<std::uint8_t, 11> text{};
    const std::uint64_t at = formats::sector_position(image, image.directory_track, 0) +
                             formats::d64_header::kGeosSignature;
    if (io.read_at(at, text) != text.size()) {
        return false;
    }
    return std::equal(text.begin(), text.end(), "GEOS format", [](std::uint8_t a, char b) {
        return std::tolower(a) == std::tolower(static_cast<unsigned char>(b));
    });
}

std::vector<std::string> geos_lines() {
    // The first line carries markup codes; the other three are plain text.
    return {report_text("%cC%cBThis disk appears to be in GEOS format.%cB", kM, kM, kM),
            "This Check routine doesn't work with GEOS files,",
            "and continuing could cause major file corruption.",
            "Should the Check continue anyways?"};
}

OtherCheck run_other(CheckKind kind, OtherCheckInput& in) {
    struct Entry {
        CheckKind kind;
        OtherCheck (*run)(OtherCheckInput&);
    };
    // kDisk and kNone have no entry, so asking for them yields a result marked invalid.
    static constexpr Entry kCheckers[] = {
        {CheckKind::kT64, check_t64},       {CheckKind::kZipCode, check_zipcode},
        {CheckKind::kSixZip, check_sixzip}, {CheckKind::kCrt, check_crt},
        {CheckKind::kG64, check_g64},       {CheckKind::kF64, check_f64},
    };
    for (const Entry& e : kCheckers) {
        if (e.kind == kind) {
            return e.run(in);
        }
    }
    OtherCheck none;
    none.invalid = true;
    return none;
}

}  // namespace

CheckKind check_kind(std::string_view path, const formats::Detection& detection) {
    const std::string base = files::base_name(path);
    // A second character of '!' not followed by another '!' marks a ZipCode name before any
    // extension or detection is consulted: "1!game" matches, "1!!game" does not, and a
    // two-character "a!" also matches.
    if (base.size() >= 2 && base[1] == '!' && (base.size() < 3 || base[2] != '!')) {
        return CheckKind::kZipCode;
    }
    const std::string ext = upper_extension(path);
    if (ext == "CRT") {
        return CheckKind::kCrt;
    }
    if (ext == "G64") {
        return CheckKind::kG64;
    }
    if (ext == "F64") {
        return CheckKind::kF64;
    }
    const std::uint8_t type = detection.type();
    // The extension alone is enough to choose kDisk even when detection failed; check_item then
    // decides whether such an image is short enough to check.
    if (is_disk_type(type) || disk_type_by_extension(path) != formats::kContainerNone) {
        return CheckKind::kDisk;
    }
    if (type == formats::kContainerT64) {
        return CheckKind::kT64;
    }
    if (type == formats::kContainerSixZip) {
        return CheckKind::kSixZip;
    }
    return CheckKind::kNone;
}

CheckKind check_kind_of_file(files::FileTable& table, const std::string& path) {
    return check_kind(path, formats::detect_container(table, path.c_str()));
}

// These kinds are scanned and never repaired, whatever the repair setting.
bool kind_is_scan_only(CheckKind kind) {
    return kind == CheckKind::kZipCode || kind == CheckKind::kSixZip || kind == CheckKind::kG64 ||
           kind == CheckKind::kF64;
}

namespace {

// The disk check of one loaded image. kCouldNotCheck when the geometry is unknown.
ItemStatus check_disk_item(formats::ImageIo& io, const formats::Detection& detection,
                           const std::string& path, bool scan_only, CheckRun& run,
                           ReportWriter& report, CheckPrompter& prompter, int& problems,
                           bool& write_failed) {
    formats::DiskImage image;
    // Reuses the run's descriptor only when this same path is the open subdirectory with a
    // partition depth above zero. Its geometry is already set, so set_image_geometry is skipped
    // for it.
    const bool subdirectory = run.subdirectory != nullptr && run.subdirectory_path == path &&
                              run.subdirectory->partition_depth > 0;
    if (subdirectory) {
        image = *run.subdirectory;
    } else if (detection.error == formats::DetectError::kNone && is_disk_type(detection.type())) {
        formats::prime_image_descriptor(image, detection.value);
    } else {
        // A short image: the geometry its name gives.
        image.type = disk_type_by_extension(path);
        if (image.type == formats::kContainerNone) {
            return ItemStatus::kCouldNotCheck;
        }
    }
    if (!subdirectory) {
        formats::set_image_geometry(image, image.type);
    }
    // Forty-track images run extended DOS detection on the BAM sector, with auto-detection forced
    // on in a copy so run.options is untouched. The read result is not checked, so a short read
    // leaves the zeroed buffer.
    if (image.forty_tracks) {
        std::array<std::uint8_t, formats::kSectorSize> bam{};
        io.read_at(formats::sector_position(image, image.directory_track, 0), bam);
        formats::DiskOptions options = run.options;
        options.auto_detect_dos = true;
        image.extended_dos_kind = formats::detect_extended_dos(image, bam, options, prompter).kind;
    }
    // Once the user answers All, later GEOS disks in the run are checked without asking.
    if (has_geos_signature(io, image) && !run.geos_all) {
        switch (prompter.ask_geos_disk(" Disk in GEOS Format ", geos_lines())) {
            case GeosAnswer::kYes:
                break;
            case GeosAnswer::kAll:
                run.geos_all = true;
                break;
            case GeosAnswer::kSkip:
                return ItemStatus::kSkipped;
            case GeosAnswer::kNo:
                // kSkip passes over this item only, but kNo makes check_images end the whole run.
                return ItemStatus::kStopRun;
        }
    }
    formats::SectorBuffer buffer;
    formats::detect_geos_disk(io, image, buffer);
    const DiskCheckResult result =
        check_disk_image(io, image, run.settings, run.options, scan_only, report, prompter);
    // problems and write_failed are set only on this path; every earlier return leaves the
    // caller's values as they were.
    problems = result.problems;
    write_failed = result.write_failed;
    return result.cancelled ? ItemStatus::kCancelled : ItemStatus::kChecked;
}

}  // namespace

ItemOutcome check_item(files::FileTable& table, const std::string& path, CheckRun& run,
                       ReportWriter& report, CheckPrompter& prompter) {
    ItemOutcome outcome;
    report.line(report_text("   Filename: %cU%s%cU", kM, files::base_name(path).c_str(), kM));
    const formats::Detection detection = formats::detect_container(table, path.c_str());
    std::vector<std::uint8_t> original;
    // A repair is written back only when the image is still what was read.
    files::LockSet locks;
    locks.note_read(path);
    // Either detection could not open the file or the whole-file load returned an error.
    if (detection.error == formats::DetectError::kCannotOpen ||
        files::load_whole_file(path, original) != 0) {
        report.line("     Error: Unable to open file to check.");
        outcome.status = ItemStatus::kCouldNotCheck;
        return outcome;
    }
    const CheckKind kind = check_kind(path, detection);
    // A disk image that failed detection is checked only when it is short.
    const std::uint8_t by_name = disk_type_by_extension(path);
    // A disk-kind image that failed detection is kept only if it is non-empty and smaller than the
    // full size for its extension. The size is computed with 35, 70 or 80 tracks for D64, D71 or
    // otherwise. A .D64 file that failed detection yet is full-size or larger is rejected as
    // invalid.
    const bool invalid_disk =
        kind == CheckKind::kDisk && detection.error == formats::DetectError::kInvalid &&
        (by_name == formats::kContainerNone || original.empty() ||
         original.size() >= formats::image_size(by_name,
                                                by_name == formats::kContainerD64   ? 35
                                                : by_name == formats::kContainerD71 ? 70
                                                                                    : 80,
                                                false));
    // T64 and SixZip that failed detection are rejected, while ZipCode, CRT, G64 and F64 go on to
    // their checkers despite any detection error.
    const bool invalid_other = (kind == CheckKind::kT64 || kind == CheckKind::kSixZip) &&
                               detection.error == formats::DetectError::kInvalid;
    if (kind == CheckKind::kNone || invalid_disk || invalid_other) {
        report.line("       Error: This is not a valid image image.");
        outcome.status = ItemStatus::kCouldNotCheck;
        return outcome;
    }
    if (detection.has(formats::kDetectNonStandardSize)) {
        report.line("     Warning: This image file might not be valid.");
    }
    prompter.checking_kind(static_cast<int>(kind));
    const bool write_protected = ::access(path.c_str(), W_OK) != 0;
    // With repair on but a file that fails the write-access test, the item is still only scanned.
    const bool scan_only = !run.settings.repair || write_protected || kind_is_scan_only(kind);
    report.line(
        report_text("  Scan mode: %cU%s%cU", kM, run.settings.in_depth ? "in-depth" : "basic", kM));
    report.line(
        report_text("Repair method: %cU%s%cU", kM, scan_only ? "scan only" : "repair/query", kM));

    // The second argument is true only when repairs are allowed. original stays as read, so it can
    // be compared against work afterwards.
    formats::MemoryImage work(original, !scan_only);
    std::unique_ptr<formats::ImageIo> wrapped = run.wrap_io ? run.wrap_io(work) : nullptr;
    // Without a wrapper, or when wrap_io returns null, the checks use work directly.
    formats::ImageIo& io = wrapped ? *wrapped : static_cast<formats::ImageIo&>(work);
    bool write_failed = false;
    if (kind == CheckKind::kDisk) {
        outcome.status = check_disk_item(io, detection, path, scan_only, run, report, prompter,
                                         outcome.problems, write_failed);
        // Skip and stop return before the closing banner, and nothing is saved.
        if (outcome.status == ItemStatus::kSkipped || outcome.status == ItemStatus::kStopRun) {
            return outcome;
        }
        if (outcome.status == ItemStatus::kCouldNotCheck) {
            report.line("       Error: This is not a valid image image.");
            return outcome;
        }
    } else {
        OtherCheckInput in{table, path, io, scan_only, report, prompter};
        const OtherCheck other = run_other(kind, in);
        outcome.problems = other.problems;
        // When the checker reports neither invalid nor cancelled, the status keeps its initial
        // value.
        if (other.invalid) {
            outcome.status = ItemStatus::kCouldNotCheck;
        } else if (other.cancelled) {
            outcome.status = ItemStatus::kCancelled;
        }
    }
    // A failed write reported by the disk check overrides the result, and nothing is saved.
    if (write_failed) {
        report.line("** A repair could not be written: the image is left unchanged. **");
        outcome.status = ItemStatus::kCouldNotCheck;
    } else if (!scan_only && work.bytes() != original) {
        // The save is attempted only if the lock succeeds; a lock error is reported through the
        // same failure messages.
        int error = locks.lock(path);
        files::ChangeNote note{run.undo, "CheckDisk repair"};
        if (error == 0) {
            error = files::save_whole_file(path, work.bytes(), locks.held(path), &note);
        }
        // Called whether or not the save succeeded.
        tell_unkept(prompter, note, path);
        if (error != 0) {
            report.line(
                report_text("** The repairs could not be saved (%s): the image is unchanged. **",
                            files::failure_reason(error).c_str()));
            prompter.message("", {report_text("%cCThe repairs could not be saved.", kM),
                                  files::write_failure_text(files::base_name(path), error),
                                  "The image is unchanged."});
            outcome.status = ItemStatus::kCouldNotCheck;
        }
    }
    // Items that could not be checked after loading still end with the complete banner.
    report.line(outcome.status == ItemStatus::kCancelled ? "*** SCAN CANCELLED ***"
                                                         : "*** SCAN COMPLETE ***");
    return outcome;
}

RunOutcome check_images(files::FileTable& table, const std::vector<std::string>& paths,
                        CheckRun& run, CheckPrompter& prompter) {
    RunOutcome outcome;
    // One report writer serves every path in the run.
    ReportWriter report(prompter, run.settings.continuous);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (run.settings.log) {
            // Detects the container separately so the log can be named before the item is checked;
            // ZipCode and SixZip logs get the flag.
            const CheckKind kind = check_kind_of_file(table, path);
            report.open_log(
                check_log_name(path, kind == CheckKind::kZipCode || kind == CheckKind::kSixZip),
                run.settings.overwrite_log);
        }
        const ItemOutcome item = check_item(table, path, run, report, prompter);
        // Called after every item, even when logging is off.
        report.close_log();
        outcome.problems += item.problems;
        if (item.status == ItemStatus::kCouldNotCheck) {
            ++outcome.could_not_check;
        }
        if (item.status == ItemStatus::kStopRun) {
            outcome.cancelled = true;
            break;
        }
        if (item.status == ItemStatus::kCancelled) {
            // A cancel on the last item ends the run without asking; otherwise a refused prompt,
            // whose default is false, ends the run.
            if (i + 1 == paths.size() ||
                !prompter.ask("", {report_text("%cCESC pressed. Continue anyways?", kM)}, false)) {
                outcome.cancelled = true;
                break;
            }
        }
    }
    // Runs after a normal finish and after either break.
    prompter.report_end(report_text("%cC%cBPress any key to exit Check%cB", kM, kM, kM));
    return outcome;
}

}  // namespace vellum::ops
