/*
 * Turns a directory of help page sources plus an INDEX file into one packed help file.
 * compile_help_directory reads the files, convert_help_source turns UTF-8 text into CP437 lines
 * with markup pairs, and parse_help_index reads the INDEX rows. build_help_file checks every page
 * and row, gathers every string the file will hold, and lets choose_words pick a dictionary by
 * greedy merging. WordMatcher then compresses each string into literals, byte runs and two-byte
 * word references. The file is laid out with little-endian numbers and three-byte absolute
 * offsets, and is optionally XOR-scrambled.
 */
#include "tools/help_build.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "platform/cp437.h"

namespace vellum::tools {

namespace {

// A division sign directly followed by an ASCII letter in UTF-8 source stands for a markup pair;
// anywhere else it is converted like any other character.
constexpr char32_t kDivisionSign = 0x00F7;
// Offsets are stored in three bytes, so the end of the whole file must not lie past this position.
constexpr uint32_t kLargestOffset = 0xFFFFFE;  // 0xFFFFFF marks "no pages"
// Cap for the dictionary plus kWordTableBytes and for the index title pool; the dictionary size is
// written in two bytes.
constexpr size_t kPoolLimit = 0xFFFF;
// A run is shorter than its bytes from 4 on.
constexpr size_t kShortestRun = 4;
// A word reference takes two bytes, so only words of three or more bytes can save anything.
constexpr size_t kShortestWord = 3;

// Matches case-insensitively: the letter is upper-cased before the lookup in
// ui::kHelpMarkupLetters.
bool is_markup_letter(char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ui::kHelpMarkupLetters.find(u) != std::string_view::npos;
}

bool is_ascii_letter(char32_t cp) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
}

// Walks the bytes one decoded character at a time; a zero or negative count from
// platform::decode_utf8 means no character can be read at that point.
bool valid_utf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        const int n = platform::decode_utf8(bytes.substr(i), cp);
        if (n <= 0) {
            return false;
        }
        i += static_cast<size_t>(n);
    }
    return true;
}

// Lines ended by LF or CR LF.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines = ui::split_help_lines(text, '\n');
    for (std::string& line : lines) {
        // Only one trailing CR is removed, so a lone CR inside a line stays in it.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
    return lines;
}

