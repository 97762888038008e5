// Browsing through vellum in script mode: host listings sorted each way,
// tags, quick search, disk images entered and left, the menus and the panel
// keys, a restart inside an image, and the bad inputs of the panels.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/formats/disk_fixture.h"
#include "tests/main/session_fixture.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::cells_of;
using vellum::testing::kFixtureTime;
using vellum::testing::read_file;
using vellum::testing::set_mtime;

constexpr time_t kDay = 24 * 60 * 60;

// Text of the cells [from, from + count) of a row.
std::string cells(const std::string& row, size_t from, size_t count) {
    const std::vector<std::string> all = cells_of(row);
    std::string out;
    for (size_t i = from; i < from + count && i < all.size(); ++i)
        out += all[i];
    return out;
}

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

class BrowseSession : public vellum::testing::SessionTest {
  protected:
    // Files of known sizes and times, a directory, nothing else.
    void make_host_fixture() {
        write("Alpha.txt", 1000, kFixtureTime + 1 * kDay);
        write("beta.prg", 300, kFixtureTime + 3 * kDay + 10 * 3600);
        write("gamma", 50, kFixtureTime + 2 * kDay);
        write("delta.seq", 10, kFixtureTime + 4 * kDay);
        mkdir((work_ + "/zdir").c_str(), 0755);
        set_mtime(work_ + "/zdir", kFixtureTime);
    }
    void write(const std::string& name, size_t size, time_t when) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << std::string(size, 'x');
        set_mtime(work_ + "/" + name, when);
    }

    // The entry names a panel's list shows, host form ("name.ext"), from the
    // first list row down to the first empty one.
    static std::vector<std::string> host_names(const std::string& snap, int side) {
        std::vector<std::string> names;
        const size_t left = side == 0 ? 1 : 41;
        for (int row = 3; row < 18; ++row) {
            const std::string line = row_of(snap, row);
            const std::string name = trimmed(cells(line, left, 8));
            const std::string ext = trimmed(cells(line, left + 9, 3));
            if (name.empty())
                break;
            names.push_back(ext.empty() ? name : name + "." + ext);
        }
        return names;
    }
    // The panel's file-info line, trimmed.
    static std::string info_line(const std::string& snap, int side) {
        return trimmed(cells(row_of(snap, 19), side == 0 ? 1 : 41, 38));
    }
    // The panel's title on the top frame, trimmed of the frame.
    static std::string title(const std::string& snap, int side) {
        std::string t = cells(row_of(snap, 1), side == 0 ? 1 : 41, 38);
        const size_t a = t.find(' ');
        const size_t b = t.rfind(' ');
        return a == std::string::npos || a == b ? "" : t.substr(a + 1, b - a - 1);
    }
    // The screen row of a panel's cursor bar, which hides the separator
    // lines on its own row; 0 when the panel shows none (not active).
    static int cursor_row(const std::string& snap, int side) {
        for (int row = 3; row < 18; ++row) {
            const std::string inner = cells(row_of(snap, row), side == 0 ? 1 : 41, 38);
            if (!trimmed(inner).empty() && inner.find("\u2502") == std::string::npos)
                return row;
        }
        return 0;
    }
    static int active_side(const std::string& snap) {
        return cursor_row(snap, 0) != 0 ? 0 : cursor_row(snap, 1) != 0 ? 1 : -1;
    }
    // The C64 names a disk panel's list shows, quotes taken off.
    static std::vector<std::string> disk_names(const std::string& snap) {
        std::vector<std::string> names;
        for (int row = 3; row < 18; ++row) {
            const std::string name = trimmed(cells(row_of(snap, row), 7, 18));
            if (name.empty())
                break;
            names.push_back(name.front() == '"' ? name.substr(1, name.rfind('"') - 1) : name);
        }
        return names;
    }
};

