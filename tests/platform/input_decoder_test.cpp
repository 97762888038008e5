/*
 * Tests for InputDecoder. feed() queues raw terminal bytes, and next(event, timed_out) takes one
 * decoded event at a time. Its second argument says the escape timeout has passed, which settles a
 * lone ESC or a cut-off sequence. Keys come out as BIOS-style 16-bit codes, and typed characters
 * as CP437 codes with the Unicode character kept in text. Mouse reports become Mouse events whose
 * held-button state carries from one report to the next. Terminal replies are swallowed, with
 * flags recording that they came.
 */
#include "platform/input_decoder.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "platform/key_codes.h"

namespace vellum::platform {
namespace {

struct KeyCase {
    const char* bytes;
    uint16_t code;
};

// Decodes everything in `bytes`, with the escape timeout passed at the end.
std::vector<uint16_t> decode_all(InputDecoder& decoder, std::string_view bytes) {
    decoder.feed(bytes);
    std::vector<uint16_t> codes;
    InputEvent event;
    while (decoder.next(event, false)) {
        codes.push_back(event.code);
    }
    while (decoder.next(event, true)) {
        codes.push_back(event.code);
    }
    return codes;
}

// The modifier parameter follows the xterm rule of 1 plus a bit mask: 2 is Shift, 3 is Alt and 5
// is Ctrl. Shift with Up ("1;2A") gives plain Up, since no Shift-Up code is expected. In the kitty
// "97:65;2u", the alternate key 65 after the colon gives the shifted 'A'.
TEST(InputDecoder, KeySequencesGiveBiosCodes) {
    const KeyCase cases[] = {
        {"\x1b", kKeyEsc},
        {"\r", kKeyEnter},
        {"\n", kKeyCtrlEnter},
        {"\x7f", kKeyBackspace},
        {"\x08", kKeyBackspace},
        {"\t", kKeyTab},
        {"\x01", kKeyCtrlA},
        {"\x1a", kKeyCtrlZ},
        {"a", 'a'},
        {"Z", 'Z'},
        {"\xc3\xa9", 0x82},      // e acute
        {"\xe2\x95\x94", 0xC9},  // box corner
        {"\xe4\xb8\xad", '?'},   // no CP437 form
        {"\x1b[A", kKeyUp},
        {"\x1bOA", kKeyUp},
        {"\x1b[1;5A", kKeyCtrlUp},
        {"\x1b[1;3D", kKeyAltLeft},
        {"\x1b[1;2A", kKeyUp},
        {"\x1b[H", kKeyHome},
        {"\x1b[F", kKeyEnd},
        {"\x1b[2~", kKeyIns},
        {"\x1b[3~", kKeyDel},
        {"\x1b[3;5~", kKeyCtrlDel},
        {"\x1b[5~", kKeyPgUp},
        {"\x1b[6;5~", kKeyCtrlPgDn},
        {"\x1bOP", kKeyF1},
        {"\x1b[1;2P", kKeyShiftF1},
        {"\x1b[1;5Q", kKeyCtrlF2},
        {"\x1b[15~", kKeyF5},
        {"\x1b[15;2~", kKeyShiftF5},
        {"\x1b[24~", kKeyF12},
        {"\x1b[24;3~", kKeyAltF12},
        {"\x1b[21;5~", kKeyCtrlF10},
        {"\x1bO2R", kKeyShiftF3},
        {"\x1b[[A", kKeyF1},  // Linux console
        {"\x1b[Z", kKeyShiftTab},
        {"\x1bOk", kKeyGreyPlus},  // keypad application mode
        {"\x1bOm", kKeyGreyMinus},
        {"\x1bOj", kKeyGreyStar},
        {"\x1bOM", kKeyEnter},
        {"\x1bO5M", kKeyCtrlEnter},
        {"\x1bOo", '/'},
        {"\x1bOp", '0'},
        {"\x1bOy", '9'},
        {"\x1bx", kKeyAltX},  // ESC-prefix Alt
        {"\x1b"
         "5",
         kKeyAlt5},
        {"\x1b\x1b", kKeyAltEsc},
        {"\x1b\x1b[A", kKeyAltUp},
        {"\x1b\r", kKeyAltEnter},
        {"\x1b\x7f", kKeyAltBackspace},
        {"\x1b[", 0x1A00},              // cut off: Alt-[
        {"\x1b[13;5u", kKeyCtrlEnter},  // kitty
        {"\x1b[9;5u", kKeyCtrlTab},
        {"\x1b[127;5u", kKeyCtrlBackspace},
        {"\x1b[105;5u", 0x0009},  // Ctrl-I is the character, not Tab
        {"\x1b[27u", kKeyEsc},
        {"\x1b[97;3u", kKeyAltA},
        {"\x1b[97;5u", kKeyCtrlA},
        {"\x1b[97:65;2u", 'A'},
        {"\x1b[57413u", kKeyGreyPlus},
        {"\x1b[57414;5u", kKeyCtrlEnter},
        {"\x1b[27;5;13~", kKeyCtrlEnter},  // modifyOtherKeys
        {"\x1b[27;5;9~", kKeyCtrlTab},
        {"\x1b[27;5;127~", kKeyCtrlBackspace},
        {"\x1b[27;2;9~", kKeyShiftTab},
        {"\x1b[27;3;120~", kKeyAltX},
    };
    for (const KeyCase& c : cases) {
        // Each case gets a fresh decoder, so no partial state leaks from one case into the next.
        InputDecoder decoder;
        const std::vector<uint16_t> codes = decode_all(decoder, c.bytes);
        ASSERT_EQ(codes.size(), 1u) << "bytes " << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(codes[0], c.code) << "bytes " << testing::PrintToString(std::string(c.bytes));
    }
}

// Rarer keys, replies and damaged or cut-off sequences: each gives exactly
// these codes and never more, whatever numbers the terminal sends.
TEST(InputDecoder, RareAndDamagedSequences) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> codes;
    };
    // "5;1R" is a cursor report and is dropped. "1;1R" has the same form as F3 with modifier 1,
    // and it is read as F3. "\x1b\x1b\x1b" pairs the first two bytes as Alt-Esc, and the third is
    // left alone until the timeout makes it Esc.
    const Case cases[] = {
        {"\x1b[[E", {kKeyF5}},  // Linux console
        {"\x1b[E", {kKeyCenter}},
        {"\x1b[1;5E", {kKeyCtrlCenter}},
        {"\x1bOn", {'.'}},
        {"\x1bOl", {','}},
        {"\x1bOX", {'='}},
        {"\x1b[57399u", {'0'}},  // kitty keypad
        {"\x1b[57408u", {'9'}},
        {"\x1b[57409u", {'.'}},
        {"\x1b[57417;5u", {kKeyCtrlLeft}},
        {"\x1b[57427u", {kKeyCenter}},
        {"\x1b[57441u", {}},                    // a modifier key alone
        {"\x1b[5;1R", {}},                      // cursor position report
        {"\x1b[1;1R", {kKeyF3}},                // the same bytes as F3: taken as F3
        {"\x1b[99~", {}},                       // unknown key number
        {"\x1b[200~x", {'x'}},                  // bracketed paste marks
        {"\x1b[I\x1b[O", {}},                   // focus reports
        {"\x1b[1$x", {}},                       // intermediates: nothing of ours
        {"\x1bOz", {}},                         // unknown keypad final
        {"\x1b[;;;;;;;;u", {}},                 // no key number
        {"\x1b[1;", {}},                        // cut off inside the parameters
        {"\x1bO5", {}},                         // cut off after the modifier
        {"\x1bO", {kKeyAltO}},                  // cut off after ESC O
        {"\x1b[99999999999999999999u", {'?'}},  // huge numbers stay bounded
        {"\x1b[27;5;99999999999~", {'?'}},
        {"\xff", {'?'}},  // not UTF-8
        {"\xc3", {'?'}},  // UTF-8 cut off
        {"\x1b\x1b\x1b", {kKeyAltEsc, kKeyEsc}},
    };
    for (const Case& c : cases) {
        InputDecoder decoder;
        EXPECT_EQ(decode_all(decoder, c.bytes), c.codes)
            << "bytes " << testing::PrintToString(std::string(c.bytes));
        // After the timeout flush in decode_all, nothing may remain half-read, whatever the case.
        EXPECT_FALSE(decoder.has_partial());
    }
}