// Appends value low byte first; with bytes = 3, 0x012345 becomes 45 23 01, and bits above that
// width are dropped.
void put_number(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// Same little-endian layout as put_number, but overwrites bytes already reserved at `at`; the
// caller must have sized out to hold them.
void set_number(std::vector<uint8_t>& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Longest-match lookup of the dictionary words by their first two bytes.
class WordMatcher {
  public:
    // Only words of kShortestWord bytes or more are indexed. Each list is sorted longest first,
    // and the sort is stable so equal lengths keep dictionary order. words_ is held by reference,
    // so the vector must outlive the matcher.
    explicit WordMatcher(const std::vector<std::string>& words) : words_(words) {
        for (size_t i = 0; i < words.size(); ++i) {
            if (words[i].size() >= kShortestWord) {
                by_start_[key(words[i], 0)].push_back(static_cast<int>(i));
            }
        }
        for (auto& [k, list] : by_start_) {
            std::stable_sort(list.begin(), list.end(), [&words](int a, int b) {
                return words[static_cast<size_t>(a)].size() > words[static_cast<size_t>(b)].size();
            });
        }
    }

    // Calls `use` with every word below `limit` that the text holds at `at`.
    template <typename Use>
    void for_each_match(std::string_view text, size_t at, int limit, Use use) const {
        // The text must hold at least kShortestWord bytes here, which also keeps key() from
        // reading past its end.
        if (at + kShortestWord > text.size()) {
            return;
        }
        const auto it = by_start_.find(key(text, at));
        if (it == by_start_.end()) {
            return;
        }
        for (int i : it->second) {
            const std::string& w = words_[static_cast<size_t>(i)];
            // The limit lets a word be encoded only with words before it, so the dictionary can be
            // expanded in order.
            if (i < limit && text.compare(at, w.size(), w) == 0) {
                use(i);
            }
        }
    }

    // The shortest encoding: from the end of the text back, each position
    // takes the cheapest of a literal, a run or a word starting there.
    std::string compress(std::string_view text, int limit) const {
        const size_t n = text.size();
        // best[at] is the fewest bytes that encode the text from at to its end; best[n] is zero.
        std::vector<size_t> best(n + 1, 0);
        std::vector<int> step(n + 1, 0);  // > 0 run length, < 0 -(word + 1), 0 literal
        for (size_t at = n; at-- > 0;) {
            const auto b = static_cast<uint8_t>(text[at]);
            // A literal takes one byte, or two when it falls in the range kRunLead..kWordLeadLast
            // used for codes, because it is then followed by a 0x01 marker.
            best[at] = best[at + 1] + (b >= ui::kRunLead && b <= ui::kWordLeadLast ? 2 : 1);
            step[at] = 0;
            size_t run = 1;
            // The count is stored in one byte, so a run stops at 255 copies.
            while (at + run < n && text[at + run] == text[at] && run < 255) {
                ++run;
            }
            // A run costs three bytes: lead, count and the byte. For example, eight blanks take 3
            // bytes instead of 8. Strict comparisons keep the earlier choice on ties.
            if (run >= kShortestRun && best[at + run] + 3 < best[at]) {
                best[at] = best[at + run] + 3;
                step[at] = static_cast<int>(run);
            }
            for_each_match(text, at, limit, [&](int w) {
                const size_t end = at + words_[static_cast<size_t>(w)].size();
                // A reference costs two bytes; with lists longest first and a strict test, the
                // longest word wins among equal totals.
                if (best[end] + 2 < best[at]) {
                    best[at] = best[end] + 2;
                    step[at] = -(w + 1);
                }
            });
        }
        std::string out;
        // Second pass replays the chosen steps from the front.
        for (size_t at = 0; at < n;) {
            const char c = text[at];
            if (step[at] > 0) {
                out += static_cast<char>(ui::kRunLead);
                out += static_cast<char>(step[at]);
                out += c;
                at += static_cast<size_t>(step[at]);
            } else if (step[at] < 0) {
                const int w = -step[at] - 1;
                // Word index w becomes a lead byte kWordLeadFirst + w / kWordsPerLead and a second
                // byte 2 + w % kWordsPerLead. Starting the second byte at 2 keeps it clear of the
                // 0 that ends a string and the 1 that marks an escaped literal.
                out += static_cast<char>(ui::kWordLeadFirst + w / ui::kWordsPerLead);
                out += static_cast<char>(2 + w % ui::kWordsPerLead);
                at += words_[static_cast<size_t>(w)].size();
            } else {
                const auto b = static_cast<uint8_t>(c);
                out += c;
                if (b >= ui::kRunLead && b <= ui::kWordLeadLast) {
                    out += '\x01';
                }
                ++at;
            }
        }
        return out;
    }

  private:
    // Big-endian pair of the first two bytes; callers ensure at + 1 is inside the text.
    static uint16_t key(std::string_view text, size_t at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(text[at]) << 8 |
                                     static_cast<uint8_t>(text[at + 1]));
    }

    const std::vector<std::string>& words_;
    std::unordered_map<uint16_t, std::vector<int>> by_start_;
};

// The dictionary, chosen by merging: the text starts as words (with their
// following blank) and single characters; each round either makes a frequent
// word a dictionary word or joins the most profitable neighbouring pair into
// a new one (built from its parts, so a word may use earlier words), until
// nothing saves bytes or the dictionary is full.
std::vector<std::string> choose_words(const std::vector<std::string>& texts) {
    // Units are strings. unit_text holds each distinct one, unit_of maps text back to its index,
    // and in_dictionary marks those chosen. unit() adds a string only the first time it is seen.
    std::vector<std::string> unit_text;
    std::vector<bool> in_dictionary;
    std::unordered_map<std::string, int> unit_of;
    const auto unit = [&](const std::string& t) {
        const auto [it, added] = unit_of.emplace(t, static_cast<int>(unit_text.size()));
        if (added) {
            unit_text.push_back(t);
            in_dictionary.push_back(false);
        }
        return it->second;
    };
    std::vector<std::vector<int>> seqs;
    for (const std::string& t : texts) {
        std::vector<int> seq;
        for (size_t i = 0; i < t.size();) {
            size_t end = i;
            // A run of letters plus one following blank forms one unit, and any other byte is a
            // unit on its own; "Press F1." gives "Press ", "F", "1" and ".".
            while (end < t.size() && std::isalpha(static_cast<unsigned char>(t[end]))) {
                ++end;
            }
            if (end == i) {
                end = i + 1;
            } else if (end < t.size() && t[end] == ' ') {
                ++end;
            }
            seq.push_back(unit(t.substr(i, end - i)));
            i = end;
        }
        seqs.push_back(std::move(seq));
    }
    // Bytes one use of a unit takes in the compressed text.
    const auto cost = [&](int u) {
        // A dictionary unit takes a two-byte reference; any other takes its own length.
        return in_dictionary[static_cast<size_t>(u)]
                   ? 2L
                   : static_cast<long>(unit_text[static_cast<size_t>(u)].size());
    };
    std::vector<int> chosen;
    size_t dictionary_bytes = 0;
    std::unordered_map<uint64_t, long> pairs;
    std::vector<long> singles;
    // Each round recounts, from the current sequences, how often each unit and each adjacent pair
    // occurs; a pair is keyed by a << 32 | b.
    while (static_cast<int>(chosen.size()) < ui::kMaxHelpWords) {
        pairs.clear();
        singles.assign(unit_text.size(), 0);
        for (const std::vector<int>& seq : seqs) {
            for (size_t i = 0; i < seq.size(); ++i) {
                ++singles[static_cast<size_t>(seq[i])];
                if (i + 1 < seq.size()) {
                    ++pairs[static_cast<uint64_t>(seq[i]) << 32 |
                            static_cast<uint32_t>(seq[i + 1])];
                }
            }
        }
        // Candidates: a unit to make a word (pair 0 and b = -1) or a pair.
        struct Candidate {
            long gain;
            int a;
            int b;
        };
        std::vector<Candidate> candidates;
        for (size_t u = 0; u < singles.size(); ++u) {
            const long len = static_cast<long>(unit_text[u].size());
            if (in_dictionary[u] || len < 3) {
                continue;
            }
            // Making a unit a word saves len - 2 bytes per use and costs len + 1 dictionary bytes
            // (text and terminator); a 6-byte unit used 5 times gains 5*4 - 7 = 13.
            const long gain = singles[u] * (len - 2) - (len + 1);
            if (gain > 0) {
                candidates.push_back(Candidate{gain, static_cast<int>(u), -1});
            }
        }
        for (const auto& [key, count] : pairs) {
            const int a = static_cast<int>(key >> 32);
            const int b = static_cast<int>(key & 0xFFFFFFFF);
            const size_t len =
                unit_text[static_cast<size_t>(a)].size() + unit_text[static_cast<size_t>(b)].size();
            const long parts = cost(a) + cost(b);
            // A merged word is stored built from its parts, so both its uses and its entry are
            // priced by the parts' costs. For example, two chosen words (parts 4) side by side 10
            // times gain 10*2 - 5 = 15. Its plain text must also fit one help line.
            const long gain = count * (parts - 2) - (parts + 1);
            if (len <= ui::kMaxHelpLineBytes && gain > 0) {
                candidates.push_back(Candidate{gain, a, b});
            }
        }
        if (candidates.empty()) {
            break;
        }
        // Ties break on unit indices, so the order, and with it the dictionary, does not depend on
        // hash map iteration order.
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
            return x.gain != y.gain ? x.gain > y.gain : (x.a != y.a ? x.a < y.a : x.b < y.b);
        });
        // Several choices a round, as long as they touch different units and
        // save at least half as much as the best.
        std::vector<bool> touched(unit_text.size(), false);
        const long floor = candidates.front().gain / 2;
        bool full = false;
        for (const Candidate& c : candidates) {
            if (c.gain < floor || static_cast<int>(chosen.size()) >= ui::kMaxHelpWords) {
                break;
            }
            // Counts go stale once a unit changes, so a candidate sharing a unit with one already
            // taken this round waits for the next round.
            if (touched[static_cast<size_t>(c.a)] ||
                (c.b >= 0 && touched[static_cast<size_t>(c.b)])) {
                continue;
            }
            touched[static_cast<size_t>(c.a)] = true;
            if (c.b >= 0) {
                touched[static_cast<size_t>(c.b)] = true;
            }
            int added = c.a;
            if (c.b >= 0) {
                added =
                    unit(unit_text[static_cast<size_t>(c.a)] + unit_text[static_cast<size_t>(c.b)]);
                touched.resize(unit_text.size(), true);
                // Each occurrence of a then b is replaced by the merged unit, left to right
                // without overlap; a a a becomes (aa) a.
                for (std::vector<int>& seq : seqs) {
                    size_t out = 0;
                    for (size_t i = 0; i < seq.size(); ++i) {
                        if (i + 1 < seq.size() && seq[i] == c.a && seq[i + 1] == c.b) {
                            seq[out++] = added;
                            ++i;
                        } else {
                            seq[out++] = seq[i];
                        }
                    }
                    seq.resize(out);
                }
            }
            const size_t size = unit_text[static_cast<size_t>(added)].size() + 1;
            // The merged text may already be a chosen unit; then only the sequences change.
            if (in_dictionary[static_cast<size_t>(added)]) {
                continue;
            }
            // Stops all merging once the dictionary with its word table would pass kPoolLimit
            // bytes.
            if (ui::kWordTableBytes + dictionary_bytes + size > kPoolLimit) {
                full = true;
                break;
            }
            in_dictionary[static_cast<size_t>(added)] = true;
            dictionary_bytes += size;
            chosen.push_back(added);
        }
        if (full) {
            break;
        }
    }
    // Words keep the order they were chosen in, which is the index their references use.
    std::vector<std::string> words;
    for (int u : chosen) {
        words.push_back(unit_text[static_cast<size_t>(u)]);
    }
    return words;
}

