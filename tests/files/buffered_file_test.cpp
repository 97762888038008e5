/*
 * Tests drive FileTable, a fixed set of slots that each pair an open host file with its own buffer
 * and are reached through integer handles, along with the free functions for attributes, packed
 * dates, directories and deletion. Each test gets a fresh table in a temporary directory, with the
 * umask pinned to 022, and helpers that write, read and count descriptors straight through the
 * host. The cases cover read and write state on one handle (unread, end flag, pending bytes), line
 * reading, seeks and resizes, open modes and created permissions, the slot limit, invalid handles,
 * deferred write errors and time stamps.
 */
#include "files/buffered_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vellum::files {
namespace {

// Members are destroyed in reverse order, so table_ goes before temp_ and any handle a test leaves
// open is closed and flushed while its directory still exists.
class BufferedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.valid());
        dir_ = temp_.path();
        // Created files get 0666 less this mask, so CreatedFileModes and AttributesFollowHostModes
        // can expect 0644 whatever mask the runner has.
        old_mask_ = umask(022);
    }
    void TearDown() override {
        umask(old_mask_);
        // Tests may take away the directory's own rights; give them back for the removal.
        std::error_code ignored;
        // The perm_options::add form only adds the owner bits, and the error_code overload reports
        // failure instead of throwing inside TearDown.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void put(const std::string& name, const std::string& bytes) const {
        // Binary mode keeps "\r\n" as two bytes, which the line tests depend on.
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
    }
    std::string get(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        // Reads the whole file with the host stream, bypassing FileTable, so tests check what
        // actually reached the disk.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts the entries of /proc/self/fd, which also takes in "." and ".." and the descriptor
    // opendir itself holds; those are the same on every call, so only differences between two
    // counts matter.
    static int open_descriptors() {
        int n = 0;
        DIR* d = opendir("/proc/self/fd");
        while (d != nullptr && readdir(d) != nullptr) {
            ++n;
        }
        if (d != nullptr) {
            closedir(d);
        }
        return n;
    }

    vellum::testing::TempDir temp_;
    std::string dir_;
    mode_t old_mask_ = 0;
    FileTable table_;
};

// Reading past the end returns 0, not -1, and sets the end flag without moving the position: after
// "XY" tell stays 2. Unread steps back to 1 and clears the flag; only one byte can be pushed back.
TEST_F(BufferedFileTest, ReadByteAtEndSetsFlagAndUnreadClearsIt) {
    put("a", "XY");
    int h = table_.open_file(path("a").c_str(), "RB");
    ASSERT_GE(h, 0);
    EXPECT_EQ(table_.at_end_of_file(h), 0);
    EXPECT_EQ(table_.read_byte(h), 'X');
    EXPECT_EQ(table_.read_byte(h), 'Y');
    EXPECT_EQ(table_.at_end_of_file(h), 0);
    // The -1 result is kept for unknown handles, as UnknownHandlesReturnFailureValues shows.
    EXPECT_EQ(table_.read_byte(h), 0);
    EXPECT_EQ(table_.at_end_of_file(h), 1);
    EXPECT_EQ(table_.tell_file(h), 2u);

    EXPECT_EQ(table_.unread_byte(h, 'Q'), 0);
    EXPECT_EQ(table_.at_end_of_file(h), 0);
    EXPECT_EQ(table_.tell_file(h), 1u);
    // A second unread is refused with 1 while the first pushed byte is still pending.
    EXPECT_EQ(table_.unread_byte(h, 'R'), 1);  // one byte only
    EXPECT_EQ(table_.read_byte(h), 'Q');
    EXPECT_EQ(table_.tell_file(h), 2u);
    EXPECT_EQ(table_.read_byte(h), 0);
    EXPECT_EQ(table_.at_end_of_file(h), 1);
    EXPECT_EQ(table_.close_file(h), 0);
}

// Nothing lies before position 0, so unread returns 1 and leaves both the position and the next
// byte as they were.
TEST_F(BufferedFileTest, UnreadAtPositionZeroIsRefused) {
    put("a", "X");
    int h = table_.open_file(path("a").c_str(), "R");
    ASSERT_GE(h, 0);
    EXPECT_EQ(table_.unread_byte(h, 'Z'), 1);
    EXPECT_EQ(table_.tell_file(h), 0u);
    EXPECT_EQ(table_.read_byte(h), 'X');
}

