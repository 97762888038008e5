// CheckDisk beyond the damage table: clean tool-made images, a writer that
// fails part-way, the kinds of items, the report's page pause and log, the
// GEOS question, and the T64 checker.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../formats/interop_tools.h"
#include "check_fixture.h"
#include "files/buffered_file.h"
#include "formats/d81_subdirectory.h"
#include "formats/format_disk.h"
#include "formats/gcr.h"
#include "formats/new_image.h"
#include "formats/t64.h"
#include "formats/zipcode.h"
#include "ops/check_images.h"
#include "ops/check_prompter.h"
#include "ops/check_report.h"

namespace vellum::ops {
namespace {

namespace fs = std::filesystem;
using formats::test::have_tool;
using formats::test::quote;
using formats::test::read_host_file;
using formats::test::run;
using formats::test::write_host_file;
using test::Recorder;
using Bytes = std::vector<std::uint8_t>;

// Each test gets its own scratch directory, emptied before and after the test. Images are written
// into it and checked by name through check.
class CheckImages : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs and different tests out of each
        // other's directories.
        dir_ = fs::temp_directory_path() /
               ("vellum_checkimg_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers from an earlier run that never reached TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Repair is on only when asked. The in-depth pass is off, and output is continuous, so no page
    // pauses happen unless a test turns continuous off, as the pause test does.
    static CheckRun plain_run(bool repair) {
        CheckRun r;
        r.settings.repair = repair;
        r.settings.in_depth = false;
        r.settings.continuous = true;
        r.options.auto_detect_dos = true;
        return r;
    }
    // Names are resolved under the scratch directory, and every call in a test shares one file
    // table.
    RunOutcome check(const std::vector<std::string>& names, CheckRun& r, Recorder& p) {
        std::vector<std::string> paths;
        for (const std::string& n : names) {
            paths.push_back((dir_ / n).string());
        }
        return check_images(table_, paths, r, p);
    }
    // A cc1541 image with a few files; empty when the tool is missing.
    bool make_with_cc1541(const std::string& name, const std::string& flags) {
        if (!have_tool("cc1541")) {
            return false;
        }
        std::string args;
        // Four host files of 700, 1400, 2100 and 2800 bytes, seeded 0 to 3, are added as FILE0 to
        // FILE3.
        for (int i = 0; i < 4; ++i) {
            const fs::path host = dir_ / ("in" + std::to_string(i));
            write_host_file(
                host, formats::test::pattern_bytes(700 * (i + 1), static_cast<std::uint32_t>(i)));
            args += " -f " + quote(formats::test::petscii_arg("FILE" + std::to_string(i))) +
                    " -w " + quote(host.string());
        }
        // Runs inside the scratch directory so the image name stays relative. Success is judged by
        // whether the image exists, not by the command's exit status.
        run("cd " + quote(dir_.string()) + " && cc1541 -q " + flags + args + " " + name);
        return fs::exists(dir_ / name);
    }

    files::FileTable table_;
    fs::path dir_;
};

// Every image made by an outside tool must scan with no problems, a correct BAM and nothing
// skipped. A repair run must then ask nothing and leave its bytes unchanged.
TEST_F(CheckImages, CleanToolImagesNeedNoRepair) {
    if (!have_tool("cc1541") || !have_tool("cbmconvert")) {
        GTEST_SKIP() << "cc1541 and cbmconvert are needed";
    }
    struct Made {
        const char* name;
        const char* command;  // run in the directory; empty: cc1541 with four files
        const char* flags;
    };
    // 664 blocks of 254 data bytes each, the same as the free count an empty new D64 reports in
    // this file, so full.d64 ends up holding one file of that size.
    write_host_file(dir_ / "big", formats::test::pattern_bytes(664 * 254, 5));
    write_host_file(dir_ / "a.prg", formats::test::pattern_bytes(4000, 6));
    write_host_file(dir_ / "b.seq", formats::test::pattern_bytes(900, 7));
    // R00 file: the signature, a zero-padded name up to offset 25, then the REL record length 64
    // at offset 25, followed by 300 records of 64 bytes (19200 bytes).
    Bytes r00 = {'C', '6', '4', 'F', 'i', 'l', 'e', 0, 'R', 'E', 'L'};
    r00.resize(25, 0);
    r00.push_back(64);
    const Bytes records = formats::test::pattern_bytes(64 * 300, 8);
    r00.insert(r00.end(), records.begin(), records.end());
    write_host_file(dir_ / "rel.r00", r00);
    // An empty command means make_with_cc1541 with the given flags; otherwise the command is run
    // as written.
    const Made images[] = {
        {"d35.d64", "", "-n test -i ab"},
        {"d40.d64", "", "-4 -n test -i ab"},
        {"t.d64", "", "-t -n test -i ab"},
        {"d.d81", "", "-n test -i '12#a03d'"},
        {"full.d64", "cc1541 -q -n full -i ab -f BIG -w big full.d64", ""},
        {"cbm.d64", "cbmconvert -v0 -n -D4 cbm.d64 a.prg b.seq", ""},
        {"rel.d64", "cbmconvert -v0 -D4 rel.d64 -p rel.r00", ""},
        {"cbm.d81", "cbmconvert -v0 -n -D8 cbm.d81 a.prg b.seq", ""},
        {"rel.d81", "cbmconvert -v0 -D8 rel.d81 -p rel.r00", ""},
    };
    for (const Made& m : images) {
        if (std::string(m.command).empty()) {
            // ASSERT ends the whole test at the first image that cannot be made, instead of
            // checking a missing file.
            ASSERT_TRUE(make_with_cc1541(m.name, m.flags)) << m.name;
        } else {
            run("cd " + quote(dir_.string()) + " && " + m.command);
        }
        ASSERT_TRUE(fs::exists(dir_ / m.name)) << m.name;
        // Snapshot taken before the repair run, to prove that run wrote nothing.
        const Bytes before = read_host_file(dir_ / m.name);
        Recorder scan;
        CheckRun scan_run = plain_run(false);
        const RunOutcome scanned = check({m.name}, scan_run, scan);
        EXPECT_EQ(scanned.problems, 0) << m.name << "\n" << scan.report;
        EXPECT_NE(scan.report.find("BAM and \"Blocks free\" count OK"), std::string::npos)
            << m.name;
        EXPECT_EQ(scan.report.find("skipped"), std::string::npos) << m.name << scan.report;
        Recorder repair;
        CheckRun repair_run = plain_run(true);
        check({m.name}, repair_run, repair);
        // gtest evaluates the streamed message only when the check fails, so front() is reached
        // only when the list is non-empty.
        EXPECT_TRUE(repair.questions.empty()) << m.name << ": " << repair.questions.front();
        EXPECT_EQ(read_host_file(dir_ / m.name), before) << m.name;
    }
}

// A new default X64 must check clean, and the report must show its header fields and the free
// count.
TEST_F(CheckImages, AnX64ShowsItsHeader) {
    formats::NewImageSettings settings;
    settings.kind = formats::NewImageKind::kX64;
    write_host_file(dir_ / "new.x64", formats::build_new_image(settings));
    Recorder p;
    CheckRun r = plain_run(false);
    EXPECT_EQ(check({"new.x64"}, r, p).problems, 0) << p.report;
    // Each line is matched as a substring, including the leading spaces that align the labels.
    for (const char* line : {"  X64 signature: 43 15 41 64 (verified)", "      Disk type: 1541",
                             "Tracks in image: 35", "# of disk sides: 1", "Has error bytes: No",
                             "BAM and \"Blocks free\" count OK (664 free)."}) {
        EXPECT_NE(p.report.find(line), std::string::npos) << line << "\n" << p.report;
    }
}

TEST_F(CheckImages, TheExtendedScanCompressesTheDirectoryAndZeroesFreeSectors) {
    formats::test::DiskBuilder b(formats::kContainerD64);
    // Ten files, F0 to F9, each 100 bytes.
    for (int i = 0; i < 10; ++i) {
        b.add_file("F" + std::to_string(i), 0x82, formats::test::pattern_bytes(100, i));
    }
    // Eight entries emptied in place (their blocks stay used by nobody: the
    // BAM repair frees them), and garbage in a free block.
    for (int slot = 1; slot < 8; ++slot) {
        b.sector(18, 1)[static_cast<std::size_t>(slot * 32 + 2)] = 0;
    }
    // One nonzero byte, for the unused-sector zeroing to find.
    b.sector(30, 5)[100] = 0x55;
    write_host_file(dir_ / "gaps.d64", b.bytes());
    Recorder p;
    CheckRun r = plain_run(true);
    r.settings.extra_checks = true;
    // The deleted-file and lost-chain searches are kept out of this run, so compression and
    // zeroing are the extra steps being exercised.
    r.settings.find_deleted = false;
    r.settings.find_lost_chains = false;
    r.settings.compress_directory = true;
    r.settings.zero_unused = true;
    check({"gaps.d64"}, r, p);
    // Errors were found (the BAM), so the directory is left alone this time.
    EXPECT_NE(p.report.find("Skipping directory compression."), std::string::npos) << p.report;
    EXPECT_NE(p.report.find("Checking unused sectors... garbage found... cleared."),
              std::string::npos)
        << p.report;
    Recorder second;
    // The same settings again: the BAM was fixed by the first run, so this time the directory is
    // compressed. Moving F8 and F9 into sector 18/1 empties one directory sector, the "1 sector
    // recovered".
    check({"gaps.d64"}, r, second);
    EXPECT_NE(second.report.find("Compressing directory... working... done. 1 sector recovered."),
              std::string::npos)
        << second.report;
    Recorder third;
    // A scan-only run confirms the repairs held: no problems, nothing left to compress or clear,
    // and the surviving files still listed.
    CheckRun scan = plain_run(false);
    scan.settings.extra_checks = true;
    scan.settings.find_deleted = false;
    scan.settings.compress_directory = true;
    scan.settings.zero_unused = true;
    EXPECT_EQ(check({"gaps.d64"}, scan, third).problems, 0) << third.report;
    EXPECT_NE(third.report.find("done. Directory already compressed"), std::string::npos)
        << third.report;
    EXPECT_NE(third.report.find("no garbage found."), std::string::npos) << third.report;
    for (const char* name : {"\"F0\"", "\"F8\"", "\"F9\""}) {
        EXPECT_NE(third.report.find(name), std::string::npos) << name << third.report;
    }
}

TEST_F(CheckImages, AD81SubDirectoryIsCheckedByItself) {
    formats::test::DiskBuilder b(formats::kContainerD81);
    b.add_file("TOP", 0x82, formats::test::pattern_bytes(3000, 1));
    formats::MemoryImage io(b.bytes());
    // Builds a partition named SUB of 3 tracks starting at track 50, then copies the changed bytes
    // back into the builder.
    ASSERT_EQ(formats::build_d81_partition(io, b.image(), 50, 3, "SUB", {'S', 'D'}),
              formats::FormatStatus::kDone);
    b.bytes() = io.bytes();
    // Tracks 50 to 52, all 40 sectors, are marked used in the outer BAM, so the outer check does
    // not count the partition's blocks as free.
    for (int t = 50; t <= 52; ++t) {
        for (int s = 0; s < 40; ++s) {
            formats::allocate_block(b.image(), b.options(), t, s);
        }
    }
    // The partition entry points at 50/0 and spans 120 blocks, that is 3 tracks of 40 sectors.
    b.add_entry("SUB", 0x85, formats::BlockPos{50, 0}, 120);
    write_host_file(dir_ / "sub.d81", b.bytes());

    Recorder top;
    CheckRun r = plain_run(false);
    EXPECT_EQ(check({"sub.d81"}, r, top).problems, 0) << top.report;
    EXPECT_NE(top.report.find("\"SUB\""), std::string::npos) << top.report;

    // A fresh D81 geometry is entered at track 50 with 120 blocks. Setting r.subdirectory then
    // limits the check to the inside of the partition.
    formats::DiskImage inside = formats::test::make_geometry(formats::kContainerD81);
    ASSERT_EQ(formats::enter_subdirectory(inside, 50, 120), 0);
    Recorder sub;
    r.subdirectory = &inside;
    r.subdirectory_path = (dir_ / "sub.d81").string();
    EXPECT_EQ(check({"sub.d81"}, r, sub).problems, 0) << sub.report;
    // Only the sub-directory's own blocks are free: of its three tracks the
    // two beside its directory track.
    EXPECT_NE(sub.report.find("count OK (80 free)."), std::string::npos) << sub.report;
    // TOP lies outside the partition, so it must not appear in the sub-directory's report.
    EXPECT_EQ(sub.report.find("\"TOP\""), std::string::npos) << sub.report;
}

// A new D64 with default settings must report 664 free, the completion banner, and the closing
// prompt, which the Recorder marks as "<end ...>".
TEST_F(CheckImages, AnEmptyNewD64HasSixHundredSixtyFourFree) {
    formats::NewImageSettings settings;
    settings.disk_name = "EMPTY";
    write_host_file(dir_ / "empty.d64", formats::build_new_image(settings));
    Recorder p;
    CheckRun r = plain_run(false);
    const RunOutcome outcome = check({"empty.d64"}, r, p);
    EXPECT_EQ(outcome.problems, 0);
    EXPECT_NE(p.report.find("BAM and \"Blocks free\" count OK (664 free)."), std::string::npos)
        << p.report;
    EXPECT_NE(p.report.find("*** SCAN COMPLETE ***"), std::string::npos);
    EXPECT_NE(p.report.find("<end Press any key to exit Check>"), std::string::npos);
}

// Passes writes to the copy until the k-th, which fails.
class FailingIo final : public formats::ImageIo {
  public:
    // The count lives with the caller, so it can read how many writes happened. A fail_at of -1
    // never matches, because the count starts at 0 and only goes up.
    FailingIo(formats::MemoryImage& inner, int fail_at, int* count)
        : inner_(inner), fail_at_(fail_at), count_(count) {}
    std::uint64_t size() const override { return inner_.size(); }
    bool writable() const override { return inner_.writable(); }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return inner_.read_at(offset, out);
    }
    std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override {
        // Pre-increment numbers the first write as 1. Returning 0 bytes written is how the failure
        // reaches the checker.
        if (++*count_ == fail_at_) {
            return 0;
        }
        return inner_.write_at(offset, in);
    }
    int resize(std::uint64_t n) override { return inner_.resize(n); }

