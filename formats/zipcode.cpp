/*
 * Reads and writes ZipCode sets: compressed disk sets split by track range into numbered parts,
 * and file sets made of a directory file plus lettered parts that carry file block chains. Each
 * sector is stored as a record: a track byte with form flags, a sector byte, then a fill value,
 * the raw sector, or a run-length body with its own escape byte. walk_zipcode_set steps through a
 * disk set in track order and checks each record header. check_zipcode_set uses it to build the
 * position table that ZipDiskImage needs for random sector reads when listing, and the image
 * conversions use it too. The file-set listing stores each file's start position in its panel row,
 * and ZipFileMemberReader streams the file's blocks from that position.
 */
#include "formats/zipcode.h"

#include <algorithm>

#include "files/names.h"
#include "files/whole_file.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/image_file.h"

namespace vellum::formats {

namespace {

// Puts the two-character prefix (the markup character, then 'C') before a text; callers that want
// the plain wording drop it again with substr(2).
std::string marked(std::string_view text) {
    std::string out(1, kMarkup);
    out += 'C';
    out += text;
    return out;
}

// The largest part a disk set can need: every sector stored.
constexpr std::size_t kMaxPartBytes =
    zip_part::kFirstHeaderSize + 10 * 21 * (zip_record::kBody + kSectorSize);

// Part 0 opens with a larger header than the later parts, so the first record of a part starts at
// a different offset depending on which part it is.
int part_header_size(int part) {
    return part == 0 ? static_cast<int>(zip_part::kFirstHeaderSize)
                     : static_cast<int>(zip_part::kHeaderSize);
}

// Index of the first character after the last slash, or 0 for a path without one; for
// "disks/1!game" that is 6.
std::size_t last_component(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

// The first part whose last track is at or past `track`; a track beyond every listed range falls
// into the final part.
int zipcode_part_of_track(int track) {
    for (int part = 0; part < zip_part::kParts; ++part) {
        if (track <= zip_part::kLastTrack[static_cast<std::size_t>(part)]) {
            return part;
        }
    }
    return zip_part::kParts - 1;
}

// Records of a track are stored in an interleaved order that alternates forward by `step` and back
// by `step - 1`. With step 11 the order is 0, 11, 1, 12, 2, 13 and so on, and a 21-sector track
// ends on 9, 20, 10, so each sector appears once. Steps 10 and 9 work the same way for the later
// zones.
std::vector<std::uint8_t> zipcode_sector_order(int track) {
    const int count = d64_zone_sectors(track);
    const int step = track <= 17 ? 11 : (track <= 24 ? 10 : 9);
    std::vector<std::uint8_t> order;
    int sector = 0;
    bool add = true;
    for (int i = 0; i < count; ++i) {
        order.push_back(static_cast<std::uint8_t>(sector));
        sector = add ? sector + step : sector - (step - 1);
        add = !add;
    }
    return order;
}

// Replaces the first character of the last path component. With '3', "disks/1!game" becomes
// "disks/3!game". A path ending in a slash has no character there and comes back unchanged.
std::string zipcode_sibling_path(std::string_view path, char first) {
    std::string out(path);
    const std::size_t at = last_component(path);
    if (at < out.size()) {
        out[at] = first;
    }
    return out;
}

// Size of the run-length body the encoder would write: a run of at least kMinRun equal bytes costs
// kRunCodeSize bytes, and a shorter run costs its own length. For example, a run of ten equal
// bytes followed by two different ones counts kRunCodeSize + 2.
int zipcode_run_length_size(std::span<const std::uint8_t> data) {
    int size = 0;
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i]) {
            ++run;
        }
        if (run >= static_cast<std::size_t>(zip_record::kMinRun)) {
            size += zip_record::kRunCodeSize;
        } else {
            size += static_cast<int>(run);
        }
        i += run;
    }
    return size;
}

// Appends one record in the cheapest of three forms: a fill when every byte is the same, raw when
// the run-length body would exceed kMaxRunLengthSize, and run-length otherwise. The track is
// masked to kTrackMask so the flag bits of the track byte stay free to mark the form.
void encode_zipcode_record(int track, int sector, std::span<const std::uint8_t, kSectorSize> data,
                           std::vector<std::uint8_t>& out) {
    using namespace zip_record;
    const auto t = static_cast<std::uint8_t>(track & kTrackMask);
    const auto s = static_cast<std::uint8_t>(sector);
    // A sector of a single value becomes three bytes: the flagged track, the sector and the value.
    if (std::all_of(data.begin(), data.end(), [&](std::uint8_t b) { return b == data[0]; })) {
        out.insert(out.end(), {static_cast<std::uint8_t>(t | kFillBit), s, data[0]});
        return;
    }
    const int size = zipcode_run_length_size(data);
    // The unflagged track byte tells the decoder that the full sector follows as it is.
    if (size > kMaxRunLengthSize) {
        out.push_back(t);
        out.push_back(s);
        out.insert(out.end(), data.begin(), data.end());
        return;
    }
    // Marks every byte value that occurs so that the escape can be a value that never appears as
    // literal data.
    std::array<bool, 256> present{};
    for (const std::uint8_t b : data) {
        present[b] = true;
    }
    // Runs of four or more exist here, so some byte value is missing.
    int escape = 0;
    // Takes the lowest value absent from the sector, so a literal byte in the body cannot start a
    // run code.
    while (escape < 255 && present[static_cast<std::size_t>(escape)]) {
        ++escape;
    }
    // The header stores the coded length so the decoder knows where the body ends, and it stores
    // the escape this body uses.
    out.insert(out.end(), {static_cast<std::uint8_t>(t | kRunLengthBit), s,
                           static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(escape)});
    std::size_t i = 0;
    while (i < data.size()) {
        std::size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i]) {
            ++run;
        }
        // This second pass must split runs exactly as zipcode_run_length_size does, or the stored
        // length would not match the bytes written. Each long run becomes escape, count, value.
        // Sectors of a single value were already written as fills, so every run here is shorter
        // than the sector and fits its count byte.
        if (run >= static_cast<std::size_t>(kMinRun)) {
            out.insert(out.end(), {static_cast<std::uint8_t>(escape),
                                   static_cast<std::uint8_t>(run), data[i]});
        } else {
            out.insert(out.end(), run, data[i]);
        }
        i += run;
    }
}

