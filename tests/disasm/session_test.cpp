// Shift-F4 through vellum in script mode: the first-time flow, the listing,
// saving the overview, refusals, view-only mode and the source output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "tests/disasm/disasm_session.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::read_file;

std::string program_bytes(std::size_t body) {
    std::string bytes = "\x01\x08";
    const std::string code("\xA9\x00\x8D\x20\xD0\x20\xD2\xFF\x60", 9);
    for (std::size_t i = 0; i < body; ++i) {
        bytes.push_back(code[i % code.size()]);
    }
    return bytes;
}

using vellum::disasm::testing::DisasmSession;

// "..", p.prg: the first time, the configuration, the listing, then back
// without saving: the panels and the cursor as before.
TEST_F(DisasmSession, FirstTimeConfigurationListingAndBack) {
    write("p.prg", program_bytes(27));
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Home\nkey Down\nsnap before\nkey Shift-F4\nsnap first\nkey Enter\n"
            "snap config\nkey Enter\nsnap listing\nkey Esc\nsnap ask\nkey N\nsnap after\n"),
        0)
        << err_;
    EXPECT_TRUE(has(snapshot("first"), "This is the first time you are working on this file."))
        << snapshot("first");
    const std::string config = snapshot("config");
    EXPECT_TRUE(has(config, "Disassembler Config")) << config;
    EXPECT_TRUE(has(config, "Start address (in hex):$0801")) << config;
    const std::string listing = snapshot("listing");
    EXPECT_TRUE(has(listing, "Disassemble 6502 (beta)")) << listing;
    EXPECT_TRUE(has(listing, "0801:0002:1  a9 00             lda #$00")) << listing;
    EXPECT_TRUE(has(listing, "jsr chrout")) << listing;  // ROM labels are on by default
    EXPECT_TRUE(has(listing, "Mode: Edit")) << listing;
    EXPECT_TRUE(has(snapshot("ask"), "Save the overview (.OVV) file?")) << snapshot("ask");
    const std::string before = snapshot("before");
    const std::string after = snapshot("after");
    // The clock may move; the panels and the cursor line may not.
    EXPECT_EQ(before.substr(before.find('\n')), after.substr(after.find('\n')));
    struct stat st {};
    EXPECT_NE(stat(at("p.OVV").c_str(), &st), 0);
}

// Shift-F4 hands the disassembler its file and settings as arguments of
// their own: a settings home deeper than any command line of the block holds
// does not keep it from starting.
TEST_F(DisasmSession, StartsWithASettingsHomeOfAnyLength) {
    std::string home = dir_;
    while (home.size() < 240) {
        home += "/a-long-directory-name-for-the-settings";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    }
    home_ = home;
    write("p.prg", program_bytes(27));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nsnap first\nkey Enter\n"
                  "key Enter\nsnap listing\nkey Esc\nkey N\n"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("first"), "This is the first time you are working on this file."))
        << snapshot("first");
    EXPECT_TRUE(has(snapshot("listing"), "0801:0002:1  a9 00             lda #$00"))
        << snapshot("listing");
}

// Yes to the save question writes p.OVV; the next Shift-F4 opens the project
// at once, and so does Shift-F4 on the overview file itself.
TEST_F(DisasmSession, SavedProjectOpensAgain) {
    write("p.prg", program_bytes(27));
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\nkey Esc\nkey Y\n"
            "snap saved\nkey Shift-F4\nsnap again\nkey Esc\nkey End\nkey Shift-F4\nsnap ovv\nkey "
            "Esc\n"),
        0)
        << err_;
    const std::string ovv = read_file(at("p.OVV"));
    ASSERT_GE(ovv.size(), 10u);
    EXPECT_EQ(ovv.substr(0, 4), std::string("\xFF\xFF\x02\x00", 4));
    EXPECT_EQ(ovv.substr(4, 6), std::string("p.prg\0", 6));
    const std::string again = snapshot("again");
    EXPECT_TRUE(has(again, "lda #$00")) << again;
    EXPECT_FALSE(has(again, "first time")) << again;
    EXPECT_TRUE(has(snapshot("ovv"), "File: p.prg")) << snapshot("ovv");
}

TEST_F(DisasmSession, ForeignOverviewAndLargeFilesAreRefused) {
    write("p.prg", program_bytes(27));
    write("p.OVV", std::string("\xFF\xFF\x02\x00other.prg\0", 13));
    write("q.prg", std::string(64000, '\xEA'));
    write("r.prg", std::string(63999, '\xEA'));
    // "..", p.OVV, p.prg, q.prg, r.prg in name order.
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Home\nkey Down\nkey Down\nkey Shift-F4\nsnap foreign\nkey Enter\n"
            "key Down\nkey Shift-F4\nsnap large\nkey Enter\nkey Down\nkey Shift-F4\nsnap fits\n"
            "key Esc\n"),
        0)
        << err_;
    EXPECT_TRUE(has(snapshot("foreign"), "Can't disassemble the file because an OVV"))
        << snapshot("foreign");
    EXPECT_TRUE(has(snapshot("large"), "larger than 63999 bytes.")) << snapshot("large");
    EXPECT_TRUE(has(snapshot("fits"), "This is the first time")) << snapshot("fits");
}

