// Cartridge files: the check report line by line, the header-size repair
// and its question, cancelling, and damaged files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/cartridge.h"

namespace vellum::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The two-byte marker the report places before and after each value it highlights, as every
// expected line shows.
const std::string U = "\xF7U";

// The defaults describe one 0x2000-byte ROM chip loaded at $8000, bank 0, with `length` counting
// the 16-byte chip header plus its data.
struct Packet {
    std::uint32_t length = 16 + 0x2000;
    std::uint16_t chip = 0;
    std::uint16_t bank = 0;
    std::uint16_t load = 0x8000;
    std::uint16_t size = 0x2000;
};

// Writes `v` big-endian into `n` bytes: v = 0x40 with n = 4 at offset 16 puts 00 00 00 40 in bytes
// 16 to 19.
void put_be(Bytes& b, std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * (n - 1 - i)));
    }
}

// Builds a 64-byte header: signature at 0, header size at 16, version 1.0 at 20, type at 22, EXROM
// and GAME at 24 and 25, name from 32. Then comes a "CHIP" header per packet, followed by `length
// − 16` bytes of 0xAA only when `length` is above 16 and at most 0x10000. So lengths of 0, 8 or
// 0x7FFFFFFF produce a header with no body.
Bytes crt_file(const std::vector<Packet>& packets, std::uint16_t type = 0,
               std::uint32_t header_size = 64, std::uint8_t exrom = 0, std::uint8_t game = 1,
               const std::string& signature = "C64 CARTRIDGE   ",
               const std::string& name = "TEST GAME") {
    Bytes b(64, 0);
    std::copy(signature.begin(), signature.end(), b.begin());
    put_be(b, 16, header_size, 4);
    b[20] = 1;
    b[21] = 0;
    put_be(b, 22, type, 2);
    b[24] = exrom;
    b[25] = game;
    std::copy(name.begin(), name.end(), b.begin() + 32);
    for (const Packet& p : packets) {
        Bytes h(16, 0);
        std::copy_n("CHIP", 4, h.begin());
        put_be(h, 4, p.length, 4);
        put_be(h, 8, p.chip, 2);
        put_be(h, 10, p.bank, 2);
        put_be(h, 12, p.load, 2);
        put_be(h, 14, p.size, 2);
        b.insert(b.end(), h.begin(), h.end());
        if (p.length > 16 && p.length <= 0x10000) {
            b.insert(b.end(), p.length - 16, 0xAA);
        }
    }
    return b;
}

// Collects every report line. Returning false from `line` stands for Esc at a page pause: with
// `esc_at` 14 the fourteenth line gets false and the earlier ones get true.
class Report final : public CheckReport {
  public:
    bool line(std::string_view text) override {
        lines.emplace_back(text);
        return esc_at < 0 || static_cast<int>(lines.size()) < esc_at;
    }
    std::vector<std::string> lines;
    int esc_at = -1;  // the line whose page pause answers Esc
};

// Plain questions get their default answer; the yes/no/cancel question returns `answer` and
// records how often it was asked and with what title and text.
class Asker final : public Prompter {
  public:
    void message(std::string_view, const std::vector<std::string>&) override {}
    bool ask(std::string_view, const std::vector<std::string>&, bool d) override { return d; }
    void progress(std::string_view, std::string_view, int, int) override {}
    ExtendedDosAnswer ask_extended_dos(const ExtendedDosQuestion&) override { return {}; }
    QuestionAnswer ask_yes_no_cancel(std::string_view title, const std::vector<std::string>& lines,
                                     bool default_yes) override {
        ++asked;
        this->title = title;
        text = lines;
        // The header-size question must default to No, so pressing Enter never changes the file.
        EXPECT_FALSE(default_yes);
        return answer;
    }
    QuestionAnswer answer = QuestionAnswer::kNo;
    int asked = 0;
    std::string title;
    std::vector<std::string> text;
};

struct Checked {
    int result = 0;
    Report report;
    Asker asker;
    Bytes after;
    int writes = 0;
};

// The image is writable, so `after` and `writes` show whether the check changed the file;
// `scan_only` true is meant to leave it untouched.
std::unique_ptr<Checked> check(const Bytes& file, bool scan_only = true,
                               QuestionAnswer answer = QuestionAnswer::kNo, int esc_at = -1) {
    auto c = std::make_unique<Checked>();
    MemoryImage io(file, true);
    c->asker.answer = answer;
    c->report.esc_at = esc_at;
    c->result = check_cartridge_file(io, scan_only, c->report, c->asker);
    c->after = io.bytes();
    c->writes = io.write_calls();
    return c;
}

