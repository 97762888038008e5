// F8, Shift-F8, Shift-F6, Ctrl-A and Alt-F5 through vellum in script mode:
// host files, links and trees, the wipe, renames that never replace, and a
// D64 checked with cc1541.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/main/session_fixture.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::read_file;
namespace fs = std::filesystem;

// Runs a shell command with stderr merged into stdout and returns everything it printed. The exit
// status is discarded, and output is empty when popen fails.
std::string run_tool(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    pclose(pipe);
    return out;
}

// lstat looks at the link itself, so a symlink counts as present even when its target is gone.
bool exists_nofollow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Every path below `top` (links not followed) with its contents or link target.
std::map<std::string, std::string> tree_state(const std::string& top) {
    // The iterator does not descend through directory links, so a link is recorded as its target
    // text. Comparing two maps then shows any change below top.
    std::map<std::string, std::string> state;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string p = it->path().string();
        if (it->is_symlink())
            state[p] = "link:" + fs::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            state[p] = read_file(p);
        else
            state[p] = "dir";
    }
    return state;
}

// Fixture for file operation sessions. write and at work inside work_, make_d64 builds a cc1541
// image, and listing returns cc1541's view of an image.
class FileOpsSession : public vellum::testing::SessionTest {
  protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string at(const std::string& name) const { return work_ + "/" + name; }
    // A D64 made by cc1541 with three two-block files.
    void make_d64() {
        // The same 300 bytes go under three names. Each copy takes two blocks, six in all.
        write("b.prg", std::string(300, 'b'));
        const std::string make = "cd '" + work_ +
                                 "' && timeout 20 cc1541 -q -n 'my disk' -i id -f hello -w b.prg "
                                 "-f small -w b.prg -f third -w b.prg game.d64 >/dev/null 2>&1 "
                                 "&& rm b.prg";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    // cc1541 -a prints each file with the options that would recreate it, and the tests match
    // those.
    std::string listing(const std::string& image) {
        return run_tool("timeout 10 cc1541 -a '" + at(image) + "'");
    }
};

TEST_F(FileOpsSession, F8DeletesTheCursorFileAndDoesNothingOnDotDot) {
    write("a.txt", "A");
    write("b.txt", "B");
    // Sorted by name: "..", a.txt, b.txt.
    ASSERT_EQ(run("key Esc\nkey Home\nkey Down\nkey F8\nsnap box\nkey Enter\n"
                  "key Home\nkey F8\nsnap parent\n"),
              0)
        << err_;
    const std::string box = snapshot("box");
    EXPECT_NE(box.find(" Delete Files "), std::string::npos) << box;
    EXPECT_NE(box.find("a.txt selected."), std::string::npos) << box;
    EXPECT_NE(box.find("Do you want to delete this file?"), std::string::npos) << box;
    EXPECT_FALSE(exists_nofollow(at("a.txt")));
    EXPECT_EQ(read_file(at("b.txt")), "B");
    EXPECT_EQ(snapshot("parent").find(" Delete Files "), std::string::npos);
}

TEST_F(FileOpsSession, ShiftF8OnAHostPanelIsF8WithoutTheCheckDiskReminder) {
    write("a.txt", "A");
    write("b.txt", "B");
    // Two Downs from Esc reach b.txt, and Enter confirms without any CheckDisk reminder.
    ASSERT_EQ(run("key Esc\nkey Home\nkey Down\nkey Down\nkey Shift-F8\nkey Enter\nsnap after\n"),
              0)
        << err_;
    EXPECT_FALSE(exists_nofollow(at("b.txt")));
    EXPECT_EQ(read_file(at("a.txt")), "A");
    EXPECT_EQ(snapshot("after").find("CheckDisk"), std::string::npos);
}

TEST_F(FileOpsSession, WipeOnATaggedMixRemovesTheSelectionAndNothingElse) {
    // Outside the work directory: the targets of the links and the second
    // name of a hard-linked file.
    const std::string outside = root_ + "/outside";
    fs::create_directory(outside);
    std::ofstream(outside + "/target", std::ios::binary) << "outside target";
    write("hard", "hard data");
    // The outside name shares the file's data. Its unchanged content shows the wipe removed only
    // the tagged name and did not overwrite the shared data.
    ASSERT_EQ(::link(at("hard").c_str(), (outside + "/hardtwin").c_str()), 0);
    write("plain", std::string(5000, 'p'));
    ASSERT_EQ(::symlink((outside + "/target").c_str(), at("lnkfile").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), at("lnkdir").c_str()), 0);
    fs::create_directories(at("tree/sub"));
    write("tree/.dot", "dot");
    write("tree/sub/f", "f");
    ASSERT_EQ(::symlink((outside + "/target").c_str(), at("tree/sub/inner").c_str()), 0);
    write("~~~~~~~~", "the user's own");
    write("keep", "keep");
    // The outside tree is recorded before the run, so any change through a followed link shows up.
    const auto outside_before = tree_state(outside);
    // Listed: "..", lnkdir, tree, hard, keep, lnkfile, plain, ~~~~~~~~.
    // Tagged: lnkdir, tree, hard, lnkfile, plain. The wipe box is checked
    // (Tab, Space), Yes, then Yes to the wipe warning.
    const std::string script =
        "key Esc\nkey Home\nkey Down\nkey Ins\nkey Ins\nkey Ins\nkey Down\nkey Ins\nkey Ins\n"
        "key F8\nkey Tab\nkey Space\nsnap box\ntype y\nsnap warning\ntype y\nsnap after\n"
        "key F8\nsnap again\nkey Esc\n";
    // The script tags five rows, checks the wipe box, and answers yes twice.
    ASSERT_EQ(run(script), 0) << err_;
    EXPECT_NE(snapshot("box").find("5 tagged items selected."), std::string::npos)
        << snapshot("box");
    EXPECT_NE(snapshot("box").find("[x] \"WipeFile\""), std::string::npos) << snapshot("box");
    EXPECT_NE(snapshot("warning").find("option is on"), std::string::npos) << snapshot("warning");
    for (const char* gone : {"hard", "plain", "lnkfile", "lnkdir", "tree"})
        EXPECT_FALSE(exists_nofollow(at(gone))) << gone;
    // The untagged rows must survive with their contents.
    EXPECT_EQ(read_file(at("~~~~~~~~")), "the user's own");
    EXPECT_EQ(read_file(at("keep")), "keep");
    // Links were removed, not followed: nothing outside changed.
    EXPECT_EQ(tree_state(outside), outside_before);
    EXPECT_EQ(read_file(outside + "/hardtwin"), "hard data");
    // The box's check holds for that command only: the option stays off.
    EXPECT_NE(snapshot("again").find("[ ] \"WipeFile\""), std::string::npos) << snapshot("again");
}

