// F5 between two host directories through vellum in script mode: the copy
// dialog, " File Already Exists! " with the error log, and the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/main/session_fixture.h"

namespace {

using vellum::testing::read_file;
namespace fs = std::filesystem;

class HostCopySession : public vellum::testing::SessionTest {
  protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string at(const std::string& name) const { return work_ + "/" + name; }
};

// The right panel goes into "out"; a.txt, b.txt and c.txt are tagged on the left.
constexpr const char* kTagThreeIntoOut =
    "key Ctrl-Y\nkey Tab\nkey Down\nkey Enter\nkey Tab\n"
    "key Down\nkey Down\nkey Ins\nkey Ins\nkey Ins\n";

TEST_F(HostCopySession, CopyWithLogOverwriteAndSkipAll) {
    write("a.txt", "new a");
    write("b.txt", "new b");
    write("c.txt", "new c");
    fs::create_directory(at("out"));
    write("out/b.txt", "old b");
    write("out/c.txt", "old c");
    // The dialog: Tab to the log check box, Space, Enter. Then c^Opy for
    // b.txt, s^Kip all for c.txt.
    ASSERT_EQ(run(std::string(kTagThreeIntoOut) +
                  "key F5\nsnap dialog\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nkey Space\n"
                  "key Enter\nsnap exists\nkey O\nkey K\nsnap after\n"),
              0)
        << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_NE(dialog.find(" Copy "), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Copy 3 tagged items to..."), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("[ ] Retry read on error, 10  times max."), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("[x] Calculate size of selected files"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Log path: COPYLOG.TXT"), std::string::npos) << dialog;
    const std::string exists = snapshot("exists");
    EXPECT_NE(exists.find(" File Already Exists! "), std::string::npos) << exists;
    EXPECT_NE(exists.find("/tmp/ve-XXXXXX/w/out/b.txt"), std::string::npos) << exists;
    EXPECT_NE(exists.find("[ cOpy ]  [ copy All ]  [ Skip ]  [ sKip all ]  [ Log ]"),
              std::string::npos)
        << exists;
    EXPECT_EQ(read_file(at("out/a.txt")), "new a");
    EXPECT_EQ(read_file(at("out/b.txt")), "new b");
    EXPECT_EQ(read_file(at("out/c.txt")), "old c");
    EXPECT_EQ(read_file(at("COPYLOG.TXT")),
              "Filename already exists (skipped):\x0A\x0D   " + at("out/c.txt") +
                  "\x0A\x0D"
                  "No disk errors detected during file copy/move.\x0A\x0D");
    // Both panels read again: the copy shows on the right, the tags are gone.
    const std::string after = snapshot("after");
    EXPECT_NE(vellum::testing::SessionTest::row_of(after, 4).find("a        txt"),
              std::string::npos)
        << after;
    EXPECT_EQ(after.find("From:"), std::string::npos) << after;
    EXPECT_EQ(after.find("File Already Exists"), std::string::npos) << after;
    EXPECT_NE(after.find("COPYLOG  TXT"), std::string::npos) << after;
}

TEST_F(HostCopySession, SameDirectoryIsRefused) {
    write("a.txt", "A");
    // Both panels show the work directory.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F5\nkey Enter\nsnap refused\nkey Enter\n"
                  "snap after\n"),
              0)
        << err_;
    const std::string refused = snapshot("refused");
    EXPECT_NE(refused.find("Can't copy/move into the same directory!"), std::string::npos)
        << refused;
    EXPECT_EQ(read_file(at("a.txt")), "A");
    std::size_t names = 0;
    for (const auto& e : fs::directory_iterator(work_)) {
        (void)e;
        ++names;
    }
    EXPECT_EQ(names, 1u);
    EXPECT_EQ(snapshot("after").find("same directory"), std::string::npos);
}

TEST_F(HostCopySession, MoveOfTheCursorFileToABareNameRenamesItInPlace) {
    write("a.txt", "A");
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F6\ntype newname\nkey Enter\nsnap after\n"), 0)
        << err_;
    EXPECT_EQ(read_file(at("newname")), "A");
    EXPECT_FALSE(fs::exists(at("a.txt")));
    // Both panels show the work directory, and both were read again.
    const std::string row = row_of(snapshot("after"), 4);
    EXPECT_EQ(row.find("a        txt"), std::string::npos) << row;
    EXPECT_NE(row.find("newname"), std::string::npos) << row;
    EXPECT_NE(row.find("newname", row.find("newname") + 1), std::string::npos) << row;
}

}  // namespace
