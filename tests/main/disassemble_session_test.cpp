// Shift-F4 through vellum in script mode: a host program and a program inside
// a disk image both open the disassembler's listing; the private copy of the
// image's entry is gone afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/container_type.h"
#include "tests/formats/disk_fixture.h"
#include "tests/main/session_fixture.h"

namespace {

namespace fm = vellum::formats;
namespace fs = std::filesystem;

// LDA #$00 / STA $D020 / RTS at $C000.
const std::vector<std::uint8_t> kProgram = {0x00, 0xC0, 0xA9, 0x00, 0x8D, 0x20, 0xD0, 0x60};

// Points TMPDIR at an empty scratch directory under root_. This lets the test see whether vellum
// leaves its private copy of an image entry behind.
class DisassembleSession : public vellum::testing::SessionTest {
  protected:
    void SetUp() override {
        SessionTest::SetUp();
        scratch_ = root_ + "/tmp";
        fs::create_directory(scratch_);
        // A missing TMPDIR and an empty one are told apart, so TearDown can restore exactly the
        // state it found.
        const char* old = std::getenv("TMPDIR");
        old_tmpdir_ = old == nullptr ? "" : old;
        had_tmpdir_ = old != nullptr;
        ASSERT_EQ(setenv("TMPDIR", scratch_.c_str(), 1), 0);
    }
    // The environment is restored before the base fixture tears down, so later tests see the
    // original TMPDIR.
    void TearDown() override {
        if (had_tmpdir_) {
            setenv("TMPDIR", old_tmpdir_.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        SessionTest::TearDown();
    }
    void put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    std::string scratch_;
    std::string old_tmpdir_;
    bool had_tmpdir_ = false;
};

TEST_F(DisassembleSession, AHostProgramAndAProgramInsideAnImageOpenTheListing) {
    put("p.prg", kProgram);
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Shift-F4\nkey Enter\nkey Enter\nsnap host\n",
                  "/q"),
              0)
        << err_;
    // Finding the mnemonic with a symbolic operand shows the listing was built from the program's
    // bytes.
    EXPECT_NE(snapshot("host").find("sta bordrclr"), std::string::npos) << snapshot("host");

    // Removing the host program leaves g.d64 as the only file, so Home and Down land on it.
    fs::remove(work_ + "/p.prg");
    fm::test::DiskBuilder disk(fm::kContainerD64);
    disk.add_file("PROG", 0x82, kProgram);
    put("g.d64", disk.bytes());
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Enter\nkey Home\nkey Down\nkey Shift-F4\n"
                  "key Enter\nkey Enter\nsnap entry\n",
                  "/q"),
              0)
        << err_;
    const std::string entry = snapshot("entry");
    EXPECT_NE(entry.find("lda #$00"), std::string::npos) << entry;
    // The entry inside the image was accepted as a program instead of being refused as a non-DOS
    // file.
    EXPECT_EQ(entry.find("can only work on DOS binary files"), std::string::npos) << entry;
    // The private copy went with the run.
    EXPECT_TRUE(fs::is_empty(scratch_));
}

}  // namespace