  private:
    formats::MemoryImage& inner_;
    int fail_at_;
    int* count_;
};

// A first pass that never fails counts the writes a full repair makes on a copy. Then each write k
// from 1 to that count is failed in turn, and the real file must stay byte-for-byte damaged and be
// counted as not checked.
TEST_F(CheckImages, AWriterFailingPartWayLeavesTheImageUnchanged) {
    // Two files sharing blocks and a wrong block count: several repairs.
    formats::test::DiskBuilder b(formats::kContainerD64);
    b.add_file("ONE", 0x82, formats::test::pattern_bytes(2000, 1));
    const formats::BlockPos two = b.add_file("TWO", 0x82, formats::test::pattern_bytes(1000, 2));
    // Bytes 0 and 1 of a block are its link; pointing block 1/3's link at TWO's first block joins
    // that chain onto TWO's.
    b.sector(1, 3)[0] = two.track;
    b.sector(1, 3)[1] = two.sector;
    // Offset 0x1E of the second directory entry is TWO's block count, set to 9 while its 1000
    // bytes need 4 blocks of 254.
    b.sector(18, 1)[0x20 + 0x1E] = 9;
    const fs::path path = dir_ / "bad.d64";
    write_host_file(path, b.bytes());
    const Bytes damaged = b.bytes();

    int writes = 0;
    {
        Recorder p;
        CheckRun r = plain_run(true);
        r.wrap_io = [&](formats::MemoryImage& m) {
            return std::make_unique<FailingIo>(m, -1, &writes);
        };
        write_host_file(dir_ / "copy.d64", damaged);
        check({"copy.d64"}, r, p);
        // Proves the repair does write, so the failing passes below fail real writes.
        ASSERT_NE(read_host_file(dir_ / "copy.d64"), damaged) << p.report;
    }
    // More than one write is needed, so some pass fails after earlier writes have already gone
    // through.
    ASSERT_GT(writes, 1);
    for (int k = 1; k <= writes; ++k) {
        int count = 0;
        Recorder p;
        CheckRun r = plain_run(true);
        r.wrap_io = [&](formats::MemoryImage& m) {
            return std::make_unique<FailingIo>(m, k, &count);
        };
        const RunOutcome outcome = check({"bad.d64"}, r, p);
        EXPECT_EQ(read_host_file(path), damaged) << "failing write " << k;
        EXPECT_EQ(outcome.could_not_check, 1) << p.report;
        EXPECT_NE(p.report.find("the image is left unchanged"), std::string::npos) << p.report;
    }
}

TEST_F(CheckImages, TheKindOfAnItem) {
    struct Case {
        const char* name;
        std::uint8_t detected;
        CheckKind kind;
    };
    // The kind follows the name and the detected container. game.G64 with no detection still maps
    // to kG64, so the upper-case extension is recognised. A detected LNX still gives kNone.
    const Case cases[] = {
        {"1!GAME", formats::kContainerZipDisk, CheckKind::kZipCode},
        {"game.crt", formats::kContainerNone, CheckKind::kCrt},
        {"game.G64", formats::kContainerNone, CheckKind::kG64},
        {"game.f64", formats::kContainerNone, CheckKind::kF64},
        {"game.d64", formats::kContainerD64, CheckKind::kDisk},
        {"game.x64", formats::kContainerX64, CheckKind::kDisk},
        {"game.d81", formats::kContainerD81, CheckKind::kDisk},
        {"game.t64", formats::kContainerT64, CheckKind::kT64},
        {"1!!GAME", formats::kContainerSixZip, CheckKind::kSixZip},
        {"game.lnx", formats::kContainerLnx, CheckKind::kNone},
        {"game.txt", formats::kContainerNone, CheckKind::kNone},
    };
    for (const Case& c : cases) {
        formats::Detection d;
        d.value = c.detected;
        EXPECT_EQ(check_kind(c.name, d), c.kind) << c.name;
    }
    EXPECT_TRUE(kind_is_scan_only(CheckKind::kG64));
    EXPECT_FALSE(kind_is_scan_only(CheckKind::kT64));
}

TEST_F(CheckImages, AFileThatIsNoImage) {
    write_host_file(dir_ / "junk.t64", Bytes(10, 1));
    Recorder p;
    CheckRun r = plain_run(false);
    // One file with ten bytes that are not an image, and one name with no file: both are counted
    // as not checked, each with its own error line.
    const RunOutcome outcome = check({"junk.t64", "missing.d64"}, r, p);
    EXPECT_EQ(outcome.could_not_check, 2) << p.report;
    EXPECT_NE(p.report.find("Error: This is not a valid image image."), std::string::npos);
    EXPECT_NE(p.report.find("Error: Unable to open file to check."), std::string::npos);
}

TEST_F(CheckImages, ThePagePauseGoesContinuousOrCancels) {
    formats::NewImageSettings settings;
    write_host_file(dir_ / "a.d64", formats::build_new_image(settings));
    write_host_file(dir_ / "b.d64", formats::build_new_image(settings));
    {
        Recorder p;
        // A three-line page forces pauses early, and continuous is turned off so that they happen.
        p.page_lines = 3;
        p.pause_keys = {'C'};
        CheckRun r = plain_run(false);
        r.settings.continuous = false;
        check({"a.d64"}, r, p);
        // C at the first pause: no second one.
        EXPECT_EQ(p.report.find("<pause"), p.report.rfind("<pause")) << p.report;
        EXPECT_NE(p.report.find("Press C for continuous output"), std::string::npos);
        EXPECT_NE(p.report.find("*** SCAN COMPLETE ***"), std::string::npos);
    }
    {
        Recorder p;
        p.page_lines = 3;
        // A space continues past the first pause, and the cancel key at the second stands for ESC.
        // Answering No to the follow-up question then cancels the run.
        p.pause_keys = {' ', formats::kCheckCancelled};
        p.yes = false;  // "ESC pressed. Continue anyways?" No
        CheckRun r = plain_run(false);
        r.settings.continuous = false;
        const RunOutcome outcome = check({"a.d64", "b.d64"}, r, p);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_NE(p.report.find("*** SCAN CANCELLED ***"), std::string::npos) << p.report;
        ASSERT_FALSE(p.questions.empty());
        EXPECT_EQ(p.questions.back(), "ESC pressed. Continue anyways?");
        // The cancel stops the whole run, so the second image is never reached.
        EXPECT_EQ(p.report.find("b.d64"), std::string::npos) << p.report;
    }
}

TEST_F(CheckImages, TheLogIsAppendedOrOverwritten) {
    // The extension is replaced by .CHK. With the second argument true, as in "1!game" and
    // "/d/1!!six", each "!" becomes "_" and ".CHK" is appended.
    EXPECT_EQ(check_log_name("/x/y/game.d64", false), "/x/y/game.CHK");
    EXPECT_EQ(check_log_name("1!game", true), "1_game.CHK");
    EXPECT_EQ(check_log_name("/d/1!!six", true), "/d/1__six.CHK");
    formats::NewImageSettings settings;
    write_host_file(dir_ / "log.d64", formats::build_new_image(settings));
    const auto run_logged = [&](bool overwrite) {
        Recorder p;
        CheckRun r = plain_run(false);
        r.settings.log = true;
        r.settings.overwrite_log = overwrite;
        check({"log.d64"}, r, p);
    };
    // Rereads the log on every call and counts occurrences, stepping one byte past each hit.
    const auto count = [&](const std::string& text) {
        const std::string log(
            reinterpret_cast<const char*>(read_host_file(dir_ / "log.CHK").data()),
            read_host_file(dir_ / "log.CHK").size());
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    // Two appending runs leave two scans in the log, and an overwriting run then leaves one.
    run_logged(false);
    EXPECT_EQ(count("BAM and \"Blocks free\" count OK (664 free)."), 1);
    run_logged(false);
    EXPECT_EQ(count("*** SCAN COMPLETE ***"), 2);
    run_logged(true);
    EXPECT_EQ(count("*** SCAN COMPLETE ***"), 1);
    EXPECT_EQ(count("\xF7"), 0);  // no markup in the log

    // A log that cannot be written: told once, the check goes on.
    fs::create_directories(dir_ / "ro");
    write_host_file(dir_ / "ro" / "x.d64", formats::build_new_image(settings));
    fs::create_directories(dir_ / "ro" / "x.CHK");  // a directory where the log would go
    Recorder p;
    CheckRun r = plain_run(false);
    r.settings.log = true;
    r.settings.overwrite_log = true;
    check({"ro/x.d64"}, r, p);
    // The failure is reported exactly once, as a message, and the scan still completes.
    ASSERT_EQ(p.messages.size(), 1u);
    EXPECT_EQ(p.messages[0], "Can't open log file for writing.");
    EXPECT_NE(p.report.find("*** SCAN COMPLETE ***"), std::string::npos);
}

TEST_F(CheckImages, TheGeosQuestion) {
    formats::NewImageSettings settings;
    Bytes geos = formats::build_new_image(settings);
    const std::size_t header = 357 * 256;  // track 18 sector 0
    const std::string signature = "GEOS format V1.0";
    // Both GEOS images carry the same signature; plain.d64 is left without it.
    std::copy(signature.begin(), signature.end(),
              geos.begin() + static_cast<std::ptrdiff_t>(header + 0xAD));
    write_host_file(dir_ / "g1.d64", geos);
    write_host_file(dir_ / "g2.d64", geos);
    write_host_file(dir_ / "plain.d64", formats::build_new_image(settings));
    struct Case {
        GeosAnswer answer;
        int questions;  // asked for the two GEOS disks
        int complete;   // items checked to the end
    };
    // kYes is asked for each GEOS disk, and all three items complete. kAll is asked once and
    // covers the second disk. kSkip is asked twice, skips both GEOS disks, and leaves only
    // plain.d64 complete. kNo is asked once and ends the run, so nothing completes.
    const Case cases[] = {
        {GeosAnswer::kYes, 2, 3},
        {GeosAnswer::kAll, 1, 3},
        {GeosAnswer::kSkip, 2, 1},
        {GeosAnswer::kNo, 1, 0},
    };
    for (const Case& c : cases) {
        Recorder p;
        p.geos = c.answer;
        CheckRun r = plain_run(false);
        check({"g1.d64", "g2.d64", "plain.d64"}, r, p);
        int asked = 0;
        for (const std::string& q : p.questions) {
            // ask_geos_disk records the title alone, spaces included, so this counts GEOS
            // questions only.
            asked += q == " Disk in GEOS Format " ? 1 : 0;
        }
        int complete = 0;
        for (std::size_t at = p.report.find("SCAN COMPLETE"); at != std::string::npos;
             at = p.report.find("SCAN COMPLETE", at + 1)) {
            ++complete;
        }
        EXPECT_EQ(asked, c.questions) << static_cast<int>(c.answer);
        EXPECT_EQ(complete, c.complete) << static_cast<int>(c.answer) << p.report;
    }
}

TEST_F(CheckImages, TheTapeChecker) {
    // A tape with four directory slots.
    Bytes tape = formats::new_tape_image(4, "TAPE");
    // One file in the second slot: a gap before it, and the used counter says 0.
    const std::size_t slot = formats::t64_slot_position(1);
    // Slot 1 is filled while slot 0 stays empty, leaving a gap, and the used counter is never
    // raised. The file runs from 0x0801 to 0x0811, 16 bytes, at an offset equal to the tape's
    // current size, where 16 bytes are then appended.
    tape[slot] = 1;
    tape[slot + 1] = 0x82;
    formats::put_le16(tape, slot + 2, 0x0801);
    formats::put_le16(tape, slot + 4, 0x0811);
    formats::put_le16(tape, slot + 8, static_cast<std::uint32_t>(tape.size()));
    tape.resize(tape.size() + 16, 0xEA);
    write_host_file(dir_ / "t.t64", tape);
    Recorder scan;
    CheckRun scan_run = plain_run(false);
    const RunOutcome scanned = check({"t.t64"}, scan_run, scan);
    EXPECT_EQ(scanned.problems, 2) << scan.report;
    EXPECT_NE(scan.report.find("The central directory has empty entries."), std::string::npos);
    EXPECT_NE(scan.report.find("The \"used entries\" counter is incorrect."), std::string::npos);
    // A scan-only run leaves the tape untouched.
    EXPECT_EQ(read_host_file(dir_ / "t.t64"), tape);

    Recorder repair;
    CheckRun repair_run = plain_run(true);
    check({"t.t64"}, repair_run, repair);
    Recorder again;
    CheckRun again_run = plain_run(false);
    // After the repair a rescan finds nothing, and the counters read 4 slots with 1 used.
    EXPECT_EQ(check({"t.t64"}, again_run, again).problems, 0) << again.report;
    EXPECT_NE(again.report.find("Used/Free counters correct (4 total entries, 1 used)."),
              std::string::npos)
        << again.report;
}

}  // namespace
}  // namespace vellum::ops