TEST(InputDecoder, KittyReleaseAndModifierKeysGiveNothing) {
    InputDecoder decoder;
    // The first sequence is a key release ("1:3" is event type 3 after the colon). The second is a
    // modifier key reported on its own. Neither gives an event.
    EXPECT_TRUE(decode_all(decoder, "\x1b[97;1:3u\x1b[57441;2u").empty());
}

TEST(InputDecoder, CharacterZeroGivesNoKey) {
    // Code 0 means "no key" to every reader of events.
    InputDecoder decoder;
    const std::vector<uint16_t> codes =
        decode_all(decoder, "\x1b[0u\x1b[0;4u\x1b[27;5;0~\x1b\x1b[0;3ua");
    EXPECT_EQ(codes, (std::vector<uint16_t>{'a'}));
}

TEST(InputDecoder, LoneEscWaitsForTheTimeout) {
    InputDecoder decoder;
    decoder.feed("\x1b");
    InputEvent event;
    // Without the timeout, a lone ESC is held rather than guessed.
    EXPECT_FALSE(decoder.next(event, false));
    EXPECT_TRUE(decoder.has_partial());
    // The rest of a sequence arriving in time makes it one key.
    decoder.feed("[B");
    ASSERT_TRUE(decoder.next(event, false));
    EXPECT_EQ(event.code, kKeyDown);
    decoder.feed("\x1b");
    // With the timeout passed, the held ESC becomes a plain Esc.
    ASSERT_TRUE(decoder.next(event, true));
    EXPECT_EQ(event.code, kKeyEsc);
    EXPECT_FALSE(decoder.has_partial());
}

