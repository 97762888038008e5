/*
 * Loads a compressed help file, optionally XOR-scrambled, and reads its pages on demand.
 * load_help_file checks the header, then reads the word dictionary, the fixed topic records and
 * the title index in that order. All of it comes through a HelpStream that buffers reads from a
 * HelpSource, in memory or a file in the file table, and unscrambles each byte. Strings pass
 * through expand_help_string, which unpacks byte runs and references to dictionary words, so the
 * dictionary must come first. read_help_page opens a fresh stream on the same source and follows a
 * topic's page directory to one page's lines.
 */
#include "ui/help_file.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vellum::ui {

namespace {

// The longest expanded title: one line.
constexpr uint32_t kMaxTitleBytes = kMaxHelpLineBytes + 1;
// An index entry takes at least its topic, page and terminator bytes.
constexpr uint32_t kMinEntryBytes = 3;

// The dictionary opens with a table of big-endian 2-byte offsets, one per word, followed by the
// NUL-terminated words; slot 3 sits at bytes 6 and 7.
void put_word_offset(std::vector<uint8_t>& block, int slot, uint32_t offset) {
    block[static_cast<size_t>(2 * slot)] = static_cast<uint8_t>(offset >> 8);
    block[static_cast<size_t>(2 * slot + 1)] = static_cast<uint8_t>(offset & 0xFF);
}

uint32_t word_offset(const std::vector<uint8_t>& block, int slot) {
    return static_cast<uint32_t>(block[static_cast<size_t>(2 * slot)]) << 8 |
           block[static_cast<size_t>(2 * slot + 1)];
}

// Appends `bytes`; answers false when `max_bytes` would be passed and the
// string is not to be cut.
bool emit(std::string& out, std::string_view bytes, size_t max_bytes, bool cut) {
    // Example: max 10 with 8 bytes out and 5 to add fails uncut and leaves out as it was, or cut
    // appends 2 bytes; the min keeps the room at 0 when out is already past the limit.
    if (out.size() + bytes.size() <= max_bytes) {
        out.append(bytes);
        return true;
    }
    if (!cut) {
        return false;
    }
    out.append(bytes.substr(0, max_bytes - std::min(out.size(), max_bytes)));
    return true;
}

HelpStatus read_dictionary(HelpStream& in, HelpFile& file, uint64_t memory_limit) {
    uint32_t size = 0;
    uint32_t count = 0;
    // Numbers in the file are little-endian; the dictionary is given its table plus size bytes,
    // all zeroed before any word is copied in.
    if (!in.number(2, size) || !in.number(2, count)) {
        return HelpStatus::kDamaged;
    }
    if (count > static_cast<uint32_t>(kMaxHelpWords)) {
        return HelpStatus::kDamaged;
    }
    if (kWordTableBytes + size > memory_limit) {
        return HelpStatus::kNoMemory;
    }
    file.dictionary.assign(kWordTableBytes + size, 0);
    uint32_t used = 0;
    std::string word;
    for (int i = 0; i < static_cast<int>(count); ++i) {
        const uint32_t offset = kWordTableBytes + used;
        // An offset must fit the 16-bit table, and the words may not exceed the declared size.
        if (used >= size || offset > 0xFFFF) {
            return HelpStatus::kDamaged;
        }
        put_word_offset(file.dictionary, i, offset);
        word.clear();
        // Only the words before this one can be used.
        if (expand_help_string(in, file, i, size - used - 1, false, word) != ExpandStatus::kOk) {
            return HelpStatus::kDamaged;
        }
        std::copy(word.begin(), word.end(), file.dictionary.begin() + offset);
        // The byte after the word stays 0 and terminates it; size - used - 1 above kept that byte
        // free. word_count grows with each word so later words can refer to it.
        used += static_cast<uint32_t>(word.size()) + 1;
        file.word_count = i + 1;
    }
    return HelpStatus::kOk;
}

HelpStatus read_topics(HelpStream& in, HelpFile& file) {
    for (HelpTopic& t : file.topics) {
        std::array<uint8_t, kTopicRecordSize> record = {};
        for (uint8_t& b : record) {
            if (!in.next(b)) {
                return HelpStatus::kDamaged;
            }
        }
        // The directory position is a 3-byte little-endian number.
        const uint8_t* d = &record[kTopicDirectoryAt];
        t.directory = static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 |
                      static_cast<uint32_t>(d[2]) << 16;
        t.pages = record[kTopicPagesAt];
        t.heading = record[kTopicHeadingAt] != 0;
    }
    return HelpStatus::kOk;
}

HelpStatus read_index(HelpStream& in, HelpFile& file, uint64_t memory_limit) {
    uint32_t pool_size = 0;
    uint32_t count = 0;
    if (!in.number(4, pool_size) || !in.number(2, count)) {
        return HelpStatus::kDamaged;
    }
    // The whole size counts, but no more than the entries the rest of the
    // file can hold could fill.
    if (static_cast<uint64_t>(count) * kMinEntryBytes > in.remaining() ||
        pool_size > static_cast<uint64_t>(count) * kMaxTitleBytes) {
        return HelpStatus::kDamaged;
    }
    // Memory counts what is held after loading: the dictionary already read, the title pool and
    // the entries.
    const uint64_t wanted = file.dictionary.size() + static_cast<uint64_t>(pool_size) +
                            static_cast<uint64_t>(count) * sizeof(HelpIndexEntry);
    if (wanted > memory_limit) {
        return HelpStatus::kNoMemory;
    }
    file.title_pool.assign(pool_size, '\0');
    file.index.assign(count, HelpIndexEntry{});
    uint32_t used = 0;
    std::string title;
    // Titles may use every word and are cut at one line; each is copied into the pool at offset
    // used, and the zero already there after it terminates it.
    for (HelpIndexEntry& e : file.index) {
        uint8_t topic = 0;
        uint8_t page = 0;
        if (!in.next(topic) || !in.next(page)) {
            return HelpStatus::kDamaged;
        }
        title.clear();
        if (expand_help_string(in, file, file.word_count, kMaxHelpLineBytes, true, title) !=
            ExpandStatus::kOk) {
            return HelpStatus::kDamaged;
        }
        // Titles that outgrow the declared pool are damage.
        if (used + title.size() + 1 > pool_size) {
            return HelpStatus::kDamaged;
        }
        e = HelpIndexEntry{topic, page, used};
        std::copy(title.begin(), title.end(), file.title_pool.begin() + used);
        used += static_cast<uint32_t>(title.size()) + 1;
    }
    return HelpStatus::kOk;
}

}  // namespace