bool has_line(const Checked& c, const std::string& line) {
    return std::find(c.report.lines.begin(), c.report.lines.end(), line) != c.report.lines.end();
}

TEST(Cartridge, FullReportOfASoundFile) {
    // Packets are tabled two to a row; the third (chip 1) shows as RAM. EXROM 0 reports as active
    // and GAME 1 as inactive.
    const auto c = check(crt_file({{}, {.bank = 1, .load = 0xA000}, {.chip = 1, .bank = 2}}));
    const std::vector<std::string> expected = {
        "  Signature: \"" + U + "C64 CARTRIDGE   " + U + "\" (valid)",
        "Header Size: " + U + "64" + U + " ",
        "   CRT name: " + U + "TEST GAME" + U,
        "       Type: " + U + "Normal cartridge" + U + " (type# 0)",
        "       Mode: " + U + "standard" + U,
        "  Version #: " + U + "01.00" + U,
        " EXROM line: " + U + "active" + U,
        "  GAME line: " + U + "inactive" + U,
        "",
        "           " + U + "Module Info" + U + "                 ",
        "",
        " LoadAdr | Typ |  Bank | RomSize        LoadAdr | Typ |  Bank | RomSize",
        std::string(32, '-') + "       " + std::string(32, '-'),
        "  $8000  | ROM |     0 |  $2000          $A000  | ROM |     1 |  $2000 ",
        "  $8000  | RAM |     2 |  $2000        ",
        "",
        "No errors found. Life is good!",
    };
    EXPECT_EQ(c->report.lines, expected);
    EXPECT_EQ(c->result, 0);
    EXPECT_EQ(c->writes, 0);
}

TEST(Cartridge, HeaderFields) {
    struct Case {
        std::uint16_t type;
        std::uint8_t exrom, game;
        std::string type_line, mode;
    };
    // EXROM 1 with GAME 0 reports ULTIMAX; type numbers without a known name, even 300, print as
    // unknown and are not errors.
    for (const Case& k : {Case{7, 0, 0, U + "Fun Play" + U + " (type# 7)", "standard"},
                          Case{18, 1, 0, U + "Zaxxon" + U + " (type# 18)", "ULTIMAX"},
                          Case{19, 1, 1, "unknown (type# 19)", "standard"},
                          Case{300, 0, 1, "unknown (type# 300)", "standard"}}) {
        const auto c = check(crt_file({}, k.type, 64, k.exrom, k.game));
        EXPECT_TRUE(has_line(*c, "       Type: " + k.type_line)) << k.type;
        EXPECT_TRUE(has_line(*c, "       Mode: " + U + k.mode + U)) << k.type;
        EXPECT_EQ(c->result, 0) << k.type;
    }
}

TEST(Cartridge, FunPlayBanks) {
    // Type 7 shows its bank numbers converted rather than raw: 0x38 is listed as 7.
    const auto c = check(crt_file({{.bank = 0x09}, {.bank = 0x38}}, 7));
    EXPECT_TRUE(
        has_line(*c, "  $8000  | ROM |     9 |  $2000          $8000  | ROM |     7 |  $2000 "));
}

TEST(Cartridge, HeaderSizeRepair) {
    // The header size is 0x20 (32) instead of 64; the result is 1 in every non-cancel case, even
    // once corrected.
    const Bytes file = crt_file({{}}, 0, 0x20);
    struct Case {
        bool scan_only;
        QuestionAnswer answer;
        std::string ending;
        int result;
        std::uint8_t byte19;
    };
    for (const Case& k :
         {Case{true, QuestionAnswer::kYes, "not fixed)", 1, 0x20},
          Case{false, QuestionAnswer::kYes, "corrected.)", 1, 0x40},
          Case{false, QuestionAnswer::kNo, "not corrected)", 1, 0x20},
          Case{false, QuestionAnswer::kCancel, "scan cancelled)", kCheckCancelled, 0x20}}) {
        const auto c = check(file, k.scan_only, k.answer);
        EXPECT_TRUE(
            has_line(*c, "Header Size: " + U + "32" + U + "  (wrong, should be 64, " + k.ending))
            << k.ending;
        EXPECT_EQ(c->result, k.result) << k.ending;
        EXPECT_EQ(c->after[19], k.byte19) << k.ending;
        EXPECT_EQ(c->asker.asked, k.scan_only ? 0 : 1);
        // Only a Yes outside scan-only writes, and in a single call; scan-only never asks.
        EXPECT_EQ(c->writes, k.byte19 == 0x40 ? 1 : 0);
        if (!k.scan_only) {
            EXPECT_EQ(c->asker.title, " Header Size Wrong ");
            EXPECT_EQ(c->asker.text[2], "(it is set to 32, it should be 64)");
        }
        if (k.answer == QuestionAnswer::kCancel) {
            EXPECT_EQ(c->report.lines.back(), "Scan cancelled by user!");
        } else {
            // The packets are still read from offset 64.
            EXPECT_TRUE(has_line(*c, "  $8000  | ROM |     0 |  $2000        "));
            EXPECT_EQ(c->report.lines.back(), "Errors were found.");
        }
    }
    const Bytes fixed = check(file, false, QuestionAnswer::kYes)->after;
    // The repair stores 64 as a 4-byte big-endian value at offset 16.
    EXPECT_EQ(Bytes(fixed.begin() + 16, fixed.begin() + 20), (Bytes{0, 0, 0, 0x40}));
}

