/*
 * Reads, builds and edits LNX archives through ImageIo. read_lnx_directory walks the header and
 * entries with a ByteCursor and fills an LnxListing, whose LnxArchive positions and per-entry text
 * ranges the writers below depend on. The rewrite helper behind expand, delete and format copies
 * into a separate output image: the bytes before the header, a fresh header with the kept entry
 * texts, zeros up to the directory's end, then the data area without one cut region. LnxAppender
 * edits in place: begin pads the file to a block boundary, write appends data, and finish appends
 * the REL side sectors and padding before rewriting the header and directory text. On failure it
 * truncates back to the length it had after begin.
 */
#include "formats/lnx.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "formats/archive_messages.h"
#include "formats/byte_cursor.h"
#include "formats/rewrite.h"

namespace vellum::formats {
namespace {

constexpr std::uint64_t kBlock = lnx::kBlockSize;

// Counts partial blocks as whole: 254 bytes give 1 block, 255 give 2, 0 gives 0.
std::uint64_t round_up_blocks(std::uint64_t bytes) {
    return (bytes + kBlock - 1) / kBlock;
}

using Cursor = ByteCursor;

// The decimal number rule: spaces skipped, digits accumulate, a 0x0D ends the
// number and is consumed, anything else ends it and stays. Saturates at
// 2^32 - 1 and says so.
std::uint32_t read_number(Cursor& c, bool& overflow) {
    std::uint64_t value = 0;
    while (true) {
        const int ch = c.peek();
        if (ch == ' ') {
            ++c.pos;
        } else if (ch >= '0' && ch <= '9') {
            ++c.pos;
            value = value * 10 + static_cast<std::uint64_t>(ch - '0');
            // Once over the limit the value stays clamped while further digits are still consumed,
            // so "4294967296" yields 4294967295 with overflow set. The flag is never cleared here,
            // so it stays set for the caller's later reads.
            if (value > std::numeric_limits<std::uint32_t>::max()) {
                overflow = true;
                value = std::numeric_limits<std::uint32_t>::max();
            }
        } else {
            // Text with no digits yields 0.
            if (ch == lnx::kCr) {
                ++c.pos;
            }
            break;
        }
    }
    return static_cast<std::uint32_t>(value);
}

void append_text(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void append_number(std::vector<std::uint8_t>& out, const char* format, std::uint64_t value) {
    char text[40];
    // A negative snprintf result appends nothing.
    const int n = std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(value));
    append_text(out, std::string_view(text, static_cast<std::size_t>(std::max(n, 0))));
}

// "\r %-2d " directory blocks, the signature and its 0x0D, " %d \r" files.
std::vector<std::uint8_t> header_text(int directory_blocks, std::string_view signature,
                                      std::uint64_t files) {
    std::vector<std::uint8_t> out;
    out.push_back(lnx::kCr);
    // For 3 blocks and 2 files this gives 0x0D, " 3  ", the signature, 0x0D, " 2 ", 0x0D.
    append_number(out, " %-2llu ", static_cast<std::uint64_t>(directory_blocks));
    append_text(out, signature);
    out.push_back(lnx::kCr);
    append_number(out, " %llu ", files);
    out.push_back(lnx::kCr);
    return out;
}

constexpr std::uint8_t kNameCrStandIn = '.';

std::vector<std::uint8_t> entry_text(const LnxNewFile& file, LnxBlocks blocks) {
    std::vector<std::uint8_t> out;
    // The name is cut or padded with kNamePad to exactly kNameSize bytes.
    for (std::size_t i = 0; i < lnx::kNameSize; ++i) {
        const std::uint8_t byte =
            i < file.name.size() ? static_cast<std::uint8_t>(file.name[i]) : lnx::kNamePad;
        // A return ends the name field of the directory: it is stored as a
        // dot, as other LNX writers do.
        out.push_back(byte == lnx::kCr ? kNameCrStandIn : byte);
    }
    out.push_back(lnx::kCr);
    append_number(out, " %llu ", blocks.blocks);
    out.push_back(lnx::kCr);
    out.push_back(static_cast<std::uint8_t>(file.type));
    out.push_back(lnx::kCr);
    // Only REL entries carry a record-length line between the type and the last-block value, which
    // is the same order read_lnx_directory expects.
    if (file.type == 'R') {
        append_number(out, " %llu ", file.record_length);
        out.push_back(lnx::kCr);
    }
    append_number(out, " %llu ", blocks.last);
    out.push_back(lnx::kCr);
    return out;
}

// The widest entry text a file can get: for its largest size, side sectors
// included, with the widest last-block value.
std::size_t widest_entry_size(const LnxNewFile& file) {
    // Without a known size, the widest entry uses the largest 32-bit block count. With max_size
    // known it uses that size's blocks, plus side sectors for REL. The last value stays 255 in
    // both cases.
    LnxBlocks widest{std::numeric_limits<std::uint32_t>::max(), 255};
    if (file.max_size != UINT64_MAX) {
        const LnxBlocks b = lnx_blocks_for_size(file.max_size);
        const std::uint64_t side = file.type == 'R' ? lnx_side_sector_blocks(b.blocks) : 0;
        widest.blocks = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(b.blocks + side, std::numeric_limits<std::uint32_t>::max()));
    }
    return entry_text(file, widest).size();
}

int blocks_for_text(std::uint64_t header_position, std::size_t text_size) {
    // The blocks are counted from the header position, where writers put the text. A header at 94
    // with 300 bytes of text needs ceil(394/254) = 2 blocks. The cap of 1000 keeps the int cast in
    // range, and callers compare the result with 99.
    const std::uint64_t blocks = round_up_blocks(header_position + text_size);
    return static_cast<int>(std::min<std::uint64_t>(blocks, 1000));
}

// Type letters and the row's type text.
std::string_view type_name(char type) {
    switch (type) {
        case 'P':
            return "PRG";
        case 'S':
            return "SEQ";
        case 'U':
            return "USR";
        case 'R':
            return "REL";
        default:
            return "???";
    }
}

std::vector<std::uint8_t> read_range(ImageIo& io, std::uint64_t begin, std::uint64_t end) {
    // The result is empty when end is not past begin, and shorter when the image ends early.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(end > begin ? end - begin : 0));
    out.resize(io.read_at(begin, out));
    return out;
}

// The text of the entries kept, in order.
std::vector<std::uint8_t> kept_entries_text(ImageIo& io, const LnxListing& listing, int skip) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        if (static_cast<int>(i) == skip) {
            continue;
        }
        const auto text =
            read_range(io, listing.entries[i].text_begin, listing.entries[i].text_end);
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

// The rewrite behind expand, delete and format: the bytes before the header,
// the new header and directory, zeros to the directory's end, then the data
// area without the region [cut_begin, cut_end).
LnxEdit rewrite(ImageIo& in, const LnxListing& listing, int blocks, std::uint64_t files,
                const std::vector<std::uint8_t>& entries, bool keep_data, std::uint64_t cut_begin,
                std::uint64_t cut_end, ImageIo& out, Prompter& prompter) {
    const LnxArchive& a = listing.archive;
    std::vector<std::uint8_t> text = header_text(blocks, a.signature, files);
    text.insert(text.end(), entries.begin(), entries.end());
    // The first text only measures the size. blocks grows when the header and entries reach past
    // the requested count, and the text is then rebuilt with the final count.
    blocks = std::max(blocks, blocks_for_text(a.header_position, text.size()));
    if (blocks > lnx::kMaxDirectoryBlocks) {
        return LnxEdit::kTooManyBlocks;
    }
    // The count of directory blocks keeps its two columns up to 99.
    text = header_text(blocks, a.signature, files);
    text.insert(text.end(), entries.begin(), entries.end());
    const std::uint64_t length = in.size();
    // The old data area begins after the old directory blocks. It is clamped to the length so that
    // a truncated file gives an empty area.
    const std::uint64_t data_start =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(a.directory_blocks) * kBlock, length);
    RewriteProgress progress{prompter, kResizingTitle, kResizingText, length - data_start, 0};
    // out is emptied first. The zero padding cannot underflow, because blocks was raised to cover
    // the header position plus the text.
    bool ok = out.resize(0) == 0 && append_range(in, 0, a.header_position, out) == 0 &&
              append_bytes(out, text) == 0 &&
              append_zeros(out, static_cast<std::uint64_t>(blocks) * kBlock - out.size()) == 0;
    if (ok && keep_data) {
        // Expand passes (0, 0), which clamps to an empty cut at data_start, so all the data is
        // copied. Delete cuts one entry's whole region, and the later regions move down by its
        // size, just as the reader's sequential offsets expect.
        cut_begin = std::clamp(cut_begin, data_start, length);
        cut_end = std::clamp(cut_end, cut_begin, length);
        ok = append_range(in, data_start, cut_begin - data_start, out, &progress) == 0 &&
             append_range(in, cut_end, length - cut_end, out, &progress) == 0;
        // Whole blocks, as every writer leaves them.
        ok = ok && append_zeros(out, round_up_blocks(out.size()) * kBlock - out.size()) == 0;
    }
    progress.close();
    return ok ? LnxEdit::kDone : LnxEdit::kWriteFailed;
}

}  // namespace