TEST(InputDecoder, SplitUtf8WaitsForItsTail) {
    InputDecoder decoder;
    decoder.feed("\xc3");
    InputEvent event;
    // 0xC3 starts a two-byte UTF-8 character, so the decoder holds it until the tail arrives.
    EXPECT_FALSE(decoder.next(event, false));
    decoder.feed("\xbc");
    ASSERT_TRUE(decoder.next(event, false));
    // 0xC3 0xBC is U+00FC, which is 0x81 in CP437.
    EXPECT_EQ(event.code, 0x81);  // u umlaut
}

TEST(InputDecoder, CharacterKeysCarryTheCharacterTyped) {
    // The code is the CP437 form ('?' where CP437 has none); the event also
    // keeps the character, so a UTF-8 field can store what was typed.
    const struct {
        const char* bytes;
        uint16_t code;
        char32_t text;
    } cases[] = {
        {"q", 'q', U'q'},
        {"\xc3\xa9", 0x82, U'\u00e9'},
        {"\xc5\x82", '?', U'\u0142'},
        {"\xe2\x82\xac", '?', U'\u20ac'},
        {"\xe6\x97\xa5", '?', U'\u65e5'},
        {"\xe2\x98\xba", '?', U'\u263a'},  // CP437 has it as 0x01 only: no Ctrl-A
        {"\x1b[8364u", '?', U'\u20ac'},    // kitty's key report
        {"\x1b[A", kKeyUp, 0},
    };
    for (const auto& c : cases) {
        InputDecoder decoder;
        decoder.feed(c.bytes);
        InputEvent event;
        // The timeout is passed so that a single ESC-free character or sequence is settled in one
        // call.
        ASSERT_TRUE(decoder.next(event, true)) << c.bytes;
        EXPECT_EQ(event.code, c.code) << c.bytes;
        EXPECT_EQ(event.text, c.text) << c.bytes;
    }
}

TEST(InputDecoder, RunsOfKeysComeOutInOrder) {
    InputDecoder decoder;
    const std::vector<uint16_t> codes = decode_all(decoder, "ab\x1b[Ac\x1bOPq\r");
    const std::vector<uint16_t> expected = {'a', 'b', kKeyUp, 'c', kKeyF1, 'q', kKeyEnter};
    EXPECT_EQ(codes, expected);
}

TEST(InputDecoder, TerminfoStringsTakePrecedence) {
    // Each entry gives the bytes, the base key and the modifiers. "\x1bOw" falls in the keypad
    // range whose 'p' and 'y' give '0' and '9', but the table entry makes it End.
    InputDecoder decoder({{"\x1b[11~", BaseKey::F1, 0}, {"\x1bOw", BaseKey::End, 0}});
    EXPECT_EQ(decode_all(decoder, "\x1b[11~"), std::vector<uint16_t>{kKeyF1});
    EXPECT_EQ(decode_all(decoder, "\x1bOw"), std::vector<uint16_t>{kKeyEnd});
}

