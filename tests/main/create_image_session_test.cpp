// F12, Shift-F1 and F7 on the screen: new images of every kind, an existing
// name kept, replaced or made unique, formatting a D64 and a D81 partition,
// and new directories in a DOS panel and a D81.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "session_fixture.h"
#include "tests/support/tools.h"

namespace {

namespace fs = std::filesystem;
using vellum::loader::Option;
using vellum::loader::option_index;
using vellum::testing::read_file;

// Helpers for the tests below: shell commands run in the work directory, file contents read from
// it, and a sorted listing of its entries.
class CreateImageSession : public vellum::testing::SessionTest {
  protected:
    // Stdout and stderr both go to dir_/sh.out and come back as text; the exit status is dropped,
    // so callers that need it append "echo rc=$?" and search for "rc=0".
    std::string sh(const std::string& command) const {
        const std::string out = dir_ + "/sh.out";
        std::system(("cd '" + work_ + "' && ( " + command + " ) > '" + out + "' 2>&1").c_str());
        return read_file(out);
    }
    std::string file(const std::string& name) const { return read_file(work_ + "/" + name); }
    // Directories are listed too. The sort makes the result comparable with a fixed vector
    // whatever order the directory iterator yields.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(work_)) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(CreateImageSession, F12MakesEveryKind) {
    std::string script = "key Ctrl-Y\n";
    // Each round presses F12, picks kind 1 to 8 by its digit and accepts the offered name with
    // Enter; the eight expected files below follow that order.
    for (int kind = 1; kind <= 8; ++kind) {
        script += "key F12\nkey " + std::to_string(kind) + "\nkey Enter\n";
    }
    script += "snap made\n";
    ASSERT_EQ(run(script, "/q"), 0) << err_;
    struct Made {
        const char* name;
        std::size_t size;
    };
    // Expected sizes for each kind, e.g. the T64 is a 64-byte header plus 30 directory entries of
    // 32 bytes (1024), and the G64 is 684 header bytes plus 35 tracks of 7930 bytes (278234).
    for (const Made& m :
         {Made{"sample.d64", 174848}, Made{"sample.x64", 174912}, Made{"sample.t64", 64 + 30 * 32},
          Made{"sample.lnx", 254}, Made{"sample.d71", 349696}, Made{"sample.d81", 819200},
          Made{"sample.d2m", 1658880}, Made{"sample.g64", 684 + 35 * 7930}}) {
        EXPECT_EQ(file(m.name).size(), m.size) << m.name;
    }
    EXPECT_EQ(names().size(), 8u);  // nothing else, no temporaries
    const std::string made = snapshot("made");
    EXPECT_NE(made.find("sample   d64"), std::string::npos) << made;
    EXPECT_NE(made.find("sample   g64"), std::string::npos) << made;
    // cc1541 is optional here; without it only the sizes and the panel are checked.
    if (vellum::testing::have_tool("cc1541")) {
        EXPECT_NE(sh("timeout 10 cc1541 -V sample.d64; echo rc=$?").find("rc=0"),
                  std::string::npos);
        EXPECT_NE(sh("timeout 10 cc1541 sample.d81").find("3160 blocks free"), std::string::npos);
    }
}

TEST_F(CreateImageSession, AnExistingNameIsKeptOrReplaced) {
    // A three-byte file holds the name the dialog will offer, so the create step meets an existing
    // file.
    std::ofstream(work_ + "/sample.d64") << "old";
    // No: the message, the name asked again, then Esc.
    ASSERT_EQ(
        run("key Ctrl-Y\nkey F12\nkey 1\nkey Enter\nsnap exists\nkey N\nsnap told\nkey Enter\n"
            "snap again\nkey Esc\nsnap left\n",
            "/q"),
        0)
        << err_;
    EXPECT_NE(snapshot("exists").find("File Exists!"), std::string::npos);
    EXPECT_NE(snapshot("told").find("File already exists..."), std::string::npos);
    EXPECT_NE(snapshot("again").find("Create D64 Image"), std::string::npos);
    // Answering No must leave the old bytes untouched.
    EXPECT_EQ(file("sample.d64"), "old");
    // Yes: replaced.
    ASSERT_EQ(run("key Ctrl-Y\nkey F12\nkey 1\nkey Enter\nkey Y\nsnap replaced\n", "/q"), 0)
        << err_;
    EXPECT_EQ(file("sample.d64").size(), 174848u);
    EXPECT_EQ(names(), std::vector<std::string>{"sample.d64"});
}

TEST_F(CreateImageSession, UniqueNamesLeaveTheOldFile) {
    std::ofstream(work_ + "/sample.d81") << "old";
    // A settings block made by create_block, marked restarted and with UniqueNames switched on, is
    // written to dir_/block for the run to read.
    std::vector<uint8_t> block(vellum::loader::kBlockSize);
    vellum::loader::create_block(
        std::span<uint8_t, vellum::loader::kBlockSize>(block.data(), block.size()), "vellum");
    block[vellum::loader::kStatus] = vellum::loader::kStatusRestarted;
    block[vellum::loader::kOptionTable + option_index(Option::UniqueNames)] = 1;
    std::ofstream(dir_ + "/block", std::ios::binary)
        .write(reinterpret_cast<const char*>(block.data()),
               static_cast<std::streamsize>(block.size()));
    // The last argument is shell redirection syntax that opens the block file read-write on
    // descriptor 3.
    ASSERT_EQ(run("key Ctrl-Y\nkey F12\nkey 6\nkey Enter\nsnap made\n", "/B 3 0", "brante",
                  "3<>'" + dir_ + "/block'"),
              0)
        << err_;
    const std::vector<std::string> all = names();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(file("sample.d81"), "old");
    // Of the two entries, the one not named sample.d81 is the new image.
    const std::string made = all[0] == "sample.d81" ? all[1] : all[0];
    // Same length as "samplXYZ.d81": the first five letters kept, three more characters, then the
    // extension.
    EXPECT_EQ(made.size(), std::string("samplXYZ.d81").size()) << made;
    EXPECT_EQ(made.substr(0, 5), "sampl");
    EXPECT_EQ(file(made).size(), 819200u);
}

TEST_F(CreateImageSession, ShiftF1FormatsAD64) {
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    // disk.d64 gets two files from the same 20000 random bytes; blank.d64 in the parent directory
    // has the same disk name and id and no files, the expected result of formatting disk.d64.
    sh("head -c 20000 /dev/urandom > a.bin && timeout 20 cc1541 -q -n test -i 'ab#a02a' -f one -w "
       "a.bin -f two -w a.bin disk.d64 && rm a.bin && timeout 20 cc1541 -q -n test -i 'ab#a02a' "
       "../blank.d64");
    // ".." then disk.d64: open it; Enter keeps it (the question starts on
    // No), Y formats it.
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Enter\nsnap open\nkey Shift-F1\nsnap ask\nkey Enter\n"
                  "snap kept\nkey Shift-F1\nkey Y\nsnap formatted\n",
                  "/q"),
              0)
        << err_;
    // After Enter (No) the files are still listed, so the empty-disk count must be absent.
    EXPECT_EQ(snapshot("kept").find("664 blocks free"), std::string::npos) << snapshot("kept");
    EXPECT_NE(snapshot("kept").find("\"ONE\""), std::string::npos) << snapshot("kept");
    EXPECT_NE(snapshot("ask").find("Format this image file?"), std::string::npos);
    EXPECT_NE(snapshot("ask").find("Use \"4B 01\" sectors"), std::string::npos);
    EXPECT_NE(snapshot("formatted").find("664 blocks free"), std::string::npos)
        << snapshot("formatted");
    // Formatting must give exactly the bytes cc1541 writes for an empty disk with that name and
    // id.
    EXPECT_TRUE(file("disk.d64") == read_file(root_ + "/blank.d64"));
    EXPECT_NE(sh("timeout 10 cc1541 -V disk.d64; echo rc=$?").find("rc=0"), std::string::npos);
}

