#include "formats/entry_source.h"

namespace vellum::formats {

// First cut: the interface only; every entry is refused until the readers land.
EntrySource open_entry_source(files::FileTable&, const EntryLocation&, Prompter&,
                              const std::string&) {
    return EntrySource{};
}

}  // namespace vellum::formats