uint32_t MemoryHelpSource::size() const {
    // Sizes beyond 32 bits are clamped, so bytes past that point are never read.
    return static_cast<uint32_t>(std::min<size_t>(bytes_.size(), UINT32_MAX));
}

uint32_t MemoryHelpSource::read_at(uint32_t position, uint8_t* out, uint32_t count) {
    // Reads starting at or past the end give 0 bytes; reads running over it are shortened.
    if (position >= size()) {
        return 0;
    }
    const uint32_t n = std::min(count, size() - position);
    std::copy_n(bytes_.begin() + position, n, out);
    return n;
}

FileHelpSource::FileHelpSource(files::FileTable& table, const std::string& path) : table_(table) {
    handle_ = table_.open_file(path.c_str(), "RB");
    // With a negative handle from open_file no length is taken, and read_at answers 0.
    if (handle_ >= 0) {
        size_ = table_.file_length(handle_);
    }
}

FileHelpSource::~FileHelpSource() {
    if (handle_ >= 0) {
        table_.close_file(handle_);
    }
}

uint32_t FileHelpSource::read_at(uint32_t position, uint8_t* out, uint32_t count) {
    // Each read seeks first, from the start of the file, to the absolute position.
    if (handle_ < 0 || position >= size_ || table_.seek_file(handle_, 0, position) != 0) {
        return 0;
    }
    return table_.read_block(handle_, std::min(count, size_ - position), out);
}

HelpStream::HelpStream(HelpSource& source, bool scrambled, uint8_t key)
    : source_(source), key_(scrambled ? key : 0) {}

void HelpStream::seek(uint32_t position) {
    // A position inside the buffered bytes only moves the cursor; any other drops the buffer so
    // the next read refills from there.
    if (position >= start_ && position < start_ + count_) {
        index_ = position - start_;
        return;
    }
    start_ = position;
    count_ = 0;
    index_ = 0;
}

uint32_t HelpStream::remaining() const {
    const uint32_t size = source_.size();
    return position() < size ? size - position() : 0;
}

bool HelpStream::fill() {
    // The refill starts right after the last byte consumed; 0 bytes read means the end of the
    // source.
    start_ += index_;
    index_ = 0;
    count_ = source_.read_at(start_, buffer_.data(), static_cast<uint32_t>(buffer_.size()));
    for (uint32_t i = 0; i < count_; ++i) {
        buffer_[i] ^= key_;
    }
    return count_ > 0;
}

