// Shift-F3 and Shift-F9 through vellum in script mode: a program listed on
// the screen (with its page prompt) and into a ".BAS" file, an entry of a
// disk image listed beside the image, and tagged files converted into the
// other panel's directory.
#include <gtest/gtest.h>

#include <algorithm>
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
using Bytes = std::vector<std::uint8_t>;

// A program at $0801 from line numbers and text bytes.
Bytes program(const std::vector<std::pair<int, Bytes>>& lines) {
    Bytes out = {0x01, 0x08};
    int address = 0x0801;
    for (const auto& [number, text] : lines) {
        address += 4 + static_cast<int>(text.size()) + 1;
        out.insert(
            out.end(),
            {static_cast<std::uint8_t>(address & 0xFF), static_cast<std::uint8_t>(address >> 8),
             static_cast<std::uint8_t>(number & 0xFF), static_cast<std::uint8_t>(number >> 8)});
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    out.insert(out.end(), {0, 0});
    return out;
}

const Bytes kPrintCls = {0x99, 0x22, 0x93, 0x48, 0x49, 0x22};  // PRINT"<CLS>HI"
const Bytes kEnd = {0x80};

class BasicPetsciiSession : public vellum::testing::SessionTest {
  protected:
    void write(const std::string& name, const Bytes& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << text;
    }
    std::string file(const std::string& name) const { return read_file(work_ + "/" + name); }
    std::vector<std::string> names(const std::string& dir) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            out.push_back(e.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Runs brante on a settings block with the given options switched on.
    int run_with_options(const std::string& script, const std::vector<Option>& on,
                         const std::vector<Option>& off = {}) {
        std::vector<uint8_t> block(vellum::loader::kBlockSize);
        vellum::loader::create_block(
            std::span<uint8_t, vellum::loader::kBlockSize>(block.data(), block.size()), "vellum");
        block[vellum::loader::kStatus] = vellum::loader::kStatusRestarted;
        for (const Option option : on) {
            block[vellum::loader::kOptionTable + option_index(option)] = 1;
        }
        for (const Option option : off) {
            block[vellum::loader::kOptionTable + option_index(option)] = 0;
        }
        std::ofstream(dir_ + "/block", std::ios::binary)
            .write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(block.size()));
        return run(script, "/B 3 0", "brante", "3<>'" + dir_ + "/block'");
    }
};

TEST_F(BasicPetsciiSession, ShiftF3ListsOnTheScreen) {
    write("prog.prg", program({{10, kPrintCls}, {20, kEnd}}));
    // ".." then prog.prg; S for the screen, any key to leave.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F3\nsnap ask\ntype s\nsnap listing\n"
                  "key Enter\nsnap after\n"),
              0)
        << err_;
    const std::string ask = snapshot("ask");
    EXPECT_NE(ask.find(" DeTokenize Basic V2.0 "), std::string::npos) << ask;
    EXPECT_NE(ask.find("prog.prg selected."), std::string::npos) << ask;
    EXPECT_NE(ask.find("Where do you want to DeTokenize this file?"), std::string::npos) << ask;
    const std::string listing = snapshot("listing");
    EXPECT_NE(row_of(listing, 0).find("De-Tokenize File"), std::string::npos) << listing;
    EXPECT_EQ(row_of(listing, 1).substr(0, 13), "File:prog.prg") << listing;
    EXPECT_EQ(row_of(listing, 1).substr(62), "Load Address:$0801") << listing;
    EXPECT_EQ(row_of(listing, 2), "10 PRINT\"<CLS>HI\"") << listing;
    EXPECT_EQ(row_of(listing, 3), "20 END") << listing;
    EXPECT_NE(listing.find("Listing finished. Press any key to exit UnLister"), std::string::npos)
        << listing;
    EXPECT_EQ(snapshot("after").find("De-Tokenize File"), std::string::npos);
    EXPECT_EQ(names(work_), std::vector<std::string>{"prog.prg"});
}

TEST_F(BasicPetsciiSession, TheViewerHandsItsFileToTheListing) {
    write("prog.prg", program({{10, kPrintCls}, {20, kEnd}}));
    // F3 views the file; Alt-F2 leaves the viewer for the listing.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F3\nkey Alt-F2\nsnap ask\ntype s\n"
                  "snap listing\nkey Enter\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("ask").find(" DeTokenize Basic V2.0 "), std::string::npos)
        << snapshot("ask");
    const std::string listing = snapshot("listing");
    EXPECT_EQ(row_of(listing, 2), "10 PRINT\"<CLS>HI\"") << listing;
    EXPECT_EQ(row_of(listing, 3), "20 END") << listing;
}

