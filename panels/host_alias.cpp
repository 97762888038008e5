#include "panels/host_alias.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "files/names.h"
#include "panels/panel.h"
#include "platform/cp437.h"

namespace vellum::panels {

namespace {

struct Split {
    std::string base;
    std::string ext;
};

Split split_cp437(std::string_view whole) {
    const NameParts parts = split_host_name(whole);
    return {host_name_cp437(parts.base), host_name_cp437(parts.extension)};
}

bool fits(const Split& s) {
    return s.base.size() <= kShortBaseWidth && s.ext.size() <= kShortExtWidth;
}

std::string alias_base(const std::string& base, int number) {
    const std::string tail = "~" + std::to_string(number);
    const size_t keep = kShortBaseWidth > static_cast<int>(tail.size())
                            ? static_cast<size_t>(kShortBaseWidth) - tail.size()
                            : 0;
    return base.substr(0, std::min(keep, base.size())) + tail;
}

std::string cut_ext(const std::string& ext) {
    return ext.substr(0, std::min<size_t>(ext.size(), kShortExtWidth));
}

// Names that stand for the same alias family: the base's first six
// characters and the cut extension, without regard to case.
std::string family(const Split& s) {
    return files::upper(s.base.substr(0, std::min<size_t>(s.base.size(), kShortBaseWidth - 2))) +
           "." + files::upper(cut_ext(s.ext));
}

}  // namespace

std::string host_name_cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t cp = 0;
        const int len = platform::decode_utf8(utf8, cp);
        if (len <= 0) {
            out.push_back(kReplacementGlyph);
            utf8.remove_prefix(len == 0 ? utf8.size() : 1);
            continue;
        }
        const std::uint8_t ch = platform::unicode_to_cp437(cp);
        out.push_back(ch == '?' && cp != U'?' ? kReplacementGlyph : static_cast<char>(ch));
        utf8.remove_prefix(static_cast<std::size_t>(len));
    }
    return out;
}

AliasTable build_alias_table(const std::vector<std::string>& names) {
    AliasTable table;
    table.built = true;
    // Each family's members in name order, and the short names real names hold.
    std::map<std::string, std::vector<std::pair<std::string, Split>>> families;
    std::unordered_set<std::string> taken;
    for (const std::string& name : names) {
        Split s = split_cp437(name);
        if (fits(s)) {
            taken.insert(files::upper(s.base) + "." + files::upper(s.ext));
        } else if (!name.empty()) {
            families[family(s)].emplace_back(name, std::move(s));
        }
    }
    for (auto& [key, members] : families) {
        std::sort(members.begin(), members.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        int number = 0;
        for (const auto& [name, split] : members) {
            // The next number whose alias no real short name holds.
            const std::string ext = cut_ext(split.ext);
            std::string alias;
            do {
                alias = alias_base(split.base, ++number);
            } while (taken.count(files::upper(alias) + "." + files::upper(ext)) != 0);
            table.by_name.emplace(name, ShortName{alias, ext});
        }
    }
    return table;
}

ShortName host_short_name(const std::vector<std::string>& names, const std::string& name,
                          AliasTable& table) {
    const Split own = split_cp437(name);
    if (fits(own)) {
        return {own.base, own.ext};
    }
    if (!table.built) {
        table = build_alias_table(names);
    }
    const auto found = table.by_name.find(name);
    if (found != table.by_name.end()) {
        return found->second;
    }
    return {alias_base(own.base, 1), cut_ext(own.ext)};
}

ShortName host_short_name(const std::vector<std::string>& names, size_t index) {
    if (index >= names.size()) {
        return {};
    }
    AliasTable table;
    return host_short_name(names, names[index], table);
}

std::string cut_with_marker(std::string_view text, int width) {
    if (width <= 0) {
        return {};
    }
    if (static_cast<int>(text.size()) <= width) {
        return std::string(text);
    }
    return std::string(text.substr(0, static_cast<size_t>(width - 1))) + kCutMarker;
}

std::string base_for_column(std::string_view whole_base, const ShortName& short_name, int width) {
    if (width <= kShortBaseWidth || whole_base.size() <= short_name.base.size()) {
        return short_name.base;
    }
    return cut_with_marker(whole_base, width);
}

}  // namespace vellum::panels
