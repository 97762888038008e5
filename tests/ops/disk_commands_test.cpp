// The commands on D64 images made by cc1541: deletes with and without the
// wipe and Shift-F8, checked with cc1541 and cbmconvert; and the bad-input
// table of damaged or changed images and host entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/container_type.h"
#include "formats/image_file.h"
#include "loader/option_index.h"
#include "ops/file_commands.h"
#include "platform/key_codes.h"
#include "tests/formats/interop_tools.h"
#include "tests/ui/ui_fixture.h"

namespace {

using namespace vellum;
using formats::test::quote;
using formats::test::read_host_file;
using formats::test::run;
using formats::test::write_host_file;
namespace fs = std::filesystem;
namespace pk = platform;

// Joins each trimmed screen row with a newline, so a message can be searched for over the whole
// screen.
std::string whole_screen(ui::test::UiHarness& h) {
    std::string s;
    for (int row = 0; row < h.scr().rows(); ++row)
        s += h.trimmed(row) + "\n";
    return s;
}

// A directory sector holds 8 entries, so ten files need two sectors, and file8 and file9 fall in
// the second.
constexpr int kFiles = 10;  // two directory sectors

class DiskCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // GTEST_SKIP in SetUp leaves the test body unrun. The directory name carries the process
        // ID and test name, so separate runs do not share files.
        for (const char* tool : {"cc1541", "cbmconvert"}) {
            if (!formats::test::have_tool(tool))
                GTEST_SKIP() << tool << " is not installed";
        }
        dir_ = fs::temp_directory_path() /
               ("vellum_ops_disk_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::string args;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "f" + std::to_string(i);
            // Program i has 200 + 150 i pattern bytes seeded with i + 3; file9, for example, has
            // 1550. Its first two bytes are then set to the load address 0x0801.
            auto bytes = formats::test::pattern_bytes(200 + 150 * static_cast<std::size_t>(i),
                                                      static_cast<std::uint32_t>(i + 3));
            bytes[0] = 0x01;
            bytes[1] = 0x08;
            write_host_file(dir_ / (name + ".bin"), bytes);
            // programs_ is keyed by the name given with -f, which is how cbmconvert names the
            // files it extracts.
            programs_["file" + std::to_string(i)] = bytes;
            args += " -f file" + std::to_string(i) + " -w " + name + ".bin";
        }
        run("cd " + quote(dir_.string()) + " && timeout 20 cc1541 -q -n disk -i id" + args +
            " game.d64");
        // The source files are removed so the directory holds only the image, which the entry
        // count in BadInputTable relies on.
        for (int i = 0; i < kFiles; ++i)
            fs::remove(dir_ / ("f" + std::to_string(i) + ".bin"));
        image_path_ = dir_ / "game.d64";
        ASSERT_TRUE(fs::exists(image_path_));
        list();
    }
    void TearDown() override {
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    // Rebuilds image_ and rows_ from the file as it is now. Listings have one row more than there
    // are files, so file i sits at position i + 1.
    void list() {
        rows_.clear();
        image_ = formats::DiskImage{};
        const formats::Detection d = formats::detect_container(table_, image_path_.c_str());
        formats::prime_image_descriptor(image_, d.value);
        formats::set_image_geometry(image_, image_.type);
        const formats::DirectoryResult listed = formats::read_disk_directory(
            table_, image_path_.c_str(), image_, buffer_, {}, prompter_, rows_);
        ASSERT_EQ(listed.code, formats::DirectoryCode::kDone);
        ASSERT_EQ(rows_.size(), static_cast<std::size_t>(kFiles + 1));
    }

    // Positions in tagged index entries directly, so they must lie within rows_. Each tag raises
    // tagged_count.
    ops::PanelView view(int cursor, std::initializer_list<int> tagged = {}) {
        ops::PanelView v;
        v.container_type = image_.type;
        v.directory = dir_.string();
        v.container_file = "game.d64";
        v.image = &image_;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            ops::OpsEntry e;
            e.position = static_cast<int>(i);
            e.name = std::string(rows_[i].name_view());
            e.shown = e.name;
            e.attributes = rows_[i].attributes;
            e.size = rows_[i].size;
            e.track = rows_[i].track;
            e.sector = rows_[i].sector;
            v.entries.push_back(e);
        }
        for (const int p : tagged) {
            v.entries[static_cast<std::size_t>(p)].tagged = true;
            ++v.tagged_count;
        }
        v.cursor = cursor;
        return v;
    }
    ops::OpsContext context() {
        return ops::OpsContext{
            h_.ui, loader::OptionTable(h_.options), table_, buffer_, prompter_, {}, {}, nullptr};
    }

    // Each call extracts into a new out<N> directory counted by extracts_. Names are cut at their
    // first dot so the keys match programs_.
    std::map<std::string, std::vector<std::uint8_t>> extract() {
        const fs::path into = dir_ / ("out" + std::to_string(++extracts_));
        fs::create_directories(into);
        run("cd " + quote(into.string()) + " && timeout 10 cbmconvert -N -d " +
            quote(image_path_.string()));
        std::map<std::string, std::vector<std::uint8_t>> out;
        for (const auto& entry : fs::directory_iterator(into)) {
            std::string name = entry.path().filename().string();
            name = name.substr(0, name.find('.'));
            out[name] = read_host_file(entry.path());
        }
        return out;
    }
    // The programs but those deleted, as cbmconvert names them.
    std::map<std::string, std::vector<std::uint8_t>> expected_rest(
        std::initializer_list<int> gone) {
        auto rest = programs_;
        for (const int i : gone)
            rest.erase("file" + std::to_string(i));
        return rest;
    }
    // The validator's exit status is echoed and compared as text, and its own output is discarded.
    bool validates() {
        return run("timeout 10 cc1541 -V " + quote(image_path_.string()) +
                   " >/dev/null 2>&1; "
                   "echo $?") == "0\n";
    }

    ui::test::UiHarness h_;
    files::FileTable table_;
    formats::SectorBuffer buffer_;
    formats::test::RecordingPrompter prompter_;
    formats::DiskImage image_;
    std::vector<formats::PanelEntry> rows_;
    fs::path dir_;
    fs::path image_path_;
    int extracts_ = 0;
    std::map<std::string, std::vector<std::uint8_t>> programs_;
};