TEST_F(BasicPetsciiSession, ThePagePromptWaitsAndEscEndsAtOnce) {
    std::vector<std::pair<int, Bytes>> lines;
    for (int n = 1; n <= 60; ++n) {
        lines.push_back({n, kEnd});
    }
    write("long.prg", program(lines));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F3\ntype s\nsnap page\nkey PgDn\n"
                  "snap second\nkey Esc\nsnap after\n"),
              0)
        << err_;
    const std::string page = snapshot("page");
    // 25 rows less 4: the 21st row would reach the limit.
    EXPECT_NE(page.find("Press any key to continue (ESC to cancel)"), std::string::npos) << page;
    EXPECT_EQ(row_of(page, 2), "1 END") << page;
    EXPECT_NE(page.find("20 END"), std::string::npos) << page;
    EXPECT_EQ(page.find("21 END"), std::string::npos) << page;
    // PgDn: a clear area from the top, and the next page.
    const std::string second = snapshot("second");
    EXPECT_EQ(row_of(second, 2), "21 END") << second;
    EXPECT_NE(second.find("40 END"), std::string::npos) << second;
    EXPECT_EQ(second.find("41 END"), std::string::npos) << second;
    EXPECT_NE(second.find("Press any key to continue"), std::string::npos) << second;
    // Esc at the prompt: no closing message, the panels are back.
    EXPECT_EQ(snapshot("after").find("Listing finished"), std::string::npos);
    EXPECT_EQ(snapshot("after").find("De-Tokenize File"), std::string::npos);
}

TEST_F(BasicPetsciiSession, ShiftF3ListsIntoAFileAndAsksBeforeReplacing) {
    write("prog.prg", program({{10, kPrintCls}, {20, kEnd}}));
    write("prog.BAS", std::string("the user's own"));
    // F: the name box; Enter takes the offered name; No asks the name again,
    // Esc there ends with the old file intact.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey End\nkey Shift-F3\ntype f\nsnap name\nkey Enter\n"
                  "snap exists\ntype n\nsnap again\nkey Esc\nsnap left\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("name").find(" UnList BASIC File "), std::string::npos) << snapshot("name");
    EXPECT_NE(snapshot("name").find("Enter filename for BASIC output..."), std::string::npos);
    EXPECT_NE(snapshot("name").find(shown_work() + "/prog.BAS"), std::string::npos)
        << snapshot("name");
    EXPECT_NE(snapshot("exists").find(" File Exists! "), std::string::npos);
    EXPECT_NE(snapshot("again").find(" UnList BASIC File "), std::string::npos);
    EXPECT_EQ(file("prog.BAS"), "the user's own");
    // Yes: replaced by the listing, nothing else left in the directory.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey End\nkey Shift-F3\ntype f\nkey Enter\ntype y\n"
                  "snap done\n"),
              0)
        << err_;
    EXPECT_EQ(file("prog.BAS"), "10 PRINT\"<CLS>HI\"\n20 END\n");  // option 103: Unix
    EXPECT_EQ(names(work_), (std::vector<std::string>{"prog.BAS", "prog.prg"}));
    // The panel lists the new file.
    EXPECT_NE(snapshot("done").find("prog     BAS"), std::string::npos) << snapshot("done");
}

TEST_F(BasicPetsciiSession, ShiftF3OnADiskEntryWritesBesideTheImage) {
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    write("prog.prg", program({{10, kPrintCls}, {20, kEnd}}));
    const std::string make = "cd '" + work_ +
                             "' && timeout 20 cc1541 -q -n disk -i id -f hello -w prog.prg "
                             "game.d64 >/dev/null 2>&1 && rm prog.prg";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // ".." then game.d64: open it, the first file, list it into a file.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Home\nkey Down\nkey Shift-F3\n"
                  "type f\nsnap name\nkey Enter\nsnap done\n"),
              0)
        << err_;
    const std::vector<std::string> all = names(work_);
    ASSERT_EQ(all.size(), 2u) << snapshot("name");
    const std::string made = all[0] == "game.d64" ? all[1] : all[0];
    EXPECT_EQ(fs::path(made).extension(), ".BAS");
    EXPECT_EQ(made.substr(0, 5) == "hello" || made.substr(0, 5) == "HELLO", true) << made;
    EXPECT_EQ(file(made), "10 PRINT\"<CLS>HI\"\n20 END\n");
}

