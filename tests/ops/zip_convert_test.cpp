// D64 <-> ZipCode set conversions through files: names, questions, the
// staged destinations, damaged sets, and the Debian tools as oracles.
#include "ops/zip_convert.h"

#include <gtest/gtest.h>

#include "convert_fixture.h"
#include "formats/zipcode.h"
#include "ops/staged_files.h"

namespace vellum::ops {
namespace {

using namespace test;
using formats::test::quote;
using formats::test::read_host_file;
using formats::test::run;
using formats::test::write_host_file;

// Tests converting between a D64 or X64 image and a ZipCode set of numbered parts, using the
// ConvertTest fixture's src and dst directories and its scripted prompter. disk_image_to_zipcode
// writes parts named N!base, four of them, or five for the forty-track sample.
// zipcode_to_disk_image opens the set from any part and writes base.D64 or an X64. The tests check
// name questions, overwrite answers, refusal to write over the source, that failures and cancels
// leave no destination, and that StagedFiles keeps output under hidden names until commit.
// ZipInterop repeats round trips against cc1541, disk2zip and zip2disk when they are installed.
TEST_F(ConvertTest, ImageToSetAndBackIsByteEqual) {
    for (const bool forty : {false, true}) {
        SCOPED_TRACE(forty);
        const Bytes d64 = sample_d64(forty);
        write_host_file(src("game.d64"), d64);
        ConvertContext c = context();
        // With the fourth argument false no name is asked, so the parts take the source's base
        // name, game.
        ASSERT_EQ(disk_image_to_zipcode(c, src("game.d64"), dst_dir(), false, forty), 0);
        std::vector<std::string> expect = {"1!game", "2!game", "3!game", "4!game"};
        if (forty) {
            expect.push_back("5!game");
        }
        EXPECT_EQ(listing("dst"), expect);
        // Any part opens the set.
        ASSERT_EQ(zipcode_to_disk_image(c, dst("3!game"), dir_.string(), false), 0);
        EXPECT_EQ(read_host_file(dir_ / "game.D64"), d64);
        // The destination is emptied between passes, so the next pass's listing shows only its own
        // parts.
        fs::remove_all(dir_ / "dst");
        fs::create_directories(dir_ / "dst");
        fs::remove(dir_ / "game.D64");
    }
}

TEST_F(ConvertTest, NameRulesAndX64) {
    write_host_file(src("game.d64"), sample_d64());
    ConvertContext c = context();
    // A letter and "!" is refused and the window opens again; 7! is taken
    // and the parts are numbered 1 to 4.
    prompter_.names = {{false, dst("A!game"), false}, {false, "7!zz", false}};
    // The fourth argument true opens the name window, which is answered from prompter_.names in
    // order.
    ASSERT_EQ(disk_image_to_zipcode(c, src("game.d64"), dst_dir(), true, false), 0);
    EXPECT_TRUE(prompter_.said("'#!xxxxxx' zipcode format"));
    EXPECT_EQ(prompter_.name_requests.size(), 2u);
    // The window first offers the default name, 1!game in the destination directory.
    EXPECT_EQ(prompter_.name_requests[0].name, dst("1!game"));
    EXPECT_EQ(prompter_.name_requests[0].title, " Convert D64 to ZipCode ");
    // The typed 7!zz keeps its base, zz, and the parts are numbered 1 to 4.
    EXPECT_EQ(listing("dst"), (std::vector<std::string>{"1!zz", "2!zz", "3!zz", "4!zz"}));

    // Back into an X64 with the check box.
    prompter_.names = {{false, "back.d64", true}};
    // The answer's third field is the check box; with it ticked, the output is back.x64 even
    // though back.d64 was typed.
    ASSERT_EQ(zipcode_to_disk_image(c, dst("1!zz"), dst_dir(), true), 0);
    const Bytes x64 = read_host_file(dst("back.x64"));
    // 64 header bytes followed by the whole D64.
    ASSERT_EQ(x64.size(), 64 + formats::kD64Size);
    EXPECT_EQ(Bytes(x64.begin() + 64, x64.end()), sample_d64());
    EXPECT_EQ(prompter_.name_requests.back().check_label, "Create X64 file");

    // An X64 source converts from behind its header.
    write_host_file(src("hdr.x64"), x64);
    ASSERT_EQ(disk_image_to_zipcode(c, src("hdr.x64"), dst_dir(), false, false), 0);
    // Parts made from the X64 match those made from the plain D64 it wraps.
    EXPECT_EQ(read_host_file(dst("1!hdr")), read_host_file(dst("1!zz")));
}

TEST_F(ConvertTest, FortyTrackSetRefusesX64) {
    write_host_file(src("big.d64"), sample_d64(true));
    ConvertContext c = context();
    ASSERT_EQ(disk_image_to_zipcode(c, src("big.d64"), dst_dir(), false, true), 0);
    prompter_.names = {{false, "out", true}};
    // The X64 box is ticked, but a forty-track set gets a message and out.d64 is written instead.
    ASSERT_EQ(zipcode_to_disk_image(c, dst("1!big"), dst_dir(), true), 0);
    EXPECT_TRUE(prompter_.said("Can't use X64 format."));
    EXPECT_EQ(read_host_file(dst("out.d64")), sample_d64(true));
}

TEST_F(ConvertTest, OverwriteQuestionsPerPart) {
    write_host_file(src("game.d64"), sample_d64());
    ConvertContext c = context();
    ASSERT_EQ(disk_image_to_zipcode(c, src("game.d64"), dst_dir(), false, false), 0);
    // Part 2 as first written, to show later that All restores it over the junk below.
    const Bytes old2 = read_host_file(dst("2!game"));
    write_host_file(dst("2!game"), Bytes{1, 2, 3});
    write_host_file(dst("3!game"), Bytes{4, 5});
    // Esc at part 1: nothing changes.
    prompter_.overwrite = {formats::OverwriteAnswer::kCancel};
    EXPECT_EQ(disk_image_to_zipcode(c, src("game.d64"), dst_dir(), false, false),
              kConvertCancelled);
    EXPECT_EQ(read_host_file(dst("2!game")), (Bytes{1, 2, 3}));
    // All at part 1 stops asking.
    prompter_.exists_asked.clear();
    prompter_.overwrite = {formats::OverwriteAnswer::kAll};
    EXPECT_EQ(disk_image_to_zipcode(c, src("game.d64"), dst_dir(), false, false), 0);
    // Only part 1 is asked about; All covers the rest, and part 2 gets its real contents back.
    EXPECT_EQ(prompter_.exists_asked, (std::vector<std::string>{"1!game"}));
    EXPECT_EQ(read_host_file(dst("2!game")), old2);
    // No returns to the name window.
    prompter_.overwrite = {formats::OverwriteAnswer::kNo};
    // The first queued name answers the opening window; No at part 1 brings the window back for
    // 2!other, whose parts become 1!other to 4!other.
    prompter_.names = {{false, dst("1!game"), false}, {false, dst("2!other"), false}};
    EXPECT_EQ(disk_image_to_zipcode(c, src("game.d64"), dst_dir(), true, false), 0);
    EXPECT_TRUE(fs::exists(dst("4!other")));
    EXPECT_EQ(listing("dst").size(), 8u);  // no temporary file left
}

TEST_F(ConvertTest, DestinationThatIsTheSourceIsRefused) {
    // An image named like a first part, split beside itself.
    write_host_file(src("1!zz"), sample_d64());
    ConvertContext c = context();
    prompter_.overwrite = {formats::OverwriteAnswer::kYes};
    prompter_.names = {{false, src("1!zz"), false}};
    // The answer names the source itself; even with Yes queued, the call returns 1 with a message,
    // and the source stays the only file.
    EXPECT_EQ(disk_image_to_zipcode(c, src("1!zz"), (dir_ / "src").string(), true, false), 1);
    EXPECT_TRUE(prompter_.said("The destination is the source file."));
    EXPECT_EQ(read_host_file(src("1!zz")), sample_d64());
    EXPECT_EQ(listing("src"), (std::vector<std::string>{"1!zz"}));
}

// One way to break a freshly written set: a label, the change made to the directory holding the
// parts, and the expected error code and message.
struct Damage {
    const char* what;
    std::function<void(const std::string& dir)> apply;
    int error;
    const char* text;
};

TEST_F(ConvertTest, DamagedSetsLeaveNoDestination) {
    const Damage cases[] = {
        {"part 3 missing", [](const std::string& d) { fs::remove(d + "/3!game"); },
         formats::zip_convert_error::kPartsMissing, "Not all ZipCode parts exist."},
        {"part 2 cut mid-record", [](const std::string& d) { fs::resize_file(d + "/2!game", 300); },
         formats::zip_convert_error::kEndOfFile, "Unexpected end of file."},
        {"wrong track byte",
         [](const std::string& d) {
             Bytes b = read_host_file(d + "/4!game");
             // Keeps the top two bits of byte 2 and puts 27 in the low six bits; the expected
             // message names offset $0002 and the file.
             b[2] = static_cast<std::uint8_t>((b[2] & 0xC0) | 27);
             write_host_file(d + "/4!game", b);
         },
         formats::zip_convert_error::kTrack, "Error @offset $0002, file \"4!game\":"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        // The set is rebuilt in src on each pass, since every case damages it.
        fs::remove_all(dir_ / "src");
        fs::create_directories(dir_ / "src");
        write_host_file(src("game.d64"), sample_d64());
        ConvertContext ctx = context();
        ASSERT_EQ(
            disk_image_to_zipcode(ctx, src("game.d64"), (dir_ / "src").string(), false, false), 0);
        c.apply((dir_ / "src").string());
        // An existing destination survives the failure.
        write_host_file(dst("game.D64"), Bytes{9, 9, 9});
        // Yes is queued for the overwrite question, so the failure comes after consent to replace
        // and the old file must still survive.
        prompter_.overwrite = {formats::OverwriteAnswer::kYes};
        EXPECT_EQ(zipcode_to_disk_image(ctx, src("1!game"), dst_dir(), false), c.error);
        EXPECT_TRUE(prompter_.said(c.text)) << prompter_.messages.back();
        EXPECT_EQ(read_host_file(dst("game.D64")), (Bytes{9, 9, 9}));
        // Only the old file is there: no partial output or temporary remains.
        EXPECT_EQ(listing("dst"), (std::vector<std::string>{"game.D64"}));
    }
}

TEST_F(ConvertTest, EscDuringTheConversionLeavesNothing) {
    write_host_file(src("game.d64"), sample_d64());
    ConvertContext c = context();
    ASSERT_EQ(disk_image_to_zipcode(c, src("game.d64"), (dir_ / "src").string(), false, false), 0);
    // The prompter reports a cancel after 100 polls while the image is rebuilt from the set.
    prompter_.cancel_after = 100;
    EXPECT_EQ(zipcode_to_disk_image(c, src("1!game"), dst_dir(), false), kConvertCancelled);
    EXPECT_TRUE(listing("dst").empty());
    // The poll counter is reset, so the limit of 3 counts from this conversion only.
    prompter_.polls = 0;
    prompter_.cancel_after = 3;
    EXPECT_EQ(disk_image_to_zipcode(c, src("game.d64"), dst_dir(), false, false),
              kConvertCancelled);
    EXPECT_TRUE(listing("dst").empty());
}

TEST_F(ConvertTest, StagedFilesNeverReplaceWithoutLeave) {
    write_host_file(dst("a"), Bytes{1});
    {
        StagedFiles staged;
        // The third argument allows replacing an existing file; false here.
        ASSERT_EQ(staged.stage(dst("a"), Bytes{2}, false), 0);
        ASSERT_EQ(staged.stage(dst("b"), Bytes{3}, false), 0);
        // Nothing staged shows under a name of its own before the commit.
        for (const std::string& name : listing("dst")) {
            // Until commit, staged data may only appear under names that begin with a dot.
            EXPECT_TRUE(name == "a" || name.front() == '.') << name;
        }
    }  // never committed: removed
    // After the scope ends, only the original a remains.
    EXPECT_EQ(listing("dst"), (std::vector<std::string>{"a"}));
    StagedFiles staged;
    ASSERT_EQ(staged.stage(dst("b"), Bytes{3}, false), 0);
    ASSERT_EQ(staged.stage(dst("a"), Bytes{2}, false), 0);
    EXPECT_EQ(staged.commit(), 1);  // "a" exists and was not to be replaced
    EXPECT_EQ(read_host_file(dst("a")), Bytes{1});
    // b is still put in place even though a was refused.
    EXPECT_EQ(listing("dst"), (std::vector<std::string>{"a", "b"}));
    StagedFiles again;
    // Staged with replacement allowed, the commit returns 0 and a gets the new byte.
    ASSERT_EQ(again.stage(dst("a"), Bytes{2}, true), 0);
    EXPECT_EQ(again.commit(), 0);
    EXPECT_EQ(read_host_file(dst("a")), Bytes{2});
}

// --- the Debian tools ---

class ZipInterop : public ConvertTest {
  protected:
    void SetUp() override {
        for (const char* tool : {"cc1541", "disk2zip", "zip2disk"}) {
            if (!formats::test::have_tool(tool)) {
                // GTEST_SKIP returns from this SetUp before ConvertTest::SetUp, so the base setup
                // never runs for a skipped test.
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        ConvertTest::SetUp();
    }
    // A cc1541 image with files of several kinds of content.
    void make_image(const std::string& path, const std::string& flags = "") {
        // Three contents: pattern bytes, a repeated text line, and mostly zeros with every 97th
        // byte set.
        write_host_file(src("rand.bin"), formats::test::pattern_bytes(30000, 4));
        Bytes text;
        for (int i = 0; i < 6000; ++i) {
            text.push_back(static_cast<std::uint8_t>("HELLO WORLD\r"[i % 12]));
        }
        write_host_file(src("text.bin"), text);
        Bytes sparse(9000, 0);
        for (std::size_t i = 0; i < sparse.size(); i += 97) {
            sparse[i] = static_cast<std::uint8_t>(i);
        }
        write_host_file(src("sparse.bin"), sparse);
        // cc1541 writes them as RAND, TEXT and SPARSE to a disk named testdisk with id zq, under a
        // 30-second timeout.
        run("timeout 30 cc1541 -q " + flags + " -n testdisk -i zq -f RAND -w " +
            quote(src("rand.bin")) + " -f TEXT -w " + quote(src("text.bin")) + " -f SPARSE -w " +
            quote(src("sparse.bin")) + " " + quote(path));
        ASSERT_TRUE(fs::exists(path));
    }
};

// Records of a part: (start, length) of each.
std::vector<Bytes> records_of(const Bytes& part, std::size_t header) {
    std::vector<Bytes> out;
    std::size_t pos = header;
    // Walking starts after the part's header and stops when fewer than two bytes are left; each
    // record has two leading bytes, and the first is passed to the decoder.
    while (pos + 2 <= part.size()) {
        std::array<std::uint8_t, 256> data{};
        std::size_t body = pos + 2;
        // The decoder moves body to the record's end; the first record that fails to decode ends
        // the walk.
        if (formats::decode_zipcode_body(part, body, part[pos], data) != formats::ZipDecode::kOk) {
            break;
        }
        // Keeps the record's raw bytes, leading bytes included, from its start to where decoding
        // stopped.
        out.emplace_back(part.begin() + static_cast<std::ptrdiff_t>(pos),
                         part.begin() + static_cast<std::ptrdiff_t>(body));
        pos = body;
    }
    return out;
}

TEST_F(ZipInterop, ToolSetsListAndConvertBackEqual) {
    const std::string image = src("a.d64");
    make_image(image);
    fs::create_directories(dir_ / "set");
    // disk2zip, given id 5a51, writes the numbered parts of n into set/.
    run("disk2zip -i 5a51 " + quote(image) + " " + quote((dir_ / "set" / "n").string()));
    const std::string part1 = (dir_ / "set" / "1!n").string();
    ASSERT_TRUE(fs::exists(part1));

    // Listed like the D64.
    formats::DiskImage set_image;
    formats::SectorBuffer buffer;
    std::vector<formats::PanelEntry> rows;
    std::uint16_t error = 0;
    formats::DiskOptions options;
    // The count is 4 for an image of 3 files, and rows[i + 1] is compared with tool row i, so the
    // first row is not a file.
    ASSERT_EQ(
        formats::list_zipcode_set(table_, part1, set_image, buffer, options, prompter_, rows, error)
            .count,
        4);
    EXPECT_EQ(error, 0);
    const formats::test::ToolListing tool = formats::test::cc1541_listing(image);
    ASSERT_EQ(tool.rows.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(formats::test::cc1541_display(rows[i + 1].name_view()), tool.rows[i].name);
        EXPECT_EQ(static_cast<int>(rows[i + 1].size), tool.rows[i].blocks);
    }
    EXPECT_EQ(set_image.blocks_free, tool.blocks_free);
    EXPECT_EQ(set_image.disk_label.substr(0, 8), "TESTDISK");
    // Listing the set opens exactly one work window, with this title.
    EXPECT_EQ(prompter_.work_titles, (std::vector<std::string>{" Display ZipCode... "}));

    ConvertContext c = context();
    ASSERT_EQ(zipcode_to_disk_image(c, part1, dst_dir(), false), 0);
    // Converting the tool's set gives back the original image byte for byte.
    EXPECT_EQ(read_host_file(dst("n.D64")), read_host_file(image));
}

TEST_F(ZipInterop, OurPartsRestoreInTheToolAndMatchItsOwn) {
    const std::string image = src("a.d64");
    make_image(image);
    ConvertContext c = context();
    ASSERT_EQ(disk_image_to_zipcode(c, image, dst_dir(), false, false), 0);
    run("zip2disk " + quote(dst("n")) + " " + quote(dst("back.d64")) + " 2>/dev/null; zip2disk " +
        quote(dst("a")) + " " + quote(dst("back.d64")));
    // zip2disk rebuilds the original image from the parts made here.
    EXPECT_EQ(read_host_file(dst("back.d64")), read_host_file(image));

    fs::create_directories(dir_ / "tool");
    run("disk2zip -i 5a51 " + quote(image) + " " + quote((dir_ / "tool" / "a").string()));
    int coded_by_tool_only = 0;
    for (int p = 1; p <= 4; ++p) {
        const std::string name = std::to_string(p) + "!a";
        const Bytes ours = read_host_file(dst(name));
        const Bytes theirs = read_host_file(dir_ / "tool" / name);
        // Part 1 has a 4-byte header and later parts a 2-byte one; the headers must match exactly.
        const std::size_t header = p == 1 ? 4 : 2;
        ASSERT_TRUE(std::equal(ours.begin(), ours.begin() + header, theirs.begin())) << name;
        const auto a = records_of(ours, header);
        const auto b = records_of(theirs, header);
        // Both sets must split into the same number of records.
        ASSERT_EQ(a.size(), b.size()) << name;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] == b[i]) {
                continue;
            }
            // The tool codes run-length sizes 252-253, which are stored here.
            ASSERT_EQ(a[i][0] & 0xC0, 0) << name << " record " << i;
            // Where records differ, ours has the top two bits clear while the tool's has 0x80
            // there, and byte 2 of the tool's record holds 252 or 253.
            ASSERT_EQ(b[i][0] & 0xC0, 0x80) << name << " record " << i;
            EXPECT_GE(b[i][2], 252);
            EXPECT_LE(b[i][2], 253);
            ++coded_by_tool_only;
        }
    }
    // The number of such records is logged as a test property, not checked.
    RecordProperty("coded_by_tool_only", coded_by_tool_only);
}

TEST_F(ZipInterop, FivePartSetRoundTripsHereAndTheToolRestoresTheFirst35Tracks) {
    const std::string image = src("big.d64");
    // The -4 flag goes to cc1541 and the forty-track argument is true, so a fifth part is
    // expected.
    make_image(image, "-4");
    ConvertContext c = context();
    ASSERT_EQ(disk_image_to_zipcode(c, image, dst_dir(), false, true), 0);
    EXPECT_TRUE(fs::exists(dst("5!big")));
    // The round trip here gives back the whole image.
    ASSERT_EQ(zipcode_to_disk_image(c, dst("1!big"), dir_.string(), false), 0);
    EXPECT_EQ(read_host_file(dir_ / "big.D64"), read_host_file(image));
    run("zip2disk " + quote(dst("big")) + " " + quote(dst("t.d64")));
    const Bytes tool = read_host_file(dst("t.d64"));
    const Bytes source = read_host_file(image);
    ASSERT_EQ(tool.size(), formats::kD64Size);
    // The tool's output is D64-sized and matches the start of the source byte for byte.
    EXPECT_TRUE(std::equal(tool.begin(), tool.end(), source.begin()));
}

}  // namespace
}  // namespace vellum::ops
