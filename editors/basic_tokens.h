#pragma once
// The tables of Commodore 64 BASIC V2 text: the keywords of the token bytes,
// the names of the control codes inside quoted strings, and how one program
// byte is written out as listing text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellum::editors {

inline constexpr std::uint8_t kFirstToken = 0x80;
inline constexpr std::uint8_t kLastToken = 0xCB;
inline constexpr std::uint8_t kQuoteByte = 0x22;
inline constexpr std::uint8_t kPiByte = 0xFF;

// The keywords of the tokens 0x80 to 0xCB, in token order.
extern const std::array<std::string_view, kLastToken - kFirstToken + 1> kBasicKeywords;

// The keyword of a token byte; empty outside 0x80-0xCB.
std::string_view basic_keyword(std::uint8_t token);

// The name a control code has inside quotes (codes 0x00-0x1F and 0x80-0x9F);
// empty for the codes without one and for every other byte.
std::string_view control_name(std::uint8_t code);

// Appends one text byte of a program line: keywords outside quotes, control
// names inside, everything else the byte itself (0x20-0x5F) or its decimal
// value in angle brackets. The caller toggles its quote flag on 0x22.
void append_basic_byte(std::string& out, std::uint8_t b, bool in_quotes);

}  // namespace vellum::editors