TEST_F(BufferedFileTest, UnreadBeforeAnyReadIsDroppedAndRereadsTheFile) {
    put("a", "ABC");
    int h = table_.open_file(path("a").c_str(), "R");
    ASSERT_GE(h, 0);
    // The arguments are handle, origin, offset: origin 0 counts from the start, 1 from the current
    // position, 2 from the end, so this moves to position 2.
    ASSERT_EQ(table_.seek_file(h, 0, 2), 0);
    // The position still drops to 1, but with no read buffer the pushed 'Z' is discarded, so the
    // next read comes from the file: 'B', not 'Z'.
    ASSERT_EQ(table_.unread_byte(h, 'Z'), 0);  // not in read mode: dropped
    EXPECT_EQ(table_.read_byte(h), 'B');
    EXPECT_EQ(table_.read_byte(h), 'C');
}

// In write mode unread only moves the position back by one and ignores the byte: "AB" unread
// leaves 1, 'C' overwrites 'B', "DE" gives "ACDE", unread puts 4 back to 3, and the block "XY"
// makes "ACDXY" ending at 5.
TEST_F(BufferedFileTest, WritesAfterUnreadWhileWritingLandAtThePosition) {
    int h = table_.open_file(path("w").c_str(), "W+");
    ASSERT_GE(h, 0);
    ASSERT_EQ(table_.write_string(h, "AB"), 0);
    ASSERT_EQ(table_.unread_byte(h, 'B'), 0);
    EXPECT_EQ(table_.tell_file(h), 1u);
    ASSERT_EQ(table_.write_byte(h, 'C'), 0);
    EXPECT_EQ(table_.tell_file(h), 2u);
    ASSERT_EQ(table_.write_string(h, "DE"), 0);
    ASSERT_EQ(table_.unread_byte(h, 'E'), 0);
    const uint8_t block[] = {'X', 'Y'};
    ASSERT_EQ(table_.write_block(h, 2, block), 2u);
    EXPECT_EQ(table_.tell_file(h), 5u);
    EXPECT_EQ(table_.close_file(h), 0);
    EXPECT_EQ(get("w"), "ACDXY");
}

// A line ends at CR and the LF after it is consumed. A last line ended by the file's end still
// returns its length and sets the end flag; the next call returns -1 with an empty string.
TEST_F(BufferedFileTest, ReadLineEndsAtCrAndSkipsLf) {
    put("t", "AB\r\nC");
    int h = table_.open_file(path("t").c_str(), "RB");
    ASSERT_GE(h, 0);
    char line[16];
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 2);
    EXPECT_STREQ(line, "AB");
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 1);
    EXPECT_STREQ(line, "C");
    EXPECT_EQ(table_.at_end_of_file(h), 1);
    EXPECT_EQ(table_.read_line(h, line, sizeof line), -1);
    EXPECT_STREQ(line, "");
}

// "\r\nX\r\n\r\n" yields three lines, "", "X", "": a final line end does not start a fourth, empty
// line.
TEST_F(BufferedFileTest, ReadLineEmptyLinesAndTrailingLineEnd) {
    put("t", "\r\nX\r\n\r\n");
    int h = table_.open_file(path("t").c_str(), "R");
    ASSERT_GE(h, 0);
    char line[8];
    std::vector<std::string> lines;
    int n = 0;
    while ((n = table_.read_line(h, line, sizeof line)) >= 0) {
        EXPECT_EQ(static_cast<size_t>(n), std::string(line).size());
        lines.emplace_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"", "X", ""}));
}

// A buffer of 4 holds 3 characters and the NUL, so the 7-character line comes back as "ABC",
// "DEF", "G", and the CRLF is consumed with the last piece.
TEST_F(BufferedFileTest, ReadLineCutsAtBufferLengthMinusOne) {
    put("t", "ABCDEFG\r\nH");
    int h = table_.open_file(path("t").c_str(), "R");
    ASSERT_GE(h, 0);
    char line[4];
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 3);
    EXPECT_STREQ(line, "ABC");
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 3);
    EXPECT_STREQ(line, "DEF");
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 1);
    EXPECT_STREQ(line, "G");
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 1);
    EXPECT_STREQ(line, "H");
    EXPECT_EQ(table_.read_line(h, line, sizeof line), -1);
}

