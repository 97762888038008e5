// The GCR conversion command through files: the source checks, the
// destinations, the recorded errors, the F11 entry, and cc1541's G64s.
#include "ops/gcr_convert.h"

#include <gtest/gtest.h>

#include "convert_fixture.h"
#include "formats/gcr.h"
#include "ops/convert_entry.h"

namespace vellum::ops {
namespace {

using namespace test;
using formats::test::quote;
using formats::test::read_host_file;
using formats::test::run;
using formats::test::write_host_file;

// A G64 with codes 2, 4, 5, 9, 11 and a track without sync.
formats::GcrDisk damaged_level() {
    // The disk starts as the sample D64 read at 35 tracks; EXPECT_EQ rather than ASSERT_EQ is used
    // because a gtest fatal assertion cannot return from a function that returns a value.
    formats::GcrDisk disk;
    EXPECT_EQ(formats::read_d64_level(sample_d64(), 35, disk), formats::GcrStatus::kOk);
    // Writes one error code into the flat per-block code array, indexed by gcr_block_of(t) plus
    // the sector, the same indexing the D64 error block uses further down.
    auto set = [&](int t, int s, std::uint8_t code) {
        disk.codes[static_cast<std::size_t>(formats::gcr_block_of(t) + s)] = code;
    };
    set(1, 1, 2);
    set(3, 4, 4);
    set(17, 20, 5);
    set(18, 5, 9);
    set(33, 2, 11);
    // Track 22 is marked as having no sync, and the loop below gives all 19 of its sectors code 3,
    // so the track kind and its codes agree.
    disk.track_kind[22] = formats::TrackKind::kNoSync;
    for (int s = 0; s < 19; ++s) {
        set(22, s, 3);
    }
    // The result carries codes 2, 4, 5, 9 and 11 at five single blocks and code 3 across track 22;
    // every other block keeps what reading the sample gave.
    return disk;
}

// Returns the bytes after the first kD64Size, which are the appended per-block error codes; it is
// only called on images whose size is kD64ErrorsSize.
Bytes error_block_of(const Bytes& d64) {
    return Bytes(d64.begin() + static_cast<std::ptrdiff_t>(formats::kD64Size), d64.end());
}

// One damaged G64 is converted to a D64 with an error block, then through a Sixpack and a second
// G64 back to a D64, which must equal the first.
TEST_F(ConvertTest, G64WithErrorsToD64AndThroughASixpackAgain) {
    const formats::GcrDisk level = damaged_level();
    write_host_file(src("bad.g64"), formats::write_g64(level));
    ConvertContext c = context();
    prompter_.choice = 0;  // D64 with error block
    // Choice 0 selects the first of the two offered items, checked on the next lines.
    ASSERT_EQ(convert_gcr(c, src("bad.g64"), dst_dir()), GcrConvertResult::kDone);
    EXPECT_EQ(prompter_.choice_titles, (std::vector<std::string>{" Convert G64 File "}));
    EXPECT_EQ(prompter_.choice_items[0],
              (std::vector<std::string>{"1-D64 with error block", "2-ZipCode 6-pack (GCR)"}));
    // The proposed name keeps the source base name and uses an upper-case D64 extension in the
    // destination directory.
    EXPECT_EQ(prompter_.name_requests[0].name, dst("bad.D64"));
    const Bytes d64 = read_host_file(dst("bad.D64"));
    ASSERT_EQ(d64.size(), formats::kD64ErrorsSize);
    // The error block must equal level.codes byte for byte, so codes 9, 11 and the no-sync 3s all
    // survive the G64 and the conversion.
    EXPECT_EQ(error_block_of(d64), level.codes);

    // G64 -> Sixpack -> G64 -> D64 gives the same again.
    prompter_.choice = 1;
    // Choice 1 writes six parts named "<n>!!bad".
    ASSERT_EQ(convert_gcr(c, src("bad.g64"), dst_dir()), GcrConvertResult::kDone);
    for (int p = 1; p <= 6; ++p) {
        EXPECT_TRUE(fs::exists(dst(std::to_string(p) + "!!bad"))) << p;
    }
    prompter_.choice = 0;  // G64 GCR disk image
    // Part 4 is given as the source, yet the whole set is read; the G64 lands in the src directory
    // as bad.G64, beside the original bad.g64.
    ASSERT_EQ(convert_gcr(c, dst("4!!bad"), (dir_ / "src").string()), GcrConvertResult::kDone);
    EXPECT_EQ(prompter_.choice_titles.back(), " Convert ZipCode Sixpack File ");
    prompter_.choice = 0;
    // Converting that second G64 into dir_ must reproduce the first D64, error block included.
    ASSERT_EQ(convert_gcr(c, src("bad.G64"), dir_.string()), GcrConvertResult::kDone);
    EXPECT_EQ(read_host_file(dir_ / "bad.D64"), d64);
}

// F64 markers per block become D64 error codes, and the same codes come back after a trip through
// a G64.
TEST_F(ConvertTest, F64MarkersMapToTheBlockAndSurviveAG64) {
    const Bytes d64 = sample_d64();
    write_host_file(src("disk.d64"), d64);
    // The F64 is two leading bytes followed by 683 three-byte entries, one per block of a 35-track
    // disk; each entry starts as marker '+' with 7 in its second byte.
    Bytes f64(formats::f64::kSize, 0);
    f64[0] = 'A';
    f64[1] = 'B';
    for (int b = 0; b < 683; ++b) {
        f64[2 + static_cast<std::size_t>(b) * 3] = '+';
        f64[3 + static_cast<std::size_t>(b) * 3] = 7;
    }
    // Sets only the first byte of a block's entry, the marker.
    auto mark = [&](int t, int s, char m) {
        f64[2 + static_cast<std::size_t>(formats::gcr_block_of(t) + s) * 3] =
            static_cast<std::uint8_t>(m);
    };
    mark(2, 3, 'H');
    mark(4, 0, 'L');
    mark(5, 7, 'I');
    mark(6, 8, 'C');
    // What the drive read there: a wrong data ID, a wrong checksum.
    f64[3 + static_cast<std::size_t>(formats::gcr_block_of(5) + 7) * 3] = 0x2B;
    f64[4 + static_cast<std::size_t>(formats::gcr_block_of(6) + 8) * 3] = 0x99;
    write_host_file(src("disk.f64"), f64);
    ConvertContext c = context();
    // For an F64 the offered list has at least three items, and index 2 is the D64 with error
    // block.
    prompter_.choice = 2;  // D64 with error block
    ASSERT_EQ(convert_gcr(c, src("disk.f64"), dst_dir()), GcrConvertResult::kDone);
    EXPECT_EQ(prompter_.choice_titles.back(), " Convert F64 & D64 File ");
    // The D64 is named after the F64, not after the D64 it was read beside.
    const Bytes mapped = read_host_file(dst("disk.D64"));
    ASSERT_EQ(mapped.size(), formats::kD64ErrorsSize);
    const Bytes codes = error_block_of(mapped);
    auto code = [&](int t, int s) {
        return codes[static_cast<std::size_t>(formats::gcr_block_of(t) + s)];
    };
    EXPECT_EQ(code(2, 3), 2);
    // An L on sector 0 of track 4 also puts 3 on sector 20, so that marker covers the whole track.
    EXPECT_EQ(code(4, 0), 3);
    EXPECT_EQ(code(4, 20), 3);
    EXPECT_EQ(code(5, 7), 4);
    EXPECT_EQ(code(6, 8), 5);
    // The unmarked neighbour block gets code 1.
    EXPECT_EQ(code(6, 9), 1);

    // Into a G64 and back: 2, 3, 4, 5 again.
    prompter_.choice = 0;
    // Choice 0 now writes disk.G64 from the same F64 and its D64; the next call turns that G64
    // back into a D64 in dir_.
    ASSERT_EQ(convert_gcr(c, src("disk.f64"), dst_dir()), GcrConvertResult::kDone);
    prompter_.choice = 0;
    ASSERT_EQ(convert_gcr(c, dst("disk.G64"), dir_.string()), GcrConvertResult::kDone);
    const Bytes back = read_host_file(dir_ / "disk.D64");
    ASSERT_EQ(back.size(), formats::kD64ErrorsSize);
    const Bytes back_codes = error_block_of(back);
    // All 683 codes must match, not only the marked ones.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(back_codes[i], codes[i]) << i;
    }
}

// Each case names its source, the result expected, and a text that must appear among the messages;
// an empty text skips the message check.
TEST_F(ConvertTest, UnusableSourcesAreRefusedWithTheirMessages) {
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* file;
        GcrConvertResult result;
        const char* text;
    };
    const Bytes d64 = sample_d64();
    Bytes with_errors = d64;
    // The padding value 1 gives the D64 an error block, which the GCR conversion refuses.
    with_errors.resize(formats::kD64ErrorsSize, 1);
    // A correctly sized F64 with no D64 of the same base name beside it.
    const Bytes f64(formats::f64::kSize, '+');
    const Case cases[] = {
        {"D64 with error bytes", [&] { write_host_file(src("e.d64"), with_errors); }, "e.d64",
         GcrConvertResult::kRefused, "doesn't conform to standards"},
        {"F64 without D64", [&] { write_host_file(src("lone.f64"), f64); }, "lone.f64",
         GcrConvertResult::kRefused, "There's no D64 file associated"},
        {"F64 of the wrong size", [&] { write_host_file(src("w.f64"), Bytes(100, 0)); }, "w.f64",
         GcrConvertResult::kRefused, "This F64 file is invalid."},
        {"F64 beside a short D64",
         [&] {
             write_host_file(src("s.f64"), f64);
             // A D64 of only 1000 bytes beside a valid F64.
             write_host_file(src("s.d64"), Bytes(1000, 0));
         },
         "s.f64", GcrConvertResult::kRefused, "is not valid."},
        {"G64 without its signature", [&] { write_host_file(src("x.g64"), Bytes(800, 0)); },
         "x.g64", GcrConvertResult::kRefused, "This G64 file is invalid."},
        {"G64 with entry count 0",
         [&] {
             Bytes g = formats::write_g64(damaged_level());
             // Byte 9 is set to zero, the entry count the case name refers to; this passes the
             // first check and ends as kFailed rather than kRefused.
             g[9] = 0;
             write_host_file(src("z.g64"), g);
         },
         "z.g64", GcrConvertResult::kFailed, "This G64 file is invalid."},
        {"Sixpack part missing",
         [&] {
             for (int p = 1; p <= 5; ++p) {
                 // Five of six parts exist, so the set is incomplete.
                 write_host_file(src(std::to_string(p) + "!!six"), Bytes{0xFF, 3, 0x24});
             }
         },
         "1!!six", GcrConvertResult::kRefused, "not all parts exist!"},
        {"Sixpack count above the zone",
         [&] {
             for (int p = 1; p <= 6; ++p) {
                 // All six parts exist, but their fourth byte holds a count above what the zone
                 // allows.
                 write_host_file(src(std::to_string(p) + "!!cnt"), Bytes{0xFF, 3, 0x24, 30});
             }
         },
         "1!!cnt", GcrConvertResult::kFailed, "This ZipCode Sixpack file is invalid."},
        {"not a GCR kind", [&] { write_host_file(src("plain.txt"), Bytes{1}); }, "plain.txt",
         GcrConvertResult::kNotGcr, ""},
    };
    // Cases use distinct file names, so files left by earlier cases do not affect later ones.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Cleared so said() only sees this case's messages.
        prompter_.messages.clear();
        ConvertContext ctx = context();
        prompter_.choice = 0;
        EXPECT_EQ(convert_gcr(ctx, src(c.file), dst_dir()), c.result);
        if (*c.text != 0) {
            EXPECT_TRUE(prompter_.said(c.text))
                << (prompter_.messages.empty() ? "" : prompter_.messages.back());
        }
        // No case may leave any file in the destination.
        EXPECT_TRUE(listing("dst").empty());
    }
}

