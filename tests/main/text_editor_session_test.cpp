// The text editor and the file information box through vellum in script
// mode: F4, typing and the " Save Changes " answers, a save that fails,
// line-end round trips, Ctrl-F4 on the extension file, and Ctrl-N on host
// files, images, an MP3 and a container entry.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/cbm_layout.h"
#include "formats/geos_info.h"
#include "tests/formats/archive_builders.h"
#include "tests/formats/disk_fixture.h"
#include "tests/main/session_fixture.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::read_file;
namespace ft = vellum::formats::test;

class TextEditorSession : public vellum::testing::SessionTest {
  protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string at(const std::string& name) const { return work_ + "/" + name; }
    bool contains(const std::string& label, const std::string& text) const {
        return snapshot(label).find(text) != std::string::npos;
    }
    // The first line of `snap` that holds `text`; "" when none.
    static std::string line_with(const std::string& snap, const std::string& text) {
        const std::size_t at = snap.find(text);
        if (at == std::string::npos) {
            return "";
        }
        const std::size_t from = snap.rfind('\n', at);
        const std::size_t begin = from == std::string::npos ? 0 : from + 1;
        return snap.substr(begin, snap.find('\n', at) - begin);
    }
};

constexpr const char* kNote = "line one\r\nline two\r\n";
// "..", note.txt: the editor opened on it, X typed.
constexpr const char* kOpenAndType = "key Ctrl-Y\nkey Home\nkey Down\nkey F4\ntype X\n";

// Search and replace take any character as typed: in a UTF-8 file a
// character CP437 lacks is found and written as its UTF-8 bytes.
TEST_F(TextEditorSession, SearchAndReplaceTakeCharactersCp437Lacks) {
    const std::string open = "key Ctrl-Y\nkey Home\nkey Down\nkey F4\n";
    write("a.txt", "a?b 5\u20ac x\n");
    ASSERT_EQ(run(open + "key F5\ntype \u20ac\nkey Enter\ntype X\nkey F10\nkey Y\n"), 0) << err_;
    EXPECT_EQ(vellum::testing::read_file(at("a.txt")), "a?b 5X\u20ac x\n");
    write("a.txt", "5 EUR\n");
    ASSERT_EQ(run(open + "key F6\ntype EUR\nkey Tab\ntype \u20ac\nkey Enter\nkey Y\nkey Enter\n"
                         "key F10\nkey Y\n"),
              0)
        << err_;
    EXPECT_EQ(vellum::testing::read_file(at("a.txt")), "5 \u20ac\n");
}

// The clipboard knows which kind of buffer its text came from: pasted into
// the other kind, the characters stay the same characters.
TEST_F(TextEditorSession, ClipboardTextKeepsItsCharactersAcrossKinds) {
    const std::string open_a = "key Ctrl-Y\nkey Home\nkey Down\nkey F4\n";
    const std::string into_b = "key Esc\nkey Down\nkey F4\nkey End\nkey Grey*\nkey F10\nkey Y\n";
    // UTF-8 into a byte-mode (CP437) file: e acute becomes its CP437 byte.
    write("a.txt", "caf\u00e9\n");
    write("b.txt", "caf\xe9 latin1\n");
    ASSERT_EQ(run(open_a + "key Right\nkey Right\nkey Right\nkey F7\nkey End\nkey F8\nkey Grey+\n" +
                  into_b),
              0)
        << err_;
    EXPECT_EQ(vellum::testing::read_file(at("b.txt")), "caf\xe9 latin1\x82\n");
    // Byte-mode into UTF-8: the CP437 characters as UTF-8.
    write("a.txt", "\xc3\xa9 x \xe9\n");
    write("b.txt", "utf8 \u00fc\n");
    ASSERT_EQ(run(open_a + "key F7\nkey Right\nkey Right\nkey F8\nkey Grey+\n" + into_b), 0)
        << err_;
    EXPECT_EQ(vellum::testing::read_file(at("b.txt")), "utf8 \u00fc\u251c\u2310\n");
}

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

