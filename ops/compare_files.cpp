/*
 * Compares two images byte by byte in 64 KiB chunks. It records the first differing offset and
 * counts every differing byte within the common length. It then formats the result as an attention
 * box or as one report line. The progress callback is polled before each chunk; a cancel returns
 * at once with identical false and the counts gathered so far. When the sizes differ but the
 * common part is equal, the first difference is placed at the shorter size.
 */
#include "ops/compare_files.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

namespace vellum::ops {

namespace {

constexpr std::size_t kCompareBuffer = 1 << 16;

std::string thousands(std::uint64_t value) {
    std::string digits = std::to_string(value);
    // Commas are inserted from the right, so earlier positions stay valid: for "1234567" they go
    // in at 4, then at 1, giving "1,234,567".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

std::string first_difference_text(std::uint64_t offset) {
    char text[96];
    std::snprintf(text, sizeof text, "First difference at offset %" PRIu64 " ($%" PRIX64 ").",
                  offset, offset);
    return text;
}

}  // namespace

CompareResult compare_images(formats::ImageIo& a, formats::ImageIo& b,
                             const CompareProgress& progress) {
    CompareResult r;
    r.size_a = a.size();
    r.size_b = b.size();
    // Only the common prefix is compared; the extra bytes of the longer image count as neither
    // equal nor differing.
    const std::uint64_t common = std::min(r.size_a, r.size_b);
    std::vector<std::uint8_t> left(kCompareBuffer);
    std::vector<std::uint8_t> right(kCompareBuffer);
    bool found = false;
    for (std::uint64_t at = 0; at < common;) {
        if (progress && progress(at, common)) {
            r.cancelled = true;
            return r;
        }
        // Each read asks for at most one buffer: with a common length of 100000, the first pass
        // wants 65536 bytes and the second 34464.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kCompareBuffer, common - at));
        const std::size_t got_a = a.read_at(at, std::span(left.data(), want));
        const std::size_t got_b = b.read_at(at, std::span(right.data(), want));
        // Bytes are compared only where both reads returned data.
        const std::size_t n = std::min(got_a, got_b);
        std::size_t i = 0;
        // In the chunk that holds the first difference, counting starts at the mismatch, since
        // every byte before it is equal; in later chunks i stays 0 and each byte is counted.
        if (!found) {
            const auto pair =
                std::mismatch(left.begin(), left.begin() + static_cast<long>(n), right.begin());
            i = static_cast<std::size_t>(pair.first - left.begin());
            if (i < n) {
                found = true;
                r.first_difference = at + i;
            }
        }
        for (; i < n; ++i) {
            r.differing += left[i] != right[i] ? 1 : 0;
        }
        if (n < want) {
            // A short read ends the common part there.
            if (!found) {
                found = true;
                r.first_difference = at + n;
            }
            break;
        }
        at += n;
    }
    // The common part is equal but the sizes differ, so the shorter file is a prefix of the longer
    // and the difference lies at its end.
    if (!found && r.size_a != r.size_b) {
        found = true;
        r.first_difference = common;
    }
    r.identical = !found;
    return r;
}

std::vector<std::string> compare_message(const CompareResult& r) {
    // Every line starts with the markup byte and "C", the same lead-in centred() produces.
    if (r.identical) {
        return {
            "\xF7"
            "CThe files are identical."};
    }
    return {
        "\xF7"
        "C" +
            first_difference_text(r.first_difference),
        "\xF7"
        "CSizes: " +
            thousands(r.size_a) + " and " + thousands(r.size_b) + " bytes.",
        "\xF7"
        "C" +
            thousands(r.differing) + (r.differing == 1 ? " byte differs." : " bytes differ.")};
}

std::string compare_report_line(const std::string& name, const CompareResult& r) {
    if (r.identical) {
        return name + ": identical";
    }
    // The name is joined after snprintf, so a long name is never cut by the 160-byte buffer.
    char text[160];
    std::snprintf(text, sizeof text, ": differs at %" PRIu64 " ($%" PRIX64 "), %s of %s/%s bytes",
                  r.first_difference, r.first_difference, thousands(r.differing).c_str(),
                  thousands(r.size_a).c_str(), thousands(r.size_b).c_str());
    return name + text;
}

}  // namespace vellum::ops