TEST_F(BasicPetsciiSession, ShiftF9ConvertsTaggedFilesIntoTheOtherPanel) {
    fs::create_directory(work_ + "/out");
    write("a.seq", Bytes{0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x0D, 0xC8, 0xC9, 0x0D});
    write("b.txt", std::string("one\r\ntwo\nthree\r"));
    write("c.txt", std::string("left alone"));
    write("out/a.DOS", std::string("old"));
    // Sorted: "..", out, a.seq, b.txt, c.txt. The right panel goes into out;
    // a.seq and b.txt are tagged on the left. Auto-convert filenames is on:
    // no name boxes; a.DOS exists and is replaced (Yes).
    const std::string script =
        "key Ctrl-Y\nkey Tab\nkey Home\nkey Down\nkey Enter\nkey Tab\n"
        "key Home\nkey Down\nkey Down\nkey Ins\nkey Ins\n"
        "key Shift-F9\nsnap dialog\nkey Enter\nsnap exists\ntype y\nsnap after\n";
    ASSERT_EQ(run_with_options(script, {Option::AutoConvertNames}), 0) << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_NE(dialog.find(" Convert PETASCII to ASCII "), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("2 files selected."), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("What was the source text format?"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("5 - Unicode format (double byte)"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("[x] Auto-convert filenames"), std::string::npos) << dialog;
    EXPECT_NE(snapshot("exists").find(" File Exists! "), std::string::npos) << snapshot("exists");
    EXPECT_EQ(read_file(work_ + "/out/a.DOS"), "hello\nHI\n");  // option 103: Unix
    EXPECT_EQ(read_file(work_ + "/out/b.DOS"), "one\ntwo\nthree\n");
    EXPECT_EQ(names(work_ + "/out"), (std::vector<std::string>{"a.DOS", "b.DOS"}));
    EXPECT_EQ(names(work_), (std::vector<std::string>{"a.seq", "b.txt", "c.txt", "out"}));
    // The tags went with the conversion; the right panel lists the results.
    const std::string after = snapshot("after");
    EXPECT_EQ(after.find("bytes in"), std::string::npos) << after;
    EXPECT_NE(after.find("b        DOS"), std::string::npos) << after;
}

TEST_F(BasicPetsciiSession, ShiftF9AsksTheNameAndMakesUniqueNames) {
    write("a.txt", std::string("plain text"));
    write("a.DOS", std::string("old"));
    // One panel directory for both; the cursor file alone; style 2 by its
    // key closes the dialog; the name box offers the path; the existing name
    // gets a unique one (option 29). The name is asked only while names are
    // not converted automatically (option 14, on by default).
    const std::string script =
        "key Ctrl-Y\nkey Home\nkey End\nkey Shift-F9\nkey 2\nsnap name\nkey Enter\nsnap after\n";
    ASSERT_EQ(run_with_options(script, {Option::UniqueNames}, {Option::AutoConvertNames}), 0)
        << err_;
    const std::string name = snapshot("name");
    EXPECT_NE(name.find(" Convert PETASCII "), std::string::npos) << name;
    EXPECT_NE(name.find("Select PETASCII conversion filename..."), std::string::npos) << name;
    EXPECT_NE(name.find(shown_work() + "/a.DOS"), std::string::npos) << name;
    const std::vector<std::string> all = names(work_);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(file("a.DOS"), "old");
    std::string made;
    for (const std::string& n : all) {
        if (n != "a.DOS" && n != "a.txt") {
            made = n;
        }
    }
    EXPECT_EQ(made.size(), std::string("aXYZ.DOS").size()) << made;
    EXPECT_EQ(made.substr(0, 1), "a");
    EXPECT_EQ(fs::path(made).extension(), ".DOS");
    EXPECT_EQ(file(made), "plain text");
}

TEST_F(BasicPetsciiSession, ShiftF9ConvertsATaggedDiskEntry) {
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    write("t.seq", Bytes{0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x0D, 0xD7, 0x4F, 0x52, 0x4C, 0x44});
    const std::string make = "cd '" + work_ +
                             "' && timeout 20 cc1541 -q -n disk -i id -f text -w t.seq -f other "
                             "-w t.seq game.d64 >/dev/null 2>&1 && rm t.seq";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Open game.d64 on the left, tag its first file; the right panel shows
    // the work directory. Enter takes the detected style, Enter the name.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Home\nkey Down\nkey Ins\n"
                  "key Shift-F9\nsnap dialog\nkey Enter\nkey Enter\nsnap after\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("dialog").find("selected."), std::string::npos) << snapshot("dialog");
    const std::vector<std::string> all = names(work_);
    ASSERT_EQ(all.size(), 2u) << snapshot("after");
    const std::string made = all[0] == "game.d64" ? all[1] : all[0];
    EXPECT_EQ(fs::path(made).extension(), ".DOS");
    EXPECT_TRUE(made.substr(0, 4) == "text" || made.substr(0, 4) == "TEXT") << made;
    EXPECT_EQ(file(made), "hello\nWorld");
}

TEST_F(BasicPetsciiSession, ShiftF9OnTaggedDirectoriesOnlySaysSo) {
    fs::create_directory(work_ + "/sub");
    write("a.txt", std::string("x"));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Ins\nkey Shift-F9\nsnap told\nkey Enter\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("told").find("Cannot convert directories!"), std::string::npos)
        << snapshot("told");
    EXPECT_EQ(names(work_), (std::vector<std::string>{"a.txt", "sub"}));
}

}  // namespace
