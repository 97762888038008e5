// F5, F6 and F11 through the convert engine in script mode: files out of a
// D64 as raw and PC64 files, host files into an existing and a new image,
// moves that delete only what was read back, a PC64 file under F11, Esc in
// the middle of a run, a full disk and tagged directories. cbmconvert and
// cc1541 read back what vellum wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/main/session_fixture.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::read_file;
namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name -> bytes

// `size` bytes that differ from file to file and from block to block.
std::string pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] =
            static_cast<char>((i * 7 + i / 254 * 13 + static_cast<std::size_t>(seed) * 31) & 0xFF);
    }
    return bytes;
}

class ConvertSession : public vellum::testing::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        if (const std::string why = vellum::testing::missing_tools({"cc1541", "cbmconvert"});
            !why.empty()) {
            GTEST_SKIP() << why;
        }
    }
    std::string at(const std::string& name) const { return work_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(at(name), std::ios::binary) << bytes;
    }
    static int shell(const std::string& command) { return std::system(command.c_str()); }
    // An image made by cc1541 in the work directory; each file is a
    // cc1541 argument list ("-T SEQ -f small") and its bytes.
    void make_image(const std::string& image,
                    const std::vector<std::pair<std::string, std::string>>& files) {
        std::string command = "cd '" + work_ + "' && timeout 20 cc1541 -q -m -n 'test disk' -i ab";
        int n = 0;
        for (const auto& [args, bytes] : files) {
            const std::string name = "src" + std::to_string(n++);
            write(name, bytes);
            command += " " + args + " -w " + name;
        }
        command += " '" + image + "' >/dev/null 2>&1";
        ASSERT_EQ(shell(command), 0) << command;
        for (int i = 0; i < n; ++i) {
            fs::remove(at("src" + std::to_string(i)));
        }
    }
    // Every file cbmconvert extracts from an image as a raw file ("hello.prg").
    Files extracted(const std::string& image) {
        const std::string out = dir_ + "/extract";
        fs::remove_all(out);
        fs::create_directories(out);
        shell("cd '" + out + "' && timeout 20 cbmconvert -N -d '" + at(image) +
              "' >/dev/null 2>&1");
        Files files;
        for (const auto& e : fs::directory_iterator(out)) {
            files[e.path().filename().string()] = read_file(e.path().string());
        }
        return files;
    }
    bool valid_d64(const std::string& image) {
        return shell("timeout 10 cc1541 -q -m -V '" + at(image) + "' >/dev/null 2>&1") == 0;
    }
    // The work directory's files and their bytes, images and scripts left out.
    Files host_files(const std::set<std::string>& leave_out = {}) const {
        Files files;
        for (const auto& e : fs::directory_iterator(work_)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && leave_out.count(name) == 0) {
                files[name] = read_file(e.path().string());
            }
        }
        return files;
    }
    bool shows(const std::string& label, const std::string& text) const {
        return snapshot(label).find(text) != std::string::npos;
    }
};

const std::string kHello = pattern(3000, 1);  // 12 blocks
const std::string kSmall = pattern(900, 2);   // 4 blocks
const std::string kTiny = pattern(2, 3);      // 1 block

// Rows of a D64 panel: "..", then the files in directory order.
TEST_F(ConvertSession, F5OutOfAD64AsRawFilesAndPc64Files) {
    make_image("game.d64",
               {{"-f hello", kHello}, {"-T SEQ -f small", kSmall}, {"-T USR -f tiny", kTiny}});
    // Tag all, F5, Enter: the Linux defaults give program files whose names
    // are made without asking and carry the C64 type.
    ASSERT_EQ(run("key Grey*\nkey F5\nsnap format\nkey Enter\n", "game.d64"), 0) << err_;
    EXPECT_TRUE(shows("format", " Convert Files ")) << snapshot("format");
    EXPECT_TRUE(shows("format", "3 files selected.")) << snapshot("format");
    EXPECT_TRUE(shows("format", "Choose destination format...")) << snapshot("format");
    EXPECT_TRUE(shows("format", "(\u2022) 4 - PRG (Binary)")) << snapshot("format");
    EXPECT_TRUE(shows("format", "[x] Auto-convert filenames")) << snapshot("format");
    EXPECT_TRUE(shows("format", "[x] Add C64 type to name")) << snapshot("format");
    EXPECT_EQ(host_files({"game.d64"}),
              (Files{{"HELLO.PRG", kHello}, {"SMALL.SEQ", kSmall}, {"TINY.USR", kTiny}}));
    for (const auto& e : host_files({"game.d64"})) {
        fs::remove(at(e.first));
    }

    // The type switched off: the bare names.
    ASSERT_EQ(run("key Grey*\nkey F5\nkey Tab\nkey Down\nkey Down\nkey Down\nkey Space\n"
                  "snap switches\nkey 4\nsnap done\n",
                  "game.d64"),
              0)
        << err_;
    EXPECT_TRUE(shows("switches", "[ ] Add C64 type to name")) << snapshot("switches");
    EXPECT_EQ(host_files({"game.d64"}),
              (Files{{"HELLO", kHello}, {"SMALL", kSmall}, {"TINY", kTiny}}));

    for (const auto& e : host_files({"game.d64"})) {
        fs::remove(at(e.first));
    }
    ASSERT_EQ(run("key Grey*\nkey F5\nkey 3\n", "game.d64"), 0) << err_;
    const Files p00 = host_files({"game.d64"});
    const auto header = [](const std::string& name) {
        std::string h = std::string("C64File") + '\0' + name;
        h.resize(26, '\0');
        return h;
    };
    EXPECT_EQ(p00, (Files{{"HELLO.P00", header("HELLO") + kHello},
                          {"SMALL.S00", header("SMALL") + kSmall},
                          {"TINY.U00", header("TINY") + kTiny}}));
}

