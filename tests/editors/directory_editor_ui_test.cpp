// The directory editor driven by keys on a fake console, over an image in
// memory behind the write journal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../ui/ui_fixture.h"
#include "editors/directory_editor.h"
#include "formats/bam.h"
#include "formats/image_journal.h"
#include "platform/key_codes.h"
#include "tests/formats/disk_fixture.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::editors {
namespace {

namespace pk = platform;
namespace fm = formats;
using fm::test::DiskBuilder;

// Keeps every screen the editor shows, boxes that close by themselves too.
class RecordingConsole final : public ui::test::FakeConsole {
  public:
    // Every present appends a full snapshot of the screen to shown, which grows over the whole run
    // and is never cleared.
    void present() override { record(); }
    // Rows are read top to bottom and each ends with '\n', so text that wraps across two rows is
    // not found by showed.
    void record() {
        for (int r = 0; r < screen().rows(); ++r) {
            for (int c = 0; c < screen().cols(); ++c) {
                shown.push_back(static_cast<char>(screen().at(c, r).ch));
            }
            shown.push_back('\n');
        }
    }
    // Searches all the snapshots at once, so a message counts as shown even if a later screen
    // covers it.
    bool showed(const std::string& text) const { return shown.find(text) != std::string::npos; }
    std::string shown;
};

struct DirectoryHarness {
    // fail_at 0 runs the journal over memory, and any other value runs it over failing, which
    // fails once at that call; members are built in declaration order, so console, options,
    // colours, settings and trace_log exist before ui, and memory and failing exist before
    // journal.
    explicit DirectoryHarness(std::vector<std::uint8_t> bytes, int fail_at = 0)
        : options(loader::option_defaults()),
          ui(console, options, colours, settings, trace_log),
          memory(bytes, true),
          failing(bytes, fail_at, fm::FailMode::kOnce),
          journal(fail_at > 0 ? static_cast<fm::ImageIo&>(failing) : memory) {
        ui.hooks.exit = [](ui::Ui&, int) {};
        settings.clock_shown = 0;
        ui::load_default_colours(ui);
        ui::initialise_window_system(ui);
        ui::initialise_mouse(ui);
        // Recording on each wait captures what is on screen whenever the editor asks for the next
        // key.
        console.on_wait = [this](ui::test::FakeConsole&) { console.record(); };
        store.custom = custom;
        store.messages = messages;
        store.groups = groups;
    }
    // Keys are queued on the console before run, which reads the BAM through the journal and then
    // hands control to the editor until it returns.
    void run(fm::DiskImage& image, bool read_only = false) {
        fm::read_bam(journal, image, fm::DiskOptions{});
        DirectoryEditorTarget target{
            "test.d64", journal, image, fm::DiskOptions{}, read_only, {}, {}, {}, {}, {}, {}};
        // A commit succeeds only when the journal's commit returns 0, and a roll back also goes to
        // the journal, so a failed save leaves the backing bytes as they were.
        target.commit = [this]() { return journal.commit() == 0; };
        target.roll_back = [this]() { journal.rollback(); };
        // A name matches a pattern only when the two are equal.
        target.name_matches = [](std::string_view name, std::string_view pattern) {
            return name == pattern;
        };
        directory_editor(ui, target, clipboard, store);
    }

