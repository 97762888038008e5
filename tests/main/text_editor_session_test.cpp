// The text editor and the file information box through vellum in script
// mode: F4, typing and the " Save Changes " answers, a save that fails,
// line-end round trips, Ctrl-F4 on the extension file, and Ctrl-N on host
// files, images, an MP3 and a container entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/main/session_fixture.h"

namespace {

using vellum::testing::read_file;

class TextEditorSession : public vellum::testing::SessionTest {
  protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string at(const std::string& name) const { return work_ + "/" + name; }
    bool contains(const std::string& label, const std::string& text) const {
        return snapshot(label).find(text) != std::string::npos;
    }
};

constexpr const char* kNote = "line one\r\nline two\r\n";
// "..", note.txt: the editor opened on it, X typed.
constexpr const char* kOpenAndType = "key Ctrl-Y\nkey Home\nkey Down\nkey F4\ntype X\n";

TEST_F(TextEditorSession, F10AsksToSaveChanges) {
    write("note.txt", kNote);
    // No: left without saving.
    ASSERT_EQ(
        run(std::string(kOpenAndType) + "snap typed\nkey F10\nsnap asked\nkey N\nsnap left\n"), 0)
        << err_;
    EXPECT_TRUE(contains("typed", "Xline one")) << snapshot("typed");
    EXPECT_TRUE(contains("asked", "Save Changes")) << snapshot("asked");
    EXPECT_TRUE(contains("asked", "(in default DOS Text format)")) << snapshot("asked");
    EXPECT_FALSE(contains("left", "Edit File"));
    EXPECT_EQ(read_file(at("note.txt")), kNote);
    // Esc: the editor stays and nothing is written.
    ASSERT_EQ(run(std::string(kOpenAndType) + "key F10\nkey Esc\nsnap stayed\n"), 0) << err_;
    EXPECT_TRUE(contains("stayed", "Edit File"));
    EXPECT_TRUE(contains("stayed", "Xline one"));
    EXPECT_EQ(read_file(at("note.txt")), kNote);
    // Yes: saved in the file's own line ends.
    ASSERT_EQ(run(std::string(kOpenAndType) + "key F10\nkey Y\nsnap saved\n"), 0) << err_;
    EXPECT_FALSE(contains("saved", "Edit File"));
    EXPECT_EQ(read_file(at("note.txt")), "Xline one\r\nline two\r\n");
}

TEST_F(TextEditorSession, AFailedSaveKeepsTheFileAndTheEditor) {
    write("note.txt", kNote);
    ASSERT_EQ(chmod(at("note.txt").c_str(), 0444), 0);
    ASSERT_EQ(run(std::string(kOpenAndType) + "key F10\nkey Y\nsnap failed\nkey Enter\n"
                                              "snap after\n"),
              0)
        << err_;
    EXPECT_TRUE(contains("failed", "Can't open/create file for save...")) << snapshot("failed");
    EXPECT_TRUE(contains("after", "Edit File"));
    EXPECT_TRUE(contains("after", "Xline one"));
    EXPECT_EQ(read_file(at("note.txt")), kNote);
}

TEST_F(TextEditorSession, DosAndUnixFilesRoundTripByteIdentical) {
    const std::string dos = "one\r\n\r\n  two\tthree\r\n";
    const std::string unix_text = "alpha\nbeta\n\ngamma\n";
    write("dos.txt", dos);
    write("unix.txt", unix_text);
    // "..", dos.txt, unix.txt. A change typed and taken back, then saved.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F4\ntype Q\nkey Backspace\nkey F10\n"
                  "key Y\n"),
              0)
        << err_;
    EXPECT_EQ(read_file(at("dos.txt")), "one\r\n\r\n  two   three\r\n");  // tabs become blanks
    // Save File with the Unix choice.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Down\nkey F4\nkey F4\nkey Tab\nkey Right\n"
                  "key Right\nkey Space\nkey Enter\nkey F10\n"),
              0)
        << err_;
    EXPECT_EQ(read_file(at("unix.txt")), unix_text);
}

TEST_F(TextEditorSession, CtrlF4EditsTheExtensionFile) {
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-F4\nsnap ext\ntype *.txt  @EDIT\nkey F10\nkey Y\n"), 0)
        << err_;
    EXPECT_TRUE(contains("ext", "Edit EXTension File")) << snapshot("ext");
    EXPECT_EQ(read_file(dir_ + "/home/VELLUM.EXT"), "*.txt  @EDIT\r\n");
}

