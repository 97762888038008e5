// The hex editor driven by keys on a fake console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_ui_fixture.h"
#include "editors/byte_search.h"
#include "editors/hex_editor.h"
#include "formats/image_io.h"
#include "platform/key_codes.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::editors {
namespace {

namespace pk = platform;

// The tests queue their whole key script on the fake console before calling run, and hex_editor
// then reads those keys in order. The memory, clipboard and disk_changed members are handed to the
// editor, and the tests read them afterwards to see what it left behind.
struct Harness : test::UiHarness {
    // run builds a fresh HexEditorFile around io each time and returns hex_editor's result. The
    // tests expect 0 when F10 ends the session, and the key code itself when Alt+F2 ends it.
    std::uint16_t run(formats::ImageIo& io) {
        HexEditorFile file;
        file.io = &io;
        file.shown_name = "test.bin";
        return hex_editor(ui, file, memory, clipboard, disk_changed);
    }
    // F9 and an address.
    void go_to(const std::string& hex) {
        // The address is read as hex, so go_to("1000") moves the cursor to offset 4096.
        console.key(pk::kKeyF9);
        console.keys(hex);
        console.key(pk::kKeyEnter);
    }

    HexEditorMemory memory;
    Clipboard clipboard;
    bool disk_changed = false;
};

// Byte i holds i truncated to eight bits, so a copied byte shows where it came from; for example,
// offset 0x100F holds 0x0F.
std::vector<std::uint8_t> counting(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

// Reads serve the given bytes, but write_at stores nothing and returns 0, so every save fails;
// writes counts the attempts.
class FailingImage final : public formats::ImageIo {
  public:
    explicit FailingImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool writable() const override { return true; }
    // Copies until out is full or the data ends, so the count is short near the end and 0 past it.
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t n = 0;
        for (; n < out.size() && offset + n < bytes_.size(); ++n) {
            out[n] = bytes_[offset + n];
        }
        return n;
    }
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override {
        ++writes;
        return 0;
    }
    int writes = 0;

  private:
    std::vector<std::uint8_t> bytes_;
};

// Nothing is tagged yet, so F8 at 0x1000 tags from 0 to 0x1000 inclusive, which is 4097 bytes.
// That is one over the limit, so Alt+C is refused and the clipboard stays empty.
TEST(HexEditorUi, ACopyOf4097BytesIsRefused) {
    Harness h;
    formats::MemoryImage image(counting(10000));
    h.go_to("1000");
    h.console.key(pk::kKeyF8);
    h.console.key(pk::kKeyAltC);
    h.console.key(pk::kKeyEnter);  // the message
    h.console.key(pk::kKeyF10);
    EXPECT_EQ(h.run(image), 0);
    EXPECT_TRUE(h.console.saw("Tagged area too big (4097 tagged, 4096 allowed)!"));
    EXPECT_TRUE(h.clipboard.empty());
}

// F7 at 0x10 and F8 at 0x100F tag 0x1000 bytes, exactly the 4096 allowed, and grey plus copies
// them. The last copied byte comes from 0x100F, so it holds 0x0F.
TEST(HexEditorUi, ACopyOf4096BytesFillsTheClipboard) {
    Harness h;
    formats::MemoryImage image(counting(10000));
    h.go_to("10");
    h.console.key(pk::kKeyF7);
    h.go_to("100F");
    h.console.key(pk::kKeyF8);
    h.console.key(pk::kKeyGreyPlus);
    h.console.key(pk::kKeyF10);
    EXPECT_EQ(h.run(image), 0);
    ASSERT_EQ(h.clipboard.bytes.size(), 4096u);
    EXPECT_EQ(h.clipboard.format, kClipboardBytes);
    EXPECT_EQ(h.clipboard.source_offset, 0x10u);
    EXPECT_EQ(h.clipboard.bytes[0], 0x10);
    EXPECT_EQ(h.clipboard.bytes[4095], static_cast<std::uint8_t>(0x100F));
    EXPECT_TRUE(h.console.saw("Block copied."));
}

// 0x3C0 is 960, so only 40 of the 100 clipboard bytes fit before the end. The paste is cut to
// those 40, which become the tag, and F4 writes them. Byte 959 is untouched, and the save sets
// disk_changed.
TEST(HexEditorUi, APasteIsCutAtTheEndOfTheFile) {
    Harness h;
    formats::MemoryImage image(std::vector<std::uint8_t>(1000, 0xEE));
    h.clipboard.bytes.assign(100, 0x42);
    h.clipboard.format = kClipboardBytes;
    h.go_to("3C0");  // 40 bytes before the end
    h.console.key(pk::kKeyAltV);
    h.console.key(pk::kKeyEnter);  // the truncation message
    h.console.key(pk::kKeyF4);
    h.console.key(pk::kKeyF10);
    EXPECT_EQ(h.run(image), 0);
    EXPECT_TRUE(h.console.saw("Clipboard exceeds end of file! Paste area truncated."));
    EXPECT_TRUE(h.console.saw("Tag:40 "));
    ASSERT_EQ(image.bytes().size(), 1000u);
    EXPECT_EQ(image.bytes()[959], 0xEE);
    for (std::size_t i = 960; i < 1000; ++i) {
        EXPECT_EQ(image.bytes()[i], 0x42) << i;
    }
    EXPECT_TRUE(h.disk_changed);
}

// 0x3FF0 is 16368, so only 16 of the 300 bytes lie below 16384. All 300 landing, with the byte
// after them still 0, shows that the paste reloads the range it covers. No Enter is queued because
// nothing is cut.
TEST(HexEditorUi, APasteFarAheadBringsItsRangeIntoTheWindow) {
    Harness h;
    formats::MemoryImage image(std::vector<std::uint8_t>(100000, 0));
    h.clipboard.bytes.assign(300, 0x42);
    h.clipboard.format = kClipboardBytes;
    h.go_to("3FF0");  // the window holds 0-16383; the paste reaches past it
    h.console.key(pk::kKeyAltV);
    h.console.key(pk::kKeyF4);
    h.console.key(pk::kKeyF10);
    EXPECT_EQ(h.run(image), 0);
    for (std::size_t i = 0x3FF0; i < 0x3FF0 + 300; ++i) {
        ASSERT_EQ(image.bytes()[i], 0x42) << i;
    }
    EXPECT_EQ(image.bytes()[0x3FF0 + 300], 0);
}

// F3 starts editing and "41" types one byte at offset 0. F4 fails on FailingImage, and Enter
// dismisses the error. Because the edit survives, F10 asks to save again, and N drops it. Nothing
// was written, so disk_changed stays false.
TEST(HexEditorUi, AFailedWriteIsReportedAndKeepsTheChanges) {
    Harness h;
    FailingImage image(counting(500));
    h.console.key(pk::kKeyF3);
    h.console.keys("41");
    h.console.key(pk::kKeyF4);
    h.console.key(pk::kKeyEnter);  // the error
    h.console.key(pk::kKeyEsc);    // editing ends
    h.console.key(pk::kKeyF10);    // the changes are still there: asked again
    h.console.key('N');
    EXPECT_EQ(h.run(image), 0);
    EXPECT_GE(image.writes, 1);
    EXPECT_TRUE(h.console.saw("Can't save file because an I/O error has occurred."));
    EXPECT_TRUE(h.console.saw("Save the changes made?"));
    EXPECT_FALSE(h.console.saw("Block saved"));
    EXPECT_FALSE(h.disk_changed);
}

// Alt+F2 ends the editor and comes back as run's result, which proves the earlier F4 wrote
// nothing.
TEST(HexEditorUi, NoChangesNothingToSave) {
    Harness h;
    formats::MemoryImage image(counting(100));
    h.console.key(pk::kKeyF4);
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyAltF2);
    EXPECT_EQ(h.run(image), pk::kKeyAltF2);
    EXPECT_TRUE(h.console.saw("There's nothing to save. No changes have yet been made."));
    EXPECT_EQ(image.write_calls(), 0);
}