TEST_F(BrowseSession, HostDirectoryListedAndSortedEachWayFromTheLeftMenu) {
    make_host_fixture();
    // Typing the hot letter in the pulled-down "Left" menu chooses the item.
    const std::string script =
        "key Esc\nsnap name\n"
        "key F9\ntype x\nsnap ext\n"
        "key F9\ntype m\nsnap time\n"
        "key F9\ntype s\nsnap size\n"
        "key F9\ntype u\nsnap unsorted\n"
        "key F9\ntype n\nkey F9\ntype e\nsnap name-desc\n"
        "key F9\ntype a\nsnap name-again\n";
    ASSERT_EQ(run(script), 0) << err_;
    const std::string name = snapshot("name");
    // The whole listing as drawn: sizes, dates (month-day-year) and times.
    const std::vector<std::string> rows = {
        "\u2551  Name   Ext\u2502   Size  \u2502  Date  \u2502 Time \u2551",
        "\u2551..           \u25baUP--DIR\u25c4  2-03-01  4:05a\u2551",
        "\u2551zdir        \u2502\u25baSUB-DIR\u25c4\u2502 2-03-01\u2502 4:05a\u2551",
        "\u2551Alpha    txt\u2502     1000\u2502 2-04-01\u2502 4:05a\u2551",
        "\u2551beta     prg\u2502      300\u2502 2-06-01\u2502 2:05p\u2551",
        "\u2551delta    seq\u2502       10\u2502 2-07-01\u2502 4:05a\u2551",
        "\u2551gamma       \u2502       50\u2502 2-05-01\u2502 4:05a\u2551",
    };
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(cells(row_of(name, 2 + static_cast<int>(i)), 0, 40), rows[i]) << name;
    EXPECT_EQ(host_names(name, 0), (std::vector<std::string>{"..", "zdir", "Alpha.txt", "beta.prg",
                                                             "delta.seq", "gamma"}));
    EXPECT_EQ(
        host_names(snapshot("ext"), 0),
        (std::vector<std::string>{"..", "zdir", "gamma", "beta.prg", "delta.seq", "Alpha.txt"}));
    EXPECT_EQ(
        host_names(snapshot("time"), 0),
        (std::vector<std::string>{"..", "zdir", "Alpha.txt", "gamma", "beta.prg", "delta.seq"}));
    EXPECT_EQ(
        host_names(snapshot("size"), 0),
        (std::vector<std::string>{"..", "zdir", "delta.seq", "gamma", "beta.prg", "Alpha.txt"}));
    // Unsorted is the order the directory itself gives.
    std::vector<std::string> directory_order = {".."};
    if (DIR* d = opendir(work_.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                directory_order.push_back(n);
        }
        closedir(d);
    }
    EXPECT_EQ(host_names(snapshot("unsorted"), 0), directory_order);
    // Descending keeps ".." and the directories first.
    EXPECT_EQ(
        host_names(snapshot("name-desc"), 0),
        (std::vector<std::string>{"..", "zdir", "gamma", "delta.seq", "beta.prg", "Alpha.txt"}));
    EXPECT_EQ(host_names(snapshot("name-again"), 0), host_names(name, 0));
    // The right panel keeps its own order all along.
    EXPECT_EQ(host_names(snapshot("size"), 1), host_names(name, 1));
}

