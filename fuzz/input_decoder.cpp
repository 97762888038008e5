// The terminal input decoder on arbitrary bytes arriving in arbitrary pieces,
// with the escape timeout passing at arbitrary points.
// Input: one byte choosing the terminal's key strings, then pieces: a header
// byte (low 7 bits: length; high bit: the timeout passes after the piece) and
// the piece's bytes.
// Checked: how bytes are split into reads never changes the events (only the
// timeout decides an unfinished sequence); after the timeout nothing is left
// waiting; every event took at least one byte; keys carry a code and mouse
// events a sane cell and button state.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/input_decoder.h"

using namespace vellum::platform;

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// Key strings as an xterm and the Linux console describe them.
std::vector<TermKey> xterm_keys() {
    return {{"\x1bOA", BaseKey::Up, 0},
            {"\x1bOB", BaseKey::Down, 0},
            {"\x1bOD", BaseKey::Left, 0},
            {"\x1bOC", BaseKey::Right, 0},
            {"\x1bOH", BaseKey::Home, 0},
            {"\x1bOF", BaseKey::End, 0},
            {"\x1b[5~", BaseKey::PgUp, 0},
            {"\x1b[6~", BaseKey::PgDn, 0},
            {"\x1b[2~", BaseKey::Ins, 0},
            {"\x1b[3~", BaseKey::Del, 0},
            {"\x1bOE", BaseKey::Center, 0},
            {"\x1b[Z", BaseKey::Tab, kModShift},
            {"\x1bOM", BaseKey::KeypadEnter, 0},
            {"\x1bOP", BaseKey::F1, 0},
            {"\x1bOQ", BaseKey::F2, 0},
            {"\x1bOR", BaseKey::F3, 0},
            {"\x1bOS", BaseKey::F4, 0},
            {"\x1b[15~", BaseKey::F5, 0},
            {"\x1b[17~", BaseKey::F6, 0},
            {"\x1b[24~", BaseKey::F12, 0},
            {"\x1b[1;2P", BaseKey::F1, kModShift},
            {"\x7f", BaseKey::Backspace, 0}};
}

std::vector<TermKey> linux_keys() {
    return {{"\x1b[A", BaseKey::Up, 0},           {"\x1b[1~", BaseKey::Home, 0},
            {"\x1b[4~", BaseKey::End, 0},         {"\x1b[G", BaseKey::Center, 0},
            {"\x1b[[A", BaseKey::F1, 0},          {"\x1b[[E", BaseKey::F5, 0},
            {"\x1b[25~", BaseKey::F1, kModShift}, {"\x7f", BaseKey::Backspace, 0}};
}

InputDecoder make_decoder(std::uint8_t choice) {
    switch (choice % 3) {
        case 1:
            return InputDecoder(xterm_keys());
        case 2:
            return InputDecoder(linux_keys());
        default:
            return InputDecoder();
    }
}

bool same(const InputEvent& a, const InputEvent& b) {
    return a.kind == b.kind && a.code == b.code && a.action == b.action && a.button == b.button &&
           a.buttons == b.buttons && a.col == b.col && a.row == b.row && a.modifiers == b.modifiers;
}

void check_event(const InputEvent& event) {
    if (event.kind == InputKind::Key) {
        check(event.code != 0);
        return;
    }
    check(event.kind == InputKind::Mouse);
    check(event.code == kEventMouse);
    check(event.col >= 0 && event.row >= 0);
    check(event.button <= kMouseMiddle);
    check((event.buttons & ~(kButtonLeftDown | kButtonRightDown | kButtonMiddleDown)) == 0);
}

// Takes every event that is complete; with `flush`, the timeout has passed.
void drain(InputDecoder& decoder, bool flush, std::vector<InputEvent>& events) {
    InputEvent event;
    while (decoder.next(event, flush)) {
        check_event(event);
        events.push_back(event);
    }
    if (flush) {
        check(!decoder.has_partial());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    InputDecoder pieces = make_decoder(data[0]);
    InputDecoder whole = make_decoder(data[0]);
    std::vector<InputEvent> from_pieces;
    std::vector<InputEvent> from_whole;
    std::string waiting;  // the bytes since the last timeout, for `whole`
    std::size_t total = 0;
    std::size_t at = 1;
    while (at < size) {
        const std::uint8_t header = data[at++];
        const std::size_t length = std::min<std::size_t>(header & 0x7F, size - at);
        const std::string_view piece(reinterpret_cast<const char*>(data + at), length);
        at += length;
        total += length;
        pieces.feed(piece);
        drain(pieces, false, from_pieces);
        waiting.append(piece);
        if ((header & 0x80) != 0) {
            drain(pieces, true, from_pieces);
            whole.feed(waiting);
            drain(whole, false, from_whole);
            drain(whole, true, from_whole);
            waiting.clear();
        }
    }
    drain(pieces, true, from_pieces);
    whole.feed(waiting);
    drain(whole, false, from_whole);
    drain(whole, true, from_whole);

    check(from_pieces.size() <= total);
    check(from_pieces.size() == from_whole.size());
    for (std::size_t i = 0; i < from_pieces.size(); ++i) {
        check(same(from_pieces[i], from_whole[i]));
    }
    check(pieces.buttons_down() == whole.buttons_down());
    check(pieces.kitty_answered() == whole.kitty_answered());
    check(pieces.attributes_answered() == whole.attributes_answered());
    return 0;
}
