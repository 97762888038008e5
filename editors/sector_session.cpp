// The sector editor's rules without a screen: positions, the stack, editing,
// links and traces, the clipboard, and the F64 companion.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "editors/sector_editor.h"
#include "formats/container_type.h"
#include "platform/key_codes.h"

namespace vellum::editors {

namespace {

constexpr int kRowBytes = 16;

int sectors_of(const formats::DiskImage& image, int track) {
    return track >= 1 && track <= image.tracks
               ? image.sectors_per_track[static_cast<std::size_t>(track)]
               : 0;
}

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// A blank types 0.
int hex_value(std::uint16_t key) {
    return key == ' ' ? 0 : hex_digit(static_cast<char>(key));
}

}  // namespace

// The stem must match exactly, while the extension is compared in any case. Iteration errors are
// reported through `error`, so an unreadable directory yields nothing, and a file that cannot be
// read is skipped in favour of the next match.
std::optional<F64Data> read_f64_companion(const std::string& image_path) {
    namespace fs = std::filesystem;
    const fs::path path(image_path);
    const std::string stem = path.stem().string();
    fs::path directory = path.parent_path();
    if (directory.empty()) {
        directory = ".";
    }
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(directory, error)) {
        const fs::path name = e.path().filename();
        if (name.stem().string() != stem || lower(name.extension().string()) != ".f64" ||
            !e.is_regular_file(error) || e.file_size(error) != formats::kF64Size) {
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes(formats::kF64Size);
        if (in.read(reinterpret_cast<char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()))) {
            return formats::parse_f64(bytes);
        }
    }
    return std::nullopt;
}

std::vector<std::string> f64_mismatch_lines(formats::ImageIo& io, const formats::DiskImage& image,
                                            const F64Data& f64) {
    std::vector<std::string> lines;
    for (const formats::F64Mismatch& m : formats::f64_mismatches(io, image, f64)) {
        char line[96];
        // One fixed-width row per sector: the computed checksum with the stored one in brackets,
        // the data ID, and the marker, also shown as a character unless it is zero.
        std::snprintf(line, sizeof line, " %2u,%2u   $%2.2X ($%2.2X)    $%2.2X     $%2.2X (%c) | ",
                      static_cast<unsigned>(m.track), static_cast<unsigned>(m.sector), m.computed,
                      m.checksum, m.data_id, m.marker,
                      m.marker == 0 ? ' ' : static_cast<char>(m.marker));
        std::string text = line;
        if (m.computed != m.checksum) {
            text += "checksum mismatch | ";
        }
        if (m.data_id != formats::kF64GoodDataId) {
            text += "data ID bad";
        }
        lines.push_back(text);
    }
    return lines;
}

// A track of 0 or past the last falls back to the directory's first sector; otherwise the sector
// is clamped into the track, so asking for sector 25 on a track of 19 sectors gives sector 18, and
// a track with no sectors gives sector 0.
formats::BlockPos sector_start_position(const formats::DiskImage& image, int track, int sector) {
    if (track <= 0 || track > image.tracks) {
        return formats::BlockPos{image.directory_track, image.first_directory_sector};
    }
    const int count = sectors_of(image, track);
    if (sector < 0) {
        sector = 0;
    }
    if (sector >= count) {
        sector = std::max(0, count - 1);
    }
    return formats::BlockPos{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)};
}

// Steps one sector forward and wraps from the last sector of the last track to track 1, sector 0,
// so paging never leaves the image.
formats::BlockPos next_sector_position(const formats::DiskImage& image, formats::BlockPos pos) {
    int t = pos.track;
    int s = pos.sector + 1;
    if (s >= sectors_of(image, t)) {
        s = 0;
        t = t + 1 > image.tracks ? 1 : t + 1;
    }
    return formats::BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
}

// The mirror of the forward step: track 1, sector 0 wraps to the last sector of the last track.
formats::BlockPos previous_sector_position(const formats::DiskImage& image, formats::BlockPos pos) {
    int t = pos.track;
    int s = pos.sector - 1;
    if (s < 0) {
        t = t - 1 < 1 ? image.tracks : t - 1;
        s = sectors_of(image, t) - 1;
    }
    return formats::BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
}