// Default page file name, such as T007_012.TOP for topic 7 page 12; used in messages when a page
// has no name.
std::string page_name(int topic, int page) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "T%03d_%03d.TOP", topic, page);
    return buf;
}

// Cells the title row needs: the title, " (ttt/ppp)", a blank and the key text.
size_t title_row_cells(const ui::HelpPageSource& s, int topic, int page) {
    const std::string numbers = " (" + std::to_string(topic) + "/" + std::to_string(page) + ")";
    // Markup pairs take no cell. For topic 3, page 12 with a 10-cell title and 6-cell key text,
    // the row needs 7 + 1 + 10 + 6 = 24 cells.
    size_t cells = numbers.size() + (s.fkey.empty() ? 0 : 1);
    for (const std::string* t : {&s.title, &s.fkey}) {
        for (size_t i = 0; i < t->size(); ++i) {
            if ((*t)[i] == ui::kHelpMarkup) {
                ++i;
                continue;
            }
            ++cells;
        }
    }
    return cells;
}

}  // namespace

// Source that is not valid UTF-8 is split into lines byte for byte with no conversion or checks
// here. Valid UTF-8 is converted character by character to CP437, with markup pairs.
bool convert_help_source(std::string_view bytes, std::vector<std::string>& lines,
                         std::string& error) {
    lines.clear();
    if (!valid_utf8(bytes)) {
        lines = split_lines(bytes);
        return true;
    }
    std::string text;
    int line_number = 1;
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        // valid_utf8 has passed, so each decode advances by at least one byte.
        i += static_cast<size_t>(platform::decode_utf8(bytes.substr(i), cp));
        if (cp == '\n') {
            ++line_number;
            text += '\n';
            continue;
        }
        if (cp == '\r') {
            text += '\r';
            continue;
        }
        // The letter is kept as written; only its case-insensitive match against the markup
        // letters is checked.
        if (cp == kDivisionSign && i < bytes.size() && is_ascii_letter(bytes[i])) {
            if (!is_markup_letter(bytes[i])) {
                error = "line " + std::to_string(line_number) + ": unknown markup letter '" +
                        std::string(1, bytes[i]) + "'";
                return false;
            }
            text += ui::kHelpMarkup;
            text += bytes[i++];
            continue;
        }
        const uint8_t c = platform::unicode_to_cp437(cp);
        // Control characters other than LF and CR are refused, and a '?' returned for anything but
        // '?' itself is taken as no CP437 form.
        if (cp < 0x20 || (c == '?' && cp != '?')) {
            char buf[80];
            std::snprintf(buf, sizeof buf, "line %d: U+%04X has no CP437 form", line_number,
                          static_cast<unsigned>(cp));
            error = buf;
            return false;
        }
        text += static_cast<char>(c);
    }
    lines = split_lines(text);
    return true;
}

