// Short names for host entries whose name does not fit the DOS panel's Name
// and Ext columns: the first characters of the name, "~" and a number unique
// within the directory, then the extension cut to three. Only the display
// uses them; everything else works on the whole name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellum::panels {

inline constexpr int kShortBaseWidth = 8;
inline constexpr int kShortExtWidth = 3;

struct ShortName {
    std::string base;  // CP437
    std::string ext;
};

// The short name of `names[index]` (UTF-8 whole names of one directory).
// A name that fits is given as it is; an empty name gives an empty one.
ShortName host_short_name(const std::vector<std::string>& names, size_t index);

// A base shown in a Name column `width` wide: a short base as it is; in a
// column wider than 8 as much of the whole base as fits, a cut marked "~".
std::string base_for_column(std::string_view whole_base, const ShortName& short_name, int width);

}  // namespace vellum::panels