// A 40-track D64 beside an F64 gets a warning, and only its first 35 tracks, kD64Size bytes, are
// written.
TEST_F(ConvertTest, F64BesideAFortyTrackD64IsWarnedAndConverts35Tracks) {
    write_host_file(src("big.d64"), sample_d64(true));
    Bytes f64(formats::f64::kSize, '+');
    write_host_file(src("big.f64"), f64);
    ConvertContext c = context();
    prompter_.choice = 2;
    ASSERT_EQ(convert_gcr(c, src("big.f64"), dst_dir()), GcrConvertResult::kDone);
    EXPECT_TRUE(prompter_.said("either a 40-track image"));
    const Bytes out = read_host_file(dst("big.D64"));
    ASSERT_EQ(out.size(), formats::kD64Size);
    const Bytes source = sample_d64(true);
    // std::equal runs over out's length, so only the first kD64Size bytes of the 40-track source
    // are compared.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), source.begin()));
}

TEST_F(ConvertTest, TheSourceD64OfAnF64IsNeverTheDestination) {
    write_host_file(src("d.d64"), sample_d64());
    write_host_file(src("d.f64"), Bytes(formats::f64::kSize, '+'));
    ConvertContext c = context();
    prompter_.choice = 2;
    prompter_.overwrite = {formats::OverwriteAnswer::kYes};
    // The scripted name answer is the source D64 itself, and overwrite is answered Yes, yet the
    // conversion ends as kCancelled with that D64 untouched.
    prompter_.names = {{false, src("d.d64"), false}};
    EXPECT_EQ(convert_gcr(c, src("d.f64"), dst_dir()), GcrConvertResult::kCancelled);
    EXPECT_TRUE(prompter_.said("The destination is the source file."));
    EXPECT_EQ(read_host_file(src("d.d64")), sample_d64());
}