// Decodes one record body that starts at `pos`, in the form the flags of `track_byte` select, and
// moves `pos` past it only on success. It returns kEndOfFile when the body runs past the part. It
// returns kOverflow when run-length data would write more than `out` holds, or when an escape is
// cut off. `out` is zeroed first, so a short run-length body leaves zeros at the end.
ZipDecode decode_zipcode_body(std::span<const std::uint8_t> part, std::size_t& pos,
                              std::uint8_t track_byte, std::span<std::uint8_t> out) {
    using namespace zip_record;
    std::fill(out.begin(), out.end(), 0);
    if ((track_byte & kFillBit) != 0) {
        // A fill body holds only the value that fills the whole output.
        if (pos + kFillBodySize > part.size()) {
            return ZipDecode::kEndOfFile;
        }
        std::fill(out.begin(), out.end(), part[pos]);
        pos += kFillBodySize;
        return ZipDecode::kOk;
    }
    if ((track_byte & kRunLengthBit) == 0) {
        if (pos + out.size() > part.size()) {
            return ZipDecode::kEndOfFile;
        }
        std::copy_n(part.begin() + static_cast<std::ptrdiff_t>(pos), out.size(), out.begin());
        pos += out.size();
        return ZipDecode::kOk;
    }
    // The coded-length and escape bytes come before the run-length data, so they must fit before
    // either is read.
    if (pos + kCoded > part.size()) {
        return ZipDecode::kEndOfFile;
    }
    const std::size_t length = part[pos + kCodedLength];
    const std::uint8_t escape = part[pos + kEscape];
    const std::size_t begin = pos + kCoded;
    const std::size_t end = begin + length;
    if (end > part.size()) {
        return ZipDecode::kEndOfFile;
    }
    std::size_t at = 0;
    std::size_t i = begin;
    while (i < end) {
        const std::uint8_t b = part[i];
        if (b != escape) {
            if (at >= out.size()) {
                return ZipDecode::kOverflow;
            }
            out[at++] = b;
            ++i;
            continue;
        }
        // Each run code takes three bytes (escape, count, value), and all three must lie within
        // the coded length.
        if (i + 3 > end) {
            return ZipDecode::kOverflow;  // an escape cut by the coded length
        }
        const std::size_t count = part[i + 1];
        const std::uint8_t value = part[i + 2];
        if (at + count > out.size()) {
            return ZipDecode::kOverflow;
        }
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(at), count, value);
        at += count;
        i += 3;
    }
    // pos moves to the end given by the coded length, not to `i`. The walker uses this coded
    // length again to skip a body that overflowed.
    pos = end;
    return ZipDecode::kOk;
}

// Reads a whole record at `pos`. In header mode, used for file-set blocks, the record's track and
// sector bytes become the block's link bytes and the body fills only the data area. Otherwise the
// body is the whole sector. In both modes next_track and next_sector are taken from the link bytes
// of the result.
ZipDecode read_zipcode_sector(std::span<const std::uint8_t> part, std::size_t& pos,
                              bool header_mode, SectorBuffer& buffer) {
    using namespace zip_record;
    buffer.data.fill(0);
    // Even the two-byte record header is missing, so nothing is decoded and the buffer stays
    // zeroed.
    if (pos + kBody > part.size()) {
        return ZipDecode::kEndOfFile;
    }
    const std::uint8_t track_byte = part[pos + kTrackByte];
    const std::uint8_t sector_byte = part[pos + kSectorByte];
    // The header bytes are consumed before the body is decoded, so after a failed body `pos`
    // points at the body's start.
    pos += kBody;
    ZipDecode result;
    if (header_mode) {
        buffer.data[block::kLinkTrack] = static_cast<std::uint8_t>(track_byte & kTrackMask);
        buffer.data[block::kLinkSector] = sector_byte;
        result = decode_zipcode_body(
            part, pos, track_byte,
            std::span<std::uint8_t>(buffer.data.data() + block::kData, block::kDataSize));
    } else {
        result = decode_zipcode_body(part, pos, track_byte, buffer.data);
    }
    buffer.next_track = buffer.data[block::kLinkTrack];
    buffer.next_sector = buffer.data[block::kLinkSector];
    return result;
}