// A program inside an image is disassembled from a private copy.
TEST_F(DisasmSession, AProgramInsideADiskImageOpensTheListing) {
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    write("a.prg", program_bytes(27));
    const std::string make =
        "cd '" + work_ + "' && cc1541 -q -n test -i ab -f A -w a.prg d.d64 >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // "..", a.prg, d.d64: into the image, then Shift-F4 on its file.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Down\nkey Enter\nkey Down\nkey Shift-F4\n"
                  "key Enter\nkey Enter\nsnap listing\n"),
              0)
        << err_;
    const std::string listing = snapshot("listing");
    EXPECT_FALSE(has(listing, "can only work on DOS binary files")) << listing;
    EXPECT_TRUE(has(listing, "Disassemble 6502")) << listing;
}

TEST_F(DisasmSession, AReadOnlyDirectoryIsViewOnly) {
    write("p.prg", program_bytes(27));
    chmod(work_.c_str(), 0555);
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\nsnap view\n"
                  "key Esc\nsnap out\n"),
              0)
        << err_;
    chmod(work_.c_str(), 0755);
    const std::string view = snapshot("view");
    EXPECT_TRUE(has(view, "Mode: View Only")) << view;
    // Esc leaves at once: no save question.
    EXPECT_FALSE(has(snapshot("out"), "Save the overview")) << snapshot("out");
}

TEST_F(DisasmSession, AltF2WritesTheSource) {
    write("p.prg", program_bytes(9));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\nkey Alt-F2\n"
                  "snap dialog\nkey Enter\nsnap done\nkey Esc\nkey N\n"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("dialog"), "Disassemble File")) << snapshot("dialog");
    const std::string source = read_file(at("p.ASM"));
    // A new project writes Unix line ends.
    EXPECT_EQ(source.find('\r'), std::string::npos) << source;
    EXPECT_NE(source.find("chrout = $ffd2\n"), std::string::npos) << source;
    EXPECT_NE(source.find("org = $0801 ;C64 memory\n"), std::string::npos) << source;
    EXPECT_NE(source.find("lda #$00\n"), std::string::npos) << source;
    EXPECT_NE(source.find(".end\n"), std::string::npos) << source;
}

}  // namespace

// F1 in the listing opens the help file beside the programs.
TEST_F(DisasmSession, F1OpensTheProgramsHelpFile) {
    write("p.prg", program_bytes(27));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\nkey F1\n"
                  "snap help\nkey Esc\nsnap listing\n"),
              0)
        << err_;
    // The listing's own page, as its menus give it.
    EXPECT_TRUE(has(snapshot("help"), "Disassembling (16/0)")) << snapshot("help");
    EXPECT_TRUE(has(snapshot("listing"), "lda #$00")) << snapshot("listing");
}

// F6 on "lda ($fb),y" proposes the pointer's second byte linked to the
// first; after Ok the pointer and a store to its second byte use the name.
TEST_F(DisasmSession, F6OnAPointerLinksItsSecondByte) {
    write("p.prg", std::string("\x01\x08\xB1\xFB\x85\xFC\x60", 7));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\n"
                  "snap listing\nkey Down\nkey Down\nkey Down\nkey F6\nsnap dialog\nkey "
                  "Enter\nsnap labelled\nkey F3\nsnap list\nkey F3\nsnap back\nkey Esc\nkey N\n"),
              0)
        << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_TRUE(has(dialog, "Add/Modify Dest. Label")) << snapshot("listing") << dialog;
    EXPECT_TRUE(has(dialog, "Slave address (1 link)")) << dialog;
    EXPECT_TRUE(has(dialog, "Addr:$fc")) << dialog;
    EXPECT_TRUE(has(dialog, "Addr:$fb")) << dialog;
    EXPECT_TRUE(has(dialog, "zp_fc")) << dialog;
    const std::string labelled = snapshot("labelled");
    EXPECT_TRUE(has(labelled, "lda (zp_fb),y")) << labelled;
    EXPECT_TRUE(has(labelled, "sta zp_fb+1")) << labelled;
    // The label list opens on the pointer's entry; the link names its master.
    const std::string list = snapshot("list");
    EXPECT_EQ(row_of(list, 3), "AddrRange│Sep│Label Name      │Table/Base  │Link │Reg│Comment")
        << list;
    EXPECT_EQ(row_of(list, 4), "  fb     │   │zp_fb           │            │     │  1│") << list;
    EXPECT_EQ(row_of(list, 5), "  fc     │   │zp_fc           │            │ fb  │  1│") << list;
    // F3 again: the listing where it was.
    EXPECT_EQ(snapshot("back"), labelled);
}

