/*
 * Exercises the framed binary settings files: INI, colour, user menu, panel layout and directory
 * separator. As the hand-built fixtures lay it out, each is a four-byte CRC-32 stored low byte
 * first over every byte from offset 4, then two version bytes, then the body. Encode and decode
 * functions are compared byte for byte with such fixtures. The read and write functions run in a
 * temporary directory to check their status, LoadProblems bits and trace lines, and that a failed
 * read leaves the caller's values alone.
 */
#include "config/settings_files.h"
#include "tests/support/tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace vellum::config {
namespace {

// Gives each test its own directory made by mkdtemp under /tmp, and removes it with everything
// inside through rm -rf in the destructor, so fixtures and links do not carry over between tests.
class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/settings_files_XXXXXX";
        path_ = mkdtemp(name);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string& path() const { return path_; }
    std::string file(const char* name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Reads the whole file as raw bytes; binary mode keeps CR and NUL bytes exactly as stored.
std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file's contents with the given bytes; trunc drops any longer old tail, and an empty
// vector leaves an empty file.
void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Fills every field with distinct values so that a misplaced or swapped field shows in a
// comparison. history_count sets how many "command N" entries there are, and the recall position
// is half of it, e.g. 3 entries give position 1.
IniContents sample_contents(size_t history_count) {
    IniContents c;
    const char* strings[kIniStringCount] = {
        "C:",   "/home/user/c64", "D:",  "/mnt/disks", "nano",  "hexedit",
        "less", "*.D64",          "*.*", "",           "GAMES*"};
    for (size_t i = 0; i < kIniStringCount; ++i)
        c.strings[i] = strings[i];
    // Four different bytes, so a wrong byte order changes the value read back.
    c.pause_value = 0x01020304;
    for (size_t i = 0; i < kIniOptionCount; ++i)
        c.options[i] = static_cast<uint8_t>(i * 7);
    for (size_t i = 0; i < kIniDriveFlagCount; ++i)
        c.drive_flags[i] = static_cast<uint8_t>(i % 2);
    for (size_t i = 0; i < history_count; ++i)
        c.history.push_back("command " + std::to_string(i));
    c.history_position = static_cast<uint8_t>(history_count / 2);
    // A full history gets an empty next-entry text, which the round-trip test expects to find as a
    // trailing empty slot.
    c.history_next = history_count == kIniHistoryLimit ? "" : "half typed";
    return c;
}

// Leaves history_next out of the comparison: with an empty history the file stores no next-entry
// text at all, so that field does not survive a round trip.
void expect_same(const IniContents& a, const IniContents& b) {
    EXPECT_EQ(a.strings, b.strings);
    EXPECT_EQ(a.pause_value, b.pause_value);
    EXPECT_EQ(a.options, b.options);
    EXPECT_EQ(a.drive_flags, b.drive_flags);
    EXPECT_EQ(a.history_position, b.history_position);
    EXPECT_EQ(a.history, b.history);
}

TEST(SettingsFileCrc, KnownValueAndCheck) {
    const std::string text = "123456789";
    // The well-known CRC-32 check value for the ASCII text "123456789".
    EXPECT_EQ(crc32_of({reinterpret_cast<const uint8_t*>(text.data()), text.size()}), 0xCBF43926u);
    // A minimal frame: zeroed CRC field, version bytes 0x2C 0x01 and a two-byte body. The zero CRC
    // must fail until put_file_crc fills it in.
    std::vector<uint8_t> file = {0, 0, 0, 0, 0x2C, 0x01, 'a', 0};
    EXPECT_FALSE(check_file_crc(file));
    put_file_crc(file);
    EXPECT_TRUE(check_file_crc(file));
    // The CRC covers the bytes from offset 4 on, so the CRC field is not part of its own input.
    const uint32_t crc = crc32_of(std::span<const uint8_t>(file).subspan(4));
    EXPECT_EQ(file[0], crc & 0xFF);  // low byte first
    EXPECT_EQ(file[3], crc >> 24);
    // Flipping one bit in any byte, the CRC field included, must break the check.
    for (size_t i = 0; i < file.size(); ++i) {
        std::vector<uint8_t> flipped = file;
        flipped[i] ^= 0x10;
        EXPECT_FALSE(check_file_crc(flipped)) << "byte " << i;
    }
    // Three bytes are shorter than the CRC field; the check must report failure rather than accept
    // them.
    EXPECT_FALSE(check_file_crc(std::vector<uint8_t>{1, 2, 3}));
}

// Each history size must decode to equal values, and the strings after the fixed part are counted.
// 0 entries store nothing, 1 or 3 entries store the entries plus the next-entry text, and 15
// entries store them plus one empty slot.
TEST(IniFile, RoundTripWithHistorySizes) {
    const struct {
        size_t history;
        size_t strings_after_count;  // history strings in the file
    } cases[] = {{0, 0}, {1, 2}, {3, 4}, {15, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.history);
        const IniContents written = sample_contents(c.history);
        const std::vector<uint8_t> file = encode_ini(written);
        IniContents read;
        ASSERT_EQ(decode_ini(file, read), ReadStatus::kRead);
        expect_same(written, read);
        // Count the strings after the fixed part.
        size_t fixed = kBodyOffset;
        // The fixed part is the header up to kBodyOffset, then each setting string with its NUL,
        // four pause bytes, the options, the drive flags, and the recall position and history
        // count bytes. Its last byte is therefore the count.
        for (const std::string& s : written.strings)
            fixed += s.size() + 1;
        fixed += 4 + kIniOptionCount + kIniDriveFlagCount + 2;
        ASSERT_LE(fixed, file.size());
        EXPECT_EQ(file[fixed - 1], c.history);
        // Each stored history string ends in one NUL and the sample texts contain none, so
        // counting NULs counts the strings.
        size_t nuls = 0;
        for (size_t i = fixed; i < file.size(); ++i)
            nuls += file[i] == 0 ? 1 : 0;
        EXPECT_EQ(nuls, c.strings_after_count);
        // With 15 entries the last one is "command 14", so the file ends with its '4', its NUL,
        // and then the NUL of the empty slot.
        if (c.history == kIniHistoryLimit) {
            // A full history ends in an empty slot.
            EXPECT_EQ(file[file.size() - 1], 0);
            EXPECT_EQ(file[file.size() - 2], 0);
            EXPECT_EQ(file[file.size() - 3], '4');
        }
    }
}

// A file built field by field, not by the writer.
TEST(IniFile, FixtureBuiltByHand) {
    // A zero CRC placeholder and the INI version bytes 0x2C 0x01. The re-encode at the end must
    // match, so this is also the version the writer produces.
    std::vector<uint8_t> file = {0, 0, 0, 0, 0x2C, 0x01};
    // Setting strings in file order; the asserts below show that kActiveDrive holds "B:" and
    // kOtherDirectory holds "/a".
    const char* strings[kIniStringCount] = {"B:", "/b", "A:", "/a", "", "", "", "", "", "", ""};
    for (const char* s : strings) {
        file.insert(file.end(), s, s + std::char_traits<char>::length(s));
        file.push_back(0);
    }
    // The pause value stored low byte first: 78 56 34 12 reads back as 0x12345678.
    file.insert(file.end(), {0x78, 0x56, 0x34, 0x12});
    // Option i holds 255 - i % 256, so option 0 is 255 and option 274 is 255 - 18 = 237.
    for (size_t i = 0; i < kIniOptionCount; ++i)
        file.push_back(static_cast<uint8_t>(255 - i % 256));
    for (size_t i = 0; i < kIniDriveFlagCount; ++i)
        file.push_back(1);
    file.push_back(1);  // recall position
    file.push_back(2);  // count
    // With a count of 2, "ls" and "dir" are the history and the third string, "next", is read as
    // the next-entry text.
    for (const char* s : {"ls", "dir", "next"}) {
        file.insert(file.end(), s, s + std::char_traits<char>::length(s));
        file.push_back(0);
    }
    // The CRC is computed last, over offset 4 on, and stored low byte first, the order the CRC
    // test above checks for put_file_crc.
    const uint32_t crc = crc32_of(std::span<const uint8_t>(file).subspan(4));
    for (size_t i = 0; i < 4; ++i)
        file[i] = static_cast<uint8_t>(crc >> (8 * i));

    IniContents read;
    ASSERT_EQ(decode_ini(file, read), ReadStatus::kRead);
    EXPECT_EQ(read.strings[kActiveDrive], "B:");
    EXPECT_EQ(read.strings[kOtherDirectory], "/a");
    EXPECT_EQ(read.pause_value, 0x12345678u);
    EXPECT_EQ(read.options[0], 255);
    EXPECT_EQ(read.options[274], 255 - 274 % 256);
    EXPECT_EQ(read.history_position, 1);
    EXPECT_EQ(read.history, (std::vector<std::string>{"ls", "dir"}));
    EXPECT_EQ(read.history_next, "next");
    // Encoding the decoded contents must give these exact bytes, which ties the writer's layout to
    // this hand-built one.
    EXPECT_EQ(encode_ini(read), file);
}

// Rewrites the CRC so that only the named damage is seen.
std::vector<uint8_t> with_crc(std::vector<uint8_t> file) {
    put_file_crc(file);
    return file;
}

TEST(IniFile, DamagedFilesSetTheirBitsAndKeepDefaults) {
    const std::vector<uint8_t> good = encode_ini(sample_contents(3));
    // The body ends with three "command N" strings of 9 characters plus a NUL (30 bytes) and "half
    // typed" with its NUL (11 bytes). The history count byte sits just before them, at size - 41 -
    // 1.
    const size_t count_at = good.size() - (3 * 10 + 11) - 1;  // 3 "command N" + "half typed"
    ASSERT_EQ(good[count_at], 3);
    // change copies the good file and alters one byte without touching the CRC, so on its own it
    // tests the CRC check. Wrapped in with_crc, only the changed field is seen.
    const auto change = [&good](size_t at, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[at] = value;
        return f;
    };
    // cut keeps the first size bytes of the good file.
    const auto cut = [&good](size_t size) {
        return std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size));
    };
    // Keeps the header up to kBodyOffset and makes the first setting string 300 bytes with no NUL.
    // The reader thus meets an overlong string that never ends.
    std::vector<uint8_t> long_string = good;
    long_string.resize(kBodyOffset);
    long_string.insert(long_string.end(), 300, 'x');  // never terminated
    // A byte flipped without a new CRC is corrupt even when it is a version byte, so the CRC is
    // tested before the version. Only a resealed 0x2C 0x02 header takes the version-mismatch path,
    // which sets bit 0x01 in both bad and wrong_version. Counts of 16 and 255, a recall position
    // over the count, an overlong string and a file one byte past kMaxSettingsFileSize are all
    // corrupt despite a valid CRC.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        uint8_t bad;
        uint8_t wrong_version;
        const char* last_trace;
    } cases[] = {
        {"empty", {}, 0x01, 0, "INI file corrupt"},
        {"5 bytes", cut(5), 0x01, 0, "INI file corrupt"},
        {"flipped version", change(kVersionOffset, 0x2D), 0x01, 0, "INI file corrupt"},
        {"flipped option", change(100, good[100] ^ 1), 0x01, 0, "INI file corrupt"},
        {"flipped crc", change(0, good[0] ^ 1), 0x01, 0, "INI file corrupt"},
        {"version 2C 02", with_crc(change(kVersionOffset + 1, 0x02)), 0x01, 0x01,
         "INI version mismatch. Using internal defaults"},
        {"cut body", with_crc(cut(good.size() - 5)), 0x01, 0, "INI file corrupt"},
        {"cut in options", with_crc(cut(200)), 0x01, 0, "INI file corrupt"},
        {"history count 16", with_crc(change(count_at, 16)), 0x01, 0, "INI file corrupt"},
        {"history count 255", with_crc(change(count_at, 255)), 0x01, 0, "INI file corrupt"},
        {"position over count", with_crc(change(count_at - 1, 4)), 0x01, 0, "INI file corrupt"},
        {"300-byte string", with_crc(long_string), 0x01, 0, "INI file corrupt"},
        {"over 64 KiB", with_crc(std::vector<uint8_t>(kMaxSettingsFileSize + 1, 0)), 0x01, 0,
         "INI file corrupt"},
    };
    // Every case reuses one path and rewrites it before the read.
    TempDir dir;
    const std::string path = dir.file("VELLUM.INI");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_all(path, c.file);
        // Two fields are preset as defaults. A failed read must leave them as they were, so
        // nothing from a damaged file may be stored.
        IniContents contents;
        contents.strings[0] = "default";
        contents.options[5] = 42;
        LoadProblems problems;
        std::vector<std::string> traces;
        const ReadStatus status = read_ini_file(
            path, contents, problems, [&traces](const char* t) { traces.emplace_back(t); });
        EXPECT_NE(status, ReadStatus::kRead);
        EXPECT_EQ(problems.bad, c.bad);
        EXPECT_EQ(problems.wrong_version, c.wrong_version);
        // A failed read traces exactly two lines: the reading notice, then the failure message.
        ASSERT_EQ(traces.size(), 2u);
        EXPECT_EQ(traces[0], "Reading INI file");
        EXPECT_EQ(traces[1], c.last_trace);
        EXPECT_EQ(contents.strings[0], "default");
        EXPECT_EQ(contents.options[5], 42);
    }
}

