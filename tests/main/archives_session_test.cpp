// The other archive kinds through vellum in script mode: Enter shows names,
// types, sizes and the ArcType column, ".." returns to the file; an ARC's
// unknown methods warn once, an 800-member CPK shows its box, an ARC that
// starts with 3 is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/formats/archive_builders.h"
#include "tests/main/session_fixture.h"

namespace {

using vellum::testing::kFixtureTime;
using vellum::testing::set_mtime;
namespace ft = vellum::formats::test;

class ArchivesSession : public vellum::testing::SessionTest {
  protected:
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            << std::string(bytes.begin(), bytes.end());
        set_mtime(work_ + "/" + name, kFixtureTime);
    }
    // Enter on the only file, a snapshot, ".." and another snapshot.
    std::string enter_and_leave(const std::string& name) {
        EXPECT_EQ(
            run("key Ctrl-Y\nkey End\nkey Enter\nsnap inside\nkey Home\nkey Enter\nsnap back\n"), 0)
            << err_;
        const std::string back = snapshot("back");
        EXPECT_EQ(back.find(shown_work() + "/" + name), std::string::npos) << back;
        EXPECT_NE(back.find(name), std::string::npos) << back;
        return snapshot("inside");
    }
    // Every piece in order on one line of the snapshot.
    static bool has_row(const std::string& snap, const std::vector<std::string>& pieces) {
        std::size_t line_start = 0;
        while (line_start < snap.size()) {
            std::size_t line_end = snap.find('\n', line_start);
            if (line_end == std::string::npos) {
                line_end = snap.size();
            }
            const std::string line = snap.substr(line_start, line_end - line_start);
            std::size_t at = 0;
            bool all = true;
            for (const std::string& p : pieces) {
                at = line.find(p, at);
                if (at == std::string::npos) {
                    all = false;
                    break;
                }
                at += p.size();
            }
            if (all) {
                return true;
            }
            line_start = line_end + 1;
        }
        return false;
    }
};

// One archive: its file name, its bytes and, for each expected row, the pieces that has_row must
// find in order.
struct KindCase {
    std::string file;
    std::vector<std::uint8_t> bytes;
    std::vector<std::vector<std::string>> rows;  // pieces of each row, in order
};

