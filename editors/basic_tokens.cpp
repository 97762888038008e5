/*
 * Turns Commodore 64 BASIC V2 program bytes into listing text. A token byte from 0x80 to 0xCB
 * indexes the keyword table. Inside quotes, a control code gets its name in angle brackets from
 * the low or high table. Any other byte is copied as a printable character or written as its
 * decimal value in angle brackets. append_basic_byte tests these cases in a fixed order, so
 * printable bytes and the pi byte are settled before the quote flag is looked at.
 */
#include "editors/basic_tokens.h"

namespace vellum::editors {

// The table is indexed by token minus kFirstToken, so 0x80 gives END and 0x99 gives PRINT. Its
// size is tied to the token range, so a keyword cannot be added without raising kLastToken.
const std::array<std::string_view, kLastToken - kFirstToken + 1> kBasicKeywords = {
    "END",  "FOR",    "NEXT",    "DATA",   "INPUT#", "INPUT", "DIM",  "READ", "LET",  "GOTO",
    "RUN",  "IF",     "RESTORE", "GOSUB",  "RETURN", "REM",   "STOP", "ON",   "WAIT", "LOAD",
    "SAVE", "VERIFY", "DEF",     "POKE",   "PRINT#", "PRINT", "CONT", "LIST", "CLR",  "CMD",
    "SYS",  "OPEN",   "CLOSE",   "GET",    "NEW",    "TAB(",  "TO",   "FN",   "SPC(", "THEN",
    "NOT",  "STEP",   "+",       "-",      "*",      "/",     "^",    "AND",  "OR",   ">",
    "=",    "<",      "SGN",     "INT",    "ABS",    "USR",   "FRE",  "POS",  "SQR",  "RND",
    "LOG",  "EXP",    "COS",     "SIN",    "TAN",    "ATN",   "PEEK", "LEN",  "STR$", "VAL",
    "ASC",  "CHR$",   "LEFT$",   "RIGHT$", "MID$",   "GO"};

namespace {

// Names of the codes 0x00-0x1F (low) and 0x80-0x9F (high); "" for none.
constexpr std::array<std::string_view, 32> kLowNames = {
    "", "", "",   "STOP", "", "WHITE", "",     "",      "LOCK",  "UNLOCK", "",
    "", "", "CR", "TEXT", "", "",      "DOWN", "RVS",   "HOME",  "DEL",    "",
    "", "", "",   "",     "", "",      "RED",  "RIGHT", "GREEN", "BLUE"};

// Indexed by code minus 0x80, as kLowNames is indexed by the code itself.
constexpr std::array<std::string_view, 32> kHighNames = {
    "",       "ORANGE", "",       "LOAD&RUN", "",        "F1",     "F3",       "F5",
    "F7",     "F2",     "F4",     "F6",       "F8",      "RETURN", "GRAPHICS", "",
    "BLACK",  "UP",     "RVSOFF", "CLS",      "INS",     "BROWN",  "LTRED",    "DRKGRY",
    "MEDGRY", "LTGRN",  "LTBLU",  "LTGRY",    "MAGENTA", "LEFT",   "YELLOW",   "CYAN"};

void append_bracketed(std::string& out, std::string_view text) {
    out += '<';
    out += text;
    out += '>';
}

void append_decimal(std::string& out, std::uint8_t b) {
    append_bracketed(out, std::to_string(b));
}

}  // namespace

// The range test stops an out-of-range index, though append_basic_byte checks the range itself
// before calling.
std::string_view basic_keyword(std::uint8_t token) {
    if (token < kFirstToken || token > kLastToken) {
        return {};
    }
    return kBasicKeywords[token - kFirstToken];
}

// Bytes from 0x20 to 0x7F and from 0xA0 to 0xFF give an empty view. Inside the two ranges, an
// empty table entry also means no name.
std::string_view control_name(std::uint8_t code) {
    if (code < 0x20) {
        return kLowNames[code];
    }
    if (code >= 0x80 && code < 0xA0) {
        return kHighNames[code - 0x80];
    }
    return {};
}

void append_basic_byte(std::string& out, std::uint8_t b, bool in_quotes) {
    // Printable bytes are copied unchanged both inside and outside quotes, so keywords are only
    // looked for at 0x80 and above.
    if (b >= 0x20 && b <= 0x5F) {
        out += static_cast<char>(b);
        return;
    }
    // The pi byte is tested before the quote flag, so it lists as <PI> inside strings too.
    if (b == kPiByte) {
        append_bracketed(out, "PI");
        return;
    }
    // No keyword is expanded inside quotes. For example, 0x99 lists as <LTGRN> here but as PRINT
    // outside quotes.
    if (in_quotes) {
        const std::string_view name = control_name(b);
        if (name.empty()) {
            append_decimal(out, b);
        } else {
            append_bracketed(out, name);
        }
        return;
    }
    if (b >= kFirstToken && b <= kLastToken) {
        out += basic_keyword(b);
        return;
    }
    // Outside quotes, control codes and bytes above kLastToken (other than pi) come out as
    // numbers: 0x05 gives <5> and 0xCC gives <204>.
    append_decimal(out, b);
}

}  // namespace vellum::editors
