#pragma once
// Quick search: Alt+letter or Alt+digit starts it, the typed text moves the
// cursor to the best matching name.
#include <cstdint>
#include <string>

#include "panels/panel.h"

namespace vellum::panels {

inline constexpr std::size_t kQuickSearchLength = 16;

// The character an Alt+letter or Alt+digit code types, or 0.
char quick_search_char(std::uint16_t code);

// The entry the typed text leads to (1-based), or 0 when none fits.
int quick_search_target(const Panel& panel, std::string_view typed);

// Moves the cursor to the target: only the cursor row changes when it is on
// screen, otherwise go to entry. Returns the entry or 0.
int quick_search_move(Panel& panel, std::string_view typed);

// What a key does to a running search.
enum class SearchStep {
    kChanged,  // the text changed; the cursor has moved
    kIgnored,  // nothing to do (a full text, Backspace on nothing)
    kEnd,      // Esc: the search ends, the key is used up
    kPassOn,   // the search ends and the key goes on to the panel
};

// Feeds one key to a running search with text `typed`.
SearchStep quick_search_key(Panel& panel, std::string& typed, std::uint16_t code);

}  // namespace vellum::panels
