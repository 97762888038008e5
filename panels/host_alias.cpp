#include "panels/host_alias.h"

#include <algorithm>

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
    return {platform::utf8_to_cp437(parts.base), platform::utf8_to_cp437(parts.extension)};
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

// Names that stand for the same alias family: the base's first six
// characters and the cut extension, without regard to case.
std::string family(const Split& s) {
    return files::upper(s.base.substr(0, std::min<size_t>(s.base.size(), kShortBaseWidth - 2))) +
           "." + files::upper(s.ext.substr(0, std::min<size_t>(s.ext.size(), kShortExtWidth)));
}

}  // namespace

ShortName host_short_name(const std::vector<std::string>& names, size_t index) {
    if (index >= names.size())
        return {};
    const Split own = split_cp437(names[index]);
    if (fits(own))
        return {own.base, own.ext};
    const std::string own_family = family(own);
    // The family's members in name order, and the short names already taken.
    std::vector<std::string> members;
    std::vector<std::string> taken;
    for (const std::string& name : names) {
        const Split s = split_cp437(name);
        if (fits(s))
            taken.push_back(files::upper(s.base) + "." + files::upper(s.ext));
        else if (family(s) == own_family)
            members.push_back(name);
    }
    std::sort(members.begin(), members.end());
    const std::string ext = own.ext.substr(0, std::min<size_t>(own.ext.size(), kShortExtWidth));
    int number = 0;
    for (const std::string& member : members) {
        // The next number whose alias no real short name holds.
        std::string alias;
        do {
            alias = alias_base(own.base, ++number);
        } while (std::find(taken.begin(), taken.end(),
                           files::upper(alias) + "." + files::upper(ext)) != taken.end());
        if (member == names[index])
            return {alias, ext};
    }
    return {alias_base(own.base, 1), ext};
}

std::string base_for_column(std::string_view whole_base, const ShortName& short_name, int width) {
    if (width <= kShortBaseWidth || whole_base.size() <= short_name.base.size())
        return short_name.base;
    if (static_cast<int>(whole_base.size()) <= width)
        return std::string(whole_base);
    return std::string(whole_base.substr(0, static_cast<size_t>(width - 1))) + "~";
}

}  // namespace vellum::panels
