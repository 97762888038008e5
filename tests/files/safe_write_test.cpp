// The safe-write helpers and the container lock: a write-protected file is
// never replaced, a file changed by someone else is never overwritten with
// what was read before, the lock goes with the file that replaces the old
// one, and a temporary never outlives its writer.
#include "files/safe_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/container_lock.h"
#include "tests/support/temp_dir.h"

namespace vellum::files {
namespace {

namespace fs = std::filesystem;
using vellum::testing::read_file;
using vellum::testing::TempDir;

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

int entries(const std::string& directory) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(directory)) {
        ++n;
    }
    return n;
}

int replace_with(const std::string& path, const std::string& text, ContainerLock* lock = nullptr) {
    SafeWrite out(path.c_str(), lock);
    if (!out.ok()) {
        return out.last_error();
    }
    out.write_at(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return out.commit() == 0 ? 0 : out.last_error();
}

TEST(SafeWrite, ReplacesKeepingModeAndLink) {
    TempDir dir;
    write_text(dir / "image.d64", "old");
    ::chmod((dir / "image.d64").c_str(), 0640);
    ASSERT_EQ(::symlink("image.d64", (dir / "link.d64").c_str()), 0);
    EXPECT_EQ(replace_with(dir / "link.d64", "new bytes"), 0);
    EXPECT_EQ(read_file(dir / "image.d64"), "new bytes");
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link.d64").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat((dir / "image.d64").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir.path()), 2);
}

// A name of the longest length a directory takes is replaced like any other:
// its temporary's name is cut to fit.
TEST(SafeWrite, ReplacesFilesWithTheLongestNames) {
    TempDir dir;
    for (const std::size_t length : {240u, 241u, 255u}) {
        const std::string path = dir / std::string(length, 'd');
        write_text(path, "old");
        EXPECT_EQ(replace_with(path, "new"), 0) << length;
        EXPECT_EQ(read_file(path), "new") << length;
    }
    EXPECT_EQ(entries(dir.path()), 3);
}

// Without its owner write bit a file is write-protected, for root as well.
TEST(SafeWrite, WriteProtectedFileIsRefused) {
    TempDir dir;
    write_text(dir / "tape.t64", "old");
    ::chmod((dir / "tape.t64").c_str(), 0444);
    EXPECT_EQ(replace_with(dir / "tape.t64", "new"), EACCES);
    EXPECT_EQ(read_file(dir / "tape.t64"), "old");
    EXPECT_EQ(entries(dir.path()), 1);
}

// Another writer that changed the file after it was locked (a program that
// takes no lock): the stale copy is not put over its work.
TEST(SafeWrite, FileChangedSinceTheLockIsNotOverwritten) {
    TempDir dir;
    const std::string path = dir / "disk.d81";
    write_text(path, "what we read");
    ContainerLock lock;
    ASSERT_EQ(lock.acquire(path), 0);
    write_text(path, "another program's work");
    EXPECT_EQ(replace_with(path, "our stale copy", &lock), kErrorChanged);
    EXPECT_EQ(read_file(path), "another program's work");
    EXPECT_EQ(entries(dir.path()), 1);
}

// The lock is held on the new file after the rename, and released with it;
// a second lock meanwhile waits and then gives up.
TEST(ContainerLock, GoesWithTheReplacingFile) {
    TempDir dir;
    const std::string path = dir / "disk.d64";
    write_text(path, "v1");
    ContainerLock lock;
    ASSERT_EQ(lock.acquire(path), 0);
    EXPECT_EQ(replace_with(path, "v2", &lock), 0);
    EXPECT_EQ(lock.check_unchanged(), 0);
    EXPECT_EQ(replace_with(path, "v3", &lock), 0);  // a second change in the same run
    ContainerLock other;
    EXPECT_EQ(other.acquire(path), kErrorBusy);
    lock.release();
    EXPECT_EQ(other.acquire(path), 0);
    EXPECT_EQ(read_file(path), "v3");
}

TEST(LockSet, FileChangedBetweenReadAndLockIsRefused) {
    TempDir dir;
    const std::string path = dir / "disk.d64";
    write_text(path, "read");
    LockSet unchanged;
    unchanged.note_read(path);
    EXPECT_EQ(unchanged.lock(path), 0);
    EXPECT_EQ(unchanged.lock(path), 0);  // held already
    unchanged.held(path)->release();
    LockSet changed;
    changed.note_read(path);
    write_text(path, "changed meanwhile");
    EXPECT_EQ(changed.lock(path), kErrorChanged);
    EXPECT_EQ(changed.held(path), nullptr);
}

TEST(NewFileWrite, NeverClobbersAndLeavesNothingWhenDropped) {
    TempDir dir;
    write_text(dir / "taken", "mine");
    {
        NewFileWrite out(dir / "taken", Flush::kCopy);
        ASSERT_TRUE(out.ok());
        const std::uint8_t byte = 1;
        ASSERT_EQ(out.write_at(0, &byte, 1), 0);
        EXPECT_EQ(out.commit(false), EEXIST);
    }
    {
        NewFileWrite dropped(dir / "never");
        ASSERT_TRUE(dropped.ok());
    }
    EXPECT_EQ(read_file(dir / "taken"), "mine");
    EXPECT_EQ(entries(dir.path()), 1);
    NewFileWrite out(dir / "fresh", Flush::kCopy);
    const std::string text = "complete";
    ASSERT_EQ(out.write_at(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0);
    ASSERT_EQ(out.commit(false), 0);
    EXPECT_EQ(sync_file_system(dir.path()), 0);
    EXPECT_EQ(read_file(dir / "fresh"), "complete");
    EXPECT_EQ(entries(dir.path()), 2);
}

// Replacing an output file: a link to a file is written at its target and
// stays a link; a FIFO or a device keeps its kind and nothing is written.
// Replacing a name: whatever held it gives way.
TEST(NewFileWrite, ReplaceWritesThroughLinksAndRefusesSpecialFiles) {
    TempDir dir;
    write_text(dir / "target", "old");
    ASSERT_EQ(::symlink("target", (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string text = "new";
    const auto put = [&text](const std::string& path, Target kind = Target::kFile) {
        NewFileWrite out(path, Flush::kCopy, kind);
        const int error =
            out.write_at(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        return error != 0 ? error : out.commit(true);
    };
    EXPECT_EQ(put(dir / "link"), 0);
    EXPECT_EQ(read_file(dir / "target"), "new");
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(put(dir / "fifo"), EINVAL);
    ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(entries(dir.path()), 3);
    // A name gives way: a copy into a tree replaces the link and leaves the
    // file it named; a FIFO is replaced.
    text = "copied";
    EXPECT_EQ(put(dir / "link", Target::kName), 0);
    ASSERT_EQ(::lstat((dir / "link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file(dir / "link"), "copied");
    EXPECT_EQ(read_file(dir / "target"), "new");
    EXPECT_EQ(put(dir / "fifo", Target::kName), 0);
    ASSERT_EQ(::lstat((dir / "fifo").c_str(), &st), 0);
    ASSERT_TRUE(S_ISREG(st.st_mode));  // read only once it is no FIFO
    EXPECT_EQ(read_file(dir / "fifo"), "copied");
}

}  // namespace
}  // namespace vellum::files
