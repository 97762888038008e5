// Terminal input bytes -> input events (keys and mouse). Pure: no I/O, no
// clock; the caller says when the escape timeout has passed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/key_compose.h"

namespace vellum::platform {

// One key string of the terminal description and the key it stands for.
struct TermKey {
    std::string sequence;
    BaseKey key = BaseKey::Char;
    uint8_t modifiers = 0;
};

// Decodes the parameters of an SGR mouse report (CSI < b;x;y M or m) into a
// Mouse event. `buttons_down` is the remembered button state, updated.
// Returns false for reports that carry no event of ours.
bool decode_sgr_mouse(std::string_view params, char final_byte, uint8_t& buttons_down,
                      InputEvent& event);
// Decodes the three bytes after CSI M of an X10 mouse report (each value
// plus 32, button 3 = release) the same way.
bool decode_x10_mouse(uint8_t cb, uint8_t cx, uint8_t cy, uint8_t& buttons_down, InputEvent& event);

class InputDecoder {
  public:
    InputDecoder() = default;
    // Key strings of the terminal description; they take precedence over the
    // built-in forms.
    explicit InputDecoder(std::vector<TermKey> term_keys);

    void feed(std::string_view bytes);
    // Takes the next event from the buffered bytes. With `flush` set the
    // escape timeout has passed: an incomplete sequence is decided now (a
    // lone ESC is the Esc key). Returns false when no event is complete;
    // bytes that decode to nothing (replies, releases) are consumed silently.
    bool next(InputEvent& event, bool flush = false);
    // Bytes are waiting for the rest of a sequence.
    bool has_partial() const { return !buffer_.empty(); }

    // Replies seen: the kitty keyboard flags query, the device attributes.
    bool kitty_answered() const { return kitty_answered_; }
    bool attributes_answered() const { return attributes_answered_; }
    uint8_t buttons_down() const { return buttons_down_; }

  private:
    enum class Status { Complete, Incomplete, Invalid };
    // A key before it becomes a code, so that a prefix can still add Alt.
    struct Key {
        BaseKey key = BaseKey::Char;
        uint8_t ch = 0;  // CP437, for BaseKey::Char
        uint8_t modifiers = 0;
        char32_t text = 0;  // the character as Unicode, for BaseKey::Char
    };
    struct Result {
        Status status = Status::Invalid;
        std::size_t length = 0;
        bool has_key = false;
        Key key;
        bool has_event = false;  // a non-key event (mouse)
        InputEvent event;
    };

    static Result key_result(BaseKey key, uint8_t ch, uint8_t mods, std::size_t length);
    static Result char_result(char32_t cp, uint8_t mods, std::size_t length);
    Result parse_at(std::size_t pos, bool flush, int depth);
    Result parse_escape(std::size_t pos, bool flush, int depth);
    Result parse_csi(std::size_t pos, bool flush);
    Result parse_ss3(std::size_t pos, bool flush);
    Result parse_plain(std::size_t pos, bool flush);
    Result match_term_key(std::size_t pos, bool& prefix_pending) const;
    Result dispatch_csi(std::string_view params, std::string_view intermediates, char final_byte,
                        std::size_t length);

    std::vector<TermKey> term_keys_;
    std::string buffer_;
    uint8_t buttons_down_ = 0;
    bool kitty_answered_ = false;
    bool attributes_answered_ = false;
};

}  // namespace vellum::platform
