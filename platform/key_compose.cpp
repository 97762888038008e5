/*
 * Turns a key identity plus modifier flags into the 16-bit event code of key_codes.h. compose_key
 * sends character keys to compose_char, which tries the Alt forms (letter, digit, punctuation scan
 * codes) and then the Ctrl control characters. Every other key gets its four forms from forms_of,
 * and the modifiers pick one of them. No state is kept between calls.
 */
#include "platform/key_compose.h"

#include <array>

#include "platform/console.h"
#include "platform/key_codes.h"

namespace vellum::platform {

namespace {

// The four codes one non-character key can produce, one for each modifier that compose_key may
// select.
struct Forms {
    uint16_t plain;
    uint16_t ctrl;
    uint16_t alt;
    uint16_t shift;
};

// Gives the forms of every BaseKey except Char. Keys whose Shift form equals the plain form list
// it twice, so Shift changes nothing for them.
Forms forms_of(BaseKey key) {
    switch (key) {
        case BaseKey::Esc:
            return {kKeyEsc, kKeyEsc, kKeyAltEsc, kKeyEsc};
        case BaseKey::Enter:
            return {kKeyEnter, kKeyCtrlEnter, kKeyAltEnter, kKeyEnter};
        case BaseKey::KeypadEnter:
            // Keypad Enter shares the plain and Ctrl codes of Enter but has its own Alt code, so
            // only Alt tells the two Enter keys apart.
            return {kKeyEnter, kKeyCtrlEnter, 0xA600, kKeyEnter};
        case BaseKey::Backspace:
            return {kKeyBackspace, kKeyCtrlBackspace, kKeyAltBackspace, kKeyBackspace};
        case BaseKey::Tab:
            return {kKeyTab, kKeyCtrlTab, kKeyAltTab, kKeyShiftTab};
        case BaseKey::Up:
            return {kKeyUp, kKeyCtrlUp, kKeyAltUp, kKeyUp};
        case BaseKey::Down:
            return {kKeyDown, kKeyCtrlDown, kKeyAltDown, kKeyDown};
        case BaseKey::Left:
            return {kKeyLeft, kKeyCtrlLeft, kKeyAltLeft, kKeyLeft};
        case BaseKey::Right:
            return {kKeyRight, kKeyCtrlRight, kKeyAltRight, kKeyRight};
        case BaseKey::Home:
            return {kKeyHome, kKeyCtrlHome, kKeyAltHome, kKeyHome};
        case BaseKey::End:
            return {kKeyEnd, kKeyCtrlEnd, kKeyAltEnd, kKeyEnd};
        case BaseKey::PgUp:
            return {kKeyPgUp, kKeyCtrlPgUp, kKeyAltPgUp, kKeyPgUp};
        case BaseKey::PgDn:
            return {kKeyPgDn, kKeyCtrlPgDn, kKeyAltPgDn, kKeyPgDn};
        case BaseKey::Ins:
            return {kKeyIns, kKeyCtrlIns, kKeyAltIns, kKeyIns};
        case BaseKey::Del:
            return {kKeyDel, kKeyCtrlDel, kKeyAltDel, kKeyDel};
        case BaseKey::Center:
            // Center has no Alt form: Alt gives the same code as the plain key.
            return {kKeyCenter, kKeyCtrlCenter, kKeyCenter, kKeyCenter};
        case BaseKey::GreyPlus:
            return {kKeyGreyPlus, kKeyCtrlGreyPlus, kKeyAltGreyPlus, kKeyGreyPlus};
        case BaseKey::GreyMinus:
            return {kKeyGreyMinus, kKeyCtrlGreyMinus, kKeyAltGreyMinus, kKeyGreyMinus};
        case BaseKey::GreyStar:
            return {kKeyGreyStar, kKeyCtrlGreyStar, kKeyAltGreyStar, kKeyGreyStar};
        case BaseKey::GreySlash:
            // The plain and Shift forms are the bare character '/' (0x002F, scan byte 0), unlike
            // the other grey keys, which carry their scan code.
            return {'/', kKeyCtrlGreySlash, kKeyAltGreySlash, '/'};
        default:
            break;
    }
    // Relies on F1..F12 being consecutive in BaseKey: F5 gives n = 4, which selects column 4 in
    // each of the four rows of kFunctionKeyCodes.
    if (key >= BaseKey::F1 && key <= BaseKey::F12) {
        const int n = static_cast<int>(key) - static_cast<int>(BaseKey::F1);
        return {kFunctionKeyCodes[0][n], kFunctionKeyCodes[1][n], kFunctionKeyCodes[2][n],
                kFunctionKeyCodes[3][n]};
    }
    // Reached for BaseKey::Char or any key not handled above; all four forms are 0, so compose_key
    // returns 0.
    return {0, 0, 0, 0};
}

// Alt with a punctuation key of the main block: that key's scan code x 256.
uint16_t alt_punctuation(uint8_t ch) {
    // Each pair is the unshifted and shifted character of one key, because Shift has already been
    // applied to ch and both must give that key's scan code.
    switch (ch) {
        case '-':
        case '_':
            return kKeyAltMinus;
        case '=':
        case '+':
            return kKeyAltEquals;
        case '[':
        case '{':
            return 0x1A00;
        case ']':
        case '}':
            return 0x1B00;
        case ';':
        case ':':
            return 0x2700;
        case '\'':
        case '"':
            return 0x2800;
        case '`':
        case '~':
            return 0x2900;
        case '\\':
        case '|':
            return 0x2B00;
        case ',':
        case '<':
            return 0x3300;
        case '.':
        case '>':
            return 0x3400;
        case '/':
        case '?':
            return 0x3500;
        default:
            return 0;
    }
}

// Alt is tested before Ctrl, so Alt+Ctrl+'a' gives the Alt-A code.
uint16_t compose_char(uint8_t ch, uint8_t modifiers) {
    if (modifiers & kModAlt) {
        if (uint16_t code = alt_letter_code(static_cast<char>(ch))) {
            return code;
        }
        if (uint16_t code = alt_digit_code(static_cast<char>(ch))) {
            return code;
        }
        if (uint16_t code = alt_punctuation(ch)) {
            return code;
        }
        // Alt with a character that has no Alt code gives the plain character, not 0.
        return ch;
    }
    if (modifiers & kModCtrl) {
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
            // Clears all but the low five bits, so 'a' (0x61) and 'A' (0x41) both give 0x01, the
            // same value as kKeyCtrlA.
            return static_cast<uint16_t>((ch & 0x1F));
        }
        switch (ch) {
            case '@':
            case '2':
                return 0x0300;  // Ctrl-2 gives NUL, which the BIOS reports by scan code
            case '[':
                return 0x1B;
            case '\\':
                return 0x1C;
            case ']':
                return 0x1D;
            case '^':
            case '6':
                return 0x1E;
            case '_':
            case '-':
                return 0x1F;
            default:
                // Ctrl with a character that has no control form gives the plain character.
                return ch;
        }
    }
    return ch;
}

}  // namespace

// The modifier order below makes Alt win over Ctrl, and Ctrl over Shift. For example, Tab with
// Ctrl and Shift gives kKeyCtrlTab, and Tab with only Shift gives kKeyShiftTab.
uint16_t compose_key(BaseKey key, uint8_t ch, uint8_t modifiers) {
    if (key == BaseKey::Char) {
        return compose_char(ch, modifiers);
    }
    const Forms forms = forms_of(key);
    if (modifiers & kModAlt) {
        return forms.alt;
    }
    if (modifiers & kModCtrl) {
        return forms.ctrl;
    }
    if (modifiers & kModShift) {
        return forms.shift;
    }
    return forms.plain;
}

}  // namespace vellum::platform
