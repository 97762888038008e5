// Building VELLUM.HLP from the help page sources: reading the sources (UTF-8
// or CP437), checking their lines, the INDEX file, choosing the dictionary,
// compressing and laying out the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/help_file.h"

namespace vellum::tools {

struct HelpBuildOptions {
    bool scramble = false;
    uint8_t key = 0;
};

struct HelpSourcePage {
    int topic = 0;
    int page = 0;
    std::string name;  // for messages
    ui::HelpPageSource source;
};

struct HelpIndexRow {
    int topic = 0;
    int page = 0;
    bool heading = false;
};

// A source text in lines of CP437: UTF-8 where "÷" and a markup letter become
// the markup byte; a text that is not UTF-8 is taken as CP437. False with a
// message for a character without a CP437 form or an unknown markup letter.
bool convert_help_source(std::string_view bytes, std::vector<std::string>& lines,
                         std::string& error);
// Checks one converted line: at most 143 bytes, 68 cells, known markup letters.
bool check_help_line(std::string_view line, std::string& error);
// "Tnnn_ppp.TOP": false for another name; `error` set for a number over 255.
bool parse_help_source_name(std::string_view name, int& topic, int& page, std::string& error);
// INDEX: one row a line, "topic/page" and optionally "heading"; '#' starts a
// comment.
bool parse_help_index(std::string_view text, std::vector<HelpIndexRow>& rows, std::string& error);

struct HelpBuildResult {
    std::vector<uint8_t> bytes;
    size_t expanded_bytes = 0;  // every string expanded, terminators included
    int words = 0;
    std::string error;
};

// Lays out the file; false with `error` for a page without title, a bad
// line, a page not in INDEX or an INDEX row without its page.
bool build_help_file(const std::vector<HelpSourcePage>& pages,
                     const std::vector<HelpIndexRow>& rows, const HelpBuildOptions& options,
                     HelpBuildResult& out);
// Reads every Tnnn_ppp.TOP and INDEX of the directory and builds.
bool compile_help_directory(const std::string& directory, const HelpBuildOptions& options,
                            HelpBuildResult& out);

// The compressed form of a string with the first `word_limit` words (without
// its terminator).
std::string compress_help_string(std::string_view text, const std::vector<std::string>& words,
                                 int word_limit);

}  // namespace vellum::tools