TEST_F(BrowseSession, TagsWithInsertAndGreyPlusMinusStar) {
    make_host_fixture();
    const std::string script =
        "key Esc\nkey Ins\nsnap parent\n"                       // ".." is never tagged
        "key Home\nkey Down\nkey Down\nkey Ins\nsnap insert\n"  // Alpha.txt, cursor down
        "key Grey+\nsnap ask\ntype *.PRG\nkey Enter\nsnap select\n"
        "key Grey*\nsnap invert\n"
        "key Grey-\nsnap ask-minus\ntype G*\nkey Enter\nsnap deselect\n"
        "key Grey-\nkey Esc\nsnap cancelled\n";
    ASSERT_EQ(run(script), 0) << err_;
    // Nothing tagged: the line names the cursor entry, one further down.
    EXPECT_EQ(info_line(snapshot("parent"), 0), "zdir");
    const std::string insert = snapshot("insert");
    EXPECT_EQ(info_line(insert, 0), "1,000 bytes in 1 file");
    const std::string ask = snapshot("ask");
    EXPECT_NE(ask.find(" Select Files "), std::string::npos) << ask;
    EXPECT_NE(ask.find("Enter wildcard patterns..."), std::string::npos);
    EXPECT_NE(ask.find("\u2502  *.*  "), std::string::npos) << ask;
    EXPECT_EQ(info_line(snapshot("select"), 0), "1,300 bytes in 2 files");
    // Every entry but ".." flips: the directory, delta.seq and gamma.
    EXPECT_EQ(info_line(snapshot("invert"), 0), "60 bytes in 3 files");
    const std::string minus = snapshot("ask-minus");
    EXPECT_NE(minus.find(" Deselect Files "), std::string::npos) << minus;
    EXPECT_NE(minus.find("\u2502  *.PRG  "), std::string::npos) << minus;  // remembered
    EXPECT_EQ(info_line(snapshot("deselect"), 0), "10 bytes in 2 files");
    EXPECT_EQ(info_line(snapshot("cancelled"), 0), "10 bytes in 2 files");
}

TEST_F(BrowseSession, QuickSearchMovesTheCursorAndEscEndsIt) {
    make_host_fixture();
    ASSERT_EQ(run("key Esc\nkey Alt-G\nsnap search\nkey Esc\nsnap ended\n"
                  "key Alt-B\nkey Enter\nsnap passed-on\n"),
              0)
        << err_;
    const std::string search = snapshot("search");
    EXPECT_NE(
        search.find("\u250c\u2500\u2500\u2500\u2500 Search: \u2500\u2500\u2500\u2500\u2500\u2510"),
        std::string::npos)
        << search;
    EXPECT_NE(search.find("\u2502 G                \u2502"), std::string::npos) << search;
    EXPECT_EQ(row_of(snapshot("ended"), 19).find("Search"), std::string::npos);
    EXPECT_EQ(info_line(snapshot("ended"), 0), "gamma");
    // Enter ends the search and goes on as Enter: beta.prg is no container,
    // so the panel stays; the box is gone.
    const std::string passed = snapshot("passed-on");
    EXPECT_EQ(passed.find("Search:"), std::string::npos) << passed;
    EXPECT_EQ(info_line(passed, 0), "beta.prg");
}

// The directory rows of a D64, read here straight from the image bytes.
struct D64Row {
    std::string name;
    int type = 0;
    int track = 0;
    int sector = 0;
    int size = 0;
};

size_t d64_offset(int track, int sector) {
    size_t blocks = 0;
    for (int t = 1; t < track; ++t)
        blocks += t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
    return (blocks + static_cast<size_t>(sector)) * 256;
}

std::vector<D64Row> d64_rows(const std::string& img, int& blocks_free, std::string& label) {
    const auto byte = [&img](size_t at) { return static_cast<uint8_t>(img[at]); };
    const auto shown = [](uint8_t c) { return c == 0xA0 ? ' ' : static_cast<char>(c); };
    const size_t bam = d64_offset(18, 0);
    blocks_free = 0;
    for (int t = 1; t <= 35; ++t)
        if (t != 18)
            blocks_free += byte(bam + 4 * static_cast<size_t>(t));
    label.clear();
    for (size_t i = 0x90; i < 0xA0; ++i)
        label += shown(byte(bam + i));
    label += ',';
    for (size_t i = 0xA2; i < 0xA7; ++i)
        label += shown(byte(bam + i));
    std::vector<D64Row> rows;
    int t = 18;
    int s = 1;
    for (int guard = 0; t != 0 && guard < 19; ++guard) {
        const size_t base = d64_offset(t, s);
        for (size_t slot = 0; slot < 8; ++slot) {
            const size_t e = base + slot * 32;
            if (byte(e + 2) == 0)
                continue;
            D64Row r;
            for (size_t i = 0; i < 16 && byte(e + 5 + i) != 0xA0; ++i)
                r.name += static_cast<char>(byte(e + 5 + i));
            r.type = byte(e + 2);
            r.track = byte(e + 3);
            r.sector = byte(e + 4);
            r.size = byte(e + 0x1E) | byte(e + 0x1F) << 8;
            rows.push_back(r);
        }
        t = byte(base);
        s = byte(base + 1);
    }
    return rows;
}