LnxBlocks lnx_blocks_for_size(std::uint64_t size) {
    // A size of 0 gives {0, 0}.
    if (size == 0) {
        return {};
    }
    const auto clamp32 = [](std::uint64_t v) {
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
    };
    // last is one more than the bytes used in the final block: 254 bytes give {1, 255} and 300
    // bytes give {2, 47}.
    if (size % kBlock == 0) {
        return {clamp32(size / kBlock), 255};
    }
    return {clamp32(size / kBlock + 1), static_cast<std::uint32_t>(size % kBlock + 1)};
}

std::uint64_t lnx_size_for_blocks(std::uint32_t blocks, std::uint32_t last) {
    if (last == 0 || blocks == 0) {
        return 0;
    }
    // This inverts lnx_blocks_for_size: {2, 47} gives 254 + 46 = 300. A last value above 255
    // counts as 255.
    return (static_cast<std::uint64_t>(blocks) - 1) * kBlock + std::min<std::uint32_t>(last, 255) -
           1;
}

std::uint64_t lnx_side_sector_blocks(std::uint64_t data_blocks) {
    // One side sector is needed per 120 data blocks, rounded up: 121 blocks need 2.
    return (data_blocks + lnx::kDataBlocksPerSideSector - 1) / lnx::kDataBlocksPerSideSector;
}

