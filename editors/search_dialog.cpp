#include "editors/search_dialog.h"

namespace vellum::editors {

SearchTexts viewer_search_texts() {
    return {};
}

bool ask_search_pattern(ui::Ui&, SearchKind, SearchPatterns&, const SearchTexts&, int) {
    return false;
}

SearchResult run_search_on_screen(ui::Ui&, formats::ImageIo&, SearchKind, const SearchPatterns&,
                                  std::uint64_t, const SearchTexts&) {
    return {};
}

}  // namespace vellum::editors
