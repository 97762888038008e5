// The panels' state through the settings block's live areas and carried fields.
#include "main/carried_panels.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "formats/container_type.h"
#include "formats/disk_image.h"
#include "panels/layouts.h"

namespace vellum::main {
namespace {

// Builds a settings block through create_block with the name "vellum"; the span has a fixed extent
// of kBlockSize, so the vector must be exactly that long.
std::vector<uint8_t> fresh_block() {
    std::vector<uint8_t> block(loader::kBlockSize);
    loader::create_block(std::span<uint8_t, loader::kBlockSize>(block.data(), block.size()),
                         "vellum");
    return block;
}

// A full round trip in the order the program uses: collect_carried_panels, panels_to_block and
// save_for_shell_exit on the way out, then restore_carried, apply_carried_panels and
// panels_from_block on the way back.
TEST(CarriedPanels, AD81PartitionAndTheViewsSurviveCollectAndApply) {
    panels::PanelSet out;
    panels::Panel& left = out.panels[0];
    left.directory = "/data/disks";
    left.drive = "D:";
    left.container_type = formats::kContainerD81;
    left.container_file = "work.d81";
    // The geometry is set before the partition fields, so they describe a D81; tracks is never set
    // by hand on this side.
    formats::set_image_geometry(left.image, formats::kContainerD81);
    left.image.subdir_stack[0] = {40, 80};
    left.image.partition_depth = 1;
    left.image.directory_track = 50;
    left.image.partition_first_track = 50;
    left.image.partition_last_track = 52;
    left.image.first_directory_sector = 3;
    left.cursor_row = 7;
    left.first_visible = 300;  // above 255: high byte first in the block
    left.last_visible = 318;
    out.panels[1].directory = "/home";
    out.active = 1;
    out.layouts[3].titles.items[0].x = 9;  // an edited layout travels too

    std::vector<uint8_t> block = fresh_block();
    loader::CarriedState carried;
    // The carried fields are collected before the panels go into the block, and
    // save_for_shell_exit then writes them into that same block.
    collect_carried_panels(out, carried);
    panels_to_block(out, block.data());
    loader::MirroredSettings mirrored;
    loader::save_for_shell_exit(block.data(), carried, mirrored);

    loader::CarriedState restored;
    loader::restore_carried(block.data(), restored);
    panels::PanelSet in;
    // The block is passed here as well; the third test puts the container file name only in the
    // block, so the name comes back from it.
    apply_carried_panels(in, restored, block.data());
    panels_from_block(in, block.data());
    const panels::Panel& back = in.panels[0];
    EXPECT_EQ(back.directory, "/data/disks");
    EXPECT_EQ(back.drive, "D:");
    EXPECT_EQ(back.container_type, formats::kContainerD81);
    EXPECT_EQ(back.container_file, "work.d81");
    EXPECT_EQ(back.image.partition_depth, 1);
    EXPECT_EQ(back.image.directory_track, 50);
    EXPECT_EQ(back.image.partition_first_track, 50);
    EXPECT_EQ(back.image.partition_last_track, 52);
    EXPECT_EQ(back.image.first_directory_sector, 3);
    EXPECT_EQ(back.image.subdir_stack[0].directory_track, 40);
    EXPECT_EQ(back.image.subdir_stack[0].length_in_tracks, 80);
    // Nothing set tracks on the way out: the expected 80 comes from the geometry rebuilt from the
    // carried D81 type.
    EXPECT_EQ(back.image.tracks, 80);
    EXPECT_EQ(back.cursor_row, 7);
    EXPECT_EQ(back.first_visible, 300);
    EXPECT_EQ(back.last_visible, 318);
    EXPECT_EQ(in.panels[1].directory, "/home");
    // Panel 1 was never inside a container, so it comes back with type 0, the host directory.
    EXPECT_EQ(in.panels[1].container_type, 0);
    EXPECT_EQ(in.active, 1);
    EXPECT_EQ(in.layouts[3].titles.items[0].x, 9);
}

TEST(CarriedPanels, TapeAndArchivePanelsComeBackInsideWithTheWarningFlag) {
    panels::PanelSet out;
    out.panels[0].directory = "/data";
    out.panels[0].container_type = formats::kContainerT64;
    out.panels[0].container_file = "games.t64";
    out.panels[0].cursor_row = 3;
    out.panels[1].directory = "/data";
    out.panels[1].container_type = formats::kContainerLnx;
    out.panels[1].container_file = "damaged.lnx";
    out.panels[1].archive_warning_shown = true;

    std::vector<uint8_t> block = fresh_block();
    loader::CarriedState carried;
    collect_carried_panels(out, carried);
    panels_to_block(out, block.data());
    loader::MirroredSettings mirrored;
    loader::save_for_shell_exit(block.data(), carried, mirrored);
    // Each panel has its own flag byte, and only panel 1 had shown the warning.
    EXPECT_EQ(block[loader::kArchiveWarningShown[0]], 0);
    EXPECT_EQ(block[loader::kArchiveWarningShown[1]], 1);

    loader::CarriedState restored;
    loader::restore_carried(block.data(), restored);
    panels::PanelSet in;
    apply_carried_panels(in, restored, block.data());
    EXPECT_EQ(in.panels[0].container_type, formats::kContainerT64);
    EXPECT_EQ(in.panels[0].container_file, "games.t64");
    EXPECT_EQ(in.panels[0].cursor_row, 3);
    EXPECT_FALSE(in.panels[0].archive_warning_shown);
    EXPECT_EQ(in.panels[1].container_type, formats::kContainerLnx);
    EXPECT_EQ(in.panels[1].container_file, "damaged.lnx");
    EXPECT_TRUE(in.panels[1].archive_warning_shown);
}

// apply_carried_panels on its own, with hand-made carried fields: a partition lying past the
// image's tracks must not be kept.
TEST(CarriedPanels, DescriptorBytesOutsideTheGeometryLeaveTheImageAtItsTop) {
    std::vector<uint8_t> block = fresh_block();
    loader::put_string(block.data(), loader::kContainerFileName[0], loader::kContainerFileNameSize,
                       "odd.d81");
    loader::CarriedState carried;
    loader::CarriedPanel& c = carried.panels[0];
    c.container_type = formats::kContainerD81;
    c.partition_depth = 3;
    c.directory_track = 200;  // past the 80 tracks
    c.partition_first_track = 200;
    c.partition_last_track = 210;
    panels::PanelSet set;
    apply_carried_panels(set, carried, block.data());
    EXPECT_EQ(set.panels[0].container_type, formats::kContainerD81);
    // Track 200 is beyond the D81's 80 tracks, so depth falls to 0 and the directory track goes
    // back to the top one, 40.
    EXPECT_EQ(set.panels[0].image.partition_depth, 0);
    EXPECT_EQ(set.panels[0].image.directory_track, 40);

    // A kind the panels cannot open, or no file name: the host directory.
    for (const uint8_t type : {uint8_t{0xF3}, uint8_t{formats::kContainerD64}}) {
        // The panel is reset on each pass, so the D81 values above do not leak into it, and the
        // fresh block has an empty container file name.
        c = loader::CarriedPanel{};
        c.container_type = type;
        std::vector<uint8_t> plain = fresh_block();
        panels::PanelSet host;
        apply_carried_panels(host, carried, plain.data());
        // The type is streamed on failure to show which pass broke.
        EXPECT_EQ(host.panels[0].container_type, 0) << int{type};
        EXPECT_TRUE(host.panels[0].container_file.empty());
    }
}

TEST(CarriedPanels, AllZeroLayoutBytesGiveTheBuiltInLayouts) {
    loader::CarriedState carried;
    panels::PanelSet set;
    // The count is cleared first, so a match with the defaults afterwards shows that
    // layouts_from_carried replaced it.
    set.layouts[0].titles.count = 0;
    // carried is default-constructed, and this test relies on its layout bytes being all zero.
    layouts_from_carried(set, carried);
    const panels::LayoutTable& defaults = panels::default_layouts();
    EXPECT_EQ(set.layouts[0].titles.count, defaults[0].titles.count);
    EXPECT_EQ(set.layouts[2].columns.items[1].x, defaults[2].columns.items[1].x);
}

}  // namespace
}  // namespace vellum::main