// A missing file is not an error: it returns kMissing, sets no bad bit and traces its own notice
// first. A directory, a FIFO and a self-referring link all exist under the name but cannot be read
// as a file, so each one is corrupt and sets bit 0x01.
TEST(IniFile, MissingAndNotAFile) {
    TempDir dir;
    const struct {
        const char* name;
        ReadStatus status;
        uint8_t bad;
        const char* first_trace;
    } cases[] = {
        {"missing", ReadStatus::kMissing, 0, "No INI file found. Using internal defaults"},
        {"directory", ReadStatus::kCorrupt, 0x01, "Reading INI file"},
        {"fifo", ReadStatus::kCorrupt, 0x01, "Reading INI file"},
        {"loop", ReadStatus::kCorrupt, 0x01, "Reading INI file"},
    };
    ASSERT_EQ(mkdir(dir.file("directory").c_str(), 0700), 0);
    // A FIFO with no writer blocks a plain open for reading, so this case also checks that the
    // reader returns instead of waiting.
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // The relative target "loop" names the link itself, so resolving the path fails with too many
    // levels of links.
    ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IniContents contents;
        LoadProblems problems;
        std::vector<std::string> traces;
        EXPECT_EQ(read_ini_file(dir.file(c.name), contents, problems,
                                [&traces](const char* t) { traces.emplace_back(t); }),
                  c.status);
        EXPECT_EQ(problems.bad, c.bad);
        ASSERT_FALSE(traces.empty());
        EXPECT_EQ(traces[0], c.first_trace);
    }
}

