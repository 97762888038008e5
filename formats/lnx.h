#pragma once
// LNX archives: an optional C64 BASIC program, a text header and directory
// filling whole 254-byte blocks, then each file in whole blocks. Listing,
// member streams, a new archive, rewrites that grow the directory, delete a
// file or empty the archive, and appending files.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/image_io.h"
#include "formats/member_reader.h"
#include "formats/panel_entry.h"
#include "formats/prompter.h"
#include "formats/result.h"

namespace vellum::formats {

namespace lnx {
inline constexpr std::uint64_t kBlockSize = 254;
inline constexpr int kMaxDirectoryBlocks = 99;
inline constexpr std::uint8_t kCr = 0x0D;
inline constexpr std::uint8_t kNamePad = 0xA0;
inline constexpr std::size_t kNameSize = 16;
inline constexpr std::size_t kSignatureSize = 24;  // the 0x0D after it not counted
inline constexpr std::string_view kSignatureWord = "LYNX";
inline constexpr std::string_view kNewSignature = "*LYNX-VELLUM VERSION 3.0";
// Where the reader looks for the end of the BASIC program (00 00 00 0D).
inline constexpr std::size_t kBasicSearchEnd = 92;
// A REL file's side-sector blocks: one per 120 data blocks, stored before the data.
inline constexpr std::uint64_t kDataBlocksPerSideSector = 120;
// The one-line program of new archives: load address 0x0801, prints
// "USE LYNX TO DISSOLVE THIS FILE" and loops.
inline constexpr std::array<std::uint8_t, 94> kBasicProgram = {
    0x01, 0x08, 0x5B, 0x08, 0x0A, 0x00, 0x97, 0x35, 0x33, 0x32, 0x38, 0x30, 0x2C, 0x30, 0x3A, 0x97,
    0x35, 0x33, 0x32, 0x38, 0x31, 0x2C, 0x30, 0x3A, 0x97, 0x36, 0x34, 0x36, 0x2C, 0xC2, 0x28, 0x31,
    0x36, 0x32, 0x29, 0x3A, 0x99, 0x22, 0x93, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x22,
    0x3A, 0x99, 0x22, 0x20, 0x20, 0x20, 0x20, 0x20, 0x55, 0x53, 0x45, 0x20, 0x4C, 0x59, 0x4E, 0x58,
    0x20, 0x54, 0x4F, 0x20, 0x44, 0x49, 0x53, 0x53, 0x4F, 0x4C, 0x56, 0x45, 0x20, 0x54, 0x48, 0x49,
    0x53, 0x20, 0x46, 0x49, 0x4C, 0x45, 0x22, 0x3A, 0x89, 0x31, 0x30, 0x00, 0x00, 0x00};
}  // namespace lnx

// What a reading came to: the first fault met; lnx_listing_messages() has
// the text of each.
enum class LnxCode {
    kDone,
    kUnreadable,   // the file cannot be read
    kNotLnx,       // no directory size or no signature
    kHeaderError,  // an entry outside the directory area or malformed
    kTooShort,     // an entry's numbers disagree or its data is cut short
};
// count: the rows (".." included); too_many: the listing was cut at 799 entries.
struct LnxListResult : Result<LnxCode> {
    bool too_many = false;
};

// The per-panel archive state: where the header and directory lie.
struct LnxArchive {
    std::uint64_t header_position = 0;  // the 0x0D before the directory size (writers start here)
    std::uint64_t signature_start = 0;
    std::uint64_t signature_end = 0;  // the 0x0D after the signature
    std::uint64_t directory_start = 0;
    std::uint64_t directory_end = 0;  // last byte of the last entry
    int directory_blocks = 0;
    std::uint32_t file_count = 0;  // as the header says
    std::string signature;         // without its 0x0D
};

// One directory entry as read.
struct LnxEntry {
    std::string name;  // PETSCII, trailing 0xA0 removed
    char type = 'P';
    std::uint32_t blocks = 0;
    std::uint32_t last = 0;
    std::uint32_t record_length = 0;
    std::uint64_t region_offset = 0;  // its first block
    std::uint64_t region_size = 0;    // whole blocks it takes (side sectors included)
    std::uint64_t data_offset = 0;    // the member's bytes (after a REL file's side sectors)
    std::uint64_t data_size = 0;      // cut at the end of the file
    std::uint64_t text_begin = 0;     // its directory text
    std::uint64_t text_end = 0;
};

struct LnxListing {
    std::vector<PanelEntry> rows;   // ".." then at most 799 entries
    std::vector<LnxEntry> entries;  // every entry read
    LnxArchive archive;
    LnxCode code = LnxCode::kDone;
    std::string label;  // the signature without its first character
    bool too_many = false;
};

// Blocks and last-block value of a file of `size` bytes, and back.
struct LnxBlocks {
    std::uint32_t blocks = 0;
    std::uint32_t last = 0;
};
LnxBlocks lnx_blocks_for_size(std::uint64_t size);
std::uint64_t lnx_size_for_blocks(std::uint32_t blocks, std::uint32_t last);
// Side-sector blocks stored before a REL file of `data_blocks` blocks.
std::uint64_t lnx_side_sector_blocks(std::uint64_t data_blocks);

// Lists the archive; no rows for kUnreadable and kNotLnx. Shows nothing.
LnxListResult read_lnx_directory(ImageIo& io, LnxListing& listing);

// The stream of entry `index` of the listing's entries.
RangeReader lnx_member_reader(ImageIo& io, const LnxEntry& entry);

// A new, empty archive of `directory_blocks` (1-99) blocks.
std::vector<std::uint8_t> new_lnx_image(int directory_blocks);

enum class LnxEdit {
    kDone,
    kTooManyBlocks,  // the directory would need more than 99 blocks
    kWriteFailed,
};

// Rewrites `in` into `out` (empty, growing): its directory `extra_blocks`
// larger, without entry `skip` (-1 none), or emptied (`format`). The
// directory grows further when its text needs it.
LnxEdit expand_lnx_directory(ImageIo& in, const LnxListing& listing, int extra_blocks, ImageIo& out,
                             Prompter& prompter);
LnxEdit delete_lnx_file(ImageIo& in, const LnxListing& listing, int entry, ImageIo& out,
                        Prompter& prompter);
LnxEdit format_lnx(ImageIo& in, const LnxListing& listing, ImageIo& out);

// A file to add, as far as its directory entry goes.
struct LnxNewFile {
    std::string name;  // PETSCII
    char type = 'P';   // P, S, U or R
    std::uint8_t record_length = 0;
    // The most bytes the file may have, when known: its entry's room in the
    // directory is measured for that size rather than for the largest count.
    std::uint64_t max_size = UINT64_MAX;
};

// Directory blocks the archive needs to take these files too (whatever their
// sizes); more than 99 means they cannot be added.
int lnx_blocks_needed(const LnxListing& listing, std::span<const LnxNewFile> files);

// Appends files to an archive opened for update. Each file's data goes to
// the end in whole blocks; its entry is written only when it is complete,
// so an abandoned or failed file leaves the archive as it was.
class LnxAppender {
  public:
    enum class Begin { kStarted, kNeedsRoom, kFailed };
    enum class Finish {
        kDone,
        kFailed,  // no file begun, or the archive could not be written (abandoned)
    };

    // `listing` is the archive as read; the appender keeps its own copy of
    // the directory text.
    LnxAppender(ImageIo& io, const LnxListing& listing);
    ~LnxAppender() { abandon(); }
    LnxAppender(const LnxAppender&) = delete;
    LnxAppender& operator=(const LnxAppender&) = delete;

    // kNeedsRoom: the directory must first grow to needed_blocks().
    Begin begin(const LnxNewFile& file);
    bool write(std::span<const std::uint8_t> bytes);
    Finish finish();
    void abandon();
    bool active() const { return active_; }
    int needed_blocks() const { return needed_blocks_; }

  private:
    ImageIo& io_;
    LnxArchive archive_;
    std::vector<std::uint8_t> entries_text_;
    std::uint32_t count_ = 0;
    std::size_t written_text_ = 0;  // header and directory bytes now in the file
    LnxNewFile file_;
    bool active_ = false;
    int needed_blocks_ = 0;
    std::uint64_t start_length_ = 0;
    std::uint64_t data_bytes_ = 0;
    std::vector<std::uint8_t> rel_data_;  // REL data waits for its side-sector count
};

}  // namespace vellum::formats
