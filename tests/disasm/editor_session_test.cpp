// The comment and region editors through vellum in script mode: each
// dialog's snapshot, then the listing and the source written after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm/overview.h"
#include "disasm/project.h"
#include "tests/disasm/disasm_session.h"

namespace {

using vellum::testing::read_file;

// Shift-F4 on the one file, the first-time message and the configuration
// accepted, the cursor on the first code row.
constexpr const char* kOpen =
    "key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\n"
    "key Down\nkey Down\nkey Down\n";

// Tests of the editors under their own name.
class EditorSession : public vellum::disasm::testing::DisasmSession {};

// F11: nothing on the origin row; on a code row the dialog, then the
// comment and the separator in the listing and in the source; "Remove
// Comnt" takes the comment away again and keeps the separator.
TEST_F(EditorSession, CommentAndSeparator) {
    write("p.prg", std::string("\x01\x08\xA9\x00\x8D\x20\xD0\xA2\x01\x60", 10));
    ASSERT_EQ(run(std::string(kOpen) +
                  "key Up\nkey Up\nkey F11\nsnap origin\nkey Down\nkey Down\n"
                  "key F11\nsnap dialog\ntype    set colour\nkey Tab\nkey Space\nsnap typed\n"
                  "key Enter\nsnap listing\nkey Alt-F2\nkey Enter\n"
                  "key F11\nsnap again\nkey Tab\nkey R\nsnap removed\nkey Esc\nkey N\n"),
              0)
        << err_;
    const std::string origin = snapshot("origin");
    EXPECT_FALSE(has(origin, "Edit Comment")) << origin;
    const std::string dialog = snapshot("dialog");
    EXPECT_TRUE(has(dialog, " Edit Comment & Blank Line ")) << dialog;
    EXPECT_TRUE(has(dialog, "Edit/add comment at $0801:")) << dialog;
    EXPECT_TRUE(has(dialog, "[ ] Add separator after present line")) << dialog;
    EXPECT_TRUE(has(dialog, "[ Remove Comnt ]   [ Ok ]   [ Cancel ]")) << dialog;
    EXPECT_TRUE(has(snapshot("typed"), "[x] Add separator after present line"))
        << snapshot("typed");
    // The comment from column 53, the separator as a blank row.
    const std::string listing = snapshot("listing");
    const std::string code = "0801:0002:1  a9 00             lda #$00";
    EXPECT_TRUE(has(listing, code + std::string(53 - code.size(), ' ') + " ;set colour\n\n" +
                                 "0803:0004:1  8d 20 d0          sta bordrclr"))
        << listing;
    const std::string source = read_file(at("p.ASM"));
    EXPECT_NE(source.find("lda #$00 ;set colour\n\n"), std::string::npos) << source;
    // Opened again: the comment and the ticked box.
    const std::string again = snapshot("again");
    EXPECT_TRUE(has(again, "set colour")) << again;
    EXPECT_TRUE(has(again, "[x] Add separator after present line")) << again;
    const std::string removed = snapshot("removed");
    EXPECT_FALSE(has(removed, "set colour")) << removed;
    EXPECT_TRUE(has(removed, "lda #$00\n\n0803:0004:1")) << removed;
}

// F2: the list, Add with a refusal first, Edit, a Remove answered No and
// the first row's refusal; the listing shows the new origin row, and the
// saved project opens with it.
TEST_F(EditorSession, RegionEditor) {
    write("p.prg", std::string("\x01\x08\xA9\x00\x8D\x20\xD0\xA2\x01\x60\xEA\xEA\x60", 13));
    ASSERT_EQ(run(std::string(kOpen) +
                  "key F2\nsnap list\nkey A\nsnap add\ntype 0001\nkey Enter\nsnap small\n"
                  "key Enter\ntype 0009\nkey Tab\ntype c000\nkey Enter\nsnap added\n"
                  "key E\nsnap edit\nkey Tab\ntype c100\nkey Enter\nsnap edited\n"
                  "key R\nsnap remove\nkey N\nkey Up\nkey R\nsnap first\nkey Enter\n"
                  "key Enter\nsnap listing\nkey Esc\nkey Y\nkey Shift-F4\nsnap reopened\n"
                  "key Esc\n"),
              0)
        << err_;
    const std::string bar = "\u2502";
    const std::string list = snapshot("list");
    EXPECT_TRUE(has(list, " Region (*=xxxx) Editor ")) << list;
    EXPECT_TRUE(has(list, "##   Offset     AddrRange " + bar + " Type " + bar + "Isolate" + bar +
                              "Globals" + bar + "Region#"))
        << list;
    EXPECT_TRUE(has(list, " 1- $00000002 - $0801-080B" + bar + " C64  " + bar + "       " + bar +
                              "  yes  " + bar + "    1  "))
        << list;
    EXPECT_TRUE(has(list, "12-")) << list;
    EXPECT_TRUE(has(list, "[ Add ]  [ Edit ]  [ Remove ]  [ Ok ]  [ Cancel ]")) << list;
    const std::string add = snapshot("add");
    EXPECT_TRUE(has(add, " Add New Region Entry ")) << add;
    EXPECT_TRUE(has(add, "Enter new values...")) << add;
    EXPECT_TRUE(has(add, " File offset: $0002")) << add;
    EXPECT_TRUE(has(add, "Code address: $0801")) << add;
    EXPECT_TRUE(has(add, "[ ] Isolate the regions labels")) << add;
    EXPECT_TRUE(has(add, "[x] Use C64 ROM labels")) << add;
    EXPECT_TRUE(has(add, "(\u2022) C64 memory")) << add;
    EXPECT_TRUE(has(add, "( ) 1541 drive code")) << add;
    EXPECT_TRUE(has(snapshot("small"), "The smallest OFFSET value allowed is $0002."))
        << snapshot("small");
    const std::string added = snapshot("added");
    EXPECT_TRUE(has(added, " 1- $00000002 - $0801-0807" + bar)) << added;
    EXPECT_TRUE(has(added, " 2- $00000009 - $C000-C003" + bar + " C64  " + bar + "       " + bar +
                               "  yes  " + bar + "    2  "))
        << added;
    const std::string edit = snapshot("edit");
    EXPECT_TRUE(has(edit, " Edit Region Entry ")) << edit;
    EXPECT_TRUE(has(edit, "Change necessary values...")) << edit;
    EXPECT_TRUE(has(edit, " File offset: $0009")) << edit;
    EXPECT_TRUE(has(edit, "Code address: $C000")) << edit;
    EXPECT_TRUE(has(snapshot("edited"), " 2- $00000009 - $C100-C103")) << snapshot("edited");
    const std::string remove = snapshot("remove");
    EXPECT_TRUE(has(remove, " Remove Entry ")) << remove;
    EXPECT_TRUE(has(remove, "Remove this Region entry?")) << remove;
    EXPECT_TRUE(has(snapshot("first"), "The first Region entry cannot be removed."))
        << snapshot("first");
    EXPECT_TRUE(has(snapshot("first"), "There must always be at least one Region entry."))
        << snapshot("first");
    for (const char* label : {"listing", "reopened"}) {
        const std::string shown = snapshot(label);
        EXPECT_TRUE(has(shown,
                        "0806:0007:1  a2 01             ldx #$01\n\n"
                        "              org      =   $c100"))
            << label << "\n"
            << shown;
        EXPECT_TRUE(has(shown, "c100:0009:2  60                rts")) << label << "\n" << shown;
    }
}

}  // namespace

