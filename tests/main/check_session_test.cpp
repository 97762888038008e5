// Alt-F3 on the screen: CheckDisk on the image a panel shows and on tagged
// host files, the empty D64's "664 free", the GEOS question, the page pause
// and Esc, and the .CHK log appended and overwritten.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "formats/new_image.h"
#include "formats/zipcode.h"
#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "session_fixture.h"
#include "tests/formats/disk_fixture.h"

namespace {

using vellum::loader::Option;
using vellum::loader::option_index;
using vellum::testing::read_file;
using Bytes = std::vector<std::uint8_t>;

// Session tests for the disk check. put and file read and write under work_, and run_with starts
// the program with chosen options in its settings block.
class CheckSession : public vellum::testing::SessionTest {
  protected:
    // Writes the bytes as a binary file. The ofstream is a temporary, so the file is closed before
    // the next statement and can be read at once.
    void put(const std::string& name, const Bytes& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::string file(const std::string& name) const { return read_file(work_ + "/" + name); }
    // build_new_image with no options gives the empty D64 whose check reports 664 free blocks.
    static Bytes empty_d64() { return vellum::formats::build_new_image({}); }
    // Runs the main program directly with these options set in its block.
    int run_with(const std::string& script, const std::map<Option, std::uint8_t>& options) {
        std::vector<uint8_t> block(vellum::loader::kBlockSize);
        vellum::loader::create_block(
            std::span<uint8_t, vellum::loader::kBlockSize>(block.data(), block.size()), "vellum");
        // The status byte is set to kStatusRestarted before the options are written.
        block[vellum::loader::kStatus] = vellum::loader::kStatusRestarted;
        for (const auto& [option, value] : options) {
            // Each option's byte is found by adding its option_index to kOptionTable.
            block[vellum::loader::kOptionTable + option_index(option)] = value;
        }
        // The block is written to dir_, outside the work directory, so it never shows in the panel
        // listing.
        std::ofstream(dir_ + "/block", std::ios::binary)
            .write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(block.size()));
        // The last argument opens the block file read and write on descriptor 3, the same number
        // that appears in the "/B 3 0" argument.
        return run(script, "/B 3 0", "brante", "3<>'" + dir_ + "/block'");
    }
};

// Ctrl-Y, Down and Enter open the image in the panel. Alt-F3 raises the dialog, Enter starts the
// check and the next Enter leaves the report.
TEST_F(CheckSession, AltF3OnTheImageAPanelShows) {
    put("empty.d64", empty_d64());
    const std::string before = file("empty.d64");
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Down\nkey Enter\nkey Alt-F3\nsnap dialog\nkey Enter\nsnap report\n"
            "key Enter\nsnap after\n",
            "/q"),
        0)
        << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_NE(dialog.find(" Check Image Files "), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("empty.d64"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Enable file repair"), std::string::npos);
    const std::string report = snapshot("report");
    EXPECT_NE(report.find("BAM and \"Blocks free\" count OK (664 free)."), std::string::npos)
        << report;
    EXPECT_NE(report.find("*** SCAN COMPLETE ***"), std::string::npos);
    EXPECT_NE(report.find("Press any key to exit Check"), std::string::npos);
    // Once the report is closed, nothing titled CheckDisk remains on the screen.
    EXPECT_EQ(snapshot("after").find("CheckDisk"), std::string::npos);
    // A check that finds nothing wrong leaves the image byte for byte as it was.
    EXPECT_EQ(file("empty.d64"), before);
}

// The three Inserts tag a.d64, b.txt and c.d64. Alt-F3 drops b.txt, which is not an image, and
// leaves 2 tagged items.
TEST_F(CheckSession, TaggedHostFilesAndTheUntaggedOnes) {
    put("a.d64", empty_d64());
    std::ofstream(work_ + "/b.txt") << "not an image";
    vellum::formats::test::DiskBuilder damaged(vellum::formats::kContainerD64);
    // The file is 3000 bytes; at 254 data bytes per block that is 11.8, so 12 blocks.
    damaged.add_file("ONE", 0x82, vellum::formats::test::pattern_bytes(3000, 1));
    damaged.sector(18, 1)[0x1E] = 20;  // 12 blocks in truth
    put("c.d64", damaged.bytes());
    // CheckContinuous 1 keeps the report from pausing, and ExtraDiskChecks 0 keeps the extended
    // scan out of the run.
    ASSERT_EQ(run_with("key Ctrl-Y\nkey Down\nkey Insert\nkey Insert\nkey Insert\nkey Alt-F3\n"
                       "snap untagged\nkey Enter\nsnap dialog\nkey Enter\nkey N\nsnap question\n"
                       "key Y\nkey N\nsnap report\nkey Enter\nsnap after\n",
                       {{Option::CheckContinuous, 1}, {Option::ExtraDiskChecks, 0}}),
              0)
        << err_;
    EXPECT_NE(snapshot("untagged").find("Some non-checkable files have been untagged."),
              std::string::npos)
        << snapshot("untagged");
    EXPECT_NE(snapshot("dialog").find("2 tagged items"), std::string::npos) << snapshot("dialog");
    EXPECT_NE(snapshot("question").find("Incorrect File Allocation"), std::string::npos)
        << snapshot("question");
    const std::string report = snapshot("report");
    // 20 is the byte written into the entry and 12 the count taken from the chain. The report says
    // the entry was fixed.
    EXPECT_NE(report.find("wrong block count (20 vs 12), fixed."), std::string::npos) << report;
    // The repair reached the file.
    EXPECT_EQ(static_cast<unsigned char>(file("c.d64")[358 * 256 + 0x1E]), 12u);
}

TEST_F(CheckSession, TheGeosQuestion) {
    Bytes geos = empty_d64();
    const std::string signature = "GEOS format V1.0";
    // Block 357 of a D64 is track 18 sector 0. The signature at offset 0xAD there is what raises
    // the GEOS question.
    std::copy(signature.begin(), signature.end(), geos.begin() + 357 * 256 + 0xAD);
    put("geos.d64", geos);
    // The first pass answers S and skips the disk. The second answers Y and checks it.
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Alt-F3\nkey Enter\nsnap geos\nkey S\nsnap skipped\n"
                  "key Enter\nkey Alt-F3\nkey Enter\nkey Y\nsnap checked\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    const std::string asked = snapshot("geos");
    EXPECT_NE(asked.find(" Disk in GEOS Format "), std::string::npos) << asked;
    EXPECT_NE(asked.find("This disk appears to be in GEOS format."), std::string::npos);
    // A skipped GEOS disk never reaches the end of the scan.
    EXPECT_EQ(snapshot("skipped").find("SCAN COMPLETE"), std::string::npos) << snapshot("skipped");
    EXPECT_NE(snapshot("checked").find("count OK (664 free)"), std::string::npos)
        << snapshot("checked");
}

TEST_F(CheckSession, ThePagePauseAndEsc) {
    vellum::formats::test::DiskBuilder many(vellum::formats::kContainerD64);
    // Thirty files of 300 bytes, 2 blocks each, give a report longer than one page.
    for (int i = 0; i < 30; ++i) {
        many.add_file("FILE" + std::to_string(i), 0x82,
                      vellum::formats::test::pattern_bytes(300, i));
    }
    put("many.d64", many.bytes());
    // CheckContinuous 0 turns on the page pause that this test needs.
    const std::map<Option, std::uint8_t> options = {{Option::CheckContinuous, 0},
                                                    {Option::ExtraDiskChecks, 0}};
    // C at the pause, N to the extended scan; then again, Esc at the pause.
    ASSERT_EQ(run_with("key Ctrl-Y\nkey Down\nkey Alt-F3\nkey Enter\nsnap paused\nkey C\nkey N\n"
                       "snap end\nkey Enter\nkey Alt-F3\nkey Enter\nkey Esc\nsnap cancelled\n"
                       "key Enter\n",
                       options),
              0)
        << err_;
    EXPECT_NE(snapshot("paused").find("Press C for continuous output, ESC to cancel"),
              std::string::npos)
        << snapshot("paused");
    EXPECT_NE(snapshot("end").find("*** SCAN COMPLETE ***"), std::string::npos) << snapshot("end");
    // Esc at the pause ends the report with the cancelled line, not the complete one.
    EXPECT_NE(snapshot("cancelled").find("*** SCAN CANCELLED ***"), std::string::npos)
        << snapshot("cancelled");
}

TEST_F(CheckSession, TheLogIsAppendedOrOverwritten) {
    put("empty.d64", empty_d64());
    // The log joins the listing before the image (CHK before d64): End finds the image.
    const std::string check = "key Ctrl-Y\nkey End\nkey Alt-F3\nkey Enter\nkey Enter\n";
    // Counts each place the text occurs in the log. The search starts again one character after
    // each match, so overlapping matches count too.
    const auto count = [&](const std::string& text) {
        const std::string log = file("empty.CHK");
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    // The same two checks run once with appending and once with overwriting.
    for (const int overwrite : {0, 1}) {
        // The log gets an older line before each pass, so both passes start from the same file.
        std::ofstream(work_ + "/empty.CHK") << "an older run\n";
        // One session checks the image twice. With overwriting, each check replaces the log; with
        // appending, each adds to it.
        ASSERT_EQ(run_with(check + check, {{Option::LogCheckFindings, 1},
                                           {Option::OverwriteLogs, static_cast<uint8_t>(overwrite)},
                                           {Option::ExtraDiskChecks, 0},
                                           {Option::CheckRepair, 0}}),
                  0)
            << err_;
        // Appended: the older run and both checks; overwritten: the last check only.
        EXPECT_EQ(count("an older run"), overwrite ? 0 : 1) << file("empty.CHK");
        EXPECT_EQ(count("BAM and \"Blocks free\" count OK (664 free)."), overwrite ? 1 : 2)
            << file("empty.CHK");
    }
}

}  // namespace

// The report window has no buttons: no separator row, and a report longer
// than the window scrolls over plain rows only.
TEST_F(CheckSession, TheReportWindowScrollsWithoutALine) {
    // The same 30-file image as the pause test, but continuous, so the whole report scrolls
    // through the window.
    vellum::formats::test::DiskBuilder many(vellum::formats::kContainerD64);
    for (int i = 0; i < 30; ++i) {
        many.add_file("FILE" + std::to_string(i), 0x82,
                      vellum::formats::test::pattern_bytes(300, i));
    }
    put("many.d64", many.bytes());
    ASSERT_EQ(run_with("key Ctrl-Y\nkey Down\nkey Alt-F3\nkey Enter\nkey N\nsnap end\nkey Enter\n",
                       {{Option::CheckContinuous, 1}, {Option::ExtraDiskChecks, 0}}),
              0)
        << err_;
    const std::string end = snapshot("end");
    // The rows between the report window's top frame (with its title) and
    // its bottom frame.
    std::vector<std::string> rows;
    // A small state walk over the 25 screen rows. It starts after the row holding the " CheckDisk
    // " title and stops at the bottom frame's corner, double or single line.
    bool inside = false;
    for (int r = 0; r < 25; ++r) {
        const std::string row = row_of(end, r);
        if (!inside) {
            inside = row.find(" CheckDisk ") != std::string::npos;
        } else if (row.find("\u255a\u2550") != std::string::npos ||
                   row.find("\u2514\u2500") != std::string::npos) {
            break;
        } else {
            rows.push_back(row);
        }
    }
    // More than 15 rows shows that the report filled the window rather than a few lines.
    ASSERT_GT(rows.size(), 15u) << end;
    EXPECT_NE(end.find("*** SCAN COMPLETE ***"), std::string::npos) << end;
    for (const std::string& row : rows) {
        // Between the side frames only text: no separator, no dashes left behind.
        EXPECT_EQ(row.find("\u2500"), std::string::npos) << row << "\n" << end;
        EXPECT_EQ(row.find("\u251c"), std::string::npos) << row << "\n" << end;
    }
}

// A lost chain asks for a name in a box that holds its two lines, the field
// and both buttons inside the frame.
TEST_F(CheckSession, TheLostChainNameBoxHoldsItsTextAndButtons) {
    vellum::formats::test::DiskBuilder disk(vellum::formats::kContainerD64);
    disk.add_file("KEPT", 0x82, vellum::formats::test::pattern_bytes(600, 1));
    // Three blocks linked together, no entry, free in the BAM.
    for (const auto& block : disk.write_chain(vellum::formats::test::pattern_bytes(700, 2))) {
        // Freeing the chain's blocks in the BAM leaves them linked but unowned, so FindLostChains
        // finds them. commit_bam then writes the BAM into the image.
        vellum::formats::free_block(disk.image(), disk.options(), block.track, block.sector);
    }
    disk.commit_bam();
    put("lost.d64", disk.bytes());
    // Repair and lost-chain search are on. Deleted-file search, directory compression and zeroing
    // are off, so the chain is the only question asked.
    ASSERT_EQ(run_with("key Ctrl-Y\nkey Down\nkey Alt-F3\nkey Enter\nsnap chain\nkey Y\n"
                       "snap name\nkey Enter\nsnap report\nkey Enter\n",
                       {{Option::CheckContinuous, 1},
                        {Option::CheckRepair, 1},
                        {Option::ExtraDiskChecks, 1},
                        {Option::FindDeletedFiles, 0},
                        {Option::FindLostChains, 1},
                        {Option::CompressDirectory, 0},
                        {Option::ZeroUnusedSectors, 0}}),
              0)
        << err_;
    EXPECT_NE(snapshot("chain").find(" Found Chain "), std::string::npos) << snapshot("chain");
    const std::string name = snapshot("name");
    int top = -1;
    for (int r = 0; r < 25 && top < 0; ++r) {
        if (row_of(name, r).find(" Enter New Name ") != std::string::npos) {
            top = r;
        }
    }
    ASSERT_GE(top, 0) << name;
    const std::vector<std::string> title = vellum::testing::cells_of(row_of(name, top));
    // The first non-blank cell of the title row is the box's top-left corner. That column is where
    // every side frame must sit.
    const auto left = static_cast<std::size_t>(
        std::find_if(title.begin(), title.end(), [](const std::string& c) { return c != " "; }) -
        title.begin());
    std::size_t right = left + 1;
    // Walks right to the top-right corner, double or single line. Its column bounds the inside of
    // the box.
    while (right < title.size() && title[right] != "\u2557" && title[right] != "\u2510") {
        ++right;
    }
    ASSERT_LT(right, title.size()) << name;
    // Every row down to the bottom frame: text only between the two sides.
    std::string inside;
    for (int r = top + 1; r < 25; ++r) {
        const std::vector<std::string> cells = vellum::testing::cells_of(row_of(name, r));
        ASSERT_GT(cells.size(), right) << name;
        // The row whose left cell is a bottom-left corner closes the box. Every row above it must
        // start with a side line or a left tee.
        const bool bottom = cells[left] == "\u255a" || cells[left] == "\u2514";
        if (!bottom) {
            EXPECT_TRUE(cells[left] == "\u2551" || cells[left] == "\u2502" ||
                        cells[left] == "\u255f" || cells[left] == "\u251c")
                << r << "\n"
                << name;
        }
        // Only the cells strictly between the two sides are gathered, so text that spilled over
        // the frame would not be found.
        for (std::size_t c = left + 1; c < right; ++c) {
            inside += cells[c];
        }
        inside += "\n";
        if (bottom) {
            break;
        }
    }
    EXPECT_NE(inside.find("Recovering a 3 block chain."), std::string::npos) << name;
    EXPECT_NE(inside.find("Please enter a name for it..."), std::string::npos) << name;
    // The field holds the offered name in lower case, and the report shows it in upper case once
    // it is recovered.
    EXPECT_NE(inside.find("file0000001"), std::string::npos) << name;
    EXPECT_NE(inside.find("[ Ok ]"), std::string::npos) << name;
    EXPECT_NE(inside.find("[ Cancel ]"), std::string::npos) << name;
    EXPECT_NE(snapshot("report").find("recovered \"FILE0000001\""), std::string::npos)
        << name << snapshot("report");
}

// A ZipCode set with two faults: each is reported and followed by the
// question; Yes goes on to the second, No ends the walk there.
TEST_F(CheckSession, AZipCodeFaultAsksWhetherToGoOn) {
    std::vector<std::vector<std::uint8_t>> zip;
    // A return of 0 means the conversion worked; the parts are numbered from 1 when written out.
    ASSERT_EQ(vellum::formats::image_to_zipcode_parts(empty_d64(), 0, 35, zip), 0);
    namespace vf = vellum::formats;
    // The first record's sector byte is changed in parts 2 and 3, giving the two faults the report
    // names as illegal sectors 40 and 41.
    zip[1][vf::zip_part::kHeaderSize + vf::zip_record::kSectorByte] = 40;
    zip[3][vf::zip_part::kHeaderSize + vf::zip_record::kSectorByte] = 41;
    for (std::size_t p = 0; p < zip.size(); ++p) {
        put(std::to_string(p + 1) + "!set", zip[p]);
    }
    ASSERT_EQ(run_with("key Ctrl-Y\nkey Down\nkey Alt-F3\nkey Enter\nsnap first\nkey Y\n"
                       "snap second\nkey N\nsnap report\nkey Enter\n",
                       {{Option::CheckContinuous, 1}}),
              0)
        << err_;
    const std::string question = "An error has been found. Continue with analysis?";
    EXPECT_NE(snapshot("first").find(question), std::string::npos) << snapshot("first");
    EXPECT_NE(snapshot("first").find("(illegal sector 40)"), std::string::npos)
        << snapshot("first");
    EXPECT_NE(snapshot("second").find("(illegal sector 41)"), std::string::npos)
        << snapshot("second");
    EXPECT_NE(snapshot("second").find(question), std::string::npos) << snapshot("second");
    // After No the walk stops, so the question does not come up a third time. The scan still
    // reports that it is complete.
    EXPECT_EQ(snapshot("report").find(question), std::string::npos) << snapshot("report");
    EXPECT_NE(snapshot("report").find("*** SCAN COMPLETE ***"), std::string::npos)
        << snapshot("report");
}
