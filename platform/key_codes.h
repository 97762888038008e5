// 16-bit event codes: a character code (1-255), a scan code x 256 for keys
// without a character, both bytes for a few keys, or a command code from 1000
// up. Scan codes are those of the PC keyboard BIOS.
#pragma once

#include <array>
#include <cstdint>

namespace vellum::platform {

// Keys with a two-byte code (scan code high, character low).
inline constexpr uint16_t kKeyEsc = 0x011B;
// The scan byte is what separates Enter (0x1C0D) from kKeyCtrlM (0x000D), which has the same
// character byte 0x0D. Compare whole 16-bit codes, not char_code_of alone. Ctrl-Enter keeps the
// scan byte 0x1C with the character 0x0A.
inline constexpr uint16_t kKeyEnter = 0x1C0D;
inline constexpr uint16_t kKeyCtrlEnter = 0x1C0A;
// Backspace differs from kKeyCtrlH (0x0008) only in its scan byte 0x0E.
inline constexpr uint16_t kKeyBackspace = 0x0E08;
// With scan byte 0, scan_code_of gives 0 and the code equals the plain character 0x7F.
inline constexpr uint16_t kKeyCtrlBackspace = 0x007F;  // the character DEL, as the BIOS gives it
// Tab differs from kKeyCtrlI (0x0009) only in its scan byte 0x0F; Shift-Tab keeps that scan byte
// and drops the character.
inline constexpr uint16_t kKeyTab = 0x0F09;
// The grey keys carry their character in the low byte ('+', '-', '*'), and their Alt forms below
// keep the same scan byte with the character cleared.
inline constexpr uint16_t kKeyGreyPlus = 0x4E2B;
inline constexpr uint16_t kKeyGreyMinus = 0x4A2D;
inline constexpr uint16_t kKeyGreyStar = 0x372A;
// Space has scan byte 0, unlike the other keys of this group, so it equals the character ' '
// itself.
inline constexpr uint16_t kKeySpace = 0x0020;  // a plain character

// Keys without a character: scan code x 256.
inline constexpr uint16_t kKeyShiftTab = 0x0F00;
// The Ctrl and Alt forms of Tab have scan bytes of their own and do not reuse 0x0F.
inline constexpr uint16_t kKeyCtrlTab = 0x9400;
inline constexpr uint16_t kKeyAltTab = 0xA500;
// Alt-Esc, Alt-Backspace, Alt-Enter and Alt with the three grey keys keep the scan byte of the
// plain key and clear the character byte. For example, kKeyEsc 0x011B becomes 0x0100.
inline constexpr uint16_t kKeyAltEsc = 0x0100;
inline constexpr uint16_t kKeyAltBackspace = 0x0E00;
inline constexpr uint16_t kKeyAltEnter = 0x1C00;
inline constexpr uint16_t kKeyAltGreyPlus = 0x4E00;
inline constexpr uint16_t kKeyAltGreyMinus = 0x4A00;
inline constexpr uint16_t kKeyAltGreyStar = 0x3700;
// The Ctrl forms of the grey keys use scan bytes of their own, unrelated to the plain key's scan
// byte.
inline constexpr uint16_t kKeyCtrlGreyPlus = 0x9000;
inline constexpr uint16_t kKeyCtrlGreyMinus = 0x8E00;
inline constexpr uint16_t kKeyCtrlGreyStar = 0x9600;
// The grey slash has no plain constant here; its plain code is the character '/'.
inline constexpr uint16_t kKeyCtrlGreySlash = 0x9500;
inline constexpr uint16_t kKeyAltGreySlash = 0xA400;

// Cursor block: plain, Ctrl and Alt forms (Shift gives the plain code).
inline constexpr uint16_t kKeyHome = 0x4700;
// The plain cursor keys have scan bytes 0x47 to 0x53. Keypad 5 (kKeyCenter, 0x4C) lies between
// Left 0x4B and Right 0x4D.
inline constexpr uint16_t kKeyUp = 0x4800;
inline constexpr uint16_t kKeyPgUp = 0x4900;
inline constexpr uint16_t kKeyLeft = 0x4B00;
inline constexpr uint16_t kKeyRight = 0x4D00;
inline constexpr uint16_t kKeyEnd = 0x4F00;
inline constexpr uint16_t kKeyDown = 0x5000;
inline constexpr uint16_t kKeyPgDn = 0x5100;
inline constexpr uint16_t kKeyIns = 0x5200;
inline constexpr uint16_t kKeyDel = 0x5300;
// The Ctrl scan bytes follow no single offset from the plain ones: Ctrl-Up is 0x8D while Ctrl-Down
// is 0x91.
inline constexpr uint16_t kKeyCtrlHome = 0x7700;
inline constexpr uint16_t kKeyCtrlUp = 0x8D00;
inline constexpr uint16_t kKeyCtrlPgUp = 0x8400;
inline constexpr uint16_t kKeyCtrlLeft = 0x7300;
inline constexpr uint16_t kKeyCtrlRight = 0x7400;
inline constexpr uint16_t kKeyCtrlEnd = 0x7500;
inline constexpr uint16_t kKeyCtrlDown = 0x9100;
inline constexpr uint16_t kKeyCtrlPgDn = 0x7600;
inline constexpr uint16_t kKeyCtrlIns = 0x9200;
inline constexpr uint16_t kKeyCtrlDel = 0x9300;
// Each Alt form here is the plain scan byte plus 0x50. For example, Home 0x47 gives 0x97 and Del
// 0x53 gives 0xA3.
inline constexpr uint16_t kKeyAltHome = 0x9700;
inline constexpr uint16_t kKeyAltUp = 0x9800;
inline constexpr uint16_t kKeyAltPgUp = 0x9900;
inline constexpr uint16_t kKeyAltLeft = 0x9B00;
inline constexpr uint16_t kKeyAltRight = 0x9D00;
inline constexpr uint16_t kKeyAltEnd = 0x9F00;
inline constexpr uint16_t kKeyAltDown = 0xA000;
inline constexpr uint16_t kKeyAltPgDn = 0xA100;
inline constexpr uint16_t kKeyAltIns = 0xA200;
inline constexpr uint16_t kKeyAltDel = 0xA300;
inline constexpr uint16_t kKeyCenter = 0x4C00;  // keypad 5 without NumLock
// The center key has only plain and Ctrl constants.
inline constexpr uint16_t kKeyCtrlCenter = 0x8F00;

// Function keys F1-F12 in the four shift forms.
inline constexpr uint16_t kKeyF1 = 0x3B00;
// F1 to F10 have consecutive scan bytes 0x3B to 0x44.
inline constexpr uint16_t kKeyF2 = 0x3C00;
inline constexpr uint16_t kKeyF3 = 0x3D00;
inline constexpr uint16_t kKeyF4 = 0x3E00;
inline constexpr uint16_t kKeyF5 = 0x3F00;
inline constexpr uint16_t kKeyF6 = 0x4000;
inline constexpr uint16_t kKeyF7 = 0x4100;
inline constexpr uint16_t kKeyF8 = 0x4200;
inline constexpr uint16_t kKeyF9 = 0x4300;
inline constexpr uint16_t kKeyF10 = 0x4400;
// F11 and F12 break that run (0x85, 0x86, not 0x45, 0x46), so adding to kKeyF1 only reaches F10.
// kFunctionKeyCodes lists all twelve keys instead.
inline constexpr uint16_t kKeyF11 = 0x8500;
inline constexpr uint16_t kKeyF12 = 0x8600;
// For F1 to F10, the Shift form is the plain scan byte plus 0x19 (F1 0x3B gives 0x54).
inline constexpr uint16_t kKeyShiftF1 = 0x5400;
inline constexpr uint16_t kKeyShiftF2 = 0x5500;
inline constexpr uint16_t kKeyShiftF3 = 0x5600;
inline constexpr uint16_t kKeyShiftF4 = 0x5700;
inline constexpr uint16_t kKeyShiftF5 = 0x5800;
inline constexpr uint16_t kKeyShiftF6 = 0x5900;
inline constexpr uint16_t kKeyShiftF7 = 0x5A00;
inline constexpr uint16_t kKeyShiftF8 = 0x5B00;
inline constexpr uint16_t kKeyShiftF9 = 0x5C00;
inline constexpr uint16_t kKeyShiftF10 = 0x5D00;
// The F11 and F12 forms all lie in one run, 0x85 to 0x8C, in the order plain, Shift, Ctrl, Alt.
inline constexpr uint16_t kKeyShiftF11 = 0x8700;
inline constexpr uint16_t kKeyShiftF12 = 0x8800;
// For F1 to F10, the Ctrl form is the plain scan byte plus 0x23 (F10 0x44 gives 0x67).
inline constexpr uint16_t kKeyCtrlF1 = 0x5E00;
inline constexpr uint16_t kKeyCtrlF2 = 0x5F00;
inline constexpr uint16_t kKeyCtrlF3 = 0x6000;
inline constexpr uint16_t kKeyCtrlF4 = 0x6100;
inline constexpr uint16_t kKeyCtrlF5 = 0x6200;
inline constexpr uint16_t kKeyCtrlF6 = 0x6300;
inline constexpr uint16_t kKeyCtrlF7 = 0x6400;
inline constexpr uint16_t kKeyCtrlF8 = 0x6500;
inline constexpr uint16_t kKeyCtrlF9 = 0x6600;
inline constexpr uint16_t kKeyCtrlF10 = 0x6700;
inline constexpr uint16_t kKeyCtrlF11 = 0x8900;
inline constexpr uint16_t kKeyCtrlF12 = 0x8A00;
// For F1 to F10, the Alt form is the plain scan byte plus 0x2D (F1 0x3B gives 0x68).
inline constexpr uint16_t kKeyAltF1 = 0x6800;
inline constexpr uint16_t kKeyAltF2 = 0x6900;
inline constexpr uint16_t kKeyAltF3 = 0x6A00;
inline constexpr uint16_t kKeyAltF4 = 0x6B00;
inline constexpr uint16_t kKeyAltF5 = 0x6C00;
inline constexpr uint16_t kKeyAltF6 = 0x6D00;
inline constexpr uint16_t kKeyAltF7 = 0x6E00;
inline constexpr uint16_t kKeyAltF8 = 0x6F00;
inline constexpr uint16_t kKeyAltF9 = 0x7000;
inline constexpr uint16_t kKeyAltF10 = 0x7100;
inline constexpr uint16_t kKeyAltF11 = 0x8B00;
inline constexpr uint16_t kKeyAltF12 = 0x8C00;

// Alt-letters and Alt-digits (scan codes of the letter and digit rows).
inline constexpr uint16_t kKeyAltA = 0x1E00;
// These are the scan codes of the letter keys in keyboard order, not alphabetical.
// kLetterScanCodes holds the same scan bytes in A-Z order, so a change here must be made there
// too.
inline constexpr uint16_t kKeyAltB = 0x3000;
inline constexpr uint16_t kKeyAltC = 0x2E00;
inline constexpr uint16_t kKeyAltD = 0x2000;
inline constexpr uint16_t kKeyAltE = 0x1200;
inline constexpr uint16_t kKeyAltF = 0x2100;
inline constexpr uint16_t kKeyAltG = 0x2200;
inline constexpr uint16_t kKeyAltH = 0x2300;
inline constexpr uint16_t kKeyAltI = 0x1700;
inline constexpr uint16_t kKeyAltJ = 0x2400;
inline constexpr uint16_t kKeyAltK = 0x2500;
inline constexpr uint16_t kKeyAltL = 0x2600;
inline constexpr uint16_t kKeyAltM = 0x3200;
inline constexpr uint16_t kKeyAltN = 0x3100;
inline constexpr uint16_t kKeyAltO = 0x1800;
inline constexpr uint16_t kKeyAltP = 0x1900;
inline constexpr uint16_t kKeyAltQ = 0x1000;
inline constexpr uint16_t kKeyAltR = 0x1300;
inline constexpr uint16_t kKeyAltS = 0x1F00;
inline constexpr uint16_t kKeyAltT = 0x1400;
inline constexpr uint16_t kKeyAltU = 0x1600;
inline constexpr uint16_t kKeyAltV = 0x2F00;
inline constexpr uint16_t kKeyAltW = 0x1100;
inline constexpr uint16_t kKeyAltX = 0x2D00;
inline constexpr uint16_t kKeyAltY = 0x1500;
inline constexpr uint16_t kKeyAltZ = 0x2C00;
// The digit row runs 1 to 9 then 0, giving 0x78 to 0x81 in that order. Alt-Minus 0x82 and
// Alt-Equals 0x83 continue the run, so alt_digit_code treats '0' apart.
inline constexpr uint16_t kKeyAlt0 = 0x8100;
inline constexpr uint16_t kKeyAlt1 = 0x7800;
inline constexpr uint16_t kKeyAlt2 = 0x7900;
inline constexpr uint16_t kKeyAlt3 = 0x7A00;
inline constexpr uint16_t kKeyAlt4 = 0x7B00;
inline constexpr uint16_t kKeyAlt5 = 0x7C00;
inline constexpr uint16_t kKeyAlt6 = 0x7D00;
inline constexpr uint16_t kKeyAlt7 = 0x7E00;
inline constexpr uint16_t kKeyAlt8 = 0x7F00;
inline constexpr uint16_t kKeyAlt9 = 0x8000;
inline constexpr uint16_t kKeyAltMinus = 0x8200;
inline constexpr uint16_t kKeyAltEquals = 0x8300;

// Ctrl-letters are their control characters.
inline constexpr uint16_t kKeyCtrlA = 0x0001;
// Each is the letter's code with only its low five bits kept: 'A' 0x41 gives 0x01, 'Z' 0x5A gives
// 0x1A. The scan byte is 0, so Ctrl-H, Ctrl-I and Ctrl-M differ from Backspace, Tab and Enter in
// the high byte only.
inline constexpr uint16_t kKeyCtrlB = 0x0002;
inline constexpr uint16_t kKeyCtrlC = 0x0003;
inline constexpr uint16_t kKeyCtrlD = 0x0004;
inline constexpr uint16_t kKeyCtrlE = 0x0005;
inline constexpr uint16_t kKeyCtrlF = 0x0006;
inline constexpr uint16_t kKeyCtrlG = 0x0007;
inline constexpr uint16_t kKeyCtrlH = 0x0008;
inline constexpr uint16_t kKeyCtrlI = 0x0009;
inline constexpr uint16_t kKeyCtrlJ = 0x000A;
inline constexpr uint16_t kKeyCtrlK = 0x000B;
inline constexpr uint16_t kKeyCtrlL = 0x000C;
inline constexpr uint16_t kKeyCtrlM = 0x000D;
inline constexpr uint16_t kKeyCtrlN = 0x000E;
inline constexpr uint16_t kKeyCtrlO = 0x000F;
inline constexpr uint16_t kKeyCtrlP = 0x0010;
inline constexpr uint16_t kKeyCtrlQ = 0x0011;
inline constexpr uint16_t kKeyCtrlR = 0x0012;
inline constexpr uint16_t kKeyCtrlS = 0x0013;
inline constexpr uint16_t kKeyCtrlT = 0x0014;
inline constexpr uint16_t kKeyCtrlU = 0x0015;
inline constexpr uint16_t kKeyCtrlV = 0x0016;
inline constexpr uint16_t kKeyCtrlW = 0x0017;
inline constexpr uint16_t kKeyCtrlX = 0x0018;
inline constexpr uint16_t kKeyCtrlY = 0x0019;
inline constexpr uint16_t kKeyCtrlZ = 0x001A;
// Ctrl with the punctuation keys: their control characters.
inline constexpr uint16_t kKeyCtrlLeftBracket = 0x001B;  // the character ESC
// These follow the same five-bit rule: '\\' 0x5C gives 0x1C, ']' 0x5D gives 0x1D, '_' 0x5F gives
// 0x1F.
inline constexpr uint16_t kKeyCtrlBackslash = 0x001C;
inline constexpr uint16_t kKeyCtrlRightBracket = 0x001D;
inline constexpr uint16_t kKeyCtrlMinus = 0x001F;
// Alt with the backslash and slash keys: their scan codes.
inline constexpr uint16_t kKeyAltBackslash = 0x2B00;
// Alt-slash of the main block is 0x3500, distinct from Alt with the grey slash, kKeyAltGreySlash
// 0xA400.
inline constexpr uint16_t kKeyAltSlash = 0x3500;

// Command codes that come out of the event wait.
inline constexpr uint16_t kEventMouse = 1048;        // details in the mouse state
// Command codes are told apart from keys only by comparing the whole value. Split into bytes, 1048
// (0x0418) gives scan byte 0x04 and character 0x18.
inline constexpr uint16_t kEventMenuRequest = 1053;  // Alt tapped
inline constexpr uint16_t kEventAltShift = 1059;     // Alt held, then a Shift key

// Scan codes of the letter keys A-Z, for Alt-letter codes.
inline constexpr std::array<uint8_t, 26> kLetterScanCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Function-key codes by shift set (0 none, 1 Ctrl, 2 Alt, 3 Shift) and key 0-11.
inline constexpr std::array<std::array<uint16_t, 12>, 4> kFunctionKeyCodes = {{
    {kKeyF1, kKeyF2, kKeyF3, kKeyF4, kKeyF5, kKeyF6, kKeyF7, kKeyF8, kKeyF9, kKeyF10, kKeyF11,
     kKeyF12},
    {kKeyCtrlF1, kKeyCtrlF2, kKeyCtrlF3, kKeyCtrlF4, kKeyCtrlF5, kKeyCtrlF6, kKeyCtrlF7, kKeyCtrlF8,
     kKeyCtrlF9, kKeyCtrlF10, kKeyCtrlF11, kKeyCtrlF12},
    {kKeyAltF1, kKeyAltF2, kKeyAltF3, kKeyAltF4, kKeyAltF5, kKeyAltF6, kKeyAltF7, kKeyAltF8,
     kKeyAltF9, kKeyAltF10, kKeyAltF11, kKeyAltF12},
    {kKeyShiftF1, kKeyShiftF2, kKeyShiftF3, kKeyShiftF4, kKeyShiftF5, kKeyShiftF6, kKeyShiftF7,
     kKeyShiftF8, kKeyShiftF9, kKeyShiftF10, kKeyShiftF11, kKeyShiftF12},
}};

// Alt-letter code for 'A'-'Z' (either case); 0 for anything else.
constexpr uint16_t alt_letter_code(char letter) {
    // Folds lower case by offset, which relies on 'a'..'z' and 'A'..'Z' each being contiguous.
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    // The 0 result means "no code"; callers test it as false, which works because no Alt-letter
    // code is 0.
    if (letter < 'A' || letter > 'Z') {
        return 0;
    }
    // For example, 'c' becomes 'C', index 2; the scan byte stored there is shifted into the high
    // byte, with the character byte left 0.
    return static_cast<uint16_t>(kLetterScanCodes[letter - 'A'] << 8);
}

// Alt-digit code for '0'-'9'; 0 for anything else.
constexpr uint16_t alt_digit_code(char digit) {
    if (digit < '0' || digit > '9') {
        return 0;
    }
    // Follows the digit row 1..9 then 0. '3' gives 0x78 + 2 = 0x7A, so 0x7A00 (kKeyAlt3), and '0'
    // gives 0x8100 (kKeyAlt0).
    return static_cast<uint16_t>((digit == '0' ? 0x81 : 0x78 + (digit - '1')) << 8);
}

// The high byte. For kKeyEnter 0x1C0D it is 0x1C; for a plain character or Ctrl-letter it is 0.
constexpr uint8_t scan_code_of(uint16_t code) {
    return static_cast<uint8_t>(code >> 8);
}
// The low byte. For kKeyEnter it is 0x0D; for a code of scan code x 256 it is 0.
constexpr uint8_t char_code_of(uint16_t code) {
    return static_cast<uint8_t>(code & 0xFF);
}

// Shift-state flag bits, as the BIOS keyboard flags byte holds them.
inline constexpr uint8_t kShiftRight = 0x01;
// The two Shift keys have separate bits, so "any Shift" means testing kShiftRight | kShiftLeft
// together.
inline constexpr uint8_t kShiftLeft = 0x02;
inline constexpr uint8_t kShiftCtrl = 0x04;
inline constexpr uint8_t kShiftAlt = 0x08;

}  // namespace vellum::platform
