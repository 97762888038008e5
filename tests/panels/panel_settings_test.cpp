// Panel setup's change rule and Restore Defaults, the filter's "in force"
// rule, and the facts drive information shows.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <fstream>
#include <sstream>
#include <string>

#include "formats/container_type.h"
#include "formats/disk_image.h"
#include "loader/settings_block.h"
#include "panels/drive_information.h"
#include "panels/filter_dialog.h"
#include "panels/panel_setup_dialog.h"
#include "tests/panels/panel_fixture.h"

namespace vellum::panels {
namespace {

using loader::Option;

// Setup values over the built-in option bytes. Every other field is left as PanelSetupValues
// constructs it.
PanelSetupValues default_values() {
    PanelSetupValues v;
    v.options = loader::option_defaults();
    return v;
}

// Each case flips one option on one side. It then checks which follow-up flag panel_setup_changes
// gives for the left panel (0) and the right panel (1): a re-read, a new layout, a redraw, or
// nothing.
TEST(PanelSetupChanges, EachKindOfOptionAsksForItsOwnFollowUp) {
    struct Case {
        Option option;
        int side;
        unsigned left;
        unsigned right;
    };
    const Case cases[] = {
        {Option::ShowHidden, 0, kSetupReadPanel, 0},
        {Option::ShowHidden, 1, 0, kSetupReadPanel},
        {Option::ShowImages, 0, kSetupReadPanel, 0},
        {Option::ShowAllFiles, 1, 0, kSetupReadPanel},
        {Option::FileFilterOn, 0, kSetupReadPanel, 0},
        {Option::LongNameOnly, 1, 0, kSetupReadPanel},
        {Option::FileInfoLine, 0, kSetupLayOut, 0},
        {Option::DiskFreeLine, 1, 0, kSetupLayOut},
        {Option::ScrollBar, 0, kSetupRedraw, 0},
        // Tagging and the start-up choice change nothing on the screen.
        {Option::IncludeDirsInTag, 0, 0, 0},
        {Option::PanelVisibleOnStart, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const PanelSetupValues before = default_values();
        PanelSetupValues after = before;
        // table() gives a view onto after's option bytes, so writing through this reference
        // changes after and leaves before alone.
        uint8_t& byte = after.table().at(c.option, c.side);
        // Any nonzero value becomes 0 and 0 becomes 1, so the byte always differs from its
        // default.
        byte = byte != 0 ? 0 : 1;
        EXPECT_EQ(panel_setup_changes(before, after, 0), c.left)
            << "option " << static_cast<int>(c.option) << " side " << c.side;
        // Only the side whose byte changed may report a follow-up; the other side must give 0.
        EXPECT_EQ(panel_setup_changes(before, after, 1), c.right)
            << "option " << static_cast<int>(c.option) << " side " << c.side;
    }
}

TEST(PanelSetupChanges, AFilterStringChangeReadsOnlyItsPanel) {
    const PanelSetupValues before = default_values();
    PanelSetupValues after = before;
    // Each panel has its own directory filter, so changing slot 1 concerns only the right panel.
    after.directory_filters[1] = "g*";
    EXPECT_EQ(panel_setup_changes(before, after, 0), 0u);
    EXPECT_EQ(panel_setup_changes(before, after, 1), kSetupReadPanel);
}

TEST(RestorePanelDefaults, BothPanelsBackToTheBuiltInValuesAndFiltersEmptied) {
    PanelSetupValues v = default_values();
    // t writes into v's bytes, not a copy. After restore_panel_defaults this same view reads the
    // restored values.
    loader::OptionTable t = v.table();
    for (int side = 0; side < 2; ++side) {
        t.at(Option::ShowHidden, side) = 0;
        t.at(Option::IncludeSepsInTag, side) = 0;
        t.at(Option::ShowImages, side) = 0;
        t.at(Option::FileFilterOn, side) = 1;
        t.at(Option::SortOrder, side) = 3;
        t.at(Option::ScrollBar, side) = 0;
    }
    // CursorDownOnInsert has one byte for both panels, yet Restore Defaults still resets it.
    t[Option::CursorDownOnInsert] = 0;
    // An option of no panel stays as the user set it.
    t[Option::ConfirmOnExit] = 0;
    v.file_filters = {"*.d64", "*.t64"};
    v.directory_filters = {"a*", "b*"};
    restore_panel_defaults(v);
    // These are fresh default bytes, to compare against what the restore left in v.
    std::array<std::uint8_t, loader::kOptionTableSize> defaults = loader::option_defaults();
    const loader::OptionTable d(defaults);
    for (int side = 0; side < 2; ++side) {
        for (Option o : {Option::ShowHidden, Option::IncludeSepsInTag, Option::ShowImages,
                         Option::FileFilterOn, Option::SortOrder, Option::ScrollBar}) {
            EXPECT_EQ(t.at(o, side), d.at(o, side))
                << "option " << static_cast<int>(o) << " side " << side;
        }
    }
    EXPECT_EQ(t[Option::CursorDownOnInsert], d[Option::CursorDownOnInsert]);
    EXPECT_EQ(t[Option::ConfirmOnExit], 0);
    // Both filter pairs go back to empty strings.
    EXPECT_EQ(v.file_filters, (std::array<std::string, 2>{}));
    EXPECT_EQ(v.directory_filters, (std::array<std::string, 2>{}));
}

// In these cases a filter counts as in force only on a panel outside a container, where a
// switched-on filter has a non-empty pattern. A pattern whose switch is off counts for nothing.
TEST(FilterInForce, SwitchOnAndPatternOnAHostPanel) {
    struct Case {
        std::uint8_t container;
        const char* file;
        std::uint8_t file_on;
        const char* directory;
        std::uint8_t directory_on;
        bool expected;
    };
    const Case cases[] = {
        {formats::kContainerNone, "*.d64", 1, "", 0, true},
        {formats::kContainerNone, "", 1, "", 0, false},       // nothing to match
        {formats::kContainerNone, "*.d64", 0, "", 0, false},  // switched off
        {formats::kContainerNone, "", 0, "g*", 1, true},
        {formats::kContainerNone, "", 1, "g*", 0, false},
        {formats::kContainerD64, "*.d64", 1, "g*", 1, false},  // containers are never filtered
    };
    for (const Case& c : cases) {
        test::EnvFixture fx;
        Panel& p = fx.left();
        p.container_type = c.container;
        if (c.container != formats::kContainerNone) {
            // A container panel also gets a container file name, as an opened image would have.
            p.container_file = "x.d64";
        }
        FilterValues v;
        v.file_filter = c.file;
        v.file_on = c.file_on;
        v.directory_filter = c.directory;
        v.directory_on = c.directory_on;
        // This writes the patterns into the panel and the switches into side 0 of the option
        // table.
        apply_filter_values(v, p, fx.options, 0);
        EXPECT_EQ(filter_in_force(p, fx.options, 0), c.expected) << c.file << " " << c.directory;
        // The right panel's switches are its own.
        EXPECT_EQ(fx.options.at(Option::FileFilterOn, 1), 0);
        // Reading the values back gives what was applied, so the two functions round-trip.
        EXPECT_EQ(filter_values(p, fx.options, 0), v);
    }
}

TEST(FilterValues, PatternsAreCutToTheirRoom) {
    test::EnvFixture fx;
    FilterValues v;
    v.file_filter = std::string(30, 'f');
    v.directory_filter = std::string(25, 'd');
    apply_filter_values(v, fx.left(), fx.options, 0);
    // Both patterns are longer than the room, so each ends exactly kFilterSize long.
    EXPECT_EQ(fx.left().file_filter.size(), static_cast<std::size_t>(kFilterSize));
    EXPECT_EQ(fx.left().directory_filter.size(), static_cast<std::size_t>(kFilterSize));
}

// Lines in the /proc/self/mountinfo layout: id, parent, major:minor, root, mount point, options,
// optional tags, "-", type, source and super options. \040 is an escaped space. /data is mounted
// twice and the later line lies on top. 35 is a bind mount of device 8:1. The last line has too
// few fields.
constexpr const char* kMountInfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:21 / /proc rw,nosuid - proc proc rw\n"
    "30 22 0:30 / /tmp rw,nosuid shared:5 master:2 - tmpfs tmpfs rw,size=100k\n"
    "31 22 8:2 / /home rw - ext4 /dev/sda2 rw\n"
    "32 22 8:3 / /mnt/with\\040space rw - vfat /dev/sdb1 rw\n"
    "33 22 8:4 / /data rw - xfs /dev/sdc1 rw\n"
    "34 22 8:5 / /data rw - btrfs /dev/sdd1 rw\n"
    "35 31 8:1 /srv /home/u/bound rw - ext4 /dev/sda1 rw\n"
    "broken line\n";

TEST(MountForPath, TheMountHoldingThePath) {
    struct Case {
        const char* path;
        unsigned major;
        unsigned minor;
        const char* mount_point;
        const char* type;
        const char* device;
    };
    const Case cases[] = {
        {"/tmp/ve-1/w", 0, 30, "/tmp", "tmpfs", "tmpfs"},
        {"/tmp", 0, 30, "/tmp", "tmpfs", "tmpfs"},
        {"/tmpfoo/x", 8, 1, "/", "ext4", "/dev/sda1"},  // a name that only begins alike
        {"/home/u", 8, 2, "/home", "ext4", "/dev/sda2"},
        {"/mnt/with space/a", 8, 3, "/mnt/with space", "vfat", "/dev/sdb1"},
        {"/data/x", 8, 5, "/data", "btrfs", "/dev/sdd1"},  // the mount on top
        {"/home/u/bound/y", 8, 1, "/home/u/bound", "ext4", "/dev/sda1"},
        // A device no mount line names: the longest mount point still tells.
        {"/home/u/z", 9, 9, "/home", "ext4", "/dev/sda2"},
    };
    for (const Case& c : cases) {
        MountFacts facts;
        ASSERT_TRUE(mount_for_path(kMountInfo, c.path, c.major, c.minor, facts)) << c.path;
        EXPECT_EQ(facts.mount_point, c.mount_point) << c.path;
        EXPECT_EQ(facts.fs_type, c.type) << c.path;
        EXPECT_EQ(facts.device, c.device) << c.path;
    }
    MountFacts none;
    // An empty table holds no mount for anything.
    EXPECT_FALSE(mount_for_path("", "/x", 8, 1, none));
    // A table without "/" has no mount that holds "/b", so the lookup fails.
    EXPECT_FALSE(mount_for_path("22 1 8:1 / /a rw - ext4 /dev/sda1 rw\n", "/b", 8, 1, none));
}

// The longest mount point of /proc/self/mounts holding `path`: its type.
std::string mounts_type_of(const std::string& path) {
    // Each line of /proc/self/mounts starts with device, mount point and type, separated by
    // spaces.
    std::ifstream in("/proc/self/mounts");
    std::string line, best, type;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string device, point, kind;
        words >> device >> point >> kind;
        // The "/" suffix keeps "/tmp" from holding "/tmpfoo". The root holds every path.
        const bool holds = point == "/" || path == point || path.rfind(point + "/", 0) == 0;
        // With ">=", a later line for the same mount point replaces an earlier one, so the mount
        // on top wins.
        if (holds && point.size() >= best.size()) {
            best = point;
            type = kind;
        }
    }
    return type;
}

TEST(HostDriveFacts, AsStatvfsAndTheMountTableSayForADirectory) {
    test::ScratchDir dir;
    char real[4096];
    ASSERT_NE(::realpath(dir.path().c_str(), real), nullptr);
    HostDriveFacts facts;
    ASSERT_EQ(host_drive_facts(real, facts), 0);
    struct statvfs vfs {};
    ASSERT_EQ(::statvfs(real, &vfs), 0);
    // The statvfs block count is in f_frsize units. The code falls back to f_bsize when the
    // fragment size reads 0.
    const std::uint64_t unit = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
    EXPECT_EQ(facts.total_bytes, static_cast<std::uint64_t>(vfs.f_blocks) * unit);
    EXPECT_EQ(facts.inodes_total, static_cast<std::uint64_t>(vfs.f_files));
    // Free and used space are checked only against the total, not against exact figures.
    EXPECT_LE(facts.free_bytes, facts.total_bytes);
    EXPECT_LE(facts.used_bytes, facts.total_bytes);
    EXPECT_EQ(facts.mount.fs_type, mounts_type_of(real));
    EXPECT_FALSE(facts.mount.mount_point.empty());
    // A path that does not exist gives a nonzero result.
    EXPECT_NE(host_drive_facts(std::string(real) + "/missing", facts), 0);
}

std::string value_of(const std::vector<InfoLine>& lines, const std::string& label) {
    for (const InfoLine& l : lines) {
        if (l.label == label) {
            return l.value;
        }
    }
    // A marker that names the missing label, so the failure message shows which line was absent.
    return "(no " + label + ")";
}

TEST(HostDriveLines, SpacesAndInodesAsNumbers) {
    Panel panel;
    panel.directory = "/home/u";
    panel.drive = "D:";
    HostDriveFacts facts;
    facts.mount = {"/home", "ext4", "/dev/sda2"};
    facts.total_bytes = 2048;
    facts.used_bytes = 1024;
    facts.free_bytes = 1000;
    facts.inodes_total = 1500;
    facts.inodes_free = 1200;
    const std::vector<InfoLine> lines = host_drive_lines(panel, facts);
    EXPECT_EQ(value_of(lines, "Drive:"), "D:");
    EXPECT_EQ(value_of(lines, "File system:"), "ext4");
    EXPECT_EQ(value_of(lines, "Device:"), "/dev/sda2");
    // 2048 bytes is shown with a thousands separator, and 2048 / 1024 gives "2.0 KiB". The 1000
    // free bytes, below 1024, get no unit.
    EXPECT_EQ(value_of(lines, "Total space:"), "2,048 bytes (2.0 KiB)");
    EXPECT_EQ(value_of(lines, "Free space:"), "1,000 bytes");
    // Used inodes are the total less the free ones: 1500 - 1200 = 300.
    EXPECT_EQ(value_of(lines, "Inodes:"), "300 used, 1,200 free of 1,500");
    facts.inodes_total = 0;
    // A total of 0 inodes gets words instead of numbers.
    EXPECT_EQ(value_of(host_drive_lines(panel, facts), "Inodes:"),
              "not counted by this file system");
}

TEST(ContainerLines, DiskImageGeometryLabelAndSpace) {
    Panel panel;
    panel.directory = "/w";
    panel.container_file = "game.d64";
    panel.container_type = formats::kContainerD64;
    // The geometry set here gives the 35 tracks, one side and 683 blocks checked below.
    formats::set_image_geometry(panel.image, formats::kContainerD64);
    panel.image.error_bytes = true;
    // Name padded with shifted spaces, ",", identifier, shifted space, DOS type.
    panel.label = std::string("GAMES") + std::string(11, '\xA0') + ",ID\xA0" + "2A";
    // 661 of the image's 683 blocks are free.
    panel.free_count = 661;
    for (const char* name : {"..", "ALPHA", "BETA", "GAMMA"}) {
        PanelEntry e;
        formats::set_field(e.name, name);
        panel.entries.push_back(e);
        // host_names is kept the same length as entries.
        panel.host_names.emplace_back();
    }
    formats::C64NameOptions names;
    const std::vector<InfoLine> lines = container_lines(panel, names);
    EXPECT_EQ(value_of(lines, "Kind:"), "D64 disk image");
    EXPECT_EQ(value_of(lines, "Geometry:"), "35 tracks, 1 side");
    EXPECT_EQ(value_of(lines, "Error bytes:"), "present");
    EXPECT_EQ(value_of(lines, "DOS type:"), "\"2A\"");
    EXPECT_EQ(value_of(lines, "Label:"), "\"GAMES\"");
    EXPECT_EQ(value_of(lines, "ID:"), "\"ID\"");
    EXPECT_EQ(value_of(lines, "Blocks free:"), "661 of 683 in the image");
    // The ".." entry is not counted, so four entries make 3 used. 3 used plus 141 free gives 144
    // slots for this image kind.
    EXPECT_EQ(value_of(lines, "Directory:"), "3 entries used, 141 free");
}

TEST(ContainerLines, TapeImageSlots) {
    Panel panel;
    panel.directory = "/w";
    panel.container_file = "t.t64";
    panel.container_type = formats::kContainerT64;
    panel.label = "TAPE";
    // On a tape image free_count is shown as free directory slots.
    panel.free_count = 29;
    for (const char* name : {"..", "ONE"}) {
        PanelEntry e;
        formats::set_field(e.name, name);
        panel.entries.push_back(e);
        panel.host_names.emplace_back();
    }
    const std::vector<InfoLine> lines = container_lines(panel, formats::C64NameOptions{});
    EXPECT_EQ(value_of(lines, "Kind:"), "T64 tape image");
    // One used entry takes the singular "entry", and ".." is again left out.
    EXPECT_EQ(value_of(lines, "Directory:"), "1 entry used, 29 free");
    // A tape image has no geometry line at all.
    EXPECT_EQ(value_of(lines, "Geometry:"), "(no Geometry:)");
}

}  // namespace
}  // namespace vellum::panels
