// The host engine: the wipe pattern, deleting files with and without the
// wipe, links never followed, renames that never replace, tree removal and
// its status codes, and counting.
#include "ops/host_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using vellum::ops::WipeOptions;
using vellum::testing::read_file;
using vellum::testing::TempDir;
namespace fs = std::filesystem;

// Checks the host-side file engine in vellum::ops inside a scratch directory made for each test.
// It covers the overwrite pattern written before a delete, single-file deletes with and without
// that wipe, renames that refuse to replace, and whole-tree removal with its status codes and item
// hook. It also covers how a selection's files, bytes and clusters are counted. The helpers write
// files through std::ofstream and test for existence with lstat, so a symbolic link is seen as
// itself and never through its target. Each test builds its own files, calls one engine function
// and then inspects the directory.
void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Uses lstat, so a link counts as present even when its target is missing, and a removed link is
// not masked by a target that still exists.
bool exists_nofollow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

class HostTree : public ::testing::Test {
  protected:
    // A fatal failure here skips the test body, so no test runs without its scratch directory.
    void SetUp() override { ASSERT_TRUE(dir_.valid()); }
    // Builds the full path of a name inside the scratch directory; every path in these tests goes
    // through it.
    std::string at(const std::string& name) const { return dir_ / name; }
    TempDir dir_;
};

TEST_F(HostTree, LinearPatternRunsUpToTheOldLengthAndNoFurther) {
    struct Case {
        std::size_t length;
    };
    // The lengths sit around the 3000-byte period: 2999 ends just before the restart, 3000 ends at
    // it, 7001 restarts twice, and 0 writes nothing.
    for (const Case c : {Case{0}, Case{10}, Case{2999}, Case{3000}, Case{7001}}) {
        write(at("f"), std::string(c.length, '\xEE'));
        const int fd = ::open(at("f").c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(vellum::ops::write_wipe_pattern(fd, c.length, false), 0);
        ::close(fd);
        const std::string got = read_file(at("f"));
        // The file keeps its old size, so the wipe never extends the file past the length it was
        // given.
        ASSERT_EQ(got.size(), c.length) << c.length;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Byte i must be (i % 3000) % 256, so the pattern restarts every 3000 bytes; for
            // example, byte 2999 holds 183 and byte 3000 holds 0 again.
            ASSERT_EQ(static_cast<unsigned char>(got[i]), (i % 3000) % 256)
                << "length " << c.length << " byte " << i;
        }
    }
}

