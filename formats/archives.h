#pragma once
// The read-only archive kinds beside LNX: ARC/SDA, ARK and SRK, LBR, LHA,
// SPY, CPK and WRAptor. Each is listed into panel rows; ARC/SDA, ARK, LBR,
// SPY and CPK members can be read back as block streams.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"
#include "formats/image_io.h"
#include "formats/member_reader.h"
#include "formats/panel_entry.h"
#include "formats/prompter.h"
#include "formats/result.h"

namespace vellum::formats {

namespace arc {
inline constexpr std::uint64_t kBlockSize = 254;
// Member header fields.
inline constexpr std::size_t kVersion = 0;
inline constexpr std::size_t kMethod = 1;
inline constexpr std::size_t kChecksum = 2;  // 2 bytes
inline constexpr std::size_t kLength = 4;    // 3 bytes
inline constexpr std::size_t kBlocks = 7;    // 2 bytes, header included
inline constexpr std::size_t kTypeLetter = 9;
inline constexpr std::size_t kNameLength = 10;
inline constexpr std::size_t kName = 11;
inline constexpr std::size_t kMaxName = 16;
inline constexpr std::size_t kVersion2Extra = 3;  // record length, then a 2-byte date
inline constexpr std::size_t kHeadRead = 32;
inline constexpr int kMaxMethodV1 = 2;
inline constexpr int kMaxMethod = 5;
inline constexpr std::uint8_t kDefaultMarker = 0xFE;
inline constexpr int kMaxCodeLength = 24;
// A self-dissolving archive starts with a BASIC line: its number says where
// the first member lies.
inline constexpr std::size_t kSdaSysToken = 6;
inline constexpr std::uint8_t kSysToken = 0x9E;
inline constexpr std::size_t kSdaLine = 4;
inline constexpr std::size_t kSdaVariant = 8;
inline constexpr std::uint32_t kSdaVariantLine = 15;
inline constexpr std::uint32_t kSdaLineBias = 6;
}  // namespace arc

namespace ark {
inline constexpr std::uint64_t kBlockSize = 254;
inline constexpr std::size_t kEntrySize = 29;
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kLast = 1;
inline constexpr std::size_t kName = 2;
inline constexpr std::size_t kNameSize = 16;
inline constexpr std::size_t kRecordLength = 18;
inline constexpr std::size_t kSideCount = 25;
inline constexpr std::size_t kSideLast = 26;
inline constexpr std::size_t kBlocks = 27;
inline constexpr int kMaxFiles = 255;
inline constexpr std::uint64_t kDataBlocksPerSideSector = 120;
// A side-sector block without its link: number, record length, 6 side-sector
// links, then 120 data links; the last used byte tells how many are used.
inline constexpr std::size_t kSideNumber = 0;
inline constexpr std::size_t kSideRecordLength = 1;
inline constexpr std::uint32_t kSideFirstPairLast = 15;

// Where the data of an archive of `count` files starts.
inline constexpr std::uint64_t data_start(std::uint64_t count) {
    return (count * kEntrySize + 1 + kBlockSize - 1) / kBlockSize * kBlockSize;
}
}  // namespace ark

namespace spy {
inline constexpr std::uint64_t kDirectoryStart = 3810;
inline constexpr std::uint64_t kBlockSize = 254;
inline constexpr std::size_t kEntrySize = 30;
inline constexpr std::size_t kEntryGap = 2;
inline constexpr int kEntriesPerBlock = 8;
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kName = 3;
inline constexpr std::size_t kNameSize = 16;
inline constexpr std::size_t kLast = 25;
inline constexpr std::size_t kMore = 26;
inline constexpr std::uint8_t kMoreMark = 0xFF;
inline constexpr std::size_t kBlocks = 28;
}  // namespace spy

namespace cpk {
inline constexpr std::uint8_t kRunMark = 0xF7;
}

namespace wra {
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::array<std::uint8_t, 4> kMarker = {0xFF, 0x42, 0x4C, 0xFF};
inline constexpr std::size_t kMaxName = 17;
}  // namespace wra

namespace lha {
// Level 0 and 1 headers; offsets from the member's first byte.
inline constexpr std::size_t kHeaderSize = 0;
inline constexpr std::size_t kHeaderSum = 1;
inline constexpr std::size_t kMethod = 2;  // 5 bytes
inline constexpr std::size_t kPackedSize = 7;
inline constexpr std::size_t kOriginalSize = 11;
inline constexpr std::size_t kLevel = 20;
inline constexpr std::size_t kNameLength = 21;
inline constexpr std::size_t kName = 22;
inline constexpr std::size_t kSummedFrom = 2;
inline constexpr std::uint64_t kSfxStart = 3711;
inline constexpr std::uint64_t kSfxStartAlt = 3721;
inline constexpr std::size_t kSfxProbe = 0x67;
inline constexpr std::uint8_t kSfxAltMark = 0xCE;
inline constexpr std::array<std::string_view, 9> kMethods = {
    "-lh0-", "-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lzs-", "-lz5-", "-lz4-"};
}  // namespace lha

// A listing of any of these kinds. Rows hold what each member needs to be
// read back: `offset` (ARC: the member's header), `size`.
struct ArchiveListing {
    std::uint8_t kind = 0;  // the container code it was read as
    std::vector<PanelEntry> rows;
    int undefined_methods = 0;  // ARC members skipped
    bool too_many = false;
};

// What a listing came to, by what was told first; archive_listing_messages()
// has the texts.
enum class ArchiveCode {
    kDone,
    kCannotOpen,        // the file cannot be opened (no rows)
    kNotArchive,        // a kind not listed here (no rows)
    kTooManyFiles,      // cut at 799 entries
    kUndefinedMethods,  // ARC members of undefined methods left out
};
// count: the rows (".." included); beside the code, both faults an ARC
// listing can meet at once.
struct ArchiveListResult : Result<ArchiveCode> {
    std::uint8_t kind = 0;
    bool too_many = false;
    int undefined_methods = 0;
};

// The readers show nothing; CPK and WRAptor keep a box up while they read.
ArchiveListResult read_arc_directory(ImageIo& io, ArchiveListing& listing);
ArchiveListResult read_ark_directory(ImageIo& io, ArchiveListing& listing);
ArchiveListResult read_lbr_directory(ImageIo& io, ArchiveListing& listing);
ArchiveListResult read_lha_directory(ImageIo& io, ArchiveListing& listing, bool sfx);
ArchiveListResult read_spy_directory(ImageIo& io, ArchiveListing& listing);
ArchiveListResult read_cpk_directory(ImageIo& io, ArchiveListing& listing, Prompter& prompter);
ArchiveListResult read_wra_directory(ImageIo& io, ArchiveListing& listing, Prompter& prompter);

// True for the codes listed here (5, 6, 7, 12, 14, 16, 17, 18).
bool is_archive_kind(std::uint8_t kind);
// The kind's own reader; `sfx` picks the C64 self-extracting LHA start.
ArchiveListResult read_archive_directory(ImageIo& io, std::uint8_t kind, bool sfx,
                                         ArchiveListing& listing, Prompter& prompter);
// Opens the file read-only and lists it; kCannotOpen when it cannot be
// opened. An LHA file named *.SFX starts after its stub.
ArchiveListResult read_archive_file(files::FileTable& table, const char* path, std::uint8_t kind,
                                    ArchiveListing& listing, Prompter& prompter);

// Whether members of the kind can be read (SRK, LHA and WRAptor cannot).
bool archive_can_extract(std::uint8_t kind);

// The decoding state of one ARC member.
enum class ArcError {
    kNone,
    kBadHeader,      // a code length above 24, a method out of range, the header cut off
    kNoMemory,       // the LZW work buffer could not be had
    kHuffman,        // no code matched within 24 bits
    kStackOverflow,  // an LZW string longer than the stack
    kDamaged,        // the data ended before the member did
    kChecksum,
};
struct ArcState {
    // From the header.
    int version = 0;
    int method = 0;
    std::uint16_t checksum = 0;
    std::uint32_t length = 0;
    std::uint16_t blocks = 0;
    char type = 'P';
    std::string name;
    std::uint8_t record_length = 0;
    std::uint8_t marker = arc::kDefaultMarker;
    // Input: bytes from `pos` up to `end` (the member's end or the file's).
    std::uint64_t pos = 0;
    std::uint64_t end = 0;
    std::array<std::uint8_t, 4096> window{};
    std::uint64_t window_start = 0;
    std::size_t window_size = 0;
    std::uint32_t bit_buffer = 0;
    int bit_count = 0;
    // Huffman codes ordered by length: (length, code, value).
    struct Code {
        std::uint8_t length;
        std::uint32_t code;
        std::uint8_t value;
    };
    std::vector<Code> codes;
    std::array<int, arc::kMaxCodeLength + 2> first_of_length{};  // index into codes
    // LZW.
    std::unique_ptr<std::uint16_t[]> prefix;
    std::unique_ptr<std::uint8_t[]> suffix;
    std::array<std::uint8_t, 512> stack{};
    int stack_size = 0;
    int code_width = 9;
    int next_code = 258;
    int previous = -1;
    std::uint8_t first_byte = 0;
    bool lzw_done = false;
    // Output.
    std::uint16_t sum = 0;
    std::uint8_t counter = 0;
    ArcError error = ArcError::kNone;
};
inline constexpr int kArcEnd = -1;

// Reads the member header at `offset` and prepares the decoder; the member
// is taken to end `blocks` x 254 bytes on (or at the file's end).
ArcError start_arc_member(ImageIo& io, std::uint64_t offset, ArcState& state);
// The next decoded byte before run-length expansion, or kArcEnd (the end of
// the data or an error in state.error).
int next_arc_byte(ImageIo& io, ArcState& state);
void update_arc_checksum(ArcState& state, std::uint8_t byte);

// A CPK member's run-length decoder from its first data byte.
struct CpkState {
    std::uint64_t pos = 0;
    int run_left = 0;
    std::uint8_t run_value = 0;
    bool ended = false;
    bool cut = false;  // the file ended before the end code
};
// The next byte, or -1 at the member's end.
int next_cpk_byte(ImageIo& io, CpkState& state);

// An ARC member as a block stream; after done(), error() tells what went
// wrong (status() is kDamaged or kChecksum then).
class ArcMemberReader final : public MemberReader {
  public:
    ArcMemberReader(ImageIo& io, std::uint64_t offset);
    std::span<const std::uint8_t> next_block() override;
    bool done() const override { return done_; }
    ReadStatus status() const override { return status_; }
    ArcError error() const { return state_->error; }
    const ArcState& state() const { return *state_; }