    RecordingConsole console;
    std::array<uint8_t, loader::kOptionCount> options;
    std::array<uint16_t, 2 * ui::kColourCount> colours = {};
    loader::MirroredSettings settings;
    ui::TraceLog trace_log;
    ui::Ui ui;
    fm::MemoryImage memory;
    fm::FailingImage failing;
    fm::ImageJournal journal;
    Clipboard clipboard;
    std::array<std::uint8_t, 180> custom{};
    std::array<std::uint8_t, 405> messages{};
    std::array<std::uint8_t, 1105> groups{};
    SeparatorStore store;
};

// A D64 with three files of 300 pattern bytes each, named ONE, TWO and THREE.
DiskBuilder three_files() {
    DiskBuilder b(fm::kContainerD64);
    b.add_file("ONE", 0x82, fm::test::pattern_bytes(300, 1));
    b.add_file("TWO", 0x82, fm::test::pattern_bytes(300, 2));
    b.add_file("THREE", 0x82, fm::test::pattern_bytes(300, 3));
    return b;
}

// Reads a name straight from the raw bytes of 18/1 and not through the editor, so only slots
// within that one sector can be read.
std::string name_at(const std::vector<std::uint8_t>& bytes, const fm::DiskImage& image, int slot) {
    const std::size_t at = fm::sector_position(image, 18, 1) +
                           static_cast<std::size_t>(slot) * fm::kDirectoryEntrySize +
                           fm::dir_entry::kName;
    std::string name;
    for (std::size_t i = 0; i < fm::dir_entry::kNameLength && bytes[at + i] != 0xA0; ++i) {
        name.push_back(static_cast<char>(bytes[at + i]));
    }
    return name;
}

TEST(DirectoryEditorUi, MoveSaveAndLeave) {
    DiskBuilder b = three_files();
    DirectoryHarness h(b.bytes());
    h.console.key(pk::kKeyIns);  // select ONE, cursor on TWO
    h.console.key(pk::kKeyDown);
    h.console.key(pk::kKeyDown);
    h.console.key(pk::kKeyF3);  // before the empty fourth row
    // F4 saves, so F10 then leaves without the save question.
    h.console.key(pk::kKeyF4);
    h.console.key(pk::kKeyF10);
    fm::DiskImage image = b.image();
    h.run(image);
    EXPECT_TRUE(h.console.showed("Disk Directory Customizer"));
    EXPECT_TRUE(h.console.showed("1 row selected."));
    EXPECT_TRUE(h.console.showed("Entries moved."));
    EXPECT_FALSE(h.console.showed("Save the changes made?"));
    EXPECT_EQ(name_at(h.memory.bytes(), image, 0), "TWO");
    EXPECT_EQ(name_at(h.memory.bytes(), image, 1), "THREE");
    EXPECT_EQ(name_at(h.memory.bytes(), image, 2), "ONE");
}

TEST(DirectoryEditorUi, NoAndCancelInTheSaveQuestion) {
    DiskBuilder b = three_files();
    DirectoryHarness h(b.bytes());
    h.console.keys("Z");  // the first name letter
    h.console.key(pk::kKeyEsc);
    h.console.key(pk::kKeyEsc);  // Cancel: back in the editor
    h.console.key(pk::kKeyF10);
    // N leaves without saving, so not one write reaches memory.
    h.console.keys("N");
    fm::DiskImage image = b.image();
    h.run(image);
    EXPECT_TRUE(h.console.showed("Save the changes made?"));
    EXPECT_EQ(h.memory.bytes(), b.bytes());
    EXPECT_EQ(h.memory.write_calls(), 0);
}

TEST(DirectoryEditorUi, AFailedWriteShowsTheMessageAndKeepsTheImage) {
    DiskBuilder b = three_files();
    // The write, flush or read-back check fails once at call N; the journal
    // puts back what went before.
    for (int fail_at : {1, 2, 4, 9, 30}) {
        DirectoryHarness h(b.bytes(), fail_at);
        h.console.key(pk::kKeyF8);  // delete entry #1
        h.console.keys("Y");
        h.console.key(pk::kKeyF4);
        h.console.key(pk::kKeyEnter);  // the message
        h.console.key(pk::kKeyEsc);    // still changed: asked again
        h.console.keys("N");
        fm::DiskImage image = b.image();
        h.run(image);
        EXPECT_TRUE(h.console.showed("Can't write to the image file!")) << fail_at;
        EXPECT_TRUE(h.console.showed("Save the changes made?")) << fail_at;
        // The journal puts back every byte of the failing image, whichever call failed.
        EXPECT_EQ(h.failing.bytes(), b.bytes()) << fail_at;
    }
}

TEST(DirectoryEditorUi, UndoAfterASaveIsANewChange) {
    DiskBuilder b = three_files();
    DirectoryHarness h(b.bytes());
    h.console.keys("q");  // typed as every C64 name: plain Q
    h.console.key(pk::kKeyF4);
    h.console.key(pk::kKeyAltU);  // nothing since the save
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyF8);
    h.console.keys("Y");
    // Y confirms undoing the deletion, which brings TWO back.
    h.console.key(pk::kKeyAltU);
    h.console.keys("Y");
    h.console.key(pk::kKeyF10);  // the undo is a change: asked
    h.console.keys("Y");
    fm::DiskImage image = b.image();
    h.run(image);
    EXPECT_TRUE(h.console.showed("No changes have yet been made to UNDO from!"));
    EXPECT_TRUE(h.console.showed("UNDO from latest changes made?"));
    EXPECT_TRUE(h.console.showed("Save the changes made?"));
    // The first save kept QNE, and the undone deletion keeps TWO in slot 1.
    EXPECT_EQ(name_at(h.memory.bytes(), image, 0), "QNE");
    EXPECT_EQ(name_at(h.memory.bytes(), image, 1), "TWO");
}