// Limits bytes to kMaxHelpLineBytes and visible cells to kHelpLineCells; a markup pair takes two
// bytes but no cell. NUL is refused because each string in the file ends with a 0 byte.
bool check_help_line(std::string_view line, std::string& error) {
    if (line.size() > ui::kMaxHelpLineBytes) {
        error = "line longer than " + std::to_string(ui::kMaxHelpLineBytes) + " bytes";
        return false;
    }
    int cells = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ui::kHelpMarkup) {
            if (i + 1 >= line.size() || !is_markup_letter(line[i + 1])) {
                error = "unknown markup letter";
                return false;
            }
            ++i;
            continue;
        }
        if (line[i] == '\0') {
            error = "NUL byte in a line";
            return false;
        }
        ++cells;
    }
    if (cells > ui::kHelpLineCells) {
        error = "line wider than " + std::to_string(ui::kHelpLineCells) + " cells";
        return false;
    }
    return true;
}

// Accepts names like T012_003.TOP, with the T and the extension in any case. False means the name
// is not a page and the caller skips it. Numbers over 255 still return true but set error, so the
// file is reported instead of skipped.
bool parse_help_source_name(std::string_view name, int& topic, int& page, std::string& error) {
    if (name.size() != 12 || name[4] != '_' || name[8] != '.') {
        return false;
    }
    std::string ext(name.substr(9));
    for (char& c : ext) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (ext != "TOP" || std::toupper(static_cast<unsigned char>(name[0])) != 'T') {
        return false;
    }
    for (size_t i : {1u, 2u, 3u, 5u, 6u, 7u}) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    topic = std::stoi(std::string(name.substr(1, 3)));
    page = std::stoi(std::string(name.substr(5, 3)));
    if (topic > 255 || page > 255) {
        error = std::string(name) + ": number over 255";
    }
    return true;
}