// `step` may be negative; the track wraps at both ends rather than stopping, and the sector is
// pulled down to the new track's last sector when that track is shorter.
formats::BlockPos next_track_position(const formats::DiskImage& image, formats::BlockPos pos,
                                      int step) {
    int t = pos.track + step;
    if (t > image.tracks) {
        t = 1;
    } else if (t < 1) {
        t = image.tracks;
    }
    int s = pos.sector;
    if (s >= sectors_of(image, t)) {
        s = sectors_of(image, t) - 1;
    }
    return formats::BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
}

// The largest per-track count less one is the highest sector number, so a largest count of 21
// allows sectors up to 20.
int largest_sector(const formats::DiskImage& image) {
    int most = 0;
    for (int t = 1; t <= image.tracks; ++t) {
        most = std::max(most, sectors_of(image, t));
    }
    // A D81's field reaches 40, one past its last sector, which then gets the
    // range message rather than the field's own.
    return image.type == formats::kContainerD81 ? most : most - 1;
}

// The track, sector and buffer are taken even when the read fails, so an unreadable sector is
// still shown, with `readable` cleared. All three copies start equal, so `changed()` is false and
// undo returns to the loaded bytes.
int load_sector(SectorSession& s, int track, int sector) {
    formats::SectorBuffer buffer;
    const int read = formats::read_sector(s.io, s.image, buffer, track, sector);
    s.track = track;
    s.sector = sector;
    s.readable = read == 0;
    s.buffer = buffer.data;
    s.as_read = s.buffer;
    s.undo = s.buffer;
    s.low_nibble = false;
    // Every load is pushed, including each step of a trace, and the oldest entries are dropped
    // past 200.
    s.stack.push_back(
        formats::BlockPos{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)});
    while (s.stack.size() > kSectorStackSize) {
        s.stack.pop_front();
    }
    return read;
}

int save_sector(SectorSession& s, EditorTarget& target) {
    // A view-only session or an unreadable sector answers 1 without touching the journal.
    if (s.view_only || !s.readable) {
        return 1;
    }
    if (formats::write_sector(target.io(), s.image, s.track, s.sector, s.buffer) != 0) {
        // A failed write discards the pending journal entries.
        target.abandon_changes();
        return 1;
    }
    if (target.save_changes() != 0) {
        return 1;
    }
    // `as_read` moves only after the commit, so on any failure `changed()` stays true.
    s.as_read = s.buffer;
    return 0;
}

void move_cursor(SectorSession& s, int columns, int rows) {
    const int size = static_cast<int>(formats::kSectorSize);
    // Column moves run through all 256 bytes in order and wrap: from byte 15, one column right
    // goes to byte 16, and from byte 255 it goes to byte 0.
    int cursor = ((s.cursor + columns) % size + size) % size;
    if (rows != 0) {
        // Row moves wrap inside the same column: from byte 5, one row up reaches row 15, byte 245.
        const int row = ((cursor / kRowBytes + rows) % kRowBytes + kRowBytes) % kRowBytes;
        cursor = row * kRowBytes + cursor % kRowBytes;
    }
    s.cursor = cursor;
    // While tagging, every move stretches the tag to the new cursor.
    if (s.tagging) {
        s.tag_end = cursor;
    }
}

bool type_key(SectorSession& s, std::uint16_t key) {
    // Codes from 0x100 up are not bytes, and view-only sessions refuse all typing.
    if (s.view_only || key >= 0x100) {
        return false;
    }
    std::uint8_t& byte = s.buffer[static_cast<std::size_t>(s.cursor)];
    if (s.mode == SectorMode::kHex) {
        const int digit = hex_value(key);
        if (digit < 0) {
            return false;
        }
        // The first digit replaces the high nibble and the second the low one, then the cursor
        // advances: $3C with 'A' becomes $AC, then '5' makes it $A5.
        if (!s.low_nibble) {
            byte = static_cast<std::uint8_t>((byte & 0x0F) | digit << 4);
            s.low_nibble = true;
        } else {
            byte = static_cast<std::uint8_t>((byte & 0xF0) | digit);
            s.low_nibble = false;
            move_cursor(s, 1, 0);
        }
        return true;
    }
    // Control codes below 0x20 are refused in text mode, and view mode takes no keys.
    if (s.mode == SectorMode::kText && key >= 0x20) {
        byte = typed_to_petscii(static_cast<std::uint8_t>(key));
        move_cursor(s, 1, 0);
        return true;
    }
    return false;
}