TEST(Cartridge, EscAtThePagePauseCancels) {
    // Five packets and a wrong header size; with Yes the header is marked for repair before Esc
    // arrives at the fourteenth line. Two more lines follow the Esc, ending in the cancel message.
    const Bytes file = crt_file({{}, {}, {}, {}, {}}, 0, 0x20);
    const auto c = check(file, false, QuestionAnswer::kYes, 14);
    EXPECT_EQ(c->result, kCheckCancelled);
    EXPECT_EQ(c->report.lines.size(), 16u);
    EXPECT_EQ(c->report.lines.back(), "Scan cancelled by user!");
    // The header marked before the Esc is still written.
    EXPECT_EQ(c->after[19], 0x40);
}

TEST(Cartridge, DamagedFiles) {
    struct Case {
        std::string what;
        Bytes file;
        int result;
        std::string last_table_line;
    };
    // The second packet keeps only 10 of its 0x2000 data bytes.
    Bytes cut = crt_file({{}, {}});
    cut.resize(64 + 16 + 0x2000 + 10);
    // A 32-character name fills bytes 32 to 63 with no closing zero; one extra byte follows the
    // header.
    Bytes no_zero = crt_file({}, 0, 64, 0, 1, "C64 CARTRIDGE   ", std::string(32, 'N'));
    no_zero.push_back(0x41);
    std::vector<Case> cases = {
        {"under 64 bytes", Bytes{'C', '6', '4'}, 1, ""},
        {"signature without blanks", crt_file({}, 0, 64, 0, 1, "XX C64 CARTRIDGE"), 0, ""},
        {"bad signature", crt_file({{}}, 0, 64, 0, 1, "C64 CARD        "), 1, ""},
        {"packet length 0", crt_file({{}, {.length = 0}}), 1,
         "  $8000  | ROM |     0 |  $2000        "},
        {"packet length 8", crt_file({{.length = 8}}), 1, ""},
        {"packet past the end", crt_file({{.length = 0x7FFFFFFF}}), 0,
         "  $8000  | ROM |     0 |  $2000        "},
        {"packet cut off", cut, 0, "  $8000  | ROM |     0 |  $2000        "},
        {"name without zero", no_zero, 0, ""},
    };
    for (const Case& k : cases) {
        const auto c = check(k.file, false, QuestionAnswer::kYes);
        EXPECT_EQ(c->result, k.result) << k.what;
        EXPECT_EQ(c->writes, 0) << k.what;
        ASSERT_FALSE(c->report.lines.empty());
        EXPECT_EQ(c->report.lines.back(),
                  k.result == 0 ? "No errors found. Life is good!" : "Errors were found.")
            << k.what;
        if (!k.last_table_line.empty()) {
            // The report ends with the last table row, a blank line and the verdict, so the row
            // sits three from the end.
            EXPECT_EQ(c->report.lines[c->report.lines.size() - 3], k.last_table_line) << k.what;
        }
    }
    EXPECT_TRUE(has_line(*check(cases[0].file), ""));
    // A bad signature stops the report right after its first lines.
    EXPECT_EQ(check(cases[2].file)->report.lines[2],
              "Scan stopped. This is not a valid cartridge file.");
    EXPECT_TRUE(has_line(*check(no_zero), "   CRT name: " + U + std::string(32, 'N') + U));
}

}  // namespace
}  // namespace vellum::formats