LnxListResult read_lnx_directory(ImageIo& io, LnxListing& listing) {
    listing = LnxListing{};
    // Only the first fault is kept, and later faults leave the code as it is.
    const auto note = [&listing](LnxCode code) {
        if (listing.code == LnxCode::kDone) {
            listing.code = code;
        }
    };
    const auto result = [&listing]() {
        LnxListResult r;
        r.code = listing.code;
        r.count = static_cast<std::int64_t>(listing.rows.size());
        r.too_many = listing.too_many;
        return r;
    };
    // This drops the ".." row too, so the count is 0.
    const auto not_lnx = [&]() {
        note(LnxCode::kNotLnx);
        listing.rows.clear();
        listing.entries.clear();
        listing.archive = LnxArchive{};
        return result();
    };
    LnxArchive& a = listing.archive;
    Cursor c(io);
    std::array<std::uint8_t, lnx::kBasicSearchEnd + 3> head{};
    const std::size_t got = io.read_at(0, head);
    // After the BASIC program; without one the file starts with the 0x0D or
    // straight with the directory size.
    c.pos = 0;
    // The scan looks for three zeros followed by 0x0D within the first kBasicSearchEnd positions,
    // and the cursor lands on the directory size after them.
    for (std::size_t p = 0; p + 4 <= got && p < lnx::kBasicSearchEnd; ++p) {
        if (head[p] == 0 && head[p + 1] == 0 && head[p + 2] == 0 && head[p + 3] == lnx::kCr) {
            c.pos = p + 4;
            break;
        }
    }
    if (c.pos == 0 && got > 0 && head[0] == lnx::kCr) {
        c.pos = 1;
    }
    // The header position is the 0x0D before the size, or 0 when there is none.
    a.header_position = c.pos > 0 ? c.pos - 1 : 0;
    bool overflow = false;
    const std::uint32_t blocks = read_number(c, overflow);
    if (blocks == 0 || overflow) {
        return not_lnx();
    }
    a.directory_blocks = static_cast<int>(std::min<std::uint32_t>(blocks, 0x7FFFFFFF));
    a.signature_start = c.pos;
    std::string signature;
    // Reads kSignatureSize + 1 bytes. The last must be 0x0D and the rest must contain
    // kSignatureWord, so a shorter signature or an early end of file rejects the file.
    for (std::size_t i = 0; i <= lnx::kSignatureSize; ++i) {
        const int ch = c.get();
        if (ch < 0) {
            return not_lnx();
        }
        signature += static_cast<char>(ch);
    }
    if (static_cast<std::uint8_t>(signature.back()) != lnx::kCr) {
        return not_lnx();
    }
    signature.pop_back();
    if (signature.find(lnx::kSignatureWord) == std::string::npos) {
        return not_lnx();
    }
    a.signature = signature;
    a.signature_end = c.pos - 1;
    // An overflowing file count only notes kHeaderError, but the loop below then reads no entries
    // because it stops on overflow.
    a.file_count = read_number(c, overflow);
    if (overflow) {
        note(LnxCode::kHeaderError);
    }
    a.directory_start = c.pos;
    listing.label = signature.substr(1);
    listing.rows.push_back(parent_entry());

    const std::uint64_t length = io.size();
    // The directory area is measured from offset 0, not from the header, and data begins right
    // after it.
    const std::uint64_t area_end = static_cast<std::uint64_t>(a.directory_blocks) * kBlock;
    std::uint64_t data_offset = area_end;
    for (std::uint64_t n = 0; n < a.file_count && !overflow; ++n) {
        if (c.pos >= area_end || c.pos >= length) {
            note(LnxCode::kHeaderError);
            break;
        }
        LnxEntry e;
        e.text_begin = c.pos;
        std::size_t name_bytes = 0;
        int ch = c.get();
        // The name runs up to 0x0D, which may be the last byte of the area. Bytes past kNameSize
        // are counted but not kept, so an overlong name is noted while the entry is still read.
        while (ch >= 0 && ch != lnx::kCr && c.pos <= area_end) {
            if (name_bytes < lnx::kNameSize) {
                e.name += static_cast<char>(ch);
            }
            ++name_bytes;
            ch = c.get();
        }
        if (ch != lnx::kCr) {
            note(LnxCode::kHeaderError);
            break;
        }
        if (name_bytes > lnx::kNameSize) {
            note(LnxCode::kHeaderError);
        }
        while (!e.name.empty() && static_cast<std::uint8_t>(e.name.back()) == lnx::kNamePad) {
            e.name.pop_back();
        }
        e.blocks = read_number(c, overflow);
        const int type = c.get();
        if (type < 0) {
            note(LnxCode::kHeaderError);
            break;
        }
        e.type = static_cast<char>(type);
        // An optional 0x0D after the type letter is skipped.
        if (c.peek() == lnx::kCr) {
            ++c.pos;
        }
        const std::uint32_t next = read_number(c, overflow);
        if (e.type == 'R') {
            e.record_length = next;
            e.last = read_number(c, overflow);
        } else {
            e.last = next;
        }
        // Overflow in any number of the entry ends the listing at this entry.
        if (overflow) {
            note(LnxCode::kHeaderError);
            break;
        }
        e.text_end = c.pos;
        // last must lie in 2..255 when blocks is nonzero and be 0 otherwise. A mismatch is only
        // noted and the entry is kept.
        if ((e.blocks != 0 && (e.last < 2 || e.last > 255)) || (e.blocks == 0 && e.last != 0)) {
            note(LnxCode::kTooShort);
        }
        // blocks 3 with last 101 store 2*254 + 100 = 608 bytes in a region of 762.
        const std::uint64_t stored = lnx_size_for_blocks(e.blocks, e.last);
        e.region_offset = data_offset;
        e.region_size = round_up_blocks(stored) * kBlock;
        // For REL the leading side-sector blocks are skipped: 121 blocks give 1 and 122 give 2.
        // The clamp keeps data_size at 0 when the side sectors exceed the stored bytes.
        const std::uint64_t side =
            e.type == 'R' ? (static_cast<std::uint64_t>(e.blocks) + 120) / 121 : 0;
        e.data_offset = data_offset + std::min(side * kBlock, stored);
        e.data_size = stored - std::min(side * kBlock, stored);
        // Only data_size is cut to the file. region_size stays whole, so the next entry's offset
        // still follows the directory.
        if (data_offset + stored > length) {
            note(LnxCode::kTooShort);
            const std::uint64_t end = std::min(e.data_offset + e.data_size, length);
            e.data_size = end > e.data_offset ? end - e.data_offset : 0;
        }
        data_offset += e.region_size;

        PanelEntry row;
        set_field(row.name, e.name);
        set_field(row.type_text, type_name(e.type));
        row.size = e.data_size;
        row.offset =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(e.data_offset, 0xFFFFFFFFu));
        row.record_length =
            static_cast<std::uint8_t>(std::min<std::uint32_t>(e.record_length, 255));
        // Once the rows are full, each further entry overwrites the last row, while entries still
        // collects every entry.
        if (static_cast<int>(listing.rows.size()) >= kMaxPanelEntries) {
            listing.too_many = true;
            listing.rows.back() = row;
        } else {
            listing.rows.push_back(row);
        }
        listing.entries.push_back(e);
    }
    // directory_end is the last byte consumed, and it is never earlier than directory_start.
    a.directory_end = std::max(a.directory_start, c.pos > 0 ? c.pos - 1 : 0);
    return result();
}

