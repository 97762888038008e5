// The BASIC V2 tables entry by entry and the translation of single bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editors/basic_tokens.h"

namespace {

using vellum::editors::append_basic_byte;
using vellum::editors::basic_keyword;
using vellum::editors::control_name;

TEST(BasicTokens, EveryKeywordSitsAtItsToken) {
    // Tokens 0x80 through 0xCB are 76 consecutive codes. The size check stops a shorter table from
    // passing with fewer comparisons.
    const std::vector<std::pair<int, std::string>> expected = {
        {0x80, "END"},   {0x81, "FOR"},    {0x82, "NEXT"},    {0x83, "DATA"},   {0x84, "INPUT#"},
        {0x85, "INPUT"}, {0x86, "DIM"},    {0x87, "READ"},    {0x88, "LET"},    {0x89, "GOTO"},
        {0x8A, "RUN"},   {0x8B, "IF"},     {0x8C, "RESTORE"}, {0x8D, "GOSUB"},  {0x8E, "RETURN"},
        {0x8F, "REM"},   {0x90, "STOP"},   {0x91, "ON"},      {0x92, "WAIT"},   {0x93, "LOAD"},
        {0x94, "SAVE"},  {0x95, "VERIFY"}, {0x96, "DEF"},     {0x97, "POKE"},   {0x98, "PRINT#"},
        {0x99, "PRINT"}, {0x9A, "CONT"},   {0x9B, "LIST"},    {0x9C, "CLR"},    {0x9D, "CMD"},
        {0x9E, "SYS"},   {0x9F, "OPEN"},   {0xA0, "CLOSE"},   {0xA1, "GET"},    {0xA2, "NEW"},
        {0xA3, "TAB("},  {0xA4, "TO"},     {0xA5, "FN"},      {0xA6, "SPC("},   {0xA7, "THEN"},
        {0xA8, "NOT"},   {0xA9, "STEP"},   {0xAA, "+"},       {0xAB, "-"},      {0xAC, "*"},
        {0xAD, "/"},     {0xAE, "^"},      {0xAF, "AND"},     {0xB0, "OR"},     {0xB1, ">"},
        {0xB2, "="},     {0xB3, "<"},      {0xB4, "SGN"},     {0xB5, "INT"},    {0xB6, "ABS"},
        {0xB7, "USR"},   {0xB8, "FRE"},    {0xB9, "POS"},     {0xBA, "SQR"},    {0xBB, "RND"},
        {0xBC, "LOG"},   {0xBD, "EXP"},    {0xBE, "COS"},     {0xBF, "SIN"},    {0xC0, "TAN"},
        {0xC1, "ATN"},   {0xC2, "PEEK"},   {0xC3, "LEN"},     {0xC4, "STR$"},   {0xC5, "VAL"},
        {0xC6, "ASC"},   {0xC7, "CHR$"},   {0xC8, "LEFT$"},   {0xC9, "RIGHT$"}, {0xCA, "MID$"},
        {0xCB, "GO"}};
    ASSERT_EQ(expected.size(), 76u);
    for (const auto& [token, keyword] : expected) {
        EXPECT_EQ(basic_keyword(static_cast<std::uint8_t>(token)), keyword) << token;
    }
    // The codes just below and just above the token range have no keyword.
    EXPECT_EQ(basic_keyword(0x7F), "");
    EXPECT_EQ(basic_keyword(0xCC), "");
}

TEST(BasicTokens, ControlNamesFillOnlyTheirSlots) {
    const std::vector<std::pair<int, std::string>> named = {
        {0x03, "STOP"},     {0x05, "WHITE"}, {0x08, "LOCK"},  {0x09, "UNLOCK"},  {0x0D, "CR"},
        {0x0E, "TEXT"},     {0x11, "DOWN"},  {0x12, "RVS"},   {0x13, "HOME"},    {0x14, "DEL"},
        {0x1C, "RED"},      {0x1D, "RIGHT"}, {0x1E, "GREEN"}, {0x1F, "BLUE"},    {0x81, "ORANGE"},
        {0x83, "LOAD&RUN"}, {0x85, "F1"},    {0x86, "F3"},    {0x87, "F5"},      {0x88, "F7"},
        {0x89, "F2"},       {0x8A, "F4"},    {0x8B, "F6"},    {0x8C, "F8"},      {0x8D, "RETURN"},
        {0x8E, "GRAPHICS"}, {0x90, "BLACK"}, {0x91, "UP"},    {0x92, "RVSOFF"},  {0x93, "CLS"},
        {0x94, "INS"},      {0x95, "BROWN"}, {0x96, "LTRED"}, {0x97, "DRKGRY"},  {0x98, "MEDGRY"},
        {0x99, "LTGRN"},    {0x9A, "LTBLU"}, {0x9B, "LTGRY"}, {0x9C, "MAGENTA"}, {0x9D, "LEFT"},
        {0x9E, "YELLOW"},   {0x9F, "CYAN"}};
    // Unnamed codes stay empty, so checking all 256 codes catches a name in a wrong slot as well
    // as an extra one.
    std::vector<std::string> all(256);
    for (const auto& [code, name] : named) {
        all[static_cast<std::size_t>(code)] = name;
    }
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(control_name(static_cast<std::uint8_t>(code)),
                  all[static_cast<std::size_t>(code)])
            << code;
    }
}

struct ByteCase {
    int byte;
    bool in_quotes;
    const char* text;
};

TEST(BasicTokens, OneByteBecomesItsText) {
    // 0x0D lists as <13> outside quotes but <CR> inside. 0xA4 is TO outside but <164> inside,
    // having no control name. 0x80 is END outside but <128> inside, and 0xCC has no keyword, so it
    // becomes <204>.
    const ByteCase cases[] = {
        {0x00, false, "<0>"},   {0x0D, false, "<13>"},   {0x0D, true, "<CR>"},
        {0x01, true, "<1>"},    {0x20, false, " "},      {0x22, true, "\""},
        {0x41, false, "A"},     {0x5C, false, "\\"},     {0x5F, true, "_"},
        {0x60, false, "<96>"},  {0x7F, true, "<127>"},   {0x80, false, "END"},
        {0x80, true, "<128>"},  {0x93, false, "LOAD"},   {0x93, true, "<CLS>"},
        {0x99, false, "PRINT"}, {0x99, true, "<LTGRN>"}, {0xA4, true, "<164>"},
        {0xCB, false, "GO"},    {0xCC, false, "<204>"},  {0xFE, true, "<254>"},
        {0xFF, false, "<PI>"},  {0xFF, true, "<PI>"}};
    for (const ByteCase& c : cases) {
        // Starting from "x" shows that the text is appended to the string, not written over it.
        std::string out = "x";
        append_basic_byte(out, static_cast<std::uint8_t>(c.byte), c.in_quotes);
        EXPECT_EQ(out, std::string("x") + c.text) << c.byte << " " << c.in_quotes;
    }
}

}  // namespace
