#include "panels/wildcard.h"

#include <gtest/gtest.h>

namespace vellum::panels {
namespace {

struct Case {
    const char* name;
    const char* pattern;
    MatchMode mode;
    bool match;
};

class WildcardTest : public ::testing::TestWithParam<Case> {};

TEST_P(WildcardTest, Matches) {
    const Case& c = GetParam();
    EXPECT_EQ(match_wildcard(c.name, c.pattern, c.mode), c.match) << c.name << " ~ " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, WildcardTest,
    ::testing::Values(
        // *.* matches every host name, with or without an extension, dot files too.
        Case{"game.d64", "*.*", MatchMode::kHost, true},
        Case{"README", "*.*", MatchMode::kHost, true},
        Case{".bashrc", "*.*", MatchMode::kHost, true},
        // "*" alone counts as "*.*".
        Case{"notes.txt", "*", MatchMode::kHost, true}, Case{"notes", "*", MatchMode::kHost, true},
        // "*." only names without an extension.
        Case{"notes", "*.", MatchMode::kHost, true},
        Case{"notes.txt", "*.", MatchMode::kHost, false},
        // Host patterns fold letters; base and extension apart.
        Case{"Game.D64", "*.d64", MatchMode::kHost, true},
        Case{"game.d64", "G*.T64", MatchMode::kHost, false},
        Case{"game.d64", "gam?.d6?", MatchMode::kHost, true},
        Case{"game.d64", "ga?.d64", MatchMode::kHost, false},
        Case{"ABC", "ABC", MatchMode::kHost, true}, Case{"ABC.TXT", "ABC", MatchMode::kHost, false},
        Case{"a.b.c", "a.b.*", MatchMode::kHost, true},
        Case{"a.b.c", "*.b", MatchMode::kHost, false},
        // A UTF-8 host name: "?" is one character however many bytes it takes.
        Case{"caf\u00e9.txt", "caf?.txt", MatchMode::kHostUtf8, true},
        Case{"caf\u00e9.txt", "caf?.txt", MatchMode::kHost, false},
        Case{"\u65e5\u672c.d64", "??.d64", MatchMode::kHostUtf8, true},
        Case{"\u65e5\u672c.d64", "?.d64", MatchMode::kHostUtf8, false},
        Case{"z\u00e9ro.\u20ac", "Z\u00e9*.?", MatchMode::kHostUtf8, true},
        Case{"odd\xff.txt", "odd?.txt", MatchMode::kHostUtf8, true},
        // Containers: whole name, case-sensitive, "*" ends the comparison.
        Case{"GAME", "G*", MatchMode::kContainer, true},
        Case{"GAME", "g*", MatchMode::kContainer, false},
        Case{"GAME", "GAM", MatchMode::kContainer, false},
        Case{"GAME", "G?ME", MatchMode::kContainer, true},
        Case{"GAME.X", "*.Y", MatchMode::kContainer, true},
        // Empty name or pattern never matches.
        Case{"", "*", MatchMode::kHost, false}, Case{"GAME", "", MatchMode::kContainer, false}));

TEST(WildcardAny, SpaceSeparatedPatterns) {
    EXPECT_TRUE(match_any_pattern("x.prg", "*.D64  *.PRG", MatchMode::kHost));
    EXPECT_FALSE(match_any_pattern("x.seq", "*.D64 *.PRG", MatchMode::kHost));
    EXPECT_FALSE(match_any_pattern("x.seq", "   ", MatchMode::kHost));
}

}  // namespace
}  // namespace vellum::panels
