#pragma once
// ZipCode sets: a D64 kept in four or five part files of compressed sector
// records, and the ZipCode file set that keeps single files. Decoding is
// bounded by the sector and by the part; nothing here draws or asks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"
#include "formats/cbm_layout.h"
#include "formats/disk_directory.h"
#include "formats/disk_image.h"
#include "formats/image_io.h"
#include "formats/member_reader.h"
#include "formats/panel_entry.h"
#include "formats/prompter.h"
#include "formats/result.h"

namespace vellum::formats {

// The part files of a disk set and the header that starts each.
namespace zip_part {
inline constexpr int kParts = 5;
inline constexpr int kPartsOf35Tracks = 4;
inline constexpr std::array<int, kParts> kFirstTrack = {1, 9, 17, 26, 36};
inline constexpr std::array<int, kParts> kLastTrack = {8, 16, 25, 35, 40};
inline constexpr std::uint16_t kFirstLoadAddress = 0x03FE;
inline constexpr std::uint16_t kLoadAddress = 0x0400;
inline constexpr std::size_t kLoadAddressAt = 0;
inline constexpr std::size_t kDiskIdAt = 2;  // part 1 only: the two disk ID bytes
inline constexpr std::size_t kFirstHeaderSize = 4;
inline constexpr std::size_t kHeaderSize = 2;
// The name's second character; the first is the part digit.
inline constexpr char kMark = '!';
}  // namespace zip_part

// One sector record: track byte (track and encoding), sector byte, body.
namespace zip_record {
inline constexpr std::size_t kTrackByte = 0;
inline constexpr std::size_t kSectorByte = 1;
inline constexpr std::size_t kBody = 2;
inline constexpr std::uint8_t kTrackMask = 0x3F;
inline constexpr std::uint8_t kFillBit = 0x40;       // tested first
inline constexpr std::uint8_t kRunLengthBit = 0x80;  // when the fill bit is clear
// Run-length body: coded length, escape byte, then the coded bytes.
inline constexpr std::size_t kCodedLength = 0;
inline constexpr std::size_t kEscape = 1;
inline constexpr std::size_t kCoded = 2;
inline constexpr int kMinRun = 4;              // shorter runs stay literal
inline constexpr int kRunCodeSize = 3;         // escape, count, value
inline constexpr int kMaxRunLengthSize = 251;  // larger codings are stored
inline constexpr std::size_t kFillBodySize = 1;
}  // namespace zip_record

// The ZipCode file set: a directory file and lettered data parts.
namespace zip_file_set {
inline constexpr std::size_t kCountAt = 512;  // directory file: number of files
inline constexpr std::size_t kFirstRecordAt = 513;
inline constexpr std::size_t kRecordSize = 21;
inline constexpr std::size_t kName = 0;
inline constexpr std::size_t kNameLength = 16;
inline constexpr std::size_t kType = 16;
inline constexpr std::size_t kBlocks = 17;  // low byte first
inline constexpr char kDirectoryLetter = 'X';
inline constexpr char kFirstPartLetter = 'A';
inline constexpr int kMaxParts = 23;  // 'A' to 'W'
// Data part: load address, record count, then the block records.
inline constexpr std::size_t kRecordCountAt = 2;
inline constexpr std::size_t kFirstBlockAt = 3;
inline constexpr int kMaxLinkTrack = 40;
inline constexpr std::size_t kDataSize = block::kDataSize;  // 254
}  // namespace zip_file_set

inline constexpr int kZipMaxTracks = 40;
inline constexpr int kZipMaxSectors = 21;

// Part index 0-4 holding a track (1-40).
int zipcode_part_of_track(int track);
// Sectors of a track in the order the encoder writes them.
std::vector<std::uint8_t> zipcode_sector_order(int track);

// The path of a sibling part: the last path component's first character
// replaced.
std::string zipcode_sibling_path(std::string_view path, char first);

// The record of one sector as the encoder writes it (fill, run-length or stored).
void encode_zipcode_record(int track, int sector, std::span<const std::uint8_t, kSectorSize> data,
                           std::vector<std::uint8_t>& out);
// Bytes of coded data a run-length record of this sector would need.
int zipcode_run_length_size(std::span<const std::uint8_t> data);

enum class ZipDecode {
    kOk,
    kEndOfFile,  // the body runs past the part
    kOverflow,   // a run-length body that decodes past the sector
};

// Decodes the body of a record whose track byte was read, from `pos` in the
// part, into `out` (256 bytes for disk sets, 254 for file sets; what a
// run-length body leaves short stays 0). `pos` moves past the body.
ZipDecode decode_zipcode_body(std::span<const std::uint8_t> part, std::size_t& pos,
                              std::uint8_t track_byte, std::span<std::uint8_t> out);

// Reads one record at `pos` into the sector buffer: plain mode decodes 256
// bytes; header mode stores the track (low 6 bits) and the sector byte at
// offsets 0 and 1 and 254 decoded bytes after them. Sets next track/sector.
ZipDecode read_zipcode_sector(std::span<const std::uint8_t> part, std::size_t& pos,
                              bool header_mode, SectorBuffer& buffer);

// The parts of a disk set, held in memory.
struct ZipParts {
    std::array<std::vector<std::uint8_t>, zip_part::kParts> bytes;
    std::array<std::string, zip_part::kParts> paths;
    std::array<bool, zip_part::kParts> present{};
    int tracks = 35;
};

// Loads the parts beside `part_path` (any of them). 0 done; 2 one of parts
// 1-4 is missing; 1 a part could not be read.
int load_zipcode_parts(files::FileTable& table, std::string_view part_path, ZipParts& parts);

// File position of each sector's record in its part, at (track - 1) * 21 + sector.
using ZipSectorTable = std::array<std::uint32_t, kZipMaxTracks * kZipMaxSectors>;
inline constexpr std::size_t zip_table_index(int track, int sector) {
    return static_cast<std::size_t>((track - 1) * kZipMaxSectors + sector);
}

enum class ZipWalkError {
    kNone,
    kEndOfFile,
    kTrack,        // a track byte for another track
    kSector,       // a sector number not on the track
    kSectorTwice,  // a sector met twice on its track
    kOverflow,     // a run-length body past the sector
};

struct ZipWalkResult {
    ZipWalkError error = ZipWalkError::kNone;
    int part = 0;          // index of the part where it happened
    std::uint32_t at = 0;  // position of the byte read
    int value = 0;         // the byte read (track or sector)
    int track = 0;         // the track being walked
};

// Walks every record of every track in order, checking each, and calls
// visit(track, sector, position, data) for each decoded sector. `cancel`,
// when given, is polled before each record (true stops with kNone and
// `cancelled` set). Without `fault` the walk stops at the first fault; with
// it, each fault is passed on and true goes on past the bad record (after a
// part that ends early, with the next part), false stops there. The result
// is the first fault met.
struct ZipWalkControl {
    std::function<void(int track, int sector, std::uint32_t position,
                       std::span<const std::uint8_t, kSectorSize> data)>
        visit;
    std::function<bool()> cancel;
    std::function<void(int track)> track_done;
    std::function<bool(const ZipWalkResult&)> fault;
    bool cancelled = false;
};
ZipWalkResult walk_zipcode_set(const ZipParts& parts, ZipWalkControl& control);

// An open disk set as a read-only image of D64 layout: every read decodes
// the records through the sector position table.
class ZipDiskImage final : public ImageIo {
  public:
    ZipDiskImage(const ZipParts& parts, const ZipSectorTable& table);
    std::uint64_t size() const override { return size_; }
    bool writable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }

  private:
    bool load_sector(int block);

    const ZipParts& parts_;
    const ZipSectorTable& table_;
    DiskImage geometry_;
    std::uint64_t size_;
    int cached_block_ = -1;
    std::array<std::uint8_t, kSectorSize> cached_{};
};

// Verifies a loaded set and fills the table; the error numbers of the
// listing (0, 1 decode, 3 end of file, 4 track, 5 sector).
struct ZipCheck {
    int error = 0;
    int part = 0;
};
ZipCheck check_zipcode_set(const ZipParts& parts, ZipSectorTable& table);

// Texts of the listing's decode box by error number 1-5.
std::string zipcode_list_error_text(int error);

// What listing a set came to; rows are listed for every code but kCannotDecode.
enum class ZipListCode {
    kDone,
    kCannotDecode,  // error: the decode error 1-5; problem_file: the part at fault
    kTooManyFiles,  // the directory holds more than a D64 shows
    kDamaged,       // the directory chain is broken
};
struct ZipListResult : Result<ZipListCode> {
    std::string problem_file;  // the part's host path
    // Set when the DOS-type question was asked: the auto-detect check box as
    // the user left it, for the caller to keep as the setting.
    std::optional<bool> auto_detect_dos;
};

// Lists a disk set as a D64 (container type 8): " Display ZipCode... " box,
// the checks, BAM, label and rows (count: the row count); on a failure
// last_image_error 0xFF. The table is filled for later reads.
ZipListResult list_zipcode_set(files::FileTable& table, std::string_view part_path,
                               DiskImage& image, SectorBuffer& buffer, const DiskOptions& options,
                               Prompter& prompter, std::vector<PanelEntry>& rows,
                               std::uint16_t& last_image_error);