// Each line holds topic/page, or just topic for page 0, then optional words that must all be
// heading. Text after # is ignored and blank lines are skipped. "7/2 heading # intro" gives topic
// 7, page 2, heading.
bool parse_help_index(std::string_view text, std::vector<HelpIndexRow>& rows, std::string& error) {
    rows.clear();
    int line_number = 0;
    for (const std::string& raw : split_lines(text)) {
        ++line_number;
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream in(line);
        std::string where;
        if (!(in >> where)) {
            continue;
        }
        HelpIndexRow row;
        const size_t slash = where.find('/');
        const std::string topic = where.substr(0, slash);
        const std::string page = slash == std::string::npos ? "0" : where.substr(slash + 1);
        const auto number = [](const std::string& s, int& v) {
            // At most five digits keeps std::stoi in range before the 255 check.
            if (s.empty() || s.size() > 5 ||
                !std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(c); })) {
                return false;
            }
            v = std::stoi(s);
            return true;
        };
        if (!number(topic, row.topic) || !number(page, row.page)) {
            error = "INDEX line " + std::to_string(line_number) + ": not topic/page";
            return false;
        }
        if (row.topic > 255 || row.page > 255) {
            error = "INDEX line " + std::to_string(line_number) + ": number over 255";
            return false;
        }
        std::string word;
        while (in >> word) {
            if (word != "heading") {
                error = "INDEX line " + std::to_string(line_number) + ": unknown word " + word;
                return false;
            }
            row.heading = true;
        }
        rows.push_back(row);
    }
    return true;
}

