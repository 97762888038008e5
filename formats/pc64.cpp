/*
 * Reads, builds and names PC64 host files, each holding one C64 file after a fixed header.
 * read_pc64 turns one such file into a two-row listing, taking the C64 name from the header and
 * the type from the host extension's first letter. pc64_header builds the header a writer puts
 * first, and pc64_member_reader exposes the bytes after it. pc64_type_letter and make_pc64_name
 * together pick a new file's host name: the letter, then the first two-digit number not yet
 * present in the target directory.
 */
#include "formats/pc64.h"

#include <sys/stat.h>

#include <cerrno>

#include <array>
#include <cstdio>

namespace vellum::formats {
namespace {

// Looked up by first letter only; each name starts with a different letter, so the first match is
// the only one.
constexpr std::array<std::string_view, 5> kTypeNames = {"DEL", "SEQ", "PRG", "USR", "REL"};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void read_pc64(ImageIo& io, std::string_view extension, std::vector<PanelEntry>& rows) {
    rows.clear();
    rows.push_back(parent_entry());
    std::array<std::uint8_t, pc64::kHeaderSize> header{};
    const std::size_t got = io.read_at(0, header);
    PanelEntry row;
    std::string name;
    // Stops at a zero byte, at the end of the 16-byte field or at the end of a short read, so a
    // truncated file still yields the name bytes it has.
    for (std::size_t i = pc64::kName; i < pc64::kName + pc64::kNameSize && i < got; ++i) {
        if (header[i] == 0) {
            break;
        }
        name += static_cast<char>(header[i]);
    }
    // Other writers pad with shifted spaces.
    while (!name.empty() && static_cast<std::uint8_t>(name.back()) == 0xA0) {
        name.pop_back();
    }
    set_field(row.name, name);
    std::string_view type = "PRG";
    // An empty extension counts as P; a letter with no table entry leaves PRG, and a leading D
    // lists the file as DEL.
    const char letter = extension.empty() ? 'P' : upper(extension.front());
    for (const std::string_view candidate : kTypeNames) {
        if (candidate.front() == letter) {
            type = candidate;
            break;
        }
    }
    set_field(row.type_text, type);
    row.size = io.size() > pc64::kHeaderSize ? io.size() - pc64::kHeaderSize : 0;
    row.offset = pc64::kHeaderSize;
    // The record length byte is used only when the read reached it, and 0 otherwise.
    row.record_length = got > pc64::kRecordLength ? header[pc64::kRecordLength] : 0;
    rows.push_back(row);
}

std::array<std::uint8_t, pc64::kHeaderSize> pc64_header(std::string_view name,
                                                        std::uint8_t record_length) {
    std::array<std::uint8_t, pc64::kHeaderSize> header{};
    // The bytes between the signature text and the name, and any unused name bytes, stay zero from
    // the initialiser.
    std::copy(pc64::kSignatureText.begin(), pc64::kSignatureText.end(), header.begin());
    for (std::size_t i = 0; i < name.size() && i < pc64::kNameSize; ++i) {
        header[pc64::kName + i] = static_cast<std::uint8_t>(name[i]);
    }
    header[pc64::kRecordLength] = record_length;
    return header;
}

RangeReader pc64_member_reader(ImageIo& io) {
    const std::uint64_t size = io.size();
    return RangeReader(io, pc64::kHeaderSize,
                       size > pc64::kHeaderSize ? size - pc64::kHeaderSize : 0);
}

char pc64_type_letter(std::string_view type_text, bool source_is_host) {
    if (source_is_host || type_text.empty()) {
        return 'P';
    }
    const char letter = upper(type_text.front());
    return letter == 'P' || letter == 'S' || letter == 'U' || letter == 'R' ? letter : 'P';
}

Pc64Name make_pc64_name(std::string_view directory, std::string_view c64_name, char letter,
                        const C64NameOptions& names) {
    Pc64Name result;
    const std::string base = reduce_to_host_name(c64_name, true, names);
    std::string dir(directory);
    if (!dir.empty() && dir.back() != '/') {
        dir += '/';
    }
    for (int n = 0; n <= pc64::kMaxNumber; ++n) {
        char extension[8];
        // %.2d always gives two digits, so letter S and n 7 give ".S07"; host_case then decides
        // the extension's case.
        std::snprintf(extension, sizeof extension, ".%c%.2d", letter, n);
        const std::string candidate = base + host_case(extension, names);
        struct stat st {};
        // Free only when no entry of any kind has the name.
        if (::lstat((dir + candidate).c_str(), &st) != 0 && errno == ENOENT) {
            result.host_name = candidate;
            return result;
        }
    }
    // Reached only after all 100 numbers, 00 through 99, were found taken.
    result.code = Pc64NameCode::kAllTaken;
    return result;
}

}  // namespace vellum::formats
