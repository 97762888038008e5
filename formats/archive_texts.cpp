/*
 * Turns the codes of an archive listing and the errors of ARC decoding into message texts, picking
 * per container kind and per error which constant or builder from archive_messages.h applies.
 */
#include "formats/archive_texts.h"

#include "formats/archive_messages.h"
#include "formats/container_type.h"

namespace vellum::formats {
namespace {

// ARC and CPK have their own wording; every other kind, including a value that is no archive kind,
// gets the shared text.
const std::vector<std::string>& too_many_text(std::uint8_t kind) {
    switch (kind) {
        case kContainerArc:
            return kArcTooManyFilesText;
        case kContainerCpk:
            return kCpkTooManyFilesText;
        default:
            return kTooManyFilesText;
    }
}

}  // namespace

std::vector<Message> archive_listing_messages(const ArchiveListResult& result, bool& methods_told) {
    std::vector<Message> out;
    if (result.too_many) {
        out.push_back(Message{"", too_many_text(result.kind)});
    }
    // One result can produce both boxes, and the too-many box always comes first. The flag only
    // holds back the method box.
    if (result.undefined_methods > 0 && !methods_told) {
        methods_told = true;
        out.push_back(Message{"", arc_undefined_methods_text(result.undefined_methods)});
    }
    return out;
}

std::vector<std::string> arc_error_text(ArcError error, std::string_view name) {
    switch (error) {
        case ArcError::kNone:
            return {};
        case ArcError::kNoMemory:
            return {kArcNoMemoryText};
        case ArcError::kStackOverflow:
            return kArcStackOverflowText;
        case ArcError::kChecksum:
            return arc_checksum_error_text(name);
        // kBadHeader, kHuffman and kDamaged all land here and share the bad-header text.
        default:
            return {kArcBadHeaderText};
    }
}

}  // namespace vellum::formats