TEST_F(DiskCommands, DeleteWithAndWithoutWipeKeepsTheRestAndValidates) {
    struct Case {
        const char* what;
        std::vector<std::uint16_t> keys;
        bool wiped;
    };
    // Positions 2, 5 and 9 (file1, file4, file8), visited 9, 5, 2.
    const std::vector<Case> cases = {
        {"plain", {'y'}, false},
        {"wiped", {pk::kKeyTab, ' ', 'y', 'y'}, true},  // the box, then the warning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.wiped) {
            // The plain case has already deleted three files, so the wiped case starts from a
            // fresh image and listing.
            SetUp();
        }
        const auto before = read_host_file(image_path_);
        // Keys are queued before the command runs, and the fake console hands them out as the
        // command asks.
        for (const std::uint16_t k : c.keys)
            h_.console.key(k);
        ops::OpsContext ctx = context();
        // The cursor is on position 1, with positions 2, 5 and 9 tagged.
        ops::delete_files(ctx, view(1, {2, 5, 9}), pk::kKeyF8);
        EXPECT_TRUE(prompter_.messages.empty());
        EXPECT_TRUE(validates());
        EXPECT_EQ(extract(), expected_rest({1, 4, 8}));
        const auto listing = formats::test::cc1541_listing(image_path_);
        ASSERT_EQ(listing.rows.size(), static_cast<std::size_t>(kFiles - 3));
        // The wipe clears the freed blocks; without it their bytes stay.
        const auto after = read_host_file(image_path_);
        // rows_ still holds the listing from before the delete, so it gives file1's first block.
        // Bytes 2 to 255 are compared, leaving out the two link bytes.
        const std::size_t first_block = static_cast<std::size_t>(
            formats::sector_position(image_, rows_[2].track, rows_[2].sector));
        const bool same = std::equal(after.begin() + static_cast<long>(first_block) + 2,
                                     after.begin() + static_cast<long>(first_block) + 256,
                                     before.begin() + static_cast<long>(first_block) + 2);
        EXPECT_EQ(same, !c.wiped);
    }
}