// A disk that fills during the save: the file size limit stands in for it
// (the write past it fails). The old file stays whole, no temporary file is
// left, and the editor stays open with the change.
TEST_F(TextEditorSession, SaveOnAFullDiskKeepsTheOldFileAndTheEditor) {
    std::string text;
    for (int i = 0; i < 800; ++i) {
        text += std::string(70, static_cast<char>('a' + i % 26)) + "\r\n";
    }
    write("note.txt", text);
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    struct rlimit limit = old_limit;
    limit.rlim_cur = 40000;  // above the snapshots, below the 57,600-byte text
    const sighandler_t old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int status =
        run(std::string(kOpenAndType) + "key F10\nkey Y\nsnap failed\nkey Enter\nsnap after\n");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_EQ(status, 0) << err_;
    EXPECT_TRUE(contains("failed", "Can't save file because an I/O error has occurred."))
        << snapshot("failed");
    EXPECT_TRUE(contains("after", "Edit File")) << snapshot("after");
    EXPECT_TRUE(contains("after", "Xaaaa")) << snapshot("after");
    EXPECT_EQ(read_file(at("note.txt")), text);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"note.txt"});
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

// A hex dump of 4096 bytes copied in the hex editor is larger than what a
// 50,400-byte text leaves free: the paste is refused whole, the text and the
// free count stay, and leaving asks nothing.
TEST_F(TextEditorSession, HexDumpLargerThanTheFreeBufferIsRefusedWhole) {
    std::string bytes(4096, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    write("bytes.bin", bytes);
    std::string text;
    for (int i = 0; i < 700; ++i) {
        text += std::string(68, static_cast<char>('a' + i % 26)) + "\r\n";
    }
    write("note.txt", text);
    // "..", bytes.bin, note.txt.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Alt-F4\nkey F7\nkey End\nkey End\n"
                  "key F8\nsnap tagged\nkey Grey+\nkey F10\nkey Down\nkey F4\nsnap before\n"
                  "key Grey*\nsnap asked\nkey Enter\nsnap refused\nkey Enter\nsnap after\n"
                  "key F10\nsnap left\n"),
              0)
        << err_;
    EXPECT_TRUE(contains("tagged", "Tag:4096")) << snapshot("tagged");
    EXPECT_TRUE(contains("asked", "Clipboard data is in HEX format.")) << snapshot("asked");
    EXPECT_TRUE(contains("asked", "Start address (in hex):$ 0")) << snapshot("asked");
    EXPECT_TRUE(contains("refused", "Main editing buffer is full.")) << snapshot("refused");
    const std::string before = snapshot("before");
    const std::string after = snapshot("after");
    ASSERT_TRUE(contains("before", "Edit File")) << before;
    // The status rows (free count, modified mark, position) and the text.
    EXPECT_EQ(row_of(after, 1), row_of(before, 1));
    EXPECT_EQ(row_of(after, 2), row_of(before, 2));
    EXPECT_EQ(row_of(after, 3), row_of(before, 3));
    EXPECT_EQ(row_of(before, 3).find("aaaa"), 0u) << before;
    EXPECT_FALSE(contains("left", "Save Changes")) << snapshot("left");
    EXPECT_FALSE(contains("left", "Edit File")) << snapshot("left");
    EXPECT_EQ(read_file(at("note.txt")), text);
}

// Esc read while " Editor Loading... " works ends the editor before the
// file is shown: a 1500-character line would otherwise bring up its
// truncation message and the editor.
TEST_F(TextEditorSession, EscWhileLoadingEndsTheEditor) {
    const std::string text = std::string(1500, 'x') + "\r\n";
    write("long.txt", text);
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F4\nkey Esc\nsnap after\n"), 0) << err_;
    EXPECT_FALSE(contains("after", "Edit File")) << snapshot("after");
    EXPECT_FALSE(contains("after", "truncated")) << snapshot("after");
    EXPECT_TRUE(contains("after", "long.txt")) << snapshot("after");
    // Without the Esc the same file loads and says its line was cut.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F4\nsnap loaded\n"), 0) << err_;
    EXPECT_TRUE(contains("loaded", "Long lines in this file have been truncated."))
        << snapshot("loaded");
    EXPECT_EQ(read_file(at("long.txt")), text);
}

