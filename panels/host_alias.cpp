/*
 * Turns host names into what panels show: CP437 cells, text cut with a marker, and 8+3 short
 * names. build_alias_table groups every name too long for 8+3 by its first six base characters and
 * its cut extension. It then numbers each group in name order, skipping any number whose alias a
 * real short name of the directory already holds. host_short_name returns fitting names unchanged
 * and builds the table on first use into the shared part of an AliasTable, so every copy sees one
 * build.
 */
#include "panels/host_alias.h"

#include <algorithm>
#include <unordered_map>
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

// Example: base LONGFILENAME with number 1 gives LONGFI~1; with 10 the tail is three long, so it
// gives LONGF~10.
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
    return platform::utf8_to_cp437_cells(utf8);
}

AliasTable build_alias_table(const std::vector<std::string>& names) {
    AliasTable table;
    AliasTable::Built& built = *table.shared;
    built.built = true;
    // Each family's members, and the short names real names hold.
    std::unordered_map<std::string, std::vector<std::size_t>> families;
    std::unordered_set<std::string> taken;
    std::vector<Split> splits(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        splits[i] = split_cp437(names[i]);
        const Split& s = splits[i];
        if (fits(s)) {
            // Real 8+3 names are stored upper-cased, so an alias that matches one in any case is
            // skipped.
            taken.insert(files::upper(s.base) + "." + files::upper(s.ext));
        } else if (!names[i].empty()) {
            families[family(s)].push_back(i);
        }
    }
    built.by_name.reserve(names.size());
    for (auto& [key, members] : families) {
        // Numbered in name order.
        std::sort(members.begin(), members.end(),
                  [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
        // Numbering restarts for each family. Documentation.txt and Documents2019.txt share
        // DOCUME.TXT and get Docume~1 and Docume~2; a real DOCUME~1.TXT would push them to ~2 and
        // ~3.
        int number = 0;
        for (const std::size_t i : members) {
            // The next number whose alias no real short name holds.
            const std::string ext = cut_ext(splits[i].ext);
            const std::string ext_key = "." + files::upper(ext);
            std::string alias;
            do {
                alias = alias_base(splits[i].base, ++number);
            } while (taken.count(files::upper(alias) + ext_key) != 0);
            built.by_name.emplace(names[i], ShortName{std::move(alias), ext});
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
    if (table.shared == nullptr) {
        table.shared = std::make_shared<AliasTable::Built>();
    }
    if (!table.shared->built) {
        // Built into the shared part, so that every copy has it.
        *table.shared = std::move(*build_alias_table(names).shared);
    }
    const auto found = table.shared->by_name.find(name);
    if (found != table.shared->by_name.end()) {
        return found->second;
    }
    // A name missing from names gets the ~1 alias it would have on its own.
    return {alias_base(own.base, 1), cut_ext(own.ext)};
}

ShortName host_short_name(const std::vector<std::string>& names, size_t index) {
    if (index >= names.size()) {
        return {};
    }
    // A fresh table on each call means the aliases of the whole directory are built every time.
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
    // Example: VERYLONGNAME at width 8 gives VERYLON~.
    return std::string(text.substr(0, static_cast<size_t>(width - 1))) + kCutMarker;
}

std::string base_for_column(std::string_view whole_base, const ShortName& short_name, int width) {
    // Columns up to 8 wide, and bases the short form already holds whole, show the short base.
    if (width <= kShortBaseWidth || whole_base.size() <= short_name.base.size()) {
        return short_name.base;
    }
    return cut_with_marker(whole_base, width);
}

}  // namespace vellum::panels