// Finds the sibling parts by replacing the first character of the name with '1', '2' and so on.
// Returns 2 when any part needed for 35 tracks is missing, 1 when a part cannot be read, and 0
// otherwise. These codes match zipcode_list_error_text.
int load_zipcode_parts(files::FileTable& table, std::string_view part_path, ZipParts& parts) {
    parts = ZipParts{};
    for (int i = 0; i < zip_part::kParts; ++i) {
        const auto n = static_cast<std::size_t>(i);
        parts.paths[n] = zipcode_sibling_path(part_path, static_cast<char>('1' + i));
        parts.present[n] = files::file_exists(table, parts.paths[n].c_str()) != 0;
    }
    for (int i = 0; i < zip_part::kPartsOf35Tracks; ++i) {
        if (!parts.present[static_cast<std::size_t>(i)]) {
            return 2;
        }
    }
    // The presence of the last part alone decides 40 tracks over 35; for 35 tracks that part is
    // not read even if a later check would need it.
    parts.tracks = parts.present[zip_part::kParts - 1] ? 40 : 35;
    const int count = parts.tracks == 40 ? zip_part::kParts : zip_part::kPartsOf35Tracks;
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<std::size_t>(i);
        // Each part is read up to kMaxPartBytes, the size of a part that stores every sector raw;
        // longer files are cut to that length.
        if (!files::read_file_start(table, parts.paths[n], kMaxPartBytes, parts.bytes[n])) {
            return 1;
        }
    }
    return 0;
}

// Walks every record in track order and expects each track's records one after another in its
// part. A record is checked for its track, its sector range and repeated sectors before its body
// is decoded. Only clean records reach `visit`. The first fault is returned. The walk stops there
// unless `control.fault` exists and returns true. Cancelling sets control.cancelled and returns at
// once.
ZipWalkResult walk_zipcode_set(const ZipParts& parts, ZipWalkControl& control) {
    using namespace zip_record;
    ZipWalkResult first;
    // Keeps the first fault; true when the walk goes on past it.
    const auto go_on = [&](const ZipWalkResult& found) {
        if (first.error == ZipWalkError::kNone) {
            first = found;
        }
        return control.fault && control.fault(found);
    };
    std::array<std::uint8_t, kSectorSize> data{};
    int part = -1;
    std::size_t pos = 0;
    for (int track = 1; track <= parts.tracks; ++track) {
        // Each part starts a fresh record stream just past its own header.
        const int p = zipcode_part_of_track(track);
        if (p != part) {
            part = p;
            pos = static_cast<std::size_t>(part_header_size(part));
        }
        // Until a fault is recorded, `first.part` follows the walk, so a clean walk reports the
        // last part it reached.
        if (first.error == ZipWalkError::kNone) {
            first.part = part;
        }
        const std::span<const std::uint8_t> bytes = parts.bytes[static_cast<std::size_t>(part)];
        const int count = d64_zone_sectors(track);
        std::array<bool, kZipMaxSectors> seen{};
        bool part_ended = false;
        for (int n = 0; n < count && !part_ended; ++n) {
            if (control.cancel && control.cancel()) {
                control.cancelled = true;
                return first;
            }
            ZipWalkResult found;
            found.part = part;
            found.track = track;
            const auto record_at = static_cast<std::uint32_t>(pos);
            // Not even a record header fits, so this part can give nothing more and its remaining
            // tracks are skipped.
            if (pos + kBody > bytes.size()) {
                found.error = ZipWalkError::kEndOfFile;
                found.at = static_cast<std::uint32_t>(bytes.size());
                if (!go_on(found)) {
                    return first;
                }
                part_ended = true;
                continue;
            }
            const std::uint8_t track_byte = bytes[pos + kTrackByte];
            const std::uint8_t sector = bytes[pos + kSectorByte];
            // The three header checks are exclusive, and only the first one that fails is reported
            // for a record. The position points at the track byte for a wrong track and at the
            // sector byte for sector errors.
            if ((track_byte & kTrackMask) != track) {
                found.error = ZipWalkError::kTrack;
                found.at = record_at;
                found.value = track_byte & kTrackMask;
            } else if (sector >= count) {
                found.error = ZipWalkError::kSector;
                found.at = record_at + 1;
                found.value = sector;
            } else if (seen[sector]) {
                found.error = ZipWalkError::kSectorTwice;
                found.at = record_at + 1;
                found.value = sector;
            }
            if (found.error != ZipWalkError::kNone && !go_on(found)) {
                return first;
            }
            // A bad record header still says how long its body is, so the
            // walk can go on with the record after it.
            pos += kBody;
            const std::size_t body_at = pos;
            // The body is decoded even after a header fault so that `pos` lands on the next
            // record.
            const ZipDecode decoded = decode_zipcode_body(bytes, pos, track_byte, data);
            if (decoded != ZipDecode::kOk) {
                ZipWalkResult broken;
                broken.part = part;
                broken.track = track;
                broken.at = record_at;
                broken.error = decoded == ZipDecode::kEndOfFile ? ZipWalkError::kEndOfFile
                                                                : ZipWalkError::kOverflow;
                if (!go_on(broken)) {
                    return first;
                }
                if (decoded == ZipDecode::kEndOfFile) {
                    part_ended = true;
                } else {
                    // Only run-length bodies overflow, and they do so only after the coded-length
                    // byte has passed the bounds check, so that byte can be read here to skip the
                    // whole body.
                    pos = body_at + kCoded + bytes[body_at + kCodedLength];
                }
                continue;
            }
            // A record whose header failed is skipped: it is not visited and not marked as seen.
            if (found.error != ZipWalkError::kNone) {
                continue;
            }
            // Marking the sector here lets a later record of the same sector on this track be
            // caught as kSectorTwice.
            seen[sector] = true;
            if (control.visit) {
                control.visit(track, sector, record_at, data);
            }
        }
        if (control.track_done) {
            control.track_done(track);
        }
        // The loop's increment then moves to the first track of the next part. track_done is not
        // called for the skipped tracks.
        if (part_ended) {
            // Nothing more of this part can be read: on with the next one.
            track = zip_part::kLastTrack[static_cast<std::size_t>(part)];
        }
    }
    return first;
}

