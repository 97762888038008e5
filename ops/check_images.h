#pragma once
// The CheckDisk command without its screen: which files can be checked and
// with which checker, the run over the items with its report head and end
// lines, and the commit of each item's confirmed repairs.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"
#include "files/undo_store.h"
#include "formats/container_type.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/image_io.h"
#include "ops/check_disk_image.h"
#include "ops/check_prompter.h"
#include "ops/check_report.h"

namespace vellum::ops {

enum class CheckKind : int {
    kNone = -1,
    kDisk = 0,  // D64, X64, D71, D81
    kT64 = 1,
    kZipCode = 2,
    kSixZip = 3,
    kCrt = 4,
    kG64 = 5,
    kF64 = 6,
};

// The checker of a file from its name and detection.
CheckKind check_kind(std::string_view path, const formats::Detection& detection);
// The same for a file on the host (opened for detection).
CheckKind check_kind_of_file(files::FileTable& table, const std::string& path);

// The checkers never repair these kinds.
bool kind_is_scan_only(CheckKind kind);

struct CheckRun {
    CheckSettings settings;
    formats::DiskOptions options;
    bool geos_all = false;  // "All" was answered to the GEOS question
    // The panel's descriptor when it shows a D81 sub-directory of `subdirectory_path`:
    // that sub-directory is checked, the rest of the disk counting as used.
    const formats::DiskImage* subdirectory = nullptr;
    std::string subdirectory_path;
    // Tests put a writer of their own between the check and the copy it repairs.
    std::function<std::unique_ptr<formats::ImageIo>(formats::MemoryImage&)> wrap_io;
    // Where repaired images are kept for undo; none keeps nothing.
    files::UndoStore* undo = nullptr;
};

enum class ItemStatus {
    kChecked,
    kCancelled,      // Esc, or a declined directory repair
    kCouldNotCheck,  // not opened, not valid, or its repairs could not be written
    kSkipped,        // S at the GEOS question
    kStopRun,        // N or Esc at the GEOS question
};

struct ItemOutcome {
    ItemStatus status = ItemStatus::kChecked;
    int problems = 0;
};

// Checks one file: report head, the checker, the commit of its repairs, the
// closing line.
ItemOutcome check_item(files::FileTable& table, const std::string& path, CheckRun& run,
                       ReportWriter& report, CheckPrompter& prompter);

struct RunOutcome {
    int problems = 0;
    int could_not_check = 0;
    bool cancelled = false;
};

// The loop over the items, each with its log when logging is on; ends with
// the "Press any key" text.
RunOutcome check_images(files::FileTable& table, const std::vector<std::string>& paths,
                        CheckRun& run, CheckPrompter& prompter);

// --- the checkers of the other kinds, on a copy of the file in memory ---

struct OtherCheck {
    int problems = 0;
    bool invalid = false;  // could not be checked
    bool cancelled = false;
};

struct OtherCheckInput {
    files::FileTable& table;
    const std::string& path;
    formats::ImageIo& io;
    bool scan_only;
    formats::CheckReport& report;
    CheckPrompter& prompter;
};

OtherCheck check_t64(OtherCheckInput& in);
OtherCheck check_zipcode(OtherCheckInput& in);
OtherCheck check_sixzip(OtherCheckInput& in);
OtherCheck check_crt(OtherCheckInput& in);
OtherCheck check_g64(OtherCheckInput& in);
OtherCheck check_f64(OtherCheckInput& in);

}  // namespace vellum::ops
