// The BAM and sector editors driven by keys on a fake console, over images
// whose writes fail on purpose.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../formats/disk_fixture.h"
#include "editor_ui_fixture.h"
#include "editors/bam_editor.h"
#include "editors/sector_editor.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/image_journal.h"
#include "platform/key_codes.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::editors {
namespace {

namespace pk = platform;
using formats::FailingImage;
using formats::FailMode;

using Harness = test::UiHarness;

// A blank D64 from DiskBuilder; bytes() is what the fake I/O starts from and is compared with
// after a run.
struct Disk {
    Disk() : builder(formats::kContainerD64) {}
    formats::test::DiskBuilder builder;
    const std::vector<std::uint8_t>& bytes() { return builder.bytes(); }
};

// Runs the BAM editor on the image from 18/0 with the keys queued.
int run_bam(Harness& h, formats::ImageIo& io, formats::DiskImage& image, bool view = false) {
    files::FileTable table;
    EditorTarget target(table, image);
    target.attach(io, "test.d64", view);
    formats::QuietPrompter prompter;
    // The descriptor's BAM is filled from the image before the editor starts; tests then read
    // image to see what the editor left in memory.
    formats::read_bam(target.io(), image, formats::DiskOptions{});
    BamEditorRequest request{target, formats::DiskOptions{}, prompter};
    request.start_track = 18;
    // bam_editor returns 1 when a save went through and 0 otherwise, as the tests below expect.
    return bam_editor(h.ui, request);
}

// The text each failed write must put on screen.
const std::string kWriteFailed = "Can't write to the image file!";

TEST(BamEditorUi, AFailedSaveSaysSoLeavesTheImageAndKeepsTheEditsUntilNo) {
    Harness h;
    Disk disk;
    // With kFromThen the save answered Yes fails, and io.bytes() must still equal the blank disk
    // afterwards.
    FailingImage io(disk.bytes(), 1, FailMode::kFromThen);
    formats::DiskImage image = disk.builder.image();
    // Space then toggles the block under the cursor.
    h.console.key(pk::kKeyRight);  // 19/0
    h.console.key(pk::kKeySpace);
    h.console.key(pk::kKeyEsc);
    h.console.key(pk::kKeyEnter);  // Yes
    h.console.key(pk::kKeyEnter);  // the message
    h.console.key(pk::kKeyEsc);    // asked again: the edit is still there
    h.console.key('N');
    // 0: nothing was saved.
    EXPECT_EQ(run_bam(h, io, image), 0);
    EXPECT_TRUE(h.console.saw(kWriteFailed));
    EXPECT_TRUE(h.console.saw("test.d64"));
    EXPECT_EQ(io.bytes(), disk.bytes());
    // No drops the edit, so the in-memory map is back to the free 19/0 that was read.
    EXPECT_EQ(formats::is_block_free(image, 19, 0), 1);  // No: the map as read
}

TEST(BamEditorUi, AWriteThatFailsOnceSucceedsOnTheNextTry) {
    // Both modes fail the first save; the second F10 and Yes must then succeed.
    for (const FailMode mode : {FailMode::kOnce, FailMode::kSilent}) {
        Harness h;
        Disk disk;
        FailingImage io(disk.bytes(), 1, mode);
        formats::DiskImage image = disk.builder.image();
        h.console.key(pk::kKeyRight);
        h.console.key(pk::kKeySpace);
        // F10 and Yes save, Enter clears the failure message, then F10 and Yes save again.
        h.console.key(pk::kKeyF10);
        h.console.key(pk::kKeyEnter);
        h.console.key(pk::kKeyEnter);
        h.console.key(pk::kKeyF10);
        h.console.key(pk::kKeyEnter);
        EXPECT_EQ(run_bam(h, io, image), 1);
        EXPECT_TRUE(h.console.saw(kWriteFailed));
        formats::DiskImage check = disk.builder.image();
        formats::read_bam(io, check, formats::DiskOptions{});
        // Read back from io: 19/0 is in use and one block fewer is free than on the blank disk.
        EXPECT_EQ(formats::is_block_free(check, 19, 0), 0);
        EXPECT_EQ(check.blocks_free, disk.builder.image().blocks_free - 1);
    }
}

TEST(BamEditorUi, CancelReturnsAndNoLeavesTheFileAsItWas) {
    Harness h;
    Disk disk;
    formats::MemoryImage io(disk.bytes());
    formats::DiskImage image = disk.builder.image();
    h.console.key(pk::kKeyGreyMinus);  // 18/0 freed
    h.console.key(pk::kKeyEsc);
    h.console.key(pk::kKeyEsc);  // Cancel: back in the editor
    h.console.key(pk::kKeyEsc);
    h.console.key('N');
    EXPECT_EQ(run_bam(h, io, image), 0);
    EXPECT_EQ(io.bytes(), disk.bytes());
    // Neither Cancel nor No may write anything.
    EXPECT_EQ(io.write_calls(), 0);
    // After No the freed 18/0 is in use again in the descriptor.
    EXPECT_EQ(formats::is_block_free(image, 18, 0), 0);
}

TEST(BamEditorUi, ViewModeIgnoresEveryChange) {
    Harness h;
    Disk disk;
    formats::MemoryImage io(disk.bytes());
    formats::DiskImage image = disk.builder.image();
    // Every key that would change the map or open a dialog, pressed in view mode.
    for (const std::uint16_t key : {pk::kKeySpace, pk::kKeyGreyPlus, pk::kKeyGreyMinus,
                                    static_cast<std::uint16_t>('+'), pk::kKeyF2, pk::kKeyF3}) {
        h.console.key(key);
    }
    h.console.key(pk::kKeyEsc);  // leaves at once
    EXPECT_EQ(run_bam(h, io, image, true), 0);
    EXPECT_EQ(io.write_calls(), 0);
    EXPECT_TRUE(h.console.saw("View"));
    // Nothing changed, so leaving never asks to save.
    EXPECT_FALSE(h.console.saw("Save changes made to the BAM?"));
}

TEST(BamEditorUi, SetBlocksFreeThroughTheDialogAndSave) {
    Harness h;
    Disk disk;
    formats::MemoryImage io(disk.bytes());
    formats::DiskImage image = disk.builder.image();
    // F2 opens the blocks-free dialog.
    h.console.key(pk::kKeyF2);
    // The field starts at 664: rub it out and type 100.
    for (int i = 0; i < 5; ++i) {
        h.console.key(pk::kKeyBackspace);
    }
    h.console.keys("100");
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyF10);
    h.console.key(pk::kKeyEnter);
    EXPECT_EQ(run_bam(h, io, image), 1);
    // The prompt shows the range the field accepts.
    EXPECT_TRUE(h.console.saw("Enter new value (0-8670)"));
    formats::DiskImage check = disk.builder.image();
    formats::read_bam(io, check, formats::DiskOptions{});
    EXPECT_EQ(check.blocks_free, 100);
    // bam[t - 1][0] is track t's free count: after the save track 1 holds 3 and track 35 holds 2,
    // while the total reads back as 100.
    EXPECT_EQ(check.bam[0][0], 3);
    EXPECT_EQ(check.bam[34][0], 2);
}

