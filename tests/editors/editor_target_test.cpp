// The shared opening steps of the disk editors, on files in a scratch
// directory, with the messages recorded.
#include "editors/editor_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "../formats/disk_fixture.h"
#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/disk_messages.h"
#include "tests/support/temp_dir.h"

namespace vellum::editors {
namespace {

using formats::test::RecordingPrompter;

constexpr char kM = formats::kMarkup;

// Expected message lines start with kMarkup and 'C', as the prompter records the opener's texts.
std::string c(const std::string& text) {
    return std::string(1, kM) + "C" + text;
}

// The bytes become the whole file, replacing any earlier content.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// short.d64 below is one byte shorter than this image and odd.d64 is this image plus one byte.
std::vector<std::uint8_t> blank_d64() {
    return formats::test::DiskBuilder(formats::kContainerD64).bytes();
}

// What one open left: whether the editor would run, each message's lines, and the target's
// read-only flag and track count.
struct Opened {
    bool ran = false;
    std::vector<std::vector<std::string>> messages;
    bool read_only = false;
    std::uint8_t tracks = 0;
};

// Opens path as a DOS panel does, with an empty descriptor; the target is read inside its scope
// and gone before the messages are collected.
Opened open_on_host_file(const std::string& path, TargetKind kind) {
    files::FileTable table;
    formats::DiskImage panel_image;  // a DOS panel's empty descriptor
    RecordingPrompter prompter;
    Opened o;
    {
        EditorTarget target(table, panel_image);
        TargetRequest request;
        request.kind = kind;
        request.host_panel = true;
        request.path = path;
        o.ran = open_editor_target(request, prompter, target);
        o.read_only = target.read_only();
        o.tracks = target.image().tracks;
    }
    for (const auto& m : prompter.messages) {
        o.messages.push_back(m.lines);
    }
    // The panel's descriptor comes back whole.
    EXPECT_EQ(panel_image.tracks, 0);
    EXPECT_EQ(panel_image.type, 0);
    return o;
}

TEST(EditorTarget, BadInputsFromADosPanel) {
    testing::TempDir dir;
    const std::string d = dir.path();
    // 174847 bytes, one short of 683 blocks of 256 (174848).
    write_file(d + "/short.d64", std::vector<std::uint8_t>(174847, 0));
    write_file(d + "/empty.d64", {});
    write_file(d + "/note.txt", {'h', 'i'});
    write_file(d + "/tape.t64", std::vector<std::uint8_t>(10, 0));
    // A FIFO named like an image must be refused quietly, like the other non-images.
    ASSERT_EQ(::mkfifo((d + "/pipe.d64").c_str(), 0600), 0);
    // A blank image plus one trailing byte: it opens, but only after the non-standard warning.
    std::vector<std::uint8_t> odd = blank_d64();
    odd.push_back(0);
    write_file(d + "/odd.d64", odd);
    write_file(d + "/good.d64", blank_d64());

    const std::vector<std::string> invalid = {c("This file is not a valid DISK image.")};
    struct Case {
        std::string name;
        TargetKind kind;
        bool runs;
        std::vector<std::vector<std::string>> messages;
    };
    // An empty path, a text file, a tape image and a pipe fail without a message; short and empty
    // images are called invalid, in the directory editor's own wording for it; odd.d64 runs after
    // its warning.
    const std::vector<Case> cases = {
        {"", TargetKind::kBamEditor, false, {}},
        {"note.txt", TargetKind::kBamEditor, false, {}},
        {"tape.t64", TargetKind::kBamEditor, false, {}},
        {"pipe.d64", TargetKind::kBamEditor, false, {}},
        {"short.d64", TargetKind::kBamEditor, false, {invalid}},
        {"empty.d64", TargetKind::kErrorEditor, false, {invalid}},
        {"short.d64",
         TargetKind::kDirectoryEditor,
         false,
         {{c("This file is not a valid disk image!")}}},
        {"odd.d64", TargetKind::kBamEditor, true, {formats::kNonStandardImageText}},
        {"good.d64", TargetKind::kBamEditor, true, {}},
    };
    for (const Case& k : cases) {
        const Opened o = open_on_host_file(k.name.empty() ? "" : d + "/" + k.name, k.kind);
        EXPECT_EQ(o.ran, k.runs) << k.name;
        EXPECT_EQ(o.messages, k.messages) << k.name;
        if (k.runs) {
            // Each image that opens is read as 35 tracks.
            EXPECT_EQ(o.tracks, 35) << k.name;
        }
    }
}

TEST(EditorTarget, KindChecksPerEditor) {
    struct Case {
        TargetKind kind;
        std::uint8_t type;
        std::uint8_t header;
        std::string refused;
    };
    const std::vector<Case> cases = {
        {TargetKind::kBamEditor, formats::kContainerD2m, 0,
         c("BAM Edit not supported on D2M images.")},
        {TargetKind::kBamEditor, formats::kContainerT64, 0,
         c("BAM Editor only works on supported images.")},
        {TargetKind::kBamEditor, formats::kContainerD80, 0,
         c("BAM Editor only works on supported images.")},
        {TargetKind::kBamEditor, formats::kContainerX64, 0, ""},
        {TargetKind::kBamEditor, formats::kContainerD81, 0, ""},
        {TargetKind::kErrorEditor, formats::kContainerD2m, 0,
         c("Error Edit not yet supported on D2M images.")},
        {TargetKind::kErrorEditor, formats::kContainerLnx, 0,
         c("Error Editor only works on supported disk images.")},
        {TargetKind::kErrorEditor, formats::kContainerX64, 0,
         c("X64's have no error bytes to edit.")},
        {TargetKind::kErrorEditor, formats::kContainerD64, 64,
         c("X64's have no error bytes to edit.")},
        {TargetKind::kErrorEditor, formats::kContainerD71, 0, ""},
        {TargetKind::kDirectoryEditor, formats::kContainerD2m, 0,
         c("Directory Edit is not supported for D2M images yet.")},
        {TargetKind::kDirectoryEditor, formats::kContainerArk, 0,
         c("Directory Editor only works on disk images.")},
        {TargetKind::kDirectoryEditor, formats::kContainerD64, 64, ""},
    };
    for (const Case& k : cases) {
        // An empty text means the editor accepts the type; a D64 with header 64 is refused by the
        // error editor with the X64 text but accepted by the directory editor.
        EXPECT_EQ(refused_kind_text(k.kind, k.type, k.header), k.refused) << int(k.type);
    }
}

TEST(EditorTarget, WithoutTheOwnerWriteBitTheEditorRunsInViewMode) {
    testing::TempDir dir;
    const std::string path = dir.path() + "/ro.d64";
    write_file(path, blank_d64());
    // Read-only for everyone; the open must still run, but in view mode.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // As root "R+B" would open anyway: the attribute decides.
    const Opened o = open_on_host_file(path, TargetKind::kBamEditor);
    EXPECT_TRUE(o.ran);
    EXPECT_TRUE(o.read_only);
    EXPECT_TRUE(image_write_protected(path, nullptr));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // Restoring 0644 clears the flag again.
    EXPECT_FALSE(image_write_protected(path, nullptr));
}

TEST(EditorTarget, AContainerPanelUsesItsOwnDescriptorAndPathsThatFailToOpenAreSaid) {
    testing::TempDir dir;
    files::FileTable table;
    formats::DiskImage image = formats::test::make_geometry(formats::kContainerD81);
    RecordingPrompter prompter;
    TargetRequest request;
    // No host_panel: the container's descriptor is used as passed.
    request.container_type = formats::kContainerD81;
    request.path = dir.path() + "/gone.d81";
    {
        EditorTarget target(table, image);
        EXPECT_FALSE(open_editor_target(request, prompter, target));
    }
    // One message: the failed-open text, then the path on its own line.
    ASSERT_EQ(prompter.messages.size(), 1u);
    EXPECT_EQ(prompter.messages[0].lines,
              (std::vector<std::string>{c("Can't open this file to edit..."), request.path}));
    // The descriptor keeps the 80 tracks of the D81 geometry it was given.
    EXPECT_EQ(image.tracks, 80);
}

TEST(EditorTarget, WritesWithoutASaveDoNotStay) {
    testing::TempDir dir;
    const std::string path = dir.path() + "/img.d64";
    const std::vector<std::uint8_t> bytes = blank_d64();
    write_file(path, bytes);
    files::FileTable table;
    formats::DiskImage image = formats::test::make_geometry(formats::kContainerD64);
    {
        EditorTarget target(table, image);
        // open returns 0 on success; false asks for a writable target, not view mode.
        ASSERT_EQ(target.open(path, false), 0);
        EXPECT_FALSE(target.read_only());
        const std::vector<std::uint8_t> junk(256, 0x5A);
        // write_at reports all 256 bytes, yet with no save_changes they never reach the file once
        // the target is gone.
        EXPECT_EQ(target.io().write_at(0, junk), 256u);
    }
    EXPECT_EQ(testing::read_file(path), std::string(bytes.begin(), bytes.end()));
    {
        EditorTarget target(table, image);
        ASSERT_EQ(target.open(path, false), 0);
        const std::vector<std::uint8_t> junk(256, 0x5A);
        target.io().write_at(0, junk);
        // save_changes commits the write, so the file starts with 0x5A bytes, read as "ZZZ".
        EXPECT_EQ(target.save_changes(), 0);
    }
    EXPECT_EQ(testing::read_file(path).substr(0, 3), "ZZZ");
    // Both targets closed the file they opened.
    EXPECT_EQ(table.open_count(), 0);
}

TEST(EditorTarget, BadCountsAskUnlessInViewModeAndEscEnds) {
    formats::test::DiskBuilder disk(formats::kContainerD64);
    disk.sector(18, 0)[4] = 3;  // track 1 says 3 free; its bitmap says 21
    for (const bool view : {false, true}) {
        formats::FailingImage memory(disk.bytes(), 1000);
        files::FileTable table;
        formats::DiskImage image = disk.image();
        image.dos_kind_decided = false;
        EditorTarget target(table, image);
        target.attach(memory, "x.d64", view);
        // Answers every question with Cancel and keeps each question's lines.
        class Refusing final : public formats::QuietOf<formats::Prompter> {
          public:
            formats::QuestionAnswer ask_question(formats::QuestionRequest& q) override {
                asked.push_back(q.lines);
                return formats::QuestionAnswer::kCancel;
            }
            std::vector<std::vector<std::string>> asked;
        } prompter;
        formats::SectorBuffer buffer;
        // Outside view mode the bad count is asked about once and Cancel makes the load fail; in
        // view mode it loads without asking.
        EXPECT_EQ(load_target_bam(target, buffer, disk.options(), prompter), view) << view;
        EXPECT_EQ(prompter.asked.size(), view ? 0u : 1u);
        if (!view) {
            EXPECT_EQ(prompter.asked[0], formats::kBadBlocksFreeText);
        }
        EXPECT_EQ(image.bam[0][0], 3);  // counts as stored, never wrapped
    }
}

}  // namespace
}  // namespace vellum::editors