TEST_F(TextEditorSession, CtrlF4EditsTheExtensionFile) {
    ASSERT_EQ(run("key Ctrl-Y\nkey Ctrl-F4\nsnap ext\ntype *.txt  @EDIT\nkey F10\nkey Y\n"), 0)
        << err_;
    EXPECT_TRUE(contains("ext", "Edit EXTension File")) << snapshot("ext");
    // New text: option 103, Unix on Linux.
    EXPECT_EQ(read_file(dir_ + "/home/VELLUM.EXT"), "*.txt  @EDIT\n");
}

TEST_F(TextEditorSession, CtrlNDescribesFilesImagesAndEntries) {
    write("a.txt", std::string(255, 'a'));
    std::string mp3("\xFF\xFB\x90\x64", 4);
    mp3 += std::string(200, '\0');
    std::string tag = "TAG" + std::string("Song");
    tag.resize(125, '\0');
    tag += std::string("\0\x05\x11", 3);
    write("b.mp3", mp3 + tag);
    const bool cc1541 = vellum::testing::have_tool("cc1541");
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

// Ctrl-N on each disk image kind built from its layout: the kind and its
// format line.
TEST_F(TextEditorSession, CtrlNDescribesEachImageKind) {
    namespace fmt = vellum::formats;
    struct Case {
        const char* file;
        std::uint8_t type;
        bool forty;
        std::uint8_t dos;
        bool errors;
        const char* kind;
        const char* line;
    };
    const Case cases[] = {
        {"a.d64", fmt::kContainerD64, false, 0, false, "D64 (1541) disk image",
         "D64: normal/35 tracks"},
        {"b.d64", fmt::kContainerD64, true, fmt::kDolphinDos, false, "D64 (1541) disk image",
         "D64: Dolphin DOS/40 tracks"},
        {"c.d64", fmt::kContainerD64, false, 0, true, "D64 (1541) disk image",
         "D64: normal/35 tracks/error info"},
        {"d.d71", fmt::kContainerD71, false, 0, false, "D71 (1571) disk image",
         "D71: Normal/70 tracks"},
        {"e.d80", fmt::kContainerD80, false, 0, false, "D80 (8050) disk image",
         "D80: Normal/77 tracks"},
        {"f.d81", fmt::kContainerD81, false, 0, false, "D81 (1581) disk image",
         "D81: Normal/80 tracks"},
        {"g.d82", fmt::kContainerD82, false, 0, false, "D82 (8250) disk image",
         "D82: Normal/154 tracks"},
    };
    std::string script = "key Ctrl-Y\nkey Home\n";
    for (const Case& c : cases) {
        ft::DiskBuilder disk(c.type, c.forty, c.dos);
        disk.add_file("HELLO", 0x82, {0x01, 0x08, 'h', 'i'});
        std::string bytes(disk.bytes().begin(), disk.bytes().end());
        if (c.errors) {
            bytes += std::string(683, '\x01');
        }
        write(c.file, bytes);
        script += std::string("key Down\nkey Ctrl-N\nsnap ") + c.file + "\nkey Esc\n";
    }
    ASSERT_EQ(run(script), 0) << err_;
    for (const Case& c : cases) {
        const std::string snap = snapshot(c.file);
        EXPECT_TRUE(contains(c.file, "Name: " + shown_work() + "/" + c.file)) << snap;
        EXPECT_TRUE(contains(c.file, std::string("Type: ") + c.kind)) << snap;
        EXPECT_TRUE(contains(c.file, c.line)) << snap;
        EXPECT_TRUE(contains(c.file, "Attr: ")) << snap;
    }
}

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
    // A UTF-8 source writes its markup as a division sign: the preview
    // shows the page it compiles to, not the sign; one before a digit stays.
    write("T019_003.TOP",
          "<title>\nPreview title\n<bodystart>\nplain \u00f7Bbold\u00f7B word, 6\u00f73\n");
    ASSERT_EQ(run(open + "key Alt-F12\nsnap utf8\n"), 0) << err_;
    EXPECT_TRUE(contains("utf8", "plain bold word, 6\u00f73")) << snapshot("utf8");
}

