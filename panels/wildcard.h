#pragma once
// Wildcard matching with the DOS rules: "*" matches everything from there on,
// "?" any one character; host names are matched base and extension apart.
#include <string_view>

namespace vellum::panels {

enum class MatchMode {
    kHost,       // base and extension apart, letters folded
    kHostUtf8,   // as kHost on a UTF-8 name: "?" stands for one UTF-8 character
    kContainer,  // the whole name, case-sensitive
};

// match wildcard: an empty name or pattern never matches.
bool match_wildcard(std::string_view name, std::string_view pattern, MatchMode mode);

// True when any of the space-separated patterns matches.
bool match_any_pattern(std::string_view name, std::string_view patterns, MatchMode mode);

}  // namespace vellum::panels