// F6 on an immediate operand opens the partial label editor; a reference
// address without a label gets a generated one.
TEST_F(DisasmSession, F6OnAnImmediateSetsAPartialLabel) {
    write("p.prg", std::string("\x01\x08\xA9\x05\xA2\x01\x60", 7));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\n"
                  "key Down\nkey Down\nkey Down\nkey F6\nsnap dialog\nkey Tab\ntype 0805\n"
                  "snap filled\nkey Enter\nsnap one\nkey Enter\nsnap labelled\n"
                  "key Esc\nkey N\n"),
              0)
        << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_TRUE(has(dialog, "Add/Edit Partial Label")) << dialog;
    EXPECT_TRUE(has(dialog, "Addr:$0801")) << dialog;
    EXPECT_TRUE(has(dialog, "Value:$05")) << dialog;
    EXPECT_TRUE(has(dialog, "(•) Low")) << dialog;
    const std::string labelled = snapshot("labelled");
    EXPECT_TRUE(has(labelled, "lda #<lbl_0805")) << snapshot("one") << labelled;
    EXPECT_TRUE(has(labelled, "lbl_0805 rts")) << labelled;
}

// F7 on a code row proposes a one-byte table there with a "tabl" name; Ok
// turns the row into data.
TEST_F(DisasmSession, F7MarksATable) {
    write("p.prg", std::string("\x01\x08\xA9\x05\xA2\x01\x60", 7));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\n"
                  "key Down\nkey Down\nkey Down\nkey F7\nsnap dialog\nkey Tab\nkey Tab\ntype 2\n"
                  "key Enter\nkey Enter\nsnap table\nkey Esc\nkey N\n"),
              0)
        << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_TRUE(has(dialog, " Add New Table ")) << dialog;
    EXPECT_TRUE(has(dialog, "Start:$0801")) << dialog;
    EXPECT_TRUE(has(dialog, "(•) .byte")) << dialog;
    EXPECT_TRUE(has(dialog, "tabl0801")) << dialog;
    const std::string table = snapshot("table");
    EXPECT_TRUE(has(table, "tabl0801 .byte")) << table;
    EXPECT_TRUE(has(table, "ldx #$01")) << table;
}

// "High" in the partial label editor: the operand names the high half, and
// the label list shows the reference as ">" and its address.
TEST_F(DisasmSession, F6HighHalfOfAPartialLabel) {
    write("p.prg", std::string("\x01\x08\xA9\x08\xA2\x01\x60", 7));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\n"
                  "key Down\nkey Down\nkey Down\nkey F6\nkey Tab\ntype 0805\nkey Tab\nkey Tab\n"
                  "key Right\nkey Space\nsnap high\nkey Enter\nsnap labelled\nkey F3\nsnap list\n"
                  "key F3\nkey Esc\nkey N\n"),
              0)
        << err_;
    EXPECT_TRUE(has(snapshot("high"), "( ) Low   (•) High")) << snapshot("high");
    const std::string labelled = snapshot("labelled");
    EXPECT_TRUE(has(labelled, "0801:0002:1  a9 08             lda #>lbl_0805")) << labelled;
    EXPECT_TRUE(has(labelled, "lbl_0805 rts")) << labelled;
    // The partial label has no name and its row no target: the list opens
    // on the first entry.
    const std::string list = snapshot("list");
    EXPECT_EQ(row_of(list, 4), "  00     │   │ddirreg         │            │     │---│") << list;
    EXPECT_EQ(row_of(list, 8), "0801     │   │                │            │>0805│  1│") << list;
}