RangeReader lnx_member_reader(ImageIo& io, const LnxEntry& entry) {
    return RangeReader(io, entry.data_offset, entry.data_size);
}

std::vector<std::uint8_t> new_lnx_image(int directory_blocks) {
    // Out-of-range counts are clamped, and the image is the BASIC program, a header listing zero
    // files, and zeros up to directory_blocks * 254 bytes.
    directory_blocks = std::clamp(directory_blocks, 1, lnx::kMaxDirectoryBlocks);
    std::vector<std::uint8_t> bytes(lnx::kBasicProgram.begin(), lnx::kBasicProgram.end());
    const auto text = header_text(directory_blocks, lnx::kNewSignature, 0);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.resize(static_cast<std::size_t>(directory_blocks) * kBlock, 0);
    return bytes;
}

LnxEdit expand_lnx_directory(ImageIo& in, const LnxListing& listing, int extra_blocks, ImageIo& out,
                             Prompter& prompter) {
    // A negative extra counts as 0. rewrite may still grow the directory further to fit the text.
    const int blocks = listing.archive.directory_blocks + std::max(extra_blocks, 0);
    if (blocks > lnx::kMaxDirectoryBlocks) {
        return LnxEdit::kTooManyBlocks;
    }
    return rewrite(in, listing, blocks, listing.entries.size(), kept_entries_text(in, listing, -1),
                   true, 0, 0, out, prompter);
}

