// The undo store: every kept change can be taken back to the byte, in
// order, and put back once more; a container someone else changed since is
// left alone; the limits drop the oldest versions first.
#include "files/undo_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "files/container_lock.h"
#include "files/safe_write.h"
#include "tests/support/temp_dir.h"

namespace vellum::files {
namespace {

using vellum::testing::read_file;
using vellum::testing::TempDir;

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class UndoStoreTest : public ::testing::Test {
  protected:
    UndoStoreTest() : store_(dir_.path() + "/home/undo", UndoLimits{}) {
        ::mkdir((dir_.path() + "/home").c_str(), 0700);
        write_text(container_, "version 0");
    }

    // A staged rewrite of the container, kept as `what`.
    KeepResult replace(const std::string& text, const std::string& what,
                       UndoStore* store = nullptr) {
        return replace_file(container_, text, what, store);
    }
    KeepResult replace_file(const std::string& path, const std::string& text,
                            const std::string& what, UndoStore* store = nullptr) {
        ChangeNote note{store != nullptr ? store : &store_, what};
        SafeWrite out(path.c_str());
        EXPECT_TRUE(out.ok());
        out.keep_previous(&note);
        out.write_at(0, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        EXPECT_EQ(out.commit(), 0);
        return note.result;
    }

    // The store's folder of the one container changed so far.
    static std::string container_folder(const UndoStore& store) {
        std::string folder;
        for (const auto& f : std::filesystem::directory_iterator(store.directory())) {
            if (f.is_directory()) {
                folder = f.path();
            }
        }
        return folder;
    }

    TempDir dir_;
    std::string container_ = dir_.path() + "/disk.d64";
    UndoStore store_;
};

TEST_F(UndoStoreTest, ChangesAreTakenBackInOrderAndPutBackOnce) {
    struct stat before {};
    ASSERT_EQ(::stat(container_.c_str(), &before), 0);
    ASSERT_EQ(replace("version 1", "copied 3 files in"), KeepResult::kKept);
    ASSERT_EQ(replace("version 2 is longer", "deleted \"GAME\""), KeepResult::kKept);

    // The old file itself was kept, not a copy of it.
    const std::vector<UndoEntry> kept = store_.list(container_);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].what, "deleted \"GAME\"");
    EXPECT_EQ(kept[1].what, "copied 3 files in");

    UndoResult r = store_.next_undo(container_);
    EXPECT_EQ(r.code, UndoCode::kDone);
    EXPECT_EQ(r.entry.what, "deleted \"GAME\"");
    EXPECT_EQ(read_file(container_), "version 2 is longer");  // a look changes nothing

    EXPECT_EQ(store_.undo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "version 1");
    r = store_.undo(container_);
    EXPECT_EQ(r.code, UndoCode::kDone);
    EXPECT_EQ(r.entry.what, "copied 3 files in");
    EXPECT_EQ(read_file(container_), "version 0");
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kNothing);
    EXPECT_EQ(store_.list(container_)[0].undone, true);

    EXPECT_EQ(store_.redo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "version 1");
    EXPECT_EQ(store_.redo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "version 2 is longer");
    EXPECT_EQ(store_.redo(container_).code, UndoCode::kNothing);
    // And back again.
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "version 1");
}

