// The error-byte and directory editors' writes judged by the installed disk
// tools: images made by cc1541 and cbmconvert, opened through the editors'
// own opener and journal, changed, saved, then listed, validated and
// extracted by the tools. Each test skips when its tool is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "editors/directory_editor_table.h"
#include "editors/editor_target.h"
#include "editors/error_editor_block.h"
#include "files/buffered_file.h"
#include "tests/formats/interop_tools.h"
#include "tests/support/temp_dir.h"

namespace vellum::editors {
namespace {

namespace fm = formats;
namespace ft = formats::test;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fixture for both suites in this file: SetUp skips the whole test unless cc1541 and cbmconvert
// are both found, and every image, source file and extraction lives in the scratch directory held
// by dir_.
class DiskEditorsInterop : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!ft::have_tool("cc1541") || !ft::have_tool("cbmconvert")) {
            GTEST_SKIP() << "cc1541 or cbmconvert missing";
        }
        ASSERT_TRUE(dir_.valid());
    }
    // Every host file the tests create, open or compare is named through this, relative to the
    // scratch directory.
    std::string path(const std::string& name) const { return dir_.path() + "/" + name; }
    // The command runs from the scratch directory and its captured output is returned; the timeout
    // 30 prefix ends a tool that hangs after thirty seconds, so it cannot stall the suite.
    std::string in_dir(const std::string& command) const {
        return ft::run("cd " + ft::quote(dir_.path()) + " && timeout 30 " + command);
    }
    // The command in a new sub-directory `out`.
    std::string in_out(const std::string& command) const {
        // create_directory returns false rather than throwing when out already exists, so a second
        // call in one test is harmless.
        fs::create_directory(path("out"));
        return ft::run("cd " + ft::quote(path("out")) + " && timeout 30 " + command);
    }
    Bytes file(const std::string& name) const { return ft::read_host_file(path(name)); }
    // One file per name, each `step` bytes longer than the one before.
    void put_files(const std::vector<std::string>& names, std::size_t step = 1500) {
        // File i gets 200 + step * i bytes from pattern_bytes seeded with i, so no two files share
        // length or content. With the default step, one, two and three are 200, 1700 and 3200
        // bytes long, and a swapped or cut extraction shows as a mismatch.
        for (std::size_t i = 0; i < names.size(); ++i) {
            ft::write_host_file(path(names[i] + ".prg"),
                                ft::pattern_bytes(200 + step * i, static_cast<std::uint32_t>(i)));
        }
    }
    // Opens the image as the editors do from a DOS panel.
    bool open(EditorTarget& target, const std::string& name, TargetKind kind) {
        TargetRequest request;
        request.kind = kind;
        // With host_panel set, open_editor_target reads the file named by path itself; it returns
        // false when it refuses the file.
        request.host_panel = true;
        request.path = path(name);
        return open_editor_target(request, prompter_, target);
    }

    vellum::testing::TempDir dir_;
    // The file table and descriptor given to each EditorTarget; every target is scoped so it is
    // gone before a tool reads the image.
    files::FileTable files_;
    fm::DiskImage image_;
    ft::RecordingPrompter prompter_;
};

// One image per row: make builds it, data is its size with no error block, and size is its size
// once one error byte per block is appended.
struct ErrorCase {
    const char* name;
    const char* make;  // run in the directory, with one.prg there
    std::uint64_t data;
    std::uint64_t size;
};

