// Alt-F5 to Alt-F8 through vellum in script mode, on a project whose
// overview file the test writes: a master with links and partial labels,
// and one that starts a table.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "disasm/overview.h"
#include "disasm/project.h"
#include "tests/main/session_fixture.h"

namespace vellum::disasm {
namespace {

// At $0801: lda #<master, ldx #>master, lda master, lda master+1,
// sta master+2, lda tabl, lda tabl+1, rts; $0815-$0824 data.
const std::vector<std::uint8_t> kBody = {
    0xA9, 0x15,        // 0801 lda #$15
    0xA2, 0x08,        // 0803 ldx #$08
    0xAD, 0x15, 0x08,  // 0805 lda $0815
    0xAD, 0x16, 0x08,  // 0808 lda $0816
    0x8D, 0x17, 0x08,  // 080b sta $0817
    0xAD, 0x1D, 0x08,  // 080e lda $081d
    0xAD, 0x1E, 0x08,  // 0811 lda $081e
    0x60, 0xEA,        // 0814 rts, nop
    0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xEA,
};

void store(Project& p, EntryRecord r) {
    store_entry(p, r);
    sort_entries(p);
}

EntryRecord label(std::uint16_t address, const std::string& name) {
    EntryRecord r;
    r.address = address;
    r.name = name;
    return r;
}

// The overview of p.prg with the two masters, their links and partials.
std::vector<std::uint8_t> project_overview() {
    Project p;
    p.program = {0x01, 0x08};
    p.program.insert(p.program.end(), kBody.begin(), kBody.end());
    p.configured = true;
    p.start_address = 0x0801;
    p.skip_load_address = true;
    ensure_default_region(p);
    store(p, label(0x0815, "master"));
    EntryRecord link = label(0x0816, "second");
    link.link = true;
    link.link_offset = 1;
    store(p, link);
    link = label(0x0817, "third");
    link.link = true;
    link.link_offset = 2;
    store(p, link);
    EntryRecord partial;
    partial.address = 0x0801;
    partial.partial = true;
    partial.reference_address = 0x0815;
    store(p, partial);
    partial.address = 0x0803;
    partial.high_half = true;
    store(p, partial);
    EntryRecord table = label(0x081D, "tabl");
    table.table_type = kTableBytes;
    table.end_address = 0x0824;
    store(p, table);
    link = label(0x081E, "tnext");
    link.link = true;
    link.link_offset = 1;
    store(p, link);
    return overview_bytes(p, "p.prg");
}

class RemovalSession : public vellum::testing::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        std::vector<std::uint8_t> prg = {0x01, 0x08};
        prg.insert(prg.end(), kBody.begin(), kBody.end());
        write("p.prg", prg);
        write("p.OVV", project_overview());
    }
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static bool has(const std::string& snap, const std::string& text) {
        return snap.find(text) != std::string::npos;
    }
    // "..", p.OVV, p.prg: Shift-F4 on p.prg opens the project at once.
    static std::string open() { return "key Ctrl-Y\nkey Home\nkey Down\nkey Down\nkey Shift-F4\n"; }
};

// Alt-F6 on "lda master": " Remove Label ", then " Remove Label Links ";
// afterwards the links are ordinary labels and the partial labels are gone.
TEST_F(RemovalSession, RemovingAMasterAsksTwiceAndLeavesOrdinaryLabels) {
    const std::string down5 = "key Down\nkey Down\nkey Down\nkey Down\nkey Down\n";
    ASSERT_EQ(
        run(open() + "key F4\nkey Y\nsnap listing\n" + down5 + "key Alt-F6\nsnap label\nkey Y\n" +
            "snap links\nkey Y\nsnap after\nkey Esc\nkey N\n"),
        0)
        << err_;
    const std::string listing = snapshot("listing");
    EXPECT_TRUE(has(listing, "lda #<master")) << listing;
    EXPECT_TRUE(has(listing, "ldx #>master")) << listing;
    EXPECT_TRUE(has(listing, "lda master+1")) << listing;
    const std::string label = snapshot("label");
    EXPECT_TRUE(has(label, " Remove Label ")) << label;
    EXPECT_TRUE(has(label, "Label \"master\" selected.")) << label;
    EXPECT_TRUE(has(label, "Remove this label at address $0815?")) << label;
    const std::string links = snapshot("links");
    EXPECT_TRUE(has(links, " Remove Label Links ")) << links;
    EXPECT_TRUE(has(links, "Other invisible labels and/or partial labels are linked")) << links;
    EXPECT_TRUE(has(links, "to this label. Removing this label will remove these links.")) << links;
    EXPECT_TRUE(has(links, "Remove the label anyways?")) << links;
    const std::string after = snapshot("after");
    EXPECT_FALSE(has(after, "Remove")) << after;
    EXPECT_FALSE(has(after, "master")) << after;
    EXPECT_TRUE(has(after, "0801:0002:1  a9 15             lda #$15")) << after;
    EXPECT_TRUE(has(after, "0803:0004:1  a2 08             ldx #$08")) << after;
    EXPECT_TRUE(has(after, "0805:0006:1  ad 15 08          lda $0815")) << after;
    EXPECT_TRUE(has(after, "0808:0009:1  ad 16 08          lda second")) << after;
    EXPECT_TRUE(has(after, "080b:000c:1  8d 17 08          sta third")) << after;
    EXPECT_TRUE(has(after, "0815:0016:1  ea                nop")) << after;
    EXPECT_TRUE(has(after, "0816:0017:1  ea       second   nop")) << after;
    EXPECT_TRUE(has(after, "0817:0018:1  ea       third    nop")) << after;
    // The other master keeps its link.
    EXPECT_TRUE(has(after, "lda tabl+1")) << after;
    // Saved before, modified by the removal.
    EXPECT_FALSE(has(listing, "%* File: p.prg")) << listing;
    EXPECT_TRUE(has(after, "%* File: p.prg")) << after;
}

