/*
 * Turns Alt+letter, Alt+digit and plain character codes into an upper-case search text and moves
 * the panel cursor to the entry that fits it best. quick_search_key edits the caller's text and
 * calls quick_search_move, which asks quick_search_target for an entry, then changes only the
 * cursor row or calls go_to_entry. The target is sought in four passes: longest prefix among files
 * from the cursor down, the same with directories, then nearest first character among files, then
 * among all entries.
 */
#include "panels/quick_search.h"

#include <string_view>

#include "panels/cursor.h"
#include "platform/key_codes.h"

namespace vellum::panels {
namespace {

// Letters by scan code from 0x10, as the keyboard rows lay them out.
constexpr std::string_view kScanLetters = "QWERTYUIOP....ASDFGHJKL.....ZXCVBNM";
constexpr std::string_view kDigits = "1234567890";

std::string search_name(const Panel& panel, int n) {
    std::string name = shown_entry_name(panel, n);
    if (is_host_panel(panel)) {
        // Host names keep their case; the typed text is upper case.
        for (char& c : name) {
            c = fold_upper(c);
        }
    }
    return name;
}

int common_prefix(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) {
        ++i;
    }
    return static_cast<int>(i);
}

int longest_prefix(const Panel& panel, std::string_view typed, bool with_dirs) {
    int best = 0;
    int best_len = 0;
    // Only entries from the cursor down are tried, so a prefix match above the cursor is never
    // chosen; with no cursor entry (0) the loop does not run.
    for (int n = cursor_entry(panel); n >= 1 && n <= entry_count(panel); ++n) {
        if (!with_dirs && is_directory_entry(entry_at(panel, n))) {
            continue;
        }
        const std::string name = search_name(panel, n);
        if (name.size() < typed.size()) {
            continue;
        }
        const int len = common_prefix(name, typed);
        // Strictly longer only, so on a tie the entry nearest below the cursor wins; typed "AB"
        // against "AX" (1) and "ABC" (2) picks "ABC". A best length of 0 leaves the answer 0.
        if (len > best_len) {
            best_len = len;
            best = n;
        }
    }
    return best;
}

int nearest_first_char(const Panel& panel, unsigned char first, bool with_dirs) {
    int best = 0;
    int best_char = -1;
    for (int n = 1; n <= entry_count(panel); ++n) {
        if (!with_dirs && is_directory_entry(entry_at(panel, n))) {
            continue;
        }
        const std::string name = search_name(panel, n);
        if (name.empty()) {
            continue;
        }
        const auto c = static_cast<unsigned char>(name[0]);
        // An exact first character returns at once; otherwise the entry with the highest first
        // character still below the typed one is kept, the first such on ties.
        if (c > first) {
            continue;
        }
        if (c == first) {
            return n;
        }
        if (static_cast<int>(c) > best_char) {
            best_char = c;
            best = n;
        }
    }
    return best;
}

}  // namespace

char quick_search_char(std::uint16_t code) {
    if ((code & 0xFF) != 0) {
        return 0;
    }
    // The scan code is the high byte: 0x1E00 gives scan 0x1E, index 14, so 'A'; the dots in the
    // table give 0.
    const int scan = code >> 8;
    if (scan >= 0x10 && scan < 0x10 + static_cast<int>(kScanLetters.size())) {
        const char c = kScanLetters[static_cast<std::size_t>(scan - 0x10)];
        return c == '.' ? 0 : c;
    }
    // Scan codes 0x78 to 0x81 give '1' to '9' and then '0', in kDigits order.
    if (scan >= 0x78 && scan <= 0x81) {
        return kDigits[static_cast<std::size_t>(scan - 0x78)];
    }
    return 0;
}

int quick_search_target(const Panel& panel, std::string_view typed) {
    if (typed.empty() || entry_count(panel) == 0) {
        return 0;
    }
    int n = longest_prefix(panel, typed, false);
    if (n == 0) {
        n = longest_prefix(panel, typed, true);
    }
    if (n == 0) {
        const auto first = static_cast<unsigned char>(typed[0]);
        n = nearest_first_char(panel, first, false);
        if (n == 0) {
            n = nearest_first_char(panel, first, true);
        }
    }
    return n;
}

int quick_search_move(Panel& panel, std::string_view typed) {
    const int n = quick_search_target(panel, typed);
    if (n == 0) {
        return 0;
    }
    // The view is clamped before its range is read; cursor_row counts from 1 at first_visible, so
    // n equal to first_visible gives row 1.
    clamp_view(panel);
    if (n >= panel.first_visible && n <= panel.last_visible) {
        panel.cursor_row = n - panel.first_visible + 1;
    } else {
        go_to_entry(panel, n);
    }
    return n;
}

SearchStep quick_search_key(Panel& panel, std::string& typed, std::uint16_t code) {
    if (code == platform::kKeyEsc) {
        return SearchStep::kEnd;
    }
    if (code == platform::kKeyBackspace) {
        if (typed.empty()) {
            return SearchStep::kIgnored;
        }
        typed.pop_back();
        // An emptied text finds no target and leaves the cursor where it is.
        quick_search_move(panel, typed);
        return SearchStep::kChanged;
    }
    char c = quick_search_char(code);
    // Codes 0x20 to 0xFF have a zero high byte and are taken as the character itself.
    if (c == 0 && code >= 0x20 && code <= 0xFF) {
        c = static_cast<char>(code);
    }
    if (c == 0) {
        return SearchStep::kPassOn;
    }
    if (typed.size() >= kQuickSearchLength) {
        return SearchStep::kIgnored;
    }
    // Upper-cased to match search_name, which folds host names to upper case.
    typed += fold_upper(c);
    quick_search_move(panel, typed);
    return SearchStep::kChanged;
}

}  // namespace vellum::panels