// A rename never replaces: a taken name is told at once (no overwrite
// question that could only fail) and another name is asked for.
TEST_F(FileOpsSession, RenameOntoAnExistingNameIsToldAndAskedAgain) {
    write("a.txt", "A");
    write("b.txt", "B");
    write("A.TXT", "upper");
    // Sorted by name, letters folded: "..", a.txt / A.TXT (either order), b.txt.
    const std::string erase =
        "key End\nkey Backspace\nkey Backspace\nkey Backspace\n"
        "key Backspace\nkey Backspace\n";
    // End puts the cursor on b.txt. Enter dismisses the "already exists" message and brings back
    // the name prompt, where "renamed" then succeeds.
    const std::string script = "key Esc\nkey End\nkey Shift-F6\n" + erase +
                               "type a.txt\nkey Enter\nsnap taken\nkey Enter\nsnap again\n" +
                               erase + "type renamed\nkey Enter\nsnap done\n";
    ASSERT_EQ(run(script), 0) << err_;
    const std::string taken = snapshot("taken");
    EXPECT_NE(taken.find("That filename already exists..."), std::string::npos) << taken;
    EXPECT_EQ(taken.find(" File Exists! "), std::string::npos) << taken;
    const std::string again = snapshot("again");
    EXPECT_NE(again.find(" Change Name "), std::string::npos) << again;
    EXPECT_EQ(again.find("Can't rename file..."), std::string::npos) << again;
    EXPECT_EQ(read_file(at("a.txt")), "A");
    EXPECT_EQ(read_file(at("A.TXT")), "upper");
    EXPECT_EQ(read_file(at("renamed")), "B");
    EXPECT_FALSE(exists_nofollow(at("b.txt")));
}