// A master that starts a table: the first question is about the table, Yes
// removes it without " Remove Table ", then the links are asked about.
TEST_F(RemovalSession, RemovingATableMasterAsksAboutTheTable) {
    const std::string down8 =
        "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
        "key Down\nkey Down\n";
    ASSERT_EQ(run(open() + "key PgDn\nsnap before\nkey Ctrl-Home\n" + down8 +
                  "key Alt-F6\nsnap label\nkey Y\nsnap links\nkey Y\nsnap after\n"
                  "key PgDn\nsnap rows\nkey Esc\nkey N\n"),
              0)
        << err_;
    const std::string before = snapshot("before");
    EXPECT_TRUE(has(before, "tabl     .byte")) << before;
    const std::string label = snapshot("label");
    EXPECT_TRUE(has(label, " Remove Label ")) << label;
    EXPECT_TRUE(has(label, "Label \"tabl\" selected.")) << label;
    EXPECT_TRUE(has(label, "There is a table defined at address $081D.")) << label;
    EXPECT_TRUE(has(label, "Should I remove the table as well?")) << label;
    const std::string links = snapshot("links");
    EXPECT_TRUE(has(links, " Remove Label Links ")) << links;
    EXPECT_FALSE(has(links, " Remove Table ")) << links;
    const std::string after = snapshot("after");
    EXPECT_FALSE(has(after, "Remove")) << after;
    EXPECT_TRUE(has(after, "080e:000f:1  ad 1d 08          lda $081d")) << after;
    EXPECT_TRUE(has(after, "0811:0012:1  ad 1e 08          lda tnext")) << after;
    const std::string rows = snapshot("rows");
    EXPECT_FALSE(has(rows, ".byte")) << rows;
    EXPECT_TRUE(has(rows, "081d:001e:1  ea                nop")) << rows;
    EXPECT_TRUE(has(rows, "081e:001f:1  ea       tnext    nop")) << rows;
}

// Alt-F8 on "lda tabl+1" removes the covering table after " Remove Table ";
// its label stays. No changes nothing; origin rows and rows without a
// target do nothing.
TEST_F(RemovalSession, AltF8RemovesTheCoveringTable) {
    const std::string down9 =
        "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
        "key Down\nkey Down\nkey Down\n";
    ASSERT_EQ(run(open() + "key Down\nkey Alt-F5\nkey Alt-F7\nsnap origin\nkey Ctrl-Home\n" +
                  down9 + "key Down\nkey Alt-F6\nkey Alt-F8\nsnap rts\nkey Ctrl-Home\n" + down9 +
                  "key Alt-F8\nsnap ask\nkey N\nsnap kept\nkey Alt-F8\nkey Y\nkey PgDn\n"
                  "snap rows\nkey Esc\nkey N\n"),
              0)
        << err_;
    EXPECT_FALSE(has(snapshot("origin"), "Remove")) << snapshot("origin");
    EXPECT_FALSE(has(snapshot("rts"), "Remove")) << snapshot("rts");
    const std::string ask = snapshot("ask");
    EXPECT_TRUE(has(ask, " Remove Table ")) << ask;
    EXPECT_TRUE(has(ask, "Remove the \".byte\" table entry that")) << ask;
    EXPECT_TRUE(has(ask, "exists from address $081D to $0824?")) << ask;
    const std::string kept = snapshot("kept");
    EXPECT_FALSE(has(kept, "Remove")) << kept;
    EXPECT_TRUE(has(kept, "lda tabl+1")) << kept;
    const std::string rows = snapshot("rows");
    EXPECT_FALSE(has(rows, ".byte")) << rows;
    EXPECT_TRUE(has(rows, "081d:001e:1  ea       tabl     nop")) << rows;
    EXPECT_TRUE(has(rows, "081e:001f:1  ea       tnext    nop")) << rows;
}

}  // namespace
}  // namespace vellum::disasm
