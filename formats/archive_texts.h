#pragma once
// The texts of the archive listings and ARC decoding, for the callers to
// show: the readers return codes and say nothing.
#include <string>
#include <string_view>
#include <vector>

#include "formats/archives.h"
#include "formats/result.h"

namespace vellum::formats {

// The boxes of a listing in the order they came: the cut at 799 entries (in
// the kind's own words), then the ARC members of undefined methods left out.
// That second one is told once per archive shown: not when `methods_told` is
// set, which it sets when it tells it.
std::vector<Message> archive_listing_messages(const ArchiveListResult& result, bool& methods_told);

// The texts of an ARC decoding error for the member `name`.
std::vector<std::string> arc_error_text(ArcError error, std::string_view name);

}  // namespace vellum::formats
