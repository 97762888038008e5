/*
 * Tests the pieces that turn panels into screen text. They cover layout tables and their byte
 * form, the choice of layout for a container, and the cells for host, disk and tape entries. They
 * also cover how a layout is placed in a wider panel, the status-line texts, panel sizes from
 * option bytes and the final drawing on a character-cell screen. Panels are built directly with
 * append_entry, with no directory read. Options gives each test a default table plus a view that
 * the functions read and write.
 */
#include <gtest/gtest.h>

#include "formats/container_type.h"
#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "panels/columns.h"
#include "panels/geometry.h"
#include "panels/layouts.h"
#include "panels/panel_draw.h"
#include "panels/status_lines.h"
#include "platform/cp437.h"
#include "platform/host_files.h"

namespace vellum::panels {
namespace {

using loader::Option;

// A default option table; `view` is what the panel functions take.
struct Options {
    // bytes is declared before view, so it is built first and view is bound to storage that
    // already holds the defaults.
    std::array<std::uint8_t, loader::kOptionCount> bytes = loader::option_defaults();
    loader::OptionTable view{bytes};
};

// Builds a host entry with fixed date and time fields, so that date and time cells can be checked.
PanelEntry host_entry(const char* base, const char* ext, std::uint8_t attr, std::uint64_t size) {
    PanelEntry e;
    formats::set_field(e.name, base);
    formats::set_field(e.type_text, ext);
    e.attributes = attr;
    e.size = size;
    // Packed as year-offset << 9 | month << 5 | day: 21*512 + 3*32 + 4 = 10852. The time field
    // packs hours << 11 | minutes << 5.
    e.date = static_cast<std::uint16_t>((21 << 9) | (3 << 5) | 4);  // 2001-03-04
    e.time = static_cast<std::uint16_t>((13 << 11) | (5 << 5));     // 13:05
    return e;
}

TEST(Layouts, DefaultsRoundTripAndNormalise) {
    const LayoutTable& d = default_layouts();
    EXPECT_EQ(d[0].columns.count, 6);
    EXPECT_EQ(d[2].titles.items[3].kind, kColumnTrackSector);
    EXPECT_EQ(d[4].columns.items[4].x, 32);
    EXPECT_EQ(d[9].lines.count, 0);
    std::array<std::uint8_t, 510> bytes{};
    layouts_to_bytes(d, bytes);
    // Each layout takes 51 bytes: titles, lines and columns, each as a count byte plus eight
    // kind/x pairs (17 bytes). Ten layouts fill 510 bytes, and layout 0's line block starts at
    // byte 17.
    EXPECT_EQ(bytes[0], 5);                                 // layout 0 title count
    EXPECT_EQ(bytes[17], 3);                                // its line count
    EXPECT_EQ(bytes[18], 1);                                // line kind
    EXPECT_EQ(bytes[19], 12);                               // first line x
    // Offset 51*2 is layout 2, +34 is its column block, and +9 = 1 + 2*4 is item 4's kind; the x
    // of that item follows.
    EXPECT_EQ(bytes[51 * 2 + 34 + 9], kColumnTrackSector);  // disk layout, fifth column
    EXPECT_EQ(bytes[51 * 2 + 34 + 10], 31);
    // Reading the bytes back and writing them again must give identical bytes.
    LayoutTable back{};
    layouts_from_bytes(bytes, back);
    std::array<std::uint8_t, 510> again{};
    layouts_to_bytes(back, again);
    EXPECT_EQ(bytes, again);
    LayoutTable messy = d;
    // After the swap and a stray item beyond the count, normalising puts Name back at item 0 and
    // Time at item 5, and clears item 7.
    std::swap(messy[0].columns.items[0], messy[0].columns.items[5]);
    messy[0].columns.items[7] = LayoutItem{kColumnAttr, 1};  // beyond the count: empty
    normalise_layouts(messy);
    EXPECT_EQ(messy[0].columns.count, 6);
    EXPECT_EQ(messy[0].columns.items[0].kind, kColumnName);
    EXPECT_EQ(messy[0].columns.items[5].kind, kColumnTime);
    EXPECT_EQ(messy[0].columns.items[7].kind, 0);
}

TEST(Layouts, IndexFromClassAndAlternateOption) {
    Options defaults;
    const loader::OptionTable opt = defaults.view;
    // Host panels use layout 0. Disk containers use 2 unless AltLayoutDisk is on and the second
    // argument is 1, which gives 3. T64 uses 4, Arc 6 and LNX 8.
    EXPECT_EQ(layout_index(0, 0, opt), 0);
    EXPECT_EQ(layout_index(formats::kContainerD81, 1, opt), 2);
    EXPECT_EQ(layout_index(formats::kContainerT64, 0, opt), 4);
    EXPECT_EQ(layout_index(formats::kContainerArc, 0, opt), 6);
    EXPECT_EQ(layout_index(formats::kContainerLnx, 0, opt), 8);
    opt.at(Option::AltLayoutDisk, 1) = 1;
    EXPECT_EQ(layout_index(formats::kContainerD64, 1, opt), 3);
    EXPECT_EQ(layout_index(formats::kContainerD64, 0, opt), 2);
    // Width 0 means a column kind the class does not offer, as with track/sector outside disk
    // panels.
    EXPECT_EQ(column_width(kClassHost, kColumnSize), 9);
    EXPECT_EQ(column_width(kClassDisk, kColumnTrackSector), 7);
    EXPECT_EQ(column_width(kClassOther, kColumnTrackSector), 0);
    EXPECT_EQ(kinds_offered(kClassHost), 7);
}

TEST(Columns, HostCells) {
    Panel p;
    p.directory = "/x";
    append_entry(p, formats::parent_entry(), "..");
    append_entry(p, host_entry("games", "", platform::kAttrDirectory, 0), "games");
    append_entry(
        p, host_entry("Game", "D64", platform::kAttrArchive | platform::kAttrReadOnly, 174848),
        "Game.D64");
    append_entry(p, host_entry(".hidden", "", platform::kAttrArchive | platform::kAttrHidden, 5),
                 ".hidden");
    ColumnStyle style;
    // ".." and directories show a marker text in the Size cell instead of a number.
    EXPECT_EQ(column_text(p, 1, kColumnSize, style), "\x10UP--DIR\x11");
    EXPECT_EQ(column_text(p, 2, kColumnSize, style), "\x10SUB-DIR\x11");
    EXPECT_EQ(column_text(p, 3, kColumnName, style), "Game    ");
    EXPECT_EQ(column_text(p, 3, kColumnExt, style), "D64");
    // Sizes are right-aligned in nine characters.
    EXPECT_EQ(column_text(p, 3, kColumnSize, style), "   174848");
    // Date is month-day-two-digit-year with a leading space; time is 12-hour with a/p unless
    // clock_24_hour is set.
    EXPECT_EQ(column_text(p, 3, kColumnDate, style), " 3-04-01");
    EXPECT_EQ(column_text(p, 3, kColumnTime, style), " 1:05p");
    style.clock_24_hour = true;
    EXPECT_EQ(column_text(p, 3, kColumnTime, style), "13:05 ");
    // A for archive and R for read-only, padded to four characters.
    EXPECT_EQ(column_text(p, 3, kColumnAttr, style), "AR  ");
    EXPECT_EQ(column_text(p, 4, kColumnType, style), "\xB1");
    EXPECT_EQ(column_text(p, 3, kColumnType, style), " ");
    // At width 38 the layout's columns are joined with no separators.
    EXPECT_EQ(entry_line(p, default_layouts()[0], 3, 38, style),
              "Game     D64    174848  3-04-01 13:05 ");
}

// Layouts are laid out in 38 positions; a wider host panel gives the rest to
// the Name column, container panels keep their positions.
TEST(Layouts, PlacedInWiderPanels) {
    const LayoutTable& d = default_layouts();
    // One placement per case: the layout, panel class and inner width give the Name column's x and
    // width, the Name title's x, the dividing lines and the Size column's x.
    struct Case {
        int layout;
        int panel_class;
        int inner_width;
        int name_x;
        int name_width;
        int name_title_x;
        std::vector<int> lines;
        int size_x;
    };
    // Host layout 0 at width 58 is 20 wider than 38: Name grows from 8 to 28, and the lines and
    // Size shift right by 20. The Name title is centred on its column at x + (width - 4) / 2: (28
    // - 4) / 2 = 12. The disk and LNX cases keep their laid-out widths.
    const std::vector<Case> cases = {
        {0, kClassHost, 38, 0, 8, 2, {12, 22, 31}, 13},
        {0, kClassHost, 58, 0, 28, 12, {32, 42, 51}, 33},
        {0, kClassHost, 68, 0, 38, 17, {42, 52, 61}, 43},
        {1, kClassHost, 58, 2, 28, 14, {36, 50}, 39},
        {1, kClassHost, 30, 2, 8, 4, {16, 30}, 19},  // narrower: as laid out
        {2, kClassDisk, 58, 6, 18, 13, {5, 24, 30}, 0},
        {8, kClassOther, 68, 2, 18, 9, {21, 27}, 30},
    };
    for (const Case& c : cases) {
        const PlacedLayout placed =
            place_layout(d[static_cast<std::size_t>(c.layout)], c.panel_class, c.inner_width);
        int name_x = -1;
        int size_x = -1;
        for (const PlacedItem& item : placed.columns) {
            if (item.kind == kColumnName) {
                name_x = item.x;
            } else if (item.kind == kColumnSize) {
                size_x = item.x;
            }
        }
        int name_title_x = -1;
        for (const PlacedItem& item : placed.titles) {
            if (item.kind == kColumnName) {
                name_title_x = item.x;
            }
        }
        EXPECT_EQ(name_x, c.name_x) << c.layout << " " << c.inner_width;
        EXPECT_EQ(placed.name_width, c.name_width) << c.layout << " " << c.inner_width;
        EXPECT_EQ(name_title_x, c.name_title_x) << c.layout << " " << c.inner_width;
        EXPECT_EQ(placed.lines, c.lines) << c.layout << " " << c.inner_width;
        EXPECT_EQ(size_x, c.size_x) << c.layout << " " << c.inner_width;
    }
    // A layout whose Type and Ext columns were moved right has a wider Name
    // column at any width; one without an Ext column says so.
    Layout edited = d[1];
    // With Type at 12 and Ext at 13, Name runs from 2 to 12, so its width is 10 even at 38.
    edited.columns.items[1].x = 12;  // Type
    edited.columns.items[2].x = 13;  // Ext
    const PlacedLayout wide = place_layout(edited, kClassHost, 38);
    EXPECT_EQ(wide.name_width, 10);
    EXPECT_TRUE(wide.ext_column);
    // Only Name and Size, with the line at 12: Name is 12 wide and ext_column reports that there
    // is no Ext column.
    Layout no_ext{};
    no_ext.columns.count = 2;
    no_ext.columns.items[0] = LayoutItem{kColumnName, 0};
    no_ext.columns.items[1] = LayoutItem{kColumnSize, 13};
    no_ext.lines.count = 1;
    no_ext.lines.items[0] = LayoutItem{1, 12};
    const PlacedLayout bare = place_layout(no_ext, kClassHost, 38);
    EXPECT_EQ(bare.name_width, 12);
    EXPECT_FALSE(bare.ext_column);
}

// Long host names: whole when they fit, cut with the marker when not, the
// alias only in the classic 8+3 pair; the extension stays in its column.
TEST(Columns, LongHostNamesInTheWidthThereIs) {
    Panel p;
    p.directory = "/x";
    const std::vector<std::string> names = {
        "Great Giana Sisters (1987)[cracked].d64", "Great Giana Sisters (1988)[cracked].d64",
        "notes.markdown", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt",  // three CJK characters
        "short.prg"};
    for (const std::string& name : names) {
        append_entry(p, host_entry("x", "", platform::kAttrArchive, 1), name);
    }
    struct Case {
        int number;
        CellPlace place;
        const char* name;
        const char* ext;
    };
    // A CellPlace's last field says whether an Ext column exists. Without one, the Name cell shows
    // the whole name, extension included.
    const CellPlace classic{8, 8, true};
    const CellPlace wide{28, 28, true};
    const CellPlace wider{40, 40, true};
    const CellPlace no_ext{30, 30, false};
    // In the classic 8-wide cell the base becomes an alias with a "~" number. In wider cells the
    // base is cut with "~" only when it does not fit. The Ext cell is cut the same way ("ma~") and
    // keeps showing the extension in every case.
    const std::vector<Case> cases = {
        {1, classic, "Great ~1", "d64"},
        {2, classic, "Great ~2", "d64"},
        {1, wide, "Great Giana Sisters (1987)[~", "d64"},
        {2, wide, "Great Giana Sisters (1988)[~", "d64"},
        {1, wider, "Great Giana Sisters (1987)[cracked]     ", "d64"},
        {1, no_ext, "Great Giana Sisters (1987)[cr~", "d64"},
        {3, classic, "notes~1 ", "mar"},
        {3, wide, "notes                       ", "ma~"},
        {4, wide, "\xFE\xFE\xFE                         ", "txt"},
        {4, classic, "\xFE\xFE\xFE     ", "txt"},
        {5, classic, "short   ", "prg"},
        {5, no_ext, "short.prg                     ", "prg"},
    };
    const ColumnStyle style;
    for (const Case& c : cases) {
        EXPECT_EQ(column_text(p, c.number, kColumnName, style, c.place), c.name)
            << c.number << " " << c.place.width;
        CellPlace ext = c.place;
        ext.width = 3;
        EXPECT_EQ(column_text(p, c.number, kColumnExt, style, ext), c.ext)
            << c.number << " " << c.place.width;
    }
    // A whole list line at a 120-column screen's panel width.
    EXPECT_EQ(entry_line(p, default_layouts()[0], 2, 58, style),
              "Great Giana Sisters (1988)[~ d64         1  3-04-01  1:05p");
}

// Sizes of 4 GiB and more are neither cut to 32 bits nor stuck at one value.
TEST(Columns, HostSizesOfTenDigitsAndMoreChangeUnit) {
    struct Case {
        std::uint64_t size;
        const char* shown;
    };
    ColumnStyle style;
    // Up to nine digits are shown in bytes. Beyond that the value is shown in K (1000000000 / 1024
    // = 976562), then in M and G, whenever the smaller unit's number does not fit with its letter
    // in the nine-character cell.
    for (const Case& c : {Case{999999999, "999999999"}, Case{1000000000, "  976562K"},
                          Case{0xFFFFFFFFull, " 4194303K"}, Case{0x100000000ull, " 4194304K"},
                          Case{5ull << 30, " 5242880K"}, Case{200ull << 30, "  204800M"},
                          Case{300ull << 40, "  307200G"}}) {
        Panel p;
        p.directory = "/x";
        append_entry(p, host_entry("big", "img", platform::kAttrArchive, c.size), "big.img");
        EXPECT_EQ(column_text(p, 1, kColumnSize, style), c.shown) << c.size;
    }
}

TEST(Columns, DiskCells) {
    Panel p;
    p.container_type = formats::kContainerD64;
    append_entry(p, formats::parent_entry());
    PanelEntry e;
    formats::set_field(e.name, "HELLO");
    formats::set_field(e.type_text, "PRG");
    // 0xC2 gives the "<" Type cell, while 0x02 with the GEOS fields set gives the "*vli" Ext cell.
    e.attributes = 0xC2;  // closed, locked
    e.size = 12;
    e.track = 17;
    e.sector = 3;
    append_entry(p, e);
    e.attributes = 0x02;  // not closed
    e.geos_flag = 1;
    e.geos_structure = 1;
    append_entry(p, e);
    ColumnStyle style;
    // The ".." row has a blank track/sector cell and " DIR" in place of a type.
    EXPECT_EQ(column_text(p, 1, kColumnName, style), "..                ");
    EXPECT_EQ(column_text(p, 1, kColumnExt, style), " DIR");
    EXPECT_EQ(column_text(p, 1, kColumnTrackSector, style), "       ");
    // Disk names are quoted and padded to 18.
    EXPECT_EQ(column_text(p, 2, kColumnName, style), "\"HELLO\"           ");
    EXPECT_EQ(column_text(p, 2, kColumnExt, style), " PRG");
    EXPECT_EQ(column_text(p, 2, kColumnType, style), "<");
    EXPECT_EQ(column_text(p, 2, kColumnSize, style), "   12");
    EXPECT_EQ(column_text(p, 2, kColumnTrackSector, style), " 17,3  ");
    EXPECT_EQ(column_text(p, 3, kColumnExt, style), "*vli");
    p.container_type = formats::kContainerT64;
    p.entries[1].size = 509;  // bytes: two blocks
    EXPECT_EQ(column_text(p, 2, kColumnSize, style), "    3");
    // T64 panels show track as the high byte and sector as the low byte of a hex load address: 17
    // = 0x11 and 3 give $1103.
    EXPECT_EQ(column_text(p, 2, kColumnLoadAddress, style), "$1103");
}

TEST(StatusLines, Texts) {
    const Layout& layout = default_layouts()[0];
    ColumnStyle style;
    Panel host;
    host.directory = "/x";
    host.drive = "C:";
    // An empty host panel says " No files" on the info line.
    EXPECT_EQ(file_info_text(host, layout, true, style), " No files");
    append_entry(host, formats::parent_entry(), "..");
    append_entry(host, host_entry("long name with", "txt", platform::kAttrArchive, 1234567),
                 "long name with.txt");
    host.cursor_row = 2;
    EXPECT_EQ(file_info_text(host, layout, true, style), "long name with.txt");
    host.entries[1].tag = kTagged;
    // The summary is cached; clearing summary_valid makes the tag change count, giving thousands
    // separators and a singular "file".
    host.summary_valid = false;
    EXPECT_EQ(file_info_text(host, layout, true, style), "1,234,567 bytes in 1 file");
    // The free text uses the drive name, "byte" for 1 and "bytes" otherwise.
    EXPECT_EQ(disk_free_text(host, 1, style), "Free on C: 1 byte");
    EXPECT_EQ(disk_free_text(host, 12345678, style), "Free on C: 12,345,678 bytes");

    Panel disk;
    disk.container_type = formats::kContainerD64;
    disk.free_count = 1;
    append_entry(disk, formats::parent_entry());
    EXPECT_EQ(file_info_text(disk, layout, true, style), " 1 block free");
    disk.free_count = 664;
    EXPECT_EQ(file_info_text(disk, layout, true, style), " 664 blocks free");
    PanelEntry e;
    formats::set_field(e.name, "A");
    e.size = 10;
    e.tag = kTagged;
    append_entry(disk, e);
    append_entry(disk, e);
    // With entries tagged, a disk panel sums their blocks (10 + 10) and adds the free count.
    EXPECT_EQ(file_info_text(disk, layout, true, style), "20 blocks, 2 files, 664 free");
    disk.label = "MY DISK,ID";
    EXPECT_EQ(disk_free_text(disk, 0, style), "Label: \"MY DISK,ID\"");

    Panel tape;
    tape.container_type = formats::kContainerT64;
    tape.free_count = 1;
    append_entry(tape, formats::parent_entry());
    append_entry(tape, PanelEntry{});
    EXPECT_EQ(file_info_text(tape, layout, true, style), " 1 entry free (2 total)");
    Panel other;
    other.container_type = formats::kContainerPc64;
    EXPECT_EQ(disk_free_text(other, 0, style), "This image type doesn't support labels");
    // centre pads both sides for a short text and cuts a long one to the width.
    EXPECT_EQ(centre("ab", 6), "  ab  ");
    EXPECT_EQ(centre("abcdefgh", 4), "abcd");
}

TEST(Geometry, HeightsStatusRowsAndSteps) {
    Options defaults;
    const loader::OptionTable opt = defaults.view;
    PanelSet set;
    // At 80x25 each panel gets half the width: the right one starts at 40.
    lay_out_panels(set, 80, 25, opt);
    // Full screen with the key bar: rows 1 to 21, the command line on row 22.
    EXPECT_EQ(command_line_row(25, opt), 22);
    EXPECT_EQ(set.panels[0].geometry.height, 21);
    EXPECT_EQ(set.panels[1].geometry.left, 40);
    EXPECT_EQ(set.panels[1].geometry.width, 40);
    EXPECT_EQ(set.panels[0].geometry.status_rows, 2);
    // As the drawing below shows, the 16 cover the title row and fifteen list rows; the 3 are the
    // top frame, the separator and the bottom frame.
    EXPECT_EQ(set.panels[0].geometry.list_height, 21 - 2 - 3);
    opt[Option::DiskFreeLine] = 0;
    opt[Option::FileInfoLine] = 0;
    // With both status lines off, only two rows go outside the list. An odd width gives the extra
    // column to the right panel.
    lay_out_panels(set, 81, 25, opt);
    EXPECT_EQ(set.panels[0].geometry.list_height, 19);
    EXPECT_EQ(set.panels[1].geometry.width, 41);
    // Alt-Up from full screen: the panels lose a row; Alt-Down back to full.
    const int full = panel_outer_height(25, opt);
    // Each call takes one row away and clears FullScreen.
    EXPECT_TRUE(panels_shorter(opt, 25));
    EXPECT_EQ(opt[Option::FullScreen], 0);
    EXPECT_EQ(panel_outer_height(25, opt), full - 1);
    int guard = 0;
    // Shrinks until panels_shorter refuses; the guard bounds the loop if it never does.
    while (panels_shorter(opt, 25) && ++guard < 200) {
    }
    // PanelHeight stops at 900 / 25 = 36 on a 25-row screen.
    EXPECT_EQ(opt[Option::PanelHeight], 900 / 25);
    EXPECT_FALSE(panels_shorter(opt, 25));
    guard = 0;
    // Grows back until FullScreen is set again, at which point the outer height matches the
    // starting one.
    while (opt[Option::FullScreen] == 0 && panels_taller(opt, 25) && ++guard < 200) {
    }
    EXPECT_EQ(opt[Option::FullScreen], 1);
    EXPECT_EQ(opt[Option::PanelHeight], 75);
    EXPECT_EQ(panel_outer_height(25, opt), full);
}

// Converts cells from..to-1 of one screen row from CP437 to UTF-8, so rows can be compared with
// readable strings.
std::string screen_row(const platform::CellScreen& s, int row, int from, int to) {
    std::string out;
    for (int c = from; c < to; ++c) {
        out += platform::cp437_to_utf8(std::string(1, static_cast<char>(s.at(c, row).ch)));
    }
    return out;
}

TEST(Draw, HostPanelFrameTitlesListScrollBarAndStatus) {
    Options defaults;
    const loader::OptionTable opt = defaults.view;
    PanelSet set;
    lay_out_panels(set, 80, 25, opt);
    Panel& p = set.panels[0];
    p.directory = "/home/user";
    p.drive = "C:";
    append_entry(p, formats::parent_entry(), "..");
    for (int i = 0; i < 30; ++i) {
        const std::string name = "file" + std::to_string(i);
        append_entry(p, host_entry(name.c_str(), "prg", platform::kAttrArchive, 1000 + i),
                     name + ".prg");
    }
    // cursor_row 2 is the second list row, file0 on screen row 4; the ".." row is drawn on row 3.
    p.cursor_row = 2;
    platform::CellScreen screen(80, 25);
    DrawStyle style = draw_style(set, 0, opt, false);
    draw_panel(screen, ui::kDefaultColourSet, p, set.layouts[0], style);
    // The top frame carries the directory as its title; row 2 holds the column titles and the top
    // of the scroll bar.
    EXPECT_EQ(screen_row(screen, 1, 0, 40), "╔════════════╤ /home/user ══════╤══════╗");
    EXPECT_EQ(screen_row(screen, 2, 0, 40), "║  Name   Ext│   Size  │  Date  │ Time ▲");
    EXPECT_EQ(screen_row(screen, 3, 0, 40), "║..          │►UP--DIR◄│ 0-00-80│12:00a█");
    EXPECT_EQ(screen_row(screen, 4, 0, 40), "║file0    prg      1000  3-04-01  1:05p▒");
    EXPECT_EQ(screen.at(1, 4).attr, ui::kDefaultColourSet[kColourCursor]);
    EXPECT_EQ(screen.at(1, 5).attr, ui::kDefaultColourSet[kColourNormal]);
    // Row 17 is the fifteenth and last list row, showing file13 and the bottom of the scroll bar.
    EXPECT_EQ(screen_row(screen, 17, 0, 40), "║file13   prg│     1013│ 3-04-01│ 1:05p▼");
    EXPECT_EQ(screen_row(screen, 18, 0, 40), "╟────────────┴─────────┴────────┴──────╢");
    // The file info line shows the full name under the cursor, centred.
    EXPECT_EQ(screen_row(screen, 19, 0, 40), "║              file0.prg               ║");
    EXPECT_EQ(screen_row(screen, 21, 0, 40), "╚══════════════════════════════════════╝");
    // The thumb follows the first visible entry; the last page puts it at h-2.
    p.first_visible = 31 - 15 + 1;
    // 31 entries in 15 rows make 17 the first visible entry of the last page. There the thumb sits
    // at list_height - 2 = 14; on the first page it is at 1.
    EXPECT_EQ(scroll_thumb_row(p), p.geometry.list_height - 2);
    p.first_visible = 1;
    EXPECT_EQ(scroll_thumb_row(p), 1);
}

TEST(Draw, EmptyPanelSaysNoFiles) {
    Options defaults;
    const loader::OptionTable opt = defaults.view;
    PanelSet set;
    lay_out_panels(set, 80, 25, opt);
    Panel& p = set.panels[1];
    p.directory = "/";
    platform::CellScreen screen(80, 25);
    draw_panel(screen, ui::kDefaultColourSet, p, set.layouts[0], draw_style(set, 1, opt, false));
    // The empty list shows "No files" in its first row.
    EXPECT_EQ(screen_row(screen, 3, 41, 49), "No files");
    // Centred in the 38 inner columns, the 9-character " No files" starts at (38 - 9) / 2 = 14.
    EXPECT_EQ(screen_row(screen, 19, 41, 79).find(" No files"), 14u);
}

}  // namespace
}  // namespace vellum::panels
