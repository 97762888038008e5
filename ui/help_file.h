// The help file: every help page, the topic table and the Main Index in one
// word-compressed, optionally scrambled file. Reading it, and the page source
// form the pages are written in. No screen code.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"

namespace vellum::ui {

// Header, read as stored: scramble flag, key byte, then the two version bytes
// XOR-ed with the key.
inline constexpr uint32_t kHelpHeaderSize = 4;
inline constexpr uint32_t kHelpScrambleFlag = 0;
inline constexpr uint32_t kHelpKey = 1;
inline constexpr uint32_t kHelpVersionMajorAt = 2;
inline constexpr uint32_t kHelpVersionMinorAt = 3;
inline constexpr uint8_t kHelpVersionMajor = 24;
inline constexpr uint8_t kHelpVersionMinor = 1;

inline constexpr int kHelpTopics = 256;
// Topic record: directory offset (3 bytes), page count, heading flag, 3 unused.
inline constexpr uint32_t kTopicRecordSize = 9;
inline constexpr uint32_t kTopicDirectoryAt = 0;
inline constexpr uint32_t kTopicPagesAt = 3;
inline constexpr uint32_t kTopicHeadingAt = 4;
inline constexpr uint32_t kNoDirectory = 0xFFFFFF;
// Page directory entry: page number, page offset (3 bytes).
inline constexpr uint32_t kDirectoryEntrySize = 4;
inline constexpr uint32_t kDirectoryPageAt = 0;
inline constexpr uint32_t kDirectoryOffsetAt = 1;

// Compression: 1 starts a run (1, 1 is the byte 1); 2 to 5 lead a word
// number (p, 1 is the byte p).
inline constexpr uint8_t kRunLead = 1;
inline constexpr uint8_t kWordLeadFirst = 2;
inline constexpr uint8_t kWordLeadLast = 5;
inline constexpr int kWordsPerLead = 254;
inline constexpr int kMaxHelpWords = 1016;
inline constexpr int kWordSlots = 1024;
inline constexpr uint32_t kWordTableBytes = 2 * kWordSlots;

inline constexpr size_t kMaxHelpLineBytes = 143;
inline constexpr int kHelpLineCells = 68;
inline constexpr char kHelpMarkup = '\xF7';
// Markup letters of help text: colour toggles, alignment, and E (clear row).
inline constexpr std::string_view kHelpMarkupLetters = "BFUILCRE";

// Where the help file's bytes come from.
class HelpSource {
  public:
    virtual ~HelpSource() = default;
    virtual uint32_t size() const = 0;
    // Copies up to `count` bytes from `position`; answers how many.
    virtual uint32_t read_at(uint32_t position, uint8_t* out, uint32_t count) = 0;
};

class MemoryHelpSource : public HelpSource {
  public:
    explicit MemoryHelpSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint32_t size() const override;
    uint32_t read_at(uint32_t position, uint8_t* out, uint32_t count) override;

  private:
    std::span<const uint8_t> bytes_;
};

// A file opened for binary reading through the buffered file layer; closed
// with the object.
class FileHelpSource : public HelpSource {
  public:
    FileHelpSource(files::FileTable& table, const std::string& path);
    ~FileHelpSource() override;
    FileHelpSource(const FileHelpSource&) = delete;
    FileHelpSource& operator=(const FileHelpSource&) = delete;
    bool is_open() const { return handle_ >= 0; }
    uint32_t size() const override { return size_; }
    uint32_t read_at(uint32_t position, uint8_t* out, uint32_t count) override;

  private:
    files::FileTable& table_;
    int handle_ = -1;
    uint32_t size_ = 0;
};

// Reads the body through a 256-byte buffer, descrambling as it fills.
class HelpStream {
  public:
    HelpStream(HelpSource& source, bool scrambled, uint8_t key);
    void seek(uint32_t position);
    uint32_t position() const { return start_ + index_; }
    uint32_t remaining() const;
    // False at the end of the file.
    bool next(uint8_t& byte);
    bool number(int bytes, uint32_t& value);  // low byte first

  private:
    bool fill();

    HelpSource& source_;
    uint8_t key_;
    std::array<uint8_t, 256> buffer_ = {};
    uint32_t start_ = 0;
    uint32_t count_ = 0;
    uint32_t index_ = 0;
};

struct HelpTopic {
    uint32_t directory = kNoDirectory;
    uint8_t pages = 0;
    bool heading = false;
};

struct HelpIndexEntry {
    uint8_t topic = 0;
    uint8_t page = 0;
    uint32_t title = 0;  // offset of the expanded title in the title pool
};

enum class HelpStatus { kOk, kWrongVersion, kDamaged, kNoMemory };

// What the viewer keeps while it is open.
struct HelpFile {
    bool scrambled = false;
    uint8_t key = 0;
    // 1024 two-byte word offsets (high byte first) and the expanded words.
    std::vector<uint8_t> dictionary;
    int word_count = 0;
    std::array<HelpTopic, kHelpTopics> topics = {};
    std::vector<char> title_pool;
    std::vector<HelpIndexEntry> index;

    std::string_view word(int number) const;
    std::string_view title(size_t entry) const;
    // The first index entry of the topic and page, or -1.
    int find_entry(int topic, int page) const;
};

// Reads the header, dictionary, topic table and index. Allocations over
// `memory_limit` bytes answer kNoMemory.
HelpStatus load_help_file(HelpSource& source, HelpFile& file, uint64_t memory_limit = UINT64_MAX);

// One page as stored: the function-key text and the body (the stored empty
// last line is dropped). `stored_lines` is n.
struct HelpPage {
    std::string fkey;
    std::vector<std::string> body;
    uint32_t stored_lines = 0;
};

// False ("Topic unknown") for a topic without pages, a page missing from the
// directory, fewer than 2 lines, or a page that runs past the file or names
// a word that does not exist.
bool read_help_page(HelpSource& source, const HelpFile& file, int topic, int page, HelpPage& out);

enum class ExpandStatus { kOk, kEndOfFile, kBadWord, kOverrun };
// Expands one compressed zero-terminated string. Words from `word_limit` on
// do not exist yet. With `cut` the bytes past `max_bytes` are dropped, else
// they answer kOverrun.
ExpandStatus expand_help_string(HelpStream& in, const HelpFile& file, int word_limit,
                                size_t max_bytes, bool cut, std::string& out);

// The page source form: "<title>", "<fkey>" and "<bodystart>" lines each
// followed by their text.
struct HelpPageSource {
    bool has_title = false;
    std::string title;
    std::string fkey;
    bool has_body = false;
    std::vector<std::string> body;
};
HelpPageSource parse_page_source(std::span<const std::string> lines);
// The lines of a text ended by `separator` (the last one may lack it).
std::vector<std::string> split_help_lines(std::string_view text, char separator);
// A run of zero-terminated lines as the text editor holds them.
inline std::vector<std::string> split_zero_terminated(std::string_view text) {
    return split_help_lines(text, '\0');
}

}  // namespace vellum::ui
