// Alt-F4 through vellum in script mode: a byte edited and saved, the tagged
// range saved over an existing file, and a GCR header of a cc1541 G64
// decoded, given a new track and encoded back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/main/session_fixture.h"
#include "tests/support/tools.h"

namespace {

using vellum::testing::read_file;

// Fills size bytes with i * 3 + 1 kept to its low eight bits, so neighbouring bytes differ and a
// single change stands out; bytes 0 to 3 are 01 04 07 0A, as the opened snapshot expects, and byte
// 0x1234 is 13981 mod 256 = 0x9D, not the 0xA5 typed over it.
std::string counting(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 3 + 1);
    }
    return bytes;
}

// Offsets at which two byte strings differ (the sizes must match).
std::vector<std::size_t> differences(const std::string& a, const std::string& b) {
    std::vector<std::size_t> at;
    // Stops at the shorter string, so a size change is never reported here; callers assert equal
    // sizes first.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i]) {
            at.push_back(i);
        }
    }
    return at;
}

// The 1541 group code's decode, written out for the test.
int nibble_of(unsigned code) {
    static constexpr std::array<unsigned, 16> kCode = {0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F,
                                                       0x16, 0x17, 0x09, 0x19, 0x1A, 0x1B,
                                                       0x0D, 0x1D, 0x1E, 0x15};
    // Linear search by index: the position of the 5-bit code in kCode is the nibble, and -1 marks
    // a code not in the table.
    for (int n = 0; n < 16; ++n) {
        if (kCode[static_cast<std::size_t>(n)] == code) {
            return n;
        }
    }
    return -1;
}

// Reads the bytes as one bit stream, most significant bit first, cut into 5-bit groups, then pairs
// the groups high nibble first; ten bytes give 80 bits, 16 groups and 8 decoded bytes.
std::vector<int> decode_by_hand(const std::string& gcr) {
    std::vector<int> out;
    std::uint64_t bits = 0;
    int count = 0;
    std::vector<int> nibbles;
    for (const char c : gcr) {
        // Only the low count bits are still unread; older bits move up and are cut off by the 0x1F
        // mask.
        bits = bits << 8 | static_cast<std::uint8_t>(c);
        count += 8;
        // Fewer than five bits left wait for the next byte, so groups may span byte boundaries.
        while (count >= 5) {
            nibbles.push_back(nibble_of(static_cast<unsigned>(bits >> (count - 5)) & 0x1F));
            count -= 5;
        }
    }
    // A byte with either nibble invalid becomes -1, and an odd trailing nibble is dropped.
    for (std::size_t i = 0; i + 1 < nibbles.size(); i += 2) {
        out.push_back(nibbles[i] < 0 || nibbles[i + 1] < 0 ? -1 : nibbles[i] << 4 | nibbles[i + 1]);
    }
    return out;
}

class HexEditorSession : public vellum::testing::SessionTest {
  protected:
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(work_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string at(const std::string& name) const { return work_ + "/" + name; }
};

TEST_F(HexEditorSession, AnEditedByteSavedChangesThatByteAlone) {
    const std::string before = counting(40000);
    // The directory lists "..", then data.bin, so Home and one Down put the cursor on it before
    // Alt-F4.
    write("data.bin", before);
    // "..", data.bin; the byte at 0x1234 becomes 0xA5.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Alt-F4\nsnap opened\nkey F9\ntype 1234\n"
                  "key Enter\nkey F3\ntype a5\nkey F4\nkey F10\nkey F10\nsnap after\n"),
              0)
        << err_;
    const std::string opened = snapshot("opened");
    EXPECT_NE(opened.find("HEX Edit"), std::string::npos) << opened;
    EXPECT_NE(opened.find("00000000: 01 04 07 0A"), std::string::npos) << opened;
    const std::string after = read_file(at("data.bin"));
    ASSERT_EQ(after.size(), before.size());
    const std::vector<std::size_t> changed = differences(before, after);
    // Exactly one offset differs, so saving wrote the edited byte and nothing else, with no shift
    // or truncation.
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], 0x1234u);
    EXPECT_EQ(static_cast<std::uint8_t>(after[0x1234]), 0xA5);
    EXPECT_EQ(snapshot("after").find("HEX Edit"), std::string::npos);
}

TEST_F(HexEditorSession, AFileWithoutItsWriteBitIsOnlyViewedEvenByRoot) {
    const std::string before = counting(100);
    write("data.bin", before);
    // Read-only for everyone; the editor must fall back to View, and F3, the typed byte and F4
    // must leave the file as it was.
    ASSERT_EQ(chmod(at("data.bin").c_str(), 0444), 0);
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Alt-F4\nsnap opened\nkey F3\ntype a5\n"
                  "key F4\nkey F10\nkey F10\nsnap after\n"),
              0)
        << err_;
    // The write bit comes back before the checks, whatever they find.
    chmod(at("data.bin").c_str(), 0644);
    EXPECT_NE(snapshot("opened").find("View"), std::string::npos) << snapshot("opened");
    EXPECT_EQ(read_file(at("data.bin")), before);
}

TEST_F(HexEditorSession, SavingTheTagOverAnExistingFileAsks) {
    write("data.bin", counting(100));
    write("old.bin", "keep me");
    // "..", data.bin, old.bin. Tag 0 to 3, F12, name old.bin: asked, No keeps it;
    // again with Yes replaces it with the four bytes.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Alt-F4\nkey F7\nkey Right\nkey Right\n"
                  "key Right\nkey F8\nkey F12\ntype old.bin\nkey Enter\nsnap asked\nkey N\n"
                  "snap kept\nkey F12\ntype old.bin\nkey Enter\nkey Y\nkey F10\n"),
              0)
        << err_;
    const std::string asked = snapshot("asked");
    EXPECT_NE(asked.find("File Exists"), std::string::npos) << asked;
    EXPECT_EQ(read_file(at("data.bin")), counting(100));
    EXPECT_EQ(read_file(at("old.bin")), counting(4));
}