// The right panel shows the work directory: "..", then directories, then
// files by name. vellum opens the image named on its command line in the
// left panel.
TEST_F(ConvertSession, F5FromHostFilesIntoAnExistingD64AsksFirst) {
    make_image("disk.d64", {});
    write("a.prg", kHello);
    write("b.prg", kSmall);
    ASSERT_EQ(run("key Tab\nkey Home\nkey Down\nkey Ins\nkey Ins\nkey F5\nsnap question\n"
                  "key Enter\nsnap done\n",
                  "disk.d64"),
              0)
        << err_;
    const std::string question = snapshot("question");
    for (const char* line : {"═ Copy ═", "Do you want to put 2 files into the D64 Image",
                             "(Press NO for a normal DOS copy)",
                             "[ ] Include directory tracks as file space", "[ Yes ]    [ No ]"}) {
        EXPECT_NE(question.find(line), std::string::npos) << line << "\n" << question;
    }
    EXPECT_TRUE(shows("done", "\"A\"")) << snapshot("done");
    EXPECT_TRUE(shows("done", "648 blocks free")) << snapshot("done");
    EXPECT_EQ(extracted("disk.d64"), (Files{{"a.prg", kHello}, {"b.prg", kSmall}}));
    EXPECT_TRUE(valid_d64("disk.d64"));
    EXPECT_EQ(read_file(at("a.prg")), kHello);  // a copy leaves the sources
}

TEST_F(ConvertSession, F11OnHostFilesMakesANewD64) {
    write("a.prg", kHello);
    write("b.prg", kSmall);
    // Both panels on the work directory: "..", a.prg, b.prg. Names made by
    // hand (auto-convert, on by default, switched off), D64, then the new
    // image's name as offered.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Ins\nkey Ins\nkey F11\nsnap format\n"
                  "key Tab\nkey Down\nkey Space\nkey 1\nsnap name\nkey Enter\n"),
              0)
        << err_;
    EXPECT_TRUE(shows("format", "2 files selected.")) << snapshot("format");
    EXPECT_TRUE(shows("name", " Change Filename ")) << snapshot("name");
    EXPECT_TRUE(shows("name", ".d64")) << snapshot("name");
    EXPECT_EQ(host_files(),
              (Files{{"a.prg", kHello}, {"b.prg", kSmall}, {"A.d64", read_file(at("A.d64"))}}));
    EXPECT_EQ(extracted("A.d64"), (Files{{"a.prg", kHello}, {"b.prg", kSmall}}));
    EXPECT_TRUE(valid_d64("A.d64"));
}

TEST_F(ConvertSession, F11OnAPc64FileTakesItsContents) {
    make_image("game.d64", {{"-f hello", kHello}});
    ASSERT_EQ(shell("cd '" + work_ + "' && cbmconvert -P -d game.d64 >/dev/null 2>&1"), 0);
    fs::remove(at("game.d64"));
    ASSERT_EQ(host_files().count("hello.p00"), 1u);
    // "..", hello.p00: format 4; the name is made without asking and carries
    // the C64 type (both on by default).
    ASSERT_EQ(run("key Ctrl-Y\nkey End\nkey F11\nsnap format\nkey 4\n"), 0) << err_;
    EXPECT_TRUE(shows("format", "hello.p00 selected.")) << snapshot("format");
    const Files after = host_files({"hello.p00"});
    EXPECT_EQ(after, (Files{{"HELLO.PRG", kHello}}));
}

TEST_F(ConvertSession, F6DeletesOnlyWhatWasWrittenAndReadBack) {
    // 650 blocks used: 14 free, room for a.prg (4 blocks) but not then for
    // big.prg (20).
    make_image("disk.d64", {{"-f filler", pattern(650 * 254, 5)}});
    const std::string big = pattern(20 * 254, 6);
    write("a.prg", kSmall);
    write("big.prg", big);
    ASSERT_EQ(run("key Tab\nkey Home\nkey Down\nkey Ins\nkey Ins\nkey F6\nsnap question\n"
                  "key Enter\nsnap full\nkey Enter\nsnap done\n",
                  "disk.d64"),
              0)
        << err_;
    EXPECT_TRUE(shows("question", "═ Move ═")) << snapshot("question");
    EXPECT_TRUE(shows("full", "on the destination to continue!")) << snapshot("full");
    const Files inside = extracted("disk.d64");
    EXPECT_EQ(inside.count("big.prg"), 0u);
    EXPECT_EQ(inside.at("a.prg"), kSmall);
    EXPECT_TRUE(valid_d64("disk.d64"));
    // a.prg went into the image, big.prg stayed where it was.
    EXPECT_EQ(host_files({"disk.d64"}), (Files{{"big.prg", big}}));
}