bool HelpStream::next(uint8_t& byte) {
    if (index_ >= count_ && !fill()) {
        return false;
    }
    byte = buffer_[index_++];
    return true;
}

bool HelpStream::number(int bytes, uint32_t& value) {
    // Little-endian: bytes 0x34 then 0x12 with bytes 2 give 0x1234. A short read answers false
    // with value partly filled.
    value = 0;
    for (int i = 0; i < bytes; ++i) {
        uint8_t b = 0;
        if (!next(b)) {
            return false;
        }
        value |= static_cast<uint32_t>(b) << (8 * i);
    }
    return true;
}

std::string_view HelpFile::word(int number) const {
    // Out-of-range numbers, or a dictionary shorter than its table, answer an empty view.
    if (number < 0 || number >= word_count || dictionary.size() < kWordTableBytes) {
        return {};
    }
    const uint32_t start = word_offset(dictionary, number);
    if (start >= dictionary.size()) {
        return {};
    }
    const auto* begin = reinterpret_cast<const char*>(dictionary.data()) + start;
    const size_t room = dictionary.size() - start;
    // A word with no terminator runs to the end of the dictionary.
    const auto* end = static_cast<const char*>(std::memchr(begin, 0, room));
    return std::string_view(begin, end != nullptr ? static_cast<size_t>(end - begin) : room);
}

std::string_view HelpFile::title(size_t entry) const {
    if (entry >= index.size() || index[entry].title >= title_pool.size()) {
        return {};
    }
    const char* begin = title_pool.data() + index[entry].title;
    const size_t room = title_pool.size() - index[entry].title;
    const auto* end = static_cast<const char*>(std::memchr(begin, 0, room));
    return std::string_view(begin, end != nullptr ? static_cast<size_t>(end - begin) : room);
}

