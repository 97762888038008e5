#include "loader/option_index.h"

namespace vellum::loader {

namespace {

// Every named option lies inside the table with all of its bytes, and no two
// names share a byte. The enum's whole range is tried, so a name added with
// its case in option_width is checked without a list to keep up to date.
constexpr bool every_option_fits() {
    std::array<bool, kOptionTableSize> taken = {};
    for (std::uint32_t value = 0; value <= 0xFFFF; ++value) {
        const std::size_t width = option_width(static_cast<Option>(value));
        if (width == 0) {
            continue;
        }
        if (value + width > kOptionTableSize) {
            return false;
        }
        for (std::size_t i = value; i < value + width; ++i) {
            if (taken[i]) {
                return false;
            }
            taken[i] = true;
        }
    }
    return true;
}

}  // namespace

// Checked here rather than in the header: trying the whole range takes a
// moment, once per build instead of once per file that reads an option.
static_assert(every_option_fits(), "an option lies outside the option table or overlaps another");

}  // namespace vellum::loader