// Builds every archive kind anew on each call, and each case uses a different file name.
std::vector<KindCase> kind_cases() {
    std::vector<KindCase> cases;
    {
        ft::ArcMember a{
            .name = "SQUEEZED", .letter = 'S', .method = 2, .data = ft::mixed_bytes(900, 1)};
        ft::ArcMember b{.name = "CRUNCHED", .method = 5, .data = ft::mixed_bytes(3000, 2)};
        ft::ArcMember c{.name = "PACKED",
                        .letter = 'U',
                        .version = 1,
                        .method = 1,
                        .data = std::vector<std::uint8_t>(600, 7)};
        cases.push_back({"games.arc",
                         ft::arc_file({a, b, c}),
                         {{"\"SQUEEZED\"", "SEQ", "squeezd"},
                          {"\"CRUNCHED\"", "PRG", "crunch1"},
                          {"1", "\"PACKED\"", "USR", "packRLE"}}});
    }
    {
        ft::ArcMember m{.name = "DISSOLVED", .method = 3, .data = ft::mixed_bytes(2000, 9)};
        // The SDA is an ARC body placed after the bytes from sda_stub(8), and it must list like an
        // ARC.
        auto sda = ft::sda_stub(8);
        const auto body = ft::arc_file({m});
        sda.insert(sda.end(), body.begin(), body.end());
        cases.push_back({"self.sda", sda, {{"\"DISSOLVED\"", "PRG", "crunchd"}}});
    }
    // RECORDS has type 0x84 and an extra field of 40; it lists as REL.
    const std::vector<ft::ArkFile> ark = {{"FIRST", 0x82, ft::mixed_bytes(600, 3)},
                                          {"RECORDS", 0x84, ft::mixed_bytes(254 * 3, 4), 40}};
    cases.push_back(
        {"tools.ark",
         ft::ark_file(ark),
         {{"3", "\"FIRST\"", "PRG", "no comp"}, {"3", "\"RECORDS\"", "REL", "no comp"}}});
    // The same bytes under a .srk name. FIRST lists as it does in the ARK, but for RECORDS only
    // the name and REL are checked.
    cases.push_back({"tools.srk",
                     ft::ark_file(ark),
                     {{"3", "\"FIRST\"", "PRG", "no comp"}, {"\"RECORDS\"", "REL"}}});
    cases.push_back({"lib.lbr",
                     ft::lbr_file({{"ALPHA", 'P', ft::mixed_bytes(300, 5)},
                                   {"BETA", 'S', ft::text_bytes("HELLO")}}),
                     {{"\"ALPHA\"", "PRG"}, {"\"BETA\"", "SEQ"}}});
    cases.push_back(
        {"pack.lha",
         ft::lha_file({{.name = std::string("GAME\0S", 6),
                        .method = "-lh5-",
                        .data = ft::text_bytes("xx"),
                        .original = 5000},
                       {.name = "PLAIN", .method = "-lh0-", .data = ft::text_bytes("12")}}),
         {{"\"GAME\"", "SEQ", "-lh5-"}, {"\"PLAIN\"", "PRG", "-lh0-"}}});
    cases.push_back({"disk.spy",
                     ft::spy_file({{"SPYONE", 0x82, ft::mixed_bytes(300, 6)},
                                   {"SPYTWO", 0x81, ft::mixed_bytes(10, 7)}}),
                     {{"\"SPYONE\"", "PRG"}, {"\"SPYTWO\"", "SEQ"}}});
    cases.push_back({"crunch.cpk",
                     ft::cpk_file({{"GAME,S", {0x41, 0xF7, 0x05, 0x42, 0xF7, 0x00}},
                                   {"NOSUFFIX", ft::cpk_code(ft::mixed_bytes(1000, 8))}}),
                     {{"\"GAME\"", "SEQ"}, {"\"NOSUFFIX\"", "PRG"}}});
    cases.push_back(
        {"set.wra",
         ft::wra_file({{"WONE", 2, ft::text_bytes("ABCDEFG")}, {"WTWO", 1, ft::text_bytes("XY")}}),
         {{"\"WONE\"", "PRG", "LempZiv"}, {"\"WTWO\"", "SEQ", "LempZiv"}}});
    return cases;
}

TEST_F(ArchivesSession, EnterShowsEveryKindAndDotDotReturns) {
    // Each case's file is deleted before one is written, which leaves it the only file in the work
    // directory for the End and Enter keys.
    for (const KindCase& k : kind_cases()) {
        for (const KindCase& other : kind_cases()) {
            std::remove((work_ + "/" + other.file).c_str());
        }
        put(k.file, k.bytes);
        const std::string inside = enter_and_leave(k.file);
        EXPECT_NE(inside.find(shown_work() + "/" + k.file), std::string::npos) << inside;
        EXPECT_NE(inside.find("This image type doesn't support labels"), std::string::npos)
            << inside;
        EXPECT_FALSE(has_row(inside, {"..", "nothing"})) << inside;
        for (const auto& row : k.rows) {
            EXPECT_TRUE(has_row(inside, row)) << k.file << " " << row[0] << "\n" << inside;
        }
    }
}