TEST_F(DiskCommands, ShiftF8RemovesEntriesOnlyAndAsksForCheckDisk) {
    const int free_before = formats::test::cc1541_listing(image_path_).blocks_free;
    std::string seen;
    // Keeps a copy of the screen whenever it shows CheckDisk, so the note can be checked after the
    // command returns.
    h_.console.on_wait = [&](ui::test::FakeConsole&) {
        const std::string now = whole_screen(h_);
        if (now.find("CheckDisk") != std::string::npos)
            seen = now;
    };
    // The Ok comes later than the Esc test between entries looks.
    h_.console.key('y');
    h_.console.key(pk::kKeyEnter, 1000);
    ops::OpsContext ctx = context();
    // Position 3 is file2, with nothing tagged.
    ops::delete_files(ctx, view(3), pk::kKeyShiftF8);
    EXPECT_NE(seen.find("Please run CheckDisk after deleting directory entries."),
              std::string::npos)
        << seen;
    const auto listing = formats::test::cc1541_listing(image_path_);
    EXPECT_EQ(listing.rows.size(), static_cast<std::size_t>(kFiles - 1));
    // Blocks free is unchanged: Shift-F8 removes only the directory entry and leaves its blocks
    // allocated.
    EXPECT_EQ(listing.blocks_free, free_before);
    for (const auto& row : listing.rows)
        EXPECT_NE(row.name, "file2");
}

// What each damage does to the image file before the command runs.
enum class Damage { kNone, kEntryGone, kLoop, kLinkOutside, kTruncated };

TEST_F(DiskCommands, BadInputTable) {
    struct Case {
        const char* what;
        Damage damage;
        const char* rename_text;
        const char* attribute_text;
    };
    // The entry renamed and changed lies in the second directory sector.
    const std::vector<Case> cases = {
        {"entry gone since listing", Damage::kEntryGone, "Can't find filename",
         "Can't find this file..."},
        {"directory loop", Damage::kLoop, "Can't find filename", "Can't find this file..."},
        {"link outside the geometry", Damage::kLinkOutside, "Can't find filename",
         "Can't find this file..."},
        {"truncated image", Damage::kTruncated, "Can't find filename", "Can't find this file..."},
    };
    const int target = 9;  // file8: slot 0 of the second directory sector
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh image. image_ and rows_ keep the listing taken before the
        // damage, so the view describes the undamaged disk.
        SetUp();
        auto bytes = read_host_file(image_path_);
        // The second directory sector is found through the link in the first two bytes of track 18
        // sector 1.
        const std::size_t first = static_cast<std::size_t>(formats::sector_position(image_, 18, 1));
        const std::size_t second = static_cast<std::size_t>(
            formats::sector_position(image_, bytes[first], bytes[first + 1]));
        switch (c.damage) {
            case Damage::kEntryGone:
                bytes[second + 2] = 0;  // its slot is free now
                break;
            case Damage::kLoop:
                // The first directory sector now links to itself.
                bytes[first] = 18;
                bytes[first + 1] = 1;
                break;
            case Damage::kLinkOutside:
                // Track 36 lies outside the 35-track geometry.
                bytes[first] = 36;
                break;
            case Damage::kTruncated:
                // The file now ends where the second directory sector would begin.
                bytes.resize(second);
                break;
            case Damage::kNone:
                break;
        }
        write_host_file(image_path_, bytes);
        std::string seen;
        h_.console.on_wait = [&](ui::test::FakeConsole&) {
            const std::string now = whole_screen(h_);
            if (now.find("Attention!") != std::string::npos)
                seen = now;
        };
        // Rename: the field cleared, a new name, Enter; then Ok on the message.
        h_.console.key(pk::kKeyEnd);
        // Sixteen backspaces clear a name of up to 16 characters.
        for (int i = 0; i < 16; ++i)
            h_.console.key(pk::kKeyBackspace);
        h_.console.keys("NEW");
        h_.console.key(pk::kKeyEnter);
        h_.console.key(pk::kKeyEnter);
        ops::OpsContext ctx = context();
        ops::rename_entry(ctx, view(target));
        EXPECT_NE(seen.find(c.rename_text), std::string::npos) << seen;
        // The failed rename wrote nothing: the file still equals the damaged bytes.
        EXPECT_EQ(read_host_file(image_path_), bytes);
        // Attributes: Ok at once, then Ok on the message.
        seen.clear();
        h_.console.key('o');
        h_.console.key(pk::kKeyEnter, 1000);
        ops::change_attributes(ctx, view(target));
        EXPECT_NE(seen.find(c.attribute_text), std::string::npos) << seen;
        EXPECT_EQ(read_host_file(image_path_), bytes);
        // Nothing was written beside the image.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        // Only the image and any extraction directories may remain.
        EXPECT_EQ(names.size(), 1u + static_cast<std::size_t>(extracts_));
    }
}

