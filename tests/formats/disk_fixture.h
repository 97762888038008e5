/*
 * Sets up images and sessions for the format tests. DiskBuilder sets a kind's geometry, an empty
 * BAM, a header and one empty directory sector; add_file lays a chain with take_block and then an
 * entry with add_entry, which grows the directory through free_slot and writes the BAM back into
 * the bytes with commit_bam. Session copies the builder's descriptor and options and opens a
 * MemoryImage over its bytes, so edits to the builder belong before the Session is made.
 * list_directory reads through a DiskSession and hands the result's message to RecordingPrompter,
 * which keeps it for the test to check.
 */
#pragma once
// In-memory disk images built byte by byte for the format tests.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/bam.h"
#include "formats/cbm_layout.h"
#include "formats/container_type.h"
#include "formats/disk_image.h"
#include "formats/disk_options.h"
#include "formats/disk_session.h"
#include "formats/disk_texts.h"
#include "formats/image_io.h"
#include "formats/prompter.h"

namespace vellum::formats::test {

// Records every message and question; answers the DOS-type question with a
// preset choice and, when set, a preset check box.
class RecordingPrompter final : public Prompter {
  public:
    // One recorded message or question: its title and lines.
    struct Message {
        std::string title;
        std::vector<std::string> lines;
    };
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        messages.push_back({std::string(title), lines});
    }
    // Questions are recorded like messages and answered with their own default.
    bool ask(std::string_view title, const std::vector<std::string>& lines,
             bool default_yes) override {
        messages.push_back({std::string(title), lines});
        return default_yes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    ExtendedDosAnswer ask_extended_dos(const ExtendedDosQuestion& question) override {
        choices.push_back(question);
        // set_check 0 or 1 forces the box off or on; -1 keeps the question's auto_detect.
        const bool check = set_check >= 0 ? set_check != 0 : question.auto_detect;
        return ExtendedDosAnswer{choice_answer, check};
    }
    std::vector<Message> messages;
    std::vector<ExtendedDosQuestion> choices;
    // -1 unless a test sets a DOS kind to answer with.
    int choice_answer = -1;
    int set_check = -1;
};

// The program's defaults (D64 interleave 10, D71 interleave 6, the DOS type
// of a 40-track image always asked for); a case that needs others sets them.
inline DiskOptions default_options() {
    return DiskOptions{};
}

inline std::uint8_t type_for_size(std::uint8_t kind) {
    return kind;
}

// A geometry-only descriptor for a kind (D64 35/40 tracks, D71, D81, D80, D82).
inline DiskImage make_geometry(std::uint8_t type, bool forty = false, bool errors = false) {
    DiskImage image;
    image.forty_tracks = forty;
    image.error_bytes = errors;
    set_image_geometry(image, type);
    return image;
}

// Builds a formatted image: header, empty BAM, one empty directory sector.
// Files are added with add_file, which chains blocks with a plain allocator of
// its own (lowest free block, skipping the directory track).
class DiskBuilder {
  public:
    // The image is total_blocks * 256 zero bytes; the empty BAM goes into the descriptor first and
    // reaches the bytes only at commit_bam.
    explicit DiskBuilder(std::uint8_t type, bool forty = false, std::uint8_t dos_kind = kSpeedDos)
        : options_(default_options()) {
        image_.forty_tracks = forty;
        image_.extended_dos_kind = dos_kind;
        set_image_geometry(image_, type);
        bytes_.assign(static_cast<std::size_t>(total_blocks(image_)) * kSectorSize, 0);
        init_empty_bam(image_, options_);
        const int dir = image_.directory_track;
        auto h = sector(dir, 0);
        // D81: header 40,0 links to directory 40,3; BAM sectors 40,1 and 40,2 link in turn, the
        // second ending with 0,0xFF.
        if (type == kContainerD81) {
            h[0] = 40;
            h[1] = 3;
            h[2] = 0x44;
            put_name(dir, 0, 4, "D81 DISK", "81");
            auto b1 = sector(dir, 1);
            b1[0] = 40;
            b1[1] = 2;
            b1[2] = 0x44;
            b1[3] = 0xBB;
            auto b2 = sector(dir, 2);
            b2[0] = 0;
            b2[1] = 0xFF;
            b2[2] = 0x44;
            b2[3] = 0xBB;
        } else if (type == kContainerD80 || type == kContainerD82) {
            h[0] = dir;
            h[1] = 0;
            h[2] = 0x43;
            put_name(dir, 0, 6, "D80 DISK", "80");
        } else {
            h[0] = 18;
            h[1] = 1;
            h[2] = 0x41;
            h[3] = type == kContainerD71 ? 0x80 : 0;
            const int label =
                static_cast<int>((forty && dos_kind == kPrologicDos) ? d64_header::kPrologicLabel
                                                                     : d64_header::kLabel);
            put_name(dir, 0, label, "TEST DISK", "AB");
        }
        // Track byte 0 ends the directory chain; free_slot grows the directory only from a sector
        // whose link track is 0.
        auto d = sector(dir, image_.first_directory_sector);
        d[0] = 0;
        d[1] = 0xFF;
        commit_bam();
    }