TEST(IniFile, WriteThenReadAndFileKinds) {
    TempDir dir;
    const IniContents first = sample_contents(2);
    std::vector<std::string> traces;
    const auto trace = [&traces](const char* t) { traces.emplace_back(t); };

    // A new file is private to its owner.
    const std::string path = dir.file("VELLUM.INI");
    ASSERT_TRUE(write_ini_file(path, first, trace));
    struct stat st = {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Only the permission bits are compared: a newly created file gets 0600, read and write for
    // the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(read_all(path), encode_ini(first));

    // An existing one is replaced, through a link whose target gets the bytes.
    const std::string link = dir.file("LINK.INI");
    // The link is relative, so it resolves to VELLUM.INI in the same directory.
    ASSERT_EQ(symlink("VELLUM.INI", link.c_str()), 0);
    const IniContents second = sample_contents(15);
    ASSERT_TRUE(write_ini_file(link, second, trace));
    struct stat lst = {};
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    // Writing through the link must not replace the link with a plain file. lstat shows it is
    // still a link, and the read below, through the target path, sees the new contents.
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    IniContents back;
    LoadProblems problems;
    ASSERT_EQ(read_ini_file(path, back, problems, trace), ReadStatus::kRead);
    expect_same(second, back);
    EXPECT_EQ(problems.bad, 0);

    // A directory under the name is refused and left alone.
    const std::string taken = dir.file("TAKEN.INI");
    ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
    traces.clear();
    // Writing where a directory stands fails with the writing notice followed by the failure
    // trace, and the directory is still there afterwards.
    EXPECT_FALSE(write_ini_file(taken, first, trace));
    ASSERT_EQ(traces.size(), 2u);
    EXPECT_EQ(traces[0], "Writing INI file");
    EXPECT_EQ(traces[1], "Unable to write INI file");
    ASSERT_EQ(stat(taken.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(IniFile, AnUnchangedFileIsLeftAsItIs) {
    TempDir dir;
    const std::string path = dir.file("VELLUM.INI");
    const auto quiet = [](const char*) {};
    ASSERT_TRUE(write_ini_file(path, sample_contents(2), quiet));
    struct stat before = {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // The same bytes again: the file is not replaced (a replaced file is a
    // new inode); other bytes replace it.
    ASSERT_TRUE(write_ini_file(path, sample_contents(2), quiet));
    struct stat same = {};
    ASSERT_EQ(stat(path.c_str(), &same), 0);
    EXPECT_EQ(same.st_ino, before.st_ino);
    ASSERT_TRUE(write_ini_file(path, sample_contents(3), quiet));
    struct stat changed = {};
    ASSERT_EQ(stat(path.c_str(), &changed), 0);
    EXPECT_NE(changed.st_ino, before.st_ino);
    // The replacement holds exactly the encoding of the new contents.
    EXPECT_EQ(read_all(path), encode_ini(sample_contents(3)));
}

// Colour file fixture: version 6 1, with the raw colour bytes as the body. User menu fixture:
// version 1 1, with each entry NUL-terminated and an empty entry a lone NUL. Both must equal the
// encoders' output and decode back unchanged.
TEST(ColourAndMenuFiles, RoundTripAndHandBuiltFixtures) {
    ColourBytes colours = {};
    // Values i + 3 wrap in the cast and differ from the zero fill, so a byte the decoder skipped
    // would show.
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = static_cast<uint8_t>(i + 3);
    std::vector<uint8_t> clr = {0, 0, 0, 0, 6, 1};
    clr.insert(clr.end(), colours.begin(), colours.end());
    put_file_crc(clr);
    EXPECT_EQ(encode_colours(colours), clr);
    ColourBytes colours_back = {};
    ASSERT_EQ(decode_colours(clr, colours_back), ReadStatus::kRead);
    EXPECT_EQ(colours_back, colours);

    UserMenu menu;
    menu[0] = "ls -l";
    menu[9] = "cbmconvert -N -d !.!";
    std::vector<uint8_t> mnu = {0, 0, 0, 0, 1, 1};
    for (const std::string& command : menu) {
        mnu.insert(mnu.end(), command.begin(), command.end());
        mnu.push_back(0);
    }
    put_file_crc(mnu);
    EXPECT_EQ(encode_user_menu(menu), mnu);
    UserMenu menu_back;
    ASSERT_EQ(decode_user_menu(mnu, menu_back), ReadStatus::kRead);
    EXPECT_EQ(menu_back, menu);
}

// A byte changed without a new CRC is corrupt. A resealed change of the minor version is a wrong
// version, with the file's bit set in both sets. A cut or unterminated body with a valid CRC is
// corrupt. Every failure leaves the colours zeroed and the first menu entry at "default".
TEST(ColourAndMenuFiles, DamageSetsTheFilesBitAndKeepsDefaults) {
    ColourBytes colours = {};
    colours.fill(0x1F);
    UserMenu menu;
    menu.fill("cmd");
    const std::vector<uint8_t> clr = encode_colours(colours);
    const std::vector<uint8_t> mnu = encode_user_menu(menu);
    // changed edits one byte of a copy and reseals the CRC only when fix_crc is set, so the same
    // helper tests both the CRC check and the version check.
    const auto changed = [](std::vector<uint8_t> f, size_t at, uint8_t value, bool fix_crc) {
        f[at] = value;
        if (fix_crc)
            put_file_crc(f);
        return f;
    };
    // cut shortens a copy and always reseals it, so only the short body is wrong.
    const auto cut = [](std::vector<uint8_t> f, size_t size) {
        f.resize(size);
        put_file_crc(f);
        return f;
    };
    // Offset 50 in the colour file lies in its body. Offset 8 in the menu file is the 'd' of the
    // first "cmd", which starts at offset 6. Dropping the menu file's last byte removes the final
    // entry's NUL.
    const struct {
        const char* name;
        bool colour_file;
        std::vector<uint8_t> file;
        uint8_t bad;
        uint8_t wrong_version;
        const char* last_trace;
    } cases[] = {
        {"clr flipped", true, changed(clr, 50, 0, false), kColourFileBit, 0,
         "CLR color file corrupt. Using internal defaults"},
        {"clr 6 2", true, changed(clr, kVersionOffset + 1, 2, true), kColourFileBit, kColourFileBit,
         "CLR color file version mismatch. Using internal defaults"},
        {"clr cut", true, cut(clr, 100), kColourFileBit, 0,
         "CLR color file corrupt. Using internal defaults"},
        {"clr 3 bytes",
         true,
         {1, 2, 3},
         kColourFileBit,
         0,
         "CLR color file corrupt. Using internal defaults"},
        {"mnu flipped", false, changed(mnu, 8, 'X', false), kUserMenuFileBit, 0,
         "MNU user menu file corrupt. Ignoring contents"},
        {"mnu 1 2", false, changed(mnu, kVersionOffset + 1, 2, true), kUserMenuFileBit,
         kUserMenuFileBit, "MNU user menu file version mismatch. Ignoring contents"},
        {"mnu unterminated", false, cut(mnu, mnu.size() - 1), kUserMenuFileBit, 0,
         "MNU user menu file corrupt. Ignoring contents"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.colour_file ? "VELLUM.CLR" : "VELLUM.MNU");
        write_all(path, c.file);
        LoadProblems problems;
        std::vector<std::string> traces;
        const auto trace = [&traces](const char* t) { traces.emplace_back(t); };
        ColourBytes colours_read = {};
        UserMenu menu_read;
        menu_read[0] = "default";
        const ReadStatus status = c.colour_file
                                      ? read_colour_file(path, colours_read, problems, trace)
                                      : read_user_menu_file(path, menu_read, problems, trace);
        EXPECT_NE(status, ReadStatus::kRead);
        EXPECT_EQ(problems.bad, c.bad);
        EXPECT_EQ(problems.wrong_version, c.wrong_version);
        ASSERT_FALSE(traces.empty());
        EXPECT_EQ(traces.back(), c.last_trace);
        // Colours start zeroed, so any colour stored by the failing read would show here.
        EXPECT_EQ(colours_read, ColourBytes{});
        EXPECT_EQ(menu_read[0], "default");
    }
}

// A successful write traces only its writing notice. The menu file is created 0600 like the INI
// file. Reading a missing colour file returns kMissing without setting a bad bit.
TEST(ColourAndMenuFiles, WriteThenRead) {
    TempDir dir;
    std::vector<std::string> traces;
    const auto trace = [&traces](const char* t) { traces.emplace_back(t); };
    ColourBytes colours = {};
    colours[199] = 0x70;
    UserMenu menu;
    menu[4] = "make";
    ASSERT_TRUE(write_colour_file(dir.file("V.CLR"), colours, trace));
    ASSERT_TRUE(write_user_menu_file(dir.file("V.MNU"), menu, trace));
    EXPECT_EQ(traces,
              (std::vector<std::string>{"Writing CLR color file", "Writing MNU user menu file"}));
    struct stat st = {};
    ASSERT_EQ(stat(dir.file("V.MNU").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    LoadProblems problems;
    ColourBytes colours_back = {};
    UserMenu menu_back;
    EXPECT_EQ(read_colour_file(dir.file("V.CLR"), colours_back, problems, trace),
              ReadStatus::kRead);
    EXPECT_EQ(read_user_menu_file(dir.file("V.MNU"), menu_back, problems, trace),
              ReadStatus::kRead);
    EXPECT_EQ(colours_back, colours);
    EXPECT_EQ(menu_back, menu);
    EXPECT_EQ(problems.bad, 0);
    EXPECT_EQ(read_colour_file(dir.file("NONE.CLR"), colours_back, problems, trace),
              ReadStatus::kMissing);
    EXPECT_EQ(traces.back(), "No CLR color file found. Using internal defaults");
    EXPECT_EQ(problems.bad, 0);
}

// Every report starts with the same header. A file adds a line only when its bit is set in bad,
// and its wrong_version bit picks the version wording over the corrupt one. Lines follow a fixed
// order: settings first, menu before colour, panel before DirEdit.
TEST(LoadProblems, ReportLinesInTheirOrder) {
    const std::string head =
        "\xF7"
        "C\xF7"
        "BErrors were detected in the external support files!\xF7"
        "B";
    const struct {
        LoadProblems problems;
        const char* lines;
    } cases[] = {
        {{kIniFileBit, 0}, "\nSettings (.INI) file is corrupt! Using defaults."},
        {{kIniFileBit, kIniFileBit}, "\nSettings (.INI) file is wrong version. Using defaults."},
        {{kColourFileBit | kUserMenuFileBit, kColourFileBit},
         "\nMenu (.MNU) file is corrupt! User menu cleared."
         "\nColor (.CLR) file is wrong version. Using default colors."},
        {{kPanelFileBit | kSeparatorFileBit | kIniFileBit, 0},
         "\nSettings (.INI) file is corrupt! Using defaults."
         "\nPanel (.PAN) file is corrupt! Using panel layout defaults."
         "\nDirEdit (.DIR) file is corrupt! Settings cleared."},
        // A missing panel file is only in the wrong-version set: not reported.
        {{0, kPanelFileBit}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load_problems_text(c.problems), head + c.lines);
}

// Framing by hand: CRC placeholder, version, body, CRC over offset 4 on.
std::vector<uint8_t> framed_by_hand(uint8_t major, uint8_t minor,
                                    const std::vector<uint8_t>& body) {
    // Six header bytes: a zero CRC placeholder, then the major and minor version.
    std::vector<uint8_t> file = {0, 0, 0, 0, major, minor};
    file.insert(file.end(), body.begin(), body.end());
    const uint32_t crc = crc32_of(std::span<const uint8_t>(file).subspan(4));
    for (int i = 0; i < 4; ++i)
        file[static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    return file;
}

// Appends a text and its terminating NUL, the string form every body here uses.
void add_text(std::vector<uint8_t>& body, const std::string& text) {
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
}

// Each layout record holds three lists of kPanelLayoutListSize bytes, each a count followed by
// byte pairs; the usability cases below treat a pair as a kind then an x position. The second
// title's x is 20 + layout, so every record differs.
PanelLayoutBytes sample_layouts() {
    PanelLayoutBytes bytes = {};
    for (size_t layout = 0; layout < kPanelLayoutCount; ++layout) {
        const size_t at = layout * kPanelLayoutRecordSize;
        bytes[at] = 2;  // titles: Name at 0, Size at 20
        bytes[at + 1] = 1;
        bytes[at + 2] = 0;
        bytes[at + 3] = 4;
        bytes[at + 4] = static_cast<uint8_t>(20 + layout);
        // Second list: one pair, kind 1 at x 16.
        bytes[at + kPanelLayoutListSize] = 1;  // one line
        bytes[at + kPanelLayoutListSize + 1] = 1;
        bytes[at + kPanelLayoutListSize + 2] = 16;
        // Third list: one pair, kind 1 at x 0.
        bytes[at + 2 * kPanelLayoutListSize] = 1;  // one column
        bytes[at + 2 * kPanelLayoutListSize + 1] = 1;
        bytes[at + 2 * kPanelLayoutListSize + 2] = 0;
    }
    return bytes;
}

// Group g is named "group g", and its separator i is i + 1 copies of the letter 'a' + g, so each
// string shows both its group and its place. Messages are numbered from 1.
SeparatorTexts sample_separators() {
    SeparatorTexts t;
    t.custom = "----====----";
    for (size_t i = 0; i < t.messages.size(); ++i)
        t.messages[i] = "message " + std::to_string(i + 1);
    for (size_t g = 0; g < t.groups.size(); ++g) {
        t.groups[g].name = "group " + std::to_string(g);
        for (size_t i = 0; i < kGroupSeparatorCount; ++i)
            t.groups[g].separators[i] = std::string(i + 1, static_cast<char>('a' + g));
    }
    return t;
}

// Lays out a separator body by hand: a leading byte 1, the custom text, a message count of 5 and
// the messages, and the group count. Then, for each group, its string count, its name and its
// strings. Group and string indices wrap modulo the stored sizes, so counts larger than the
// structure holds can still be written.
std::vector<uint8_t> separator_body(const SeparatorTexts& t, uint8_t groups, uint8_t strings) {
    std::vector<uint8_t> body = {1};
    add_text(body, t.custom);
    body.push_back(5);
    for (const std::string& m : t.messages)
        add_text(body, m);
    body.push_back(groups);
    for (size_t g = 0; g < groups; ++g) {
        body.push_back(strings);
        add_text(body, t.groups[g % t.groups.size()].name);
        for (size_t i = 0; i < strings; ++i)
            add_text(body, t.groups[g % t.groups.size()].separators[i % kGroupSeparatorCount]);
    }
    return body;
}

// The panel frame is version 2 1, and its body is the layout table as is: 516 bytes is 6 header
// bytes plus 510 layout bytes.
TEST(PanelFile, HandBuiltFixtureBothWays) {
    const PanelLayoutBytes layouts = sample_layouts();
    const std::vector<uint8_t> fixture =
        framed_by_hand(2, 1, std::vector<uint8_t>(layouts.begin(), layouts.end()));
    ASSERT_EQ(fixture.size(), 516u);
    EXPECT_EQ(encode_panel_layouts(layouts), fixture);
    PanelLayoutBytes back = {};
    ASSERT_EQ(decode_panel_layouts(fixture, back), ReadStatus::kRead);
    EXPECT_EQ(back, layouts);
    for (size_t i = 0; i < kPanelLayoutCount; ++i)
        EXPECT_TRUE(panel_layout_usable(std::span<const uint8_t>(back).subspan(
            i * kPanelLayoutRecordSize, kPanelLayoutRecordSize)));
}

TEST(PanelFile, DamageAndUnusableLayouts) {
    const PanelLayoutBytes layouts = sample_layouts();
    const std::vector<uint8_t> good = encode_panel_layouts(layouts);
    PanelLayoutBytes back = {};
    // A changed byte anywhere fails the CRC test; nothing is taken.
    for (size_t i = 0; i < good.size(); i += 37) {
        // Every 37th byte from 0 is flipped, which reaches the CRC field, the version and the
        // body; each copy must be rejected.
        std::vector<uint8_t> bad = good;
        bad[i] ^= 0x01;
        EXPECT_EQ(decode_panel_layouts(bad, back), ReadStatus::kCorrupt) << i;
    }
    // back is still zeroed, so the decoder stores nothing from a file it rejects.
    EXPECT_EQ(back, PanelLayoutBytes{});
    // A correct CRC with minor version 0 is a version mismatch; a body one layout byte short is
    // corrupt.
    EXPECT_EQ(decode_panel_layouts(framed_by_hand(2, 0, {layouts.begin(), layouts.end()}), back),
              ReadStatus::kWrongVersion);
    EXPECT_EQ(
        decode_panel_layouts(framed_by_hand(2, 1, {layouts.begin(), layouts.end() - 1}), back),
        ReadStatus::kCorrupt);
    // Each case changes one byte of the first record and asks whether the record is still usable.
    // x 37 passes and 200 fails, a list count of 8 passes and 9 fails, and kinds in the third list
    // pass up to 10.
    const struct {
        size_t offset;  // within the first record
        uint8_t value;
        bool usable;
    } cases[] = {
        {1, 77, false},                             // kind 77
        {1, 0, false},                              // kind 0 inside the count
        {2, 200, false},                            // x 200
        {2, 37, true},                              // the last position
        {0, 9, false},                              // count 9
        {kPanelLayoutListSize, 8, true},            // count 8 (unused pairs are zero)
        {2 * kPanelLayoutListSize + 1, 10, true},   // the last kind
        {2 * kPanelLayoutListSize + 1, 11, false},  // past it
    };
    for (const auto& c : cases) {
        PanelLayoutBytes changed = layouts;
        changed[c.offset] = c.value;
        // Raising a count to 8 brings in pairs whose kind is still 0, which the second case shows
        // is unusable. Every kind byte of that list is therefore set to 1, so that only the count
        // is tested.
        if (c.offset == kPanelLayoutListSize)
            for (size_t i = 1; i < kPanelLayoutListSize; i += 2)
                changed[c.offset + i] = 1;
        EXPECT_EQ(
            panel_layout_usable(std::span<const uint8_t>(changed).first(kPanelLayoutRecordSize)),
            c.usable)
            << c.offset << " " << int(c.value);
    }
}

// Five groups of ten strings is the shape the encoder writes, so the hand-built body equals its
// output byte for byte.
TEST(SeparatorFile, HandBuiltFixtureBothWays) {
    const SeparatorTexts texts = sample_separators();
    const std::vector<uint8_t> fixture = framed_by_hand(2, 1, separator_body(texts, 5, 10));
    EXPECT_EQ(encode_separators(texts), fixture);
    SeparatorTexts back;
    ASSERT_EQ(decode_separators(fixture, back), ReadStatus::kRead);
    EXPECT_EQ(back.custom, texts.custom);
    EXPECT_EQ(back.messages, texts.messages);
    for (size_t g = 0; g < texts.groups.size(); ++g) {
        EXPECT_EQ(back.groups[g].name, texts.groups[g].name);
        EXPECT_EQ(back.groups[g].separators, texts.groups[g].separators);
    }
}

// Overlong strings are cut on reading rather than rejected: the custom text to 16 bytes, a message
// to 80, a group name to 50 and a separator to 16.
TEST(SeparatorFile, LongStringsAreCutAndExtraCountsDropped) {
    SeparatorTexts texts = sample_separators();
    texts.custom = std::string(300, 'x');
    texts.messages[4] = std::string(300, 'm');
    texts.groups[0].name = std::string(300, 'n');
    texts.groups[1].separators[9] = std::string(300, 's');
    SeparatorTexts back;
    ASSERT_EQ(decode_separators(framed_by_hand(2, 1, separator_body(texts, 5, 10)), back),
              ReadStatus::kRead);
    EXPECT_EQ(back.custom, std::string(16, 'x'));
    EXPECT_EQ(back.messages[4], std::string(80, 'm'));
    EXPECT_EQ(back.groups[0].name, std::string(50, 'n'));
    EXPECT_EQ(back.groups[1].separators[9], std::string(16, 's'));
    // 9 groups of 20 strings: the first 5 groups and 10 strings are kept.
    SeparatorTexts many;
    ASSERT_EQ(
        decode_separators(framed_by_hand(2, 1, separator_body(sample_separators(), 9, 20)), many),
        ReadStatus::kRead);
    EXPECT_EQ(many.groups[4].name, "group 4");
    // With 20 strings per group the written strings wrap, so the first ten kept equal the sample's
    // ten.
    EXPECT_EQ(many.groups[2].separators, sample_separators().groups[2].separators);
    // A count that runs past the end is a cut body.
    std::vector<uint8_t> body = separator_body(texts, 5, 10);
    // The last string is group 4's tenth separator, ten 'e's and a NUL. Cutting three bytes
    // removes the NUL and two letters, which leaves it unterminated.
    body.resize(body.size() - 3);
    EXPECT_EQ(decode_separators(framed_by_hand(2, 1, body), back), ReadStatus::kCorrupt);
    // The same body under minor version 0 is a version mismatch instead.
    EXPECT_EQ(decode_separators(framed_by_hand(2, 0, separator_body(texts, 5, 10)), back),
              ReadStatus::kWrongVersion);
}

// Missing files trace their own notice and set only the wrong_version bit. A written pair reads
// back with the reading notice as the last trace. A CRC failure and a resealed version mismatch
// add to the bits already set, and a write into a directory that does not exist traces the
// failure.
TEST(PanelAndSeparatorFiles, TracesAndBits) {
    TempDir dir;
    std::vector<std::string> traces;
    const TraceLine trace = [&traces](const char* text) { traces.emplace_back(text); };
    LoadProblems problems;
    PanelLayoutBytes layouts = {};
    SeparatorTexts texts;
    // Missing: only the wrong-version bit, so no report line.
    EXPECT_EQ(read_panel_file(dir.file("V.PAN"), layouts, problems, trace), ReadStatus::kMissing);
    EXPECT_EQ(traces.back(), "No PAN panel values file found. Using internal defaults");
    EXPECT_EQ(read_separator_file(dir.file("V.DIR"), texts, problems, trace), ReadStatus::kMissing);
    EXPECT_EQ(traces.back(), "No DIR directory seps file found. Ignoring contents");
    EXPECT_EQ(problems.bad, 0);
    EXPECT_EQ(problems.wrong_version, kPanelFileBit | kSeparatorFileBit);

    ASSERT_TRUE(write_panel_file(dir.file("V.PAN"), sample_layouts(), trace));
    EXPECT_EQ(traces.back(), "Writing PAN panel values file");
    ASSERT_TRUE(write_separator_file(dir.file("V.DIR"), sample_separators(), trace));
    EXPECT_EQ(traces.back(), "Writing DIR directory seps file");
    // Resetting clears the bits the missing files left, so the successful reads below can be
    // checked for zero.
    problems = {};
    EXPECT_EQ(read_panel_file(dir.file("V.PAN"), layouts, problems, trace), ReadStatus::kRead);
    EXPECT_EQ(traces.back(), "Reading PAN panel values file");
    EXPECT_EQ(layouts, sample_layouts());
    EXPECT_EQ(read_separator_file(dir.file("V.DIR"), texts, problems, trace), ReadStatus::kRead);
    EXPECT_EQ(traces.back(), "Reading DIR directory seps file");
    EXPECT_EQ(texts.messages, sample_separators().messages);
    EXPECT_EQ(problems.bad | problems.wrong_version, 0);

    std::vector<uint8_t> bytes = read_all(dir.file("V.PAN"));
    // Byte 100 lies in the layout body, and the CRC is not resealed, so the read fails the check.
    bytes[100] ^= 4;
    write_all(dir.file("V.PAN"), bytes);
    EXPECT_EQ(read_panel_file(dir.file("V.PAN"), layouts, problems, trace), ReadStatus::kCorrupt);
    EXPECT_EQ(traces.back(), "PAN panel values file corrupt. Using internal defaults");
    write_all(dir.file("V.DIR"), framed_by_hand(2, 2, separator_body(sample_separators(), 5, 10)));
    EXPECT_EQ(read_separator_file(dir.file("V.DIR"), texts, problems, trace),
              ReadStatus::kWrongVersion);
    EXPECT_EQ(traces.back(), "DIR directory seps file version mismatch. Ignoring contents");
    // The bits were not reset, so bad gathers both files, while wrong_version holds only the
    // separator file whose version was at fault.
    EXPECT_EQ(problems.bad, kPanelFileBit | kSeparatorFileBit);
    EXPECT_EQ(problems.wrong_version, kSeparatorFileBit);

    EXPECT_FALSE(write_panel_file(dir.file("no/such/V.PAN"), sample_layouts(), trace));
    EXPECT_EQ(traces.back(), "Unable to write PAN panel values file");
    EXPECT_FALSE(write_separator_file(dir.file("no/such/V.DIR"), sample_separators(), trace));
    EXPECT_EQ(traces.back(), "Unable to write DIR directory seps file");
}

// The stored CRC equals the CRC-32 gzip puts in its trailer for the same bytes.
TEST(SettingsFileCrc, AgreesWithGzip) {
    if (!vellum::testing::have_tool("gzip"))
        GTEST_SKIP() << "gzip not installed";
    TempDir dir;
    const std::vector<std::vector<uint8_t>> files = {
        encode_ini(sample_contents(15)), encode_colours(ColourBytes{}),
        encode_user_menu(UserMenu{}), encode_panel_layouts(sample_layouts()),
        encode_separators(sample_separators())};
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = dir.file(("f" + std::to_string(i)).c_str());
        write_all(path, files[i]);
        // tail -c +5 drops the four CRC bytes. A gzip member ends with the CRC-32 of its
        // uncompressed data, low byte first, followed by four size bytes.
        ASSERT_EQ(std::system(("tail -c +5 '" + path + "' | gzip -c > '" + path + ".gz'").c_str()),
                  0);
        const std::vector<uint8_t> gz = read_all(path + ".gz");
        ASSERT_GE(gz.size(), 8u);
        // The stored CRC must match the trailer's first four bytes, eight from the end.
        for (size_t b = 0; b < 4; ++b)
            EXPECT_EQ(gz[gz.size() - 8 + b], files[i][b]) << "file " << i << " byte " << b;
        EXPECT_TRUE(check_file_crc(files[i]));
    }
}

}  // namespace
}  // namespace vellum::config