// Presents a checked set as a flat sector image. The size is the block count of the 35- or
// 40-track geometry times the sector size. Reads are served through the position table that
// check_zipcode_set filled in.
ZipDiskImage::ZipDiskImage(const ZipParts& parts, const ZipSectorTable& table)
    : parts_(parts), table_(table) {
    geometry_.forty_tracks = parts.tracks == 40;
    set_image_geometry(geometry_, kContainerZipDisk);
    size_ = static_cast<std::uint64_t>(total_blocks(geometry_)) * kSectorSize;
}

// Keeps one decoded sector in a cache, so repeated reads inside the same block decode its record
// only once. A failed decode sets the cache to -1 so that no stale data is returned later.
bool ZipDiskImage::load_sector(int block) {
    if (block == cached_block_) {
        return true;
    }
    int track = 1;
    // Finds the last track whose first block is at or before `block`. If blocks_before_track[2]
    // were 21, block 25 would be track 2, sector 4.
    while (track < geometry_.tracks && geometry_.blocks_before_track[track + 1] <= block) {
        ++track;
    }
    const int sector = block - geometry_.blocks_before_track[track];
    const std::uint32_t at = table_[zip_table_index(track, sector)];
    SectorBuffer buffer;
    std::size_t pos = at;
    const auto part = static_cast<std::size_t>(zipcode_part_of_track(track));
    // Table positions are counted from the start of the part that holds the track, so the part is
    // found from the track again here.
    if (read_zipcode_sector(parts_.bytes[part], pos, false, buffer) != ZipDecode::kOk) {
        cached_block_ = -1;
        return false;
    }
    cached_ = buffer.data;
    cached_block_ = block;
    return true;
}

// Copies from the flat image one sector at a time, across block boundaries. With kSectorSize 256,
// offset 300 is block 1, byte 44. It stops at the image size or at the first sector that fails to
// decode, and returns the number of bytes copied, which may be fewer than asked.
std::size_t ZipDiskImage::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size() && offset + done < size_) {
        const std::uint64_t at = offset + done;
        const int block = static_cast<int>(at / kSectorSize);
        if (!load_sector(block)) {
            break;
        }
        const std::size_t within = static_cast<std::size_t>(at % kSectorSize);
        const std::size_t n = std::min<std::size_t>(kSectorSize - within, out.size() - done);
        std::copy_n(cached_.begin() + static_cast<std::ptrdiff_t>(within), n,
                    out.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
    }
    return done;
}

// Walks the set with no fault handler, so the walk stops at the first fault. Each clean record's
// position is stored in `table` for ZipDiskImage. Walk errors become the codes of
// zipcode_list_error_text: an overflow is reported as code 1. Table entries of sectors never
// visited stay 0.
ZipCheck check_zipcode_set(const ZipParts& parts, ZipSectorTable& table) {
    table.fill(0);
    ZipWalkControl control;
    control.visit = [&](int track, int sector, std::uint32_t position,
                        std::span<const std::uint8_t, kSectorSize>) {
        table[zip_table_index(track, sector)] = position;
    };
    const ZipWalkResult walked = walk_zipcode_set(parts, control);
    ZipCheck check;
    check.part = walked.part;
    switch (walked.error) {
        case ZipWalkError::kNone:
            check.error = 0;
            break;
        case ZipWalkError::kEndOfFile:
            check.error = 3;
            break;
        case ZipWalkError::kTrack:
            check.error = 4;
            break;
        case ZipWalkError::kSector:
        case ZipWalkError::kSectorTwice:
            check.error = 5;
            break;
        case ZipWalkError::kOverflow:
            check.error = 1;
            break;
    }
    return check;
}

// Texts the set listing and the file-set listing share.
constexpr const char* kUnableToReadSourcesText = "Unable to read source files";
constexpr const char* kNotAllPartsText = "Not all ZipCode parts exist";
constexpr const char* kUnexpectedEndText = "Unexpected end of file";

// Codes 1 and 2 come from load_zipcode_parts and codes 3 to 5 from check_zipcode_set. Any other
// code has no text.
std::string zipcode_list_error_text(int error) {
    switch (error) {
        case 1:
            return marked(kUnableToReadSourcesText);
        case 2:
            return marked(kNotAllPartsText);
        case 3:
            return marked(kUnexpectedEndText);
        case 4:
            return marked("Track value out of range");
        case 5:
            return marked("Sector value out of range");
        default:
            return {};
    }
}

namespace {

ZipListResult cannot_decode(int error, std::string_view part_path) {
    ZipListResult result;
    result.code = ZipListCode::kCannotDecode;
    result.error = error;
    result.problem_file = part_path;
    return result;
}

}  // namespace

