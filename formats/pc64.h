#pragma once
// PC64 files (P00, S00, U00, R00 ...): one C64 file as a host file, a 26-byte
// header with the C64 name, then the file's bytes as stored on a disk.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/c64_names.h"
#include "formats/image_io.h"
#include "formats/member_reader.h"
#include "formats/panel_entry.h"

namespace vellum::formats {

namespace pc64 {
inline constexpr std::size_t kSignature = 0;
inline constexpr std::string_view kSignatureText = "C64File";
inline constexpr std::size_t kName = 8;
inline constexpr std::size_t kNameSize = 16;
inline constexpr std::size_t kRecordLength = 25;
inline constexpr std::size_t kHeaderSize = 26;
inline constexpr int kMaxNumber = 99;
}  // namespace pc64

// The one-entry listing: ".." and the file. `extension` is the host name's
// extension ("P00"): its letter picks the type.
void read_pc64(ImageIo& io, std::string_view extension, std::vector<PanelEntry>& rows);

// The header of a new PC64 file for `name` (PETSCII, cut to 16).
std::array<std::uint8_t, pc64::kHeaderSize> pc64_header(std::string_view name,
                                                        std::uint8_t record_length = 0);

// The stream of the C64 file inside.
RangeReader pc64_member_reader(ImageIo& io);

// The extension letter for an entry's type text: P, S, U or R, else P; always
// P when the source is a host file.
char pc64_type_letter(std::string_view type_text, bool source_is_host);

enum class Pc64NameCode {
    kDone,
    kAllTaken,  // every number 00-99 is taken
};

struct Pc64Name {
    Pc64NameCode code = Pc64NameCode::kDone;
    std::string host_name;  // "NAME.P00"
};

// make PC64 name: the C64 name reduced to 8 characters, the type letter and
// the first number no entry of `directory` carries (links and unreadable
// files count as taken). Status 1 shows "PC64 filename error".
Pc64Name make_pc64_name(std::string_view directory, std::string_view c64_name, char letter,
                        const C64NameOptions& names);

}  // namespace vellum::formats
