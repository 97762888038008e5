/*
 * Turns buffered terminal input bytes into key and mouse events. `feed` only appends bytes. `next`
 * asks `parse_at` for one result at the start of the buffer, erases that many bytes, and turns any
 * key into a code with `compose_key`. `parse_at` tries the terminal-description strings first,
 * then `parse_escape` (which branches to CSI, SS3 or an Alt prefix) or `parse_plain`. An
 * Incomplete result leaves the bytes in the buffer until more arrive or `flush` forces a decision.
 * `buttons_down_` and the two reply flags persist across calls.
 */
#include "platform/input_decoder.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/key_compose.h"

namespace vellum::platform {

namespace {

constexpr char kEsc = 0x1B;
// X10 mouse reports carry each value as a byte with this added.
constexpr int kX10Offset = 32;
// ESC [ M and the three bytes of an X10 mouse report.
constexpr std::size_t kX10ReportLength = 6;

// One parameter list "a:b;c" split into fields and sub-fields; -1 = missing.
using Params = std::vector<std::vector<int>>;

// Each ':' closes a sub-field and each ';' closes the field and opens a new one; any other byte is
// skipped. Examples: "1;5:3" gives {{1},{5,3}}, ";5" gives {{-1},{5}}, and "" gives {{-1}}. The
// result never has zero fields.
Params split_params(std::string_view text) {
    Params params;
    params.emplace_back();
    int value = -1;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // A negative value means no digit has been seen yet in this sub-field. The clamp keeps
            // long digit runs from overflowing int.
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            value = std::min(value, 0x10FFFF);
        } else if (c == ':') {
            params.back().push_back(value);
            value = -1;
        } else if (c == ';') {
            params.back().push_back(value);
            params.emplace_back();
            value = -1;
        }
    }
    params.back().push_back(value);
    return params;
}

// Gives the fallback when the field or sub-field is absent or was left empty (-1). A caller can
// therefore write "CSI ;5A" and still get the default for field 0.
int param(const Params& params, std::size_t index, int fallback, std::size_t sub = 0) {
    if (index >= params.size() || sub >= params[index].size() || params[index][sub] < 0) {
        return fallback;
    }
    return params[index][sub];
}

// The xterm/kitty modifier parameter (1 + bits) to our modifier bits.
uint8_t modifiers_from_param(int value) {
    // Values below 2, including a missing parameter passed as 1, mean no modifiers. Examples: 5
    // gives bits 4, which is Ctrl; 3 gives bits 2, which is Alt; 6 gives bits 5, which is Shift
    // and Ctrl.
    if (value < 2) {
        return 0;
    }
    const int bits = value - 1;
    uint8_t mods = 0;
    if (bits & 1) {
        mods |= kModShift;
    }
    if (bits & (2 | 8 | 32)) {  // Alt, Super and Meta all act as Alt
        mods |= kModAlt;
    }
    if (bits & 4) {
        mods |= kModCtrl;
    }
    return mods;
}

InputEvent key_event(uint16_t code, uint8_t mods, char32_t text) {
    InputEvent event;
    event.kind = InputKind::Key;
    event.code = code;
    event.modifiers = mods;
    event.text = text;
    return event;
}

// Holds the final bytes shared by the CSI and SS3 forms. Returns true and sets `key` when the byte
// is one of them; otherwise `key` is left untouched.
bool cursor_final(char final_byte, BaseKey& key) {
    switch (final_byte) {
        case 'A':
            key = BaseKey::Up;
            return true;
        case 'B':
            key = BaseKey::Down;
            return true;
        case 'C':
            key = BaseKey::Right;
            return true;
        case 'D':
            key = BaseKey::Left;
            return true;
        case 'H':
            key = BaseKey::Home;
            return true;
        case 'F':
            key = BaseKey::End;
            return true;
        case 'E':
            key = BaseKey::Center;
            return true;
        case 'P':
            key = BaseKey::F1;
            return true;
        case 'Q':
            key = BaseKey::F2;
            return true;
        case 'R':
            key = BaseKey::F3;
            return true;
        case 'S':
            key = BaseKey::F4;
            return true;
        default:
            return false;
    }
}