// The second line is the error text without its markup prefix and ends with a full stop. The
// problem file appears by its base name only. Codes without a message, such as a clean listing,
// give an empty Message.
Message zipcode_list_message(const ZipListResult& result) {
    switch (result.code) {
        case ZipListCode::kCannotDecode:
            return Message{"",
                           {marked("Unable to decode ZipCode!"),
                            zipcode_list_error_text(result.error).substr(2) + ".",
                            "Problem file: \xF7"
                            "B\"" +
                                files::base_name(result.problem_file) +
                                "\"\xF7"
                                "B"}};
        case ZipListCode::kTooManyFiles:
            return Message{"",
                           {marked("Central directory damaged."), "Too many files for a D64/X64."}};
        case ZipListCode::kDamaged:
            return Message{"", {marked("Directory damaged! Run CheckDisk right away!")}};
        default:
            return {};
    }
}

// Loads and verifies the parts and sets up `image` for the set's geometry. The disk directory is
// then read through a ZipDiskImage over the checked positions. Load or check failures set
// last_image_error and name the part at fault. Directory outcomes other than too many files or
// damage leave the result code at its default.
ZipListResult list_zipcode_set(files::FileTable& table, std::string_view part_path,
                               DiskImage& image, SectorBuffer& buffer, const DiskOptions& options,
                               Prompter& prompter, std::vector<PanelEntry>& rows,
                               std::uint16_t& last_image_error) {
    rows.clear();
    last_image_error = 0;
    ZipParts parts;
    const int loaded = load_zipcode_parts(table, part_path, parts);
    if (loaded != 0) {
        last_image_error = kImageErrorCannotOpen;
        return cannot_decode(loaded, part_path);
    }
    image.type = kContainerZipDisk;
    image.header_size = 0;
    image.error_bytes = false;
    image.forty_tracks = parts.tracks == 40;
    set_image_geometry(image, kContainerZipDisk);

    ZipSectorTable positions{};
    // The verification walk reads every record of the set, so it runs inside a progress prompt.
    prompter.begin_work(" Display ZipCode... ", {"", marked("Verifying ZipCode integity")});
    const ZipCheck check = check_zipcode_set(parts, positions);
    prompter.end_work();
    if (check.error != 0) {
        last_image_error = kImageErrorCannotOpen;
        return cannot_decode(check.error, parts.paths[static_cast<std::size_t>(check.part)]);
    }
    // The sector reader exists only for this call; rows are complete when it goes out of scope.
    ZipDiskImage io(parts, positions);
    // The set has texts of its own for what the directory reading met.
    DiskSession session{io, image, buffer, options, prompter};
    const DirectoryResult listed = read_disk_directory(session, rows);
    ZipListResult result;
    result.count = listed.count;
    result.auto_detect_dos = listed.auto_detect_dos;
    if (listed.code == DirectoryCode::kTooManyFiles) {
        result.code = ZipListCode::kTooManyFiles;
    } else if (listed.code == DirectoryCode::kDamaged) {
        result.code = ZipListCode::kDamaged;
    }
    return result;
}

// --- conversions ---

std::array<std::uint8_t, 64> x64_header() {
    // The header always says 35 tracks, whether the set holds 35 or 40.
    std::array<std::uint8_t, 64> header{};
    header[0] = 0x43;  // signature 43 15 41 64, then version 1.2
    header[1] = 0x15;
    header[2] = 0x41;
    header[3] = 0x64;
    header[4] = 0x01;
    header[5] = 0x02;
    header[6] = 0x01;  // 1541
    header[7] = 35;    // tracks
    return header;
}