TEST(InputDecoder, RepliesAreRecognisedAndSwallowed) {
    InputDecoder decoder;
    // "\x1b[?1u" is a kitty keyboard reply and "\x1b[?62;22c" is a device-attributes reply. Each
    // sets its flag and gives no key.
    EXPECT_TRUE(decode_all(decoder, "\x1b[?1u\x1b[?62;22c").empty());
    EXPECT_TRUE(decoder.kitty_answered());
    EXPECT_TRUE(decoder.attributes_answered());
    InputDecoder plain;
    // A device-attributes reply alone does not set the kitty flag.
    EXPECT_TRUE(decode_all(plain, "\x1b[?1;2c").empty());
    EXPECT_FALSE(plain.kitty_answered());
    EXPECT_TRUE(plain.attributes_answered());
}

// col and row are 0-based. buttons holds the buttons still down after this report.
struct MouseCase {
    const char* bytes;
    MouseAction action;
    uint8_t button;
    uint8_t buttons;
    int col;
    int row;
    uint8_t modifiers;
};

// Decodes one mouse report per case through one decoder, so that the button
// state carries from report to report.
void expect_mouse_cases(std::span<const MouseCase> cases) {
    InputDecoder decoder;
    for (const MouseCase& c : cases) {
        const std::string bytes(c.bytes);
        decoder.feed(bytes);
        InputEvent event;
        ASSERT_TRUE(decoder.next(event, false)) << testing::PrintToString(bytes);
        EXPECT_EQ(event.kind, InputKind::Mouse) << testing::PrintToString(bytes);
        EXPECT_EQ(event.code, kEventMouse);
        EXPECT_EQ(event.action, c.action) << testing::PrintToString(bytes);
        EXPECT_EQ(event.button, c.button) << testing::PrintToString(bytes);
        EXPECT_EQ(event.buttons, c.buttons) << testing::PrintToString(bytes);
        EXPECT_EQ(event.col, c.col) << testing::PrintToString(bytes);
        EXPECT_EQ(event.row, c.row) << testing::PrintToString(bytes);
        EXPECT_EQ(event.modifiers, c.modifiers) << testing::PrintToString(bytes);
        // A whole report must be used up, so even with the timeout passed nothing is left.
        EXPECT_FALSE(decoder.next(event, true))
            << "left over after " << testing::PrintToString(bytes);
    }
}

TEST(InputDecoder, SgrMouseReports) {
    // SGR reports are button;column;row, 1-based, ending in M for press or move and m for release.
    // Adding 32 marks motion, and 35 is motion with no button held. 20 is 0 + 4 (Shift) + 16
    // (Ctrl), and 8 is Alt. 64 and 65 are the wheel. So "80;25" becomes column 79, row 24.
    const MouseCase cases[] = {
        {"\x1b[<0;1;1M", MouseAction::Press, kMouseLeft, kButtonLeftDown, 0, 0, 0},
        {"\x1b[<32;5;3M", MouseAction::Move, 0, kButtonLeftDown, 4, 2, 0},
        {"\x1b[<0;5;3m", MouseAction::Release, kMouseLeft, 0, 4, 2, 0},
        {"\x1b[<2;80;25M", MouseAction::Press, kMouseRight, kButtonRightDown, 79, 24, 0},
        {"\x1b[<2;80;25m", MouseAction::Release, kMouseRight, 0, 79, 24, 0},
        {"\x1b[<35;10;12M", MouseAction::Move, 0, 0, 9, 11, 0},
        {"\x1b[<20;2;2M", MouseAction::Press, kMouseLeft, kButtonLeftDown, 1, 1,
         kModShift | kModCtrl},
        {"\x1b[<8;2;2m", MouseAction::Release, kMouseLeft, 0, 1, 1, kModAlt},
        {"\x1b[<64;3;4M", MouseAction::WheelUp, 0, 0, 2, 3, 0},
        {"\x1b[<65;3;4M", MouseAction::WheelDown, 0, 0, 2, 3, 0},
    };
    expect_mouse_cases(cases);
}