// F3 on a 25-row screen: "Clear all" on a D64 track reaches every sector of
// it, "Set all on" on a D81 the 20 of the shown set.
TEST(BamEditorUi, TrackOperationsOn25RowsCoverTheWholeTrackOrTheShownSet) {
    // Sectors first to end - 1 must change; all others must keep the state they had before.
    struct Case {
        std::uint8_t type;
        int track;
        int sector;
        char entry;
        int first;  // sectors first .. end - 1 change
        int end;
    };
    // Tracks 1 of the D64 and D71 have 21 sectors, all shown, so the start sector does not matter;
    // the D81 track's 40 sectors show 20 at a time, and starting on sector 30 picks 20 to 39.
    const Case cases[] = {
        {formats::kContainerD64, 1, 0, '2', 0, 21},
        {formats::kContainerD71, 1, 20, '2', 0, 21},
        {formats::kContainerD81, 5, 0, '1', 0, 20},
        {formats::kContainerD81, 5, 30, '1', 20, 40},
    };
    for (const Case& c : cases) {
        Harness h;
        ASSERT_EQ(ui::screen(h.ui).rows(), 25);
        formats::test::DiskBuilder builder(c.type);
        // Clear all starts from a full track.
        if (c.entry == '2') {
            for (int s = 0;
                 s < builder.image().sectors_per_track[static_cast<std::size_t>(c.track)]; ++s) {
                formats::allocate_block(builder.image(), builder.options(), c.track, s);
            }
            // The filled map goes into the builder's bytes before io copies them.
            builder.commit_bam();
        }
        formats::DiskImage image = builder.image();
        h.console.key(pk::kKeyF3);
        h.console.key(static_cast<std::uint16_t>(c.entry));
        h.console.key(pk::kKeyF10);
        h.console.key(pk::kKeyEnter);  // Yes
        files::FileTable table;
        formats::MemoryImage io(builder.bytes());
        // Taken before the editor runs: the expected state of sectors outside first to end.
        const formats::DiskImage before = image;
        {
            EditorTarget target(table, image);
            target.attach(io, "test.img", false);
            formats::QuietPrompter prompter;
            BamEditorRequest request{target, formats::DiskOptions{}, prompter};
            request.start_track = c.track;
            request.start_sector = c.sector;
            // F3, the entry, F10 and Yes save, so the editor returns 1.
            EXPECT_EQ(bam_editor(h.ui, request), 1) << int(c.type);
        }
        formats::DiskImage check = builder.image();
        formats::read_bam(io, check, formats::DiskOptions{});
        for (int s = 0; s < image.sectors_per_track[static_cast<std::size_t>(c.track)]; ++s) {
            const bool changed = s >= c.first && s < c.end;
            // Set all on leaves a changed sector in use (0), Clear all leaves it free (1).
            const int want =
                changed ? (c.entry == '1' ? 0 : 1) : formats::is_block_free(before, c.track, s);
            EXPECT_EQ(formats::is_block_free(check, c.track, s), want)
                << int(c.type) << " sector " << s;
        }
    }
}