// CSI n ~ key numbers (xterm, VT220, rxvt).
bool tilde_key(int number, BaseKey& key) {
    switch (number) {
        case 1:
        case 7:
            key = BaseKey::Home;
            return true;
        case 2:
            key = BaseKey::Ins;
            return true;
        case 3:
            key = BaseKey::Del;
            return true;
        case 4:
        case 8:
            key = BaseKey::End;
            return true;
        case 5:
            key = BaseKey::PgUp;
            return true;
        case 6:
            key = BaseKey::PgDn;
            return true;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // Relies on the function keys being consecutive in BaseKey: 13 gives the value two
            // past F1. Numbers 16 and 22 fall through to false.
            key = static_cast<BaseKey>(static_cast<int>(BaseKey::F1) + number - 11);
            return true;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            key = static_cast<BaseKey>(static_cast<int>(BaseKey::F6) + number - 17);
            return true;
        case 23:
        case 24:
            key = static_cast<BaseKey>(static_cast<int>(BaseKey::F11) + number - 23);
            return true;
        default:
            return false;
    }
}

// Kitty's private-use key numbers for the keypad.
bool kitty_keypad(int number, BaseKey& key, char& ch) {
    ch = 0;
    // The ten keypad digits are contiguous: 57403 gives '4'. 57416 has no case and returns false.
    if (number >= 57399 && number <= 57408) {
        key = BaseKey::Char;
        ch = static_cast<char>('0' + number - 57399);
        return true;
    }
    switch (number) {
        case 57409:
            key = BaseKey::Char;
            ch = '.';
            return true;
        case 57410:
            key = BaseKey::GreySlash;
            return true;
        case 57411:
            key = BaseKey::GreyStar;
            return true;
        case 57412:
            key = BaseKey::GreyMinus;
            return true;
        case 57413:
            key = BaseKey::GreyPlus;
            return true;
        case 57414:
            key = BaseKey::KeypadEnter;
            return true;
        case 57415:
            key = BaseKey::Char;
            ch = '=';
            return true;
        case 57417:
            key = BaseKey::Left;
            return true;
        case 57418:
            key = BaseKey::Right;
            return true;
        case 57419:
            key = BaseKey::Up;
            return true;
        case 57420:
            key = BaseKey::Down;
            return true;
        case 57421:
            key = BaseKey::PgUp;
            return true;
        case 57422:
            key = BaseKey::PgDn;
            return true;
        case 57423:
            key = BaseKey::Home;
            return true;
        case 57424:
            key = BaseKey::End;
            return true;
        case 57425:
            key = BaseKey::Ins;
            return true;
        case 57426:
            key = BaseKey::Del;
            return true;
        case 57427:
            key = BaseKey::Center;
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace {

// One mouse report, whatever its encoding: the button byte (xterm's bits:
// 0-1 button or 3 = none, 4 Shift, 8 Alt, 16 Ctrl, 32 motion, 64 wheel, 128
// extra buttons), the 1-based cell, and 'M' (press or motion) or 'm' (release).
bool decode_mouse_report(int b, int x, int y, char final_byte, uint8_t& buttons_down,
                         InputEvent& event) {
    // Rejects negative button values, zero coordinates (reports are 1-based) and any other final
    // byte. For X10 reports, a byte below 32 becomes negative here and is rejected.
    if (b < 0 || x < 1 || y < 1 || (final_byte != 'M' && final_byte != 'm')) {
        return false;
    }
    // The event is reset first so that fields from an earlier call are not carried over and the
    // modifier bits start from zero.
    event = InputEvent{};
    event.kind = InputKind::Mouse;
    event.code = kEventMouse;
    event.col = x - 1;
    event.row = y - 1;
    if (b & 4) {
        event.modifiers |= kModShift;
    }
    if (b & 8) {
        event.modifiers |= kModAlt;
    }
    if (b & 16) {
        event.modifiers |= kModCtrl;
    }
    const int low = b & 3;
    if (b & 128) {
        return false;  // extra buttons: nothing of ours
    }
    if (b & 64) {
        // A wheel report only counts as a press with low bits 0 (up) or 1 (down); b=65 gives
        // WheelDown. The held buttons are reported but not changed.
        if (final_byte == 'm' || low > 1) {
            return false;
        }
        event.action = low == 0 ? MouseAction::WheelUp : MouseAction::WheelDown;
        event.buttons = buttons_down;
        return true;
    }
    static constexpr uint8_t kButtonOf[3] = {kMouseLeft, kMouseMiddle, kMouseRight};
    static constexpr uint8_t kBitOf[3] = {kButtonLeftDown, kButtonMiddleDown, kButtonRightDown};
    // A drag with a button sets that button's bit even if its press was never seen; a move with
    // low bits 3 clears all bits. Example: b=32 marks the left button down.
    if (b & 32) {
        event.action = MouseAction::Move;
        if (low == 3) {
            buttons_down = 0;  // a move with no button says none is down
        } else {
            buttons_down |= kBitOf[low];
        }
        event.buttons = buttons_down;
        return true;
    }
    // With 'M' this is the X10 release. An SGR 'm' with low bits 3 still clears the state but
    // returns false, so no event is produced.
    if (low == 3) {
        // Old-style release without a button number: everything is up.
        event.action = MouseAction::Release;
        buttons_down = 0;
        event.buttons = 0;
        return final_byte == 'M';
    }
    event.button = kButtonOf[low];
    // A press sets only its own bit and a release clears only its own bit, so the other held
    // buttons survive.
    if (final_byte == 'M') {
        event.action = MouseAction::Press;
        buttons_down |= kBitOf[low];
    } else {
        event.action = MouseAction::Release;
        buttons_down &= static_cast<uint8_t>(~kBitOf[low]);
    }
    event.buttons = buttons_down;
    return true;
}

}  // namespace

bool decode_sgr_mouse(std::string_view params_text, char final_byte, uint8_t& buttons_down,
                      InputEvent& event) {
    const Params params = split_params(params_text);
    // A missing field becomes -1, which `decode_mouse_report` rejects; "<0;5" therefore yields no
    // event.
    return decode_mouse_report(param(params, 0, -1), param(params, 1, -1), param(params, 2, -1),
                               final_byte, buttons_down, event);
}

bool decode_x10_mouse(uint8_t cb, uint8_t cx, uint8_t cy, uint8_t& buttons_down,
                      InputEvent& event) {
    // Each value travels as one byte plus 32; a release is button 3.
    return decode_mouse_report(cb - kX10Offset, cx - kX10Offset, cy - kX10Offset, 'M', buttons_down,
                               event);
}

InputDecoder::InputDecoder(std::vector<TermKey> term_keys) : term_keys_(std::move(term_keys)) {
    // Drops empty sequences, so every kept string has at least one byte.
    std::erase_if(term_keys_, [](const TermKey& key) { return key.sequence.empty(); });
}

void InputDecoder::feed(std::string_view bytes) {
    buffer_.append(bytes);
}

// Results that carry neither a key nor an event (replies, releases, dropped sequences) are
// consumed and the loop continues. It returns false only when the buffer runs out or a sequence is
// incomplete.
bool InputDecoder::next(InputEvent& event, bool flush) {
    while (!buffer_.empty()) {
        Result result = parse_at(0, flush, 0);
        if (result.status == Status::Incomplete) {
            return false;
        }
        if (result.length == 0) {
            // Forcing one byte guarantees the erase always shrinks the buffer, so the loop ends.
            result.length = 1;  // never stall on a byte
        }
        buffer_.erase(0, result.length);
        if (result.has_key) {
            const uint16_t code = compose_key(result.key.key, result.key.ch, result.key.modifiers);
            if (code == 0) {
                continue;  // character 0 (kitty "CSI 0 u" and the like) is no key
            }
            event = key_event(code, result.key.modifiers, result.key.text);
            return true;
        }
        if (result.has_event) {
            event = result.event;
            return true;
        }
    }
    return false;
}

// Always Complete with a key; `text` stays 0, and only `char_result` fills it.
InputDecoder::Result InputDecoder::key_result(BaseKey key, uint8_t ch, uint8_t mods,
                                              std::size_t length) {
    Result result;
    result.status = Status::Complete;
    result.length = length;
    result.has_key = true;
    result.key = Key{key, ch, mods};
    return result;
}

// Maps the code points that kitty or modifyOtherKeys send for named keys back to those keys: "CSI
// 13;5u" becomes Ctrl-Enter. Other code points become a CP437 byte via `typed_key_code`, with the
// Unicode value kept in `text`.
InputDecoder::Result InputDecoder::char_result(char32_t cp, uint8_t mods, std::size_t length) {
    switch (cp) {
        case 9:
            return key_result(BaseKey::Tab, 0, mods, length);
        case 13:
            return key_result(BaseKey::Enter, 0, mods, length);
        case 27:
            return key_result(BaseKey::Esc, 0, mods, length);
        case 8:
        case 127:
            return key_result(BaseKey::Backspace, 0, mods, length);
        default:
            break;
    }
    // With Shift, a lowercase letter is raised and Shift is kept: code 97 with Shift becomes 'A'
    // with Shift.
    if ((mods & kModShift) && cp >= 'a' && cp <= 'z') {
        cp = cp - 'a' + 'A';
    }
    Result result = key_result(BaseKey::Char, typed_key_code(cp), mods, length);
    result.key.text = cp;
    return result;
}

// Returns the longest string that matches in full at `pos`; among strings of equal length the
// first listed wins. `prefix_pending` reports that the remaining bytes are a proper prefix of some
// longer string, so more bytes could still complete it.
InputDecoder::Result InputDecoder::match_term_key(std::size_t pos, bool& prefix_pending) const {
    Result best;
    const std::string_view rest = std::string_view(buffer_).substr(pos);
    prefix_pending = false;
    for (const TermKey& key : term_keys_) {
        if (rest.size() >= key.sequence.size()) {
            if (rest.substr(0, key.sequence.size()) == key.sequence &&
                key.sequence.size() > best.length) {
                best = key_result(key.key, 0, key.modifiers, key.sequence.size());
            }
        } else if (std::string_view(key.sequence).substr(0, rest.size()) == rest) {
            prefix_pending = true;
        }
    }
    return best;
}

InputDecoder::Result InputDecoder::parse_at(std::size_t pos, bool flush, int depth) {
    bool prefix_pending = false;
    Result term = match_term_key(pos, prefix_pending);
    // Strings of the terminal description win; single control bytes from it
    // (kbs and the like) agree with the built-in meaning anyway.
    if (term.status == Status::Complete && term.length > 1) {
        return term;
    }
    Result result =
        buffer_[pos] == kEsc ? parse_escape(pos, flush, depth) : parse_plain(pos, flush);
    // A pending prefix turns an Invalid or Incomplete built-in result into a wait, unless flush
    // has come. A Complete built-in result is used even when a longer string could still match.
    if (prefix_pending && !flush && result.status != Status::Complete) {
        result.status = Status::Incomplete;
    }
    return result;
}

InputDecoder::Result InputDecoder::parse_plain(std::size_t pos, bool flush) {
    const auto byte = static_cast<uint8_t>(buffer_[pos]);
    switch (byte) {
        // Byte 0 is reported as Ctrl with '2'.
        case 0x00:
            return key_result(BaseKey::Char, '2', kModCtrl, 1);
        case 0x08:
        case 0x7F:
            return key_result(BaseKey::Backspace, 0, 0, 1);
        case 0x09:
            return key_result(BaseKey::Tab, 0, 0, 1);
        case 0x0D:
            return key_result(BaseKey::Enter, 0, 0, 1);
        case 0x0A:  // what terminals send for Ctrl-Enter, if anything
            return key_result(BaseKey::Enter, 0, kModCtrl, 1);
        default:
            break;
    }
    // ESC never gets here because `parse_at` sends it to `parse_escape`. Examples: 0x01 becomes
    // Ctrl-A and 0x1C becomes Ctrl-\.
    if (byte < 0x20) {
        // Ctrl-letter and Ctrl-[ \ ] ^ _: the control character itself.
        return key_result(BaseKey::Char, static_cast<uint8_t>(byte + 0x40), kModCtrl, 1);
    }
    char32_t cp = 0;
    // This code treats 0 as a sequence cut short and a negative value as invalid bytes.
    const int len = decode_utf8(std::string_view(buffer_).substr(pos), cp);
    if (len == 0 && !flush) {
        Result result;
        result.status = Status::Incomplete;
        return result;
    }
    if (len <= 0) {
        // On flush a truncated tail becomes a single '?' that consumes the rest of the buffer. An
        // invalid byte becomes '?' and consumes one byte, so decoding resumes at the next byte.
        return key_result(BaseKey::Char, '?', 0, len == 0 ? buffer_.size() - pos : 1);
    }
    return char_result(cp, 0, static_cast<std::size_t>(len));
}

InputDecoder::Result InputDecoder::parse_escape(std::size_t pos, bool flush, int depth) {
    // A lone trailing ESC waits for the escape timeout; once flushed it is the Esc key.
    if (pos + 1 >= buffer_.size()) {
        if (!flush) {
            Result result;
            result.status = Status::Incomplete;
            return result;
        }
        return key_result(BaseKey::Esc, 0, 0, 1);
    }
    const char second = buffer_[pos + 1];
    if (second == '[' || second == 'O') {
        Result result = second == '[' ? parse_csi(pos, flush) : parse_ss3(pos, flush);
        if (result.status != Status::Invalid) {
            return result;
        }
        // Not a sequence after all: ESC-prefix Alt with '[' or 'O'.
        return key_result(BaseKey::Char, static_cast<uint8_t>(second), kModAlt, 2);
    }
    // The depth check limits how far a chain of ESC bytes recurses. For ESC ESC ESC, the inner
    // call at the second byte returns Esc, so the first two bytes become Alt-Esc and the third
    // waits for its own turn. ESC ESC [A becomes Alt-Up.
    if (depth >= 1 && second == kEsc) {
        // ESC ESC ESC: the first one is a plain Esc.
        return key_result(BaseKey::Esc, 0, 0, 1);
    }
    // ESC-prefix Alt: the key that follows, with Alt.
    Result inner = parse_at(pos + 1, flush, depth + 1);
    if (inner.status == Status::Incomplete) {
        return inner;
    }
    // A mouse event or a swallowed reply after ESC cannot take Alt. Only the ESC is consumed, and
    // the sequence is parsed on the next call.
    if (!inner.has_key) {
        // ESC before a reply or a mouse report: a lone Esc key.
        return key_result(BaseKey::Esc, 0, 0, 1);
    }
    // Example: ESC a becomes 'a' with Alt and a length of 2.
    inner.length += 1;
    inner.key.modifiers |= kModAlt;
    return inner;
}

InputDecoder::Result InputDecoder::parse_csi(std::size_t pos, bool flush) {
    Result result;
    std::size_t i = pos + 2;
    // Linux console function keys: ESC [ [ A..E.
    if (i < buffer_.size() && buffer_[i] == '[') {
        // "ESC [ [" at the end of the buffer waits. Once flushed it is Invalid, so `parse_escape`
        // reports Alt-[ and the second '[' becomes a plain key.
        if (i + 1 >= buffer_.size()) {
            result.status = flush ? Status::Invalid : Status::Incomplete;
            return result;
        }
        const char c = buffer_[i + 1];
        if (c >= 'A' && c <= 'E') {
            return key_result(static_cast<BaseKey>(static_cast<int>(BaseKey::F1) + (c - 'A')), 0, 0,
                              4);
        }
        return result;  // invalid
    }
    // X10 mouse: ESC [ M Cb Cx Cy, three raw bytes that are no key.
    if (i < buffer_.size() && buffer_[i] == 'M') {
        // A report needs six bytes in all. A report cut off at flush time is dropped whole, never
        // turned into keys.
        if (buffer_.size() - pos < kX10ReportLength) {
            if (!flush) {
                result.status = Status::Incomplete;
                return result;
            }
            result.status = Status::Complete;  // cut off: dropped
            result.length = buffer_.size() - pos;
            return result;
        }
        result.status = Status::Complete;
        result.length = kX10ReportLength;
        const auto byte_at = [this, i](std::size_t n) {
            return static_cast<uint8_t>(buffer_[i + n]);
        };
        result.has_event =
            decode_x10_mouse(byte_at(1), byte_at(2), byte_at(3), buttons_down_, result.event);
        return result;
    }
    const std::size_t params_start = i;
    // Parameter bytes (digits, ':', ';' and the markers "<=>?") come first, then intermediates,
    // then a final byte in 0x40-0x7E. Example: ESC [1;5A gives parameters "1;5", final 'A' and
    // length 6.
    while (i < buffer_.size() && buffer_[i] >= 0x30 && buffer_[i] <= 0x3F) {
        ++i;
    }
    const std::size_t params_end = i;
    while (i < buffer_.size() && buffer_[i] >= 0x20 && buffer_[i] <= 0x2F) {
        ++i;
    }
    if (i >= buffer_.size()) {
        if (flush) {
            // A cut-off sequence: ESC [ alone is Alt-[, anything longer is dropped.
            if (params_start == buffer_.size()) {
                return result;  // invalid -> Alt-[
            }
            result.status = Status::Complete;
            result.length = buffer_.size() - pos;
            return result;
        }
        result.status = Status::Incomplete;
        return result;
    }
    const char final_byte = buffer_[i];
    // Any other final byte makes the whole form Invalid, which becomes Alt-[ followed by a fresh
    // parse of the rest.
    if (final_byte < 0x40 || final_byte > 0x7E) {
        return result;  // invalid
    }
    const std::string_view all(buffer_);
    return dispatch_csi(all.substr(params_start, params_end - params_start),
                        all.substr(params_end, i - params_end), final_byte, i + 1 - pos);
}

InputDecoder::Result InputDecoder::dispatch_csi(std::string_view params_text,
                                                std::string_view intermediates, char final_byte,
                                                std::size_t length) {
    // `ignored` consumes the whole sequence and yields nothing. It is the result for everything
    // this function does not turn into a key.
    Result ignored;
    ignored.status = Status::Complete;
    ignored.length = length;
    const char marker = params_text.empty() ? 0 : params_text[0];
    // Marker forms never yield keys: an SGR mouse report gives an event, the kitty flags reply and
    // the device attributes reply only set flags, and the rest are swallowed.
    if (marker == '<' || marker == '?' || marker == '>' || marker == '=') {
        params_text.remove_prefix(1);
        if (marker == '<' && intermediates.empty()) {
            InputEvent event;
            if (decode_sgr_mouse(params_text, final_byte, buttons_down_, event)) {
                ignored.has_event = true;
                ignored.event = event;
            }
        } else if (marker == '?' && final_byte == 'u') {
            kitty_answered_ = true;
        } else if (marker == '?' && final_byte == 'c') {
            attributes_answered_ = true;
        }
        return ignored;
    }
    if (!intermediates.empty()) {
        return ignored;
    }
    const Params params = split_params(params_text);
    BaseKey key = BaseKey::Char;
    // "CSI 1;2R" stays Shift-F3, while "CSI 12;40R" is swallowed as a position report.
    if (final_byte == 'R' && param(params, 0, 1) != 1) {
        return ignored;  // a cursor position report, not F3
    }
    if (cursor_final(final_byte, key)) {
        // Field 1 holds the modifiers: "CSI 1;5A" gives Ctrl-Up and "CSI A" gives plain Up.
        return key_result(key, 0, modifiers_from_param(param(params, 1, 1)), length);
    }
    if (final_byte == 'Z') {
        // Shift is always added: "CSI Z" becomes Shift-Tab.
        return key_result(BaseKey::Tab, 0, modifiers_from_param(param(params, 1, 1)) | kModShift,
                          length);
    }
    if (final_byte == '~') {
        const int number = param(params, 0, -1);
        const uint8_t mods = modifiers_from_param(param(params, 1, 1));
        if (number == 27) {
            // xterm modifyOtherKeys: CSI 27 ; mods ; char ~
            const int cp = param(params, 2, -1);
            if (cp < 0) {
                return ignored;
            }
            // Example: "CSI 27;5;9~" goes through `char_result` as code 9 with Ctrl and becomes
            // Ctrl-Tab.
            return char_result(static_cast<char32_t>(cp), mods, length);
        }
        if (tilde_key(number, key)) {
            return key_result(key, 0, mods, length);
        }
        return ignored;
    }
    if (final_byte == 'u') {
        // kitty: CSI code[:shifted[:base]] ; mods[:event] ; text u
        const int code = param(params, 0, -1);
        const int shifted = param(params, 0, -1, 1);
        const uint8_t mods = modifiers_from_param(param(params, 1, 1));
        // The event type is a sub-field of the modifiers and defaults to 1; only type 3, a
        // release, is dropped, so repeats still produce keys.
        const int event_type = param(params, 1, 1, 1);
        if (code < 0 || event_type == 3) {
            return ignored;  // key releases carry nothing for us
        }
        char ch = 0;
        if (kitty_keypad(code, key, ch)) {
            return key_result(key, static_cast<uint8_t>(ch), mods, length);
        }
        // This range is the Unicode private use area U+E000-U+F8FF. The keypad numbers inside it
        // were handled just above.
        if (code >= 57344 && code <= 63743) {
            return ignored;  // other private-use keys (modifiers, media keys)
        }
        // The shifted character replaces Shift: "CSI 97:65;2u" gives 'A' without Shift, while "CSI
        // 97;2u" gives 'A' with Shift through `char_result`.
        if ((mods & kModShift) && shifted > 0) {
            return char_result(static_cast<char32_t>(shifted),
                               static_cast<uint8_t>(mods & ~kModShift), length);
        }
        return char_result(static_cast<char32_t>(code), mods, length);
    }
    return ignored;  // focus reports, window reports and the like
}

// Takes an optional run of digits as the modifier parameter (ESC O 5 A gives Ctrl-Up), then a
// final byte. Known finals map to cursor keys, F1-F4 and keypad keys. Any other final in 0x40-0x7E
// is consumed with no key, and a byte outside that range is Invalid, which yields Alt-O.
InputDecoder::Result InputDecoder::parse_ss3(std::size_t pos, bool flush) {
    Result result;
    std::size_t i = pos + 2;
    int mod_param = 0;
    while (i < buffer_.size() && buffer_[i] >= '0' && buffer_[i] <= '9') {
        // The clamp keeps a long digit run from overflowing int; any value of 2 or more goes to
        // `modifiers_from_param` unchanged.
        mod_param = std::min(mod_param * 10 + (buffer_[i] - '0'), 1000);
        ++i;
    }
    if (i >= buffer_.size()) {
        if (flush) {
            if (i == pos + 2) {
                return result;  // ESC O alone: Alt-O
            }
            result.status = Status::Complete;
            result.length = buffer_.size() - pos;
            return result;
        }
        result.status = Status::Incomplete;
        return result;
    }
    const char final_byte = buffer_[i];
    const std::size_t length = i + 1 - pos;
    const uint8_t mods = modifiers_from_param(mod_param);
    BaseKey key = BaseKey::Char;
    if (cursor_final(final_byte, key)) {
        return key_result(key, 0, mods, length);
    }
    switch (final_byte) {
        case 'M':
            return key_result(BaseKey::KeypadEnter, 0, mods, length);
        case 'j':
            return key_result(BaseKey::GreyStar, 0, mods, length);
        case 'k':
            return key_result(BaseKey::GreyPlus, 0, mods, length);
        case 'm':
            return key_result(BaseKey::GreyMinus, 0, mods, length);
        case 'o':
            return key_result(BaseKey::GreySlash, 0, mods, length);
        case 'n':
            return key_result(BaseKey::Char, '.', mods, length);
        case 'l':
            return key_result(BaseKey::Char, ',', mods, length);
        case 'X':
            return key_result(BaseKey::Char, '=', mods, length);
        default:
            break;
    }
    // Keypad digits in application mode: 'r' gives '2'.
    if (final_byte >= 'p' && final_byte <= 'y') {
        return key_result(BaseKey::Char, static_cast<uint8_t>('0' + (final_byte - 'p')), mods,
                          length);
    }
    if (final_byte < 0x40 || final_byte > 0x7E) {
        return result;  // invalid
    }
    result.status = Status::Complete;
    result.length = length;
    return result;
}

}  // namespace vellum::platform