TEST_F(UndoStoreTest, TheOldInodeIsLinkedNotCopied) {
    struct stat before {};
    ASSERT_EQ(::stat(container_.c_str(), &before), 0);
    ASSERT_EQ(replace("version 1", "formatted"), KeepResult::kKept);
    struct stat old {};
    ASSERT_EQ(::stat(container_.c_str(), &old), 0);
    EXPECT_NE(old.st_ino, before.st_ino);
    // The store holds the old inode: its link count is 1 again, held there.
    bool found = false;
    for (const auto& folder : std::filesystem::directory_iterator(store_.directory())) {
        if (!folder.is_directory()) {
            continue;
        }
        for (const auto& f : std::filesystem::directory_iterator(folder.path())) {
            struct stat st {};
            ::stat(f.path().c_str(), &st);
            found = found || st.st_ino == before.st_ino;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(UndoStoreTest, AcrossFileSystemsTheOldFileIsCopied) {
    struct stat here {
    }, there{};
    if (::stat(dir_.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "needs /dev/shm on another file system";
    }
    char pattern[] = "/dev/shm/vellum-undo-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string elsewhere = pattern;
    {
        UndoStore other(elsewhere + "/undo", UndoLimits{});
        ASSERT_EQ(replace("version 1", "formatted", &other), KeepResult::kKept);
        ASSERT_EQ(replace("version 2", "formatted again", &other), KeepResult::kKept);
        EXPECT_EQ(other.undo(container_).code, UndoCode::kDone);
        EXPECT_EQ(other.undo(container_).code, UndoCode::kDone);
        EXPECT_EQ(read_file(container_), "version 0");
    }
    std::filesystem::remove_all(elsewhere);
}

TEST_F(UndoStoreTest, AContainerChangedSinceIsLeftAlone) {
    ASSERT_EQ(replace("version 1", "formatted"), KeepResult::kKept);
    // Another program rewrites it (same size, a new file).
    write_text(container_ + ".new", "version X");
    ASSERT_EQ(::rename((container_ + ".new").c_str(), container_.c_str()), 0);
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kChanged);
    EXPECT_EQ(read_file(container_), "version X");
    // Changed in place too.
    ASSERT_EQ(replace("version 2", "formatted"), KeepResult::kKept);
    write_text(container_, "version 2 and more");
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kChanged);
    EXPECT_EQ(read_file(container_), "version 2 and more");
}

// A program that still had the old file open and wrote to it changed the
// kept version itself: it is not put back.
TEST_F(UndoStoreTest, AKeptVersionWrittenToSinceIsNotPutBack) {
    const int old_fd = ::open(container_.c_str(), O_WRONLY);
    ASSERT_GE(old_fd, 0);
    ASSERT_EQ(replace("version 1", "formatted"), KeepResult::kKept);
    ASSERT_EQ(::pwrite(old_fd, "VERSION", 7, 0), 7);
    ::close(old_fd);
    EXPECT_EQ(store_.next_undo(container_).code, UndoCode::kKeptChanged);
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kKeptChanged);
    EXPECT_EQ(read_file(container_), "version 1");
}

TEST_F(UndoStoreTest, AnOutsideChangeEndsTheHistoryBeforeIt) {
    ASSERT_EQ(replace("version 1", "first"), KeepResult::kKept);
    write_text(container_, "outside");
    ASSERT_EQ(replace("version 2", "second"), KeepResult::kKept);
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "outside");
    // "first" would lose the outside change: it is gone.
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kNothing);
    EXPECT_EQ(read_file(container_), "outside");
}

TEST_F(UndoStoreTest, ANewChangeAfterAnUndoEndsTheRedo) {
    ASSERT_EQ(replace("version 1", "first"), KeepResult::kKept);
    ASSERT_EQ(store_.undo(container_).code, UndoCode::kDone);
    ASSERT_EQ(replace("version B", "other"), KeepResult::kKept);
    EXPECT_EQ(store_.redo(container_).code, UndoCode::kNothing);
    ASSERT_EQ(store_.list(container_).size(), 1u);
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "version 0");
}

TEST_F(UndoStoreTest, InPlaceChangesKeepACopy) {
    ContainerLock lock;
    ASSERT_EQ(lock.acquire(container_), 0);
    ChangeNote note{&store_, "BAM edited"};
    KeptVersion kept = store_.keep_copy(lock, note);
    ASSERT_TRUE(kept.active());
    write_text(container_, "version 0 edited");  // the same file, changed in place
    kept.record_now();
    lock.release();
    EXPECT_EQ(note.result, KeepResult::kKept);
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "version 0");
}

