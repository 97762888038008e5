/*
 * Checks how command-line macros expand. expand_macros takes a line, a MacroContext (directory,
 * base name, extension, dot flag, tagged names, list file path, container file) and an optional
 * list-file writer, and returns an Expansion that carries a MacroResult and the line as expanded
 * so far. The tests cover each macro's output, shell quoting, the byte limit on the expanded line,
 * and the list file, both through a stubbed writer and through write_list_file on disk. One test
 * runs the expansions through a real shell with popen to prove that each name arrives as exactly
 * one argument.
 */
#include "main/macros.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vellum::main {
namespace {

// A selected "GAME.D64" in a directory, with two tagged names and a list file path. Each call
// builds a fresh copy, so a test that changes a field changes only its own context.
MacroContext game_d64() {
    MacroContext c;
    c.directory = "/home/c64/games";
    c.base = "GAME";
    c.extension = "D64";
    c.has_dot = true;
    c.tagged_names = {"A.PRG", "B C.SEQ"};
    c.list_file_path = "/h/VELLUM.LST";
    return c;
}

// Each case expands one line against game_d64() and no writer, and every case must finish with
// kDone. "!!" gives a literal "!", so "!!!f" becomes "!" followed by the quoted base. A "!" before
// a character that names no macro, or at the end of the line, gives the quoted base and keeps that
// character. "!a" and "!:" expand to nothing because this context sets no container_file.
TEST(Macros, EveryMacro) {
    const struct {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"x64 !.!", "x64 'GAME.D64'"},
        {"echo !f", "echo 'GAME'"},
        {"echo !F-!e", "echo 'GAME'-'D64'"},
        {"echo !E", "echo 'D64'"},
        {"echo !!", "echo !"},
        {"echo !a", "echo "},
        {"echo !:", "echo "},
        {"cd !\\", "cd '/home/c64/games'"},
        {"cd !d", "cd '/home/c64/games'"},
        {"cd !D/x", "cd '/home/c64/games'/x"},
        {"cp !.bak", "cp 'GAME'.bak"},
        {"zip !#", "zip 'A.PRG' 'B C.SEQ'"},
        {"echo !x", "echo 'GAME'x"},
        {"echo !", "echo 'GAME'"},
        {"no macro", "no macro"},
        {"!!!f", "!'GAME'"},
    };
    for (const auto& c : cases) {
        const Expansion e = expand_macros(c.line, game_d64(), nullptr);
        EXPECT_EQ(e.result, MacroResult::kDone) << c.line;
        EXPECT_EQ(e.line, c.expanded) << c.line;
    }
}

// Without has_dot, "!.!" gives only the quoted base and adds no dot. With the directory "/", "!d"
// still gives '/' while "!\\" gives nothing.
TEST(Macros, NamesWithoutExtensionAndContainers) {
    MacroContext c;
    c.directory = "/";
    c.base = "README";
    EXPECT_EQ(expand_macros("less !.!", c, nullptr).line, "less 'README'");
    EXPECT_EQ(expand_macros("echo !e!\\", c, nullptr).line, "echo ");
    EXPECT_EQ(expand_macros("echo !d", c, nullptr).line, "echo '/'");
    c.container_file = "it's.d64";
    // A quote inside a name closes the quoted word, adds an escaped quote and reopens it, so
    // it's.d64 becomes 'it' \' 's.d64' joined into one word.
    EXPECT_EQ(expand_macros("c1541 !a", c, nullptr).line, "c1541 'it'\\''s.d64'");
    c.base.clear();  // the ".." entry
    EXPECT_EQ(expand_macros("echo !f!e", c, nullptr).line, "echo ");
}

// With 100 'n', the first "!f" makes "echo '…'", which is 107 bytes. Adding " '…'" would make it
// 210, so expansion stops there. The result is kTooLong, and the line keeps the unexpanded rest "
// !f".
TEST(Macros, TooLongStopsWhereItWas) {
    MacroContext c = game_d64();
    c.base = std::string(100, 'n');
    const Expansion e = expand_macros("echo !f !f", c, nullptr);
    EXPECT_EQ(e.result, MacroResult::kTooLong);
    EXPECT_EQ(e.line, "echo '" + std::string(100, 'n') + "' !f");
    // The quotes count: "e " and 115 quoted characters reach the limit.
    c.base = std::string(115, 'n');
    EXPECT_EQ(expand_macros("e !f", c, nullptr).result, MacroResult::kTooLong);
    c.base = std::string(114, 'n');
    EXPECT_EQ(expand_macros("e !f", c, nullptr).result, MacroResult::kDone);
    // Bytes count, not characters: "\xC3\xA4" is two, a quote inside is
    // four ('\''). "e ", the quotes and 115 bytes between them reach 119.
    const struct {
        std::string base;
        MacroResult result;
    } limits[] = {
        {std::string(57 * 2, 'x'), MacroResult::kDone},
        {[] {
             std::string s;
             for (int i = 0; i < 57; ++i)
                 s += "\xC3\xA4";
             return s + "n";
         }(),
         MacroResult::kTooLong},
        {std::string(111, 'n') + "'", MacroResult::kTooLong},
        {std::string(110, 'n') + "'", MacroResult::kDone},
    };
    // Traces: 114 'x' plus "e " and two quotes makes 118 bytes, so kDone. 57 two-byte characters
    // plus 'n' is 115 bytes, so 119 and kTooLong. 111 'n' plus a quote that becomes four bytes is
    // 115, so kTooLong; with 110 'n' it is 114, so kDone.
    for (const auto& l : limits) {
        c.base = l.base;
        EXPECT_EQ(expand_macros("e !f", c, nullptr).result, l.result) << l.base;
    }
}

