// CheckDisk on damaged images: one table of byte patches on images made by
// cc1541 and cbmconvert (and a few built here for what the tools cannot
// make). Each row checks its report line, that scan-only and "No to all"
// leave the file as it was, and that "Yes to all" gives an image its oracle
// accepts, whose untouched files extract unchanged and which a second check
// finds clean.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../formats/interop_tools.h"
#include "check_fixture.h"
#include "files/buffered_file.h"
#include "formats/bam.h"
#include "formats/cbm_layout.h"
#include "formats/check_report.h"
#include "ops/check_disk_image.h"
#include "ops/check_images.h"
#include "ops/check_prompter.h"
#include "ops/check_report.h"

namespace vellum::ops {
namespace {

namespace fs = std::filesystem;
using formats::BlockPos;
using formats::DiskImage;
using formats::QuestionAnswer;
using formats::test::DiskBuilder;
using formats::test::have_tool;
using formats::test::quote;
using formats::test::read_host_file;
using formats::test::run;
using formats::test::write_host_file;
using Bytes = std::vector<std::uint8_t>;

// Results of one check_file call: the outcome, the report text the recorder collected, how many
// questions were asked apart from the GEOS one, and each asked question with its title, text and
// default.
struct Checked {
    ItemOutcome outcome;
    std::string report;
    int questions = 0;
    std::vector<test::AskedQuestion> asked;
};

// Runs check_item once on a host image. repair false is the scan-only mode; yes sets the
// recorder's answer to every question, so (repair, yes) gives scan-only, "No to all" or "Yes to
// all". wrap, when set, is handed to the run as its wrap_io, and xlink_with_directory sets the
// option the separator rows switch off. Each call builds its own table, run, recorder and report
// writer, so nothing carries over between the three passes of a row.
Checked check_file(
    const fs::path& path, bool repair, bool yes, bool in_depth = true,
    std::function<std::unique_ptr<formats::ImageIo>(formats::MemoryImage&)> wrap = {},
    bool xlink_with_directory = true) {
    files::FileTable table;
    CheckRun run;
    run.settings.repair = repair;
    run.settings.in_depth = in_depth;
    run.settings.xlink_with_directory = xlink_with_directory;
    run.settings.continuous = true;
    run.options.auto_detect_dos = true;
    run.wrap_io = std::move(wrap);
    test::Recorder prompter;
    prompter.yes = yes;
    // The writer reports through the same recorder, so prompter.report below holds the text that
    // rows search for their expect and repaired lines.
    ReportWriter report(prompter, true);
    Checked c;
    c.outcome = check_item(table, path.string(), run, report, prompter);
    c.report = prompter.report;
    c.asked = prompter.asked;
    // The GEOS question comes before any check, scan-only too.
    c.questions = static_cast<int>(
        std::count_if(prompter.questions.begin(), prompter.questions.end(),
                      [](const std::string& q) { return q != " Disk in GEOS Format "; }));
    return c;
}

// A disk image in memory with its geometry, and byte access by block.
struct Image {
    // Container layout that sector_position uses to turn a track and sector into a byte offset,
    // and that gives the directory's starting block.
    DiskImage geometry;
    // The raw image; patches edit it in place, and the size rows shrink it.
    Bytes bytes;

    // Pointer to the first byte of block (t, s) inside bytes; a pointer from here is no longer
    // valid once bytes is resized.
    std::uint8_t* at(int t, int s) {
        return bytes.data() + formats::sector_position(geometry, t, s);
    }
    // The directory slot of a file.
    std::uint8_t* entry(const std::string& name) {
        // Walks the directory chain from its first sector: each sector holds 8 slots of 32 bytes,
        // and the guard of 100 sectors ends the walk on a looping directory.
        int t = geometry.directory_track;
        int s = geometry.first_directory_sector;
        for (int guard = 0; t != 0 && guard < 100; ++guard) {
            std::uint8_t* sec = at(t, s);
            for (int k = 0; k < 8; ++k) {
                std::uint8_t* e = sec + k * 32;
                std::string n;
                // The name is bytes 5 to 20, cut at the first 0xA0 pad or 0, so "F0" padded to 16
                // bytes compares equal to "F0".
                for (int i = 0; i < 16 && e[5 + i] != 0xA0 && e[5 + i] != 0; ++i) {
                    n += static_cast<char>(e[5 + i]);
                }
                // A slot whose type byte (2) is 0 is free or scratched and is never matched; this
                // is why scratch asks for the chain before it clears the type.
                if (e[2] != 0 && n == name) {
                    return e;
                }
            }
            // The first two bytes of each directory sector link to the next one; track 0 ends the
            // chain.
            t = sec[0];
            s = sec[1];
        }
        // No match: a failure is recorded and a pointer into the first directory sector is
        // returned so callers still have writable bytes and the test runs on.
        ADD_FAILURE() << "no entry " << name;
        return at(geometry.directory_track, geometry.first_directory_sector) + 2;
    }
    // Follows a file's chain from the start link in entry bytes 3 and 4 through each block's first
    // two bytes until track 0. The cap of 1000 blocks ends the walk on chains the rows make
    // circular.
    std::vector<BlockPos> chain(const std::string& name) {
        std::vector<BlockPos> out;
        const std::uint8_t* e = entry(name);
        int t = e[3];
        int s = e[4];
        while (t != 0 && out.size() < 1000) {
            out.push_back(BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)});
            const std::uint8_t* b = at(t, s);
            t = b[0];
            s = b[1];
        }
        return out;
    }
    // The directory sectors after the header, in chain order, capped at 50. With ten files a
    // tool-made D64 gives two sectors, so directory()[1] exists for the loop rows.
    std::vector<BlockPos> directory() {
        std::vector<BlockPos> out;
        int t = geometry.directory_track;
        int s = geometry.first_directory_sector;
        while (t != 0 && out.size() < 50) {
            out.push_back(BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)});
            const std::uint8_t* b = at(t, s);
            t = b[0];
            s = b[1];
        }
        return out;
    }
    // Overwrites block p's link bytes. Track 0 ends a chain, and the sector byte then is the index
    // of the last used byte: 0/1 leaves the block with no data.
    void link(BlockPos p, int t, int s) {
        at(p.track, p.sector)[0] = static_cast<std::uint8_t>(t);
        at(p.track, p.sector)[1] = static_cast<std::uint8_t>(s);
    }
};