TEST_F(FileOpsSession, CaseVariantOfAnotherFileIsTakenAndAskedAgain) {
    write("a.txt", "A");
    write("A.TXT", "upper");
    // Whichever of the two is first gets the other's name.
    const std::string script =
        "key Esc\nkey Home\nkey Down\nkey Shift-F6\nkey End\nkey Backspace\nkey Backspace\n"
        "key Backspace\nkey Backspace\nkey Backspace\nsnap typed\nkey Esc\n";
    ASSERT_EQ(run(script), 0) << err_;
    // Folded sorting leaves the two names' order open, so the prompt text decides which one is
    // under the cursor.
    const std::string first =
        snapshot("typed").find("a.txt to...") != std::string::npos ? "a.txt" : "A.TXT";
    const std::string other = first == "a.txt" ? "A.TXT" : "a.txt";
    const std::string rename =
        "key Esc\nkey Home\nkey Down\nkey Shift-F6\nkey End\n"
        "key Backspace\nkey Backspace\nkey Backspace\nkey Backspace\n"
        "key Backspace\ntype " +
        other + "\nkey Enter\nsnap taken\nkey Enter\nsnap again\nkey Esc\n";
    // Renaming onto the other's name must be refused even though the two names differ only by
    // case.
    ASSERT_EQ(run(rename), 0) << err_;
    const std::string taken = snapshot("taken");
    EXPECT_NE(taken.find("That filename already exists..."), std::string::npos) << taken;
    EXPECT_NE(taken.find(other), std::string::npos) << taken;
    EXPECT_NE(snapshot("again").find(" Change Name "), std::string::npos) << snapshot("again");
    EXPECT_EQ(read_file(at("a.txt")), "A");
    EXPECT_EQ(read_file(at("A.TXT")), "upper");
}

TEST_F(FileOpsSession, CtrlAShowsTheTimeStampAndSetsReadOnly) {
    write("a.txt", "A");
    // The fixed time lets the box's date and time be matched exactly.
    vellum::testing::set_mtime(at("a.txt"), vellum::testing::kFixtureTime);
    write("b.txt", "B");
    // Archive is focused first; Tab to Read only, Space, Enter.
    ASSERT_EQ(run("key Esc\nkey Home\nkey Down\nkey Ctrl-A\nsnap box\nkey Tab\nkey Space\n"
                  "key Enter\nsnap after\nkey Alt-F5\nsnap size\nkey Enter\n"),
              0)
        << err_;
    const std::string box = snapshot("box");
    EXPECT_NE(box.find(" Change DOS Attributes "), std::string::npos) << box;
    EXPECT_NE(box.find("Date:  2-03-2001"), std::string::npos) << box;
    EXPECT_NE(box.find("Time:  4:05:06 am"), std::string::npos) << box;
    EXPECT_NE(box.find("[x] Archive"), std::string::npos) << box;
    EXPECT_NE(box.find("[ ] Read only"), std::string::npos) << box;
    struct stat st {};
    ASSERT_EQ(::stat(at("a.txt").c_str(), &st), 0);
    // Only a.txt, the cursor row, loses its owner write bit, and b.txt keeps it.
    EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
    ASSERT_EQ(::stat(at("b.txt").c_str(), &st), 0);
    EXPECT_NE(st.st_mode & S_IWUSR, 0u);
    // On a host panel the size box adds the actual usage and the cluster size.
    const std::string size = snapshot("size");
    // a.txt holds one byte, which is why the box reports "1 byte".
    EXPECT_NE(size.find("1 byte (0.00% of disk)"), std::string::npos) << size;
    EXPECT_NE(size.find("0 directories, 1 file"), std::string::npos) << size;
    EXPECT_NE(size.find("(Actual useage: "), std::string::npos) << size;
    EXPECT_NE(size.find("cluster size of "), std::string::npos) << size;
}

