// help_compiler [-k KEY] -o OUT.HLP DIR: builds the help file from the page
// sources and INDEX of DIR and reports how much the compression saved.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/safe_write.h"
#include "tools/help_build.h"

namespace {

// Exit status 2 marks a usage error, kept apart from 1 for a failed build or write.
int usage() {
    std::fprintf(stderr, "usage: help_compiler [-k KEY] -o OUT.HLP DIR\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vellum;
    tools::HelpBuildOptions options;
    std::string output;
    std::string directory;
    // Words are taken in order: a -k or -o with no word after it, a second directory or any other
    // word starting with a dash ends in usage.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-k" && i + 1 < argc) {
            char* end = nullptr;
            // Base 0 lets strtol take decimal, 0x hex and leading-zero octal, so "0x1F" gives 31
            // and "010" gives 8; trailing characters leave `end` short of the terminator and are
            // refused.
            const long key = std::strtol(argv[++i], &end, 0);
            if (*end != '\0' || key < 0 || key > 255) {
                std::fprintf(stderr, "help_compiler: the key must be 0 to 255\n");
                return 2;
            }
            // Giving -k at all turns scrambling on, even with key 0.
            options.scramble = true;
            options.key = static_cast<uint8_t>(key);
        } else if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (directory.empty() && !arg.empty() && arg[0] != '-') {
            directory = arg;
        } else {
            return usage();
        }
    }
    if (output.empty() || directory.empty()) {
        return usage();
    }
    tools::HelpBuildResult result;
    if (!tools::compile_help_directory(directory, options, result)) {
        std::fprintf(stderr, "help_compiler: %s\n", result.error.c_str());
        return 1;
    }
    files::NewFileWrite out(output);
    if (!out.ok() || out.write_at(0, result.bytes.data(), result.bytes.size()) != 0 ||
        out.commit(true) != 0) {
        std::fprintf(stderr, "help_compiler: cannot write %s\n", output.c_str());
        return 1;
    }
    // With no expanded text the ratio is 1.0, which avoids a division by zero; 30000 bytes from
    // 60000 bytes of text prints 50%.
    const double ratio =
        result.expanded_bytes == 0
            ? 1.0
            : static_cast<double>(result.bytes.size()) / static_cast<double>(result.expanded_bytes);
    std::printf("%s: %zu bytes from %zu bytes of text (%.0f%%), %d dictionary words\n",
                output.c_str(), result.bytes.size(), result.expanded_bytes, ratio * 100.0,
                result.words);
    return 0;
}