// Where a row starts: cc1541 images with the ten kFiles, a D64 with one REL file from cbmconvert,
// that first D64 made GEOS by make_geos, or a D81 built in memory holding one file for the
// partition rows.
enum class Base { kD64, kD64Rel, kD71, kD81, kD64Geos, kD81Partitions };

// The file names (PETSCII) of the tool-made bases: ten files, so that the
// directory takes two sectors.
const std::vector<std::pair<std::string, std::size_t>> kFiles = {
    {"F0", 3000}, {"F1", 600}, {"F2", 10000}, {"F3", 100}, {"F4", 2000},
    {"F5", 254},  {"F6", 508}, {"F7", 5000},  {"F8", 1},   {"F9", 700}};

// One damage case: patch edits a good image of base, and the damaged file is then checked three
// times by ReportedKeptAndRepaired.
struct DamageRow {
    const char* name;
    Base base;
    std::function<void(Image&)> patch;
    const char* expect;                       // a line of the scan-only report holds it
    // Matched by name prefix (case ignored) against cbmconvert's extracted names; these files are
    // left out of the before/after comparison.
    std::vector<std::string> touched;         // files whose bytes may change
    bool problem = true;                      // false: the damage is sound and nothing is reported
    const char* repaired = "";                // a line of the "Yes to all" report holds it
    std::function<void(Image&)> verify = {};  // checks the repaired image
    bool xlink_with_directory = true;         // the option as the check runs
};

// Lets gtest print a row parameter as its name only.
void PrintTo(const DamageRow& row, std::ostream* os) {
    *os << row.name;
}

