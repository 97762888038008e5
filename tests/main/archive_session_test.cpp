// Tape, LNX and PC64 files through vellum in script mode: their rows, sizes,
// start addresses, labels and status lines, ".." back to the file, a damaged
// LNX's one message, and a restart inside a T64.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/formats/archive_fixture.h"
#include "tests/main/session_fixture.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::kFixtureTime;
using vellum::testing::set_mtime;
namespace ft = vellum::formats::test;

// Strips only spaces from both ends. A line that is empty or all spaces gives an empty string
// before substr is reached with npos.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class ArchiveSession : public vellum::testing::SessionTest {
  protected:
    // Writes the bytes into the work directory and sets the fixed kFixtureTime on the file, so its
    // listed date does not depend on when the test runs.
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            << std::string(bytes.begin(), bytes.end());
        set_mtime(work_ + "/" + name, kFixtureTime);
    }
    // Enter on the only file, a snapshot, ".." and another snapshot.
    std::string enter_and_leave() {
        EXPECT_EQ(
            run("key Ctrl-Y\nkey End\nkey Enter\nsnap inside\nkey Home\nkey Enter\nsnap back\n"), 0)
            << err_;
        // Only the inside view is returned; callers read the "back" snapshot themselves.
        return snapshot("inside");
    }
    // The panel row's text between the frames, trimmed.
    std::string left_row(const std::string& snap, int row) {
        // Cell 0 and every cell from 39 on are dropped, which keeps the text between the left
        // panel's frames.
        std::string line = row_of(snap, row);
        const std::vector<std::string> cells = vellum::testing::cells_of(line);
        std::string out;
        for (size_t i = 1; i < 39 && i < cells.size(); ++i)
            out += cells[i];
        return trimmed(out);
    }
};

TEST_F(ArchiveSession, HandBuiltTapeShowsRowsSizesLoadAddressesAndLabel) {
    // File data starts at 0x40 + 3 * 32 = 160. FIRST points there and SECOND points 300 bytes
    // later, although SECOND comes first in the entry list.
    const std::uint32_t data = 0x40 + 3 * 32;
    put("games.t64",
        ft::tape_bytes(
            3, 2, {{1, 0x82, 0x0801, 0, data + 300, "SECOND"}, {1, 0x82, 0xC000, 0, data, "FIRST"}},
            ft::pattern_bytes(900, 1)));
    const std::string inside = enter_and_leave();
    EXPECT_NE(inside.find(shown_work() + "/games.t64"), std::string::npos) << inside;
    // Sorted by data offset. FIRST: 300 bytes + 2 = 2 blocks at $C000;
    // SECOND: 600 + 2 = 3 blocks at $0801.
    EXPECT_EQ(left_row(inside, 4), "2\u2502\"FIRST\"           \u2502 PRG \u2502 $C000") << inside;
    EXPECT_EQ(left_row(inside, 5), "3\u2502\"SECOND\"          \u2502 PRG \u2502 $0801") << inside;
    // The third, unused slot shows as a row holding only the column separators.
    EXPECT_EQ(left_row(inside, 6), "\u2502                  \u2502     \u2502") << inside;
    EXPECT_NE(inside.find("1 entry free (3 total)"), std::string::npos) << inside;
    EXPECT_NE(inside.find("Label: \"TEST TAPE\""), std::string::npos) << inside;
    const std::string back = snapshot("back");
    // After "..", the archive path is no longer shown as the current directory, but the file
    // itself is still listed.
    EXPECT_EQ(back.find(shown_work() + "/games.t64"), std::string::npos) << back;
    EXPECT_NE(back.find("games.t64"), std::string::npos) << back;
}