    DiskImage& image() { return image_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    DiskOptions& options() { return options_; }

    std::uint8_t* sector_ptr(int track, int sector) {
        return bytes_.data() + sector_position(image_, track, sector);
    }
    std::span<std::uint8_t, kSectorSize> sector(int track, int sector) {
        return std::span<std::uint8_t, kSectorSize>(sector_ptr(track, sector), kSectorSize);
    }

    // Writes 23 label bytes from offset: 16 name bytes (cut, or padded with 0xA0), 0xA0, 0xA0, two
    // id characters, 0xA0 and "2A". id must hold at least two characters.
    void put_name(int t, int s, int offset, const std::string& name, const std::string& id) {
        auto sec = sector(t, s);
        for (int i = 0; i < 16; ++i) {
            sec[offset + i] = i < static_cast<int>(name.size()) ? name[i] : 0xA0;
        }
        sec[offset + 16] = 0xA0;
        sec[offset + 17] = 0xA0;
        sec[offset + 18] = id[0];
        sec[offset + 19] = id[1];
        sec[offset + 20] = 0xA0;
        sec[offset + 21] = '2';
        sec[offset + 22] = 'A';
    }

    // Writes data as a chain of blocks; returns the blocks used.
    std::vector<BlockPos> write_chain(const std::vector<std::uint8_t>& data) {
        std::vector<BlockPos> blocks;
        // Empty data still takes one block; otherwise 254 data bytes per block, so 254 bytes need
        // 1, 255 need 2 and 600 need 3. All blocks are taken first so each can link to the next.
        const std::size_t count = data.empty() ? 1 : (data.size() + 253) / 254;
        for (std::size_t i = 0; i < count; ++i) {
            blocks.push_back(take_block());
        }
        for (std::size_t i = 0; i < count; ++i) {
            auto sec = sector(blocks[i].track, blocks[i].sector);
            const std::size_t from = i * 254;
            // The inner min keeps the subtraction from underflowing when from passes the end,
            // which happens only for empty data.
            const std::size_t n =
                std::min<std::size_t>(254, data.size() - std::min(from, data.size()));
            for (std::size_t k = 0; k < n; ++k) {
                sec[2 + k] = data[from + k];
            }
            if (i + 1 < count) {
                sec[0] = blocks[i + 1].track;
                sec[1] = blocks[i + 1].sector;
            } else {
                // The last block holds track 0 and the index of its last data byte, n + 1; 600
                // bytes leave 92 in the third block, so 93.
                sec[0] = 0;
                sec[1] = static_cast<std::uint8_t>(n + 1);
            }
        }
        return blocks;
    }

    // Adds a file entry (and its chain); returns its first block.
    BlockPos add_file(const std::string& name, std::uint8_t type_byte,
                      const std::vector<std::uint8_t>& data) {
        const auto blocks = write_chain(data);
        add_entry(name, type_byte, blocks.front(), static_cast<int>(blocks.size()));
        return blocks.front();
    }

    // Adds a raw entry in the next free slot, growing the directory on its track.
    std::uint8_t* add_entry(const std::string& name, std::uint8_t type_byte, BlockPos start,
                            int size) {
        // Writes only the entry: type, first block, name padded to 16 with 0xA0, and size as
        // little-endian bytes 0x1E-0x1F, so 300 gives 0x2C, 0x01. Returns the 32-byte entry so
        // callers can fill other fields.
        std::uint8_t* e = free_slot();
        e[2] = type_byte;
        e[3] = start.track;
        e[4] = start.sector;
        for (int i = 0; i < 16; ++i) {
            e[5 + i] = i < static_cast<int>(name.size()) ? name[i] : 0xA0;
        }
        e[0x1E] = static_cast<std::uint8_t>(size & 0xFF);
        e[0x1F] = static_cast<std::uint8_t>(size >> 8);
        // free_slot may have allocated a new directory block, so the BAM is written back.
        commit_bam();
        return e;
    }

    BlockPos take_block() {
        // Lowest free block first, skipping the directory track and, on a D71, track 53, with no
        // interleave. D80 and D82 have no BAM to consult here, so raw_used_ keeps the record
        // instead.
        const bool no_bam = image_.type == kContainerD80 || image_.type == kContainerD82;
        for (int t = 1; t <= image_.tracks; ++t) {
            if (t == image_.directory_track || (image_.type == kContainerD71 && t == 53)) {
                continue;
            }
            for (int s = 0; s < image_.sectors_per_track[t]; ++s) {
                const BlockPos pos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
                if (no_bam) {
                    // No BAM to consult: remember what was handed out.
                    if (std::find(raw_used_.begin(), raw_used_.end(), pos) == raw_used_.end()) {
                        raw_used_.push_back(pos);
                        return pos;
                    }
                } else if (is_block_free(image_, t, s)) {
                    allocate_block(image_, options_, t, s);
                    return pos;
                }
            }
        }
        return BlockPos{};
    }

    void commit_bam() {
        // write_bam works through image I/O, so the BAM goes through a MemoryImage over the bytes,
        // and the bytes are taken back from it.
        MemoryImage io(bytes_);
        write_bam(io, image_, options_);
        bytes_ = io.bytes();
    }

    // A separate image over the current bytes, writable unless false is passed.
    std::unique_ptr<MemoryImage> io(bool writable = true) const {
        return std::make_unique<MemoryImage>(bytes_, writable);
    }

  private:
    // Walks the directory chain from the first directory sector for a slot whose type byte (offset
    // 2) is 0, 8 slots of 32 bytes per sector. When a sector is full and ends the chain, it links
    // the next sector on the same track, or sector 0 of the next track, allocates it, records it
    // in raw_used_ so take_block skips it on a D80 or D82, and clears it as a new last sector. On
    // a D64 the chain grows 18,1 through 18,18, then 19,0.
    std::uint8_t* free_slot() {
        int t = image_.directory_track;
        int s = image_.first_directory_sector;
        while (true) {
            std::uint8_t* sec = sector_ptr(t, s);
            for (int slot = 0; slot < 8; ++slot) {
                if (sec[slot * 32 + 2] == 0) {
                    return sec + slot * 32;
                }
            }
            if (sec[0] == 0) {
                int next_t = t;
                int next = s + 1;
                if (next >= image_.sectors_per_track[t]) {
                    next_t = t + 1;
                    next = 0;
                }
                sec[0] = static_cast<std::uint8_t>(next_t);
                sec[1] = static_cast<std::uint8_t>(next);
                allocate_block(image_, options_, next_t, next);
                raw_used_.push_back(
                    BlockPos{static_cast<std::uint8_t>(next_t), static_cast<std::uint8_t>(next)});
                std::uint8_t* fresh = sector_ptr(next_t, next);
                std::fill(fresh, fresh + kSectorSize, 0);
                // Zeroed with byte 1 set to 0xFF: an empty last directory sector like the one the
                // constructor makes.
                fresh[1] = 0xFF;
            }
            t = sec[0];
            s = sec[1];
        }
    }

    DiskImage image_;
    // Blocks handed out on a D80 or D82, which have no BAM, plus directory blocks added by
    // free_slot.
    std::vector<BlockPos> raw_used_;
    std::vector<std::uint8_t> bytes_;
    DiskOptions options_;
};

// A session over an image, a buffer, options and a recording prompter.
struct Session {
    // Clearing dos_kind_decided makes the first listing settle the DOS kind again, which is when a
    // 40-track image asks its question.
    explicit Session(DiskBuilder& builder, bool writable = true)
        : io(builder.io(writable)), image(builder.image()), options(builder.options()) {
        image.dos_kind_decided = false;
    }
    // The tests read results back from image and prompter after listing through the DiskSession,
    // so it works on this Session's members and must not outlive it.
    DiskSession get() { return DiskSession{*io, image, buffer, options, prompter}; }
    std::unique_ptr<MemoryImage> io;
    DiskImage image;
    SectorBuffer buffer;
    DiskOptions options;
    RecordingPrompter prompter;
};

// Lists as the panels do: the rows, and the listing's box told through the
// session's prompter; the row count.
inline int list_directory(DiskSession& session, std::vector<PanelEntry>& rows) {
    // The count includes the leading ".." row, as the tests expect one file to list as 2.
    const DirectoryResult result = read_disk_directory(session, rows);
    tell(session.prompter, directory_message(result, session.image.type));
    return static_cast<int>(result.count);
}

inline std::vector<std::uint8_t> pattern_bytes(std::size_t n, std::uint32_t seed) {
    std::vector<std::uint8_t> out(n);
    // Linear congruential steps in wrapping 32-bit arithmetic; each byte is bits 16-23 of the
    // state, so the same seed and length always yield the same bytes.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return out;
}

// A D81 with one file at the top and a partition on tracks 50-52 holding one file.
inline std::vector<std::uint8_t> d81_with_partition() {
    DiskBuilder b(kContainerD81);
    // TOP goes in first, its 500 bytes taking the two lowest free blocks.
    b.add_file("TOP", 0x82, pattern_bytes(500, 3));
    // Tracks 50-52 are marked used before add_entry commits the BAM, so the outer free count
    // leaves out the partition.
    for (int t = 50; t <= 52; ++t) {
        for (int s = 0; s < 40; ++s) {
            allocate_block(b.image(), b.options(), t, s);
        }
    }
    b.add_entry("PART", 0x85, BlockPos{50, 0}, 120);
    // The partition repeats the root layout one level down: header 50,0 linking to 50,3, BAM 50,1
    // linking to 50,2, and one directory sector at 50,3.
    auto h = b.sector(50, 0);
    h[0] = 50;
    h[1] = 3;
    h[2] = 0x44;
    b.put_name(50, 0, 4, "INNER DISK", "IN");
    auto b1 = b.sector(50, 1);
    b1[0] = 50;
    b1[1] = 2;
    b1[2] = 0x44;
    b1[3] = 0xBB;
    auto b2 = b.sector(50, 2);
    b2[1] = 0xFF;
    b2[2] = 0x44;
    b2[3] = 0xBB;
    auto d = b.sector(50, 3);
    d[0] = 0;
    d[1] = 0xFF;
    d[2] = 0x82;
    d[3] = 51;
    d[4] = 0;
    const std::string inner = "INSIDE";
    for (int i = 0; i < 16; ++i) {
        d[5 + i] = i < static_cast<int>(inner.size())
                       ? static_cast<std::uint8_t>(inner[static_cast<std::size_t>(i)])
                       : 0xA0;
    }
    d[0x1E] = 1;
    // 51,0 ends its chain with byte 1 = 10, the last data byte at index 10: nine data bytes by
    // write_chain's rule.
    auto data = b.sector(51, 0);
    data[0] = 0;
    data[1] = 10;
    return b.bytes();
}

}  // namespace vellum::formats::test
