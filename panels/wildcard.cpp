/*
 * Matches names against DOS-style patterns. match_any_pattern splits the pattern text at blanks
 * and tries each piece with match_wildcard, which compares container names whole and host names as
 * base and extension apart, each part through match_part.
 */
#include "panels/wildcard.h"

#include "panels/panel.h"
#include "platform/cp437.h"

namespace vellum::panels {
namespace {

bool same_char(char a, char b, bool fold) {
    return fold ? fold_lower(a) == fold_lower(b) : a == b;
}

// One part against one pattern part; "*" ends the comparison with a match.
bool match_part(std::string_view name, std::string_view pattern, bool fold, bool utf8) {
    std::size_t at = 0;
    for (const char p : pattern) {
        // Anything after a "*" is ignored: "A*B" matches "AX".
        if (p == '*') {
            return true;
        }
        if (at >= name.size()) {
            return false;
        }
        if (p == '?') {
            // "?" still needs a character; in UTF-8 mode it skips a whole multi-byte character.
            at += utf8 ? platform::utf8_character_size(name, at) : 1;
            continue;
        }
        if (!same_char(name[at], p, fold)) {
            return false;
        }
        ++at;
    }
    // Without a "*" the name must be used up: "AB" does not match "ABC".
    return at == name.size();
}

}  // namespace

bool match_wildcard(std::string_view name, std::string_view pattern, MatchMode mode) {
    if (name.empty() || pattern.empty()) {
        return false;
    }
    if (mode == MatchMode::kContainer) {
        return match_part(name, pattern, false, false);
    }
    const bool utf8 = mode == MatchMode::kHostUtf8;
    const NameParts n = split_host_name(name);
    std::string_view p_base = pattern;
    std::string_view p_ext;
    bool p_dot = false;
    // A lone "*" matches every host name, with or without an extension.
    if (pattern == "*") {
        p_ext = "*";
        p_dot = true;
    } else {
        // Split at the last dot; a pattern without a dot keeps an empty extension, so "A*" matches
        // "ab" but not "ab.txt".
        const std::size_t dot = pattern.rfind('.');
        if (dot != std::string_view::npos) {
            p_base = pattern.substr(0, dot);
            p_ext = pattern.substr(dot + 1);
            p_dot = true;
        }
    }
    if (!match_part(n.base, p_base, true, utf8)) {
        return false;
    }
    // A pattern ending in "." or ".*" accepts a name with no extension.
    if (p_dot && (p_ext.empty() || p_ext == "*") && n.extension.empty()) {
        return true;
    }
    if (p_dot && p_ext.empty()) {
        return false;  // "name." matches only names without an extension
    }
    return match_part(n.extension, p_ext, true, utf8);
}

bool match_any_pattern(std::string_view name, std::string_view patterns, MatchMode mode) {
    std::size_t pos = 0;
    while (pos < patterns.size()) {
        // Runs of blanks are skipped, and trailing blanks try nothing.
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