TEST_F(ConvertTest, UnknownIdComesFromTheSeededGenerator) {
    // A G64 with no header anywhere: no ID is known.
    formats::GcrDisk empty;
    // Every track is set to no sync, so no sector header exists from which a disk ID could be
    // taken.
    formats::reset_gcr_disk(empty, 35);
    for (int t = 1; t <= 35; ++t) {
        empty.track_kind[static_cast<std::size_t>(t)] = formats::TrackKind::kNoSync;
    }
    write_host_file(src("blank.g64"), formats::write_g64(empty));
    ConvertContext c = context();
    prompter_.choice = 1;  // Sixpack
    // The Sixpack needs an ID, so one has to come from the seeded generator counted by seed_.
    ASSERT_EQ(convert_gcr(c, src("blank.g64"), dst_dir()), GcrConvertResult::kDone);
    EXPECT_EQ(seed_, 2);  // one byte per ID character
}

TEST_F(ConvertTest, F11EntryRoutesSingleFilesAndTheShortcut) {
    write_host_file(src("game.d64"), sample_d64());
    ConvertContext c = context();
    // The D64 is selected on its own in the source directory.
    ConvertSelection sel{(dir_ / "src").string(), {"game.d64"}, true, false};
    // D64 -> parts through the shortcut and its choice (auto names: no window).
    prompter_.question_check = true;
    prompter_.choice = 2;
    EXPECT_EQ(convert_entry(c, sel, dst_dir()), EntryResult::kHandled);
    EXPECT_EQ(prompter_.questions, (std::vector<std::string>{" Convert ZipCode/D64 "}));
    EXPECT_EQ(prompter_.choice_titles, (std::vector<std::string>{" Convert D64 File "}));
    // Part names are made automatically, so no name window is opened.
    EXPECT_TRUE(prompter_.name_requests.empty());
    EXPECT_EQ(listing("dst"), (std::vector<std::string>{"1!game", "2!game", "3!game", "4!game"}));
    // Two parts of the set selected: one D64.
    ConvertSelection set{dst_dir(), {"1!game", "2!game"}, false, true};
    EXPECT_EQ(convert_entry(c, set, dir_.string()), EntryResult::kHandled);
    EXPECT_EQ(read_host_file(dir_ / "game.D64"), sample_d64());
    // N: the normal path.
    prompter_.question_answer = formats::QuestionAnswer::kNo;
    // Answering No leaves the selection to the caller's normal copy path, reported as kNotHandled.
    EXPECT_EQ(convert_entry(c, sel, dst_dir()), EntryResult::kNotHandled);
    // A G64 goes to the GCR conversion without the question.
    write_host_file(src("g.g64"), formats::write_g64(damaged_level()));
    ConvertSelection g{(dir_ / "src").string(), {"g.g64"}, true, false};
    prompter_.choice = 0;
    // The G64 is handled at once with choice 0, giving g.D64, without the D64/ZipCode question.
    EXPECT_EQ(convert_entry(c, g, dst_dir()), EntryResult::kHandled);
    EXPECT_TRUE(fs::exists(dst("g.D64")));
    // A file of another kind: not handled.
    write_host_file(src("a.txt"), Bytes{1});
    ConvertSelection other{(dir_ / "src").string(), {"a.txt"}, true, false};
    // A file of no GCR or ZipCode kind is not handled.
    EXPECT_EQ(convert_entry(c, other, dst_dir()), EntryResult::kNotHandled);
}

