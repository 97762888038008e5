/*
 * Expands the "!" macros of a command line in one left-to-right pass, quoting each value from the
 * panel context as a single shell word. It also writes the list file that "!@" names. Expansion
 * stops at the first failure and returns the line expanded so far with the rest left unexpanded.
 * The list writer is passed in, so expansion touches no file unless it meets "!@".
 */
#include "main/macros.h"

#include <sys/stat.h>

#include <cctype>

#include "files/safe_write.h"
#include "main/line_editor.h"

namespace vellum::main {

namespace {

// Characters the shell never treats specially; any other character makes shell_word_if_needed
// quote the text.
bool plain_shell_character(unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '+' || c == '/' ||
           c == ',' || c == ':' || c == '@' || c == '%' || c == '=';
}

bool has_line_break(const std::string& name) {
    return name.find_first_of("\r\n") != std::string::npos;
}

// An empty value inserts nothing rather than an empty quoted word.
std::string word_or_nothing(std::string_view text) {
    return text.empty() ? std::string() : shell_word(text);
}

// For "!\" the root becomes empty and so inserts nothing, while any other directory is kept as it
// is.
std::string directory_without_slash(const std::string& directory) {
    return directory == "/" ? std::string() : directory;
}

}  // namespace

// Inside single quotes nothing is special, so each quote closes the word, is escaped and reopens
// it: it's becomes 'it'\''s'.
std::string shell_word(std::string_view text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

std::string shell_word_if_needed(std::string_view text) {
    if (text.empty())
        return shell_word(text);
    for (const char c : text)
        if (!plain_shell_character(static_cast<unsigned char>(c)))
            return shell_word(text);
    return std::string(text);
}

Expansion expand_macros(std::string_view line, const MacroContext& context,
                        const ListFileWriter& write_list) {
    Expansion out;
    size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c != '!') {
            out.line += c;
            ++at;
            continue;
        }
        const char next = at + 1 < line.size() ? line[at + 1] : '\0';
        size_t used = 2;  // characters of the macro itself
        std::string insert;
        switch (next) {
            case '!':
                insert = "!";
                break;
            case '#':
                for (const std::string& name : context.tagged_names) {
                    if (!insert.empty())
                        insert += ' ';
                    insert += shell_word(name);
                }
                break;
            case '@':
                for (const std::string& name : context.tagged_names) {
                    // Names are checked before anything is written, since the list file holds one
                    // name per line and a line break would split a name.
                    if (has_line_break(name)) {
                        out.result = MacroResult::kListNameBreaks;
                        out.line += line.substr(at);
                        return out;
                    }
                }
                if (!write_list || !write_list(context.list_file_path, context.tagged_names)) {
                    out.result = MacroResult::kListFileFailed;
                    out.line += line.substr(at);
                    return out;
                }
                insert = shell_word(context.list_file_path);
                break;
            case 'a':
            case 'A':
                insert = word_or_nothing(context.container_file);
                break;
            case ':':
                break;  // a shell has no drives
            case '\\':
                insert = word_or_nothing(directory_without_slash(context.directory));
                break;
            case 'd':
            case 'D':
                insert = word_or_nothing(context.directory);
                break;
            case 'f':
            case 'F':
                insert = word_or_nothing(context.base);
                break;
            case 'e':
            case 'E':
                insert = word_or_nothing(context.extension);
                break;
            case '.':
                // "!.!" is the whole name; "!." alone the name and the dot,
                // which stays outside the word.
                if (at + 2 < line.size() && line[at + 2] == '!') {
                    std::string whole = context.base;
                    if (context.has_dot)
                        whole += "." + context.extension;
                    insert = word_or_nothing(whole);
                    used = 3;
                } else {
                    insert = word_or_nothing(context.base) + ".";
                }
                break;
            default:
                insert = word_or_nothing(context.base);
                // An unknown character after "!" inserts the base name and consumes only the "!";
                // "!x" becomes the base name followed by x, and a trailing "!" lands here too.
                used = 1;  // the other character stays and is scanned
                break;
        }
        // The rest of the line is counted as if unexpanded, and anything reaching 119 bytes is
        // refused: 100 bytes so far, a 10-byte insert and 9 bytes left make 119, which fails.
        const size_t rest = line.size() - std::min(line.size(), at + used);
        if (out.line.size() + insert.size() + rest >= static_cast<size_t>(kLineLimit)) {
            out.result = MacroResult::kTooLong;
            out.line += line.substr(at);
            return out;
        }
        out.line += insert;
        at += used;
    }
    return out;
}

// Answers true only when the open, the mode change, the write and the commit all succeed.
bool write_list_file(const std::string& path, const std::vector<std::string>& names) {
    files::NewFileWrite file(path);
    if (!file.ok() || fchmod(file.fd(), 0600) != 0)
        return false;
    std::string text;
    for (const std::string& name : names)
        text += name + "\n";
    if (file.write_at(0, reinterpret_cast<const uint8_t*>(text.data()), text.size()) != 0)
        return false;
    return file.commit(true) == 0;
}

}  // namespace vellum::main