// One digit typed at offset 0 changes only the high nibble of a byte in the loaded window. Going
// to 0x8000 leaves that window, which prompts the question, and N discards the edit, so the image
// keeps 0x00 and sees no write.
TEST(HexEditorUi, PagingPastTheWindowAsksAndNoDropsTheEdit) {
    Harness h;
    formats::MemoryImage image(counting(40000));
    h.console.key(pk::kKeyF3);
    h.console.keys("F");
    h.console.key(pk::kKeyEsc);
    h.go_to("8000");
    h.console.key('N');  // " Changes Made "
    h.console.key(pk::kKeyF10);
    EXPECT_EQ(h.run(image), 0);
    EXPECT_TRUE(h.console.saw("Save the changes made to the previous block?"));
    EXPECT_EQ(image.bytes()[0], 0x00);
    EXPECT_EQ(image.write_calls(), 0);
}

// F11 turns on show blanks. The hex column still shows 00 20 FF, while the character column shows
// each of those three bytes as 0xFA. The setting is still on in memory after the run.
TEST(HexEditorUi, ShowBlanksMarksZeroBlankAndFF) {
    Harness h;
    formats::MemoryImage image(std::vector<std::uint8_t>{0x00, 0x20, 0xFF, 'A'});
    h.console.key(pk::kKeyF11);
    h.console.key(pk::kKeyF10);
    EXPECT_EQ(h.run(image), 0);
    EXPECT_TRUE(h.console.saw("00000000: 00 20 FF 41"));
    EXPECT_TRUE(
        h.console.saw("\xFA\xFA\xFA"
                      "A"));
    EXPECT_TRUE(h.memory.show_blanks);
}

