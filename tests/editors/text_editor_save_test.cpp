// Saving from the text editor: the old file is replaced only by a complete
// new one, links stay links, protection is not bypassed, and an append or a
// cancelled save leaves nothing half-written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editors/text_editor.h"
#include "tests/support/temp_dir.h"

namespace vellum::editors {
namespace {

using testing::read_file;
using testing::TempDir;

// Binary mode keeps the bytes as given. The temporary stream is flushed and closed at the end of
// the statement.
void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counting entries shows whether a save left a temporary or other extra file in the directory.
int entries(const std::string& directory) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(directory)) {
        ++n;
    }
    return n;
}

TEST(TextEditorWrite, ReplacesAnExistingFileKeepingItsMode) {
    TempDir dir;
    const std::string path = dir / "note.txt";
    write(path, "old contents");
    ::chmod(path.c_str(), 0640);
    // false asks for a replace rather than an append, with no progress callback.
    EXPECT_EQ(write_text_file(path, "new\r\n", false, nullptr), SaveEnd::kSaved);
    EXPECT_EQ(read_file(path), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The replacement keeps the old 0640 mode, and only one entry remains in the directory.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(dir.path()), 1);
}

TEST(TextEditorWrite, CreatesANewFile) {
    TempDir dir;
    EXPECT_EQ(write_text_file(dir / "new.txt", "x\n", false, nullptr), SaveEnd::kSaved);
    EXPECT_EQ(read_file(dir / "new.txt"), "x\n");
    // A path in a missing directory gives kCannotOpen.
    EXPECT_EQ(write_text_file(dir / "nothere/x.txt", "x\n", false, nullptr), SaveEnd::kCannotOpen);
}

TEST(TextEditorWrite, ThroughALinkTheTargetIsReplacedAndTheLinkStays) {
    TempDir dir;
    write(dir / "target.txt", "old");
    // The link is relative and points at target.txt in the same directory.
    ASSERT_EQ(::symlink("target.txt", (dir / "link.txt").c_str()), 0);
    EXPECT_EQ(write_text_file(dir / "link.txt", "new", false, nullptr), SaveEnd::kSaved);
    // The save writes through the link: the target gets the new text, and link.txt stays a
    // symbolic link.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(read_file(dir / "target.txt"), "new");
}

TEST(TextEditorWrite, ReadOnlyAndNonRegularTargetsAreRefused) {
    TempDir dir;
    const std::string path = dir / "ro.txt";
    write(path, "keep");
    ::chmod(path.c_str(), 0444);
    // A 0444 file is refused and keeps "keep". A directory and a FIFO are refused too, and the
    // count of 3 shows no file was created beside them.
    EXPECT_EQ(write_text_file(path, "new", false, nullptr), SaveEnd::kCannotOpen);
    EXPECT_EQ(read_file(path), "keep");
    std::filesystem::create_directory(dir / "sub");
    EXPECT_EQ(write_text_file(dir / "sub", "new", false, nullptr), SaveEnd::kCannotOpen);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    EXPECT_EQ(write_text_file(dir / "fifo", "new", false, nullptr), SaveEnd::kCannotOpen);
    EXPECT_EQ(entries(dir.path()), 3);
}

TEST(TextEditorWrite, AppendAddsToTheOldBytes) {
    TempDir dir;
    const std::string path = dir / "log.txt";
    write(path, "one\n");
    // true puts the new bytes after the old ones.
    EXPECT_EQ(write_text_file(path, "two\n", true, nullptr), SaveEnd::kSaved);
    EXPECT_EQ(read_file(path), "one\ntwo\n");
}

TEST(TextEditorWrite, CancelledSaveLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir / "big.txt";
    write(path, "old");
    int calls = 0;
    // Returns true on the second progress call, asking the save to stop.
    const auto cancel_second = [&](std::size_t, std::size_t) { return ++calls == 2; };
    EXPECT_EQ(write_text_file(path, std::string(2000, 'x'), false, cancel_second),
              SaveEnd::kCancelled);
    // After the cancel the old text remains, and the single entry shows no temporary is left.
    EXPECT_EQ(read_file(path), "old");
    EXPECT_EQ(entries(dir.path()), 1);
    // Progress comes every 500 bytes.
    calls = 0;
    EXPECT_EQ(write_text_file(path, std::string(2000, 'x'), false,
                              [&](std::size_t, std::size_t) { return ++calls > 100; }),
              SaveEnd::kSaved);
    // 2000 bytes at one call per 500 bytes make 4 calls, none of which returns true.
    EXPECT_EQ(calls, 4);
}

}  // namespace
}  // namespace vellum::editors
