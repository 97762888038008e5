// The "!" macros of a command line, expanded from what the active panel
// shows. Every text a macro puts in is one shell word, so a file name can
// never change what the command does.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vellum::main {

// One shell word: '...' with every ' written as '\''.
std::string shell_word(std::string_view text);
// The text itself when it holds nothing the shell reads specially, else its
// shell word.
std::string shell_word_if_needed(std::string_view text);

struct MacroContext {
    std::vector<std::string> tagged_names;  // in list order
    std::string container_file;             // empty when the panel lists a directory
    std::string directory;                  // the panel's directory, "/" for the root
    std::string base;                       // cursor entry without its extension
    std::string extension;                  // without the dot
    bool has_dot = false;
    std::string list_file_path;  // written by "!@"
};

enum class MacroResult {
    kDone = 0,
    kTooLong = 1,         // the line would reach 119 characters
    kListFileFailed = 2,  // the list file could not be written
    kListNameBreaks = 3,  // a tagged name holds a line break
};

struct Expansion {
    MacroResult result = MacroResult::kDone;
    std::string line;  // what was expanded so far when the result is not kDone
};

// Writes the list file: one name per line, each ending in a line feed.
// Answers false when it could not be written.
using ListFileWriter =
    std::function<bool(const std::string& path, const std::vector<std::string>& names)>;

Expansion expand_macros(std::string_view line, const MacroContext& context,
                        const ListFileWriter& write_list);

// The list file written anew with mode 0600; a link in its place is
// replaced, never followed.
bool write_list_file(const std::string& path, const std::vector<std::string>& names);

}  // namespace vellum::main
