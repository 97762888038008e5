// Host names typed in dialogs keep every character as the UTF-8 it was typed
// in, characters CP437 lacks too (shown as the small square, one cell each, as the panels show
// them); C64 names inside containers keep their typed-name conversion. Through vellum in script
// mode, whose "type" lines send UTF-8 as a terminal does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/container_type.h"
#include "tests/formats/disk_fixture.h"
#include "tests/main/session_fixture.h"

namespace {

namespace fm = vellum::formats;
namespace fs = std::filesystem;

// Where the first directory entry's name lies in a D64.
constexpr std::size_t kD64FirstName = 0x16600 + 5;

class HostNamesSession : public vellum::testing::SessionTest {
  protected:
    std::string at(const std::string& name) const { return work_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(at(name), std::ios::binary) << bytes;
    }
    std::string file(const std::string& name) const { return vellum::testing::read_file(at(name)); }
    // The work directory's names.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& e : fs::directory_iterator(work_)) {
            all.push_back(e.path().filename().string());
        }
        std::sort(all.begin(), all.end());
        return all;
    }
};

TEST_F(HostNamesSession, RenameOnTheHostStoresTheTypedUtf8) {
    write("a.txt", "A");
    const std::string typed = "z\u00e9ro \u263a \u20ac.p00";
    ASSERT_EQ(run("key Esc\nkey End\nkey Shift-F6\ntype " + typed + "\nsnap typed\nkey Enter\n"), 0)
        << err_;
    EXPECT_EQ(names(), std::vector<std::string>{typed});
    EXPECT_EQ(file(typed), "A");
    // One cell a character: the smiley is a CP437 glyph, the euro sign is not.
    EXPECT_NE(snapshot("typed").find("z\u00e9ro \u263a \u25a0.p00"), std::string::npos)
        << snapshot("typed");
}

TEST_F(HostNamesSession, RenameEditsAUtf8NameByCharacter) {
    write("caf\u00e9.txt", "C");
    // Home, past "caf\u00e9", the e acute erased and l with stroke typed; the
    // extension "txt" replaced.
    ASSERT_EQ(run("key Esc\nkey End\nkey Shift-F6\nkey Home\nkey Right\nkey Right\nkey Right\n"
                  "key Right\nkey Backspace\ntype \u0142\nkey End\nkey Backspace\nkey Backspace\n"
                  "key Backspace\ntype md\nkey Enter\n"),
              0)
        << err_;
    EXPECT_EQ(names(), std::vector<std::string>{"caf\u0142.md"});
}

TEST_F(HostNamesSession, RenameOfANameTakenUnchangedLeavesIt) {
    // Not UTF-8, and the longest name a directory takes: the bytes stay as
    // they are when the name is not edited.
    for (const std::string& odd : {std::string("odd\xff.txt"), std::string(251, 'L') + ".prg"}) {
        SCOPED_TRACE(odd.size());
        fs::remove_all(work_);
        fs::create_directories(work_);
        write(odd, "O");
        ASSERT_EQ(run("key Esc\nkey End\nkey Shift-F6\nkey Enter\n"), 0) << err_;
        EXPECT_EQ(names(), std::vector<std::string>{odd});
    }
}

// F5 into a directory whose path is longer than a classic field: the file
// lands there, under its own name.
TEST_F(HostNamesSession, CopyIntoADeepDirectoryKeepsTheWholePath) {
    const std::string a(100, 'a'), b(100, 'b'), c(100, 'c');
    fs::create_directories(at(a + "/" + b + "/" + c));
    write("f.prg", "F");
    ASSERT_EQ(run("key Esc\nkey Tab\ntype cd " + a + "\nkey Enter\ntype cd " + b +
                  "\nkey Enter\ntype cd " + c +
                  "\nkey Enter\nkey Tab\nkey End\nkey F5\n"
                  "key Enter\n"),
              0)
        << err_;
    EXPECT_EQ(file(a + "/" + b + "/" + c + "/f.prg"), "F");
    // Nothing beside the directory it went into.
    EXPECT_EQ(std::distance(fs::directory_iterator(at(a + "/" + b)), fs::directory_iterator{}), 1);
}

TEST_F(HostNamesSession, MakeDirectoryOnTheHostStoresTheTypedUtf8) {
    const std::string typed = "\u65e5\u672c \u0142";
    ASSERT_EQ(run("key Esc\nkey F7\ntype " + typed + "\nsnap typed\nkey Enter\n"), 0) << err_;
    EXPECT_TRUE(fs::is_directory(at(typed))) << snapshot("typed");
    EXPECT_NE(snapshot("typed").find("\u25a0\u25a0 \u25a0"), std::string::npos)
        << snapshot("typed");
}