TEST_F(HostTree, RandomPatternOverwritesTheWholeLength) {
    // A zeroed file of 9000 bytes, three times the 3000-byte block.
    write(at("f"), std::string(9000, '\0'));
    const int fd = ::open(at("f").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(vellum::ops::write_wipe_pattern(fd, 9000, true), 0);
    ::close(fd);
    const std::string got = read_file(at("f"));
    ASSERT_EQ(got.size(), 9000u);
    // 3000 random bytes that are all zero would be a broken generator.
    EXPECT_NE(got.substr(0, 3000), std::string(3000, '\0'));
    // The second 3000 bytes equal the first, so one random block is repeated over the length.
    EXPECT_EQ(got.substr(0, 3000), got.substr(3000, 3000));
}

TEST_F(HostTree, DeleteFileWithAndWithoutWipeTouchesNothingElse) {
    // Each wipe setting builds the same layout; the removals at the end of the loop let the second
    // pass start from an empty directory.
    for (const bool wipe : {false, true}) {
        SCOPED_TRACE(wipe);
        write(at("victim"), std::string(5000, 'v'));
        write(at("outside"), "keep me");
        // A hard link keeps the data: only the name goes.
        write(at("shared"), "shared data");
        ASSERT_EQ(::link(at("shared").c_str(), at("shared2").c_str()), 0);
        // A link is removed itself; its target stays as it was.
        ASSERT_EQ(::symlink(at("outside").c_str(), at("link").c_str()), 0);
        // A user's own "~~~~~~~~" is never touched.
        write(at("~~~~~~~~"), "users tilde file");
        const WipeOptions options{wipe, false};
        EXPECT_EQ(vellum::ops::delete_dos_file(at("victim"), options), 0);
        // Even with the wipe on, deleting one name of a hard-linked file leaves the data read
        // through the other name unchanged.
        EXPECT_EQ(vellum::ops::delete_dos_file(at("shared2"), options), 0);
        // Only the link goes; the checks below show "outside" keeps its text in both passes.
        EXPECT_EQ(vellum::ops::delete_dos_file(at("link"), options), 0);
        EXPECT_FALSE(exists_nofollow(at("victim")));
        EXPECT_FALSE(exists_nofollow(at("shared2")));
        EXPECT_FALSE(exists_nofollow(at("link")));
        EXPECT_EQ(read_file(at("outside")), "keep me");
        EXPECT_EQ(read_file(at("shared")), "shared data");
        EXPECT_EQ(read_file(at("~~~~~~~~")), "users tilde file");
        fs::remove(at("shared"));
        fs::remove(at("outside"));
        fs::remove(at("~~~~~~~~"));
    }
}

TEST_F(HostTree, WipeOfAReadOnlyFileSucceedsAndADirectoryIsRefused) {
    write(at("ro"), "data");
    ::chmod(at("ro").c_str(), 0444);
    EXPECT_EQ(vellum::ops::delete_dos_file(at("ro"), WipeOptions{true, false}), 0);
    EXPECT_FALSE(exists_nofollow(at("ro")));
    fs::create_directory(at("d"));
    // A directory given to the single-file delete returns EISDIR and stays in place, even with the
    // wipe on.
    EXPECT_EQ(vellum::ops::delete_dos_file(at("d"), WipeOptions{true, false}), EISDIR);
    EXPECT_TRUE(fs::is_directory(at("d")));
    // A missing name returns ENOENT with the default options.
    EXPECT_EQ(vellum::ops::delete_dos_file(at("missing"), WipeOptions{}), ENOENT);
}

TEST_F(HostTree, RenameNeverReplacesAndRenamesInPlace) {
    write(at("a"), "A");
    write(at("b"), "B");
    // The second argument is a bare name placed beside the first; an existing target returns 1,
    // and both files keep their contents.
    EXPECT_EQ(vellum::ops::rename_in_place(at("a"), "b"), 1);
    EXPECT_EQ(read_file(at("a")), "A");
    EXPECT_EQ(read_file(at("b")), "B");
    // A free name returns 0 and the old name is gone.
    EXPECT_EQ(vellum::ops::rename_in_place(at("a"), "c"), 0);
    EXPECT_EQ(read_file(at("c")), "A");
    EXPECT_FALSE(exists_nofollow(at("a")));
    fs::create_directory(at("d"));
    fs::create_directory(at("e"));
    // Directories follow the same rule: an existing name returns 1 and a free one returns 0.
    EXPECT_EQ(vellum::ops::rename_in_place(at("d"), "e"), 1);
    EXPECT_EQ(vellum::ops::rename_in_place(at("d"), "f"), 0);
    EXPECT_TRUE(fs::is_directory(at("f")));
}

// A tree with dotfiles, an inner link to an outside file and one to an
// outside directory, a read-only directory and file.
void make_tree(const std::string& top, const std::string& outside) {
    // Creates top, sub and sub/.hidden in one call; these are the three directories that the later
    // checks count.
    fs::create_directories(top + "/sub/.hidden");
    write(top + "/.dot", "dot");
    write(top + "/file", "file");
    write(top + "/sub/.hidden/deep", "deep");
    // ro is then made read-only, and after the links are made, .hidden gets mode 0555; POSIX needs
    // write permission on a directory to unlink its entries, so the expected full removal covers
    // that case.
    write(top + "/sub/ro", "ro");
    ::chmod((top + "/sub/ro").c_str(), 0444);
    ::symlink(outside.c_str(), (top + "/sub/to-file").c_str());
    ::symlink(fs::path(outside).parent_path().c_str(), (top + "/sub/to-dir").c_str());
    ::chmod((top + "/sub/.hidden").c_str(), 0555);
}

TEST_F(HostTree, TreeWithDotfilesAndLinksGoesWholeAndOnlyItself) {
    for (const bool wipe : {false, true}) {
        SCOPED_TRACE(wipe);
        fs::create_directory(at("out"));
        write(at("out/target"), "outside");
        // Both links inside the tree point outside it: one at out/target and one at the out
        // directory.
        make_tree(at("tree"), at("out/target"));
        std::vector<std::string> shown;
        vellum::ops::WalkHooks hooks;
        // The hook receives each removed entry's name, and the test collects the names in call
        // order.
        hooks.item = [&](std::string_view name) { shown.emplace_back(name); };
        EXPECT_EQ(vellum::ops::delete_directory_tree(at("tree"), WipeOptions{wipe, false}, hooks),
                  vellum::ops::kTreeRemoved);
        EXPECT_FALSE(exists_nofollow(at("tree")));
        // Removing the tree's links leaves their target file as it was.
        EXPECT_EQ(read_file(at("out/target")), "outside");
        EXPECT_EQ(shown.size(), 9u);  // 6 files and links, 3 directories
        // The top directory's name comes last, after everything inside it.
        EXPECT_EQ(shown.back(), "tree");
        fs::remove_all(at("out"));
    }
}

TEST_F(HostTree, TreeStatusCodes) {
    // 31 levels: the walk stops at the 30th.
    std::string deep = at("deep");
    // Appends 31 levels of "/d" beneath "deep", making 32 nested directories counting the top one.
    for (int i = 0; i < 31; ++i) {
        deep += "/d";
    }
    fs::create_directories(deep);
    // The result is kTreeTooDeep, and the top directory is still there afterwards.
    EXPECT_EQ(vellum::ops::delete_directory_tree(at("deep"), WipeOptions{}, {}),
              vellum::ops::kTreeTooDeep);
    EXPECT_TRUE(fs::exists(at("deep")));
    // 30 levels are fine.
    std::string thirty = at("thirty");
    // Starts at 1, so "thirty" gets 29 levels below it, 30 directories in all, and that depth is
    // accepted.
    for (int i = 1; i < 30; ++i) {
        thirty += "/d";
    }
    fs::create_directories(thirty);
    EXPECT_EQ(vellum::ops::delete_directory_tree(at("thirty"), WipeOptions{}, {}),
              vellum::ops::kTreeRemoved);

    fs::create_directories(at("c/x"));
    write(at("c/x/f"), "f");
    vellum::ops::WalkHooks stop;
    // A cancel hook that always returns true gives kTreeCancelled, and the file inside stays.
    stop.cancelled = [] { return true; };
    EXPECT_EQ(vellum::ops::delete_directory_tree(at("c"), WipeOptions{}, stop),
              vellum::ops::kTreeCancelled);
    EXPECT_EQ(read_file(at("c/x/f")), "f");

    // A link to a directory is no tree.
    ::symlink(at("c").c_str(), at("lnk").c_str());
    // A link to a directory is refused with kTreeCannotEnter, and the directory it points to keeps
    // its contents.
    EXPECT_EQ(vellum::ops::delete_directory_tree(at("lnk"), WipeOptions{}, {}),
              vellum::ops::kTreeCannotEnter);
    EXPECT_TRUE(fs::exists(at("c/x/f")));
}

TEST_F(HostTree, CountingSeesDotfilesNeverFollowsLinksAndStops) {
    fs::create_directory(at("out"));
    write(at("out/big"), std::string(10000, 'b'));
    make_tree(at("tree"), at("out/big"));
    // Two links to "." inside the counted tree would loop if followed.
    ::symlink(".", at("tree/self1").c_str());
    ::symlink(".", at("tree/sub/self2").c_str());
    vellum::ops::SelectionCount count;
    // Takes the parent directory, the entry's name, the cluster size, the count to fill and the
    // hooks.
    vellum::ops::count_host_entry(dir_.path(), "tree", 4096, count, {});
    EXPECT_EQ(count.directories, 3u);
    EXPECT_EQ(count.files, 8u);  // .dot file deep ro to-file to-dir self1 self2
    // Only regular files add bytes: .dot 3, file 4, deep 4 and ro 2; the four links add none, even
    // though to-file points at a 10000-byte file.
    EXPECT_EQ(count.bytes, 3u + 4u + 4u + 2u);
    // Seven clusters: each of the four regular files rounds up to one 4096-byte cluster, plus
    // three more, one per counted directory.
    EXPECT_EQ(count.allocated, 3u * 4096 + 4u * 4096);
    EXPECT_FALSE(count.unreadable);
    EXPECT_FALSE(count.cancelled);

    vellum::ops::SelectionCount one;
    vellum::ops::count_host_entry(at("out"), "big", 4096, one, {});
    EXPECT_EQ(one.files, 1u);
    EXPECT_EQ(one.bytes, 10000u);
    // A single file counted alone: 10000 bytes round up to three clusters of 4096, which is 12288.
    EXPECT_EQ(one.allocated, 12288u);

    vellum::ops::SelectionCount stopped;
    vellum::ops::WalkHooks stop;
    stop.cancelled = [] { return true; };
    // A cancel hook that is always true marks the count as cancelled; afterwards .hidden gets its
    // write permission back, so the directory can be cleared.
    vellum::ops::count_host_entry(dir_.path(), "tree", 4096, stopped, stop);
    EXPECT_TRUE(stopped.cancelled);
    ::chmod(at("tree/sub/.hidden").c_str(), 0755);
}

TEST_F(HostTree, RoundingToClusters) {
    // Rounds up to whole clusters: 0 stays 0, 1 becomes 4096, and 4097 becomes 8192.
    EXPECT_EQ(vellum::ops::round_to_cluster(0, 4096), 0u);
    EXPECT_EQ(vellum::ops::round_to_cluster(1, 4096), 4096u);
    EXPECT_EQ(vellum::ops::round_to_cluster(4096, 4096), 4096u);
    EXPECT_EQ(vellum::ops::round_to_cluster(4097, 4096), 8192u);
    // The host is asked for the cluster size of the root file system, and the result is only
    // checked to be above zero.
    EXPECT_GT(vellum::ops::cluster_size("/"), 0u);
}

}  // namespace