TEST_F(ArchiveSession, CbmconvertLnxShowsItsRowsAndLabel) {
    // When the tool is absent the test is skipped, not failed.
    if (!vellum::testing::have_tool("cbmconvert"))
        GTEST_SKIP() << "cbmconvert is not installed";
    put("hello.prg", ft::pattern_bytes(600, 2));
    put("notes.seq", ft::pattern_bytes(254, 3));
    // The sources are removed so that the archive is the only file for enter_and_leave.
    ASSERT_EQ(std::system(("cd '" + work_ +
                           "' && cbmconvert -n -L arc.lnx hello.prg notes.seq >/dev/null 2>&1 && "
                           "rm hello.prg notes.seq")
                              .c_str()),
              0);
    set_mtime(work_ + "/arc.lnx", kFixtureTime);
    const std::string inside = enter_and_leave();
    EXPECT_NE(inside.find(shown_work() + "/arc.lnx"), std::string::npos) << inside;
    // 600 bytes give 3 blocks and 254 bytes give 1.
    EXPECT_EQ(left_row(inside, 4), "\"HELLO\"            \u2502 PRG \u2502      3") << inside;
    EXPECT_EQ(left_row(inside, 5), "\"NOTES\"            \u2502 SEQ \u2502      1") << inside;
    EXPECT_NE(inside.find("Label: \"LYNX BY CBMCONVERT 2.0*\""), std::string::npos) << inside;
    EXPECT_NE(inside.find("2 entries used, approx. 2 free"), std::string::npos) << inside;
    EXPECT_NE(snapshot("back").find("arc.lnx"), std::string::npos);
}

TEST_F(ArchiveSession, P00ShowsItsOneFile) {
    // The header is the text C64File, a NUL and the name, padded with zeros to 26 bytes ahead of
    // the 1000-byte body.
    std::vector<std::uint8_t> p00 = {'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'M', 'Y', 'P', 'R', 'G'};
    p00.resize(26, 0);
    const auto body = ft::pattern_bytes(1000, 4);
    p00.insert(p00.end(), body.begin(), body.end());
    put("myprg.p00", p00);
    const std::string inside = enter_and_leave();
    EXPECT_NE(inside.find(shown_work() + "/myprg.p00"), std::string::npos) << inside;
    EXPECT_NE(inside.find("MYPRG"), std::string::npos) << inside;
    EXPECT_NE(inside.find("PRG"), std::string::npos) << inside;
}

TEST_F(ArchiveSession, DamagedLnxShowsOneMessage) {
    auto bytes = ft::lnx_bytes(ft::lnx_header(1, 3) + ft::lnx_entry("ONE", 2, 'P', 47) +
                               ft::lnx_entry("BAD", 3, 'P', 1) + ft::lnx_entry("CUT", 9, 'P', 9));
    ft::lnx_finish(bytes, 1, ft::pattern_bytes(5 * 254, 2));
    put("damaged.lnx", bytes);
    // The message appears before the listing and Enter dismisses it. The listing that follows
    // still holds the damaged entries and has no second warning.
    ASSERT_EQ(run("key Ctrl-Y\nkey End\nkey Enter\nsnap message\nkey Enter\nsnap inside\n"), 0)
        << err_;
    const std::string message = snapshot("message");
    EXPECT_NE(message.find("LyNX too short. Some files may be damaged."), std::string::npos)
        << message;
    const std::string inside = snapshot("inside");
    EXPECT_EQ(inside.find("LyNX"), std::string::npos) << inside;
    EXPECT_NE(inside.find("BAD"), std::string::npos) << inside;
    EXPECT_NE(inside.find("CUT"), std::string::npos) << inside;
}

TEST_F(ArchiveSession, RestartStaysInsideATape) {
    const std::uint32_t data = 0x40 + 2 * 32;
    put("games.t64",
        ft::tape_bytes(2, 1, {{1, 0x82, 0x0801, 0, data, "ONLY"}}, ft::pattern_bytes(100, 1)));
    // The shell expands $((6*7)), so finding ran-42 in the output proves the command ran through a
    // shell and was not just printed as typed.
    const std::string script =
        "key Ctrl-Y\nkey End\nkey Enter\nsnap before\n"
        "type echo ran-$((6*7))\nkey Enter\nsnap after\n"
        "key Home\nkey Enter\nsnap up\n";
    ASSERT_EQ(run(script, "/q"), 0) << err_;
    EXPECT_NE(out_.find("ran-42"), std::string::npos) << out_;
    const std::string before = snapshot("before");
    ASSERT_NE(before.find(shown_work() + "/games.t64"), std::string::npos) << before;
    // The screen after the command equals the one before, so the panel is still inside the tape;
    // Home and Enter then leave it.
    EXPECT_EQ(snapshot("after"), before);
    const std::string up = snapshot("up");
    EXPECT_EQ(up.find(shown_work() + "/games.t64"), std::string::npos) << up;
}

}  // namespace