TEST_F(FileOpsSession, D64RenameTypesAndSizeCheckedWithCc1541) {
    if (!vellum::testing::have_tool("cc1541"))
        GTEST_SKIP() << "cc1541 is not installed";
    make_d64();
    // Into the image; THIRD gets "!!!" (closed), HELLO Locked; SMALL is
    // renamed; Alt-F5 on every entry.
    const std::string script =
        "key Esc\nkey Home\nkey Down\nkey Enter\n"
        "key End\nkey Ctrl-A\nsnap attributes\nkey Down\nkey Down\nkey Down\nkey Space\nkey Enter\n"
        "key Home\nkey Down\nkey Ctrl-A\nkey Down\nkey Down\nkey Down\nkey Down\nkey Space\n"
        "key Enter\n"
        "key Down\nkey Shift-F6\nkey End\nkey Backspace\nkey Backspace\nkey Backspace\n"
        "key Backspace\nkey Backspace\ntype newname\nkey Enter\n"
        "key Grey*\nkey Alt-F5\nsnap size\nkey Enter\n";
    ASSERT_EQ(run(script), 0) << err_;
    // The attributes box opened on THIRD shows the file type chosen and Closed checked before the
    // edit.
    EXPECT_NE(snapshot("attributes").find("(\u2022) Prg"), std::string::npos)
        << snapshot("attributes");
    EXPECT_NE(snapshot("attributes").find("[x] Closed"), std::string::npos);
    const std::string list = listing("game.d64");
    // Both attribute edits and the rename must appear in cc1541's own listing of the image.
    EXPECT_NE(list.find("-T 194 -B 2 -N -f \"hello\""), std::string::npos) << list;
    EXPECT_NE(list.find("-B 2 -N -f \"newname\""), std::string::npos) << list;
    EXPECT_NE(list.find("-T 134 -B 2 -N -f \"third\""), std::string::npos) << list;
    EXPECT_EQ(list.find("small"), std::string::npos) << list;
    // Grey* tags every entry, and three two-block files total 6 blocks.
    EXPECT_NE(snapshot("size").find("6 blocks (0.90% of D64 file)"), std::string::npos)
        << snapshot("size");
}

TEST_F(FileOpsSession, D64DeleteOfTaggedEntriesAndShiftF8) {
    if (!vellum::testing::have_tool("cc1541"))
        GTEST_SKIP() << "cc1541 is not installed";
    make_d64();
    // HELLO and THIRD tagged and deleted; then SMALL with Shift-F8, which
    // keeps its blocks and asks for CheckDisk.
    const std::string script =
        "key Esc\nkey Home\nkey Down\nkey Enter\nkey Down\nkey Ins\nkey Down\nkey Ins\n"
        "key F8\nsnap box\nkey Enter\nsnap after\n"
        "key Home\nkey Down\nkey Shift-F8\nkey Enter\nsnap reminder\nkey Enter\n";
    ASSERT_EQ(run(script), 0) << err_;
    EXPECT_NE(snapshot("box").find("Delete Files in D64 Image"), std::string::npos)
        << snapshot("box");
    EXPECT_NE(snapshot("reminder").find("Please run CheckDisk"), std::string::npos)
        << snapshot("reminder");
    const std::string list = listing("game.d64");
    EXPECT_EQ(list.find("hello"), std::string::npos) << list;
    EXPECT_EQ(list.find("third"), std::string::npos) << list;
    EXPECT_EQ(list.find("small"), std::string::npos) << list;
    // Two files' blocks were freed; SMALL's two stay used.
    EXPECT_NE(list.find("662 blocks free."), std::string::npos) << list;
}