// Builds a D64, or an X64 with a 64-byte header, by walking the set and copying each clean record
// to its sector position. progress is called after each track. The walk stops at the first fault,
// and its error becomes a zip_convert_error code along with the part, position and value.
// Cancelling gives error 0xFF. missing_sectors is set only on a clean walk that left some block
// unwritten; such sectors stay zero in the image.
ZipToImageResult zipcode_set_to_image(const ZipParts& parts, bool x64,
                                      std::vector<std::uint8_t>& image,
                                      const std::function<bool()>& cancel,
                                      const std::function<void(int)>& progress) {
    ZipToImageResult result;
    DiskImage geometry;
    geometry.forty_tracks = parts.tracks == 40;
    set_image_geometry(geometry, kContainerZipDisk);
    const std::size_t header = x64 ? 64 : 0;
    // The image starts zeroed, so sectors that are never visited read as zeros.
    image.assign(header + static_cast<std::size_t>(total_blocks(geometry)) * kSectorSize, 0);
    if (x64) {
        const auto h = x64_header();
        std::copy(h.begin(), h.end(), image.begin());
    }
    std::vector<bool> present(static_cast<std::size_t>(total_blocks(geometry)), false);
    ZipWalkControl control;
    control.cancel = cancel;
    control.visit = [&](int track, int sector, std::uint32_t,
                        std::span<const std::uint8_t, kSectorSize> data) {
        const std::size_t at = header + sector_position(geometry, track, sector);
        std::copy(data.begin(), data.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
        present[static_cast<std::size_t>(block_index(geometry, track, sector))] = true;
    };
    control.track_done = progress;
    const ZipWalkResult walked = walk_zipcode_set(parts, control);
    if (control.cancelled) {
        result.error = 0xFF;
        return result;
    }
    result.part = walked.part;
    result.at = walked.at;
    result.value = walked.value;
    switch (walked.error) {
        case ZipWalkError::kNone:
            break;
        case ZipWalkError::kEndOfFile:
            result.error = zip_convert_error::kEndOfFile;
            break;
        case ZipWalkError::kTrack:
            result.error = zip_convert_error::kTrack;
            break;
        case ZipWalkError::kSector:
            result.error = zip_convert_error::kSector;
            break;
        case ZipWalkError::kSectorTwice:
            result.error = zip_convert_error::kSectorTwice;
            break;
        case ZipWalkError::kOverflow:
            result.error = zip_convert_error::kNotZipCode;
            break;
    }
    result.missing_sectors =
        result.error == 0 && std::find(present.begin(), present.end(), false) != present.end();
    return result;
}

// Splits an image into ZipCode parts: 3 for 35 tracks or 4 for 40. Each track's sectors go to its
// part in interleaved order. Returns 1 when the image is shorter than its header plus every block,
// and 0 otherwise. Part 0's header also carries the two ID bytes found at offset 0xA2 of track 18,
// sector 0.
int image_to_zipcode_parts(std::span<const std::uint8_t> image, std::size_t header_size, int tracks,
                           std::vector<std::vector<std::uint8_t>>& parts,
                           const std::function<void(int)>& progress) {
    DiskImage geometry;
    geometry.forty_tracks = tracks == 40;
    set_image_geometry(geometry, kContainerZipDisk);
    const std::size_t needed =
        header_size + static_cast<std::size_t>(total_blocks(geometry)) * kSectorSize;
    if (image.size() < needed) {
        return 1;
    }
    constexpr std::size_t kIdOffset = 0xA2;
    const std::size_t id_at = header_size + sector_position(geometry, 18, 0) + kIdOffset;
    parts.assign(tracks == 40 ? zip_part::kParts : zip_part::kPartsOf35Tracks, {});
    for (std::size_t p = 0; p < parts.size(); ++p) {
        std::vector<std::uint8_t>& out = parts[p];
        // Reserving the all-raw worst case means the appends below never reallocate.
        out.reserve(kMaxPartBytes);
        out.resize(p == 0 ? zip_part::kFirstHeaderSize : zip_part::kHeaderSize);
        put_le16(out, zip_part::kLoadAddressAt,
                 p == 0 ? zip_part::kFirstLoadAddress : zip_part::kLoadAddress);
        if (p == 0) {
            out[zip_part::kDiskIdAt] = image[id_at];
            out[zip_part::kDiskIdAt + 1] = image[id_at + 1];
        }
    }
    // Tracks rise in order and each part covers a range of consecutive tracks, so each part
    // receives its tracks in order.
    for (int track = 1; track <= tracks; ++track) {
        std::vector<std::uint8_t>& out =
            parts[static_cast<std::size_t>(zipcode_part_of_track(track))];
        for (const std::uint8_t sector : zipcode_sector_order(track)) {
            const std::size_t at = header_size + sector_position(geometry, track, sector);
            encode_zipcode_record(
                track, sector,
                std::span<const std::uint8_t, kSectorSize>(image.data() + at, kSectorSize), out);
        }
        if (progress) {
            progress(track);
        }
    }
    return 0;
}

// Codes 1 to 9 index the table. 0, the cancel value 0xFF, and any other code give an empty text.
std::string zipcode_convert_error_text(int error) {
    static const std::array<std::string_view, 9> kTexts = {
        "File not in ZipCode format.",  "Unable to read source files.",
        "Not all ZipCode parts exist.", "Unable to create destination.",
        "Unable to write destination.", "Unexpected end of file.",
        "Track value out of range.",    "Sector value out of range.",
        "Sector already allocated."};
    if (error < 1 || error > 9) {
        return {};
    }
    return std::string(kTexts[static_cast<std::size_t>(error - 1)]);
}

// --- file sets ---

std::string zipcode_file_set_error_text(int error) {
    // Codes 1 to 5 come from listing a file set, and code 6 comes from load_zipcode_file_set when
    // the directory file cannot be read.
    switch (error) {
        case 1:
            return marked(kUnableToReadSourcesText);
        case 2:
            return marked(kNotAllPartsText);
        case 3:
            return marked(kUnexpectedEndText);
        case 4:
            return marked("Illegal track");
        case 5:
            return marked("Illegal sector");
        case 6:
            return marked("Directory (X!) file missing");
        default:
            return {};
    }
}

// Codes 4 and 5 add the bad value and its hex position within the part. Value 40 at 0x1F2 gives "
// (40 @ 01F2).". Other codes end with a plain full stop. problem_file is quoted as it stands.
std::vector<std::string> zipcode_file_set_error_lines(const ZipFileSetResult& result) {
    std::string second = zipcode_file_set_error_text(result.error).substr(2);
    if (result.error == 4 || result.error == 5) {
        char tail[32];
        std::snprintf(tail, sizeof tail, " (%d @ %4.4X).", result.value,
                      static_cast<unsigned>(result.at));
        second += tail;
    } else {
        second += ".";
    }
    return {marked("Unable to decode ZipCode!"), second,
            "Problem file: \xF7"
            "B\"" +
                result.problem_file +
                "\"\xF7"
                "B"};
}

namespace {

// A part's file name is the file set's name with its first character replaced by the part letter,
// in lower case when asked. Part 1 of "Xgame" becomes the letter after kFirstPartLetter followed
// by "game". An empty name stays empty.
std::string file_set_part_name(std::string_view directory_name, int part, bool lower) {
    std::string name(directory_name);
    if (!name.empty()) {
        const char letter = static_cast<char>(zip_file_set::kFirstPartLetter + part);
        name[0] = lower ? static_cast<char>(letter + ('a' - 'A')) : letter;
    }
    return name;
}

}  // namespace

// Lists the files named in the directory bytes. For each file it finds where the file's first
// block starts in the parts, and stores that start in the row: the part index as `track`, the
// records left in that part as `sector`, and the byte position as `offset`. To find the next
// file's start, it follows the current file's blocks until a link track of 0. Errors: 1 when a
// needed part is missing, 3 for truncated or undecodable data, 4 and 5 for bad links.
ZipFileSetResult list_zipcode_file_set_bytes(std::span<const std::uint8_t> directory,
                                             const std::vector<std::vector<std::uint8_t>>& parts,
                                             std::vector<PanelEntry>& rows) {
    using namespace zip_file_set;
    ZipFileSetResult result;
    rows.clear();
    rows.push_back(parent_entry());
    // Without the count byte there is nothing to list; only the ".." row remains.
    if (directory.size() <= kCountAt) {
        result.error = 3;
        return result;
    }
    const int files = directory[kCountAt];
    int part = 0;
    int left = 0;
    std::size_t pos = kFirstBlockAt;
    // A part is usable only when it is long enough to hold its record count. Opening it resets the
    // position to its first block.
    auto open_part = [&](int index) -> bool {
        if (index >= static_cast<int>(parts.size()) ||
            parts[static_cast<std::size_t>(index)].size() <= kRecordCountAt) {
            return false;
        }
        part = index;
        left = parts[static_cast<std::size_t>(index)][kRecordCountAt];
        pos = kFirstBlockAt;
        return true;
    };
    if (!open_part(0)) {
        result.error = 1;
        return result;
    }
    for (int f = 0; f < files; ++f) {
        const std::size_t record = kFirstRecordAt + static_cast<std::size_t>(f) * kRecordSize;
        if (record + kRecordSize > directory.size()) {
            result.error = 3;
            return result;
        }
        PanelEntry row;
        std::string name(reinterpret_cast<const char*>(directory.data() + record + kName),
                         kNameLength);
        // Names are padded to a fixed length with the pad byte, which is removed here.
        while (!name.empty() && static_cast<std::uint8_t>(name.back()) == dir_entry::kNamePad) {
            name.pop_back();
        }
        set_field(row.name, name);
        // The top bit of the type letter is ignored. P and U give PRG and USR, and every other
        // letter lists as SEQ.
        const char type = static_cast<char>(directory[record + kType] & 0x7F);
        int type_code = 1;  // SEQ
        if (type == 'P' || type == 'p') {
            type_code = 2;
        } else if (type == 'U' || type == 'u') {
            type_code = 3;
        }
        set_field(row.type_text, kFileTypeNames[static_cast<std::size_t>(type_code)]);
        row.attributes = static_cast<std::uint8_t>(0x80 | type_code);
        row.size = le16(directory, record + kBlocks);
        // Where the file starts: its part, the records left there, the position.
        while (left == 0) {
            if (!open_part(part + 1)) {
                result.error = 1;
                return result;
            }
        }
        row.track = static_cast<std::uint8_t>(part);
        row.sector = static_cast<std::uint8_t>(left);
        row.offset = static_cast<std::uint32_t>(pos);
        rows.push_back(row);
        // Only the walk to the next file's start needs the blocks, so the last file's chain is not
        // checked here.
        if (f + 1 == files) {
            break;  // the last file's blocks need not be walked
        }
        // Walk the file's blocks to where the next one starts; a step limit
        // of every record of every part ends a chain that never closes.
        std::size_t budget = 0;
        for (const auto& p : parts) {
            budget += p.size();
        }
        while (true) {
            while (left == 0) {
                if (!open_part(part + 1)) {
                    result.error = 1;
                    return result;
                }
            }
            const std::vector<std::uint8_t>& bytes = parts[static_cast<std::size_t>(part)];
            // The part letter is kept while walking, so an error names its part.
            // list_zipcode_file_set turns this letter into a file name, and a clean listing clears
            // it.
            result.problem_file = std::string(1, static_cast<char>(kFirstPartLetter + part));
            // The budget is the total byte size of all parts. Every record takes more than one
            // byte, so this is more steps than any chain that closes can need.
            if (pos + zip_record::kBody > bytes.size() || budget-- == 0) {
                result.error = 3;
                result.at = static_cast<std::uint32_t>(pos);
                return result;
            }
            const std::uint8_t track_byte = bytes[pos];
            const int track = track_byte & zip_record::kTrackMask;
            const int link_sector = bytes[pos + 1];
            // Code 4 stores the bad track and the position of its byte.
            if (track > kMaxLinkTrack) {
                result.error = 4;
                result.value = track;
                result.at = static_cast<std::uint32_t>(pos);
                return result;
            }
            // A track of 0 ends the chain, and there the sector byte is not a sector, so it is not
            // checked.
            if (track != 0 && link_sector > d64_zone_sectors(track)) {
                result.error = 5;
                result.value = link_sector;
                result.at = static_cast<std::uint32_t>(pos + 1);
                return result;
            }
            std::size_t body = pos + zip_record::kBody;
            std::array<std::uint8_t, kDataSize> data{};
            // The body is decoded only to find where it ends; the data itself is discarded.
            const ZipDecode decoded = decode_zipcode_body(bytes, body, track_byte, data);
            if (decoded != ZipDecode::kOk) {
                result.error = 3;
                result.at = static_cast<std::uint32_t>(pos);
                return result;
            }
            pos = body;
            --left;
            if (track == 0) {
                break;
            }
        }
    }
    result.problem_file.clear();
    return result;
}

// Reads a file set from the path of any of its files. The directory file takes the name with first
// character 'X', in the case of the given name's first letter, and the other case is tried when
// that file is missing. Parts are read by letter, in either case, up to 1 MiB each, until the
// first part that cannot be read. Returns 6 when the directory cannot be read; finding no parts
// still returns 0.
int load_zipcode_file_set(files::FileTable& table, std::string_view path, ZipFileSetParts& set) {
    set = ZipFileSetParts{};
    const std::size_t at = last_component(path);
    const std::string name = files::base_name(path);
    const bool lower = !name.empty() && name[0] >= 'a' && name[0] <= 'z';
    std::string dir_path = zipcode_sibling_path(path, lower ? 'x' : 'X');
    if (files::file_exists(table, dir_path.c_str()) == 0) {
        dir_path = zipcode_sibling_path(path, lower ? 'X' : 'x');
    }
    set.directory_name = files::base_name(dir_path);
    // The count byte limits a directory to 255 records, so nothing past them is read.
    constexpr std::size_t kMaxDirectory =
        zip_file_set::kFirstRecordAt + 255 * zip_file_set::kRecordSize;
    if (!files::read_file_start(table, dir_path, kMaxDirectory, set.directory)) {
        return 6;
    }
    const std::string prefix(path.substr(0, at));
    for (int p = 0; p < zip_file_set::kMaxParts; ++p) {
        std::vector<std::uint8_t> bytes;
        bool found = false;
        for (const bool case_lower : {lower, !lower}) {
            const std::string part_path = prefix + file_set_part_name(name, p, case_lower);
            if (files::read_file_start(table, part_path, 1u << 20, bytes)) {
                found = true;
                break;
            }
        }
        if (!found) {
            break;
        }
        set.parts.push_back(std::move(bytes));
    }
    return 0;
}

// On a load error only the ".." row is listed, and the directory file is named as the problem.
// Otherwise a part letter left by the listing is rebuilt with file_set_part_name into the part's
// file name, in the case of the given name. Errors that have no part name the given base name.
ZipFileSetResult list_zipcode_file_set(files::FileTable& table, std::string_view directory_path,
                                       std::vector<PanelEntry>& rows) {
    ZipFileSetResult result;
    rows.clear();
    ZipFileSetParts set;
    const int loaded = load_zipcode_file_set(table, directory_path, set);
    if (loaded != 0) {
        result.error = loaded;
        result.problem_file = set.directory_name;
        rows.push_back(parent_entry());
        return result;
    }
    const std::string name = files::base_name(directory_path);
    const bool lower = !name.empty() && name[0] >= 'a' && name[0] <= 'z';
    result = list_zipcode_file_set_bytes(set.directory, set.parts, rows);
    if (!result.problem_file.empty()) {
        result.problem_file = file_set_part_name(name, result.problem_file[0] - 'A', lower);
    } else if (result.error != 0) {
        result.problem_file = name;
    }
    return result;
}

// Starts at the position the listing stored in the row. A start part beyond the loaded parts stops
// the reader before the first block.
ZipFileMemberReader::ZipFileMemberReader(const std::vector<std::vector<std::uint8_t>>& parts,
                                         const PanelEntry& row)
    : parts_(parts), part_(row.track), left_(row.sector), pos_(row.offset) {
    // Every record of every part, at most: a chain that never closes ends.
    for (const auto& p : parts_) {
        // Counting records of at least kBody bytes gives a step limit that any closing chain stays
        // within.
        budget_ += p.size() / zip_record::kBody;
    }
    if (part_ >= parts_.size()) {
        stop(ReadStatus::kBadStart);
    }
}

void ZipFileMemberReader::stop(ReadStatus status) {
    status_ = status;
    done_ = true;
}

// Returns the data of the next block in the chain, and an empty span once the chain ends or the
// reader stops with a status. The span points into buffer_ and is valid only until the next call.
// The last block, marked by link track 0, is cut to its used length, and done_ is set so later
// calls return empty.
std::span<const std::uint8_t> ZipFileMemberReader::next_block() {
    using namespace zip_file_set;
    if (done_) {
        return {};
    }
    // When a part's records are used up, reading goes on at the first block of the next part; a
    // missing or too-short part means the file is truncated.
    while (left_ == 0) {
        ++part_;
        if (part_ >= parts_.size() || parts_[part_].size() <= kRecordCountAt) {
            stop(ReadStatus::kTruncated);
            return {};
        }
        left_ = parts_[part_][kRecordCountAt];
        pos_ = kFirstBlockAt;
    }
    if (budget_-- == 0) {
        stop(ReadStatus::kLoop);
        return {};
    }
    const std::vector<std::uint8_t>& bytes = parts_[part_];
    if (read_zipcode_sector(bytes, pos_, true, buffer_) != ZipDecode::kOk) {
        stop(ReadStatus::kTruncated);
        return {};
    }
    --left_;
    const int track = buffer_.next_track;
    if (track > kMaxLinkTrack) {
        stop(ReadStatus::kBadLink);
        return {};
    }
    std::size_t length = block::kDataSize;
    if (track == 0) {
        // The last block's link sector is the index of its last used byte.
        const std::size_t last = buffer_.next_sector;
        // Were block::kData 2, a link sector of 65 would give 64 bytes; a link sector below kData
        // gives an empty last block.
        length = last >= block::kData ? last - block::kData + 1 : 0;
        done_ = true;
    }
    return std::span<const std::uint8_t>(buffer_.data.data() + block::kData, length);
}

}  // namespace vellum::formats