TEST_F(DiskCommands, HostEntriesChangedSinceListing) {
    // Listed: a file now a directory, a file now a link, a FIFO, a name that
    // is no UTF-8, a leading "-", and one that is gone.
    const fs::path d = dir_ / "host";
    fs::create_directories(d);
    fs::create_directories(d / "became_dir");
    std::ofstream(d / "became_dir" / "inner") << "inner";
    std::ofstream(d / "outside") << "outside";
    ::symlink((d / "outside").c_str(), (d / "became_link").c_str());
    ::mkfifo((d / "fifo").c_str(), 0644);
    std::ofstream(d / "\xff\xfe name") << "x";
    std::ofstream(d / "-rf") << "x";
    struct Row {
        std::string name;
        std::uint8_t attributes;
        bool gone_after;
        bool message;
    };
    const std::vector<Row> rows = {
        {"..", 0x10, false, false},
        {"became_dir", 0x20, false, true},   // listed as a file: refused
        {"became_link", 0x20, true, false},  // the link goes, its target stays
        {"fifo", 0x04, true, false},         // removed, never opened
        {"\xff\xfe name", 0x20, true, false},
        {"-rf", 0x20, true, false},
        {"missing", 0x20, true, true},
    };
    ops::PanelView v;
    v.directory = d.string();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ops::OpsEntry e;
        e.position = static_cast<int>(i);
        e.name = rows[i].name;
        e.shown = rows[i].name;
        e.attributes = rows[i].attributes;
        // Row 0, "..", is left untagged; the other six rows are tagged.
        e.tagged = i != 0;
        v.tagged_count += i != 0 ? 1 : 0;
        v.entries.push_back(e);
    }
    // Counts the waits during which the failure message is on screen. Two are expected, for
    // became_dir and missing.
    int messages = 0;
    h_.console.on_wait = [&](ui::test::FakeConsole&) {
        if (whole_screen(h_).find("Can't delete this file...") != std::string::npos)
            ++messages;
    };
    // Yes with the wipe on (a FIFO must not be opened), then Ok on each message.
    h_.console.key(pk::kKeyTab);
    h_.console.key(' ');
    h_.console.key('y');
    h_.console.key('y');
    // Each Enter is delayed so it answers the next message, not an earlier prompt.
    h_.console.key(pk::kKeyEnter, 1000);
    h_.console.key(pk::kKeyEnter, 1000);
    ops::OpsContext ctx = context();
    ops::delete_files(ctx, v, pk::kKeyF8);
    EXPECT_EQ(messages, 2);
    for (const Row& r : rows) {
        if (r.name == "..")
            continue;
        // lstat does not follow links, so a remaining link counts as present even if its target is
        // gone.
        struct stat st {};
        EXPECT_EQ(::lstat((d / r.name).c_str(), &st) != 0, r.gone_after) << r.name;
    }
    // inner and outside keep their 5 and 7 bytes: neither the directory's contents nor the link's
    // target was touched.
    EXPECT_EQ(formats::test::read_host_file(d / "became_dir" / "inner").size(), 5u);
    EXPECT_EQ(formats::test::read_host_file(d / "outside").size(), 7u);
}

}  // namespace