// Runs the sector editor on the image at track and sector, with a fresh SectorEditorMemory but the
// caller's clipboard; it returns 1 when a save went through.
int run_sector(Harness& h, formats::ImageIo& io, formats::DiskImage& image, Clipboard& clipboard,
               int track = 1, int sector = 0) {
    files::FileTable table;
    EditorTarget target(table, image);
    target.attach(io, "test.d64", false);
    formats::QuietPrompter prompter;
    SectorEditorMemory memory;
    SectorEditorRequest request{target,   formats::DiskOptions{}, prompter, track, sector, memory,
                                clipboard};
    return sector_editor(h.ui, request);
}

// Alt-B and Alt-E open the grid editors on the sector editor's image; a D80
// is refused with each editor's own message and the image stays as it was.
TEST(SectorEditorUi, AltBAndAltEOpenTheGridEditorsOrSayWhyNot) {
    struct Case {
        std::uint8_t type;
        std::uint16_t key;
        const char* seen;
    };
    const Case cases[] = {
        {formats::kContainerD64, pk::kKeyAltE, "Append error byte information?"},
        {formats::kContainerD64, pk::kKeyAltB, "Disk BAM Editor"},
        {formats::kContainerD80, pk::kKeyAltE, "Error Editor only works on supported disk images."},
        {formats::kContainerD80, pk::kKeyAltB, "BAM Editor only works on supported images."},
    };
    for (const Case& c : cases) {
        Harness h;
        formats::test::DiskBuilder builder(c.type);
        formats::MemoryImage io(builder.bytes());
        formats::DiskImage image = builder.image();
        Clipboard clipboard;
        h.console.key(c.key);
        h.console.key(pk::kKeyEsc);  // the question, the message or the grid editor
        h.console.key(pk::kKeyF10);
        EXPECT_EQ(run_sector(h, io, image, clipboard, 1, 0), 0) << int(c.type);
        EXPECT_TRUE(h.console.saw(c.seen)) << int(c.type) << " " << c.seen;
        // Whether the grid editor opened or was refused, nothing was written.
        EXPECT_EQ(io.bytes(), builder.bytes()) << int(c.type);
    }
}