TEST_F(UndoStoreTest, AVersionNotRecordedLeavesNothing) {
    {
        ContainerLock lock;
        ASSERT_EQ(lock.acquire(container_), 0);
        ChangeNote note{&store_, "failed"};
        KeptVersion kept = store_.keep_copy(lock, note);
        ASSERT_TRUE(kept.active());
    }
    EXPECT_TRUE(store_.list(container_).empty());
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kNothing);
    for (const auto& folder : std::filesystem::directory_iterator(store_.directory())) {
        if (folder.is_directory()) {
            EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << folder.path();
        }
    }
}

TEST_F(UndoStoreTest, LimitsDropTheOldestFirst) {
    UndoStore small(dir_.path() + "/home/undo", UndoLimits{40, 3});
    // Per container: the last three of five.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(
            replace("disk v" + std::to_string(i) + "..", "change " + std::to_string(i), &small),
            KeepResult::kKept);
    }
    std::vector<UndoEntry> kept = small.list(container_);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept.back().what, "change 3");

    // The whole store: 40 bytes, of which the first container's three
    // versions take 27; three more from a second container push out the
    // first container's oldest.
    const std::string other = dir_.path() + "/tape.t64";
    write_text(other, "tape v0..");
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(replace_file(other, "tape v" + std::to_string(i) + "..", "t", &small),
                  KeepResult::kKept);
    }
    std::uint64_t total = 0;
    for (const std::string& c : {container_, other}) {
        for (const UndoEntry& e : small.list(c)) {
            total += e.bytes;
        }
    }
    EXPECT_LE(total, 40u);
    EXPECT_EQ(small.list(other).size(), 3u);
    EXPECT_LT(small.list(container_).size(), 3u);

    // Larger than a quarter of the store: not kept, and what came before
    // can no longer be taken back.
    write_text(container_, std::string(11, 'x'));
    EXPECT_EQ(replace("y", "big", &small), KeepResult::kTooLarge);
    EXPECT_TRUE(small.list(container_).empty());
    EXPECT_EQ(small.undo(container_).code, UndoCode::kNothing);
    EXPECT_TRUE(small.first_notice(container_));
    EXPECT_FALSE(small.first_notice(container_));
}

// An undo killed after its rename and before its index was written: the
// index it wrote down first tells the next run that the undo was done.
TEST_F(UndoStoreTest, AnUndoCutOffAfterItsRenameIsSettledByTheNextRun) {
    ASSERT_EQ(replace("version 1", "copied 1 file in"), KeepResult::kKept);
    const std::string folder = container_folder(store_);
    ASSERT_FALSE(folder.empty());
    const std::string before_undo = read_file(folder + "/index");
    ASSERT_EQ(store_.undo(container_).code, UndoCode::kDone);
    ASSERT_EQ(read_file(container_), "version 0");
    // What the finished undo wrote: the container now, and the version kept
    // for the redo; the index put back as it was before the rename, with
    // the undo written down.
    const std::string after_undo = read_file(folder + "/index");
    std::istringstream lines(after_undo);
    std::string line, current, change;
    while (std::getline(lines, line)) {
        if (line.rfind("current ", 0) == 0) {
            current = line.substr(8);
        } else if (line.rfind("change ", 0) == 0) {
            change = line;
        }
    }
    std::istringstream fields(change);
    std::string kind, time, undone, version, version_bytes, version_stamp, redo, redo_bytes,
        redo_stamp;
    fields >> kind >> time >> undone >> version >> version_bytes >> version_stamp >> redo >>
        redo_bytes >> redo_stamp;
    ASSERT_EQ(undone, "1");
    write_text(folder + "/index", before_undo + "pending 0 0 " + current + " " + redo + " " +
                                      redo_bytes + " " + redo_stamp + "\n");
    EXPECT_EQ(store_.redo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "version 1");
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "version 0");
}