TEST_F(DiskEditorsInterop, AppendingTheErrorBlockGivesTheStandardSizes) {
    put_files({"one"});
    // Each size is blocks times 256, then plus one byte per block: 683 blocks give 174848 and
    // 175531, 768 give 196608 and 197376, 1366 give 349696 and 351062, and 3200 give 819200 and
    // 822400.
    const ErrorCase cases[] = {
        {"a.d64", "cc1541 -q -n test -i ab -f one -w one.prg a.d64", 174848, 175531},
        {"b.d64", "cc1541 -q -4 -n test -i ab -f one -w one.prg b.d64", 196608, 197376},
        {"c.d71", "cbmconvert -n -D7 c.d71 one.prg", 349696, 351062},
        {"d.d81", "cbmconvert -n -D8 d.d81 one.prg", 819200, 822400},
    };
    for (const ErrorCase& c : cases) {
        in_dir(c.make);
        ASSERT_EQ(file(c.name).size(), c.data) << c.name;
        fm::DiskImage image;
        EditorTarget target(files_, image);
        ASSERT_TRUE(open(target, c.name, TargetKind::kErrorEditor)) << c.name;
        // Images from both tools come with no error bytes, so the append has something to add.
        ASSERT_FALSE(target.image().error_bytes);
        // The append goes through the target's journal; only save_changes puts it in the host
        // file, which is why the size is read after the save.
        ASSERT_EQ(append_error_block(target.io(), target.image()), 0);
        ASSERT_EQ(target.save_changes(), 0);
        const Bytes bytes = file(c.name);
        ASSERT_EQ(bytes.size(), c.size) << c.name;
        // Every appended byte, from offset data to the end of the file, must be 1.
        EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(c.data), bytes.end(),
                                [](std::uint8_t b) { return b == 1; }))
            << c.name;
    }
}

TEST_F(DiskEditorsInterop, DigitFiveThenRemoveLeavesFilesCbmconvertExtracts) {
    put_files({"one", "two", "three"});
    // e.d64 holds one, two and three in that order.
    in_dir(
        "cc1541 -q -n test -i ab -f one -w one.prg -f two -w two.prg -f three -w three.prg "
        "e.d64");
    {
        // The scope ends the target before the host file is read back, so what is checked is the
        // saved image.
        EditorTarget target(files_, image_);
        ASSERT_TRUE(open(target, "e.d64", TargetKind::kErrorEditor));
        ASSERT_EQ(append_error_block(target.io(), target.image()), 0);
        // The grown image is saved first; setting one byte below is a second change with its own
        // save.
        ASSERT_EQ(target.save_changes(), 0);
        std::uint8_t value = 0;
        // error_value_for_key turns a typed digit into the byte kept in error_map; the check below
        // shows that '5' stores 7.
        ASSERT_TRUE(error_value_for_key('5', value));
        fm::DiskImage& image = target.image();
        // block_index gives 18/0's place in the error map; on a D64 it follows 17 tracks of 21
        // sectors, 357, which is why byte 174848 + 357 is checked.
        image.error_map[static_cast<std::size_t>(fm::block_index(image, 18, 0))] = value;
        ASSERT_EQ(write_error_block(target.io(), image), 0);
        ASSERT_EQ(target.save_changes(), 0);
    }
    Bytes bytes = file("e.d64");
    ASSERT_EQ(bytes.size(), 175531u);
    // 174848 is the offset where the error block starts in a 35-track D64.
    EXPECT_EQ(bytes[174848 + 357], 7);
    // cbmconvert refuses a D64 with error bytes.
    {
        EditorTarget target(files_, image_);
        ASSERT_TRUE(open(target, "e.d64", TargetKind::kErrorEditor));
        // Reopening must find error_bytes set, so the saved block is seen on read.
        ASSERT_TRUE(target.image().error_bytes);
        ASSERT_EQ(remove_error_block(target.io(), target.image()), 0);
        ASSERT_EQ(target.save_changes(), 0);
    }
    // Back to the bare 683-block size.
    ASSERT_EQ(file("e.d64").size(), 174848u);
    // cbmconvert extracts the image's files into out, where each is compared byte for byte with
    // its source.
    in_out("cbmconvert -N -d ../e.d64");
    for (const char* name : {"one", "two", "three"}) {
        EXPECT_EQ(file(std::string("out/") + name + ".prg"), file(std::string(name) + ".prg"))
            << name;
    }
}

// The rows of a table by name (PETSCII up to the padding), "" for empty rows.
std::vector<std::string> row_names(const std::vector<DirectoryRow>& rows) {
    std::vector<std::string> out;
    for (const DirectoryRow& row : rows) {
        std::string name;
        if (!row_empty(row)) {
            // A name ends at the first kNamePad byte or after kNameLength bytes; bytes are copied
            // unchanged, so a PETSCII upper-case name reads as ASCII upper case, such as "BETA".
            for (std::size_t i = 0; i < fm::dir_entry::kNameLength; ++i) {
                const std::uint8_t c = row[fm::dir_entry::kName + i];
                if (c == fm::dir_entry::kNamePad) {
                    break;
                }
                name.push_back(static_cast<char>(c));
            }
        }
        out.push_back(name);
    }
    return out;
}

