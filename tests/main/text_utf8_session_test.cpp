// Host text in its own encoding and line ends through vellum in script
// mode: a UTF-8 file edited keeps every byte it had, a typed é is stored as
// UTF-8, a CR LF file stays CR LF, F3 decodes UTF-8 (F8 shows the bytes),
// and a SEQ entry written by cc1541 reads as text in PETSCII (F7).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/pc64.h"
#include "tests/main/session_fixture.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::read_file;

class TextUtf8Session : public vellum::testing::SessionTest {
  protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string at(const std::string& name) const { return work_ + "/" + name; }
};

const std::string kNaive = "na\xC3\xAFve caf\xC3\xA9\nline two\n";

// F4 on the only file, `keys` typed, F10 and Yes: the file as saved.
TEST_F(TextUtf8Session, EditedFilesKeepTheirBytesAndLineEnds) {
    struct Case {
        const char* name;
        std::string before;
        std::string keys;
        std::string after;
    };
    const std::vector<Case> cases = {
        {"UTF-8, LF: one letter at the start", kNaive, "type X\n", "X" + kNaive},
        {"UTF-8: typed e-acute", kNaive, "key End\ntype \xC3\xA9\n",
         "na\xC3\xAFve caf\xC3\xA9\xC3\xA9\nline two\n"},
        {"UTF-8: the cursor steps over whole characters", kNaive,
         "key Right\nkey Right\nkey Right\ntype X\n", "na\xC3\xAFXve caf\xC3\xA9\nline two\n"},
        {"CR LF stays CR LF", "one\r\ntwo\r\n", "type X\n", "Xone\r\ntwo\r\n"},
        {"a last line without a line end", "one\ntwo", "type X\n", "Xone\ntwo"},
        {"CP437 text keeps its bytes", "caf\x82\n", "key End\ntype \xC3\xA9\n", "caf\x82\x82\n"},
        {"UTF-8: characters CP437 lacks are stored as typed", kNaive,
         "key End\ntype \u0142\u20AC\u65E5\n",
         "na\xC3\xAFve caf\xC3\xA9\u0142\u20AC\u65E5\nline two\n"},
    };
    for (const Case& c : cases) {
        write("note.txt", c.before);
        ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F4\n" + c.keys + "key F10\nkey Y\n"), 0)
            << err_;
        EXPECT_EQ(read_file(at("note.txt")), c.after) << c.name;
    }
}

TEST_F(TextUtf8Session, ANewFileIsUtf8WithUnixLineEnds) {
    // F4 on a directory starts a new file; F10, Yes asks for its name.
    std::filesystem::create_directory(work_ + "/sub");
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Home\nkey Down\nkey F4\ntype caf\xC3\xA9\nkey Enter\ntype x\nkey F10\n"
            "key Y\ntype new.txt\nkey Enter\nsnap saved\n"),
        0)
        << err_;
    EXPECT_EQ(read_file(at("new.txt")), "caf\xC3\xA9\nx\n") << snapshot("saved");
}

TEST_F(TextUtf8Session, F3DecodesUtf8AndF8ShowsTheBytes) {
    write("note.txt", kNaive);
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F3\nsnap decoded\nkey F8\nsnap bytes\n"
                  "key Esc\n"),
              0)
        << err_;
    const std::string decoded = snapshot("decoded");
    EXPECT_EQ(row_of(decoded, 3).rfind("na\xC3\xAFve caf\xC3\xA9", 0), 0u) << decoded;
    EXPECT_NE(row_of(decoded, 2).find("UTF-8"), std::string::npos) << decoded;
    // The bytes as CP437: "na├»ve caf├⌐".
    const std::string bytes = snapshot("bytes");
    EXPECT_EQ(row_of(bytes, 3).rfind("na\xE2\x94\x9C\xC2\xBBve caf\xE2\x94\x9C\xE2\x8C\x90", 0), 0u)
        << bytes;
    EXPECT_NE(row_of(bytes, 2).find("Normal"), std::string::npos) << bytes;
}

TEST_F(TextUtf8Session, F3InPetsciiModeShowsASeqEntryAsText) {
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    // "HELLO WORLD" in PETSCII, a colour code before it, RETURN after it,
    // then "Text" with shifted letters: 0xD4 is T, 0x45 0x58 0x54 are "ext"
    // in the lower-case set.
    write("text.seq", std::string("\x05HELLO WORLD\r\xD4\x45\x58\x54\r", 18));
    const std::string make = "cd '" + work_ +
                             "' && timeout 20 cc1541 -q -n disk -i id -f notes -T SEQ -w text.seq "
                             "disk.d64 >/dev/null 2>&1 && rm text.seq";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // ".." then disk.d64: open it, F3 on its file, F7 (upper-case set), F7
    // (lower-case set), Esc; F3 again opens in the set chosen last.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Home\nkey Down\nkey F3\n"
                  "snap plain\nkey F7\nsnap upper\nkey F7\nsnap lower\nkey Esc\nkey F3\n"
                  "snap again\nkey Esc\n"),
              0)
        << err_;
    const std::string upper = snapshot("upper");
    EXPECT_EQ(row_of(upper, 3), "HELLO WORLD") << upper;
    EXPECT_NE(row_of(upper, 2).find("PETSCII upper"), std::string::npos) << upper;
    const std::string lower = snapshot("lower");
    EXPECT_EQ(row_of(lower, 3), "hello world") << lower;
    EXPECT_EQ(row_of(lower, 4), "Text") << lower;
    EXPECT_EQ(row_of(snapshot("again"), 3), "hello world") << snapshot("again");
    EXPECT_NE(row_of(snapshot("plain"), 3), "HELLO WORLD") << snapshot("plain");
}

TEST_F(TextUtf8Session, F7ShowsAHostPc64FileFromAfterItsHeader) {
    const auto header = vellum::formats::pc64_header("NOTES");
    write("notes.s00", std::string(header.begin(), header.end()) + "HELLO WORLD\r");
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey F3\nkey F7\nsnap upper\nkey Esc\n"), 0)
        << err_;
    EXPECT_EQ(row_of(snapshot("upper"), 3), "HELLO WORLD") << snapshot("upper");
}

}  // namespace