TEST_F(BufferedFileTest, LinesOf254And255CharactersWithA255ByteBuffer) {
    std::string a(254, 'a');
    std::string b(255, 'b');
    put("t", a + "\r\n" + b + "\r\nend\r\n");
    // A small slot buffer makes lines cross refills.
    int h = table_.open_file_sized(path("t").c_str(), "R", 100, 0, 0);
    ASSERT_GE(h, 0);
    char line[255];
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 254);
    EXPECT_EQ(std::string(line), a);
    // A 255-byte buffer takes at most 254 characters, so the 255-character line splits into 254
    // and then 1.
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 254);
    EXPECT_EQ(std::string(line), b.substr(1));
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 1);
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(table_.read_line(h, line, sizeof line), 3);
    EXPECT_STREQ(line, "end");
    EXPECT_EQ(table_.read_line(h, line, sizeof line), -1);
}

// The pending 'A' is written at position 0 before the read goes on, so the read returns the file's
// second byte 'Y' and the file ends as "AYZ".
TEST_F(BufferedFileTest, WriteThenReadWritesPendingBytesFirst) {
    put("m", "XYZ");
    int h = table_.open_file(path("m").c_str(), "R+B");
    ASSERT_GE(h, 0);
    EXPECT_EQ(table_.write_byte(h, 'A'), 0);
    EXPECT_EQ(table_.read_byte(h), 'Y');
    EXPECT_EQ(table_.close_file(h), 0);
    EXPECT_EQ(get("m"), "AYZ");
}

// The read fills the buffer to the end of the file, yet the write lands at logical position 1,
// giving "XBZ" and tell 2.
TEST_F(BufferedFileTest, ReadThenWriteWritesAtTheLogicalPosition) {
    put("m", "XYZ");
    int h = table_.open_file(path("m").c_str(), "R+");
    ASSERT_GE(h, 0);
    EXPECT_EQ(table_.read_byte(h), 'X');  // the buffer read ahead to the end
    EXPECT_EQ(table_.write_byte(h, 'B'), 0);
    EXPECT_EQ(table_.tell_file(h), 2u);
    EXPECT_EQ(table_.read_byte(h), 'Z');
    EXPECT_EQ(table_.close_file(h), 0);
    EXPECT_EQ(get("m"), "XBZ");
}

TEST_F(BufferedFileTest, WritesAcrossSmallBufferAndLengthCountsPendingBytes) {
    // A buffer of 3 is shorter than every write below, so bytes cross several flushes.
    int h = table_.open_file_sized(path("w").c_str(), "W+B", 3, 7, 9);
    ASSERT_GE(h, 0);
    uint8_t a = 0;
    uint8_t b = 0;
    EXPECT_EQ(table_.caller_bytes(h, a, b), 0);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(table_.write_string(h, "HELLO"), 0);
    EXPECT_EQ(table_.tell_file(h), 5u);
    // The file length includes the bytes still pending in the buffer.
    EXPECT_EQ(table_.file_length(h), 5u);
    EXPECT_EQ(table_.write_string_with_nul(h, "AB"), 0);
    EXPECT_EQ(table_.write_bytes_repeated(h, '*', 4), 0);
    // 5 for "HELLO", 3 for "AB" with its NUL, 4 stars: 12.
    EXPECT_EQ(table_.tell_file(h), 12u);
    EXPECT_EQ(table_.flush_file(h), 0);
    EXPECT_EQ(table_.tell_file(h), 12u);
    ASSERT_EQ(table_.rewind_file(h), 0);
    std::string back;
    for (int i = 0; i < 12; ++i) {
        back.push_back(static_cast<char>(table_.read_byte(h)));
    }
    EXPECT_EQ(back, std::string("HELLOAB\0****", 12));
    EXPECT_EQ(table_.close_file(h), 0);
}