TEST_F(CreateImageSession, F7MakesDirectoriesAndShiftF1FormatsAPartition) {
    // F7 in the DOS panel: "newdir". F12 a D81, open it, F7 a sub-directory,
    // enter it, Shift-F1 formats only it.
    ASSERT_EQ(run("key Ctrl-Y\nkey F7\nsnap dos\nkey Enter\n"
                  "key F12\nkey 6\nkey Enter\n"
                  "key End\nkey Enter\nsnap d81\nkey F7\nsnap sub\nkey Enter\nsnap made\n",
                  "/q"),
              0)
        << err_;
    EXPECT_NE(snapshot("dos").find("Create New DOS Directory"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(work_ + "/newdir"));
    EXPECT_NE(snapshot("sub").find("Create New D81 Sub-Directory"), std::string::npos);
    EXPECT_NE(snapshot("sub").find("(minimum 3, maximum 40)"), std::string::npos)
        << snapshot("sub");
    // 3160 free on the empty D81 less the 120 blocks given to the partition.
    EXPECT_NE(snapshot("made").find("3040 blocks free"), std::string::npos) << snapshot("made");
    if (vellum::testing::have_tool("cc1541")) {
        const std::string list = sh("timeout 10 cc1541 sample.d81");
        EXPECT_NE(list.find("120  \"partition"), std::string::npos) << list;
        EXPECT_NE(list.find("cbm"), std::string::npos) << list;
    }
    const std::string before = file("sample.d81");
    // A new run: End selects sample.d81, Enter opens it, Down moves to the partition and Enter
    // enters it.
    ASSERT_EQ(run("key Ctrl-Y\nkey End\nkey Enter\nkey Down\nkey Enter\nsnap inside\nkey Shift-F1\n"
                  "snap ask\nkey Y\nsnap formatted\n",
                  "/q"),
              0)
        << err_;
    EXPECT_NE(snapshot("ask").find("Format this D81 partition?"), std::string::npos)
        << snapshot("inside") << snapshot("ask");
    const std::string after = file("sample.d81");
    // Formatting a partition rewrites in place, so the image length cannot change.
    ASSERT_EQ(after.size(), before.size());
    // Tracks 41-43 are the partition's; nothing before or after them changed.
    const std::size_t from = 40u * 40 * 256;
    const std::size_t to = 43u * 40 * 256;
    EXPECT_EQ(after.substr(0, from), before.substr(0, from));
    EXPECT_EQ(after.substr(to), before.substr(to));
}

}  // namespace