TEST_F(ArchivesSession, ArcWithUnknownMethodsWarnsOnce) {
    ft::ArcMember good{.name = "GOOD", .data = ft::text_bytes("DATA")};
    ft::ArcMember odd{.name = "ODD", .version = 1, .method = 4, .data = ft::text_bytes("X")};
    // ODD is added twice, so a single message must count both members.
    put("mixed.arc", ft::arc_file({good, odd, odd}));
    ASSERT_EQ(run("key Ctrl-Y\nkey End\nkey Enter\nsnap message\nkey Enter\nsnap inside\n"
                  "key Down\nkey Down\nsnap moved\n"),
              0)
        << err_;
    const std::string message = snapshot("message");
    EXPECT_NE(message.find("Errors were detected on some files:"), std::string::npos) << message;
    EXPECT_NE(message.find("2 used undefine compression methods"), std::string::npos) << message;
    const std::string inside = snapshot("inside");
    EXPECT_EQ(inside.find("Errors were detected"), std::string::npos) << inside;
    EXPECT_TRUE(has_row(inside, {"\"GOOD\"", "PRG", "nothing"})) << inside;
    // Members with the unknown method are left out of the listing.
    EXPECT_EQ(inside.find("ODD"), std::string::npos) << inside;
    // Moving the cursor down must not bring the warning back.
    EXPECT_EQ(snapshot("moved").find("Errors were detected"), std::string::npos);
    // A restart reads the archive again without a second warning.
    ASSERT_EQ(
        run("key Ctrl-Y\nkey End\nkey Enter\nkey Enter\ntype echo ran\nkey Enter\nsnap after\n",
            "/q"),
        0)
        << err_;
    const std::string after = snapshot("after");
    EXPECT_NE(after.find(shown_work() + "/mixed.arc"), std::string::npos) << after;
    EXPECT_EQ(after.find("Errors were detected"), std::string::npos) << after;
}

TEST_F(ArchivesSession, CpkOfEightHundredMembersShowsItsBox) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
    // 800 members, each with the same small coded body.
    for (int i = 0; i < 800; ++i) {
        members.push_back({"F" + std::to_string(i), ft::cpk_code(ft::text_bytes("AB"))});
    }
    put("big.cpk", ft::cpk_file(members));
    ASSERT_EQ(
        run("key Ctrl-Y\nkey End\nkey Enter\nsnap message\nkey Enter\nkey End\nsnap inside\n"), 0)
        << err_;
    const std::string message = snapshot("message");
    EXPECT_NE(message.find("This image contains too many files."), std::string::npos) << message;
    EXPECT_NE(message.find("Not all of them will be displayed!"), std::string::npos) << message;
    const std::string inside = snapshot("inside");
    // After End, F798 is shown and F799 is not, so not all 800 members appear.
    EXPECT_NE(inside.find("\"F798\""), std::string::npos) << inside;
    EXPECT_EQ(inside.find("\"F799\""), std::string::npos) << inside;
}

TEST_F(ArchivesSession, ArcStartingWithThreeIsRefused) {
    ft::ArcMember m{.name = "GOOD", .data = ft::text_bytes("DATA")};
    auto bytes = ft::arc_file({m});
    // Only the first byte changes; the rest is a well-formed one-member ARC.
    bytes[0] = 3;
    put("bad.arc", bytes);
    ASSERT_EQ(run("key Ctrl-Y\nkey End\nkey Enter\nsnap message\nkey Enter\nsnap after\n"), 0)
        << err_;
    const std::string message = snapshot("message");
    EXPECT_NE(message.find("This is not a valid .ARC/SDA file!"), std::string::npos) << message;
    const std::string after = snapshot("after");
    // Once the message is dismissed, the panel stays outside the file.
    EXPECT_EQ(after.find(shown_work() + "/bad.arc"), std::string::npos) << after;
}

TEST_F(ArchivesSession, RestartStaysInsideAnArk) {
    put("tools.ark", ft::ark_file({{"ONLY", 0x82, ft::mixed_bytes(100, 1)}}));
    const std::string script =
        "key Ctrl-Y\nkey End\nkey Enter\nsnap before\n"
        "type echo ran-$((6*7))\nkey Enter\nsnap after\n";
    ASSERT_EQ(run(script, "/q"), 0) << err_;
    const std::string before = snapshot("before");
    ASSERT_NE(before.find(shown_work() + "/tools.ark"), std::string::npos) << before;
    // The screen after the command matches the one before, so the panel remains inside the ARK
    // across the restart.
    EXPECT_EQ(snapshot("after"), before);
}

}  // namespace
