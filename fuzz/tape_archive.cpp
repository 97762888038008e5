// Tape, PC64 and LNX readers, member streams, and the rewrites and appends in
// memory, on arbitrary bytes. Input: one byte choosing the kind and an entry,
// then the file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/lnx.h"
#include "formats/pc64.h"
#include "formats/t64.h"

using namespace vellum::formats;

namespace {

// Reads the member through read_member into a vector that is then dropped, so only the reading is
// exercised.
void drain(MemberReader& reader) {
    std::vector<std::uint8_t> out;
    read_member(reader, out);
}

// Lists the tape, reads every member, deletes one chosen row into a fresh image and lists the
// result, then grows the directory and appends a small file to the grown copy.
void tape(const std::vector<std::uint8_t>& bytes, std::uint8_t pick) {
    MemoryImage io(bytes, false);
    QuietPrompter quiet;
    TapeListing listing;
    read_tape(io, "FUZZ", listing);
    for (std::size_t i = 1; i < listing.rows.size(); ++i) {
        RangeReader reader = tape_member_reader(io, listing.rows[i]);
        drain(reader);
    }
    if (listing.rows.size() > 1) {
        // The guard above keeps the divisor nonzero, and the pick lands only on rows 1 to n-1;
        // with 4 rows and pick 5 it is 1 + 5 % 3 = row 3.
        const PanelEntry& row = listing.rows[1 + pick % (listing.rows.size() - 1)];
        MemoryImage out({});
        delete_tape_file(io, out, row.offset, row.name_view(), quiet);
        TapeListing after;
        read_tape(out, "FUZZ", after);
    }
    MemoryImage grown({});
    TapeOptions options;
    // Directory size runs 0 to 7 and the expansion count below 1 to 4, both from the same pick.
    options.directory_size = pick % 8;
    if (expand_tape_directory(io, grown, 1 + pick % 4, options, quiet) == TapeEdit::kDone) {
        TapeAppender add(grown);
        // The file is written and finished only after begin reports kStarted.
        if (add.begin("NEW", 0x82) == TapeAppender::Begin::kStarted) {
            const std::uint8_t data[] = {1, 8, 2, 3};
            add.write(data);
            add.finish();
        }
    }
}

void archive(const std::vector<std::uint8_t>& bytes, std::uint8_t pick) {
    MemoryImage io(bytes, false);
    QuietPrompter quiet;
    LnxListing listing;
    read_lnx_directory(io, listing);
    for (const LnxEntry& e : listing.entries) {
        RangeReader reader = lnx_member_reader(io, e);
        drain(reader);
    }
    // With no directory blocks the delete, expand and append steps are skipped.
    if (listing.archive.directory_blocks == 0) {
        return;
    }
    if (!listing.entries.empty()) {
        MemoryImage out({});
        // The emptiness check above keeps this modulus away from zero.
        delete_lnx_file(io, listing, pick % static_cast<int>(listing.entries.size()), out, quiet);
        LnxListing after;
        read_lnx_directory(out, after);
    }
    MemoryImage grown({});
    // The grown image is listed again so the appender works from that image's own directory.
    if (expand_lnx_directory(io, listing, pick % 3, grown, quiet) == LnxEdit::kDone) {
        LnxListing again;
        read_lnx_directory(grown, again);
        LnxAppender add(grown, again);
        // Odd picks give type 'R', even ones 'P'; the 300 data bytes below all hold the pick
        // value.
        const LnxNewFile file{"NEW", (pick & 1) != 0 ? 'R' : 'P', 10, 300};
        if (add.begin(file) == LnxAppender::Begin::kStarted) {
            std::vector<std::uint8_t> data(300, pick);
            add.write(data);
            add.finish();
        }
    }
    MemoryImage formatted({});
    // Formatting starts from the original image and listing, not from either edited copy.
    format_lnx(io, listing, formatted);
}

void pc64_file(const std::vector<std::uint8_t>& bytes, std::uint8_t pick) {
    MemoryImage io(bytes, false);
    std::vector<PanelEntry> rows;
    // One of five letters followed by "00" and a NUL; pick 7 gives index 2, "U00".
    const char extension[] = {static_cast<char>("PSURX"[pick % 5]), '0', '0', 0};
    read_pc64(io, extension, rows);
    RangeReader reader = pc64_member_reader(io);
    drain(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte is required as the selector, so empty input does nothing.
    if (size < 1) {
        return 0;
    }
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    // The kind comes from data[0] % 3 and pick from its upper six bits (0 to 63); data[0] = 13
    // gives kind 1, the archive, with pick 3.
    const std::uint8_t pick = data[0] >> 2;
    switch (data[0] % 3) {
        case 0:
            tape(bytes, pick);
            break;
        case 1:
            archive(bytes, pick);
            break;
        default:
            pc64_file(bytes, pick);
            break;
    }
    return 0;
}