TEST(SectorEditorUi, AFailedSaveSaysSoAndTheImageStaysAsItWas) {
    Harness h;
    Disk disk;
    // The save after typing must fail and leave the file as it was.
    FailingImage io(disk.bytes(), 1, FailMode::kFromThen);
    formats::DiskImage image = disk.builder.image();
    Clipboard clipboard;
    // F3 starts editing, "7f" is typed into the sector and F4 asks to save it.
    h.console.key(pk::kKeyF3);
    h.console.keys("7f");
    h.console.key(pk::kKeyF4);
    h.console.key(pk::kKeyEnter);  // Yes
    h.console.key(pk::kKeyEnter);  // the message
    h.console.key(pk::kKeyEsc);    // view mode
    h.console.key(pk::kKeyEsc);    // leave: asked
    h.console.key('N');
    // 0: the save failed and No dropped the edit.
    EXPECT_EQ(run_sector(h, io, image, clipboard), 0);
    EXPECT_TRUE(h.console.saw(kWriteFailed));
    EXPECT_EQ(io.bytes(), disk.bytes());
}

TEST(SectorEditorUi, EditSaveUndoAndTheMessagesOfTheParts) {
    Harness h;
    Disk disk;
    formats::MemoryImage io(disk.bytes());
    formats::DiskImage image = disk.builder.image();
    Clipboard clipboard;
    h.console.key(pk::kKeyF4);  // nothing to save
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyAltU);  // nothing to undo
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyF7);  // 18/0 links on to 18/1
    h.console.key(pk::kKeyF7);  // 18/1 ends the directory
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyF8);  // back to 18/0
    h.console.key(pk::kKeyF8);  // nothing left
    h.console.key(pk::kKeyEnter);
    // F2 then "Hi" types text into 18/0 from its first byte; Alt-S saves and Enter answers Yes.
    h.console.key(pk::kKeyF2);
    h.console.keys("Hi");
    h.console.key(pk::kKeyAltS);
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyF10);
    // 1, for the Alt-S save.
    EXPECT_EQ(run_sector(h, io, image, clipboard, 18, 0), 1);
    EXPECT_TRUE(h.console.saw("There is nothing to save."));
    EXPECT_TRUE(h.console.saw("There have been no changes to UNDO from."));
    EXPECT_TRUE(h.console.saw("You are already at the end of the sector chain."));
    EXPECT_TRUE(h.console.saw("There are no more previous sectors stored on the stack."));
    const std::size_t at = formats::sector_position(image, 18, 0);
    // The typed "Hi" lands as 0xC8 then 0x49; the third byte keeps its old value.
    EXPECT_EQ(io.bytes()[at], 0xC8);
    EXPECT_EQ(io.bytes()[at + 1], 0x49);
    EXPECT_EQ(io.bytes()[at + 2], disk.bytes()[at + 2]);
}

TEST(SectorEditorUi, GoToOutOfRangeAsksAgain) {
    // A D81's field takes 40, one past its last sector, so that it gets the
    // range message too.
    const struct {
        std::uint8_t type;
        const char* track;
        const char* sector;
        const char* range;
    } cases[] = {
        {formats::kContainerD64, "18", "19", "The valid range is 0-18."},
        {formats::kContainerD81, "1", "40", "The valid range is 0-39."},
    };
    // D64 track 18 has 19 sectors, so 19 is one past its last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sector);
        Harness h;
        formats::test::DiskBuilder disk(c.type);
        formats::MemoryImage io(disk.bytes());
        formats::DiskImage image = disk.image();
        Clipboard clipboard;
        // F9 opens the go-to dialog; three backspaces clear each field before typing.
        h.console.key(pk::kKeyF9);
        for (int i = 0; i < 3; ++i) {
            h.console.key(pk::kKeyBackspace);
        }
        h.console.keys(c.track);
        // Tab moves from the track field to the sector field.
        h.console.key(pk::kKeyTab);
        for (int i = 0; i < 3; ++i) {
            h.console.key(pk::kKeyBackspace);
        }
        h.console.keys(c.sector);
        h.console.key(pk::kKeyEnter);
        h.console.key(pk::kKeyEnter);  // the range message
        h.console.key(pk::kKeyEsc);    // the dialog again
        h.console.key(pk::kKeyF10);
        EXPECT_EQ(run_sector(h, io, image, clipboard), 0);
        EXPECT_TRUE(h.console.saw("The sector value is out of range."));
        EXPECT_TRUE(h.console.saw(c.range));
    }
}

