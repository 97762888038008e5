// ZipCode sets and GCR images through vellum in script mode: a set entered
// and left like a D64, a damaged set, a file set, and F11 conversions whose
// files the Debian tools read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/main/session_fixture.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::kFixtureTime;
using vellum::testing::read_file;
using vellum::testing::set_mtime;

class ZipSession : public vellum::testing::SessionTest {
  protected:
    // sub/src.d64 from cc1541 and its set w/1!game ... 4!game from disk2zip.
    void make_set() {
        const std::string make =
            "cd '" + work_ +
            "' && mkdir -p sub && head -c 3000 /dev/zero | tr '\\0' 'a' > a.prg && "
            "head -c 900 /dev/zero | tr '\\0' 'b' > b.prg && "
            "timeout 20 cc1541 -q -n 'zip disk' -i 'zq' -f hello -w a.prg -T SEQ -f small -w "
            "b.prg sub/src.d64 > /dev/null 2>&1 && rm a.prg b.prg && "
            "disk2zip -i 5a51 sub/src.d64 game > /dev/null 2>&1";
        ASSERT_EQ(std::system(make.c_str()), 0);
        for (const char* p : {"1!game", "2!game", "3!game", "4!game"}) {
            set_mtime(work_ + "/" + p, kFixtureTime);
        }
    }
    bool shows(const std::string& snap, const std::string& text) const {
        return snap.find(text) != std::string::npos;
    }
};

TEST_F(ZipSession, SetListsLikeItsD64AndDotDotReturnsToThePart) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541", "disk2zip", "zip2disk"});
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    make_set();
    // Rows: "..", sub, 1!game ... : the third part is the fourth row.
    ASSERT_EQ(run("key Esc\nkey Home\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"
                  "snap inside\nkey Home\nkey Enter\nsnap back\n"),
              0)
        << err_;
    const std::string inside = snapshot("inside");
    EXPECT_TRUE(shows(inside, "\"HELLO\"")) << inside;
    EXPECT_TRUE(shows(inside, "\"SMALL\"")) << inside;
    EXPECT_TRUE(shows(inside, "   12\u2502\"HELLO\"")) << inside;
    EXPECT_TRUE(shows(inside, "    4\u2502\"SMALL\"")) << inside;
    EXPECT_TRUE(shows(inside, " SEQ ")) << inside;
    EXPECT_TRUE(shows(inside, "648 blocks free")) << inside;
    EXPECT_TRUE(shows(inside, "Label: \"ZIP DISK")) << inside;
    EXPECT_TRUE(shows(inside, "/3!game")) << inside;
    const std::string back = snapshot("back");
    EXPECT_TRUE(shows(row_of(back, 19), "3!game")) << back;
}

TEST_F(ZipSession, DamagedSetShowsTheDecodeBox) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541", "disk2zip", "zip2disk"});
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    make_set();
    std::filesystem::resize_file(work_ + "/2!game", 200);
    ASSERT_EQ(run("key Esc\nkey Home\nkey Down\nkey Down\nkey Enter\nsnap box\nkey Enter\n"
                  "snap after\n"),
              0)
        << err_;
    const std::string box = snapshot("box");
    EXPECT_TRUE(shows(box, "Unable to decode ZipCode!")) << box;
    EXPECT_TRUE(shows(box, "Unexpected end of file.")) << box;
    EXPECT_TRUE(shows(box, "Problem file: \"2!game\"")) << box;
    EXPECT_TRUE(shows(row_of(snapshot("after"), 19), "1!game")) << snapshot("after");
}