namespace vellum::ops {
namespace {

// The other checkers on a sound set or file, and on one with a known fault.
TEST_F(CheckImages, TheOtherCheckers) {
    formats::NewImageSettings settings;
    const Bytes d64 = formats::build_new_image(settings);
    // The new D64 is decoded to GCR at 35 tracks. The callback always returns one byte value, so
    // the written images come out the same every time.
    formats::GcrDisk disk;
    ASSERT_EQ(formats::read_d64_level(d64, 35, disk), formats::GcrStatus::kOk);
    formats::settle_disk_id(disk, [] { return std::uint8_t{0x41}; });
    formats::GcrDisk bad = disk;
    // The copy marks one block with a data-checksum code; the cases below expect that fault at
    // track 17, sector 0.
    bad.codes[static_cast<std::size_t>(formats::gcr_block_of(17))] =
        formats::sector_code::kDataChecksum;

    write_host_file(dir_ / "good.g64", formats::write_g64(disk));
    write_host_file(dir_ / "bad.g64", formats::write_g64(bad));
    const auto good_six = formats::write_sixpack(disk);
    const auto bad_six = formats::write_sixpack(bad);
    // The parts are written as 1!!good, 2!!good and so on; the check is given only the first
    // part's name.
    for (int p = 0; p < formats::sixpack::kParts; ++p) {
        write_host_file(dir_ / (std::to_string(p + 1) + "!!good"),
                        good_six[static_cast<std::size_t>(p)]);
        write_host_file(dir_ / (std::to_string(p + 1) + "!!bad"),
                        bad_six[static_cast<std::size_t>(p)]);
    }
    std::vector<std::vector<std::uint8_t>> zip;
    ASSERT_EQ(formats::image_to_zipcode_parts(d64, 0, 35, zip), 0);
    for (std::size_t p = 0; p < zip.size(); ++p) {
        write_host_file(dir_ / (std::to_string(p + 1) + "!good"), zip[p]);
        Bytes cut = zip[p];
        // The second part is cut in half, so the check runs into "(unexpected end of file)".
        if (p == 1) {
            cut.resize(cut.size() / 2);
        }
        write_host_file(dir_ / (std::to_string(p + 1) + "!bad"), cut);
    }
    // An F64 with no D64 of the same name beside it cannot be checked.
    write_host_file(dir_ / "alone.f64", Bytes(2051, 0));

    struct Case {
        const char* name;
        int problems;
        bool could_not_check;
        const char* line;
    };
    const Case cases[] = {
        {"good.g64", 0, false, "All 35 tracks decoded, no errors found."},
        {"bad.g64", 1, false, "Track 17, sector  0: Error 23 (Bad data checksum)"},
        {"1!!good", 0, false, "All 35 tracks decoded, no errors found."},
        {"1!!bad", 1, false, "Track 17, sector  0: Bad data checksum"},
        {"1!good", 0, false, "All 35 tracks decoded, no errors found."},
        {"1!bad", 1, false, "(unexpected end of file)"},
        {"alone.f64", 0, true, "There's no D64 file of the same name along with this F64."},
    };
    for (const Case& c : cases) {
        Recorder p;
        // Repair is requested, yet the report must still show the scan-only method for these
        // kinds.
        CheckRun r = plain_run(true);
        const RunOutcome outcome = check({c.name}, r, p);
        EXPECT_EQ(outcome.problems, c.problems) << c.name << "\n" << p.report;
        EXPECT_EQ(outcome.could_not_check, c.could_not_check ? 1 : 0) << c.name << "\n" << p.report;
        EXPECT_NE(p.report.find(c.line), std::string::npos) << c.name << "\n" << p.report;
        // These kinds are never repaired.
        EXPECT_NE(p.report.find("Repair method: scan only"), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace vellum::ops

namespace vellum::ops {
namespace {

// A damaged ZipCode set: each fault is reported with its detail and the
// question whether to go on; Yes walks on to the next fault, No stops.
TEST_F(CheckImages, ZipCodeCheckGoesOnPastAFaultOnlyWhenAsked) {
    formats::NewImageSettings settings;
    const Bytes d64 = formats::build_new_image(settings);
    std::vector<std::vector<std::uint8_t>> zip;
    ASSERT_EQ(formats::image_to_zipcode_parts(d64, 0, 35, zip), 0);
    // The first file's first record claims track 7; the third file's, sector 30.
    const std::size_t first_record = formats::zip_part::kFirstHeaderSize;
    // Keeps the record's bits outside the track mask and sets the track field to 7; the report
    // expects that fault at track 1, part 1, offset 4, where track 1 was due.
    zip[0][first_record + formats::zip_record::kTrackByte] =
        static_cast<std::uint8_t>((zip[0][first_record] & ~formats::zip_record::kTrackMask) | 7);
    // Later parts have the shorter kHeaderSize header; the third part's first record gets sector
    // 30.
    zip[2][formats::zip_part::kHeaderSize + formats::zip_record::kSectorByte] = 30;
    for (std::size_t p = 0; p < zip.size(); ++p) {
        write_host_file(dir_ / (std::to_string(p + 1) + "!hurt"), zip[p]);
    }
    const std::string bad_track = "(bad track 7) (trk should=1)";
    const std::string bad_sector = "(illegal sector 30)";
    const std::string question = "An error has been found. Continue with analysis?";
    struct Case {
        bool yes;
        int problems;
        bool second_reported;
        std::size_t questions;
    };
    // Yes reports both faults: two problems and two questions. No stops after the first: one
    // problem and one question. Only "1!hurt" is named, and the later faults lie in the set's
    // other parts.
    for (const Case c : {Case{true, 2, true, 2}, Case{false, 1, false, 1}}) {
        Recorder p;
        p.yes = c.yes;
        CheckRun r = plain_run(false);
        const RunOutcome outcome = check({"1!hurt"}, r, p);
        EXPECT_EQ(outcome.problems, c.problems) << p.report;
        EXPECT_NE(p.report.find("Track  1, part 1, offset 4: " + bad_track), std::string::npos)
            << p.report;
        EXPECT_EQ(p.report.find(bad_sector) != std::string::npos, c.second_reported) << p.report;
        // Neither run may end with the clean result.
        EXPECT_EQ(p.report.find("no errors found"), std::string::npos) << p.report;
        ASSERT_EQ(p.asked.size(), c.questions);
        for (const test::AskedQuestion& q : p.asked) {
            EXPECT_EQ(q.question, question);
            // Every "go on" question starts on Yes.
            EXPECT_TRUE(q.default_yes);
        }
    }
}

}  // namespace
}  // namespace vellum::ops