TEST_F(HostNamesSession, MoveToATypedNameAndCopyIntoAUtf8DirectoryKeepTheUtf8) {
    write("a.txt", "A");
    const std::string moved = "\u00fcber \u20ac.txt";
    // F6 to a bare name renames in place.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F6\ntype " + moved + "\nkey Enter\n"), 0)
        << err_;
    EXPECT_EQ(names(), std::vector<std::string>{moved});
    // F5 into a directory named with characters CP437 lacks, the path offered
    // as it is and the name typed after it.
    const std::string directory = "\u65e5\u672c";
    fs::create_directory(at(directory));
    ASSERT_EQ(run("key Ctrl-Y\nkey End\nkey F5\nkey End\ntype /" + directory + "\nsnap typed\n" +
                  "key Enter\n"),
              0)
        << err_;
    EXPECT_EQ(file(directory + "/" + moved), "A") << snapshot("typed");
}

// Find File takes its patterns as typed, "?" standing for one character of
// a UTF-8 name.
TEST_F(HostNamesSession, FindFileMatchesUtf8NamesByCharacter) {
    for (const char* name :
         {"caf\u00e9.txt", "cafe.txt", "caff\u00e9.txt", "\u65e5\u672c.txt", "other.txt"}) {
        write(name, "x");
    }
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Alt-F7\ntype caf?.txt \u65e5*.*\nkey Enter\nsnap list\nkey Esc\n",
            "/q", "vellum", "", "80x40"),
        0)
        << err_;
    const std::string list = snapshot("list");
    EXPECT_NE(list.find("/w/caf\u00e9.txt"), std::string::npos) << list;
    EXPECT_NE(list.find("/w/cafe.txt"), std::string::npos) << list;
    EXPECT_NE(list.find("/w/\u25a0\u25a0.txt"), std::string::npos) << list;
    EXPECT_EQ(list.find("/w/caff"), std::string::npos) << list;
    EXPECT_EQ(list.find("/w/other"), std::string::npos) << list;
}

TEST_F(HostNamesSession, RenameInADiskImageStillStoresPetscii) {
    fm::test::DiskBuilder b(fm::kContainerD64);
    b.add_file("OLD", 0x82, fm::test::pattern_bytes(300, 1));
    const std::vector<std::uint8_t> bytes = b.bytes();
    write("t.d64", std::string(bytes.begin(), bytes.end()));
    // "Ab" swaps its case; the euro sign has no C64 form and goes in as "?".
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Home\nkey Down\n"
                  "key Shift-F6\ntype Ab\u20ac\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    EXPECT_EQ(file("t.d64").substr(kD64FirstName, 16),
              "\xC1"
              "B?" +
                  std::string(13, '\xA0'));
}

// F11 on a host file: " Convert Files " says what keeping the DOS case does,
// the new image's name keeps what was typed, and the C64 name inside it is
// what the note said ("One": shifted O, plain N and E).
TEST_F(HostNamesSession, ConvertFilesTellsTheCaseAndTheImageNameKeepsItsUtf8) {
    write("One.prg", "\x01\x08hello");
    // "..", One.prg; Tab to the switches, auto-convert off, keep case on.
    ASSERT_EQ(run("key Ctrl-Y\nkey End\nkey F11\nsnap plain\nkey Tab\nkey Down\nkey Space\n"
                  "key Down\nkey Space\nsnap ticked\nkey 1\ntype d\u00efsk\u20ac\nsnap name\n"
                  "key Enter\n"),
              0)
        << err_;
    const std::string plain = snapshot("plain");
    EXPECT_NE(plain.find("( ) 6 - LNX (LyNX)        DOS names go in upper case: \u2502"),
              std::string::npos)
        << plain;
    EXPECT_NE(plain.find("( ) 7 - ARK (ARKive)      one, ONE -> plain letters   \u2502"),
              std::string::npos)
        << plain;
    const std::string ticked = snapshot("ticked");
    EXPECT_NE(ticked.find("[x] Keep DOS filename case"), std::string::npos) << ticked;
    EXPECT_NE(ticked.find("( ) 6 - LNX (LyNX)        DOS names keep their case:  \u2502"),
              std::string::npos)
        << ticked;
    EXPECT_NE(ticked.find("( ) 7 - ARK (ARKive)      one -> plain letters        \u2502"),
              std::string::npos)
        << ticked;
    EXPECT_NE(ticked.find("( ) 8 - D71 (1571)        ONE -> shifted letters      \u2502"),
              std::string::npos)
        << ticked;
    EXPECT_NE(snapshot("name").find("d\u00efsk\u25a0"), std::string::npos) << snapshot("name");
    const std::string image = "d\u00efsk\u20ac.d64";
    ASSERT_TRUE(fs::exists(at(image))) << snapshot("name");
    EXPECT_EQ(file(image).substr(kD64FirstName, 16), "\xCFNE" + std::string(13, '\xA0'));
}

}  // namespace