TEST(InputDecoder, X10MouseReports) {
    // CSI M, then button, column and row, each as one byte plus 32.
    const MouseCase cases[] = {
        {"\x1b[M !!", MouseAction::Press, kMouseLeft, kButtonLeftDown, 0, 0, 0},
        {"\x1b[M@%#", MouseAction::Move, 0, kButtonLeftDown, 4, 2, 0},
        {"\x1b[M#%#", MouseAction::Release, 0, 0, 4, 2, 0},
        {"\x1b[M\"p9", MouseAction::Press, kMouseRight, kButtonRightDown, 79, 24, 0},
        {"\x1b[M#p9", MouseAction::Release, 0, 0, 79, 24, 0},
        {"\x1b[M!\x21\x21", MouseAction::Press, kMouseMiddle, kButtonMiddleDown, 0, 0, 0},
        {"\x1b[M#!!", MouseAction::Release, 0, 0, 0, 0, 0},
        {"\x1b[MC*,", MouseAction::Move, 0, 0, 9, 11, 0},
        {"\x1b[M4\"\"", MouseAction::Press, kMouseLeft, kButtonLeftDown, 1, 1,
         kModShift | kModCtrl},
        {"\x1b[M+\"\"", MouseAction::Release, 0, 0, 1, 1, kModAlt},
        {"\x1b[M`#$", MouseAction::WheelUp, 0, 0, 2, 3, 0},
        {"\x1b[Ma#$", MouseAction::WheelDown, 0, 0, 2, 3, 0},
        // Past column 95 the bytes are above 0x7F, raw, not UTF-8.
        {"\x1b[M \xc8\xff", MouseAction::Press, kMouseLeft, kButtonLeftDown, 167, 222, 0},
    };
    expect_mouse_cases(cases);
}

TEST(InputDecoder, X10MouseBytesAreNeverTypedKeys) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> codes;
    };
    // The three bytes after CSI M are always taken as the report, never as typed keys. A button
    // byte below 32 or a coordinate byte of 32 (position 0) drops the whole report, and a report
    // still cut off at the timeout is dropped too.
    const Case cases[] = {
        {"\x1b[M !!x", {kEventMouse, 'x'}},
        {"a\x1b[M !!\x1b[M#!!b", {'a', kEventMouse, kEventMouse, 'b'}},
        {"\x1b\x1b[M !!", {kKeyEsc, kEventMouse}},  // ESC before a report: a lone Esc
        {"\x1b[M\x1f!!", {}},                       // button byte below 32
        {"\x1b[M \x20!", {}},                       // column 0
        {"\x1b[M !", {}},                           // cut off: dropped
        {"\x1b[M", {}},
    };
    for (const Case& c : cases) {
        InputDecoder decoder;
        EXPECT_EQ(decode_all(decoder, c.bytes), c.codes)
            << "bytes " << testing::PrintToString(std::string(c.bytes));
        EXPECT_FALSE(decoder.has_partial());
    }
}

TEST(InputDecoder, X10MouseReportWaitsForItsBytes) {
    InputDecoder decoder;
    decoder.feed("\x1b[M ");
    InputEvent event;
    EXPECT_FALSE(decoder.next(event, false));
    EXPECT_TRUE(decoder.has_partial());
    // Once all three bytes are in, ' ', '!' and '"' give button 0 at column 0, row 1.
    decoder.feed("!\"");
    ASSERT_TRUE(decoder.next(event, false));
    EXPECT_EQ(event.kind, InputKind::Mouse);
    EXPECT_EQ(event.action, MouseAction::Press);
    EXPECT_EQ(event.col, 0);
    EXPECT_EQ(event.row, 1);
    EXPECT_FALSE(decoder.has_partial());
}

TEST(InputDecoder, BadMouseReportsAreDropped) {
    uint8_t buttons = 0;
    InputEvent event;
    // Calls the SGR decoder directly. Column 0 is refused because positions are 1-based, two
    // parameters are too few, and a button code of 128 is refused.
    EXPECT_FALSE(decode_sgr_mouse("0;0;5", 'M', buttons, event));
    EXPECT_FALSE(decode_sgr_mouse("0;5", 'M', buttons, event));
    EXPECT_FALSE(decode_sgr_mouse("128;1;1", 'M', buttons, event));
}

}  // namespace
}  // namespace vellum::platform