namespace {

// One edit of each kind, F4, out to brante and Shift-F4 again: the listing
// from its top and the label list read back as they were saved.
TEST_F(EditorSession, EditsSurviveLeavingAndOpeningAgain) {
    // lda ($fb),y / sta $fc / lda #$0b / ldx #$01 / nop / nop / rts
    write("p.prg", std::string("\x01\x08\xB1\xFB\x85\xFC\xA9\x0B\xA2\x01\xEA\xEA\x60", 13));
    // The listing from its top and the label list, snapped under `tag`.
    auto named = [](const std::string& tag) {
        return "key Ctrl-Home\nsnap listing_" + tag + "\nkey F3\nsnap list_" + tag + "\nkey F3\n";
    };
    ASSERT_EQ(run(std::string(kOpen) +
                  // A link (F6 on the pointer), a partial label, a comment,
                  // a table and a region.
                  "key F6\nkey Enter\nkey Down\nkey Down\nkey F6\nkey Tab\ntype 080b\n"
                  "key Enter\nkey Enter\nkey Down\nkey F11\ntype counted\nkey Enter\n"
                  "key Down\nkey F7\nkey Tab\nkey Tab\ntype 2\nkey Enter\nkey Enter\n"
                  "key F2\nkey A\ntype 000c\nkey Tab\ntype c000\nkey Enter\nkey Enter\n"
                  "key F4\nkey Y\n" +
                  named("saved") + "key Esc\nkey Shift-F4\n" + named("again") + "key Esc\n"),
              0)
        << err_;
    const std::string saved = snapshot("listing_saved");
    for (const char* edit :
         {"lda (zp_fb),y", "sta zp_fb+1", "#<lbl_080b", ";counted", ".byte", "$c000"}) {
        EXPECT_TRUE(has(saved, edit)) << edit << "\n" << saved;
    }
    // The screens compared; a hidden cursor's place is no part of them.
    auto screen = [this](const std::string& name) {
        const std::string snap = snapshot(name);
        return snap.substr(0, snap.rfind("cursor "));
    };
    EXPECT_EQ(screen("listing_again"), screen("listing_saved"));
    EXPECT_TRUE(has(snapshot("list_saved"), " fb ")) << snapshot("list_saved");
    EXPECT_EQ(screen("list_again"), screen("list_saved"));
    EXPECT_TRUE(has(snapshot("listing_again"), "hidden")) << snapshot("listing_again");

    // The overview file holds each edit.
    namespace d = vellum::disasm;
    const std::string file = read_file(at("p.OVV"));
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    d::Project project;
    std::string stored_path;
    int version = 0;
    ASSERT_EQ(d::parse_overview(project, bytes, stored_path, version), d::OverviewRead::kLoaded);
    EXPECT_EQ(project.regions.size(), 2u);
    // Written again and read back, every field stays (pool positions aside):
    // the names, comments and all of record B but its comment index.
    d::Project again;
    ASSERT_EQ(
        d::parse_overview(again, d::overview_bytes(project, stored_path), stored_path, version),
        d::OverviewRead::kLoaded);
    ASSERT_EQ(again.count, project.count);
    for (int i = 0; i < project.count; ++i) {
        const auto row = static_cast<std::size_t>(i) * d::kRecordSize;
        for (int b = 0; b < d::kRecordSize; ++b) {
            if (b != d::kBComment && b != d::kBComment + 1) {
                EXPECT_EQ(again.record_b[row + b], project.record_b[row + b]) << i << ":" << b;
            }
        }
        d::EntryRecord first;
        d::EntryRecord second;
        d::get_entry(project, i + 1, first);
        d::get_entry(again, i + 1, second);
        EXPECT_EQ(second.address, first.address) << i;
        EXPECT_EQ(second.name, first.name) << i;
        EXPECT_EQ(second.comment, first.comment) << i;
    }
    d::EntryRecord e;
    d::find_entry_at(project, 0xFC, e);
    EXPECT_TRUE(e.link && e.name == "zp_fc") << e.name;
    d::find_entry_at(project, 0x0805, e);
    EXPECT_TRUE(e.partial && !e.high_half && e.reference_address == 0x080B);
    d::find_entry_at(project, 0x0807, e);
    EXPECT_EQ(e.comment, "counted");
    d::find_entry_at(project, 0x0809, e);
    EXPECT_EQ(e.end_address, 0x080A);
    EXPECT_EQ(e.name, "tabl0809");
}

}  // namespace