// Each row gets a temporary directory named from the process id and test name, holding the host
// input files, the base, good and damaged images and the extracted files.
class CheckDiskDamage : public ::testing::TestWithParam<DamageRow> {
  protected:
    void SetUp() override {
        // Both tools make the bases and extract files for comparison, so a missing one skips the
        // row.
        for (const char* tool : {"cc1541", "cbmconvert"}) {
            if (!have_tool(tool)) {
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Parameterised names look like "Rows/CrossLinked"; the slash is replaced so the name
        // stays one path component.
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ =
            fs::temp_directory_path() / ("vellum_check_" + std::to_string(::getpid()) + "_" + name);
        // Clears what an earlier run with the same process id and name may have left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // GTEST_SKIP leaves SetUp before dir_ is set, so dir_ is empty for a skipped row and
        // nothing is removed.
        if (!dir_.empty()) {
            fs::remove_all(dir_);
        }
    }

    // Writes each kFiles entry as host file in0 to in9 with pattern bytes seeded i + 3, and
    // returns the matching "-f name -w path" arguments for cc1541, the names converted by
    // petscii_arg.
    std::string cc1541_files() {
        std::string args;
        for (std::size_t i = 0; i < kFiles.size(); ++i) {
            const fs::path host = dir_ / ("in" + std::to_string(i));
            write_host_file(host, formats::test::pattern_bytes(kFiles[i].second,
                                                               static_cast<std::uint32_t>(i + 3)));
            args += " -f " + quote(formats::test::petscii_arg(kFiles[i].first)) + " -w " +
                    quote(host.string());
        }
        return args;
    }

    // Builds the base image as host file base.img and reads it back, except the partition base,
    // which is built in memory.
    Image make(Base base) {
        Image img;
        const fs::path out = dir_ / "base.img";
        switch (base) {
            case Base::kD64:
            case Base::kD64Geos:
                // The GEOS base starts from the same cc1541 D64 and is patched after it is read
                // back.
                run("cd " + quote(dir_.string()) + " && cc1541 -q -n test -i ab" + cc1541_files() +
                    " " + quote(out.string()));
                img.geometry = formats::test::make_geometry(formats::kContainerD64);
                break;
            case Base::kD71:
                // The .d71 output name selects the container; the file is then renamed to base.img
                // like the others.
                run("cd " + quote(dir_.string()) + " && cc1541 -q -n test -i ab" + cc1541_files() +
                    " " + quote((dir_ / "base.d71").string()) + " && mv base.d71 base.img");
                img.geometry = formats::test::make_geometry(formats::kContainerD71);
                break;
            case Base::kD81:
                run("cd " + quote(dir_.string()) + " && cc1541 -q -n test -i '12#a03d'" +
                    cc1541_files() + " base.d81 && mv base.d81 base.img");
                img.geometry = formats::test::make_geometry(formats::kContainerD81);
                break;
            case Base::kD64Rel: {
                // The host input for cbmconvert: the "C64File" magic and a 0, a 17-byte name field
                // padded with zeros, the record length, then 32000 data bytes, that is 800 records
                // of 40 bytes.
                Bytes r00 = {'C', '6', '4', 'F', 'i', 'l', 'e', 0};
                const std::string rel = "RELFILE";
                for (std::size_t i = 0; i < 17; ++i) {
                    r00.push_back(i < rel.size() ? static_cast<std::uint8_t>(rel[i]) : 0);
                }
                r00.push_back(40);  // record length
                const Bytes data = formats::test::pattern_bytes(40 * 800, 11);
                r00.insert(r00.end(), data.begin(), data.end());
                write_host_file(dir_ / "relfile.r00", r00);
                run("cd " + quote(dir_.string()) +
                    " && cbmconvert -v0 -D4 base.d64 -p relfile.r00 && mv base.d64 base.img");
                img.geometry = formats::test::make_geometry(formats::kContainerD64);
                break;
            }
            case Base::kD81Partitions: {
                // Nothing to read back here, so the function returns with the builder's bytes as
                // they are.
                DiskBuilder b(formats::kContainerD81);
                b.add_file("F0", 0x82, formats::test::pattern_bytes(3000, 3));
                img.geometry = b.image();
                img.bytes = b.bytes();
                write_host_file(out, img.bytes);
                return img;
            }
        }
        img.bytes = read_host_file(out);
        if (base == Base::kD64Geos) {
            make_geos(img);
        }
        return img;
    }

    // A GEOS disk: the signature, a border block, and a VLIR file of two
    // records with an info block.
    static void make_geos(Image& img) {
        // Puts the signature at 0xAD of the 18/0 header and its border block link, 19/0, at 0xAB
        // and 0xAC.
        std::uint8_t* header = img.at(18, 0);
        const std::string signature = "GEOS format V1.0";
        std::copy(signature.begin(), signature.end(), header + 0xAD);
        header[0xAB] = 19;
        header[0xAC] = 0;
        img.at(19, 0)[1] = 0xFF;
        // The index block at 20/0: link 0/0xFF, then record pointers in pairs, record 0 at 20/2
        // and record 1 at 20/4, and the pair at bytes 6 and 7 set to 0/0xFF.
        Bytes index(256, 0);
        index[1] = 0xFF;
        index[2] = 20;
        index[3] = 2;
        index[4] = 20;
        index[5] = 4;
        index[6] = 0;
        index[7] = 0xFF;
        std::copy(index.begin(), index.end(), img.at(20, 0));
        // The info block at 20/1, a single block with link 0/0xFF.
        img.at(20, 1)[0] = 0;
        img.at(20, 1)[1] = 0xFF;
        img.at(20, 1)[2] = 3;
        // Record 0 is two blocks, 20/2 then 20/3, ending at byte 100; record 1 is the single block
        // 20/4, ending at byte 50. GeosRecordCrossLinked relinks 20/4 to 20/3, so record 1 runs
        // into record 0.
        img.link(BlockPos{20, 2}, 20, 3);
        img.link(BlockPos{20, 3}, 0, 100);
        img.link(BlockPos{20, 4}, 0, 50);
        // An empty slot of the directory becomes the VLIR file.
        std::uint8_t* e = nullptr;
        // Takes the first slot with type 0 in any directory sector; once e is set the inner
        // condition stops the search.
        for (const BlockPos& d : img.directory()) {
            for (int k = 0; k < 8 && e == nullptr; ++k) {
                if (img.at(d.track, d.sector)[k * 32 + 2] == 0) {
                    e = img.at(d.track, d.sector) + k * 32;
                }
            }
        }
        // In a void function, ASSERT_NE ends make_geos with a failure if every slot is in use.
        ASSERT_NE(e, nullptr);
        // A closed USR file starting at the index block, its info block at bytes 0x15 and 0x16
        // (the one GeosBadInfoBlock breaks), 0x17 = 1 marking the VLIR structure, and a size of 5
        // blocks: index, info and three record blocks.
        e[2] = 0x83;
        e[3] = 20;
        e[4] = 0;
        const std::string name = "VLIR";
        std::fill(e + 5, e + 21, 0xA0);
        std::copy(name.begin(), name.end(), e + 5);
        e[0x15] = 20;
        e[0x16] = 1;
        e[0x17] = 1;
        e[0x18] = 6;
        e[0x1E] = 5;
        e[0x1F] = 0;
        // A 1541 BAM entry is 4 bytes per track at 18/0 + 4: free count, then three bitmap bytes
        // with a set bit meaning free. Only a free block is cleared and counted down, so repeated
        // calls count once; 20/4 is bit 4 of byte 1 of the entry at offset 4 + 76.
        const auto allocate = [&](int t, int s) {
            std::uint8_t* entry = header + 4 + 4 * (t - 1);
            if ((entry[1 + s / 8] >> (s % 8)) & 1) {
                entry[1 + s / 8] &= static_cast<std::uint8_t>(~(1u << (s % 8)));
                --entry[0];
            }
        };
        // The border block and the five blocks 20/0 to 20/4 are marked used so the BAM agrees with
        // what the GEOS structures now occupy.
        allocate(19, 0);
        for (int s = 0; s < 5; ++s) {
            allocate(20, s);
        }
    }

    // The files cbmconvert extracts, by name.
    std::map<std::string, Bytes> extract(const fs::path& image, const std::string& into,
                                         const char* mode = "-N") {
        // Extracts every file of an image into its own subdirectory and maps file name to bytes;
        // separate directories keep the good and repaired extractions apart. -N is used for plain
        // files, -P for REL files.
        const fs::path to = dir_ / into;
        fs::create_directories(to);
        run("cd " + quote(to.string()) + " && timeout 30 cbmconvert " + mode + " -d " +
            quote(image.string()));
        std::map<std::string, Bytes> out;
        for (const auto& e : fs::directory_iterator(to)) {
            out[e.path().filename().string()] = read_host_file(e.path());
        }
        return out;
    }

    // Set by SetUp; stays empty when a row is skipped.
    fs::path dir_;
};

TEST_P(CheckDiskDamage, ReportedKeptAndRepaired) {
    const DamageRow& row = GetParam();
    Image img = make(row.base);
    ASSERT_FALSE(img.bytes.empty());
    // Only the plain 35-track D64 base is also validated by cc1541 after repair.
    const bool d64_35 = row.base == Base::kD64;
    const char* ext = row.base == Base::kD71                                         ? "d71"
                      : (row.base == Base::kD81 || row.base == Base::kD81Partitions) ? "d81"
                                                                                     : "d64";
    // The undamaged image, kept as the baseline the repaired files are extracted against.
    const fs::path good = dir_ / (std::string("good.") + ext);
    write_host_file(good, img.bytes);
    row.patch(img);
    const fs::path path = dir_ / (std::string("damaged.") + ext);
    write_host_file(path, img.bytes);
    // A copy of the damaged bytes, to prove the scan-only and "No to all" passes write nothing.
    const Bytes damaged = img.bytes;

    // Scan-only: reported, nothing written.
    const bool xlink = row.xlink_with_directory;
    // Scan-only with "yes" answers: the report must hold the row's expect text, problems must be
    // nonzero exactly when row.problem is set, and no question apart from the GEOS one may be
    // asked.
    const Checked scan = check_file(path, false, true, true, {}, xlink);
    EXPECT_EQ(read_host_file(path), damaged) << "scan-only wrote";
    EXPECT_NE(scan.report.find(row.expect), std::string::npos) << scan.report;
    EXPECT_EQ(scan.outcome.problems != 0, row.problem) << scan.report;
    EXPECT_EQ(scan.questions, 0) << scan.report;

    // "No to all": asked, nothing written.
    check_file(path, true, false, true, {}, xlink);
    EXPECT_EQ(read_host_file(path), damaged) << "No to all wrote";

    // "Yes to all": repaired, then clean.
    const Checked repaired = check_file(path, true, true, true, {}, xlink);
    // What removes, recovers, compresses or clears starts on No.
    for (const test::AskedQuestion& q : repaired.asked) {
        // Questions that remove, recover, compress or clear must default to No, so that a plain
        // Enter never takes these steps.
        const bool for_good =
            q.question.starts_with("Remove") || q.question.starts_with("Recover") ||
            q.title == " Compress Directory " || q.title == " Clear Unused Sectors ";
        if (for_good) {
            EXPECT_FALSE(q.default_yes) << q.title << q.question;
        }
        // A cross-link question names both sides of the link in its text.
        if (q.title == " Cross-linked Files ") {
            EXPECT_NE(q.text.find("\" is cross-linked with \""), std::string::npos) << q.text;
        }
    }
    EXPECT_NE(repaired.outcome.status, ItemStatus::kCouldNotCheck) << repaired.report;
    EXPECT_NE(repaired.report.find(row.repaired), std::string::npos) << repaired.report;
    if (row.verify) {
        // The repaired file with the base's geometry, so verify can inspect entries and chains.
        Image fixed{img.geometry, read_host_file(path)};
        row.verify(fixed);
    }
    // A second scan-only pass on the repaired image must report no problems.
    const Checked again = check_file(path, false, true, true, {}, xlink);
    EXPECT_EQ(again.outcome.problems, 0) << repaired.report << "\n--- second check:\n"
                                         << again.report;
    if (d64_35) {
        EXPECT_EQ(
            std::system(("timeout 10 cc1541 -q -m -V " + quote(path.string()) + " > /dev/null 2>&1")
                            .c_str()),
            0)
            << repaired.report;
    }
    const bool rel = row.base == Base::kD64Rel;
    // For the REL base, cbmconvert must read the repaired side sectors without complaint; a row
    // that touches no files compares the whole -P extraction and stops there.
    if (rel) {
        const std::string log =
            run("cd " + quote(dir_.string()) + " && timeout 30 cbmconvert -P -d " +
                quote(path.string()) + " 2>&1");
        EXPECT_EQ(log.find("error in side sector data"), std::string::npos) << log;
        if (row.touched.empty()) {
            EXPECT_EQ(extract(good, "rel_before", "-P"), extract(path, "rel_after", "-P"))
                << repaired.report;
            return;
        }
    }
    // Each file of the good image that the row does not touch must still extract from the repaired
    // one, with the same bytes.
    const auto before = extract(good, "before", rel ? "-P" : "-N");
    const auto after = extract(path, "after", rel ? "-P" : "-N");
    ASSERT_FALSE(before.empty());
    for (const auto& [name, bytes] : before) {
        // Lower-cases each touched name and matches it as a prefix followed by '.' or '_'. For
        // "F0" and "f0.prg": prefix, length 6 over 2, and name[2] is '.', so it is skipped;
        // "f1.prg" does not match.
        const bool touched =
            std::any_of(row.touched.begin(), row.touched.end(), [&](const std::string& t) {
                std::string lower = t;
                for (char& c : lower) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                // The extracted name, then its extension (cbmconvert -P pads with "_").
                return name.rfind(lower, 0) == 0 && name.size() > lower.size() &&
                       (name[lower.size()] == '.' || name[lower.size()] == '_');
            });
        if (touched) {
            continue;
        }
        const auto found = after.find(name);
        ASSERT_NE(found, after.end()) << name << " is gone\n" << repaired.report;
        EXPECT_EQ(found->second, bytes) << name << " changed\n" << repaired.report;
    }
}

// A new entry in the first free slot of the directory.
void put_entry(Image& img, const std::string& name, std::uint8_t type, int t, int s, int size) {
    // Searches every directory sector for a slot with type 0; no new directory sector is added, so
    // a full directory only records a failure.
    for (const BlockPos& d : img.directory()) {
        for (int k = 0; k < 8; ++k) {
            std::uint8_t* e = img.at(d.track, d.sector) + k * 32;
            if (e[2] == 0) {
                e[2] = type;
                e[3] = static_cast<std::uint8_t>(t);
                e[4] = static_cast<std::uint8_t>(s);
                // Name padded with 0xA0 to 16 bytes; the size goes in 0x1E and 0x1F, low byte
                // first, so 120 gives 120 and 0.
                std::fill(e + 5, e + 21, 0xA0);
                std::copy(name.begin(), name.end(), e + 5);
                e[0x1E] = static_cast<std::uint8_t>(size & 0xFF);
                e[0x1F] = static_cast<std::uint8_t>(size >> 8);
                return;
            }
        }
    }
    ADD_FAILURE() << "directory full";
}

// Marks a 1541 block free in the BAM.
void free_in_bam(Image& img, BlockPos p) {
    // 1541 BAM entry of the track, as in make_geos; a sector's bit sits in byte 1 + s / 8 at s %
    // 8, so 1/10 is bit 2 of byte 2.
    std::uint8_t* entry = img.at(18, 0) + 4 + 4 * (p.track - 1);
    const auto bit = static_cast<std::uint8_t>(1u << (p.sector % 8));
    // Sets the bit and raises the free count only when the block was used, so freeing twice counts
    // once.
    if ((entry[1 + p.sector / 8] & bit) == 0) {
        entry[1 + p.sector / 8] |= bit;
        ++entry[0];
    }
}

// Scratches a file as the drive does (type 0, blocks freed); `forget`
// clears the whole entry, so that only its chain is left.
void scratch(Image& img, const std::string& name, bool forget) {
    // The chain is freed first: chain() and entry() find the file only while its type byte is
    // nonzero.
    for (const BlockPos& p : img.chain(name)) {
        free_in_bam(img, p);
    }
    std::uint8_t* e = img.entry(name);
    if (forget) {
        // Clears everything from the type byte on; bytes 0 and 1 stay, since in a sector's first
        // slot they are the directory link.
        std::fill(e + 2, e + 32, 0);
    } else {
        e[2] = 0;
    }
}

// The k-th block of a file's chain, counted from 0; at() throws if the chain is shorter.
BlockPos nth(Image& img, const std::string& name, std::size_t k) {
    return img.chain(name).at(k);
}

// Each row lists, in DamageRow order, name, base, patch, the expected scan text, the touched
// files, then the optional fields.
const DamageRow kRows[] = {
    // Directory.
    {"DirectorySelfLoop",
     Base::kD64,
     [](Image& i) { i.link(i.directory()[1], i.directory()[1].track, i.directory()[1].sector); },
     "Circular directory",
     {}},
    {"DirectoryLoopBack",
     Base::kD64,
     [](Image& i) { i.link(i.directory()[1], 18, 1); },
     "Circular directory",
     {}},
    // The header leads the directory: the loop is cut at the last directory
    // sector, the header's own link is kept.
    {"DirectoryLoopsIntoHeader",
     Base::kD64,
     [](Image& i) { i.link(i.directory().back(), 18, 0); },
     "Circular directory",
     {},
     true,
     "Circular directory (loops back on itself)... corrected.",
     [](Image& i) {
         // After repair the header still leads to 18/1, and the second directory sector ends the
         // chain with 0xFF.
         EXPECT_EQ(i.at(18, 0)[0], 18);
         EXPECT_EQ(i.at(18, 0)[1], 1);
         const std::vector<BlockPos> dir = i.directory();
         ASSERT_EQ(dir.size(), 2u);
         EXPECT_EQ(i.at(dir[1].track, dir[1].sector)[1], 0xFF);
     }},
    {"DirectoryLinkIntoSide2Bam",
     Base::kD71,
     [](Image& i) { i.link(i.directory().back(), 53, 0); },
     "Illegal directory track/sector link (53,0)",
     {}},
    {"DirectoryLinkOffDisk",
     Base::kD64,
     [](Image& i) { i.link(i.directory()[0], 36, 0); },
     "Illegal directory track/sector link (36,0)",
     {}},
    {"DirectoryLinkPastTrack",
     Base::kD64,
     [](Image& i) { i.link(i.directory()[0], 18, 19); },
     "Illegal directory track/sector link (18,19)",
     {}},
    {"DirectoryFirstSectorFF",
     Base::kD64,
     [](Image& i) { i.link(i.directory()[0], 18, 0xFF); },
     "Illegal directory track/sector link (18,255)",
     {}},
    {"DirectorySecondSectorFF",
     Base::kD64,
     [](Image& i) { i.link(i.directory()[1], 18, 0xFF); },
     "Illegal directory track/sector link (18,255)",
     {}},
    // Chains.
    {"ChainLoopsToItself",
     Base::kD64,
     [](Image& i) {
         // F0 is 3000 bytes, 12 blocks of 254; its fourth block links to itself.
         const BlockPos p = nth(i, "F0", 3);
         i.link(p, p.track, p.sector);
     },
     "x-linked with \"F0\"",
     {"F0"}},
    {"ChainLoopsBack",
     Base::kD64,
     [](Image& i) {
         // F2 is 10000 bytes, 40 blocks; block 5 links back to block 1, closing a loop.
         const BlockPos p = nth(i, "F2", 1);
         i.link(nth(i, "F2", 5), p.track, p.sector);
     },
     "x-linked with \"F2\"",
     {"F2"}},
    {"ChainIntoHeader",
     Base::kD64,
     [](Image& i) { i.link(nth(i, "F0", 2), 18, 0); },
     "x-linked with dir. (18/0)",
     {"F0"}},
    // With "Xlinked with directory" off only an entry starting on the
    // directory track is a separator; a chain that runs into it later is
    // damaged all the same.
    {"ChainFromFirstBlockIntoHeaderOptionOff",
     Base::kD64,
     [](Image& i) { i.link(nth(i, "F0", 0), 18, 0); },
     "x-linked with dir. (18/0)",
     {"F0"},
     true,
     "",
     {},
     false},
    {"ChainIntoDirectoryOptionOff",
     Base::kD64,
     [](Image& i) { i.link(nth(i, "F2", 3), 18, 1); },
     "x-linked with dir. (18/1)",
     {"F2"},
     true,
     "",
     {},
     false},
    {"SeparatorOptionOff",
     Base::kD64,
     [](Image& i) { put_entry(i, "----------------", 0x80, 18, 1, 0); },
     "dir separator file, skipped.",
     {},
     false,
     "dir separator file, skipped.",
     {},
     false},
    {"CrossLinked",
     Base::kD64,
     [](Image& i) {
         // F0's fifth block links into F1's second block; F1 is 600 bytes, 3 blocks.
         const BlockPos p = nth(i, "F1", 1);
         i.link(nth(i, "F0", 4), p.track, p.sector);
     },
     "x-linked with \"F1\"",
     {"F0"}},
    {"StartInsideAnotherChain",
     Base::kD64,
     [](Image& i) {
         // F0's start is moved into F2's fourth block, so both entries claim the blocks after it.
         const BlockPos p = nth(i, "F2", 3);
         i.entry("F0")[3] = p.track;  // F0 comes first in the directory
         i.entry("F0")[4] = p.sector;
     },
     "x-linked with \"F2\"",
     {"F0"}},
    {"FirstBlockZeroSizeTwo",
     Base::kD64,
     [](Image& i) {
         // F6 is 508 bytes, exactly two blocks; its start becomes 0/0.
         std::uint8_t* e = i.entry("F6");
         e[3] = 0;
         e[4] = 0;
     },
     "bad start t/s link (0/0)",
     {"F6"}},
    {"FirstBlockOffDisk",
     Base::kD64,
     [](Image& i) { i.entry("F6")[3] = 40; },
     "bad start t/s link (40/",
     {"F6"}},
    {"EmptyFileBlockIsSound",
     Base::kD64,
     [](Image& i) { i.link(nth(i, "F8", 0), 0, 1); },
     "appears ok",
     {"F8"},
     false},
    // An empty file written with the end byte 0: truncated, it stays empty.
    {"EmptyFileEndByteZero",
     Base::kD64,
     [](Image& i) {
         // Ends the block with 0/0 and zeros its data; the repair sets 0/1 and an entry size of 1
         // block.
         const BlockPos p = nth(i, "F8", 0);
         i.link(p, 0, 0);
         std::fill_n(i.at(p.track, p.sector) + 2, formats::kSectorSize - 2, 0);
     },
     "bad t/s link (0/0)",
     {"F8"},
     true,
     "bad t/s link (0/0), fixed.",
     [](Image& i) {
         const BlockPos p = nth(i, "F8", 0);
         EXPECT_EQ(i.at(p.track, p.sector)[0], 0);
         EXPECT_EQ(i.at(p.track, p.sector)[1], 1);
         EXPECT_EQ(i.entry("F8")[0x1E], 1);
     }},
    {"ChainEndByteBelowTwo",
     Base::kD64,
     [](Image& i) { i.link(nth(i, "F1", 2), 0, 0); },
     "bad t/s link (0/0)",
     {"F1"}},
    // BAM and entries.
    {"WrongFreeCount",
     Base::kD64,
     [](Image& i) { i.at(18, 0)[4 + 4 * 29] -= 1; },
     "Incorrect \"blocks free\" count",
     {}},
    {"WrongBamBits",
     Base::kD64,
     [](Image& i) {
         // A used block shown free and a free one shown used: the count stays.
         std::uint8_t* e = i.at(18, 0) + 4 + 4 * 0;
         // Byte 1 bit 0 is sector 0 of track 1, byte 3 bit 4 is sector 20; flipping one of each
         // way keeps the count.
         e[1] ^= 0x01;
         e[3] ^= 0x10;
     },
     "BAM map mismatch",
     {}},
    {"WrongBlockCount",
     Base::kD64,
     [](Image& i) { i.entry("F0")[0x1E] += 2; },
     "wrong block count (14 vs 12)",
     {}},
    {"UnclosedFile",
     Base::kD64,
     [](Image& i) { i.entry("F3")[2] = 0x02; },
     "Unclosed (SPLAT) file",
     {}},
    // The extended scan: a scratched file comes back whole, a chain
    // without an entry under a new name.
    {"DeletedFileRecovered",
     Base::kD64,
     [](Image& i) { scratch(i, "F3", false); },
     "appears ok",
     {},
     false,
     "Found   1 block file \"F3\"             ... recovered."},
    {"DeletedFileNameTaken",
     Base::kD64,
     [](Image& i) {
         // Byte 6 is the second name character, so F4 is renamed F3 and the recovered file takes
         // the name F3.
         scratch(i, "F3", false);
         i.entry("F4")[6] = '3';  // F4 is called F3 now
     },
     "appears ok",
     {"F3", "F4"},
     false,
     "Found   1 block file \"F3\"             ... recovered."},
    {"LostChainRecovered",
     Base::kD64,
     [](Image& i) { scratch(i, "F7", true); },
     "appears ok",
     {"F7"},
     false,
     "block chain at   4,19  ... recovered \"FILE0000001\""},
    // Size.
    {"ThreeBytesShort",
     Base::kD64,
     [](Image& i) { i.bytes.resize(i.bytes.size() - 3); },
     "1 sector missing",
     {}},
    {"HalfImage",
     Base::kD64,
     [](Image& i) { i.bytes.resize(i.bytes.size() / 2); },
     "sectors missing",
     {"F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"}},
    // REL side sectors.
    {"RelRecordLength",
     Base::kD64Rel,
     [](Image& i) {
         // Byte 3 of the first side sector holds the record length, 40, which no longer matches
         // the entry's.
         const std::uint8_t* e = i.entry("RELFILE");
         i.at(e[0x15], e[0x16])[3] = 41;
     },
     "side sectors damaged",
     {}},
    {"RelSideSectorLoop",
     Base::kD64Rel,
     [](Image& i) {
         const std::uint8_t* e = i.entry("RELFILE");
         // The first side sector links to itself.
         i.link(BlockPos{e[0x15], e[0x16]}, e[0x15], e[0x16]);
     },
     "side sectors damaged",
     {}},
    {"RelMissingPointer",
     Base::kD64Rel,
     [](Image& i) {
         const std::uint8_t* e = i.entry("RELFILE");
         // Side sector data-block pointers start at 0x10, two bytes each; the sixth is zeroed.
         i.at(e[0x15], e[0x16])[0x10 + 2 * 5] = 0;
         i.at(e[0x15], e[0x16])[0x10 + 2 * 5 + 1] = 0;
     },
     "side sectors damaged",
     {}},
    {"RelPointerIntoBam",
     Base::kD64Rel,
     [](Image& i) {
         const std::uint8_t* e = i.entry("RELFILE");
         // The first data-block pointer is aimed at the 18/0 header.
         i.at(e[0x15], e[0x16])[0x10] = 18;
         i.at(e[0x15], e[0x16])[0x11] = 0;
     },
     "side sectors damaged",
     {}},
    {"RelPointerOffDisk",
     Base::kD64Rel,
     [](Image& i) {
         const std::uint8_t* e = i.entry("RELFILE");
         // Byte 0x12 is the track of the second data-block pointer, set past the disk.
         i.at(e[0x15], e[0x16])[0x12] = 50;
     },
     "side sectors damaged",
     {}},
    // REL files are repaired like the others, their side sectors written for
    // what is left, so that one repair leaves a disk the check finds clean.
    {"RelDataChainCut",
     Base::kD64Rel,
     [](Image& i) { i.link(nth(i, "RELFILE", 40), 0, 0); },
     "bad t/s link (0/0)",
     {"RELFILE"},
     true,
     "bad t/s link (0/0), fixed."},
    {"RelDataChainOffDisk",
     Base::kD64Rel,
     [](Image& i) { i.link(nth(i, "RELFILE", 100), 50, 0); },
     "bad t/s link (50/0)",
     {"RELFILE"},
     true,
     "bad t/s link (50/0), fixed.",
     [](Image& i) {
         // Cut after block 100, blocks 0 to 100 remain: 101.
         EXPECT_EQ(i.chain("RELFILE").size(), 101u);
         EXPECT_EQ(i.entry("RELFILE")[0x1E], 102);  // the data and one side sector
     }},
    {"RelUnclosedCutWithoutRecordLength",
     Base::kD64Rel,
     [](Image& i) {
         // Type 0x04 is REL without the closed bit; the record length is cleared in the entry and
         // the side sector, and the chain ends after its third block.
         std::uint8_t* e = i.entry("RELFILE");
         e[2] = 0x04;
         e[0x17] = 0;
         i.at(e[0x15], e[0x16])[3] = 0;
         i.link(nth(i, "RELFILE", 2), 0, 0);
     },
     "bad t/s link (0/0)",
     {"RELFILE"},
     true,
     "bad t/s link (0/0); Unclosed (SPLAT) file, fixed.",
     [](Image& i) {
         const std::uint8_t* e = i.entry("RELFILE");
         EXPECT_EQ(e[2], 0x84);
         // 3 data blocks and 1 side sector make 4.
         EXPECT_EQ(e[0x17], 254);  // a record per block
         EXPECT_EQ(e[0x1E], 4);
     }},
    {"RelWrongBlockCount",
     Base::kD64Rel,
     [](Image& i) { i.entry("RELFILE")[0x1E] = 100; },
     "wrong block count (100 vs 128)",
     {},
     true,
     "wrong block count (100 vs 128), fixed."},
    {"RelSideChainIntoItsData",
     Base::kD64Rel,
     [](Image& i) {
         // The first side sector links into data block 10 instead of the second side sector.
         const std::uint8_t* e = i.entry("RELFILE");
         const BlockPos p = nth(i, "RELFILE", 10);
         i.link(BlockPos{e[0x15], e[0x16]}, p.track, p.sector);
     },
     "side sectors damaged",
     {},
     true,
     "side sectors damaged, fixed."},
    {"RelSideSectorsWithoutRoom",
     Base::kD64Rel,
     [](Image& i) {
         // One file takes every free block and the REL file's side sectors,
         // and keeps them: the REL file's count no longer matches.
         std::uint8_t* e = i.entry("RELFILE");
         // Both side sectors, the first from the entry and the second from its link.
         const BlockPos side{e[0x15], e[0x16]};
         const BlockPos second{i.at(side.track, side.sector)[0], i.at(side.track, side.sector)[1]};
         std::vector<BlockPos> taken;
         for (int t = 1; t <= 35; ++t) {
             // Sectors per track by zone: 21 up to 17, 19 up to 24, 18 up to 30, 17 to 35; track
             // 18 is skipped.
             const int sectors = t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17;
             for (int s = 0; s < sectors && t != 18; ++s) {
                 const std::uint8_t* bam = i.at(18, 0) + 4 + 4 * (t - 1);
                 const bool free = ((bam[1 + s / 8] >> (s % 8)) & 1) != 0;
                 const BlockPos p{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
                 const bool side_block = (t == side.track && s == side.sector) ||
                                         (t == second.track && s == second.sector);
                 if (free || side_block) {
                     taken.push_back(p);
                 }
             }
         }
         // Every taken block links to the next, the last ending 0/0xFF, and FILL is entered over
         // them with that many blocks.
         for (std::size_t k = 0; k + 1 < taken.size(); ++k) {
             i.link(taken[k], taken[k + 1].track, taken[k + 1].sector);
         }
         i.link(taken.back(), 0, 0xFF);
         e[0x1E] = 99;
         put_entry(i, "FILL", 0x82, taken[0].track, taken[0].sector,
                   static_cast<int>(taken.size()));
     },
     "side sectors damaged",
     {"RELFILE", "FILL"},
     true,
     "side sectors damaged, fixed.",
     [](Image& i) {
         // Removed, then found again by the deleted-file scan: a PRG of its data.
         EXPECT_EQ(i.entry("RELFILE")[2], 0x82);
         // The 126 data blocks of 32000 bytes, without side sectors.
         EXPECT_EQ(i.entry("RELFILE")[0x1E], 126);
     }},
    {"RelScratchedComesBackWhole",
     Base::kD64Rel,
     [](Image& i) {
         // The side sectors are freed here because scratch only follows the data chain from entry
         // bytes 3 and 4.
         std::uint8_t* e = i.entry("RELFILE");
         for (BlockPos p{e[0x15], e[0x16]}; p.track != 0;
              p = BlockPos{i.at(p.track, p.sector)[0], i.at(p.track, p.sector)[1]}) {
             free_in_bam(i, p);
         }
         scratch(i, "RELFILE", false);
     },
     "BAM and \"Blocks free\" count OK",
     {"RELFILE"},
     false,
     "block file \"RELFILE\""},
    // D81 and D71.
    {"D81DirectoryLoop",
     Base::kD81,
     [](Image& i) { i.link(i.directory()[1], 40, 3); },
     "Circular directory",
     {}},
    {"D81Truncated",
     Base::kD81,
     [](Image& i) { i.bytes.resize(500000); },
     "sectors missing",
     {"F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"}},
    {"D71ChainIntoSide2Bam",
     Base::kD71,
     [](Image& i) { i.link(nth(i, "F2", 2), 53, 0); },
     "x-linked with",
     {"F2"}},
    // Partitions of a D81.
    {"PartitionBadStart",
     Base::kD81Partitions,
     [](Image& i) { put_entry(i, "PART", 0x85, 90, 0, 120); },
     "bad start t/s link (90/0)",
     {}},
    {"PartitionZeroSize",
     Base::kD81Partitions,
     [](Image& i) { put_entry(i, "PART", 0x85, 50, 0, 0); },
     "illegal partition size (0 blocks)",
     {}},
    {"PartitionCrossesDirectory",
     Base::kD81Partitions,
     [](Image& i) { put_entry(i, "PART", 0x85, 39, 0, 80); },
     "partition crosses directory",
     {}},
    {"PartitionExceedsDisk",
     Base::kD81Partitions,
     [](Image& i) { put_entry(i, "PART", 0x85, 79, 0, 120); },
     "partition exceeds end-of-disk",
     {}},
    {"PartitionUnclosed",
     Base::kD81Partitions,
     [](Image& i) { put_entry(i, "PART", 0x05, 50, 0, 120); },
     "Unclosed (SPLAT) file",
     {},
     true,
     "Unclosed (SPLAT) file, fixed.",
     [](Image& i) {
         // Checked as the partition it closes to, not walked as a file's chain.
         EXPECT_EQ(i.entry("PART")[2], 0x85);
         EXPECT_EQ(i.entry("PART")[0x1E], 120);
     }},
    {"PartitionCrossLinked",
     Base::kD81Partitions,
     [](Image& i) { put_entry(i, "PART", 0x85, 1, 0, 120); },
     "x-linked with \"F0\"",
     {}},
    // GEOS.
    {"GeosRecordBroken",
     Base::kD64Geos,
     [](Image& i) {
         // Record 0's first block links off the disk.
         i.link(BlockPos{20, 2}, 50, 0);
     },
     "VLIR record 0: bad t/s link (50/0)",
     {}},
    {"GeosRecordCrossLinked",
     Base::kD64Geos,
     [](Image& i) {
         // Record 1's block links into record 0's last block.
         i.link(BlockPos{20, 4}, 20, 3);
     },
     "VLIR record 1: x-linked with \"VLIR\"",
     {}},
    {"GeosBadInfoBlock",
     Base::kD64Geos,
     [](Image& i) { i.entry("VLIR")[0x15] = 40; },
     "bad info block",
     {}},
    {"GeosIntoBorderSector",
     Base::kD64Geos,
     [](Image& i) { i.link(nth(i, "F1", 1), 19, 0); },
     "x-linked with \"directory\"",
     {"F1"}},
};

// Tests are named after their rows, such as Rows/CrossLinked, the slash SetUp replaces for the
// directory name.
INSTANTIATE_TEST_SUITE_P(Rows, CheckDiskDamage, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<DamageRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vellum::ops