// Writes past a file-size limit fail on the host: the buffered writes report it
// at the next flush, once, and at close when no flush has; the block write
// through its count.
TEST_F(BufferedFileTest, FailedHostWritesAreReported) {
    // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
    // test process.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_action {};
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old_action), 0);
    rlimit old_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit limit = old_limit;
    // A 6-byte limit: of ten bytes, "012345" fit and the rest fail.
    limit.rlim_cur = 6;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    // With a 4-byte buffer the host write fails while bytes are being added, yet write_byte keeps
    // returning 0; the error waits for the next flush.
    int h = table_.open_file_sized(path("full").c_str(), "W", 4, 0, 0);
    int b = table_.open_file(path("block").c_str(), "W");
    uint8_t data[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    int byte_results = 0;
    int flush_result = -1;
    int second_flush = -1;
    int close_after_flush = -1;
    int close_result = -1;
    uint32_t block_count = 0;
    int u = table_.open_file_sized(path("unflushed").c_str(), "W", 4, 0, 0);
    // The writes run only if all three opens worked, and the limit and signal action are restored
    // below before any ASSERT can return early.
    if (h >= 0 && b >= 0 && u >= 0) {
        for (uint8_t d : data) {
            byte_results |= table_.write_byte(h, d);
            table_.write_byte(u, d);
        }
        flush_result = table_.flush_file(h);
        // The failure was already reported by the first flush, so the second returns 0 and so does
        // the close after it.
        second_flush = table_.flush_file(h);
        close_after_flush = table_.close_file(h);
        // This handle was never flushed, so its close is where the failed write shows.
        close_result = table_.close_file(u);
        // A block write reports a short write through its count: 6 of 10.
        block_count = table_.write_block(b, 10, data);
        table_.close_file(b);
    }
    setrlimit(RLIMIT_FSIZE, &old_limit);
    sigaction(SIGXFSZ, &old_action, nullptr);

    ASSERT_GE(h, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(byte_results, 0);
    EXPECT_EQ(flush_result, 1);
    EXPECT_EQ(second_flush, 0);
    EXPECT_EQ(close_after_flush, 0);
    EXPECT_EQ(close_result, 1);
    EXPECT_EQ(block_count, 6u);
    EXPECT_EQ(get("block"), "012345");
    EXPECT_NE(table_.last_error(), 0);
}

TEST_F(BufferedFileTest, BlocksAndSeeks) {
    int h = table_.open_file(path("b").c_str(), "W+");
    ASSERT_GE(h, 0);
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i) {
        // Each byte is the low 8 bits of i*7, so a misplaced block would compare unequal.
        data[i] = static_cast<uint8_t>(i * 7);
    }
    EXPECT_EQ(table_.write_block(h, 10000, data.data()), 10000u);
    EXPECT_EQ(table_.tell_file(h), 10000u);

    EXPECT_EQ(table_.seek_file(h, 0, 5000), 0);
    std::vector<uint8_t> in(6000, 0xEE);
    // Asking for 6000 bytes from position 5000 of 10000 returns 5000 and sets the end flag.
    EXPECT_EQ(table_.read_block(h, 6000, in.data()), 5000u);
    EXPECT_EQ(table_.at_end_of_file(h), 1);
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + 5000, data.begin() + 5000));
    EXPECT_EQ(table_.tell_file(h), 10000u);

    // Seeking from the end to -3 gives 9997 and clears the end flag.
    EXPECT_EQ(table_.seek_file(h, 2, -3), 0);
    EXPECT_EQ(table_.at_end_of_file(h), 0);
    EXPECT_EQ(table_.tell_file(h), 9997u);
    EXPECT_EQ(table_.read_byte(h), data[9997]);
    // Reading data[9997] moved the position to 9998, so -2 from there is 9996.
    EXPECT_EQ(table_.seek_file(h, 1, -2), 0);
    EXPECT_EQ(table_.tell_file(h), 9996u);
    EXPECT_EQ(table_.read_byte(h), data[9996]);

    // Out of range: position and contents untouched.
    EXPECT_EQ(table_.seek_file(h, 0, -1), 1);
    // An offset of 2^32 from 9997 is refused, as is origin 7 below; each failure returns 1 and
    // leaves the position at 9997, one past the byte just read.
    EXPECT_EQ(table_.seek_file(h, 1, 0x100000000LL), 1);
    EXPECT_EQ(table_.seek_file(h, 7, 0), 1);
    EXPECT_EQ(table_.tell_file(h), 9997u);
    EXPECT_EQ(table_.file_length(h), 10000u);
    EXPECT_EQ(table_.close_file(h), 0);
}