// Ctrl-N on the first entry inside each kind of container names the
// container's kind; each container (a ZipCode set: its first file) comes
// first in the work directory. The oracle tools make the images, tapes and
// LNX/PC64 files; the other archive kinds are built from their layouts.
TEST_F(TextEditorSession, CtrlNOnAnEntryNamesItsContainer) {
    struct Case {
        std::string file;
        std::string make;  // run in the work directory, after hello.prg is written
        ft::Bytes bytes;   // or the container itself
        std::string in;
        std::string size = "Size: 7 bytes (1 disk block)";
        bool load = true;  // the bytes can be read: "Load: $0801"
    };
    const std::string cli = "'" VELLUM_BIN_DIR "/vellum-cli' ";
    const ft::Bytes hello = {0x01, 0x08, 'h', 'e', 'l', 'l', 'o'};
    ft::Bytes sda = ft::sda_stub(8);
    const ft::Bytes arc = ft::arc_file({{.name = "HELLO", .data = hello}});
    sda.insert(sda.end(), arc.begin(), arc.end());
    const std::vector<Case> cases = {
        {"c.d81", "cc1541 -q -f hello -w hello.prg c.d81", {}, "In: D81 (1581) disk image"},
        {"hello.p00", "cbmconvert -P hello.prg", {}, "In: PC64 P/S/R/Uxx file"},
        {"c.lnx", "cbmconvert -L c.lnx hello.prg", {}, "In: LyNX file"},
        {"c.t64",
         cli + "c.t64 create t64 && " + cli + "c.t64 add hello.prg",
         {},
         "In: T64 (C64s) tape file"},
        {"c.ark", cli + "c.ark add PRG HELLO hello.prg", {}, "In: ARKive file"},
        {"1!c",
         "cc1541 -q -f hello -w hello.prg d.d64 && disk2zip -i 6162 d.d64 c && rm d.d64",
         {},
         "In: 4/5-pack ZipCode file"},
        {"c.arc", "", arc, "In: ARChive/SDA compressed file"},
        {"c.sda", "", sda, "In: ARChive/SDA compressed file"},
        {"c.lbr", "", ft::lbr_file({{"HELLO", 'P', hello}}), "In: LiBRary file"},
        {"c.spy", "", ft::spy_file({{"HELLO", 0x82, hello}}), "In: SPYne file"},
        {"c.cpk", "", ft::cpk_file({{"HELLO", ft::cpk_code(hello)}}),
         "In: CPK RLE-compressed file"},
        // Neither kind is extracted: the size is the listing's, no load address.
        {"c.lha", "",
         ft::lha_file({{.name = "HELLO", .method = "-lh5-", .data = {1, 2, 3}, .original = 600}}),
         "In: LZH/LHA compressed file", "Size: 600 bytes (3 disk blocks)", false},
        {"c.wra", "", ft::wra_file({{"HELLO", 2, ft::text_bytes("packed")}}),
         "In: WRAptor compressed file", "Size: 6 bytes (1 disk block)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove_all(work_);
        std::filesystem::create_directory(work_);
        if (c.make.empty()) {
            write(c.file, std::string(c.bytes.begin(), c.bytes.end()));
        } else {
            write("hello.prg", std::string(hello.begin(), hello.end()));
            if (std::system(("cd '" + work_ + "' && " + c.make + " >/dev/null 2>&1").c_str()) !=
                0) {
                ADD_FAILURE() << "could not make " << c.file << " (oracle missing?)";
                continue;
            }
            std::filesystem::remove(work_ + "/hello.prg");
        }
        ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Down\nkey Ctrl-N\nsnap e\n"),
                  0)
            << err_;
        const std::string e = snapshot("e");
        EXPECT_TRUE(contains("e", "Name: \"HELLO\"")) << e;
        EXPECT_TRUE(contains("e", "Type: PRG")) << e;
        EXPECT_TRUE(contains("e", c.size)) << e;
        EXPECT_TRUE(contains("e", c.in)) << e;
        // The container's own name on the line below the kind.
        const std::size_t in = e.find(c.in);
        ASSERT_NE(in, std::string::npos);
        EXPECT_NE(line_with(e.substr(e.find('\n', in) + 1), "").find(c.file), std::string::npos)
            << e;
        EXPECT_EQ(contains("e", "Load: $0801"), c.load) << e;
        EXPECT_FALSE(contains("e", "GEOS:")) << e;
    }
}