LnxEdit delete_lnx_file(ImageIo& in, const LnxListing& listing, int entry, ImageIo& out,
                        Prompter& prompter) {
    // An invalid index writes nothing and reports kWriteFailed.
    if (entry < 0 || entry >= static_cast<int>(listing.entries.size())) {
        return LnxEdit::kWriteFailed;
    }
    const LnxEntry& e = listing.entries[static_cast<std::size_t>(entry)];
    // The cut covers the entry's whole region, side sectors included.
    return rewrite(in, listing, listing.archive.directory_blocks, listing.entries.size() - 1,
                   kept_entries_text(in, listing, entry), true, e.region_offset,
                   e.region_offset + e.region_size, out, prompter);
}

LnxEdit format_lnx(ImageIo& in, const LnxListing& listing, ImageIo& out) {
    QuietPrompter quiet;
    // Format asks for one block with no entries and keeps no data. The QuietPrompter shows no
    // progress.
    return rewrite(in, listing, 1, 0, {}, false, 0, 0, out, quiet);
}

int lnx_blocks_needed(const LnxListing& listing, std::span<const LnxNewFile> files) {
    // The header is measured with the combined file count, existing entries at their present text
    // length, and new ones at their widest. The result never falls below the current block count.
    std::size_t text = header_text(listing.archive.directory_blocks, listing.archive.signature,
                                   listing.entries.size() + files.size())
                           .size();
    for (const LnxEntry& e : listing.entries) {
        text += static_cast<std::size_t>(e.text_end - e.text_begin);
    }
    for (const LnxNewFile& f : files) {
        text += widest_entry_size(f);
    }
    return std::max(listing.archive.directory_blocks,
                    blocks_for_text(listing.archive.header_position, text));
}

LnxAppender::LnxAppender(ImageIo& io, const LnxListing& listing)
    : io_(io),
      archive_(listing.archive),
      count_(static_cast<std::uint32_t>(listing.entries.size())) {
    // The entry texts are copied as they are in the image.
    for (const LnxEntry& e : listing.entries) {
        const auto text = read_range(io, e.text_begin, e.text_end);
        entries_text_.insert(entries_text_.end(), text.begin(), text.end());
    }
    const std::uint64_t text_end = std::max(archive_.directory_end + 1, archive_.directory_start);
    // Only the directory area is ever rewritten, whatever the entries claim.
    const std::uint64_t area = static_cast<std::uint64_t>(archive_.directory_blocks) * kBlock;
    // written_text_ spans from the header position to just past the last entry, capped at the
    // directory area, so finish knows how many old bytes may need zeroing.
    written_text_ =
        static_cast<std::size_t>(std::min(text_end, area) > archive_.header_position
                                     ? std::min(text_end, area) - archive_.header_position
                                     : 0);
}