// The box for a listing that came to `result`; empty for kDone.
Message zipcode_list_message(const ZipListResult& result);

// --- D64 <-> set, byte work only ---

// The error numbers of the conversion into an image, 1-9.
namespace zip_convert_error {
inline constexpr int kNotZipCode = 1;
inline constexpr int kUnreadable = 2;
inline constexpr int kPartsMissing = 3;
inline constexpr int kCreate = 4;
inline constexpr int kWrite = 5;
inline constexpr int kEndOfFile = 6;
inline constexpr int kTrack = 7;
inline constexpr int kSector = 8;
inline constexpr int kSectorTwice = 9;
}  // namespace zip_convert_error

struct ZipToImageResult {
    int error = 0;  // 0 or 1-9; 0xFF cancelled
    int part = 0;
    std::uint32_t at = 0;
    int value = 0;
    bool missing_sectors = false;
};

// Decodes the whole set into image bytes (with the X64 header when asked).
ZipToImageResult zipcode_set_to_image(const ZipParts& parts, bool x64,
                                      std::vector<std::uint8_t>& image,
                                      const std::function<bool()>& cancel = {},
                                      const std::function<void(int)>& progress = {});

// Encodes a D64 (35 or 40 tracks, `header_size` bytes before the first
// sector) into part bytes: 4 parts, 5 with 40 tracks. 1 when the image is
// shorter than its tracks.
int image_to_zipcode_parts(std::span<const std::uint8_t> image, std::size_t header_size, int tracks,
                           std::vector<std::vector<std::uint8_t>>& parts,
                           const std::function<void(int)>& progress = {});

// The 64-byte X64 header of a 35-track 1541 image.
std::array<std::uint8_t, 64> x64_header();

// Texts of the conversion into an image by error number 1-9.
std::string zipcode_convert_error_text(int error);

// --- file sets ---

struct ZipFileSetResult {
    int error = 0;  // 0, or 1-6
    int value = 0;
    std::uint32_t at = 0;
    std::string problem_file;
};

// Lists a file set from its directory file: one row per file (type, closed
// bit, blocks); row.track holds the part index, row.sector the records left in
// that part and row.offset the first record's position.
ZipFileSetResult list_zipcode_file_set(files::FileTable& table, std::string_view directory_path,
                                       std::vector<PanelEntry>& rows);
// The same on bytes already loaded: the directory file and the data parts in
// letter order (an empty vector is a part that could not be opened).
ZipFileSetResult list_zipcode_file_set_bytes(std::span<const std::uint8_t> directory,
                                             const std::vector<std::vector<std::uint8_t>>& parts,
                                             std::vector<PanelEntry>& rows);
std::string zipcode_file_set_error_text(int error);

// The directory file and the data parts of a file set, loaded beside any of
// its files. 0 done; otherwise the listing's error number (6: no directory file).
struct ZipFileSetParts {
    std::vector<std::uint8_t> directory;
    std::vector<std::vector<std::uint8_t>> parts;  // in letter order
    std::string directory_name;
};
int load_zipcode_file_set(files::FileTable& table, std::string_view path, ZipFileSetParts& set);

// One file of a file set, from the position its listing row holds: records
// read in header mode, the chain followed as on a disk, the last block cut at
// its link sector. Damage ends the stream with kTruncated (a record cut short
// or undecodable, parts running out), kBadLink (a track past 40) or kLoop (a
// walk longer than every record of the set).
class ZipFileMemberReader final : public MemberReader {
  public:
    ZipFileMemberReader(const std::vector<std::vector<std::uint8_t>>& parts, const PanelEntry& row);
    std::span<const std::uint8_t> next_block() override;
    bool done() const override { return done_; }
    ReadStatus status() const override { return status_; }

  private:
    void stop(ReadStatus status);

    const std::vector<std::vector<std::uint8_t>>& parts_;
    std::size_t part_;
    int left_;
    std::size_t pos_;
    std::size_t budget_ = 0;
    SectorBuffer buffer_{};
    bool done_ = false;
    ReadStatus status_ = ReadStatus::kOk;
};

// The decode box lines of a file-set error.
std::vector<std::string> zipcode_file_set_error_lines(const ZipFileSetResult& result);

}  // namespace vellum::formats