// Ctrl-N on GEOS files of a D64: a sequential application and a VLIR
// document, each with its info block, date and class name.
TEST_F(TextEditorSession, CtrlNOnGeosFilesOfADiskImage) {
    namespace fmt = vellum::formats;
    namespace de = vellum::formats::dir_entry;
    ft::DiskBuilder disk(fmt::kContainerD64);
    struct Geos {
        const char* name;
        std::uint8_t structure;
        std::uint8_t type;
        std::uint8_t info_sector;          // on track 35
        std::array<std::uint8_t, 5> date;  // year, month, day, hour, minute
        const char* class_name;
    };
    const Geos files[] = {
        {"APP", 0, 6, 0, {88, 7, 14, 9, 30}, "Test App    V1.0"},
        {"DOC", 1, 7, 1, {92, 12, 31, 23, 59}, "Write Image V2.1"},
    };
    for (const Geos& g : files) {
        ft::Bytes data(300, 0x11);
        if (g.structure == 1) {
            data.assign(254, 0);  // the index block alone: no records
        }
        const fmt::BlockPos first = disk.add_file(g.name, 0x83, data);
        std::uint8_t* entry = nullptr;
        for (int slot = 0; slot < 8 && entry == nullptr; ++slot) {
            std::uint8_t* e = disk.sector_ptr(18, 1) + slot * fmt::kDirectoryEntrySize;
            if (e[de::kFirstTrack] == first.track && e[de::kFirstSector] == first.sector) {
                entry = e;
            }
        }
        ASSERT_NE(entry, nullptr);
        entry[de::kSideTrack] = 35;
        entry[de::kSideSector] = g.info_sector;
        entry[de::kRecordLength] = g.structure;
        entry[de::kGeosType] = g.type;
        std::copy(g.date.begin(), g.date.end(), entry + de::kYear);
        auto info = disk.sector(35, g.info_sector);
        info[0] = 0;
        info[1] = 0xFF;
        info[fmt::kGeosIconWidth] = 3;
        info[fmt::kGeosIconHeight] = 21;
        info[fmt::kGeosFileType] = g.type;
        info[fmt::kGeosStructure] = g.structure;
        const std::string class_name = g.class_name;
        std::copy(class_name.begin(), class_name.end(), info.begin() + fmt::kGeosClassName);
    }
    write("geos.d64", std::string(disk.bytes().begin(), disk.bytes().end()));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Down\nkey Ctrl-N\nsnap seq\n"
                  "key Esc\nkey Down\nkey Ctrl-N\nsnap vlir\n"),
              0)
        << err_;
    const std::string seq = snapshot("seq");
    EXPECT_TRUE(contains("seq", "Name: \"APP\"")) << seq;
    EXPECT_TRUE(contains("seq", "Type: USR")) << seq;
    EXPECT_TRUE(contains("seq", "Size: 300 bytes (2 disk blocks)")) << seq;
    EXPECT_TRUE(contains("seq", "In: D64 (1541) disk image")) << seq;
    EXPECT_TRUE(contains("seq", "GEOS: Sequential, Application")) << seq;
    EXPECT_TRUE(contains("seq", "Date: 07-14-88 09:30")) << seq;
    EXPECT_TRUE(contains("seq", "Class: Test App    V1.0")) << seq;
    EXPECT_FALSE(contains("seq", "Load:")) << seq;
    const std::string vlir = snapshot("vlir");
    EXPECT_TRUE(contains("vlir", "Name: \"DOC\"")) << vlir;
    EXPECT_NE(line_with(vlir, "Size: 1 disk block").find("Size: 1 disk block "), std::string::npos)
        << vlir;
    EXPECT_EQ(line_with(vlir, "Size:").find("bytes"), std::string::npos) << vlir;
    EXPECT_TRUE(contains("vlir", "GEOS: VLIR, Application data")) << vlir;
    EXPECT_TRUE(contains("vlir", "Date: 12-31-92 23:59")) << vlir;
    EXPECT_TRUE(contains("vlir", "Class: Write Image V2.1")) << vlir;
}

}  // namespace
