/*
 * Encodes, decodes, loads and stores the program's binary settings files, which share one frame of
 * checksum, version and body. framed lays out the frame, put_file_crc fills the checksum once the
 * body is complete, and check_frame tests size, CRC and version before a BodyReader walks the body
 * in encoding order. Each read_*_file function passes a decode lambda to read_file_with_traces,
 * which loads bytes with load_settings_file, traces progress and sets the file's bits in
 * LoadProblems. Each write_*_file function encodes and hands the bytes to store_settings_file
 * through write_file_with_traces. load_problems_text turns the collected bits into the start-up
 * report.
 */
#include "config/settings_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/safe_write.h"

namespace vellum::config {

namespace {

// The pause value takes four bytes, low byte first.
constexpr size_t kPauseSize = 4;

// Table for the byte-at-a-time reflected CRC-32: entry n is byte n shifted through eight steps
// with the polynomial 0xEDB88320.
std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table = {};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// Low byte first, with no bounds check, so at + 3 must lie inside bytes. Example: 01 02 03 04
// gives 0x04030201.
uint32_t get_le32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// The inverse of get_le32: 0x04030201 is appended as 01 02 03 04.
void append_le32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Strings end in a zero byte and carry no length, so BodyReader::string takes everything up to the
// first zero as the text.
void append_string(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

// Reads the body in order; every read fails rather than run past the end.
struct BodyReader {
    std::span<const uint8_t> file;
    // Readers are made only after check_frame has passed, which ensures file.size() >=
    // kBodyOffset, so file.size() - at in bytes cannot wrap.
    size_t at = kBodyOffset;

    // Scans for the next zero byte. The text excludes it and at moves past it. With no zero before
    // the end, false is returned and at stays put.
    bool string(std::string& text) {
        for (size_t end = at; end < file.size(); ++end) {
            if (file[end] == 0) {
                text.assign(reinterpret_cast<const char*>(file.data()) + at, end - at);
                at = end + 1;
                return true;
            }
        }
        return false;
    }
    bool bytes(std::span<uint8_t> out) {
        // The remaining length is compared instead of at + size, so the test cannot overflow. A
        // short read copies nothing.
        if (file.size() - at < out.size())
            return false;
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
        at += out.size();
        return true;
    }
    bool byte(uint8_t& out) { return bytes(std::span<uint8_t>(&out, 1)); }
};

// Made at its whole size, `body` included: GCC 12 takes an insert into a
// vector of known size for a write past its end.
std::vector<uint8_t> framed(std::array<uint8_t, 2> version, std::span<const uint8_t> body = {}) {
    // The CRC bytes stay zero here and are filled by put_file_crc once the whole body is appended.
    // Example: colours give 4 + 2 + 200 = 206 bytes.
    std::vector<uint8_t> out(kCrcSize + version.size() + body.size(), 0);
    std::copy(version.begin(), version.end(), out.begin() + kCrcSize);
    std::copy(body.begin(), body.end(), out.begin() + kCrcSize + version.size());
    return out;
}

// One file's trace texts.
struct FileTexts {
    // The texts read_file_with_traces and write_file_with_traces pass to the trace callback at
    // each step.
    const char* missing;
    const char* reading;
    const char* corrupt;
    const char* wrong_version;
    const char* writing;
    const char* unable;
};

constexpr FileTexts kIniTexts = {"No INI file found. Using internal defaults",
                                 "Reading INI file",
                                 "INI file corrupt",
                                 "INI version mismatch. Using internal defaults",
                                 "Writing INI file",
                                 "Unable to write INI file"};
constexpr FileTexts kColourTexts = {"No CLR color file found. Using internal defaults",
                                    "Reading CLR color file",
                                    "CLR color file corrupt. Using internal defaults",
                                    "CLR color file version mismatch. Using internal defaults",
                                    "Writing CLR color file",
                                    "Unable to write CLR color file"};
constexpr FileTexts kUserMenuTexts = {"No MNU user menu file found. Using internal defaults",
                                      "Reading MNU user menu file",
                                      "MNU user menu file corrupt. Ignoring contents",
                                      "MNU user menu file version mismatch. Ignoring contents",
                                      "Writing MNU user menu file",
                                      "Unable to write MNU user menu file"};

constexpr FileTexts kPanelTexts = {"No PAN panel values file found. Using internal defaults",
                                   "Reading PAN panel values file",
                                   "PAN panel values file corrupt. Using internal defaults",
                                   "PAN panel value version mismatch. Using internal defaults",
                                   "Writing PAN panel values file",
                                   "Unable to write PAN panel values file"};
constexpr FileTexts kSeparatorTexts = {
    "No DIR directory seps file found. Ignoring contents",
    "Reading DIR directory seps file",
    "DIR directory seps file corrupt. Ignoring contents",
    "DIR directory seps file version mismatch. Ignoring contents",
    "Writing DIR directory seps file",
    "Unable to write DIR directory seps file"};

// decode runs only when the load gave kRead. A load that reports kCorrupt (not a regular file, or
// over the size limit) skips it and is traced and flagged as corrupt.
template <typename Decode>
ReadStatus read_file_with_traces(const std::string& path, const FileTexts& texts, uint8_t bit,
                                 LoadProblems& problems, const TraceLine& trace,
                                 const Decode& decode) {
    std::vector<uint8_t> bytes;
    ReadStatus status = load_settings_file(path, bytes);
    if (status == ReadStatus::kMissing) {
        trace(texts.missing);
        // A missing .PAN or .DIR sets only its wrong_version bit. load_problems_text tests bad
        // first, so it shows no line for it.
        if (bit == kPanelFileBit || bit == kSeparatorFileBit)
            problems.wrong_version |= bit;
        return status;
    }
    // The layout and separator files name their reading only once it is checked.
    const bool checked_first = bit == kPanelFileBit || bit == kSeparatorFileBit;
    // Order of traces: .INI, .CLR and .MNU trace reading before decoding, so a failure follows it;
    // .PAN and .DIR trace reading only after a successful decode.
    if (!checked_first)
        trace(texts.reading);
    if (status == ReadStatus::kRead)
        status = decode(std::span<const uint8_t>(bytes));
    if (checked_first && status == ReadStatus::kRead)
        trace(texts.reading);
    if (status == ReadStatus::kCorrupt) {
        // A bad file sets its bit in bad, and a version mismatch also sets it in wrong_version,
        // which picks the report's wording.
        problems.bad |= bit;
        trace(texts.corrupt);
    } else if (status == ReadStatus::kWrongVersion) {
        problems.bad |= bit;
        problems.wrong_version |= bit;
        trace(texts.wrong_version);
    }
    return status;
}

bool write_file_with_traces(const std::string& path, const std::vector<uint8_t>& bytes,
                            const FileTexts& texts, unsigned new_mode, const TraceLine& trace) {
    // The writing text is traced before any attempt; unable follows any nonzero errno from
    // store_settings_file.
    trace(texts.writing);
    if (store_settings_file(path, bytes, new_mode) != 0) {
        trace(texts.unable);
        return false;
    }
    return true;
}

ReadStatus check_frame(std::span<const uint8_t> file, std::array<uint8_t, 2> version) {
    // Size is tested before the CRC, and the CRC before the version. A file under six bytes, or a
    // damaged one, is therefore corrupt whatever its version bytes say, and a mismatch is reported
    // only for an intact file.
    if (file.size() < kBodyOffset || !check_file_crc(file))
        return ReadStatus::kCorrupt;
    if (file[kVersionOffset] != version[0] || file[kVersionOffset + 1] != version[1])
        return ReadStatus::kWrongVersion;
    return ReadStatus::kRead;
}

}  // namespace

uint32_t crc32_of(std::span<const uint8_t> bytes) {
    // The table is built once, on the first call. The start and final XOR with 0xFFFFFFFF make an
    // empty span give 0.
    static const std::array<uint32_t, 256> table = make_crc_table();
    uint32_t c = 0xFFFFFFFFu;
    for (uint8_t b : bytes)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool check_file_crc(std::span<const uint8_t> file) {
    if (file.size() < kCrcSize)
        return false;
    // The checksum covers the version bytes as well as the body.
    return get_le32(file, kCrcOffset) == crc32_of(file.subspan(kCrcSize));
}

void put_file_crc(std::span<uint8_t> file) {
    // Spans shorter than the CRC field are left untouched. Any byte changed after this call makes
    // check_file_crc fail.
    if (file.size() < kCrcSize)
        return;
    const uint32_t crc = crc32_of(file.subspan(kCrcSize));
    for (size_t i = 0; i < kCrcSize; ++i)
        file[kCrcOffset + i] = static_cast<uint8_t>(crc >> (8 * i));
}

std::vector<uint8_t> encode_ini(const IniContents& contents) {
    // Body order: the 11 strings, the pause value, 275 option bytes, 30 drive flags, the position
    // byte, the count byte, then the history strings and history_next only when the count is
    // nonzero.
    std::vector<uint8_t> out = framed(kIniVersion);
    for (const std::string& text : contents.strings)
        append_string(out, text);
    append_le32(out, contents.pause_value);
    out.insert(out.end(), contents.options.begin(), contents.options.end());
    out.insert(out.end(), contents.drive_flags.begin(), contents.drive_flags.end());
    const size_t count = std::min(contents.history.size(), kIniHistoryLimit);
    // The history is cut to its first kIniHistoryLimit entries, and the position is capped at the
    // written count. Example: 20 entries at position 18 are written as count 15 and position 15.
    out.push_back(static_cast<uint8_t>(std::min<size_t>(contents.history_position, count)));
    out.push_back(static_cast<uint8_t>(count));
    if (count != 0) {
        for (size_t i = 0; i < count; ++i)
            append_string(out, contents.history[i]);
        // A full history writes an empty next slot instead of history_next.
        append_string(out, count == kIniHistoryLimit ? std::string() : contents.history_next);
    }
    put_file_crc(out);
    return out;
}

ReadStatus decode_ini(std::span<const uint8_t> file, IniContents& contents) {
    if (const ReadStatus frame = check_frame(file, kIniVersion); frame != ReadStatus::kRead)
        return frame;
    // Fields are read into a local copy, so a failed decode leaves the caller's contents
    // unchanged. Bytes after the last field are not examined.
    IniContents read;
    BodyReader body{file};
    for (std::string& text : read.strings)
        if (!body.string(text))
            return ReadStatus::kCorrupt;
    std::array<uint8_t, kPauseSize> pause = {};
    uint8_t count = 0;
    // Reads in exactly the order encode_ini writes. The pause bytes are gathered first and
    // converted once all fixed fields are present.
    if (!body.bytes(pause) || !body.bytes(read.options) || !body.bytes(read.drive_flags) ||
        !body.byte(read.history_position) || !body.byte(count))
        return ReadStatus::kCorrupt;
    read.pause_value = get_le32(pause, 0);
    // More would overrun the history area.
    if (count > kIniHistoryLimit || read.history_position > count)
        return ReadStatus::kCorrupt;
    if (count != 0) {
        read.history.resize(count);
        for (std::string& entry : read.history)
            if (!body.string(entry))
                return ReadStatus::kCorrupt;
        if (!body.string(read.history_next))
            return ReadStatus::kCorrupt;
    }
    contents = std::move(read);
    return ReadStatus::kRead;
}

ReadStatus load_settings_file(const std::string& path, std::vector<uint8_t>& bytes) {
    struct stat st = {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kCorrupt;
    if (!S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(kMaxSettingsFileSize))
        return ReadStatus::kCorrupt;
    // Non-blocking, so a FIFO put there after the check cannot hang the start.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kCorrupt;
    // The buffer is one byte over the limit. A file that grew after the stat check fills it
    // completely and is then rejected by the got > kMaxSettingsFileSize test.
    bytes.assign(kMaxSettingsFileSize + 1, 0);
    size_t got = 0;
    for (;;) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means end of file. Any error other than EINTR ends reading with the bytes got so
        // far, and the frame check decides whether they are usable.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        if (got == bytes.size())
            break;
    }
    struct stat now = {};
    // fstat checks the descriptor actually opened, since the path may have been replaced after the
    // first stat.
    const bool regular = fstat(fd, &now) == 0 && S_ISREG(now.st_mode);
    close(fd);
    if (!regular || got > kMaxSettingsFileSize)
        return ReadStatus::kCorrupt;
    // On the kCorrupt returns above, bytes may still hold the full-sized buffer, so callers use it
    // only after kRead.
    bytes.resize(got);
    return ReadStatus::kRead;
}

int store_settings_file(const std::string& path, std::span<const uint8_t> bytes,
                        unsigned new_mode) {
    struct stat st = {};
    if (stat(path.c_str(), &st) == 0) {
        // Any non-regular file, a FIFO as much as a directory, is refused with EISDIR.
        if (!S_ISREG(st.st_mode))
            return EISDIR;
        // Every exit saves the settings: a file that would not change is
        // left alone, which spares its flushes.
        std::vector<uint8_t> now;
        // The size is compared first, so unequal lengths never load the old file. A failed load
        // just lets the write go ahead.
        if (static_cast<uint64_t>(st.st_size) == bytes.size() &&
            load_settings_file(path, now) == ReadStatus::kRead &&
            std::equal(now.begin(), now.end(), bytes.begin(), bytes.end()))
            return 0;
        files::SafeWrite out(path.c_str());
        if (!out.ok())
            return out.last_error() != 0 ? out.last_error() : EIO;
        // The resize follows the write so that a longer old file loses its tail beyond the new
        // length.
        if (out.write_at(0, bytes.data(), bytes.size()) != bytes.size() ||
            out.resize(bytes.size()) != 0)
            return out.last_error() != 0 ? out.last_error() : EIO;
        return out.commit() == 0 ? 0 : (out.last_error() != 0 ? out.last_error() : EIO);
    }
    files::NewFileWrite out(path);
    if (!out.ok())
        return out.last_error() != 0 ? out.last_error() : EIO;
    // fchmod is not reduced by the umask, so new_mode is applied as given.
    if (fchmod(out.fd(), new_mode) != 0)
        return errno;
    if (const int error = out.write_at(0, bytes.data(), bytes.size()); error != 0)
        return error;
    return out.commit(false);
}

ReadStatus read_ini_file(const std::string& path, IniContents& contents, LoadProblems& problems,
                         const TraceLine& trace) {
    // contents is filled only when decoding returns kRead.
    return read_file_with_traces(
        path, kIniTexts, kIniFileBit, problems, trace,
        [&contents](std::span<const uint8_t> file) { return decode_ini(file, contents); });
}

bool write_ini_file(const std::string& path, const IniContents& contents, const TraceLine& trace) {
    // The 0600 mode applies only when the file is created; an existing file keeps its mode.
    return write_file_with_traces(path, encode_ini(contents), kIniTexts, 0600, trace);
}

std::string load_problems_text(const LoadProblems& problems) {
    struct Line {
        uint8_t bit;
        const char* file;
        const char* outcome;
    };
    // Lines appear in this table's order, which is not bit order, and only for bits set in bad.
    static constexpr Line kLines[] = {
        {kIniFileBit, "Settings (.INI) file is ", " Using defaults."},
        {kUserMenuFileBit, "Menu (.MNU) file is ", " User menu cleared."},
        {kColourFileBit, "Color (.CLR) file is ", " Using default colors."},
        {kPanelFileBit, "Panel (.PAN) file is ", " Using panel layout defaults."},
        {kSeparatorFileBit, "DirEdit (.DIR) file is ", " Settings cleared."},
    };
    // The heading is always produced, even with no bits set, so whether to show the report is the
    // caller's choice.
    std::string text =
        "\xF7"
        "C\xF7"
        "BErrors were detected in the external support files!\xF7"
        "B";
    for (const Line& line : kLines) {
        if ((problems.bad & line.bit) == 0)
            continue;
        text += '\n';
        text += line.file;
        // Both sets hold the bit for a version mismatch, so testing wrong_version is enough to
        // choose the wording.
        text += (problems.wrong_version & line.bit) != 0 ? "wrong version." : "corrupt!";
        text += line.outcome;
    }
    return text;
}

std::vector<uint8_t> encode_colours(const ColourBytes& colours) {
    // The body is the 200 colour bytes with no count or terminator, giving a 206-byte file.
    std::vector<uint8_t> out = framed(kColourVersion, colours);
    put_file_crc(out);
    return out;
}

ReadStatus decode_colours(std::span<const uint8_t> file, ColourBytes& colours) {
    if (const ReadStatus frame = check_frame(file, kColourVersion); frame != ReadStatus::kRead)
        return frame;
    // A body shorter than 200 bytes is corrupt; any extra bytes are ignored. The copy to colours
    // happens only after a full read.
    ColourBytes read = {};
    BodyReader body{file};
    if (!body.bytes(read))
        return ReadStatus::kCorrupt;
    colours = read;
    return ReadStatus::kRead;
}

std::vector<uint8_t> encode_user_menu(const UserMenu& menu) {
    // Ten zero-terminated commands with no count, so the reader needs every one of them.
    std::vector<uint8_t> out = framed(kUserMenuVersion);
    for (const std::string& command : menu)
        append_string(out, command);
    put_file_crc(out);
    return out;
}

ReadStatus decode_user_menu(std::span<const uint8_t> file, UserMenu& menu) {
    if (const ReadStatus frame = check_frame(file, kUserMenuVersion); frame != ReadStatus::kRead)
        return frame;
    UserMenu read;
    BodyReader body{file};
    // Each of the kUserMenuCount strings must find its terminator, or the whole menu is rejected
    // and menu stays as it was.
    for (std::string& command : read)
        if (!body.string(command))
            return ReadStatus::kCorrupt;
    menu = std::move(read);
    return ReadStatus::kRead;
}

ReadStatus read_colour_file(const std::string& path, ColourBytes& colours, LoadProblems& problems,
                            const TraceLine& trace) {
    return read_file_with_traces(
        path, kColourTexts, kColourFileBit, problems, trace,
        [&colours](std::span<const uint8_t> file) { return decode_colours(file, colours); });
}

bool write_colour_file(const std::string& path, const ColourBytes& colours,
                       const TraceLine& trace) {
    return write_file_with_traces(path, encode_colours(colours), kColourTexts, 0644, trace);
}

ReadStatus read_user_menu_file(const std::string& path, UserMenu& menu, LoadProblems& problems,
                               const TraceLine& trace) {
    return read_file_with_traces(
        path, kUserMenuTexts, kUserMenuFileBit, problems, trace,
        [&menu](std::span<const uint8_t> file) { return decode_user_menu(file, menu); });
}

bool write_user_menu_file(const std::string& path, const UserMenu& menu, const TraceLine& trace) {
    // Typed commands stay private to their owner.
    return write_file_with_traces(path, encode_user_menu(menu), kUserMenuTexts, 0600, trace);
}

namespace {

// A string read in full and kept only up to `limit` characters.
bool cut_string(BodyReader& body, std::string& text, size_t limit) {
    // The whole string is consumed before cutting, so the reader stays aligned on the next field.
    // Example: a 20-character separator keeps its first 16.
    if (!body.string(text))
        return false;
    if (text.size() > limit)
        text.resize(limit);
    return true;
}

// `count` strings, the first `kept` of them stored, the rest dropped.
bool string_run(BodyReader& body, uint8_t count, std::span<std::string> kept, size_t limit) {
    // The count comes from the file. Example: with five slots, 7 strings keep 5 and read and drop
    // 2, while 3 strings leave slots 3 and 4 empty.
    std::string dropped;
    for (size_t i = 0; i < count; ++i)
        if (!cut_string(body, i < kept.size() ? kept[i] : dropped, limit))
            return false;
    return true;
}

}  // namespace

std::vector<uint8_t> encode_panel_layouts(const PanelLayoutBytes& layouts) {
    // The 510 layout bytes go out raw, ten records of 51 bytes.
    std::vector<uint8_t> out = framed(kPanelVersion, layouts);
    put_file_crc(out);
    return out;
}

ReadStatus decode_panel_layouts(std::span<const uint8_t> file, PanelLayoutBytes& layouts) {
    if (const ReadStatus frame = check_frame(file, kPanelVersion); frame != ReadStatus::kRead)
        return frame;
    PanelLayoutBytes read = {};
    BodyReader body{file};
    // Records are not validated here; callers check each 51-byte record with panel_layout_usable.
    if (!body.bytes(read))
        return ReadStatus::kCorrupt;
    layouts = read;
    return ReadStatus::kRead;
}

bool panel_layout_usable(std::span<const uint8_t> record) {
    if (record.size() != kPanelLayoutRecordSize)
        return false;
    for (size_t list = 0; list < 3; ++list) {
        // Each list holds a count byte, then pairs of kind and x starting at offset 1. Only the
        // first count pairs are checked. Example: count 2 checks bytes 1 to 4, and count 8 reaches
        // byte 16, the last of the list.
        const auto bytes = record.subspan(list * kPanelLayoutListSize, kPanelLayoutListSize);
        const uint8_t count = bytes[0];
        if (count > kPanelLayoutItemLimit)
            return false;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t kind = bytes[1 + 2 * i];
            const uint8_t x = bytes[2 + 2 * i];
            if (kind == 0 || kind > kPanelLayoutKindLimit || x > kPanelLayoutLastX)
                return false;
        }
    }
    return true;
}

std::vector<uint8_t> encode_separators(const SeparatorTexts& texts) {
    std::vector<uint8_t> out = framed(kSeparatorVersion);
    // Leading byte 1, which decode_separators reads but does not check. Each count byte is written
    // ahead of its strings, and a group's count comes before its name.
    out.push_back(1);
    append_string(out, texts.custom);
    out.push_back(static_cast<uint8_t>(kDiskMessageCount));
    for (const std::string& message : texts.messages)
        append_string(out, message);
    out.push_back(static_cast<uint8_t>(kSeparatorGroupCount));
    for (const SeparatorGroup& group : texts.groups) {
        out.push_back(static_cast<uint8_t>(kGroupSeparatorCount));
        append_string(out, group.name);
        for (const std::string& separator : group.separators)
            append_string(out, separator);
    }
    put_file_crc(out);
    return out;
}

ReadStatus decode_separators(std::span<const uint8_t> file, SeparatorTexts& texts) {
    if (const ReadStatus frame = check_frame(file, kSeparatorVersion); frame != ReadStatus::kRead)
        return frame;
    SeparatorTexts read;
    BodyReader body{file};
    uint8_t skipped = 0;
    uint8_t count = 0;
    // Same order as encode_separators. The second count read into count is the group count for the
    // loop below.
    if (!body.byte(skipped) || !cut_string(body, read.custom, kSeparatorTextSize) ||
        !body.byte(count) || !string_run(body, count, read.messages, kDiskMessageSize) ||
        !body.byte(count))
        return ReadStatus::kCorrupt;
    SeparatorGroup dropped;
    for (size_t g = 0; g < count; ++g) {
        // Groups beyond kSeparatorGroupCount are read into a scratch group that is reused and
        // thrown away. Missing groups stay empty.
        SeparatorGroup& group = g < read.groups.size() ? read.groups[g] : dropped;
        uint8_t strings = 0;
        if (!body.byte(strings) || !cut_string(body, group.name, kGroupNameSize) ||
            !string_run(body, strings, group.separators, kSeparatorTextSize))
            return ReadStatus::kCorrupt;
    }
    texts = std::move(read);
    return ReadStatus::kRead;
}

ReadStatus read_panel_file(const std::string& path, PanelLayoutBytes& layouts,
                           LoadProblems& problems, const TraceLine& trace) {
    // layouts is filled only on kRead, and a missing file sets only the wrong_version bit.
    return read_file_with_traces(
        path, kPanelTexts, kPanelFileBit, problems, trace,
        [&layouts](std::span<const uint8_t> file) { return decode_panel_layouts(file, layouts); });
}

bool write_panel_file(const std::string& path, const PanelLayoutBytes& layouts,
                      const TraceLine& trace) {
    // Layouts are written without checking them with panel_layout_usable.
    return write_file_with_traces(path, encode_panel_layouts(layouts), kPanelTexts, 0644, trace);
}

ReadStatus read_separator_file(const std::string& path, SeparatorTexts& texts,
                               LoadProblems& problems, const TraceLine& trace) {
    // texts is replaced only after every field decodes.
    return read_file_with_traces(
        path, kSeparatorTexts, kSeparatorFileBit, problems, trace,
        [&texts](std::span<const uint8_t> file) { return decode_separators(file, texts); });
}

bool write_separator_file(const std::string& path, const SeparatorTexts& texts,
                          const TraceLine& trace) {
    // The 0644 mode applies only to a newly created file.
    return write_file_with_traces(path, encode_separators(texts), kSeparatorTexts, 0644, trace);
}

}  // namespace vellum::config