// Resizing to the current size writes nothing, so the modification time is unchanged to the
// nanosecond.
TEST_F(BufferedFileTest, ResizeSameSizeZeroAndLarger) {
    put("r", "ABCDEF");
    int h = table_.open_file(path("r").c_str(), "R+");
    ASSERT_GE(h, 0);
    struct stat before {};
    ASSERT_EQ(stat(path("r").c_str(), &before), 0);
    EXPECT_EQ(table_.resize_file(h, 6), 0);
    struct stat after {};
    ASSERT_EQ(stat(path("r").c_str(), &after), 0);
    EXPECT_EQ(get("r"), "ABCDEF");
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(table_.tell_file(h), 6u);

    EXPECT_EQ(table_.resize_file(h, 4), 0);
    EXPECT_EQ(get("r"), "ABCD");
    EXPECT_EQ(table_.tell_file(h), 4u);

    // Growing the file fills the new bytes with zeros: "ABCD" and 4996 NULs.
    EXPECT_EQ(table_.resize_file(h, 5000), 0);
    EXPECT_EQ(table_.tell_file(h), 0u);
    EXPECT_EQ(table_.file_length(h), 5000u);
    EXPECT_EQ(get("r"), "ABCD" + std::string(4996, '\0'));

    EXPECT_EQ(table_.resize_file(h, 0), 0);
    EXPECT_EQ(table_.file_length(h), 0u);
    EXPECT_EQ(table_.close_file(h), 0);
    EXPECT_EQ(get("r"), "");
}

// The pending "XYZ" is written before the truncation, so the result is "XY".
TEST_F(BufferedFileTest, ResizeWritesPendingBytesFirst) {
    int h = table_.open_file(path("r").c_str(), "W");
    ASSERT_GE(h, 0);
    EXPECT_EQ(table_.write_string(h, "XYZ"), 0);
    EXPECT_EQ(table_.resize_file(h, 2), 0);
    EXPECT_EQ(table_.close_file(h), 0);
    EXPECT_EQ(get("r"), "XY");
}

// One open-mode case: the mode, whether the file exists beforehand, the expected outcome, and for
// an opened handle whether writing works and where the position starts.
struct ModeCase {
    const char* mode;
    bool file_there;
    bool opens;
    std::string after;  // contents after writing "N" (when writable)
    bool writable;
    uint32_t start;  // position after the open
};

// A missing file fails in R and R+B modes without being created, W truncates "OLD" to "N", A
// starts at 3 and appends, and a mode naming no R, W or A, as in "B" and "r", opens for reading
// only. On such a handle the written 'N' makes close return 1.
TEST_F(BufferedFileTest, OpenModes) {
    const ModeCase cases[] = {
        {"R", true, true, "OLD", false, 0},  {"R", false, false, "", false, 0},
        {"RB", true, true, "OLD", false, 0}, {"R+", true, true, "NLD", true, 0},
        {"R+B", false, false, "", false, 0}, {"W", true, true, "N", true, 0},
        {"WB", false, true, "N", true, 0},   {"W+B", true, true, "N", true, 0},
        {"A", true, true, "OLDN", true, 3},  {"A+", false, true, "N", true, 0},
        {"B", true, true, "OLD", false, 0},  {"", false, false, "", false, 0},
        {"r", true, true, "OLD", false, 0},  // case-sensitive: no R means read
    };
    int n = 0;
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(std::string("mode \"") + c.mode + "\" existing " +
                     (c.file_there ? "yes" : "no"));
        std::string name = "m" + std::to_string(n++);
        if (c.file_there) {
            put(name, "OLD");
        }
        int h = table_.open_file(path(name).c_str(), c.mode);
        EXPECT_EQ(h >= 0, c.opens);
        if (h < 0) {
            EXPECT_FALSE(std::filesystem::exists(path(name)));
            continue;
        }
        EXPECT_EQ(table_.tell_file(h), c.start);
        table_.write_byte(h, 'N');
        EXPECT_EQ(table_.close_file(h), c.writable ? 0 : 1);
        EXPECT_EQ(get(name), c.after);
    }
    // Each opened case is closed in the loop and each failed open leaves no slot taken.
    EXPECT_EQ(table_.open_count(), 0);
}