TEST_F(TextEditorSession, CtrlNDescribesFilesImagesAndEntries) {
    write("a.txt", std::string(255, 'a'));
    std::string mp3("\xFF\xFB\x90\x64", 4);
    mp3 += std::string(200, '\0');
    std::string tag = "TAG" + std::string("Song");
    tag.resize(125, '\0');
    tag += std::string("\0\x05\x11", 3);
    write("b.mp3", mp3 + tag);
    const bool cc1541 = std::system("command -v cc1541 >/dev/null 2>&1") == 0;
    if (cc1541) {
        write("p.prg", std::string("\x01\x08", 2) + "hello");
        ASSERT_EQ(std::system(("cd '" + work_ +
                               "' && cc1541 -q -m -f HELLO -w p.prg c.d64 "
                               ">/dev/null 2>&1")
                                  .c_str()),
                  0);
    }
    // "..", a.txt, b.mp3, then c.d64 and p.prg when made.
    std::string script =
        "key Ctrl-Y\nkey Home\nkey Down\nkey Ctrl-N\nsnap text\nkey Esc\nkey Down\nkey Ctrl-N\n"
        "snap mp3\nkey Esc\n";
    if (cc1541) {
        script +=
            "key Down\nkey Ctrl-N\nsnap image\nkey Esc\nkey Enter\nkey Down\nkey Ctrl-N\n"
            "snap entry\nkey Esc\n";
    }
    ASSERT_EQ(run(script), 0) << err_;
    EXPECT_TRUE(contains("text", "File Information")) << snapshot("text");
    EXPECT_TRUE(contains("text", "Type: DOS binary file"));
    EXPECT_TRUE(contains("text", "Size: 255 bytes (2 disk blocks)"));
    EXPECT_TRUE(contains("mp3", "Type: MPEG1 file, Layer 3 encoding")) << snapshot("mp3");
    EXPECT_TRUE(contains("mp3", "Title: Song"));
    EXPECT_TRUE(contains("mp3", "Track#: 5"));
    EXPECT_TRUE(contains("mp3", "Genre: Rock"));
    if (!cc1541) {
        GTEST_SKIP() << "cc1541 missing: images not described";
    }
    EXPECT_TRUE(contains("image", "D64: normal/35 tracks")) << snapshot("image");
    EXPECT_TRUE(contains("entry", "Type: PRG")) << snapshot("entry");
    EXPECT_TRUE(contains("entry", "Size: 7 bytes (1 disk block)"));
    EXPECT_TRUE(contains("entry", "Load: $0801"));
}

}  // namespace

// Alt-F11 opens the Editors/Viewers options over the editor; Alt-F12 on a
// help source shows it as the page it compiles to, numbered by its name.
TEST_F(TextEditorSession, AltF11ConfiguresAndAltF12PreviewsAHelpSource) {
    write("T019_003.TOP", "<title>\nPreview title\n<fkey>\nF9\n<bodystart>\nHello preview\n");
    const std::string open = "key Ctrl-Y\nkey Home\nkey Down\nkey F4\n";
    ASSERT_EQ(run(open + "key Alt-F11\nsnap config\nkey Esc\nsnap back\n"), 0) << err_;
    EXPECT_TRUE(contains("config", " Editor Config ")) << snapshot("config");
    EXPECT_FALSE(contains("back", " Editor Config ")) << snapshot("back");
    EXPECT_TRUE(contains("back", "Edit File")) << snapshot("back");
    ASSERT_EQ(run(open + "key Alt-F12\nsnap preview\n"), 0) << err_;
    EXPECT_TRUE(contains("preview", "Help Preview")) << snapshot("preview");
    EXPECT_TRUE(contains("preview", "Preview title (19/3)")) << snapshot("preview");
}

// Ctrl-N on the first entry inside each kind of container names the
// container's kind; each container (a ZipCode set: its first file) comes
// first in the work directory.
TEST_F(TextEditorSession, CtrlNOnAnEntryNamesItsContainer) {
    struct Case {
        const char* file;
        const char* make;  // run in the work directory, after hello.prg is written
        const char* in;
    };
    const std::string cli = "'" VELLUM_BIN_DIR "/container_cli' ";
    const std::string t64 = cli + "c.t64 create t64 && " + cli + "c.t64 add hello.prg";
    const std::string ark = cli + "c.ark add PRG HELLO hello.prg";
    const Case cases[] = {
        {"c.d81", "cc1541 -q -f HELLO -w hello.prg c.d81", "In: D81 (1581) disk image"},
        {"hello.p00", "cbmconvert -P hello.prg", "In: PC64 P/S/R/Uxx file"},
        {"c.lnx", "cbmconvert -L c.lnx hello.prg", "In: LyNX file"},
        {"c.t64", t64.c_str(), "In: T64 (C64s) tape file"},
        {"c.ark", ark.c_str(), "In: ARKive file"},
        {"1!c", "cc1541 -q -f HELLO -w hello.prg d.d64 && disk2zip -i 6162 d.d64 c && rm d.d64",
         "In: 4/5-pack ZipCode file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(work_);
        std::filesystem::create_directory(work_);
        write("hello.prg", std::string("\x01\x08", 2) + "hello");
        if (std::system(("cd '" + work_ + "' && " + c.make + " >/dev/null 2>&1").c_str()) != 0) {
            ADD_FAILURE() << "could not make " << c.file << " (oracle missing?)";
            continue;
        }
        std::filesystem::remove(work_ + "/hello.prg");
        ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Down\nkey Ctrl-N\nsnap e\n"),
                  0)
            << err_;
        EXPECT_TRUE(contains("e", "Type: PRG")) << snapshot("e");
        EXPECT_TRUE(contains("e", "Size: 7 bytes (1 disk block)")) << snapshot("e");
        EXPECT_TRUE(contains("e", c.in)) << snapshot("e");
    }
}