TEST_F(HexEditorSession, SampleHexIsOverwrittenUnasked) {
    write("data.bin", counting(100));
    write("sample.hex", "old contents");
    // F12 with no name typed saves to sample.hex without the File Exists question; tagging 0 and 1
    // yields two bytes.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Alt-F4\nkey F7\nkey Right\nkey F8\nkey F12\n"
                  "key Enter\nsnap saved\nkey F10\n"),
              0)
        << err_;
    EXPECT_EQ(snapshot("saved").find("File Exists"), std::string::npos);
    EXPECT_EQ(read_file(at("sample.hex")), counting(2));
}

TEST_F(HexEditorSession, TheEditedFileItselfIsNotOverwritten) {
    write("data.bin", counting(100));
    // Naming the open file itself is refused with a message, and Enter dismisses it without
    // writing.
    ASSERT_EQ(run("key Ctrl-Y\nkey Home\nkey Down\nkey Alt-F4\nkey F7\nkey Right\nkey F8\nkey F12\n"
                  "type data.bin\nkey Enter\nsnap refused\nkey Enter\nkey F10\n"),
              0)
        << err_;
    EXPECT_NE(snapshot("refused").find("can't be saved over the file being edited"),
              std::string::npos)
        << snapshot("refused");
    EXPECT_EQ(read_file(at("data.bin")), counting(100));
}

TEST_F(HexEditorSession, GcrHeaderOfACc1541G64GetsANewTrack) {
    // The image is built by the external tool, so without it the test cannot run.
    if (!vellum::testing::have_tool("cc1541")) {
        GTEST_SKIP() << "cc1541 is not installed";
    }
    write("a.prg", "hello");
    const std::string make = "cd '" + work_ +
                             "' && timeout 20 cc1541 -q -m -n DISK -i XY -f A -w a.prg -g g.g64 "
                             "d.d64 >/dev/null 2>&1 && rm a.prg d.d64";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string before = read_file(at("g.g64"));
    ASSERT_GT(before.size(), 1000u);
    // The first track's offset, its 2-byte length, then the sync.
    std::size_t header = 0;
    for (int i = 0; i < 4; ++i) {
        header |= static_cast<std::size_t>(static_cast<std::uint8_t>(before[12 + i])) << (8 * i);
    }
    header += 2;
    while (header < before.size() && static_cast<std::uint8_t>(before[header]) == 0xFF) {
        ++header;
    }
    const std::vector<int> decoded = decode_by_hand(before.substr(header, 10));
    // Ten GCR bytes carry eight header bytes: the 0x08 marker, checksum, sector, track and the two
    // ID bytes.
    ASSERT_EQ(decoded.size(), 8u);
    ASSERT_EQ(decoded[0], 0x08);
    ASSERT_EQ(decoded[2], 0);  // sector
    ASSERT_EQ(decoded[3], 1);  // track
    // The header's offset in hex, typed after F9 to place the cursor on it, the same way the first
    // test reaches 0x1234.
    char address[16];
    std::snprintf(address, sizeof address, "%zX", header);
    char id_text[64];
    std::snprintf(id_text, sizeof id_text, "FormatID1:$%02X", decoded[4]);
    // Header ID, Checksum, Sector, Track: three tabs to the track.
    ASSERT_EQ(
        run(std::string("key Esc\nkey Home\nkey Down\nkey Alt-F4\nkey F9\ntype ") + address +
            "\nkey Enter\nkey Alt-F12\nsnap box\nkey Tab\nkey Tab\nkey Tab\ntype 05\nsnap typed\n"
            "key Enter\nsnap saved\nkey F4\nkey F10\n"),
        0)
        << err_;
    const std::string box = snapshot("box");
    EXPECT_NE(box.find(" GCR Conversion "), std::string::npos) << box;
    // The editor starts on the marker field; three Tabs pass ID, checksum and sector to land on
    // the track.
    EXPECT_NE(box.find("Header ID:$08"), std::string::npos) << box;  // the field being edited
    EXPECT_NE(box.find("   Sector:$00"), std::string::npos) << box;
    EXPECT_NE(box.find("    Track:$01"), std::string::npos) << box;
    EXPECT_NE(box.find(id_text), std::string::npos) << box;
    const std::string after = read_file(at("g.g64"));
    ASSERT_EQ(after.size(), before.size());
    // Every changed byte lies inside the 10-byte header, so re-encoding touched nothing around it.
    for (const std::size_t changed : differences(before, after)) {
        EXPECT_GE(changed, header);
        EXPECT_LT(changed, header + 10);
    }
    const std::vector<int> now = decode_by_hand(after.substr(header, 10));
    ASSERT_EQ(now.size(), 8u);
    EXPECT_EQ(now[3], 5) << snapshot("typed") << snapshot("saved");
    // The checksum is rebuilt as the XOR of sector, track and both ID bytes, and the IDs keep
    // their old values.
    EXPECT_EQ(now[1], now[2] ^ now[3] ^ now[4] ^ now[5]);
    EXPECT_EQ(now[4], decoded[4]);
    EXPECT_EQ(now[5], decoded[5]);
}

}  // namespace