TEST_F(BrowseSession, D64FromCc1541ShowsWhatTheImageHoldsAndDotDotReturnsToIt) {
    if (!vellum::testing::have_tool("cc1541"))
        GTEST_SKIP() << "cc1541 is not installed";
    write("a.prg", 3000, kFixtureTime);
    write("b.prg", 300, kFixtureTime);
    write("c.prg", 700, kFixtureTime);
    const std::string make =
        "cd '" + work_ +
        "' && timeout 20 cc1541 -q -n 'my disk' -i 'id' -f hello -w a.prg -T SEQ -f small -w "
        "b.prg -T USR -f third -w c.prg game.d64 > /dev/null 2>&1 && rm a.prg b.prg c.prg";
    ASSERT_EQ(std::system(make.c_str()), 0);
    set_mtime(work_ + "/game.d64", kFixtureTime);
    int blocks_free = 0;
    std::string label;
    const std::vector<D64Row> expected =
        d64_rows(read_file(work_ + "/game.d64"), blocks_free, label);
    ASSERT_EQ(expected.size(), 3u);

    ASSERT_EQ(run("key Esc\nkey End\nkey Enter\nsnap inside\nkey Home\nkey Enter\nsnap back\n"), 0)
        << err_;
    const std::string inside = snapshot("inside");
    EXPECT_EQ(title(inside, 0), shown_work() + "/game.d64") << inside;
    EXPECT_EQ(cells(row_of(inside, 2), 0, 40),
              "\u2551 Size\u2502       Name       \u2502Type \u2502Trk/Sec\u2551");
    EXPECT_EQ(trimmed(cells(row_of(inside, 3), 1, 38)), ".." + std::string(18, ' ') + "DIR");
    static const char* const kTypes[] = {"DEL", "SEQ", "PRG", "USR", "REL"};
    for (size_t i = 0; i < expected.size(); ++i) {
        const D64Row& r = expected[i];
        char size[8];
        char ts[16];
        std::snprintf(size, sizeof size, "%5d", r.size);
        std::snprintf(ts, sizeof ts, "%3d,%-3d", r.track, r.sector);
        std::string name = "\"" + r.name + "\"";
        name.resize(18, ' ');
        const std::string row = "\u2551" + std::string(size) + "\u2502" + name + "\u2502 " +
                                kTypes[r.type & 7] + " \u2502" + ts + "\u2551";
        EXPECT_EQ(cells(row_of(inside, 4 + static_cast<int>(i)), 0, 40), row) << inside;
    }
    EXPECT_EQ(info_line(inside, 0), std::to_string(blocks_free) + " blocks free");
    EXPECT_EQ(trimmed(cells(row_of(inside, 20), 1, 38)), "Label: \"" + label + "\"");
    // ".." leaves the image with the cursor on the image file.
    const std::string back = snapshot("back");
    EXPECT_EQ(title(back, 0), shown_work());
    EXPECT_EQ(info_line(back, 0), "game.d64");
}