// 0x100000000 bytes is 4 GiB, and such a file is refused before anything is read. The same harness
// then runs an empty file. Each refusal shows one message, which one queued Enter answers, and run
// returns 0.
TEST(HexEditorUi, TooLargeAndEmptyFilesAreRefused) {
    struct Huge final : formats::ImageIo {
        std::uint64_t size() const override { return 0x100000000ull; }
        bool writable() const override { return false; }
        std::size_t read_at(std::uint64_t, std::span<std::uint8_t>) override { return 0; }
        std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }
    } huge;
    Harness h;
    h.console.key(pk::kKeyEnter);
    EXPECT_EQ(h.run(huge), 0);
    EXPECT_TRUE(h.console.saw("File too large to display!"));
    formats::MemoryImage empty(std::vector<std::uint8_t>{});
    h.console.key(pk::kKeyEnter);
    EXPECT_EQ(h.run(empty), 0);
    EXPECT_TRUE(h.console.saw("File has zero length. There's nothing to display!"));
}

// "41 42" finds the pair at 0x10 first, and the second F6 repeats the search past it to reach
// 0x900. The third F6 finds no further match.
TEST(HexEditorUi, AByteSearchTagsTheMatchAndF6RepeatsIt) {
    Harness h;
    std::vector<std::uint8_t> bytes(3000, 0);
    bytes[0x10] = 'A';
    bytes[0x11] = 'B';
    bytes[0x900] = 'A';
    bytes[0x901] = 'B';
    formats::MemoryImage image(bytes);
    h.console.key(pk::kKeyF6);
    h.console.keys("41 42");
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyF7);  // a tag start at the match: still 0x10 to 0x11
    h.console.key(pk::kKeyF6);  // again, at once
    h.console.key(pk::kKeyF6);  // nothing more
    h.console.key(pk::kKeyEnter);
    h.console.key(pk::kKeyF10);
    EXPECT_EQ(h.run(image), 0);
    EXPECT_TRUE(h.console.saw("Addr:$00000010"));
    EXPECT_TRUE(h.console.saw("Addr:$00000900"));
    // The message box of the failed search answers the key read ahead while
    // searching, so it is never presented; the failure shows in the last kind.
    EXPECT_EQ(h.memory.patterns.last_kind, SearchKind::kNone);
}

// The typed forms of a byte search, as the editor's search takes them.
struct TypedCase {
    // The text as typed in the search box.
    const char* typed;
    // The parse result expected for that text.
    HexPatternError error;
    // The bytes expected when the parse succeeds; empty otherwise.
    std::vector<std::uint8_t> bytes;
};

class HexSearchText : public ::testing::TestWithParam<TypedCase> {};

// Each accepted pattern is also run through search_bytes on "xyABz", where A B starts at offset 2,
// so the parsed bytes are proven to be the form the search takes.
TEST_P(HexSearchText, PairsBlanksAndIllegalCharacters) {
    const TypedCase& c = GetParam();
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(parse_hex_pattern(c.typed, bytes), c.error) << c.typed;
    if (c.error == HexPatternError::kNone) {
        EXPECT_EQ(bytes, c.bytes);
        formats::MemoryImage image(std::vector<std::uint8_t>{'x', 'y', 'A', 'B', 'z'});
        SearchRequest request;
        request.pattern = bytes;
        const SearchResult found = search_bytes(image, request);
        EXPECT_EQ(found.end, SearchEnd::kFound);
        EXPECT_EQ(found.offset, 2u);
    }
}

// Blanks around and between pairs are skipped, and "4142" needs none. Three digits give
// kOddDigits, while a non-hex letter or any other character such as ':' gives kIllegal.
INSTANTIATE_TEST_SUITE_P(Table, HexSearchText,
                         ::testing::Values(TypedCase{"41 42", HexPatternError::kNone, {0x41, 0x42}},
                                           TypedCase{"4142", HexPatternError::kNone, {0x41, 0x42}},
                                           TypedCase{
                                               "  41  42 ", HexPatternError::kNone, {0x41, 0x42}},
                                           TypedCase{"414", HexPatternError::kOddDigits, {}},
                                           TypedCase{"4G", HexPatternError::kIllegal, {}},
                                           TypedCase{"41:42", HexPatternError::kIllegal, {}}));

// Only the key phrase of each message is looked for, so the text around it may change.
TEST(HexSearchText, TheEditorsMessages) {
    const SearchTexts texts = hex_search_texts();
    EXPECT_NE(texts.odd_digits.find("groups of two!"), std::string::npos);
    EXPECT_NE(texts.illegal.find("HEX search string contains illegal characters!"),
              std::string::npos);
    EXPECT_NE(texts.no_memory.find("Not enough memory for search buffers!"), std::string::npos);
}

}  // namespace
}  // namespace vellum::editors
