// The UU, base64 and BinHex decoder on arbitrary text, fed line by line with
// a file boundary wherever a NUL byte stands.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/encoded_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vellum::formats::TextDecoder decoder;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const std::size_t end = text.find_first_of(std::string_view("\n\0", 2));
        decoder.line(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        if (text[end] == '\0') {
            decoder.next_file();
        }
        text.remove_prefix(end + 1);
    }
    decoder.finish();
    std::size_t total = 0;
    for (const auto& item : decoder.take_items()) {
        total += item.data.size() + item.resource.size() + item.name.size();
    }
    return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