// The formats fixture's D81 with a partition, as the bytes of its file.
std::string d81_with_partition() {
    const auto bytes = vellum::formats::test::d81_with_partition();
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(BrowseSession, D81PartitionEnteredAndLeft) {
    std::ofstream(work_ + "/disk.d81", std::ios::binary) << d81_with_partition();
    set_mtime(work_ + "/disk.d81", kFixtureTime);
    const std::string script =
        "key Esc\nkey End\nkey Enter\nsnap image\n"
        "key End\nkey Enter\nsnap partition\n"
        "key Home\nkey Enter\nsnap up\n"
        "key Ctrl-PgUp\nsnap out\n";
    ASSERT_EQ(run(script), 0) << err_;
    const std::string image = snapshot("image");
    EXPECT_EQ(title(image, 0), shown_work() + "/disk.d81");
    EXPECT_EQ(disk_names(image), (std::vector<std::string>{"..", "TOP", "PART"})) << image;
    const std::string partition = snapshot("partition");
    EXPECT_EQ(title(partition, 0), shown_work() + "/disk.d81/50") << partition;
    EXPECT_EQ(disk_names(partition), (std::vector<std::string>{"..", "INSIDE"}));
    // The partition's own header: name, ",", identifier and DOS type.
    const std::string img = d81_with_partition();
    const size_t header = static_cast<size_t>(49 * 40) * 256;
    std::string label;
    for (size_t i = 4; i < 27; ++i) {
        if (i == 20)
            label += ',';
        else if (i != 21)
            label += img[header + i] == '\xA0' ? ' ' : img[header + i];
    }
    EXPECT_EQ(trimmed(cells(row_of(partition, 20), 1, 38)), "Label: \"" + label + "\"");
    // ".." goes up one partition level with the cursor on the partition.
    const std::string up = snapshot("up");
    EXPECT_EQ(title(up, 0), shown_work() + "/disk.d81");
    EXPECT_EQ(disk_names(up), (std::vector<std::string>{"..", "TOP", "PART"}));
    EXPECT_EQ(cursor_row(up, 0), 5) << up;  // "..", "TOP", then "PART"
    // Ctrl-PgUp leaves the image, the cursor on its file.
    const std::string out = snapshot("out");
    EXPECT_EQ(title(out, 0), shown_work());
    EXPECT_EQ(info_line(out, 0), "disk.d81");
}

TEST_F(BrowseSession, RestartAfterACommandShowsTheSamePanelsInsideAnImage) {
    std::ofstream(work_ + "/disk.d81", std::ios::binary) << d81_with_partition();
    mkdir((work_ + "/zdir").c_str(), 0755);
    const std::string script =
        "key Esc\nkey End\nkey Enter\nkey End\nkey Enter\nkey Down\n"
        "key Tab\nkey Down\nkey Enter\nkey Tab\nsnap before\n"
        "type echo ran-$((6*7))\nkey Enter\nsnap after\n"
        "key Home\nkey Enter\nsnap up\n";
    ASSERT_EQ(run(script), 0) << err_;
    EXPECT_NE(out_.find("ran-42"), std::string::npos) << out_;
    std::string before = snapshot("before");
    std::string after = snapshot("after");
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(title(before, 0), shown_work() + "/disk.d81/50") << before;
    EXPECT_EQ(title(before, 1), shown_work() + "/zdir") << before;
    // The same screen but for the free-space figures and the command line.
    for (std::string* s : {&before, &after}) {
        const size_t prompt = s->find(prompt_);
        if (prompt != std::string::npos)
            s->erase(prompt, s->find('\n', prompt) - prompt);
    }
    EXPECT_EQ(after, before);
    // Inside the partition still: ".." goes up one level.
    EXPECT_EQ(title(snapshot("up"), 0), shown_work() + "/disk.d81");
}

TEST_F(BrowseSession, MenusAndPanelKeys) {
    make_host_fixture();
    const std::string script =
        "key Esc\nsnap start\n"
        "key F9\nkey Esc\nsnap menu-esc\n"
        "key Tab\nsnap tab\n"
        "key F9\nsnap right-menu\nkey Enter\nsnap right-off\n"
        "key Ctrl-F2\nkey Tab\nkey Down\nkey Enter\nsnap right-in-zdir\n"
        "key Ctrl-U\nsnap swapped\n"
        "key Ctrl-O\nsnap none\nkey Ctrl-O\nsnap both\n";
    ASSERT_EQ(run(script), 0) << err_;
    const std::string start = snapshot("start");
    EXPECT_EQ(active_side(start), 0) << start;
    // Esc in the menu bar does nothing.
    EXPECT_EQ(snapshot("menu-esc"), start);
    const std::string tab = snapshot("tab");
    EXPECT_EQ(active_side(tab), 1) << tab;
    // F9 with the right panel active pulls down "Right" with "On/off" selected:
    // Enter chooses it and the right panel goes off.
    const std::string menu = snapshot("right-menu");
    EXPECT_NE(row_of(menu, 0).find("Left   Files   Emulator   Commands   Options   Right"),
              std::string::npos);
    EXPECT_NE(row_of(menu, 2).find("\u2502+On/off         Ctrl-F2\u2502"), std::string::npos)
        << menu;
    const std::string off = snapshot("right-off");
    EXPECT_EQ(title(off, 1), "") << off;
    EXPECT_EQ(cells(row_of(off, 5), 40, 40).find_first_not_of(' '), std::string::npos) << off;
    EXPECT_EQ(title(off, 0), shown_work());
    // Back on, Tab to it, and into the directory: the prompt follows it.
    const std::string zdir = snapshot("right-in-zdir");
    EXPECT_EQ(title(zdir, 1), shown_work() + "/zdir") << zdir;
    EXPECT_EQ(title(zdir, 0), shown_work());
    EXPECT_EQ(active_side(zdir), 1);
    EXPECT_NE(zdir.find(std::string(1, drive_) + ":" + shown_work() + "/zdir>"), std::string::npos);
    // Ctrl-U: the panels exchange what they show.
    const std::string swapped = snapshot("swapped");
    EXPECT_EQ(title(swapped, 0), shown_work() + "/zdir");
    EXPECT_EQ(title(swapped, 1), shown_work());
    // Ctrl-O: both off (the key bar's area closes with them), then back.
    const std::string none = snapshot("none");
    EXPECT_EQ(row_of(none, 5).find_first_not_of(' '), std::string::npos) << none;
    EXPECT_EQ(none.find("F1 Help"), std::string::npos) << none;
    const std::string both = snapshot("both");
    EXPECT_EQ(title(both, 0), shown_work() + "/zdir");
    EXPECT_EQ(title(both, 1), shown_work());
    EXPECT_NE(both.find("F1 Help"), std::string::npos);
}

}  // namespace

