// Host panels a Linux user lives in, through vellum in script mode: long
// names in the width there is, directories past the DOS program's 800
// entries, dot files as hidden entries, and the mouse wheel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings_files.h"
#include "session_fixture.h"

namespace {

using vellum::testing::cells_of;

const std::string kGiana1987 = "Great Giana Sisters (1987)[cracked].d64";
const std::string kGiana1988 = "Great Giana Sisters (1988)[cracked].d64";

class HostPanelsSession : public vellum::testing::SessionTest {
  protected:
    void touch(const std::string& name, const std::string& text = "") {
        std::ofstream(work_ + "/" + name, std::ios::binary) << text;
    }
    // The rows of a snapshot that hold `text`.
    static int rows_with(const std::string& snap, const std::string& text) {
        int count = 0;
        for (size_t at = snap.find(text); at != std::string::npos; at = snap.find(text, at + 1)) {
            ++count;
        }
        return count;
    }
    // The number of the first "line N" a viewer snapshot shows; 0 for none.
    static int first_text_line(const std::string& snap) {
        const size_t at = snap.find("line ");
        return at == std::string::npos ? 0 : std::atoi(snap.c_str() + at + 5);
    }
    // Cells [from, from + count) of a row of a snapshot, trailing blanks cut.
    static std::string cells(const std::string& snap, int row, size_t from, size_t count) {
        const std::vector<std::string> all = cells_of(row_of(snap, row));
        std::string out;
        for (size_t i = from; i < from + count && i < all.size(); ++i) {
            out += all[i];
        }
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    }
};

// The two long names at four screen widths: at 80 columns the classic 8+3
// columns show aliases, wider panels give the Name column their spare width
// (cut with the marker at 120, whole at 140). The names stay distinct.
TEST_F(HostPanelsSession, LongNamesShowInTheWidthThereIs) {
    touch(kGiana1987, "a");
    touch(kGiana1988, "b");
    struct Case {
        const char* screen;
        int name_width;  // of the left panel's Name column
        std::string shown_1987;
        std::string shown_1988;
        const char* ext;
    };
    const std::vector<Case> cases = {
        {"80x25", 8, "Great ~1", "Great ~2", "d64"},
        {"100x30", 18, "Great Giana Siste~", "Great Giana Siste~", "d64"},
        {"120x40", 28, "Great Giana Sisters (1987)[~", "Great Giana Sisters (1988)[~", "d64"},
        {"140x45", 38, "Great Giana Sisters (1987)[cracked]", "Great Giana Sisters (1988)[cracked]",
         "d64"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run("snap list\n", "/q", "vellum", "", c.screen), 0) << err_;
        const std::string snap = snapshot("list");
        // Rows 3 and 4 of the left panel: "..", then the names in order.
        const size_t name_at = 1;
        const size_t ext_at = 1 + static_cast<size_t>(c.name_width) + 1;
        EXPECT_EQ(cells(snap, 4, name_at, static_cast<size_t>(c.name_width)), c.shown_1987)
            << c.screen << "\n"
            << snap;
        EXPECT_EQ(cells(snap, 5, name_at, static_cast<size_t>(c.name_width)), c.shown_1988)
            << c.screen;
        EXPECT_EQ(cells(snap, 4, ext_at, 3), c.ext) << c.screen;
    }
    // At 100 columns the two cut names look alike in the list; the info
    // line names the cursor entry whole.
    ASSERT_EQ(run("key Down\nsnap first\nkey Down\nsnap second\n", "/q", "vellum", "", "100x30"), 0)
        << err_;
    EXPECT_EQ(rows_with(snapshot("first"), kGiana1987), 1) << snapshot("first");
    EXPECT_EQ(rows_with(snapshot("second"), kGiana1988), 1) << snapshot("second");
}

// Past the DOS program's 799: a 5,000-file directory is read whole and End
// reaches its last file.
TEST_F(HostPanelsSession, FiveThousandFilesAndEndReachesTheLast) {
    for (int i = 0; i < 5000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d.prg", (i * 7) % 5000);
        touch(name);
    }
    ASSERT_EQ(run("snap start\nkey End\nsnap end\n", "/q", "vellum", "", "120x40"), 0) << err_;
    EXPECT_EQ(snapshot("start").find("Too many files"), std::string::npos) << snapshot("start");
    const std::string end = snapshot("end");
    EXPECT_EQ(rows_with(end, "f04999"), 2) << end;  // its list row and the info line
    EXPECT_NE(end.find("f04998"), std::string::npos);
}

// A dot file is a hidden entry: listed (last) while "Show hidden/system" is
// on, as by default, and gone when it is off.
TEST_F(HostPanelsSession, DotFilesFollowShowHidden) {
    touch(".hidden", "x");
    touch("plain.prg", "y");
    ASSERT_EQ(run("snap on\n", "/q"), 0) << err_;
    const std::string on = snapshot("on");
    EXPECT_EQ(cells(on, 4, 1, 8), "plain") << on;
    EXPECT_EQ(cells(on, 5, 1, 8), ".hidden") << on;
    // The Type column marks it hidden.
    EXPECT_EQ(cells_of(row_of(on, 5))[9], "\u2592");
    // The same start with "Show hidden/system" off in the settings file the
    // first run saved.
    vellum::config::IniContents ini;
    std::ifstream in(dir_ + "/home/VELLUM.INI", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    ASSERT_EQ(vellum::config::decode_ini(bytes, ini), vellum::config::ReadStatus::kRead);
    constexpr size_t kShowHiddenLeft = 4;
    constexpr size_t kShowHiddenRight = 5;
    ini.options[kShowHiddenLeft] = 0;
    ini.options[kShowHiddenRight] = 0;
    const std::vector<uint8_t> changed = vellum::config::encode_ini(ini);
    std::ofstream(dir_ + "/home/VELLUM.INI", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(changed.data()),
               static_cast<std::streamsize>(changed.size()));
    ASSERT_EQ(run("snap off\n", "/q"), 0) << err_;
    const std::string off = snapshot("off");
    EXPECT_EQ(cells(off, 4, 1, 8), "plain") << off;
    EXPECT_EQ(off.find(".hidden"), std::string::npos) << off;
}

// One notch of the wheel scrolls three rows: the panel's cursor, and the
// text viewer's first line.
TEST_F(HostPanelsSession, TheWheelScrollsThreeRows) {
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "g%02d.txt", i);
        touch(name);
    }
    std::string text;
    for (int i = 1; i <= 100; ++i) {
        text += "line " + std::to_string(i) + "\n";
    }
    touch("z-text.txt", text);
    ASSERT_EQ(run("mouse wheeldown none 10 8\nsnap down\nmouse wheeldown none 10 8\nsnap twice\n"
                  "mouse wheelup none 10 8\nsnap up\n"
                  "key End\nkey F3\nsnap view\nmouse wheeldown none 10 8\nsnap view-down\n"
                  "mouse wheelup none 10 8\nsnap view-up\nkey Esc\n",
                  "/q"),
              0)
        << err_;
    // The info line (row 19) names the cursor entry: ".." is entry 1.
    EXPECT_NE(cells(snapshot("down"), 19, 1, 38).find("g02.txt"), std::string::npos)
        << snapshot("down");
    EXPECT_NE(cells(snapshot("twice"), 19, 1, 38).find("g05.txt"), std::string::npos);
    EXPECT_NE(cells(snapshot("up"), 19, 1, 38).find("g02.txt"), std::string::npos);
    EXPECT_EQ(first_text_line(snapshot("view")), 1) << snapshot("view");
    EXPECT_EQ(first_text_line(snapshot("view-down")), 4) << snapshot("view-down");
    EXPECT_EQ(first_text_line(snapshot("view-up")), 1) << snapshot("view-up");
}

}  // namespace