TEST_F(ZipSession, FileSetLists) {
    // Directory file X!SET and one data part A!SET with two files (Enter on
    // the data part opens the set).
    std::string dir(512, '\0');
    dir += '\x02';
    auto record = [](const std::string& name, char type, int blocks) {
        std::string r = name;
        r.resize(16, '\xA0');
        r += type;
        r += static_cast<char>(blocks);
        r += '\0';
        r += std::string(2, '\0');
        return r;
    };
    dir += record("FIRST", 'P', 2) + record("NEXT", 's', 1);
    std::ofstream(work_ + "/X!SET", std::ios::binary) << dir;
    std::string part = std::string("\x00\x04\x03", 3);
    part += std::string("\x51\x01\x11", 3) + std::string("\x40\x09\x22", 3) +
            std::string("\x40\x05\x33", 3);
    std::ofstream(work_ + "/A!SET", std::ios::binary) << part;
    ASSERT_EQ(run("key Esc\nkey Home\nkey Down\nkey Enter\nsnap inside\n"), 0) << err_;
    const std::string inside = snapshot("inside");
    EXPECT_TRUE(shows(inside, "\"FIRST\"")) << inside;
    EXPECT_TRUE(shows(inside, "\"NEXT\"")) << inside;
    EXPECT_TRUE(shows(inside, " PRG ")) << inside;
    EXPECT_TRUE(shows(inside, " SEQ ")) << inside;
}

TEST_F(ZipSession, F11OnASetWritesItsD64) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541", "disk2zip", "zip2disk"});
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    make_set();
    // The question (Enter: yes); the name is made as offered without a name
    // window, since filenames are converted automatically by default.
    ASSERT_EQ(run("key Esc\nkey Home\nkey Down\nkey Down\nkey F11\nsnap question\nkey Enter\n"
                  "snap done\n"),
              0)
        << err_;
    EXPECT_TRUE(shows(snapshot("question"), "Convert ZipCode/D64")) << snapshot("question");
    EXPECT_FALSE(shows(snapshot("done"), "Convert ZipCode to D64")) << snapshot("done");
    // The automatic name keeps the extension in upper case.
    EXPECT_TRUE(read_file(work_ + "/game.D64") == read_file(work_ + "/sub/src.d64"))
        << snapshot("done");
}

TEST_F(ZipSession, F11UntagsTaggedDirectoriesAndGoesOnWithTheRest) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541", "disk2zip", "zip2disk"});
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    make_set();
    // Ins tags "sub" and then "1!game"; F11 tells of the directory first.
    ASSERT_EQ(run("key Esc\nkey Home\nkey Down\nkey Ins\nkey Ins\nkey F11\nsnap untagged\n"
                  "key Enter\nsnap question\nkey Esc\n"),
              0)
        << err_;
    EXPECT_TRUE(shows(snapshot("untagged"), "Directories & partitions cannot be converted."))
        << snapshot("untagged");
    EXPECT_TRUE(shows(snapshot("untagged"), "They have been untagged.")) << snapshot("untagged");
    EXPECT_TRUE(shows(snapshot("question"), "Convert ZipCode/D64")) << snapshot("question");
    EXPECT_TRUE(shows(snapshot("question"), "1!game")) << snapshot("question");
}

TEST_F(ZipSession, F11OnAD64WritesPartsTheToolRestores) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541", "disk2zip", "zip2disk"});
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    make_set();
    std::filesystem::rename(work_ + "/sub/src.d64", work_ + "/zz.d64");
    // Rows: "..", sub, 1!game ... 4!game, zz.d64.
    // Enter answers the question, Enter again takes the ZipCode parts the
    // choice starts on; the parts get the offered name unasked.
    ASSERT_EQ(run("key Esc\nkey End\nkey F11\nkey Enter\nsnap choice\nkey Enter\nsnap done\n"), 0)
        << err_;
    EXPECT_TRUE(shows(snapshot("choice"), "Convert D64 File")) << snapshot("choice");
    EXPECT_TRUE(shows(snapshot("choice"), "3-ZipCode 4-pack")) << snapshot("choice");
    EXPECT_FALSE(shows(snapshot("done"), "Convert D64 to ZipCode")) << snapshot("done");
    const std::string restore = "cd '" + work_ + "' && zip2disk zz back.d64 > /dev/null 2>&1";
    ASSERT_EQ(std::system(restore.c_str()), 0);
    EXPECT_TRUE(read_file(work_ + "/back.d64") == read_file(work_ + "/zz.d64"));
}

