// New text files: complete or absent, never replacing a file unasked.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "editors/output_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using vellum::editors::OutputFile;
using vellum::testing::read_file;
using vellum::testing::TempDir;

std::size_t entries(const TempDir& dir) {
    // Counts everything in the directory, so any leftover temporary or partial file would raise
    // the count.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), {}));
}

TEST(OutputFile, SmallAndLargePiecesLandInOrder) {
    TempDir dir;
    OutputFile out(dir / "a.DOS");
    ASSERT_TRUE(out.ok());
    // 200 KiB, mixed with small writes and a single put, to check that pieces of very different
    // sizes keep their order.
    const std::string large(200 * 1024, 'x');
    out.write("head ");
    out.put('!');
    out.write(large);
    out.write(" tail");
    EXPECT_EQ(out.finish(false), 0);
    EXPECT_EQ(read_file(dir / "a.DOS"), "head !" + large + " tail");
    EXPECT_EQ(entries(dir), 1u);
}

TEST(OutputFile, DroppedUnfinishedLeavesNothing) {
    TempDir dir;
    {
        OutputFile out(dir / "a.DOS");
        out.write("partial");
    }
    EXPECT_EQ(entries(dir), 0u);
}

TEST(OutputFile, AnExistingFileIsReplacedOnlyWhenAsked) {
    TempDir dir;
    std::ofstream(dir / "a.DOS") << "the user's own";
    {
        OutputFile out(dir / "a.DOS");
        out.write("new");
        EXPECT_EQ(out.finish(false), EEXIST);
    }
    EXPECT_EQ(read_file(dir / "a.DOS"), "the user's own");
    EXPECT_EQ(entries(dir), 1u);
    OutputFile out(dir / "a.DOS");
    out.write("new");
    // With replacement allowed, the same name is overwritten, and the directory still holds only
    // the one file.
    EXPECT_EQ(out.finish(true), 0);
    EXPECT_EQ(read_file(dir / "a.DOS"), "new");
    EXPECT_EQ(entries(dir), 1u);
}

TEST(OutputFile, AMissingDirectoryFailsAtOnce) {
    TempDir dir;
    OutputFile out(dir / "none/a.DOS");
    // ok() is false straight after construction; writes are then ignored and finish still reports
    // an error.
    EXPECT_FALSE(out.ok());
    out.write("x");
    EXPECT_NE(out.finish(false), 0);
    // A failed open never creates the missing directory.
    EXPECT_FALSE(fs::exists(dir / "none"));
}

}  // namespace