int row_of(const std::vector<DirectoryRow>& rows, const std::string& name) {
    // Index of the first row with that name; when none has it, the result equals rows.size().
    const auto names = row_names(rows);
    return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
}

// Selects exactly one row; index must be a valid row number.
std::vector<bool> only(std::size_t size, int index) {
    std::vector<bool> selected(size, false);
    selected[static_cast<std::size_t>(index)] = true;
    return selected;
}

// The names cbmconvert reports, in its order.
std::vector<std::string> extracted_order(const std::string& listing) {
    std::vector<std::string> names;
    // Each match of a backtick-quoted name followed by a comma, a lower-case type and `': adds the
    // name, so the result keeps the listing's order.
    const std::regex entry("`([^`']*),[a-z]+':");
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), entry);
         it != std::sregex_iterator(); ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

// what names the instantiated test; delete_row adds the deletion of GAMMA to the other edits.
struct DirectoryEdit {
    const char* what;
    bool delete_row;
};

class DirectoryEditInterop : public DiskEditorsInterop,
                             public ::testing::WithParamInterface<DirectoryEdit> {};

// From alpha, beta, gamma and delta: DELTA moves to the top, BETA is renamed and retyped, a
// separator is inserted at row 2 and in one variant GAMMA is deleted, then cbmconvert and cc1541
// judge the saved image.
TEST_P(DirectoryEditInterop, MoveRenameRetypeSeparatorSave) {
    const DirectoryEdit& edit = GetParam();
    put_files({"alpha", "beta", "gamma", "delta"});
    in_dir(
        "cc1541 -q -n test -i ab -f alpha -w alpha.prg -f beta -w beta.prg -f gamma -w "
        "gamma.prg -f delta -w delta.prg f.d64");
    {
        EditorTarget target(files_, image_);
        ASSERT_TRUE(open(target, "f.d64", TargetKind::kDirectoryEditor));
        fm::SectorBuffer buffer;
        // The BAM has to load before the table is loaded and saved.
        ASSERT_TRUE(load_target_bam(target, buffer, fm::DiskOptions{}, prompter_));
        DirectoryTable table;
        ASSERT_EQ(load_directory_table(target.io(), target.image(), table), DirectoryLoad::kLoaded);
        auto& rows = table.rows;
        std::vector<bool> selected = only(rows.size(), row_of(rows, "DELTA"));
        // Moving the one DELTA row to position 0 gives DELTA, ALPHA, BETA, GAMMA.
        ASSERT_TRUE(move_rows(rows, selected, 0));
        DirectoryRow& beta = rows[static_cast<std::size_t>(row_of(rows, "BETA"))];
        // "BETA" -> "BETX"; then the type becomes SEQ.
        type_name_character(beta, 3, typed_to_petscii('x'));
        bool defaulted = false;
        ASSERT_TRUE(type_type_key(beta, 'S', defaulted));
        // Inserting at 2 gives DELTA, ALPHA, separator, BETX, GAMMA, the order the listing must
        // show.
        ASSERT_TRUE(insert_rows(rows, 2, {separator_row(target.image(), builtin_separator(0))}));
        if (edit.delete_row) {
            delete_rows(rows, only(rows.size(), row_of(rows, "GAMMA")));
        }
        ASSERT_EQ(save_directory_table(target.io(), target.image(), fm::DiskOptions{}, table,
                                       kChangedEntries),
                  0);
        ASSERT_EQ(target.save_changes(), 0);
    }
    const std::string listing = in_out("cbmconvert -v2 -N -d ../f.d64");
    // cbmconvert shows the names in lower case.
    std::vector<std::string> expected = {"delta", "alpha", "----------------", "betx"};
    if (!edit.delete_row) {
        expected.push_back("gamma");
    }
    EXPECT_EQ(extracted_order(listing), expected) << listing;
    // The listing must hold cbmconvert's "invalid block count" text in both variants.
    EXPECT_NE(listing.find("invalid block count"), std::string::npos) << listing;
    EXPECT_EQ(file("out/delta.prg"), file("delta.prg"));
    EXPECT_EQ(file("out/alpha.prg"), file("alpha.prg"));
    // The retyped file comes out as .seq with beta's bytes: only the directory entry changed.
    EXPECT_EQ(file("out/betx.seq"), file("beta.prg")) << listing;
    if (!edit.delete_row) {
        EXPECT_EQ(file("out/gamma.prg"), file("gamma.prg"));
    }
    // cc1541 checks the image, and echo adds its exit code to the captured text.
    const std::string check = in_dir("cc1541 -m -V f.d64; echo rc=$?");
    if (edit.delete_row) {
        // With GAMMA deleted the check must not end with rc=0; with GAMMA kept it must.
        EXPECT_EQ(check.find("rc=0"), std::string::npos) << check;
    } else {
        EXPECT_NE(check.find("rc=0"), std::string::npos) << check;
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, DirectoryEditInterop,
                         ::testing::Values(DirectoryEdit{"kept", false},
                                           DirectoryEdit{"deleted", true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DiskEditorsInterop, NineEntriesOverThreeSectorsSaveIntoTwo) {
    std::vector<std::string> names;
    std::string command = "cc1541 -q -n test -i ab";
    // Twenty files f0 to f19, each 100 bytes longer than the one before.
    for (int i = 0; i < 20; ++i) {
        names.push_back("f" + std::to_string(i));
        command += " -f " + names.back() + " -w " + names.back() + ".prg";
    }
    put_files(names, 100);
    in_dir(command + " g.d64");
    {
        EditorTarget target(files_, image_);
        ASSERT_TRUE(open(target, "g.d64", TargetKind::kDirectoryEditor));
        fm::SectorBuffer buffer;
        ASSERT_TRUE(load_target_bam(target, buffer, fm::DiskOptions{}, prompter_));
        DirectoryTable table;
        ASSERT_EQ(load_directory_table(target.io(), target.image(), table), DirectoryLoad::kLoaded);
        // At eight entries per sector, twenty files take 8 + 8 + 4 entries over three sectors.
        ASSERT_EQ(table.chain.size(), 3u);
        // Keep three entries of each sector: nine in use over three sectors.
        std::vector<bool> drop(table.rows.size(), false);
        // Slots 0 to 2 of each sector are kept: rows 0-2, 8-10 and 16-18, with row 19 of the third
        // sector's four dropped; the bound 24 is three sectors of eight.
        for (std::size_t i = 0; i < 24; ++i) {
            drop[i] = !row_empty(table.rows[i]) && i % 8 >= 3;
        }
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            if (drop[i]) {
                table.rows[i] = DirectoryRow{};
            }
        }
        ASSERT_EQ(rows_in_use(table.rows), 9);
        // Taken before the save because the save rewrites table.chain.
        const fm::BlockPos third = table.chain[2];
        ASSERT_EQ(save_directory_table(target.io(), target.image(), fm::DiskOptions{}, table,
                                       kChangedEntries),
                  0);
        ASSERT_EQ(target.save_changes(), 0);
        // Nine entries need two sectors, so the save shortens the chain and the third sector
        // leaves it.
        EXPECT_EQ(table.chain.size(), 2u);
        EXPECT_EQ(std::find(table.chain.begin(), table.chain.end(), third), table.chain.end());
        // The BAM is read back into a copy, so the check sees what was written rather than the
        // target's own descriptor.
        fm::DiskImage reread = target.image();
        fm::read_bam(target.io(), reread, fm::DiskOptions{});
        // The dropped directory sector must be free in the saved BAM.
        EXPECT_EQ(fm::is_block_free(reread, third.track, third.sector), 1);
    }
    const std::string listing = in_out("cbmconvert -v2 -N -d ../g.d64");
    const std::vector<std::string> kept = extracted_order(listing);
    // Exactly the nine kept names come out, each with its source's bytes.
    ASSERT_EQ(kept.size(), 9u) << listing;
    for (const std::string& name : kept) {
        EXPECT_EQ(file("out/" + name + ".prg"), file(name + ".prg")) << name;
    }
}

}  // namespace
}  // namespace vellum::editors
