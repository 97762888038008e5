/*
 * Checks a cartridge (CRT) file and writes a line-by-line report of its header and packets into a
 * CheckReport. After asking through the Prompter, it can correct a wrong header-length field. The
 * signature must be found before anything else is shown. The packets are then walked from the end
 * of the fixed header, each advancing by its own length field, and printed two per line. An Out
 * wrapper stops all output once the report refuses a line, and that cancel flag also ends the
 * packet walk and turns the result into kCheckCancelled.
 */
#include "formats/cartridge.h"

#include <cstdio>
#include <string>
#include <vector>

#include "formats/prompter.h"

namespace vellum::formats {
namespace {

constexpr std::uint32_t kRightHeaderSize = crt::kHeaderSize;
const std::string kU = std::string(1, kMarkup) + "U";

// Big-endian: the bytes 0x00 0x40 give 64.
std::uint32_t be16(const std::uint8_t* p) {
    return static_cast<std::uint32_t>((p[0] << 8) | p[1]);
}
std::uint32_t be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

// A text field up to its first zero byte.
std::string field_text(const std::uint8_t* p, std::size_t size) {
    std::string out;
    // Stops at size bytes when the field holds no zero byte.
    for (std::size_t i = 0; i < size && p[i] != 0; ++i) {
        out.push_back(static_cast<char>(p[i]));
    }
    return out;
}

std::string underlined(std::string_view text) {
    return kU + std::string(text) + kU;
}

// Writes lines until the user stops the report.
struct Out {
    // Once report.line returns false, every later line is dropped and cancelled stays set.
    CheckReport& report;
    bool cancelled = false;
    void line(std::string_view text) {
        if (!cancelled && !report.line(text)) {
            cancelled = true;
        }
    }
};

std::string packet_cell(std::uint32_t load, std::uint32_t chip, std::uint32_t bank,
                        std::uint32_t size) {
    char buf[64];
    // A chip type of 0 is shown as ROM and any other value as RAM.
    std::snprintf(buf, sizeof buf, "  $%4.4X  | %s | %5u |  $%4.4X ", load,
                  chip == 0 ? "ROM" : "RAM", bank, size);
    return buf;
}

}  // namespace

int check_cartridge_file(ImageIo& io, bool scan_only, CheckReport& report, Prompter& prompter) {
    std::array<std::uint8_t, crt::kHeaderSize> header{};
    // A file shorter than the header leaves the missing bytes zero, and header_read remembers how
    // many bytes were real.
    const std::size_t header_read = io.read_at(0, header);
    int errors = 0;
    bool write_header = false;
    Out out{report};

    const std::string signature = field_text(header.data() + crt::kSignature, crt::kSignatureSize);
    // The signature word may appear anywhere in the field, not only at its start.
    const bool valid = signature.find(crt::kSignatureWord) != std::string::npos;
    out.line("  Signature: \"" + underlined(signature) + "\" " + (valid ? "(valid)" : "(invalid)"));
    if (!valid) {
        ++errors;
        out.line("");
        out.line("Scan stopped. This is not a valid cartridge file.");
    } else {
        const std::uint32_t header_size = be32(header.data() + crt::kHeaderLength);
        std::string size_line = "Header Size: " + underlined(std::to_string(header_size)) + " ";
        if (header_size != kRightHeaderSize) {
            ++errors;
            size_line += " (wrong, should be 64, ";
            // In scan-only mode no question is asked, and after a cancel no question is asked
            // either.
            if (scan_only) {
                size_line += "not fixed)";
            } else if (!out.cancelled) {
                const std::vector<std::string> text = {
                    "", std::string(1, kMarkup) + "CThe header size value is incorrect.",
                    "(it is set to " + std::to_string(header_size) + ", it should be 64)", "",
                    std::string(1, kMarkup) + "BFix the header value?"};
                switch (prompter.ask_yes_no_cancel(kHeaderSizeWrongTitle, text, false)) {
                    case QuestionAnswer::kCancel:
                        size_line += "scan cancelled)";
                        // The line is printed before cancelled is set, so the later
                        // out.line(size_line) call is dropped and the line appears once.
                        out.line(size_line);
                        out.cancelled = true;
                        break;
                    case QuestionAnswer::kYes:
                        // Stores the big-endian 32-bit length with only its low byte set.
                        header[crt::kHeaderLength] = 0;
                        header[crt::kHeaderLength + 1] = 0;
                        header[crt::kHeaderLength + 2] = 0;
                        header[crt::kHeaderLength + 3] = kRightHeaderSize;
                        write_header = true;
                        size_line += "corrected.)";
                        break;
                    case QuestionAnswer::kNo:
                        size_line += "not corrected)";
                        break;
                }
            }
        }
        out.line(size_line);
        out.line("   CRT name: " +
                 underlined(field_text(header.data() + crt::kName, crt::kNameSize)));
        const std::uint32_t type = be16(header.data() + crt::kHardwareType);
        out.line("       Type: " +
                 (type < crt::kTypeNames.size() ? underlined(crt::kTypeNames[type])
                                                : std::string("unknown")) +
                 " (type# " + std::to_string(type) + ")");
        // A line is active when its header byte is zero. ULTIMAX is reported only when EXROM is
        // inactive and GAME is active.
        const bool exrom_active = header[crt::kExrom] == 0;
        const bool game_active = header[crt::kGame] == 0;
        out.line(std::string("       Mode: ") +
                 underlined(!exrom_active && game_active ? "ULTIMAX" : "standard"));
        char version[16];
        std::snprintf(version, sizeof version, "%2.2X.%2.2X", header[crt::kVersionMajor],
                      header[crt::kVersionMinor]);
        out.line("  Version #: " + underlined(version));
        out.line(" EXROM line: " + underlined(exrom_active ? "active" : "inactive"));
        out.line("  GAME line: " + underlined(game_active ? "active" : "inactive"));
        out.line("");
        out.line("           " + underlined("Module Info") + "                 ");
        out.line("");
        out.line(" LoadAdr | Typ |  Bank | RomSize        LoadAdr | Typ |  Bank | RomSize");
        out.line(std::string(32, '-') + std::string(7, ' ') + std::string(32, '-'));

        // The walk starts at the fixed header size, not at the header length read from the file.
        std::uint64_t packet = crt::kHeaderSize;
        std::string pair;
        bool first_of_pair = true;
        while (!out.cancelled) {
            std::array<std::uint8_t, crt::kPacketHeaderSize> p{};
            const std::size_t n = io.read_at(packet, p);
            if (n < crt::kPacketHeaderSize) {
                break;  // the file ends inside the packet's header
            }
            const std::uint32_t length = be32(p.data() + crt::kPacketLength);
            if (length < crt::kPacketHeaderSize) {
                // A bad length counts as an error and ends the packet list.
                ++errors;  // it would never move on
                break;
            }
            std::uint32_t bank = be16(p.data() + crt::kBank);
            if (type == crt::kFunPlayType) {
                // For this type, bits 3 to 5 give banks 0 to 7 and bit 0 adds 8. A raw value of
                // 0x09 becomes 1 + 8 = 9.
                bank = ((bank & 0x38) >> 3) + ((bank & 1) != 0 ? 8 : 0);
            }
            const std::string cell =
                packet_cell(be16(p.data() + crt::kLoadAddress), be16(p.data() + crt::kChipType),
                            bank, be16(p.data() + crt::kImageSize));
            // The first cell of a pair is held, padded by seven spaces, until the second arrives.
            if (first_of_pair) {
                pair = cell + std::string(7, ' ');
            } else {
                out.line(pair + cell);
                pair.clear();
            }
            first_of_pair = !first_of_pair;
            packet += length;
        }
        // An odd packet count leaves one held cell, which is printed alone.
        if (!first_of_pair) {
            out.line(pair);
        }
    }
    if (write_header) {
        // Only the bytes originally read are written back, so a short header is never extended.
        // The corrected header is kept even when the scan is later cancelled.
        io.write_at(0, std::span(header.data(), header_read));
    }
    if (out.cancelled) {
        // These lines bypass Out, which would drop them once it is cancelled.
        report.line("");
        report.line("Scan cancelled by user!");
        return kCheckCancelled;
    }
    out.line("");
    out.line(errors == 0 ? "No errors found. Life is good!" : "Errors were found.");
    // Returns the error count, so 0 means no errors were found.
    return errors;
}

}  // namespace vellum::formats