// After Yes in the D64/ZipCode question one D64 or one Sixpack set reaches
// each of its counterparts; the choice starts on the one the question stands for.
TEST_F(ConvertTest, F11ShortcutReachesEveryCounterpartOfOneD64OrSixpack) {
    using Names = std::vector<std::string>;
    // Offer texts are padded with spaces; a 35-track D64 offers a 4-pack third, a 40-track D64 a
    // 5-pack.
    const Names six = {"1!!game", "2!!game", "3!!game", "4!!game", "5!!game", "6!!game"};
    const Names d64_offers = {"1-G64 GCR disk image  ", "2-ZipCode 6-pack (GCR)",
                              "3-ZipCode 4-pack      "};
    const Names six_offers = {"1-G64 GCR disk image  ", "2-D64 with error block"};
    struct Case {
        const char* source;
        int choice;
        const char* title;  // empty: no choice shown
        Names offers;
        // The choice opens on index 2 for a D64 (the 4-pack) and on index 1 for a Sixpack (the
        // D64).
        int preselected;
        Names written;
    };
    const Case cases[] = {
        {"game.d64", 0, " Convert D64 File ", d64_offers, 2, {"game.G64"}},
        {"game.d64", 1, " Convert D64 File ", d64_offers, 2, six},
        {"game.d64",
         2,
         " Convert D64 File ",
         d64_offers,
         2,
         {"1!game", "2!game", "3!game", "4!game"}},
        {"big.d64",
         2,
         " Convert D64 File ",
         {"1-G64 GCR disk image  ", "2-ZipCode 6-pack (GCR)", "3-ZipCode 5-pack      "},
         2,
         {"1!big", "2!big", "3!big", "4!big", "5!big"}},
        {"1!!game", 0, " Convert ZipCode Sixpack File ", six_offers, 1, {"game.G64"}},
        // Error bytes: the GCR conversion refuses it, so the parts come at once.
        {"err.d64", 0, "", {}, 0, {"1!err", "2!err", "3!err", "4!err"}},
        // Last: its D64 is read below.
        {"1!!game", 1, " Convert ZipCode Sixpack File ", six_offers, 1, {"game.D64"}},
    };
    // Sources are a 35-track D64, a 40-track D64, a D64 with error bytes, and a Sixpack set made
    // from the sample.
    write_host_file(src("game.d64"), sample_d64());
    write_host_file(src("big.d64"), sample_d64(true));
    Bytes with_errors = sample_d64();
    with_errors.resize(formats::kD64ErrorsSize, 1);
    write_host_file(src("err.d64"), with_errors);
    formats::GcrDisk level;
    ASSERT_EQ(formats::read_d64_level(sample_d64(), 35, level), formats::GcrStatus::kOk);
    const auto parts = formats::write_sixpack(level);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        write_host_file(src(six[p]), parts[p]);
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.source) + " choice " + std::to_string(k.choice));
        // The destination and the prompter are reset each case, so listings and recorded windows
        // belong to that case only.
        fs::remove_all(dir_ / "dst");
        fs::create_directories(dir_ / "dst");
        prompter_ = ScriptedPrompter{};
        prompter_.choice = k.choice;
        ConvertContext c = context();
        ConvertSelection sel{(dir_ / "src").string(), {k.source}, true, true};
        EXPECT_EQ(convert_entry(c, sel, dst_dir()), EntryResult::kHandled);
        // Every case asks the D64/ZipCode question exactly once, even the err.d64 case that shows
        // no choice.
        EXPECT_EQ(prompter_.questions, (Names{" Convert ZipCode/D64 "}));
        if (*k.title == 0) {
            EXPECT_TRUE(prompter_.choice_titles.empty());
        } else {
            ASSERT_EQ(prompter_.choice_titles, (Names{k.title}));
            EXPECT_EQ(prompter_.choice_items[0], k.offers);
            EXPECT_EQ(prompter_.choice_selected[0], k.preselected);
        }
        EXPECT_EQ(listing("dst"), k.written);
    }
    // What was written reads back as the disk it came from.
    EXPECT_EQ(read_host_file(dst("game.D64")), sample_d64());
    prompter_ = ScriptedPrompter{};
    ConvertContext c = context();
    // Renamed into dir_ so that the G64 written from it and the D64 written back to back/ cannot
    // collide with it.
    fs::rename(dst("game.D64"), dir_ / "game.d64");
    prompter_.choice = 0;
    ASSERT_EQ(convert_gcr(c, (dir_ / "game.d64").string(), dst_dir()), GcrConvertResult::kDone);
    prompter_.choice = 0;
    fs::create_directories(dir_ / "back");
    ASSERT_EQ(convert_gcr(c, dst("game.G64"), (dir_ / "back").string()), GcrConvertResult::kDone);
    // D64 to G64 to D64 must give the sample again.
    EXPECT_EQ(read_host_file(dir_ / "back" / "game.D64"), sample_d64());
}

