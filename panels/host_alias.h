// How host names are shown: through UTF-8 -> CP437 with one replacement glyph
// per character CP437 lacks, cut with the marker "~" when a column is too
// narrow, and as an 8.3 alias where the column is the classic 8+3 one (the
// first characters of the name, "~" and a number unique within the
// directory, then the extension cut to three). Only the display uses them;
// everything else works on the whole name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"

namespace vellum::panels {

inline constexpr int kShortBaseWidth = 8;
inline constexpr int kShortExtWidth = 3;
inline constexpr char kCutMarker = '~';
// CP437 small square: a character of a host name that CP437 cannot show, or
// a byte that is not UTF-8.
inline constexpr char kReplacementGlyph = static_cast<char>(platform::kCp437Replacement);

// A host name (UTF-8 bytes) as CP437, one cell per character, as a host name
// field shows it.
std::string host_name_cp437(std::string_view utf8);

struct ShortName {
    std::string base;  // CP437
    std::string ext;
};

// The aliases of one directory's names that need one, by whole name, built
// on first use. Copies share them, built or not, until one is cleared: two
// panels on one listing work them out once.
struct AliasTable {
    struct Built {
        bool built = false;
        std::unordered_map<std::string, ShortName> by_name;
    };
    std::shared_ptr<Built> shared = std::make_shared<Built>();
    void clear() {
        if (shared == nullptr || shared->built || shared.use_count() > 1) {
            shared = std::make_shared<Built>();
        }
    }
};

// Builds the aliases of every name of `names` (UTF-8 whole names of one
// directory) that does not fit 8+3.
AliasTable build_alias_table(const std::vector<std::string>& names);

// The short name of `name`, one of the directory's `names`, from `table`
// (built on first use). A name that fits is given as it is.
ShortName host_short_name(const std::vector<std::string>& names, const std::string& name,
                          AliasTable& table);
// The same for `names[index]`; an index past the end gives an empty name.
ShortName host_short_name(const std::vector<std::string>& names, size_t index);

// A base shown in a Name column `width` wide: a short base as it is; in a
// column wider than 8 as much of the whole base as fits, a cut marked "~".
std::string base_for_column(std::string_view whole_base, const ShortName& short_name, int width);

// A text cut to `width` cells, the last one the marker when it had to be cut.
std::string cut_with_marker(std::string_view text, int width);

}  // namespace vellum::panels