// Another program holds the image's lock: F8 and Shift-F6 inside it wait,
// then say so, and the image stays as it was.
TEST_F(FileOpsSession, D64ChangesWaitForAnotherWriter) {
    if (!vellum::testing::have_tool("cc1541"))
        GTEST_SKIP() << "cc1541 is not installed";
    make_d64();
    const std::string before = read_file(at("game.d64"));
    const int fd = ::open(at("game.d64").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // An all-zero flock with SEEK_SET locks the whole file. The lock is tied to this open
    // description, so vellum's own lock attempt conflicts with it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    const std::string script =
        "key Esc\nkey Home\nkey Down\nkey Enter\nkey Down\n"
        "key F8\nkey Enter\nsnap delete\nkey Enter\n"
        "key Shift-F6\nkey End\ntype X\nkey Enter\nsnap rename\nkey Enter\n";
    // The status is kept and fd closed before asserting, so a failed run cannot leave the lock
    // held.
    const int status = run(script);
    ::close(fd);
    ASSERT_EQ(status, 0) << err_;
    EXPECT_NE(snapshot("delete").find("is being changed by another program"), std::string::npos)
        << snapshot("delete");
    EXPECT_NE(snapshot("rename").find("is being changed by another program"), std::string::npos)
        << snapshot("rename");
    // Both the delete and the rename must leave the image byte-for-byte as it was.
    EXPECT_EQ(read_file(at("game.d64")), before);
}

TEST_F(FileOpsSession, F8InATapeRemovesTheFileAndCbmconvertReadsTheRest) {
    if (!vellum::testing::have_tool("cbmconvert"))
        GTEST_SKIP() << "cbmconvert is not installed";
    fs::create_directory(at("src"));
    write("src/a.prg", std::string(300, 'a'));
    write("src/b.prg", std::string(700, 'b'));
    // The path is single-quoted for the shell so spaces in work_ cannot split it.
    const std::string cli = "'" VELLUM_BIN_DIR "/vellum-cli' '" + at("t.t64") + "' ";
    // The tape is made with three slots, then two PRG files are added as FIRST and SECOND.
    ASSERT_EQ(std::system((cli + "create t64 --slots 3 --name 'my tape' >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((cli + "add PRG first '" + at("src/a.prg") + "' PRG second '" +
                           at("src/b.prg") + "' >/dev/null")
                              .c_str()),
              0);
    // Rows: "..", src, t.t64; inside the tape "..", FIRST, SECOND.
    ASSERT_EQ(run("key Esc\nkey End\nkey Enter\nkey Home\nkey Down\nkey F8\nsnap box\n"
                  "key Enter\nsnap after\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("box").find("Delete Files in T64 Image"), std::string::npos)
        << snapshot("box");
    EXPECT_EQ(snapshot("after").find("\"FIRST\""), std::string::npos) << snapshot("after");
    EXPECT_NE(snapshot("after").find("\"SECOND\""), std::string::npos) << snapshot("after");
    fs::create_directory(at("out"));
    // cbmconvert extracts what it can still read from the tape into out.
    run_tool("cd '" + at("out") + "' && cbmconvert -N -t ../t.t64");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(at("out")))
        names.push_back(e.path().filename().string());
    // Only SECOND may remain in the tape.
    ASSERT_EQ(names, std::vector<std::string>{"second.prg"});
    // The tape file holds its start address first, then the rest of the bytes.
    EXPECT_EQ(read_file(at("out/second.prg")), std::string(700, 'b'));
}

}  // namespace