TEST_F(ConvertSession, F6OutOfAD64RemovesTheEntriesItWrote) {
    make_image("game.d64", {{"-f hello", kHello}, {"-T SEQ -f small", kSmall}});
    ASSERT_EQ(run("key Grey*\nkey F6\nkey 4\nsnap done\n", "game.d64"), 0) << err_;
    EXPECT_EQ(host_files({"game.d64"}), (Files{{"HELLO.PRG", kHello}, {"SMALL.SEQ", kSmall}}));
    EXPECT_TRUE(extracted("game.d64").empty());
    EXPECT_TRUE(shows("done", "664 blocks free")) << snapshot("done");
    EXPECT_TRUE(valid_d64("game.d64"));
}

TEST_F(ConvertSession, EscAndYesInTheMiddleLeavesNoPartOfTheFile) {
    make_image("disk.d64", {{"-f first", kTiny}});
    const std::string before = read_file(at("disk.d64"));
    write("a.prg", pattern(60000, 4));  // 237 blocks
    write("b.prg", kSmall);
    // Esc is read while a.prg is being written; Yes to the question.
    ASSERT_EQ(run("key Tab\nkey Home\nkey Down\nkey Ins\nkey Ins\nkey F5\nkey Enter\nkey Esc\n"
                  "snap cancel\nkey y\nsnap done\n",
                  "disk.d64"),
              0)
        << err_;
    EXPECT_TRUE(shows("cancel", "Cancel the current operation in progress?")) << snapshot("cancel");
    EXPECT_EQ(extracted("disk.d64"), (Files{{"first.prg", kTiny}}));
    EXPECT_TRUE(shows("done", "663 blocks free")) << snapshot("done");
    EXPECT_TRUE(valid_d64("disk.d64"));
    EXPECT_EQ(read_file(at("disk.d64")), before);
    EXPECT_EQ(host_files({"disk.d64"}).size(), 2u);
}

TEST_F(ConvertSession, TaggedDirectoriesAreUntaggedAndTheFilesGoOn) {
    make_image("disk.d64", {});
    fs::create_directory(at("sub"));
    write("sub/inner.prg", kTiny);
    write("a.prg", kHello);
    // Right panel: "..", sub, a.prg, disk.d64.
    ASSERT_EQ(run("key Tab\nkey Home\nkey Down\nkey Ins\nkey Ins\nkey F5\nsnap untagged\n"
                  "key Enter\nsnap question\nkey Enter\nsnap copied\n"
                  "key Home\nkey Down\nkey Ins\nkey F5\nsnap only\n",
                  "disk.d64"),
              0)
        << err_;
    EXPECT_TRUE(shows("untagged", "Directories & partitions cannot be converted."))
        << snapshot("untagged");
    EXPECT_TRUE(shows("untagged", "They have been untagged.")) << snapshot("untagged");
    EXPECT_TRUE(shows("question", "Do you want to put this file into the D64 Image"))
        << snapshot("question");
    EXPECT_EQ(extracted("disk.d64"), (Files{{"a.prg", kHello}}));
    // The run polls for Esc and takes the keys typed meanwhile: a snapshot
    // after it keeps the next keys for the panel. Then only a directory
    // tagged: untagged, and the command ends there.
    EXPECT_TRUE(shows("only", "They have been untagged.")) << snapshot("only");
    ASSERT_FALSE(snapshot("end").empty());
    EXPECT_EQ(snapshot("end").find("Do you want to put"), std::string::npos) << snapshot("end");
}

TEST_F(ConvertSession, ANameTakenInTheImageIsChangedOrSkipped) {
    make_image("disk.d64", {{"-f a", kTiny}, {"-f b", kTiny}});
    write("a.prg", kHello);
    write("b.prg", kSmall);
    // "A" is taken: a new name. "B" is taken: Tab to the buttons, Skip.
    ASSERT_EQ(run("key Tab\nkey Home\nkey Down\nkey Ins\nkey Ins\nkey F5\nkey Enter\n"
                  "snap taken\ntype new\nkey Enter\nsnap second\nkey Tab\nkey s\nsnap done\n",
                  "disk.d64"),
              0)
        << err_;
    const std::string taken = snapshot("taken");
    for (const char* line : {" Change Filename ", "This filename already exists.",
                             "Please change it...", "[ Ok ]   [ Skip ]   [ Cancel ]"}) {
        EXPECT_NE(taken.find(line), std::string::npos) << line << "\n" << taken;
    }
    EXPECT_TRUE(shows("second", "This filename already exists.")) << snapshot("second");
    EXPECT_EQ(extracted("disk.d64"),
              (Files{{"a.prg", kTiny}, {"b.prg", kTiny}, {"new.prg", kHello}}));
    EXPECT_TRUE(valid_d64("disk.d64"));
}

}  // namespace