int HelpFile::find_entry(int topic, int page) const {
    // The first entry with that topic and page wins; -1 when none matches.
    for (size_t i = 0; i < index.size(); ++i) {
        if (index[i].topic == topic && index[i].page == page) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ExpandStatus expand_help_string(HelpStream& in, const HelpFile& file, int word_limit,
                                size_t max_bytes, bool cut, std::string& out) {
    // Reads one string up to its 0 byte, appending to out. kRunLead starts a run: a count equal to
    // kRunLead stands for one literal kRunLead byte, any other count is followed by the byte to
    // repeat. Bytes from kWordLeadFirst to kWordLeadLast take a second byte: 1 keeps the lead byte
    // itself as text, otherwise the pair names a dictionary word. Other bytes are text. Input
    // ending mid-string answers kEndOfFile.
    for (;;) {
        uint8_t b = 0;
        if (!in.next(b)) {
            return ExpandStatus::kEndOfFile;
        }
        if (b == 0) {
            return ExpandStatus::kOk;
        }
        if (b == kRunLead) {
            uint8_t count = 0;
            if (!in.next(count)) {
                return ExpandStatus::kEndOfFile;
            }
            uint8_t value = kRunLead;
            if (count != kRunLead && !in.next(value)) {
                return ExpandStatus::kEndOfFile;
            }
            // Example: count 4 with value '-' appends "----"; count 0 appends nothing.
            const std::string run(count == kRunLead ? 1 : count, static_cast<char>(value));
            if (!emit(out, run, max_bytes, cut)) {
                return ExpandStatus::kOverrun;
            }
            continue;
        }
        if (b >= kWordLeadFirst && b <= kWordLeadLast) {
            uint8_t q = 0;
            if (!in.next(q)) {
                return ExpandStatus::kEndOfFile;
            }
            if (q == 1) {
                const char plain = static_cast<char>(b);
                if (!emit(out, std::string_view(&plain, 1), max_bytes, cut)) {
                    return ExpandStatus::kOverrun;
                }
                continue;
            }
            // Example: lead kWordLeadFirst + 2 with second byte 5 names word 2 * kWordsPerLead +
            // 3. Words at or past word_limit are refused, so a dictionary word can refer only to
            // earlier ones.
            const int number = (b - kWordLeadFirst) * kWordsPerLead + (q - 2);
            if (number >= word_limit || number >= file.word_count) {
                return ExpandStatus::kBadWord;
            }
            if (!emit(out, file.word(number), max_bytes, cut)) {
                return ExpandStatus::kOverrun;
            }
            continue;
        }
        const char plain = static_cast<char>(b);
        if (!emit(out, std::string_view(&plain, 1), max_bytes, cut)) {
            return ExpandStatus::kOverrun;
        }
    }
}

HelpStatus load_help_file(HelpSource& source, HelpFile& file, uint64_t memory_limit) {
    // The file is reset first, so a failed load leaves nothing from an earlier one.
    file = HelpFile{};
    std::array<uint8_t, kHelpHeaderSize> header = {};
    if (source.read_at(0, header.data(), kHelpHeaderSize) != kHelpHeaderSize) {
        return HelpStatus::kDamaged;
    }
    file.key = header[kHelpKey];
    file.scrambled = header[kHelpScrambleFlag] != 0;
    // The version bytes are unscrambled with the key even when the scramble flag is off.
    if ((header[kHelpVersionMajorAt] ^ file.key) != kHelpVersionMajor ||
        (header[kHelpVersionMinorAt] ^ file.key) != kHelpVersionMinor) {
        return HelpStatus::kWrongVersion;
    }
    HelpStream in(source, file.scrambled, file.key);
    in.seek(kHelpHeaderSize);
    // Allocation failure in any of the three steps answers kNoMemory. The order is fixed: the
    // stream runs on from one section to the next, and titles need the dictionary.
    try {
        HelpStatus status = read_dictionary(in, file, memory_limit);
        if (status == HelpStatus::kOk) {
            status = read_topics(in, file);
        }
        if (status == HelpStatus::kOk) {
            status = read_index(in, file, memory_limit);
        }
        return status;
    } catch (const std::bad_alloc&) {
        return HelpStatus::kNoMemory;
    }
}

bool read_help_page(HelpSource& source, const HelpFile& file, int topic, int page, HelpPage& out) {
    out = HelpPage{};
    if (topic < 0 || topic >= kHelpTopics) {
        return false;
    }
    const HelpTopic& t = file.topics[static_cast<size_t>(topic)];
    if (t.directory == kNoDirectory) {
        return false;
    }
    HelpStream in(source, file.scrambled, file.key);
    in.seek(t.directory);
    uint32_t offset = 0;
    bool found = false;
    // At most t.pages directory entries are scanned; the first with the page wins, and its offset
    // is 3-byte little-endian.
    for (int i = 0; i < t.pages && !found; ++i) {
        std::array<uint8_t, kDirectoryEntrySize> entry = {};
        for (uint8_t& b : entry) {
            if (!in.next(b)) {
                return false;
            }
        }
        if (entry[kDirectoryPageAt] == page) {
            const uint8_t* o = &entry[kDirectoryOffsetAt];
            offset = static_cast<uint32_t>(o[0]) | static_cast<uint32_t>(o[1]) << 8 |
                     static_cast<uint32_t>(o[2]) << 16;
            found = true;
        }
    }
    if (!found) {
        return false;
    }
    in.seek(offset);
    uint32_t n = 0;
    if (!in.number(2, n)) {
        return false;
    }
    // stored_lines is set before the checks, so it holds the stored count even when reading fails.
    out.stored_lines = n;
    // Every line takes at least its terminator.
    if (n < 2 || n > in.remaining()) {
        return false;
    }
    std::string line;
    for (uint32_t i = 0; i < n; ++i) {
        line.clear();
        if (expand_help_string(in, file, file.word_count, kMaxHelpLineBytes, true, line) !=
            ExpandStatus::kOk) {
            // The body is emptied on failure, though fkey may already be set.
            out.body.clear();
            return false;
        }
        if (i == 0) {
            out.fkey = line;
        } else if (i + 1 < n) {
            out.body.push_back(line);
        }
    }
    return true;
}

HelpPageSource parse_page_source(std::span<const std::string> lines) {
    HelpPageSource page;
    // Tags must fill a whole line. <title> and <fkey> take the next line and skip it, a later one
    // overwriting an earlier; on the last line they are ignored. Everything after <bodystart> is
    // body, further tags included.
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l == "<bodystart>") {
            page.has_body = true;
            page.body.assign(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, lines.end());
            break;
        }
        if (l == "<title>" && i + 1 < lines.size()) {
            page.has_title = true;
            page.title = lines[++i];
        } else if (l == "<fkey>" && i + 1 < lines.size()) {
            page.fkey = lines[++i];
        }
    }
    return page;
}

std::vector<std::string> split_help_lines(std::string_view text, char separator) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Example: "a\n\nb\n" gives "a", "", "b": adjacent separators make an empty line, a trailing
    // one adds none, and empty text gives no lines.
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace vellum::ui