// The stub checks that the writer gets context.list_file_path and the tagged names unchanged. "!@"
// expands to the quoted list file path. A writer that returns false turns the expansion into
// kListFileFailed.
TEST(Macros, ListFile) {
    MacroContext c = game_d64();
    std::vector<std::string> written;
    const ListFileWriter writer = [&](const std::string& path,
                                      const std::vector<std::string>& names) {
        EXPECT_EQ(path, "/h/VELLUM.LST");
        written = names;
        return true;
    };
    EXPECT_EQ(expand_macros("pack !@", c, writer).line, "pack '/h/VELLUM.LST'");
    EXPECT_EQ(written, c.tagged_names);
    const ListFileWriter failing = [](const std::string&, const std::vector<std::string>&) {
        return false;
    };
    EXPECT_EQ(expand_macros("pack !@", c, failing).result, MacroResult::kListFileFailed);
    c.tagged_names.push_back("two\nlines");
    written.clear();
    // A tagged name with a newline cannot be one line of the list file, so the expansion reports
    // kListNameBreaks without calling the writer, and written stays empty.
    EXPECT_EQ(expand_macros("pack !@", c, writer).result, MacroResult::kListNameBreaks);
    EXPECT_TRUE(written.empty());
}

// The directory name includes the process id, so parallel test processes do not share files. It is
// removed at the end.
TEST(Macros, ListFileOnDisk) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vellum_lst_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "VELLUM.LST").string();
    // A dangling symlink sits where the list file goes. After the write, the path must be a
    // regular file and the link's target must still not exist, so the write replaced the link
    // instead of following it.
    std::filesystem::create_symlink(dir / "elsewhere", path);
    ASSERT_TRUE(write_list_file(path, {"a b", "c"}));
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "a b\nc\n");
    // Only owner read and write may be set on the new file, after masking with perms::all.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_directory(dir / "D.LST");
    // A directory in the file's place makes write_list_file return false rather than remove it.
    EXPECT_FALSE(write_list_file((dir / "D.LST").string(), {"x"}));
    // A FIFO in the file's place is replaced: nothing waits for a reader.
    const std::string fifo = (dir / "F.LST").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_TRUE(write_list_file(fifo, {"y"}));
    EXPECT_TRUE(std::filesystem::is_regular_file(fifo));
    std::filesystem::remove_all(dir);
}

// Each hostile name passes through a macro and the shell as one argument,
// byte for byte, and runs nothing.
TEST(Macros, HostileNamesReachTheShellAsOneWord) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("vellum_quote_" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(dir);
    const char* names[] = {
        "a b.prg", "it's.prg", "x;touch PWNED.prg",     "$(touch PWNED).prg", "`id`.prg",
        "-rf.prg", "*.prg",    "\xC3\xA4 \xC3\xB6.prg", "\xFF\xFE.prg",       "tab\there.prg"};
    // Each name is expanded by three macros and also quoted directly with shell_word_if_needed.
    // All four lines must print the name back byte for byte inside brackets.
    for (const char* name : names) {
        MacroContext c;
        c.directory = dir.string();
        const std::string whole = name;
        // Each listed name has a dot, so rfind never returns npos. The base and extension split at
        // the last dot.
        const size_t dot = whole.rfind('.');
        c.base = whole.substr(0, dot);
        c.extension = whole.substr(dot + 1);
        c.has_dot = true;
        c.tagged_names = {whole};
        std::vector<std::string> lines;
        for (const char* macro : {"!.!", "!#", "!f.!e"}) {
            const Expansion e = expand_macros(std::string("printf '[%s]\\n' ") + macro, c, nullptr);
            ASSERT_EQ(e.result, MacroResult::kDone);
            lines.push_back(e.line);
        }
        lines.push_back("printf '[%s]\\n' " + shell_word_if_needed(whole));
        for (const std::string& line : lines) {
            // The directory is quoted with shell_word, and popen runs the command through the
            // shell. printf prints one bracketed line for each argument, so any split or glob
            // would add lines and fail the comparison.
            const std::string command = "cd " + shell_word(dir.string()) + " && " + line;
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::string output;
            char buffer[256];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            pclose(pipe);
            EXPECT_EQ(output, "[" + whole + "]\n") << line;
        }
    }
    // Three names would create PWNED if any expansion let the shell run them, so its absence is
    // checked once after all names.
    EXPECT_FALSE(std::filesystem::exists(dir / "PWNED"));
    std::filesystem::remove_all(dir);
}

// Plain names, even one that starts with "-", pass through unquoted. A space, glob character,
// tilde, quote or non-ASCII byte makes the word quoted.
TEST(Macros, QuotedOnlyWhenNeeded) {
    EXPECT_EQ(shell_word_if_needed("GAME.D64"), "GAME.D64");
    EXPECT_EQ(shell_word_if_needed("-rf.prg"), "-rf.prg");
    EXPECT_EQ(shell_word_if_needed("a b"), "'a b'");
    EXPECT_EQ(shell_word_if_needed("*.prg"), "'*.prg'");
    EXPECT_EQ(shell_word_if_needed("~x"), "'~x'");
    EXPECT_EQ(shell_word_if_needed("it's"), "'it'\\''s'");
    EXPECT_EQ(shell_word_if_needed("\xC3\xA4"), "'\xC3\xA4'");
}

}  // namespace
}  // namespace vellum::main