// A Sixpack name typed without its "1!!" still names a whole set.
TEST_F(ConvertTest, SixpackNameWithoutItsPrefixGetsOne) {
    write_host_file(src("game.d64"), sample_d64());
    ConvertContext c = context();
    prompter_.choice = 1;
    // The typed name "plain" has no "1!!" prefix; the listing shows the full six-part set anyway.
    prompter_.names = {{false, "plain", false}};
    ASSERT_EQ(convert_gcr(c, src("game.d64"), dst_dir()), GcrConvertResult::kDone);
    EXPECT_EQ(listing("dst"), (std::vector<std::string>{"1!!plain", "2!!plain", "3!!plain",
                                                        "4!!plain", "5!!plain", "6!!plain"}));
}

// --- cc1541's G64 ---

class GcrInterop : public ConvertTest {
  protected:
    // Every test in this fixture is skipped when cc1541 cannot be found.
    void SetUp() override {
        if (!formats::test::have_tool("cc1541")) {
            GTEST_SKIP() << "cc1541 is not installed";
        }
        ConvertTest::SetUp();
        write_host_file(src("f.bin"), formats::test::pattern_bytes(40000, 8));
        // cc1541 writes a G64 and a D64 holding the same 40000-byte file, disk name gcrdisk and ID
        // xy; timeout limits the run to 30 seconds.
        run("timeout 30 cc1541 -q -n gcrdisk -i xy -f FILE -w " + quote(src("f.bin")) + " -g " +
            quote(src("x.g64")) + " " + quote(src("x.d64")));
        ASSERT_TRUE(fs::exists(src("x.g64")));
    }
};