  private:
    int next_expanded();
    void finish();
    ImageIo& io_;
    std::unique_ptr<ArcState> state_;
    std::vector<std::uint8_t> pending_;  // method 5: the whole member
    std::size_t pending_at_ = 0;
    std::uint32_t left_ = 0;
    int run_left_ = 0;
    std::uint8_t run_value_ = 0;
    std::array<std::uint8_t, kMemberBlockSize> block_{};
    bool done_ = false;
    ReadStatus status_ = ReadStatus::kOk;
};

class CpkMemberReader final : public MemberReader {
  public:
    CpkMemberReader(ImageIo& io, std::uint64_t offset) : io_(io) { state_.pos = offset; }
    std::span<const std::uint8_t> next_block() override;
    bool done() const override { return done_; }
    ReadStatus status() const override { return status_; }

  private:
    ImageIo& io_;
    CpkState state_;
    std::array<std::uint8_t, kMemberBlockSize> block_{};
    bool done_ = false;
    ReadStatus status_ = ReadStatus::kOk;
};

// The stream of a listed row, or nullptr when the kind cannot be read.
std::unique_ptr<MemberReader> open_archive_member(ImageIo& io, std::uint8_t kind,
                                                  const PanelEntry& row);

// The ArcType column text of a row (empty for kinds without one).
std::string_view archive_method_name(std::uint8_t kind, const PanelEntry& row);

}  // namespace vellum::formats