TEST(DirectoryEditorUi, APasteTakesWholeRecordsAndAsksAboutOtherFormats) {
    DiskBuilder b = three_files();
    DirectoryHarness h(b.bytes());
    // 70 bytes: two 32-byte records and 6 spare bytes that the paste drops.
    h.clipboard.bytes.assign(70, 0);
    for (std::size_t r = 0; r < 2; ++r) {
        h.clipboard.bytes[r * 32 + fm::dir_entry::kType] = 0x81;
        for (std::size_t i = 0; i < 16; ++i) {
            h.clipboard.bytes[r * 32 + fm::dir_entry::kName + i] = i == 0 ? 'P' : 0xA0;
        }
    }
    // Marked as text, so the paste first asks about the format, and Y goes ahead.
    h.clipboard.format = kClipboardText;
    h.console.key(pk::kKeyF12);
    h.console.keys("Y");
    h.console.key(pk::kKeyF4);
    h.console.key(pk::kKeyF10);
    fm::DiskImage image = b.image();
    h.run(image);
    EXPECT_TRUE(h.console.showed("Clipboard data is in TEXT format."));
    EXPECT_TRUE(h.console.showed("Entries pasted from clipboard."));
    // The two pasted rows go in at the cursor on row 0 and push ONE, TWO and THREE down two slots.
    EXPECT_EQ(name_at(h.memory.bytes(), image, 0), "P");
    EXPECT_EQ(name_at(h.memory.bytes(), image, 1), "P");
    EXPECT_EQ(name_at(h.memory.bytes(), image, 2), "ONE");
    EXPECT_EQ(name_at(h.memory.bytes(), image, 4), "THREE");
}

TEST(DirectoryEditorUi, MessageCentreRefusesFortyTrackDisks) {
    // The true argument gives this test the 40-track image that the message centre refuses.
    DiskBuilder b(fm::kContainerD64, true);
    b.add_file("ONE", 0x82, fm::test::pattern_bytes(300, 1));
    DirectoryHarness h(b.bytes());
    // F9 asks for the message centre, and Enter dismisses the refusal.
    h.console.key(pk::kKeyF9);
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyF10);
    fm::DiskImage image = b.image();
    h.run(image);
    EXPECT_TRUE(h.console.showed("No BAM message on 40-track or GEOS disks."));
    EXPECT_FALSE(h.console.showed("Message Control Center"));
}

TEST(DirectoryEditorUi, ACircularDirectoryEndsBeforeTheScreen) {
    DiskBuilder b = three_files();
    // 18/1 links to itself.
    b.sector(18, 1)[0] = 18;
    b.sector(18, 1)[1] = 1;
    DirectoryHarness h(b.bytes());
    // Enter dismisses the error; the editor screen never opens and nothing is written.
    h.console.key(pk::kKeyEnter);
    fm::DiskImage image = b.image();
    h.run(image);
    EXPECT_TRUE(h.console.showed("The disk directory is circular."));
    EXPECT_FALSE(h.console.showed("Disk Directory Customizer"));
    EXPECT_EQ(h.memory.write_calls(), 0);
}

TEST(DirectoryEditorUi, ViewOnlyIgnoresEdits) {
    DiskBuilder b = three_files();
    DirectoryHarness h(b.bytes());
    // With read_only set, typing and F8 change nothing, so F10 leaves without asking.
    h.console.keys("XYZ");
    h.console.key(pk::kKeyF8);
    h.console.key(pk::kKeyF11);  // copying still works
    h.console.key(pk::kKeyF10);
    fm::DiskImage image = b.image();
    h.run(image, true);
    EXPECT_TRUE(h.console.showed("View Only"));
    EXPECT_FALSE(h.console.showed("Save the changes made?"));
    EXPECT_EQ(h.memory.write_calls(), 0);
    // F11 copied the cursor row: one 32-byte record in directory format.
    EXPECT_EQ(h.clipboard.bytes.size(), 32u);
    EXPECT_EQ(h.clipboard.format, kClipboardDirectory);
}

TEST(DirectoryEditorUi, SeparatorAndSoftWriteProtection) {
    DiskBuilder b = three_files();
    DirectoryHarness h(b.bytes());
    // Separator kind 2 is preset, and F7 then puts a separator named with sixteen '=' bytes in at
    // row 0.
    h.options[loader::option_index(loader::Option::SeparatorKind)] = 2;
    h.console.key(pk::kKeyF7);
    h.console.key(pk::kKeyEnter);  // the kind option 100 names
    // Alt-F2 toggles soft write-protection and Y confirms; the save leaves 0x01 in byte 2 of 18/0.
    h.console.key(pk::kKeyAltF2);
    h.console.keys("Y");
    h.console.key(pk::kKeyF4);
    h.console.key(pk::kKeyF10);
    fm::DiskImage image = b.image();
    h.run(image);
    EXPECT_TRUE(h.console.showed("Soft write-protection is off."));
    EXPECT_EQ(name_at(h.memory.bytes(), image, 0), std::string(16, '='));
    EXPECT_EQ(name_at(h.memory.bytes(), image, 1), "ONE");
    EXPECT_EQ(h.memory.bytes()[fm::sector_position(image, 18, 0) + 2], 0x01);
}

}  // namespace
}  // namespace vellum::editors