TEST(SectorEditorUi, UndoAndReloadPutTheSectorBack) {
    Harness h;
    Disk disk;
    formats::MemoryImage io(disk.bytes());
    formats::DiskImage image = disk.builder.image();
    Clipboard clipboard;
    h.console.key(pk::kKeyF3);  // the undo copy is taken here
    h.console.keys("ab");
    h.console.key(pk::kKeyAltU);
    h.console.key(pk::kKeyEnter);  // Yes
    h.console.key(pk::kKeyEsc);    // view mode, nothing changed: leaving asks nothing
    h.console.key(pk::kKeyF3);
    h.console.keys("cd");
    // Alt-R reads the sector again, dropping "cd".
    h.console.key(pk::kKeyAltR);
    h.console.key(pk::kKeyEnter);  // Yes: read again
    h.console.key(pk::kKeyEsc);
    h.console.key(pk::kKeyEsc);
    EXPECT_EQ(run_sector(h, io, image, clipboard, 1, 0), 0);
    EXPECT_TRUE(h.console.saw("Undo changes (from last edit)?"));
    EXPECT_TRUE(h.console.saw("Reload sector (abandon all changes)?"));
    EXPECT_FALSE(h.console.saw("Save changes made to this sector?"));
    // Neither undo nor reload writes, and nothing is left to save.
    EXPECT_EQ(io.write_calls(), 0);
}

TEST(SectorEditorUi, SearchFindsTagsAndSaysWhenThereIsNoMore) {
    Harness h;
    Disk disk;
    // The two bytes sit at offset 200 of 7/3, well away from the editor's start at 1/0.
    disk.builder.sector(7, 3)[200] = 0xC1;  // "A" typed, case sensitive
    disk.builder.sector(7, 3)[201] = 0x42;
    formats::MemoryImage io(disk.bytes());
    formats::DiskImage image = disk.builder.image();
    Clipboard clipboard;
    h.console.key(pk::kKeyAltF6);  // a HEX search with an odd digit first
    // Three digits are refused: the message asks for pairs.
    h.console.keys("C14");
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyEnter);  // the groups-of-two message
    h.console.keys("C1 42");       // the first key replaces the text offered
    h.console.key(pk::kKeyEnter);
    // Keys typed later than the search's Esc polls.
    h.console.key(pk::kKeyF6, 1);  // goes on: no more
    h.console.key(pk::kKeyEnter, 1);
    h.console.key(pk::kKeyF10, 1);
    EXPECT_EQ(run_sector(h, io, image, clipboard, 1, 0), 0);
    EXPECT_TRUE(h.console.saw("HEX characters in groups of two!"));
    EXPECT_TRUE(h.console.saw("Search string found!"));
    // The match is shown on track 7.
    EXPECT_TRUE(h.console.saw("Trk: 7"));
    EXPECT_TRUE(h.console.saw("No match found for search string."));
}

TEST(SectorEditorUi, TraceOfTheDirectoryChain) {
    Harness h;
    Disk disk;
    formats::MemoryImage io(disk.bytes());
    formats::DiskImage image = disk.builder.image();
    Clipboard clipboard;
    // Alt-F7 traces the chain from 18/0; Yes starts it.
    h.console.key(pk::kKeyAltF7);
    h.console.key(pk::kKeyEnter);  // Yes
    // Keys typed later than the trace's Esc polls.
    h.console.key(pk::kKeyEnter, 1);  // the count
    h.console.key(pk::kKeyF10, 1);
    EXPECT_EQ(run_sector(h, io, image, clipboard, 18, 0), 0);
    // 18/0 links to 18/1, which ends the chain: a count of two.
    EXPECT_TRUE(h.console.saw("The chain sector count length is 2."));
}

}  // namespace
}  // namespace vellum::editors
