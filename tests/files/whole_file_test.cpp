// Reading a file whole against reading only its start: the same refusals,
// but a file over the limit is refused by the one and cut by the others.
#include "files/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "tests/support/temp_dir.h"

namespace vellum::files {
namespace {

using vellum::testing::TempDir;

// Byte i holds i*7 cut to eight bits, so a read that is shifted or cut short compares unequal; for
// example, byte 37 is 259 mod 256 = 3.
std::vector<std::uint8_t> counting(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    return bytes;
}

TEST(WholeFile, LimitRefusesOrCuts) {
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const struct {
        std::size_t size;
        std::uint64_t limit;
        int whole_error;         // load_whole_file
        std::size_t start_size;  // load_file_start and read_file_start
    } cases[] = {
        {0, 10, 0, 0},
        {10, 10, 0, 10},
        {11, 10, EFBIG, 10},
        {100000, 70000, EFBIG, 70000},
    };
    // Every case rewrites the same path, and the ofstream temporary flushes and closes before
    // anything reads the file back.
    for (const auto& c : cases) {
        const std::string path = dir / "f";
        const std::vector<std::uint8_t> written = counting(c.size);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(written.data()),
                   static_cast<std::streamsize>(written.size()));
        // Expected result of the start readers: the first start_size bytes. For 100000 bytes under
        // a 70000 limit that is 70000 bytes.
        const std::vector<std::uint8_t> start(written.begin(),
                                              written.begin() + static_cast<long>(c.start_size));
        // The vector starts with one byte in it, so the size-0 case shows that a load empties it
        // instead of appending or leaving it as it was.
        std::vector<std::uint8_t> bytes{1};
        EXPECT_EQ(load_whole_file(path, bytes, c.limit), c.whole_error) << c.size;
        // After EFBIG the contents of bytes are not checked, only the error code.
        if (c.whole_error == 0) {
            EXPECT_EQ(bytes, written) << c.size;
        }
        // Past the limit the start reader still returns 0 and keeps exactly limit bytes, where the
        // whole-file reader refuses.
        EXPECT_EQ(load_file_start(path, bytes, c.limit), 0) << c.size;
        EXPECT_EQ(bytes, start) << c.size;
        // A fresh FileTable for each case, handed to the table-based reader.
        FileTable table;
        EXPECT_TRUE(read_file_start(table, path, c.limit, bytes)) << c.size;
        EXPECT_EQ(bytes, start) << c.size;
    }
}

TEST(WholeFile, MissingAndNonRegularFilesAreRefused) {
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(load_file_start(dir / "missing", bytes, 10), ENOENT);
    // A directory path is refused with EINVAL, not read as if it were an empty file.
    EXPECT_EQ(load_file_start(dir.path(), bytes, 10), EINVAL);
    EXPECT_EQ(load_file_start(fifo, bytes, 10), EINVAL);  // refused without blocking
    EXPECT_EQ(load_whole_file(fifo, bytes), EINVAL);
    FileTable table;
    // This reader reports only success or failure, so the missing file and the directory both give
    // false.
    EXPECT_FALSE(read_file_start(table, dir / "missing", 10, bytes));
    EXPECT_FALSE(read_file_start(table, dir.path(), 10, bytes));
}

}  // namespace
}  // namespace vellum::files