std::string compress_help_string(std::string_view text, const std::vector<std::string>& words,
                                 int word_limit) {
    return WordMatcher(words).compress(text, word_limit);
}

bool build_help_file(const std::vector<HelpSourcePage>& pages,
                     const std::vector<HelpIndexRow>& rows, const HelpBuildOptions& options,
                     HelpBuildResult& out) {
    // out is reset first, so nothing from an earlier call remains.
    out = HelpBuildResult{};
    std::map<std::pair<int, int>, const HelpSourcePage*> by_place;
    for (const HelpSourcePage& p : pages) {
        const std::string name = p.name.empty() ? page_name(p.topic, p.page) : p.name;
        if (p.topic < 0 || p.topic > 255 || p.page < 0 || p.page > 255) {
            out.error = name + ": number over 255";
            return false;
        }
        if (!p.source.has_title) {
            out.error = name + ": no <title>";
            return false;
        }
        // Pages are keyed by (topic, page); a second page at the same place is refused.
        if (!by_place.emplace(std::make_pair(p.topic, p.page), &p).second) {
            out.error = name + ": page given twice";
            return false;
        }
        std::string why;
        if (!check_help_line(p.source.title, why) || !check_help_line(p.source.fkey, why)) {
            out.error = name + ": title or key text: " + why;
            return false;
        }
        if (title_row_cells(p.source, p.topic, p.page) > ui::kHelpLineCells) {
            out.error = name + ": title and key text do not fit one row";
            return false;
        }
        for (size_t i = 0; i < p.source.body.size(); ++i) {
            if (!check_help_line(p.source.body[i], why)) {
                out.error = name + ": body line " + std::to_string(i + 1) + ": " + why;
                return false;
            }
        }
    }
    std::map<std::pair<int, int>, bool> listed;
    // Each INDEX row must name a given page, and each page must appear in INDEX.
    for (const HelpIndexRow& r : rows) {
        if (by_place.find({r.topic, r.page}) == by_place.end()) {
            out.error = "INDEX row " + std::to_string(r.topic) + "/" + std::to_string(r.page) +
                        " has no page";
            return false;
        }
        listed[{r.topic, r.page}] = true;
    }
    for (const auto& [place, p] : by_place) {
        if (!listed.count(place)) {
            out.error =
                (p->name.empty() ? page_name(p->topic, p->page) : p->name) + ": not in INDEX";
            return false;
        }
    }

    // Every string the file holds, as expanded.
    std::vector<std::string> texts;
    // An index title appears once for each INDEX row naming it. Each page adds its key text, its
    // body lines and the empty string that ends it, so words are chosen by how often strings
    // really occur.
    for (const HelpIndexRow& r : rows) {
        texts.push_back(by_place[{r.topic, r.page}]->source.title);
    }
    for (const auto& [place, p] : by_place) {
        texts.push_back(p->source.fkey);
        for (const std::string& l : p->source.body) {
            texts.push_back(l);
        }
        texts.push_back("");
    }
    for (const std::string& t : texts) {
        // Each string counts one extra byte for its terminating 0.
        out.expanded_bytes += t.size() + 1;
    }
    const std::vector<std::string> words = choose_words(texts);
    out.words = static_cast<int>(words.size());
    const WordMatcher matcher(words);
    const int all = static_cast<int>(words.size());

    std::vector<uint8_t> body;
    const auto put_string = [&body](const std::string& compressed) {
        body.insert(body.end(), compressed.begin(), compressed.end());
        body.push_back(0);
    };
    size_t dictionary_size = 0;
    for (const std::string& w : words) {
        dictionary_size += w.size() + 1;
    }
    // Dictionary: a two-byte total of word bytes plus terminators, a two-byte count, then each
    // word compressed using only the words before it.
    put_number(body, static_cast<uint32_t>(dictionary_size), 2);
    put_number(body, static_cast<uint32_t>(words.size()), 2);
    for (int i = 0; i < all; ++i) {
        put_string(matcher.compress(words[static_cast<size_t>(i)], i));
    }
    const size_t topic_table = body.size();
    // Topic table: kHelpTopics fixed records, each starting as kNoDirectory so topics without
    // pages read as empty; records of used topics are filled in once their directories are placed.
    body.resize(body.size() + ui::kHelpTopics * ui::kTopicRecordSize, 0);
    for (int t = 0; t < ui::kHelpTopics; ++t) {
        set_number(body, topic_table + static_cast<size_t>(t) * ui::kTopicRecordSize,
                   ui::kNoDirectory, 3);
    }
    // The pool is the expanded size of all index titles with terminators, written ahead of the
    // rows.
    size_t pool = 0;
    for (const HelpIndexRow& r : rows) {
        pool += by_place[{r.topic, r.page}]->source.title.size() + 1;
    }
    if (pool > kPoolLimit) {
        out.error = "the index titles take more than 64 KiB";
        return false;
    }
    put_number(body, static_cast<uint32_t>(pool), 4);
    put_number(body, static_cast<uint32_t>(rows.size()), 2);
    std::map<int, bool> heading;
    // Rows go in INDEX order as topic, page and compressed title; a topic is a heading if any of
    // its rows says so.
    for (const HelpIndexRow& r : rows) {
        body.push_back(static_cast<uint8_t>(r.topic));
        body.push_back(static_cast<uint8_t>(r.page));
        put_string(matcher.compress(by_place[{r.topic, r.page}]->source.title, all));
        heading[r.topic] = heading[r.topic] || r.heading;
    }
    // Page directories, then the pages.
    std::map<int, std::vector<const HelpSourcePage*>> by_topic;
    // by_place is ordered by (topic, page), so topics come in ascending order and each topic's
    // list is in page order.
    for (const auto& [place, p] : by_place) {
        by_topic[place.first].push_back(p);
    }
    std::map<int, size_t> directory_at;
    for (const auto& [topic, list] : by_topic) {
        // All directories are reserved before any page so their places are known; each entry's
        // page offset is set as that page is appended.
        directory_at[topic] = body.size();
        body.resize(body.size() + list.size() * ui::kDirectoryEntrySize, 0);
    }
    // Offsets are positions in the whole file, counting the kHelpHeaderSize bytes before the body.
    const auto absolute = [](size_t at) { return static_cast<uint32_t>(ui::kHelpHeaderSize + at); };
    for (const auto& [topic, list] : by_topic) {
        const size_t record = topic_table + static_cast<size_t>(topic) * ui::kTopicRecordSize;
        set_number(body, record + ui::kTopicDirectoryAt, absolute(directory_at[topic]), 3);
        body[record + ui::kTopicPagesAt] = static_cast<uint8_t>(list.size());
        body[record + ui::kTopicHeadingAt] = heading[topic] ? 1 : 0;
        for (size_t i = 0; i < list.size(); ++i) {
            const size_t entry = directory_at[topic] + i * ui::kDirectoryEntrySize;
            body[entry + ui::kDirectoryPageAt] = static_cast<uint8_t>(list[i]->page);
            set_number(body, entry + ui::kDirectoryOffsetAt, absolute(body.size()), 3);
            const ui::HelpPageSource& s = list[i]->source;
            // Each page starts with its string count: the key text, the body lines and the closing
            // empty string, hence body size + 2.
            put_number(body, static_cast<uint32_t>(s.body.size() + 2), 2);
            put_string(matcher.compress(s.fkey, all));
            for (const std::string& l : s.body) {
                put_string(matcher.compress(l, all));
            }
            put_string("");
        }
    }
    // Checked after layout: the file's end must fit three-byte offsets and stay below the no-pages
    // marker.
    if (absolute(body.size()) > kLargestOffset) {
        out.error = "the help file would be larger than 16 MiB";
        return false;
    }
    // Scrambling XORs the version bytes and the whole body with key, while the flag and the key
    // stay plain; without scrambling the key is 0 and the bytes are unchanged.
    const uint8_t key = options.scramble ? options.key : 0;
    out.bytes = {static_cast<uint8_t>(options.scramble ? 1 : 0), key,
                 static_cast<uint8_t>(ui::kHelpVersionMajor ^ key),
                 static_cast<uint8_t>(ui::kHelpVersionMinor ^ key)};
    for (uint8_t b : body) {
        out.bytes.push_back(static_cast<uint8_t>(b ^ key));
    }
    return true;
}

