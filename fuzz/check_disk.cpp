// CheckDisk on arbitrary images, scan-only and repairing: no hang, scan-only
// writes nothing, and after a repair a second check finds nothing.
// Input: one byte choosing the kind, then bytes laid over a blank image from
// the directory track on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "formats/check_report.h"
#include "formats/disk_image.h"
#include "formats/new_image.h"
#include "ops/check_disk_image.h"
#include "ops/check_prompter.h"

using namespace vellum;

namespace {

// Accepts every report line and returns true each time, so the report never asks the check to
// stop.
class Silent final : public formats::CheckReport {
  public:
    bool line(std::string_view) override { return true; }
};

// Says yes to every repair question and drops messages and progress; the extended-DOS question
// gets 0 along with the question's own auto_detect value.
class YesToAll final : public ops::CheckPrompter {
  public:
    void message(std::string_view, const std::vector<std::string>&) override {}
    bool ask(std::string_view, const std::vector<std::string>&, bool) override { return true; }
    formats::QuestionAnswer ask_yes_no_cancel(std::string_view, const std::vector<std::string>&,
                                              bool) override {
        return formats::QuestionAnswer::kYes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    formats::ExtendedDosAnswer ask_extended_dos(const formats::ExtendedDosQuestion& q) override {
        return formats::ExtendedDosAnswer{0, q.auto_detect};
    }
};

struct Kind {
    formats::NewImageKind kind;
    std::uint8_t type;
};
// Indexed by the first input byte modulo 3, so any byte picks a kind; for example 4 % 3 = 1 picks
// D71.
constexpr Kind kKinds[] = {{formats::NewImageKind::kD64, formats::kContainerD64},
                           {formats::NewImageKind::kD71, formats::kContainerD71},
                           {formats::NewImageKind::kD81, formats::kContainerD81}};

// A scan-only run opens the memory image without write access and aborts if the bytes changed.
// Afterwards bytes takes the image's contents, so a repairing run hands its result back to the
// caller.
ops::DiskCheckResult check(std::vector<std::uint8_t>& bytes, std::uint8_t type, bool scan_only) {
    formats::MemoryImage io(bytes, !scan_only);
    formats::DiskImage image;
    formats::set_image_geometry(image, type);
    ops::CheckSettings settings;
    settings.xlink_with_directory = true;
    settings.extra_checks = true;
    settings.compress_directory = true;
    Silent report;
    YesToAll prompter;
    const ops::DiskCheckResult result = ops::check_disk_image(
        io, image, settings, formats::DiskOptions{}, scan_only, report, prompter);
    // Checked before the copy-back on the next line, which would otherwise hide any change.
    if (scan_only && io.bytes() != bytes) {
        std::abort();
    }
    bytes = io.bytes();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const Kind& kind = kKinds[data[0] % std::size(kKinds)];
    formats::NewImageSettings settings;
    settings.kind = kind.kind;
    std::vector<std::uint8_t> bytes = formats::build_new_image(settings);
    formats::DiskImage geometry;
    formats::set_image_geometry(geometry, kind.type);
    // Byte offset of sector 0 on the directory track, where the input starts landing.
    const std::uint64_t from = formats::sector_position(geometry, geometry.directory_track, 0);
    for (std::size_t i = 1; i < size; ++i) {
        // The modulo wraps input that runs past the image end back to its start, so the image
        // never grows. The first input byte picked the kind, hence i - 1.
        bytes[(from + i - 1) % bytes.size()] = data[i];
    }
    // First a scan-only pass, which must leave the bytes alone. Then a repairing pass that changes
    // bytes in place.
    check(bytes, kind.type, true);
    check(bytes, kind.type, false);
    std::vector<std::uint8_t> repaired = bytes;
    // A fresh scan of a copy of the repaired image must report no problems.
    if (check(repaired, kind.type, true).problems != 0) {
        std::abort();
    }
    return 0;
}