// The GCR counterparts of a D64 and of a Sixpack set through F11: D64 to
// G64, D64 to Sixpack, and that Sixpack to a G64 equal to the first.
TEST_F(ZipSession, F11OnAD64ReachesG64AndSixpackAndTheSixpackItsG64) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541"}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string make = "cd '" + work_ +
                             "' && head -c 20000 /dev/urandom > a.prg && "
                             "timeout 20 cc1541 -q -n 'gcr' -i 'ab' -f hello -w a.prg x.d64 "
                             "> /dev/null 2>&1 && rm a.prg";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::uintmax_t g64_size = 684 + 35 * 7930;
    // Rows: "..", x.d64. Question, choice 1 (G64), the name as offered.
    ASSERT_EQ(run("key Esc\nkey End\nkey F11\nkey Enter\nsnap choice\nkey 1\nsnap name\n"
                  "key Enter\nsnap done\n"),
              0)
        << err_;
    const std::string choice = snapshot("choice");
    EXPECT_TRUE(shows(choice, "Convert D64 File")) << choice;
    EXPECT_TRUE(shows(choice, "1-G64 GCR disk image")) << choice;
    EXPECT_TRUE(shows(choice, "2-ZipCode 6-pack (GCR)")) << choice;
    EXPECT_TRUE(shows(snapshot("name"), "Convert F64/G64 Filename")) << snapshot("name");
    ASSERT_EQ(std::filesystem::file_size(work_ + "/x.G64"), g64_size) << snapshot("done");
    const std::string from_d64 = read_file(work_ + "/x.G64");
    std::filesystem::remove(work_ + "/x.G64");

    // Choice 2: the six parts.
    ASSERT_EQ(run("key Esc\nkey End\nkey F11\nkey Enter\nkey 2\nkey Enter\nsnap done\n"), 0)
        << err_;
    for (const char* part : {"1!!x", "2!!x", "3!!x", "4!!x", "5!!x", "6!!x"}) {
        EXPECT_TRUE(std::filesystem::exists(work_ + "/" + part)) << part << snapshot("done");
    }

    // Rows: "..", 1!!x ... 6!!x, x.d64; the Sixpack's choice starts on its D64.
    ASSERT_EQ(run("key Esc\nkey Home\nkey Down\nkey F11\nsnap question\nkey Enter\n"
                  "snap choice\nkey 1\nkey Enter\nsnap done\n"),
              0)
        << err_;
    EXPECT_TRUE(shows(snapshot("question"), "Convert ZipCode/D64")) << snapshot("question");
    const std::string six = snapshot("choice");
    EXPECT_TRUE(shows(six, "Convert ZipCode Sixpack File")) << six;
    EXPECT_TRUE(shows(six, "2-D64 with error block")) << six;
    EXPECT_TRUE(read_file(work_ + "/x.G64") == from_d64) << snapshot("done");
}

TEST_F(ZipSession, F11OnAToolG64WritesItsD64) {
    if (const std::string why = vellum::testing::missing_tools({"cc1541"}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string make =
        "cd '" + work_ +
        "' && mkdir -p sub && head -c 20000 /dev/urandom > a.prg && "
        "timeout 20 cc1541 -q -n 'gcr' -i 'ab' -f hello -w a.prg -g x.g64 sub/x.d64 "
        "> /dev/null 2>&1 && rm a.prg";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ASSERT_EQ(run("key Esc\nkey End\nkey F11\nsnap choice\nkey 1\nsnap name\nkey Enter\n"
                  "snap done\n"),
              0)
        << err_;
    EXPECT_TRUE(shows(snapshot("choice"), "Convert G64 File")) << snapshot("choice");
    EXPECT_TRUE(shows(snapshot("name"), "Convert F64/G64 Filename")) << snapshot("name");
    EXPECT_TRUE(read_file(work_ + "/x.D64") == read_file(work_ + "/sub/x.d64"));
}

}  // namespace
