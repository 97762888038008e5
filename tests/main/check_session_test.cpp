// Alt-F3 on the screen: CheckDisk on the image a panel shows and on tagged
// host files, the empty D64's "664 free", the GEOS question, the page pause
// and Esc, and the .CHK log appended and overwritten.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "formats/new_image.h"
#include "loader/option_index.h"
#include "loader/settings_block.h"
#include "session_fixture.h"
#include "tests/formats/disk_fixture.h"

namespace {

using vellum::loader::Option;
using vellum::loader::option_index;
using vellum::testing::read_file;
using Bytes = std::vector<std::uint8_t>;

class CheckSession : public vellum::testing::SessionTest {
  protected:
    void put(const std::string& name, const Bytes& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::string file(const std::string& name) const { return read_file(work_ + "/" + name); }
    static Bytes empty_d64() { return vellum::formats::build_new_image({}); }
    // Runs the main program directly with these options set in its block.
    int run_with(const std::string& script, const std::map<Option, std::uint8_t>& options) {
        std::vector<uint8_t> block(vellum::loader::kBlockSize);
        vellum::loader::create_block(
            std::span<uint8_t, vellum::loader::kBlockSize>(block.data(), block.size()), "vellum");
        block[vellum::loader::kStatus] = vellum::loader::kStatusRestarted;
        for (const auto& [option, value] : options) {
            block[vellum::loader::kOptionTable + option_index(option)] = value;
        }
        std::ofstream(dir_ + "/block", std::ios::binary)
            .write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(block.size()));
        return run(script, "/B 3 0", "brante", "3<>'" + dir_ + "/block'");
    }
};

TEST_F(CheckSession, AltF3OnTheImageAPanelShows) {
    put("empty.d64", empty_d64());
    const std::string before = file("empty.d64");
    ASSERT_EQ(
        run("key Ctrl-Y\nkey Down\nkey Enter\nkey Alt-F3\nsnap dialog\nkey Enter\nsnap report\n"
            "key Enter\nsnap after\n",
            "/q"),
        0)
        << err_;
    const std::string dialog = snapshot("dialog");
    EXPECT_NE(dialog.find(" Check Image Files "), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("empty.d64"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Enable file repair"), std::string::npos);
    const std::string report = snapshot("report");
    EXPECT_NE(report.find("BAM and \"Blocks free\" count OK (664 free)."), std::string::npos)
        << report;
    EXPECT_NE(report.find("*** SCAN COMPLETE ***"), std::string::npos);
    EXPECT_NE(report.find("Press any key to exit Check"), std::string::npos);
    EXPECT_EQ(snapshot("after").find("CheckDisk"), std::string::npos);
    EXPECT_EQ(file("empty.d64"), before);
}

TEST_F(CheckSession, TaggedHostFilesAndTheUntaggedOnes) {
    put("a.d64", empty_d64());
    std::ofstream(work_ + "/b.txt") << "not an image";
    vellum::formats::test::DiskBuilder damaged(vellum::formats::kContainerD64);
    damaged.add_file("ONE", 0x82, vellum::formats::test::pattern_bytes(3000, 1));
    damaged.sector(18, 1)[0x1E] = 20;  // 12 blocks in truth
    put("c.d64", damaged.bytes());
    ASSERT_EQ(run_with("key Ctrl-Y\nkey Down\nkey Insert\nkey Insert\nkey Insert\nkey Alt-F3\n"
                       "snap untagged\nkey Enter\nsnap dialog\nkey Enter\nkey N\nsnap question\n"
                       "key Y\nkey N\nsnap report\nkey Enter\nsnap after\n",
                       {{Option::CheckContinuous, 1}, {Option::ExtraDiskChecks, 0}}),
              0)
        << err_;
    EXPECT_NE(snapshot("untagged").find("Some non-checkable files have been untagged."),
              std::string::npos)
        << snapshot("untagged");
    EXPECT_NE(snapshot("dialog").find("2 tagged items"), std::string::npos) << snapshot("dialog");
    EXPECT_NE(snapshot("question").find("Incorrect File Allocation"), std::string::npos)
        << snapshot("question");
    const std::string report = snapshot("report");
    EXPECT_NE(report.find("wrong block count (20 vs 12), fixed."), std::string::npos) << report;
    // The repair reached the file.
    EXPECT_EQ(static_cast<unsigned char>(file("c.d64")[358 * 256 + 0x1E]), 12u);
}

TEST_F(CheckSession, TheGeosQuestion) {
    Bytes geos = empty_d64();
    const std::string signature = "GEOS format V1.0";
    std::copy(signature.begin(), signature.end(), geos.begin() + 357 * 256 + 0xAD);
    put("geos.d64", geos);
    ASSERT_EQ(run("key Ctrl-Y\nkey Down\nkey Alt-F3\nkey Enter\nsnap geos\nkey S\nsnap skipped\n"
                  "key Enter\nkey Alt-F3\nkey Enter\nkey Y\nsnap checked\nkey Enter\n",
                  "/q"),
              0)
        << err_;
    const std::string asked = snapshot("geos");
    EXPECT_NE(asked.find(" Disk in GEOS Format "), std::string::npos) << asked;
    EXPECT_NE(asked.find("This disk appears to be in GEOS format."), std::string::npos);
    EXPECT_EQ(snapshot("skipped").find("SCAN COMPLETE"), std::string::npos) << snapshot("skipped");
    EXPECT_NE(snapshot("checked").find("count OK (664 free)"), std::string::npos)
        << snapshot("checked");
}

TEST_F(CheckSession, ThePagePauseAndEsc) {
    vellum::formats::test::DiskBuilder many(vellum::formats::kContainerD64);
    for (int i = 0; i < 30; ++i) {
        many.add_file("FILE" + std::to_string(i), 0x82,
                      vellum::formats::test::pattern_bytes(300, i));
    }
    put("many.d64", many.bytes());
    const std::map<Option, std::uint8_t> options = {{Option::CheckContinuous, 0},
                                                    {Option::ExtraDiskChecks, 0}};
    // C at the pause, N to the extended scan; then again, Esc at the pause.
    ASSERT_EQ(run_with("key Ctrl-Y\nkey Down\nkey Alt-F3\nkey Enter\nsnap paused\nkey C\nkey N\n"
                       "snap end\nkey Enter\nkey Alt-F3\nkey Enter\nkey Esc\nsnap cancelled\n"
                       "key Enter\n",
                       options),
              0)
        << err_;
    EXPECT_NE(snapshot("paused").find("Press C for continuous output, ESC to cancel"),
              std::string::npos)
        << snapshot("paused");
    EXPECT_NE(snapshot("end").find("*** SCAN COMPLETE ***"), std::string::npos) << snapshot("end");
    EXPECT_NE(snapshot("cancelled").find("*** SCAN CANCELLED ***"), std::string::npos)
        << snapshot("cancelled");
}

TEST_F(CheckSession, TheLogIsAppendedOrOverwritten) {
    put("empty.d64", empty_d64());
    // The log joins the listing before the image (CHK before d64): End finds the image.
    const std::string check = "key Ctrl-Y\nkey End\nkey Alt-F3\nkey Enter\nkey Enter\n";
    const auto count = [&](const std::string& text) {
        const std::string log = file("empty.CHK");
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    for (const int overwrite : {0, 1}) {
        std::ofstream(work_ + "/empty.CHK") << "an older run\n";
        ASSERT_EQ(run_with(check + check, {{Option::LogCheckFindings, 1},
                                           {Option::OverwriteLogs, static_cast<uint8_t>(overwrite)},
                                           {Option::ExtraDiskChecks, 0},
                                           {Option::CheckRepair, 0}}),
                  0)
            << err_;
        // Appended: the older run and both checks; overwritten: the last check only.
        EXPECT_EQ(count("an older run"), overwrite ? 0 : 1) << file("empty.CHK");
        EXPECT_EQ(count("BAM and \"Blocks free\" count OK (664 free)."), overwrite ? 1 : 2)
            << file("empty.CHK");
    }
}

}  // namespace