TEST_F(BrowseSession, BadInputsAreReportedAndThePanelStaysUsable) {
    mkdir((work_ + "/locked").c_str(), 0755);
    mkdir((work_ + "/many").c_str(), 0755);
    for (int i = 1; i <= 805; ++i)
        std::ofstream(work_ + "/many/f" + std::to_string(i) + ".txt");
    std::ofstream(work_ + "/bad\xFF\xFEname.prg") << "x";
    ASSERT_EQ(symlink("loop1", (work_ + "/loop2").c_str()), 0);
    ASSERT_EQ(symlink("loop2", (work_ + "/loop1").c_str()), 0);
    write("broken.d64", 100, kFixtureTime);
    const bool root = geteuid() == 0;
    if (!root)
        chmod((work_ + "/locked").c_str(), 0);
    const std::string script =
        "key Esc\nsnap start\n"
        "key End\nkey Enter\nsnap loop\n"
        "key Up\nkey Up\nkey Enter\nsnap bad-image\nkey Enter\nsnap closed\n"
        "key Home\nkey Down\nkey Down\nkey Enter\nsnap all-there\nkey End\nsnap many\n"
        "key Ctrl-PgUp\nsnap back\n"
        "key Home\nkey Down\nkey Enter\nsnap locked\nkey Enter\nsnap still\n";
    const int status = run(script);
    chmod((work_ + "/locked").c_str(), 0755);
    ASSERT_EQ(status, 0) << err_;
    // Bytes that are not UTF-8 show as the replacement glyph (the name, 9
    // long, by its alias in the classic 8+3 columns);
    // looping links are listed as system entries and never followed.
    const std::string start = snapshot("start");
    EXPECT_EQ(host_names(start, 0),
              (std::vector<std::string>{"..", "locked", "many", "bad\u25A0\u25A0n~1.prg",
                                        "broken.d64", "loop1", "loop2"}))
        << start;
    EXPECT_EQ(cells(row_of(start, 8), 1, 12), "loop1   \u2592   ");
    // Enter on a link does nothing.
    std::string loop = snapshot("loop");
    EXPECT_EQ(title(loop, 0), shown_work());
    EXPECT_EQ(loop.find("Attention"), std::string::npos) << loop;
    EXPECT_EQ(info_line(loop, 0), "loop2");
    // An image that fails detection: the message, and the panel as it was.
    const std::string bad = snapshot("bad-image");
    EXPECT_NE(bad.find("This is not a valid .D64 file!"), std::string::npos) << bad;
    const std::string closed = snapshot("closed");
    EXPECT_EQ(title(closed, 0), shown_work());
    EXPECT_EQ(info_line(closed, 0), "broken.d64");
    // More than the DOS program's 800 entries: all of them, without a word,
    // and End reaches the last one in name order.
    const std::string all_there = snapshot("all-there");
    EXPECT_EQ(all_there.find("Too many files"), std::string::npos) << all_there;
    const std::string many = snapshot("many");
    EXPECT_EQ(title(many, 0), shown_work() + "/many");
    EXPECT_EQ(info_line(many, 0), "f99.txt") << many;
    EXPECT_EQ(info_line(snapshot("back"), 0), "many");
    // A directory that cannot be read: the message, the panel stays.
    const std::string locked = snapshot("locked");
    if (root) {
        EXPECT_EQ(title(locked, 0), shown_work() + "/locked");  // root reads everything
    } else {
        EXPECT_NE(locked.find("Can't enter directory..."), std::string::npos) << locked;
        EXPECT_EQ(title(snapshot("still"), 0), shown_work());
        EXPECT_EQ(info_line(snapshot("still"), 0), "locked");
    }
}

