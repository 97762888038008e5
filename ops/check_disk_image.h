#pragma once
// CheckDisk on one disk image (D64, X64, D71, D81): the link tables, the
// directory and file checks, the rebuilt BAM and its comparison, and the
// extended scan. It works on the bytes handed in; the caller keeps the
// original and commits the repaired copy once.
#include "formats/check_report.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "ops/check_prompter.h"

namespace vellum::ops {

// The CheckDisk settings of a run.
struct CheckSettings {
    bool log = false;
    bool overwrite_log = false;
    bool xlink_with_directory = false;  // off: runs into the directory track are separators
    bool clear_slack = false;
    bool extra_checks = false;  // the extended scan without asking
    bool find_deleted = true;
    bool find_lost_chains = true;
    bool zero_unused = false;
    bool compress_directory = false;
    bool repair = true;    // "Enable file repair"
    bool in_depth = true;  // scan mode: "in-depth" offers the extended scan, "basic" never
    bool continuous = false;
};

struct DiskCheckResult {
    bool cancelled = false;     // Esc, or a declined directory repair
    int problems = 0;           // findings, repaired or not
    bool write_failed = false;  // a repair could not be written to the copy
};

// Checks the image in `io`. The descriptor has its type and geometry set
// (prime_image_descriptor, set_image_geometry); its BAM is read here. In
// scan-only mode nothing is written.
DiskCheckResult check_disk_image(formats::ImageIo& io, formats::DiskImage& image,
                                 const CheckSettings& settings, const formats::DiskOptions& options,
                                 bool scan_only, formats::CheckReport& report,
                                 CheckPrompter& prompter);

}  // namespace vellum::ops