LnxAppender::Begin LnxAppender::begin(const LnxNewFile& file) {
    // Any unfinished file is dropped first. kNeedsRoom and the early kFailed leave the image
    // untouched.
    abandon();
    needed_blocks_ = 0;
    if (!io_.writable() || archive_.directory_blocks == 0) {
        return Begin::kFailed;
    }
    // The new entry is measured at its widest, so room checked here does not run out when its real
    // size is known.
    const std::size_t text =
        header_text(archive_.directory_blocks, archive_.signature, count_ + 1).size() +
        entries_text_.size() + widest_entry_size(file);
    const int blocks = blocks_for_text(archive_.header_position, text);
    if (blocks > archive_.directory_blocks) {
        needed_blocks_ = blocks;
        return Begin::kNeedsRoom;
    }
    // Data starts on a block boundary past the directory area.
    const std::uint64_t area = static_cast<std::uint64_t>(archive_.directory_blocks) * kBlock;
    // An area of 254 bytes and a length of 600 give a start of 762.
    const std::uint64_t start = std::max(round_up_blocks(io_.size()) * kBlock, area);
    if (start != io_.size() && io_.resize(start) != 0) {
        return Begin::kFailed;
    }
    // abandon truncates back to this length.
    start_length_ = start;
    file_ = file;
    data_bytes_ = 0;
    rel_data_.clear();
    active_ = true;
    return Begin::kStarted;
}

bool LnxAppender::write(std::span<const std::uint8_t> bytes) {
    if (!active_) {
        return false;
    }
    // REL data waits because its side sectors go first and their count depends on the final size.
    // Other types are appended directly.
    if (file_.type == 'R') {
        rel_data_.insert(rel_data_.end(), bytes.begin(), bytes.end());
    } else if (append_bytes(io_, bytes) != 0) {
        abandon();
        return false;
    }
    data_bytes_ += bytes.size();
    return true;
}

LnxAppender::Finish LnxAppender::finish() {
    if (!active_) {
        return Finish::kFailed;
    }
    LnxBlocks blocks = lnx_blocks_for_size(data_bytes_);
    bool ok = true;
    // An empty REL file writes neither side sectors nor data. Otherwise the block count includes
    // the side sectors, as the reader expects.
    if (file_.type == 'R' && data_bytes_ > 0) {
        const std::uint64_t side = lnx_side_sector_blocks(blocks.blocks);
        ok = append_zeros(io_, side * kBlock) == 0 && append_bytes(io_, rel_data_) == 0;
        blocks.blocks =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks.blocks + side, 0xFFFFFFFFu));
    }
    ok = ok && append_zeros(io_, round_up_blocks(io_.size()) * kBlock - io_.size()) == 0;
    std::vector<std::uint8_t> entry = entry_text(file_, blocks);
    std::vector<std::uint8_t> text =
        header_text(archive_.directory_blocks, archive_.signature, count_ + 1);
    text.insert(text.end(), entries_text_.begin(), entries_text_.end());
    text.insert(text.end(), entry.begin(), entry.end());
    const std::size_t old_size = written_text_;
    // Bytes of the old text past the new one's end become zeros again.
    std::vector<std::uint8_t> image = text;
    if (image.size() < old_size) {
        image.resize(old_size, 0);
    }
    // Text that would overrun the directory area abandons the file, which also truncates its data.
    if (!ok || archive_.header_position + text.size() >
                   static_cast<std::uint64_t>(archive_.directory_blocks) * kBlock) {
        abandon();
        return Finish::kFailed;
    }
    // The old bytes are read first so that a short write can be undone before the data is
    // truncated.
    const std::vector<std::uint8_t> before =
        read_range(io_, archive_.header_position, archive_.header_position + image.size());
    if (io_.write_at(archive_.header_position, image) != image.size()) {
        io_.write_at(archive_.header_position, before);
        abandon();
        return Finish::kFailed;
    }
    // The appender's copy of the text and the count change only after a successful write, so the
    // next begin measures with this entry included.
    entries_text_.insert(entries_text_.end(), entry.begin(), entry.end());
    ++count_;
    written_text_ = text.size();
    active_ = false;
    return Finish::kDone;
}

void LnxAppender::abandon() {
    // Nothing happens without an active file. Otherwise the unfinished data is truncated away, and
    // the directory was not yet touched.
    if (active_) {
        io_.resize(start_length_);
        rel_data_.clear();
        active_ = false;
    }
}

}  // namespace vellum::formats
