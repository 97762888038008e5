#include "panels/wildcard.h"

#include "panels/panel.h"

namespace vellum::panels {
namespace {

bool same_char(char a, char b, bool fold) {
    return fold ? fold_lower(a) == fold_lower(b) : a == b;
}

// One part against one pattern part; "*" ends the comparison with a match.
bool match_part(std::string_view name, std::string_view pattern, bool fold) {
    std::size_t i = 0;
    for (; i < pattern.size(); ++i) {
        const char p = pattern[i];
        if (p == '*') {
            return true;
        }
        if (i >= name.size()) {
            return false;
        }
        if (p != '?' && !same_char(name[i], p, fold)) {
            return false;
        }
    }
    return i == name.size();
}

}  // namespace

bool match_wildcard(std::string_view name, std::string_view pattern, MatchMode mode) {
    if (name.empty() || pattern.empty()) {
        return false;
    }
    if (mode == MatchMode::kContainer) {
        return match_part(name, pattern, false);
    }
    const NameParts n = split_host_name(name);
    std::string_view p_base = pattern;
    std::string_view p_ext;
    bool p_dot = false;
    if (pattern == "*") {
        p_ext = "*";
        p_dot = true;
    } else {
        const std::size_t dot = pattern.rfind('.');
        if (dot != std::string_view::npos) {
            p_base = pattern.substr(0, dot);
            p_ext = pattern.substr(dot + 1);
            p_dot = true;
        }
    }
    if (!match_part(n.base, p_base, true)) {
        return false;
    }
    if (p_dot && (p_ext.empty() || p_ext == "*") && n.extension.empty()) {
        return true;
    }
    if (p_dot && p_ext.empty()) {
        return false;  // "name." matches only names without an extension
    }
    return match_part(n.extension, p_ext, true);
}

bool match_any_pattern(std::string_view name, std::string_view patterns, MatchMode mode) {
    std::size_t pos = 0;
    while (pos < patterns.size()) {
        while (pos < patterns.size() && patterns[pos] == ' ') {
            ++pos;
        }
        std::size_t end = patterns.find(' ', pos);
        if (end == std::string_view::npos) {
            end = patterns.size();
        }
        if (end > pos && match_wildcard(name, patterns.substr(pos, end - pos), mode)) {
            return true;
        }
        pos = end;
    }
    return false;
}

}  // namespace vellum::panels