bool compile_help_directory(const std::string& directory, const HelpBuildOptions& options,
                            HelpBuildResult& out) {
    namespace fs = std::filesystem;
    out = HelpBuildResult{};
    const auto read_all = [](const fs::path& p, std::string& text) {
        std::ifstream in(p, std::ios::binary);
        if (!in) {
            return false;
        }
        std::ostringstream s;
        s << in.rdbuf();
        text = s.str();
        return true;
    };
    std::error_code ec;
    std::vector<fs::path> names;
    // A listing error ends the loop and is reported through ec.
    for (const fs::directory_entry& e : fs::directory_iterator(directory, ec)) {
        names.push_back(e.path());
    }
    if (ec) {
        out.error = directory + ": " + ec.message();
        return false;
    }
    // Sorted so the files, and the first error met, come in a fixed order.
    std::sort(names.begin(), names.end());
    std::vector<HelpSourcePage> pages;
    std::vector<HelpIndexRow> rows;
    bool have_index = false;
    for (const fs::path& p : names) {
        const std::string name = p.filename().string();
        std::string text;
        if (name == "INDEX") {
            // An unreadable INDEX leaves out.error empty, which gives the unreadable message; a
            // parse failure keeps the parser's message.
            if (!read_all(p, text) || !parse_help_index(text, rows, out.error)) {
                out.error = out.error.empty() ? name + ": unreadable" : out.error;
                return false;
            }
            have_index = true;
            continue;
        }
        HelpSourcePage page;
        std::string error;
        // Files whose names do not follow the page pattern are ignored.
        if (!parse_help_source_name(name, page.topic, page.page, error)) {
            continue;
        }
        if (!error.empty()) {
            out.error = error;
            return false;
        }
        std::vector<std::string> lines;
        if (!read_all(p, text)) {
            out.error = name + ": unreadable";
            return false;
        }
        if (!convert_help_source(text, lines, error)) {
            out.error = name + ": " + error;
            return false;
        }
        page.name = name;
        // The converted lines become the page source that build_help_file checks.
        page.source = ui::parse_page_source(lines);
        pages.push_back(std::move(page));
    }
    // INDEX is required even when pages exist, since every page must be listed there.
    if (!have_index) {
        out.error = directory + ": no INDEX";
        return false;
    }
    return build_help_file(pages, rows, options, out);
}

}  // namespace vellum::tools