// The label list on a project without labels (ROM labels switched off in
// the first configuration): "No labels", a new label from the list, its
// goto, the new-table dialog, the pop-up, and back to the listing.
TEST_F(DisasmSession, LabelListSession) {
    write("p.prg", std::string("\x01\x08\xA9\x00\x8D\x20\xD0\x60", 8));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\n"
                  "key Tab\nkey Tab\nkey Tab\nkey Space\nkey Enter\nsnap listing\n"
                  "key F3\nsnap empty\nkey F6\nsnap add\ntype 0805\nkey Tab\ntype Done\nkey Enter\n"
                  "snap added\nkey F5\nsnap edit\nkey Esc\nkey F7\nsnap table\nkey Esc\n"
                  "key F8\nsnap newtable\nkey Esc\n"
                  "key F9\nsnap goto\ntype 0900\nkey Enter\nsnap nolabel\nkey Enter\nkey Esc\n"
                  "mouse click right 20 4\nsnap popup\nkey Esc\nkey F3\nsnap back\n"
                  "key Esc\nkey N\n"),
              0)
        << err_;
    const std::string empty = snapshot("empty");
    EXPECT_EQ(row_of(empty, 3), "AddrRange│Sep│Label Name      │Table/Base  │Link │Reg│Comment")
        << empty;
    EXPECT_EQ(row_of(empty, 4), "No labels") << empty;
    EXPECT_EQ(row_of(empty, 5), "") << empty;
    const std::string add = snapshot("add");
    EXPECT_TRUE(has(add, " Add New Label ")) << add;
    EXPECT_TRUE(has(add, "Addr:$        Name:")) << add;  // starts empty
    EXPECT_FALSE(has(add, "Label has no links")) << add;
    const std::string added = snapshot("added");
    EXPECT_EQ(row_of(added, 4), "0805     │   │done            │            │     │  1│") << added;
    // F5 and F7 edit the selected entry.
    const std::string edit = snapshot("edit");
    EXPECT_TRUE(has(edit, " Add/Modify Source Label ")) << edit;
    EXPECT_TRUE(has(edit, "Addr:$0805") && has(edit, "Name: done")) << edit;
    EXPECT_TRUE(has(snapshot("table"), "Start:$0805")) << snapshot("table");
    EXPECT_TRUE(has(snapshot("table"), "Label: done")) << snapshot("table");
    // Nothing follows "done": the table may run to the program's last byte,
    // the load address not counted.
    EXPECT_TRUE(has(snapshot("table"), "End:$0806")) << snapshot("table");
    const std::string table = snapshot("newtable");
    EXPECT_TRUE(has(table, " Add New Table ")) << table;
    EXPECT_TRUE(has(table, "Start:$        End:$        or size:")) << table;
    const std::string go = snapshot("goto");
    EXPECT_TRUE(has(go, " Goto Label ")) << go;
    EXPECT_TRUE(has(go, "Enter label address...")) << go;
    EXPECT_TRUE(has(go, "0805")) << go;
    EXPECT_TRUE(has(snapshot("nolabel"), "No label assigned to this address."))
        << snapshot("nolabel");
    const std::string popup = snapshot("popup");
    EXPECT_TRUE(has(popup, "add/edit Label              F5")) << popup;
    EXPECT_TRUE(has(popup, "dElete table            Alt-F7")) << popup;
    EXPECT_TRUE(has(popup, "Goto address                F9")) << popup;
    const std::string back = snapshot("back");
    EXPECT_TRUE(has(back, "Addr|Offs|Rg|Data")) << back;
    EXPECT_TRUE(has(back, "0805:0006:1  d0 60    done")) << back;
    // The listing's rows below its header are those before F3 but for the label.
    EXPECT_EQ(row_of(back, 5), row_of(snapshot("listing"), 5));
}

// The listing's function-key bar on the two bottom rows below 19 listing
// rows, the label list's own bar while it is shown, and a click on a cell
// issuing its key.
TEST_F(DisasmSession, FunctionKeyBars) {
    write("p.prg", program_bytes(120));
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\n"
                  "snap listing\nkey F3\nsnap list\nkey F3\nsnap back\n"
                  "mouse click left 30 24\nsnap goto\nkey Esc\nkey Esc\nkey N\n"),
              0)
        << err_;
    const std::string listing = snapshot("listing");
    EXPECT_EQ(row_of(listing, 22).substr(0, 10), "081c:001d:") << listing;
    const std::string listing_keys = row_of(listing, 23) + "\n" + row_of(listing, 24);
    for (const char* cell : {"F1 Help", "F2 RegionEdtr", "F3 LabelEditr", "F4 SaveOvervw",
                             "F5 SetSrcLabl", "F6 SetDesLabl", "F7 SetSrcTabl", "F8 SetDesTabl",
                             "F9 Goto Addr", "F10Quit", "F11Edit Other", "F12Find"}) {
        EXPECT_TRUE(has(listing_keys, cell)) << cell << "\n" << listing;
    }
    const std::string list = snapshot("list");
    const std::string list_keys = row_of(list, 23) + "\n" + row_of(list, 24);
    for (const char* cell : {"F2 RegionEdtr", "F3 ExitEditor", "F5 Edit Label", "F6 SetNewLabl",
                             "F7 Edit Table", "F8 SetNewTabl", "F9 Goto Addr", "F11EditCommnt"}) {
        EXPECT_TRUE(has(list_keys, cell)) << cell << "\n" << list;
    }
    EXPECT_FALSE(has(list_keys, "SetSrcLabl")) << list;
    EXPECT_EQ(row_of(snapshot("back"), 23), row_of(listing, 23)) << snapshot("back");
    EXPECT_TRUE(has(snapshot("goto"), " Goto Address ")) << snapshot("goto");
}