// Track 0 ends a chain whatever the sector byte holds; any other link must name an existing track
// and a sector below that track's count.
LinkCheck check_link(const formats::DiskImage& image, int track, int sector) {
    if (track == 0) {
        return LinkCheck::kEnd;
    }
    if (track >= 1 && track <= image.tracks && sector < sectors_of(image, track)) {
        return LinkCheck::kValid;
    }
    return LinkCheck::kIllegal;
}

// The first link comes from the buffer, so edits decide the first step. Each later sector is read
// with `load_sector`, which replaces the buffer and its copies and pushes onto the stack, so the
// session finishes showing `result.last`.
TraceResult trace_chain(SectorSession& s, const std::function<bool()>& cancel) {
    TraceResult result;
    // One flag per block, indexed by `block_index`, detects a chain that returns to a sector
    // already reached.
    std::vector<bool> visited(static_cast<std::size_t>(formats::total_blocks(s.image)), false);
    result.last =
        formats::BlockPos{static_cast<std::uint8_t>(s.track), static_cast<std::uint8_t>(s.sector)};
    std::array<std::uint8_t, 2> link = {s.buffer[0], s.buffer[1]};
    for (;;) {
        if (cancel && cancel()) {
            result.end = TraceEnd::kCancelled;
            break;
        }
        const LinkCheck check = check_link(s.image, link[0], link[1]);
        if (check == LinkCheck::kEnd) {
            result.end = TraceEnd::kEnd;
            break;
        }
        if (check == LinkCheck::kIllegal) {
            result.end = TraceEnd::kIllegal;
            result.illegal = formats::BlockPos{link[0], link[1]};
            break;
        }
        const auto index =
            static_cast<std::size_t>(formats::block_index(s.image, link[0], link[1]));
        if (visited[index]) {
            result.end = TraceEnd::kLoop;
            break;
        }
        visited[index] = true;
        ++result.count;
        result.last = formats::BlockPos{link[0], link[1]};
        load_sector(s, link[0], link[1]);
        link = {s.buffer[0], s.buffer[1]};
    }
    return result;
}

// The undo copy is overwritten even when nothing is pasted. The length is limited by the
// clipboard, the sector and the room after the cursor: at cursor 250 with 10 bytes, 6 are pasted
// and `truncated` is set.
int paste_clipboard(SectorSession& s, const Clipboard& clipboard, bool& truncated) {
    s.undo = s.buffer;
    const int room = static_cast<int>(formats::kSectorSize) - s.cursor;
    int length =
        static_cast<int>(std::min<std::size_t>(clipboard.bytes.size(), formats::kSectorSize));
    truncated = static_cast<int>(clipboard.bytes.size()) > room;
    length = std::min(length, room);
    std::copy_n(clipboard.bytes.begin(), length,
                s.buffer.begin() + static_cast<std::ptrdiff_t>(s.cursor));
    return length;
}

// A tag is used in either direction and includes both ends (a tag from 0x20 back to 0x10 copies 17
// bytes); with no tag the whole sector is copied.
void copy_to_clipboard(const SectorSession& s, Clipboard& clipboard) {
    int first = 0;
    int last = static_cast<int>(formats::kSectorSize) - 1;
    if (s.tagged()) {
        first = std::min(s.tag_start, s.tag_end);
        last = std::max(s.tag_start, s.tag_end);
    }
    clipboard.bytes.assign(s.buffer.begin() + first, s.buffer.begin() + last + 1);
    clipboard.format = kClipboardBytes;
    // The offset is the sector's place in the image file plus the first copied byte.
    clipboard.source_offset =
        static_cast<std::uint32_t>(formats::sector_position(s.image, s.track, s.sector)) +
        static_cast<std::uint32_t>(first);
}

// Clears the tagged range, both ends included, or the whole sector, after saving the undo copy.
void zero_sector(SectorSession& s) {
    s.undo = s.buffer;
    if (s.tagged()) {
        const int first = std::min(s.tag_start, s.tag_end);
        const int last = std::max(s.tag_start, s.tag_end);
        std::fill(s.buffer.begin() + first, s.buffer.begin() + last + 1, 0);
    } else {
        s.buffer.fill(0);
    }
}

}  // namespace vellum::editors
