// vellum-cli on the other archive kinds: list and extract (refusals
// included), a new ARK from `add` that cbmconvert extracts byte-exact, and
// `check` on sound and damaged cartridges.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/formats/archive_builders.h"
#include "tests/support/shell.h"
#include "tests/support/tools.h"

namespace {

namespace fs = std::filesystem;
namespace ft = vellum::formats::test;

using Result = vellum::testing::ShellResult;

// Each test gets its own directory, named by process and test, and commands run through run_in
// with that directory as the working directory.
class ArchiveCli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vellum_cli_arch_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    Result sh(const std::string& command) {
        return vellum::testing::run_in(dir_.string(), command);
    }
    Result cli(const std::string& args) { return sh("'" VELLUM_BIN_DIR "/vellum-cli' " + args); }
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(dir_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::uint8_t> get(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

TEST_F(ArchiveCli, ListAndExtractEveryKind) {
    ft::ArcMember a{
        .name = "SQUEEZED", .letter = 'S', .method = 4, .data = ft::mixed_bytes(900, 1)};
    ft::ArcMember b{.name = "CRUNCHED", .method = 3, .data = ft::mixed_bytes(3000, 2)};
    put("g.arc", ft::arc_file({a, b}));
    const Result listed = cli("g.arc list");
    EXPECT_EQ(listed.out, "1 \"SQUEEZED\" SEQ 1016 [sqz&RLE]\n2 \"CRUNCHED\" PRG 1016 [crunchd]\n")
        << listed.out;
    ASSERT_EQ(cli("g.arc extract 2 out.prg").status, 0);
    EXPECT_EQ(get("out.prg"), b.data);
    // A bad checksum: the bytes, the message, a failure.
    ft::ArcMember bad = a;
    bad.checksum = 1;
    put("bad.arc", ft::arc_file({bad}));
    const Result damaged = cli("bad.arc extract 1 bad.seq");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("There has been a checksum error in source file \"SQUEEZED\"."),
              std::string::npos)
        << damaged.out;
    // Despite the checksum error, the extracted bytes are written in full and equal the original
    // data.
    EXPECT_EQ(get("bad.seq"), a.data);

    // A CPK member is stored packed: the list reports 6 for the stored bytes, and ",S" in its name
    // makes it SEQ. Extraction yields "A" followed by five "B"s.
    put("c.cpk", ft::cpk_file({{"GAME,S", {0x41, 0xF7, 0x05, 0x42, 0xF7, 0x00}}}));
    EXPECT_EQ(cli("c.cpk list").out, "1 \"GAME\" SEQ 6\n");
    ASSERT_EQ(cli("c.cpk extract 1 game.seq").status, 0);
    EXPECT_EQ(get("game.seq"), (std::vector<std::uint8_t>{0x41, 0x42, 0x42, 0x42, 0x42, 0x42}));

    const std::vector<ft::ArkFile> ark = {{"ONE", 0x82, ft::mixed_bytes(500, 3)}};
    // SRK, WRA and LHA files list their members, but extracting from any of them is refused with
    // status 1 and the message below.
    for (const std::string name : {"a.srk", "w.wra", "l.lha"}) {
        const std::vector<std::uint8_t> bytes =
            name == "a.srk"   ? ft::ark_file(ark)
            : name == "w.wra" ? ft::wra_file({{"ONE", 2, ft::text_bytes("DATA")}})
                              : ft::lha_file({{.name = "ONE", .data = ft::text_bytes("DATA")}});
        put(name, bytes);
        EXPECT_NE(cli(name + " list").out.find("1 \"ONE\""), std::string::npos) << name;
        const Result refused = cli(name + " extract 1 x.prg");
        EXPECT_EQ(refused.status, 1) << name;
        EXPECT_NE(refused.out.find("Can't extract/convert from this image type!"),
                  std::string::npos)
            << name << refused.out;
    }
}

TEST_F(ArchiveCli, AddWritesAnArkThatCbmconvertExtracts) {
    // 253 and 255 bytes sit on either side of 254, the data bytes of one block. The REL file is
    // exactly 122 full blocks of 254, which is 30988 bytes.
    put("a.prg", ft::mixed_bytes(253, 1));
    put("b.seq", ft::mixed_bytes(255, 2));
    put("r.rel", ft::mixed_bytes(254 * 122, 3));
    // Each type word and name apply to the file that follows them, and REL:64 also sets record
    // length 64, shown as ,l64.
    const Result added = cli("new.ark add PRG first a.prg SEQ second b.seq REL:64 third r.rel");
    ASSERT_EQ(added.status, 0) << added.out;
    EXPECT_EQ(cli("new.ark list").out,
              "1 \"FIRST\" PRG 253 [no comp]\n2 \"SECOND\" SEQ 255 [no comp]\n"
              "3 \"THIRD\" REL 30988 ,l64 [no comp]\n");
    EXPECT_EQ(cli("new.ark add PRG again a.prg").status, 1);  // written whole, once
    // The REL member round-trips byte for byte through the tool's own extraction before any
    // outside tool is tried.
    ASSERT_EQ(cli("new.ark extract 3 back.rel").status, 0);
    EXPECT_EQ(get("back.rel"), get("r.rel"));
    // The checks above run even without cbmconvert; only reading the archive with the outside tool
    // is skipped.
    if (!vellum::testing::have_tool("cbmconvert")) {
        GTEST_SKIP() << "cbmconvert not installed";
    }
    fs::create_directories(dir_ / "x");
    // timeout keeps a hung run from stalling the suite, and any "improper" in cbmconvert's output
    // fails the test.
    const Result out = sh("cd x && timeout 20 cbmconvert -N -k ../new.ark");
    EXPECT_EQ(out.out.find("improper"), std::string::npos) << out.out;
    EXPECT_EQ(get("x/first.prg"), get("a.prg"));
    EXPECT_EQ(get("x/second.seq"), get("b.seq"));
    // The l40 suffix matches the record length 64 written in hexadecimal.
    EXPECT_EQ(get("x/third.l40"), get("r.rel"));
}

// Builds a one-chip cartridge image: a 64-byte header with the signature at 0, the header size's
// low byte at 19 and the name at 32, then one 16-byte CHIP packet whose length is stored
// big-endian at bytes 4 to 7. Padding with 0xAA to 64 + 0x2010 bytes lets a packet length of
// 0x2010 exactly cover the rest of the file.
std::vector<std::uint8_t> crt(std::uint32_t header_size, std::uint32_t packet_length) {
    std::vector<std::uint8_t> b(64, 0);
    const std::string sig = "C64 CARTRIDGE   ";
    std::copy(sig.begin(), sig.end(), b.begin());
    b[19] = static_cast<std::uint8_t>(header_size);
    b[20] = 1;
    b[25] = 1;
    const std::string name = "CLI GAME";
    std::copy(name.begin(), name.end(), b.begin() + 32);
    std::vector<std::uint8_t> packet = {'C', 'H', 'I', 'P', 0,    0, 0x20, 0x10,
                                        0,   0,   0,   0,   0x80, 0, 0x20, 0};
    packet[4] = static_cast<std::uint8_t>(packet_length >> 24);
    packet[5] = static_cast<std::uint8_t>(packet_length >> 16);
    packet[6] = static_cast<std::uint8_t>(packet_length >> 8);
    packet[7] = static_cast<std::uint8_t>(packet_length);
    b.insert(b.end(), packet.begin(), packet.end());
    b.resize(64 + 0x2010, 0xAA);
    return b;
}

TEST_F(ArchiveCli, CheckPrintsTheReportAndRepairs) {
    put("good.crt", crt(64, 0x2010));
    const Result good = cli("good.crt check");
    EXPECT_EQ(good.status, 0) << good.out;
    EXPECT_NE(good.out.find("  Signature: \"C64 CARTRIDGE   \" (valid)\n"), std::string::npos)
        << good.out;
    EXPECT_NE(good.out.find("  $8000  | ROM |     0 |  $2000        \n"), std::string::npos)
        << good.out;
    EXPECT_NE(good.out.find("No errors found. Life is good!\n"), std::string::npos);

    put("zero.crt", crt(64, 0));
    // A zero-length packet is reported as an error, and the check exits with status 1.
    const Result zero = cli("zero.crt check");
    EXPECT_EQ(zero.status, 1);
    EXPECT_NE(zero.out.find("Errors were found.\n"), std::string::npos) << zero.out;

    put("size.crt", crt(0x20, 0x2010));
    const Result scan = cli("size.crt check");
    // Without --repair, the wrong header size is only reported and the file keeps 0x20.
    EXPECT_NE(scan.out.find("Header Size: 32  (wrong, should be 64, not fixed)\n"),
              std::string::npos)
        << scan.out;
    EXPECT_EQ(get("size.crt")[19], 0x20);
    const Result repaired = cli("size.crt check --repair");
    EXPECT_NE(repaired.out.find("(wrong, should be 64, corrected.)\n"), std::string::npos)
        << repaired.out;
    const auto fixed = get("size.crt");
    // --repair rewrites the whole four-byte big-endian size field at offsets 16 to 19 as 64, after
    // which a plain check passes.
    EXPECT_EQ(std::vector<std::uint8_t>(fixed.begin() + 16, fixed.begin() + 20),
              (std::vector<std::uint8_t>{0, 0, 0, 0x40}));
    EXPECT_EQ(cli("size.crt check").status, 0);

    // A three-byte file is too short to hold a header, so the scan stops early.
    put("short.crt", {'C', '6', '4'});
    const Result bad = cli("short.crt check");
    EXPECT_NE(bad.out.find("Scan stopped. This is not a valid cartridge file.\n"),
              std::string::npos)
        << bad.out;
}

}  // namespace