// The tool's G64 must convert to exactly the tool's D64, with no error block and no messages.
TEST_F(GcrInterop, ToolG64ConvertsToItsD64) {
    ConvertContext c = context();
    prompter_.choice = 0;
    ASSERT_EQ(convert_gcr(c, src("x.g64"), dst_dir()), GcrConvertResult::kDone);
    const Bytes out = read_host_file(dst("x.D64"));
    EXPECT_EQ(out.size(), formats::kD64Size);  // no error block
    EXPECT_EQ(out, read_host_file(src("x.d64")));
    EXPECT_TRUE(prompter_.messages.empty());
}

TEST_F(GcrInterop, OurG64HasTheToolsDataBlocks) {
    ConvertContext c = context();
    prompter_.choice = 0;
    ASSERT_EQ(convert_gcr(c, src("x.d64"), dst_dir()), GcrConvertResult::kDone);
    const Bytes ours = read_host_file(dst("x.G64"));
    const Bytes theirs = read_host_file(src("x.g64"));
    // Our G64 is 684 bytes of header and tables, then 7930 bytes per track for 35 tracks.
    EXPECT_EQ(ours.size(), 684u + 35u * 7930u);
    // Reads track t's 32-bit offset from two little-endian halves at 12 + 8*(t-1), e.g. bytes 12
    // to 15 for track 1; the track then starts with a 16-bit length, and its data follows.
    auto track = [](const Bytes& g, int t) {
        const std::uint32_t off =
            formats::le16(g, 12 + 8 * (t - 1)) |
            (static_cast<std::uint32_t>(formats::le16(g, 14 + 8 * (t - 1))) << 16);
        const std::uint16_t len = formats::le16(g, off);
        return std::span<const std::uint8_t>(g.data() + off + 2, len);
    };
    for (int t = 1; t <= 35; ++t) {
        const int count = formats::d64_zone_sectors(t);
        // Both images are decoded with the zone's sector count, so differing layouts between the
        // tracks still compare by sector.
        const auto a = formats::decode_gcr_track(track(ours, t), count, 10);
        const auto b = formats::decode_gcr_track(track(theirs, t), count, 10);
        for (int s = 0; s < count; ++s) {
            const auto& x = a.sectors[static_cast<std::size_t>(s)];
            const auto& y = b.sectors[static_cast<std::size_t>(s)];
            // Every sector in both images must have a header and data before their bytes are
            // compared.
            ASSERT_TRUE(x.header && y.header && x.data && y.data) << t << "/" << s;
            EXPECT_EQ(x.bytes, y.bytes) << t << "/" << s;
            EXPECT_TRUE(x.header_checksum_ok && y.header_checksum_ok);
            // Our headers carry the ID the tool set with -i.
            EXPECT_EQ(x.id1, 'X');
            EXPECT_EQ(x.id2, 'Y');
        }
    }
}

}  // namespace
}  // namespace vellum::ops
