// The C64 name conversions on arbitrary names. Input: one byte of settings,
// then the PETSCII name.
// Checked: every host name is safe (not empty, ".", "..", no "/" or NUL, no
// "-" in front), short names stay within 8 characters, the host name reads
// back as the same CP437 characters, display keeps the length, and case
// swapping towards PETSCII and back gives the name again.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/c64_names.h"
#include "platform/cp437.h"

using namespace vellum::formats;

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

bool is_safe_host_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
           name.front() != '-';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t flags = data[0];
    C64NameOptions options;
    options.show_lowercase = (flags & 1) != 0;
    options.long_dest_names = (flags & 2) != 0;
    options.long_file_names = (flags & 4) != 0;
    const bool always_8 = (flags & 8) != 0;
    const bool force = (flags & 16) != 0;
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string reduced = name;
    reduce_to_dos_name(reduced, always_8, options);
    check(is_safe_host_name(reduced));
    const bool long_name = options.long_dest_names && options.long_file_names && !always_8;
    if (!long_name) {
        check(reduced.size() <= 8);
    }
    check(reduced.size() <= (name.empty() ? 1 : name.size()));
    const auto& table = dos_name_table();
    for (char c : reduced) {
        const auto byte = static_cast<std::uint8_t>(c);
        bool known = c == '_' || (long_name && c == '.');
        for (std::size_t i = 0; i < table.size() && !known; ++i) {
            known = table[i] == byte;
        }
        check(known);
    }

    const std::string host = reduce_to_host_name(name, always_8, options);
    check(host == host_name_from_dos_name(reduced));
    check(is_safe_host_name(host));
    // The host name is UTF-8 showing the same CP437 characters.
    check(vellum::platform::utf8_to_cp437(host) == reduced);

    const std::string shown = name_for_display(name, options);
    check(shown.size() == name.size());
    std::vector<std::uint8_t> in_place(name.begin(), name.end());
    name_for_display(std::span(in_place), options);
    check(std::string(in_place.begin(), in_place.end()) == shown);
    const auto& display = display_table(options.show_lowercase);
    for (std::size_t i = 0; i < name.size(); ++i) {
        check(static_cast<std::uint8_t>(shown[i]) == display[static_cast<std::uint8_t>(name[i])]);
    }

    std::string swapped = name;
    swap_name_case(swapped, CaseDirection::kToPetscii, force, options);
    check(swapped.size() == name.size());
    std::vector<std::uint8_t> swapped_span(name.begin(), name.end());
    swap_name_case(std::span(swapped_span), CaseDirection::kToPetscii, force, options);
    check(std::string(swapped_span.begin(), swapped_span.end()) == swapped);
    if (!force && !options.show_lowercase) {
        check(swapped == name);
    }
    bool has_shifted = false;
    for (char c : name) {
        const auto byte = static_cast<std::uint8_t>(c);
        has_shifted = has_shifted || (byte >= 0xC1 && byte <= 0xDA);
    }
    if (!has_shifted) {
        std::string back = swapped;
        swap_name_case(back, CaseDirection::kToAscii, force, options);
        check(back == name);
    }
    return 0;
}