// A container with a second name is kept by a copy: a change made in place
// through the other name does not reach the version kept.
TEST_F(UndoStoreTest, AContainerWithAnotherNameIsKeptByACopy) {
    const std::string backup = dir_.path() + "/backup.d64";
    ASSERT_EQ(::link(container_.c_str(), backup.c_str()), 0);
    ASSERT_EQ(replace("version 1", "copied 1 file in"), KeepResult::kKept);
    std::ofstream(backup, std::ios::binary | std::ios::in | std::ios::out) << "VERSION";
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kDone);
    EXPECT_EQ(read_file(container_), "version 0");
}

// Undo under a tight size limit: the copies kept for redo push out older
// changes, never one of a run of undone changes, so redo never skips one.
TEST_F(UndoStoreTest, UndoUnderTheSizeLimitNeverSkipsARedo) {
    UndoStore small(dir_.path() + "/home/undo", UndoLimits{50, 20});
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(
            replace("disk v" + std::to_string(i) + "..", "change " + std::to_string(i), &small),
            KeepResult::kKept);
    }
    int undone = 0;
    while (small.undo(container_).code == UndoCode::kDone) {
        ++undone;
        EXPECT_EQ(read_file(container_), "disk v" + std::to_string(5 - undone) + "..");
    }
    ASSERT_GT(undone, 0);
    // Each redo puts back the very next version, or there is none left.
    for (int version = 6 - undone;; ++version) {
        const std::string before = read_file(container_);
        if (small.redo(container_).code != UndoCode::kDone) {
            break;
        }
        EXPECT_EQ(read_file(container_), "disk v" + std::to_string(version) + "..") << before;
    }
}

// A folder whose index is no longer readable still counts against the size,
// and goes first.
TEST_F(UndoStoreTest, AnUnreadableFolderGoesWhenTheStoreIsFull) {
    UndoStore small(dir_.path() + "/home/undo", UndoLimits{40, 20});
    ASSERT_EQ(replace("disk v1..", "change 1", &small), KeepResult::kKept);
    const std::string folder = container_folder(small);
    ASSERT_FALSE(folder.empty());
    write_text(folder + "/index", "vellum-undo 99\n");
    write_text(folder + "/left.ver", std::string(30, 'v'));
    for (int i = 2; i <= 4; ++i) {
        ASSERT_EQ(replace("disk v" + std::to_string(i) + "..", "change", &small),
                  KeepResult::kKept);
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/left.ver"));
    EXPECT_EQ(small.list(container_).size(), 3u);
}

TEST(UndoStoreLimits, SizeFromTheEnvironment) {
    const struct {
        const char* text;
        std::uint64_t bytes;
    } cases[] = {
        {"1", 1ull << 20},
        {"0", 0},
        {"-1", UndoLimits{}.total_bytes},
        {"12x", UndoLimits{}.total_bytes},
        {"17592186044416", UINT64_MAX},  // 2^44 MB: past what fits
        {"99999999999999999999999", UINT64_MAX},
    };
    for (const auto& c : cases) {
        ::setenv(kUndoSizeVariable, c.text, 1);
        EXPECT_EQ(undo_store_in("/nonexistent").limits().total_bytes, c.bytes) << c.text;
    }
    ::unsetenv(kUndoSizeVariable);
}

TEST_F(UndoStoreTest, AWriteProtectedContainerIsNotTouched) {
    ASSERT_EQ(replace("version 1", "first"), KeepResult::kKept);
    ASSERT_EQ(::chmod(container_.c_str(), 0444), 0);
    EXPECT_EQ(store_.undo(container_).code, UndoCode::kWriteProtected);
    EXPECT_EQ(read_file(container_), "version 1");
}

TEST(UndoEntryTime, SameDayShowsTheTimeOtherDaysTheDate) {
    const std::int64_t noon = 1765627440;  // 2025-12-13 12:04 UTC
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    UndoEntry entry;
    entry.time = noon;
    EXPECT_EQ(undo_entry_time(entry, noon + 3600), "12:04");
    EXPECT_EQ(undo_entry_time(entry, noon + 86400), "2025-12-13 12:04");
}

}  // namespace
}  // namespace vellum::files