// The P letter gives 0600 on creation and also sets an existing 0664 file to 0600 when opened with
// A, leaving its contents alone.
TEST_F(BufferedFileTest, CreatedFileModes) {
    int h = table_.open_file(path("plain").c_str(), "WB");
    ASSERT_GE(h, 0);
    table_.close_file(h);
    h = table_.open_file(path("private").c_str(), "WPB");
    ASSERT_GE(h, 0);
    table_.close_file(h);
    put("old", "x");
    ASSERT_EQ(chmod(path("old").c_str(), 0664), 0);
    h = table_.open_file(path("old").c_str(), "AP");
    ASSERT_GE(h, 0);
    table_.close_file(h);

    struct stat st {};
    ASSERT_EQ(stat(path("plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    ASSERT_EQ(stat(path("private").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(stat(path("old").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(get("old"), "x");
}

// A directory and a FIFO are both refused; opening the FIFO must return at once rather than wait
// for a writer.
TEST_F(BufferedFileTest, OnlyRegularFilesOpen) {
    ASSERT_EQ(mkdir(path("d").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(path("f").c_str(), 0644), 0);
    EXPECT_EQ(table_.open_file(path("d").c_str(), "R"), -1);
    EXPECT_EQ(table_.open_file(path("f").c_str(), "R"), -1);  // must not block
    EXPECT_EQ(table_.open_count(), 0);
}

TEST_F(BufferedFileTest, EleventhOpenFailsAndClosesItsDescriptor) {
    put("f", "data");
    std::vector<int> handles;
    // kSlots is 10, as the open count below shows.
    for (int i = 0; i < FileTable::kSlots; ++i) {
        int h = table_.open_file(path("f").c_str(), "R");
        ASSERT_GE(h, 0);
        handles.push_back(h);
    }
    EXPECT_EQ(table_.open_count(), 10);
    int before = open_descriptors();
    // The eleventh open fails for an existing file and for a new one alike, and the descriptor
    // count shows that nothing leaked.
    EXPECT_EQ(table_.open_file(path("f").c_str(), "R"), -1);
    EXPECT_EQ(table_.open_file(path("new").c_str(), "W"), -1);
    EXPECT_EQ(open_descriptors(), before);
    // A full table still knows the file is there.
    EXPECT_EQ(file_exists(table_, path("f").c_str()), 1);

    EXPECT_EQ(table_.close_file(handles[3]), 0);
    // A closed handle is no longer known, so a second close returns 1.
    EXPECT_EQ(table_.close_file(handles[3]), 1);
    int h = table_.open_file(path("f").c_str(), "R");
    EXPECT_GE(h, 0);
    table_.close_all_files();
    EXPECT_EQ(table_.open_count(), 0);
    // close_all_files closes all ten handles open at this point: the nine kept and the one
    // reopened.
    EXPECT_EQ(open_descriptors(), before - 10);
}

// Destroying the table flushes and closes its files, so "kept" reaches the disk and the descriptor
// count returns to where it was.
TEST_F(BufferedFileTest, TableClosesItsFilesWhenDestroyed) {
    int before = open_descriptors();
    {
        FileTable local;
        int h = local.open_file(path("g").c_str(), "W");
        ASSERT_GE(h, 0);
        local.write_string(h, "kept");
        EXPECT_EQ(open_descriptors(), before + 1);
    }
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(get("g"), "kept");
}

TEST_F(BufferedFileTest, UnknownHandlesReturnFailureValues) {
    put("x", "x");
    int real = table_.open_file(path("x").c_str(), "R");
    ASSERT_GE(real, 0);
    uint8_t block[4] = {1, 2, 3, 4};
    char line[8] = "junk";
    // Covers a negative handle, a far-off one and one just past the real slots; each call returns
    // its failure value (1, -1 or 0) and touches nothing.
    for (int h : {-1, 999, real + 100}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(table_.close_file(h), 1);
        EXPECT_EQ(table_.flush_file(h), 1);
        EXPECT_EQ(table_.read_byte(h), -1);
        EXPECT_EQ(table_.unread_byte(h, 1), 1);
        EXPECT_EQ(table_.at_end_of_file(h), 1);
        EXPECT_EQ(table_.read_line(h, line, sizeof line), -1);
        // Even a failed read_line leaves an empty string in the caller's buffer.
        EXPECT_STREQ(line, "");
        EXPECT_EQ(table_.read_block(h, 4, block), 0u);
        EXPECT_EQ(table_.write_byte(h, 1), 1);
        EXPECT_EQ(table_.write_bytes_repeated(h, 1, 3), 1);
        EXPECT_EQ(table_.write_bytes_repeated(h, 1, 0), 1);
        EXPECT_EQ(table_.write_string(h, "a"), 1);
        EXPECT_EQ(table_.write_string_with_nul(h, "a"), 1);
        EXPECT_EQ(table_.write_block(h, 4, block), 0u);
        EXPECT_EQ(table_.seek_file(h, 0, 0), 1);
        EXPECT_EQ(table_.rewind_file(h), 1);
        EXPECT_EQ(table_.tell_file(h), 0u);
        EXPECT_EQ(table_.file_length(h), 0u);
        EXPECT_EQ(table_.resize_file(h, 0), 1);
        EXPECT_EQ(table_.get_file_times(h), 1);
        EXPECT_EQ(table_.set_file_times(h), 1);
        uint8_t a = 0;
        uint8_t b = 0;
        EXPECT_EQ(table_.caller_bytes(h, a, b), 1);
    }
    // The real handle stays open and its file is unchanged.
    EXPECT_EQ(table_.open_count(), 1);
    EXPECT_EQ(get("x"), "x");
}

TEST_F(BufferedFileTest, ZeroBufferSizeIsRefused) {
    put("x", "x");
    EXPECT_EQ(table_.open_file_sized(path("x").c_str(), "R", 0, 0, 0), -1);
    EXPECT_EQ(table_.open_count(), 0);
}

TEST_F(BufferedFileTest, TimeStampsRoundTrip) {
    put("t", "x");
    int h = table_.open_file(path("t").c_str(), "R+");
    ASSERT_GE(h, 0);
    // 2001-02-03 04:05:06 written, 2002-03-04 05:06:08 accessed.
    FileTimes& s = table_.stamp();
    s = FileTimes{};
    // Packed DOS dates: year minus 1980 from bit 9, month from bit 5, day in the low 5 bits;
    // times: hours from bit 11, minutes from bit 5, seconds halved in the low 5. So 21 is 2001 and
    // the 3 in the time means 6 seconds.
    s.write_date = static_cast<uint16_t>((21 << 9) | (2 << 5) | 3);
    s.write_time = static_cast<uint16_t>((4 << 11) | (5 << 5) | 3);
    s.access_date = static_cast<uint16_t>((22 << 9) | (3 << 5) | 4);
    s.access_time = static_cast<uint16_t>((5 << 11) | (6 << 5) | 4);
    // The pending 'y' must be written before the stamp is set, or its flush at close would move
    // the modification time to the present.
    table_.write_byte(h, 'y');  // pending: must not move the stamp later
    EXPECT_EQ(table_.set_file_times(h), 0);
    EXPECT_EQ(table_.close_file(h), 0);

    struct stat st {};
    ASSERT_EQ(stat(path("t").c_str(), &st), 0);
    std::tm tm{};
    localtime_r(&st.st_mtim.tv_sec, &tm);
    EXPECT_EQ(tm.tm_year, 101);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_mday, 3);
    EXPECT_EQ(tm.tm_hour, 4);
    EXPECT_EQ(tm.tm_min, 5);
    EXPECT_EQ(tm.tm_sec, 6);

    h = table_.open_file(path("t").c_str(), "R");
    ASSERT_GE(h, 0);
    s = FileTimes{};
    EXPECT_EQ(table_.get_file_times(h), 0);
    EXPECT_EQ(s.write_date, (21 << 9) | (2 << 5) | 3);
    EXPECT_EQ(s.write_time, (4 << 11) | (5 << 5) | 3);
    EXPECT_EQ(s.access_date, (22 << 9) | (3 << 5) | 4);
    EXPECT_EQ(s.access_time, (5 << 11) | (6 << 5) | 4);
    EXPECT_NE(s.creation_date, 0);
    // The hundredths field is expected to stay below 200.
    EXPECT_LT(s.creation_hundredths, 200);
    EXPECT_EQ(get("t"), "y");

    s.write_date = 0;  // month 0: not a date
    EXPECT_EQ(table_.set_file_times(h), 1);
}

// Times before 1980 clamp to 1980-01-01 00:00, which packs as month 1, day 1, year offset 0; times
// after the range clamp to year offset 127, month 12, day 31.
TEST(DosDateTime, ClampsOutsideTheDosRange) {
    uint16_t date = 0;
    uint16_t time = 0;
    dos_date_time(0, date, time);  // 1970
    EXPECT_EQ(date, (1 << 5) | 1);
    EXPECT_EQ(time, 0);
    dos_date_time(int64_t{5000000000}, date, time);  // 2128
    EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
}

// A regular file maps to archive, a leading dot adds hidden, a directory gives directory and a
// FIFO gives system; "dir/.." stays a directory despite its dot.
TEST_F(BufferedFileTest, AttributesFollowHostModes) {
    put("plain", "x");
    put(".hidden", "x");
    ASSERT_EQ(mkdir(path("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
    struct Case {
        std::string name;
        uint16_t attributes;
    } cases[] = {
        {"plain", kAttrArchive},    {".hidden", kAttrArchive | kAttrHidden},
        {"dir", kAttrDirectory},    {"pipe", kAttrSystem},
        {"dir/..", kAttrDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint16_t attributes = 0xFFFF;
        EXPECT_EQ(get_file_attributes(path(c.name).c_str(), attributes), 0);
        EXPECT_EQ(attributes, c.attributes);
    }
    uint16_t attributes = 0;
    EXPECT_NE(get_file_attributes(path("missing").c_str(), attributes), 0);

    ASSERT_EQ(chmod(path("plain").c_str(), 0666), 0);
    // Setting read-only clears every write bit, 0666 to 0444; clearing it again gives 0644 rather
    // than the earlier 0666.
    EXPECT_EQ(set_file_attributes(path("plain").c_str(), kAttrReadOnly | kAttrArchive), 0);
    struct stat st {};
    ASSERT_EQ(stat(path("plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(get_file_attributes(path("plain").c_str(), attributes), 0);
    EXPECT_EQ(attributes, kAttrReadOnly | kAttrArchive);
    EXPECT_EQ(set_file_attributes(path("plain").c_str(), kAttrArchive), 0);
    ASSERT_EQ(stat(path("plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // Changing attributes on a FIFO fails.
    EXPECT_NE(set_file_attributes(path("pipe").c_str(), kAttrReadOnly), 0);
}

TEST_F(BufferedFileTest, DirectoryAndDeleteServices) {
    EXPECT_EQ(make_directory(path("sub").c_str()), 0);
    EXPECT_NE(make_directory(path("sub").c_str()), 0);
    put("sub/f", "x");
    // file_exists returns 1 only for a regular file, not for a directory or a missing name, and
    // leaves no slot open.
    EXPECT_EQ(file_exists(table_, path("sub/f").c_str()), 1);
    EXPECT_EQ(file_exists(table_, path("sub").c_str()), 0);
    EXPECT_EQ(file_exists(table_, path("sub/none").c_str()), 0);
    EXPECT_EQ(table_.open_count(), 0);
    EXPECT_EQ(delete_file(path("sub/f").c_str()), 0);
    EXPECT_EQ(file_exists(table_, path("sub/f").c_str()), 0);
    EXPECT_NE(delete_file(path("sub/f").c_str()), 0);

    std::filesystem::path here = std::filesystem::current_path();
    // change_directory moves the whole process, so the old directory is restored at the end to
    // keep later tests' relative paths working.
    EXPECT_EQ(change_directory(path("sub").c_str()), 0);
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(path("sub")));
    EXPECT_NE(change_directory(path("none").c_str()), 0);
    EXPECT_EQ(change_directory(here.c_str()), 0);
}

}  // namespace
}  // namespace vellum::files