TEST_F(BrowseSession, AFileNamedOnTheCommandLineThatDoesNotExistIsSaidSo) {
    ASSERT_EQ(run("snap named\n", "nonexistent.d64"), 0) << err_;
    const std::string named = snapshot("named");
    EXPECT_NE(named.find("The file nonexistent.d64 does not exist."), std::string::npos) << named;
    EXPECT_EQ(named.find("Another application"), std::string::npos) << named;
}

TEST_F(BrowseSession, PanelOperationsWriteTheirTraceLines) {
    write("a.prg", 1, vellum::testing::kFixtureTime);
    write("b.prg", 2, vellum::testing::kFixtureTime);
    ASSERT_EQ(mkdir((work_ + "/sub").c_str(), 0755), 0);
    // Ctrl-B twice opens the bar again; into sub and back up (selections
    // cleared, the directory found again under the cursor).
    ASSERT_EQ(run("key Ctrl-B\nkey Ctrl-B\nkey Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Home\n"
                  "key Enter\nsnap after\n",
                  "/q /log"),
              0)
        << err_;
    const std::string trace = trace_file();
    for (const char* line :
         {"Displaying panel listing, all elements", "Displaying and updating one panel",
          "Drawing one panel window", "Updating panel INFO line", "Updating panel scroll bars",
          "Updating DIR line at top of panel window", "Clearing all panel selections",
          "Finding filename in panel listing", "Enabling FKEYBAR display",
          "Freeing memory arrays"}) {
        EXPECT_NE(trace.find(line), std::string::npos) << line;
    }
}
