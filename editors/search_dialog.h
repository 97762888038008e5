#pragma once
// The " Find %s String " dialog of the hex editor and the text viewer, with
// the pattern checks that open it again, and the searching loop on screen
// ("Searching..." on row 0, Esc to cancel).
#include <cstdint>
#include <string>

#include "editors/byte_search.h"
#include "formats/image_io.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

// The texts that differ between the tools.
struct SearchTexts {
    std::string odd_digits;
    std::string illegal;
    std::string no_memory;
};
// The text viewer's texts.
SearchTexts viewer_search_texts();

// Asks for a new pattern of `kind` (kCharacters or kBytes), preset with the
// last one; the checks' messages reopen the dialog. False on Esc or an empty
// pattern. `help_page` is set while the dialog runs. With `utf8`, characters
// are typed and kept as UTF-8 (any character), else as CP437 bytes.
bool ask_search_pattern(ui::Ui& ui, SearchKind kind, SearchPatterns& patterns,
                        const SearchTexts& texts, int help_page, bool utf8 = false);

// Runs the search with "Searching..." on row 0 and Esc polled; shows the
// cancel and the no-match messages ("÷CNo match found for search string.").
SearchResult run_search_on_screen(ui::Ui& ui, formats::ImageIo& io, SearchKind kind,
                                  const SearchPatterns& patterns, std::uint64_t start,
                                  const SearchTexts& texts);

}  // namespace vellum::editors
