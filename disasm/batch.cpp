/*
 * Runs the disassembler without a screen. run_source_command parses the --source options and loads
 * the program through load_program. It then checks that the output names neither input file, and
 * either reads a saved overview into a Project or builds a first-time project with automatic
 * labels. Finally it renders the source in memory and writes it to a new file. Messages the
 * project raises are caught by a callback that keeps only the first one, flattened by plain_text,
 * and every failure ends in fail with one line on standard error and exit status 1.
 */
#include "disasm/batch.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>

#include "disasm/line_generator.h"
#include "disasm/overview.h"
#include "disasm/project.h"
#include "disasm/source_output.h"
#include "files/safe_write.h"

namespace vellum::disasm {

namespace {

// Turns a message that may carry markup into one line. A 0xF7 byte and the character after it are
// dropped, and each newline becomes a space: for example 0xF7, 'C', 'O', 'k' gives "Ok", and
// "A\nB" gives "A B". A 0xF7 in the last position is kept, because the skip needs a following
// character.
std::string plain_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\xF7' && i + 1 < text.size()) {
            ++i;  // markup and its letter
            continue;
        }
        out.push_back(text[i] == '\n' ? ' ' : text[i]);
    }
    return out;
}

// Prints one line on standard error with the program-name prefix and returns 1, so callers can
// return its result directly as the exit status.
int fail(const std::string& text) {
    std::cerr << "morlaken: " << text << "\n";
    return 1;
}

// True only when both paths stat successfully and share device and inode, so another spelling of
// the same file is caught. A path that does not exist yet never matches.
bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

// Reads up to one byte more than kMaxProgramLength into a zero-filled buffer; getting that extra
// byte is how an over-long file is detected without asking for its size. An empty file gives 0 and
// an empty vector.
int load_program(const std::string& path, std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return 1;
    }
    bytes.assign(kMaxProgramLength + 1, 0);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    // The error flag must be taken before fclose, since the stream cannot be queried once closed.
    const bool error = std::ferror(file) != 0;
    std::fclose(file);
    if (error) {
        return 1;
    }
    if (got > kMaxProgramLength) {
        return 2;
    }
    // Trims the buffer to the bytes actually read, dropping the zero padding.
    bytes.resize(got);
    return 0;
}

std::string help_text() {
    return "usage: morlaken --source PROGRAM [--overview FILE.OVV]\n"
           "                [--dialect native|acme|64tass|ca65] [--style 0|1|2]\n"
           "                [--no-load-address] [--start HEX] [--illegal]\n"
           "                [--line-end dos|mac|unix] -o OUT\n"
           "       morlaken --help | --version\n"
           "\n"
           "The disassembler. The main program starts it on Shift-F4 with its settings\n"
           "block; --source writes a program's source without a screen.\n"
           "\n"
           "  --source PROGRAM   the C64 program file (at most 63999 bytes)\n"
           "  --overview FILE    the project (labels, tables, comments, regions) saved\n"
           "                     by the screen; without it, the first-time project with\n"
           "                     the automatic labels\n"
           "  --dialect D        native (the listing's own form), acme, 64tass or ca65\n"
           "  --style N          the output style 0, 1 or 2 of \"Disassemble File\"\n"
           "  --no-load-address  the file has no load address: its first two bytes are code\n"
           "  --start HEX        the address of the first byte, when no overview is given\n"
           "  --illegal          undocumented opcodes are disassembled too\n"
           "  --line-end E       dos, mac or unix (the default)\n"
           "  -o OUT             the source file written; never the program or overview\n"
           "\n"
           "Exit status: 0 written, 1 failed with one line on standard error.\n"
           "See morlaken(1).\n";
}

// Options are scanned left to right, and a later repeat overrides an earlier one. An option that
// needs a value matches only when another argument follows it, so a trailing "--style" with
// nothing after it falls through to the unknown-argument failure.
int run_source_command(const std::vector<std::string>& args) {
    std::string program_path;
    std::string overview_path;
    std::string out_path;
    OutputChoice choice;
    // Unix line ends by default; 0 is dos and 1 is mac below.
    choice.line_ending = 2;
    // Starts true and --no-load-address clears it: the first two bytes count as a load address
    // unless told otherwise.
    bool skip_load_address = true;
    bool illegal = false;
    // -1 marks that no --start was given; parse_hex returning a negative value is treated as text
    // it could not read.
    long start = -1;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        if (a == "--source" && has_value) {
            program_path = args[++i];
        } else if (a == "--overview" && has_value) {
            overview_path = args[++i];
        } else if (a == "-o" && has_value) {
            out_path = args[++i];
        } else if (a == "--dialect" && has_value) {
            const std::string d = args[++i];
            if (d == "native") {
                choice.dialect = kDialectNative;
            } else if (d == "acme") {
                choice.dialect = kDialectAcme;
            } else if (d == "64tass") {
                choice.dialect = kDialect64tass;
            } else if (d == "ca65") {
                choice.dialect = kDialectCa65;
            } else {
                return fail("unknown dialect " + d);
            }
        } else if (a == "--style" && has_value) {
            const std::string s = args[++i];
            if (s != "0" && s != "1" && s != "2") {
                return fail("style must be 0, 1 or 2");
            }
            // Only the single digits 0 to 2 pass the check above, so s[0] - '0' is the style
            // itself.
            choice.style = s[0] - '0';
        } else if (a == "--line-end" && has_value) {
            const std::string e = args[++i];
            if (e == "dos") {
                choice.line_ending = 0;
            } else if (e == "mac") {
                choice.line_ending = 1;
            } else if (e == "unix") {
                choice.line_ending = 2;
            } else {
                return fail("line end must be dos, mac or unix");
            }
        } else if (a == "--illegal") {
            illegal = true;
        } else if (a == "--no-load-address") {
            skip_load_address = false;
        } else if (a == "--start" && has_value) {
            start = parse_hex(args[++i]);
            if (start < 0) {
                return fail("start address is not a hex value");
            }
        } else {
            return fail("unknown argument " + a);
        }
    }
    if (program_path.empty() || out_path.empty()) {
        return fail(
            "usage: morlaken --source PROGRAM [--overview FILE.OVV] "
            "[--dialect native|acme|64tass|ca65] [--style 0|1|2] [--no-load-address] "
            "[--start HEX] [--illegal] [--line-end dos|mac|unix] -o OUT");
    }
    Project project;
    std::string first_message;
    // Keeps only the first message the project reports, as plain text. A kBadFile read below fails
    // with it, so the error line shows the first problem reported.
    project.message = [&first_message](const std::string& text) {
        if (first_message.empty()) {
            first_message = plain_text(text);
        }
    };
    std::vector<unsigned char> bytes;
    const int loaded = load_program(program_path, bytes);
    if (loaded == 1) {
        return fail("cannot read " + program_path);
    }
    if (loaded == 2) {
        return fail("Disassembler can't work with files larger than 63999 bytes.");
    }
    project.program.assign(bytes.begin(), bytes.end());
    // Compared by identity rather than by name, so -o cannot replace the program or the overview
    // even through another path to the same file.
    if (same_file(out_path, program_path) ||
        (!overview_path.empty() && same_file(out_path, overview_path))) {
        return fail("the output would replace the program or its overview file");
    }
    // Little-endian load address from the first two bytes, e.g. 01 08 gives $0801; 0 when the file
    // is shorter than two bytes.
    const std::uint16_t load_address =
        project.program.size() >= 2
            ? static_cast<std::uint16_t>(project.program[0] | (project.program[1] << 8))
            : 0;
    if (!overview_path.empty()) {
        std::string stored;
        int version = 0;
        const OverviewRead read = read_overview(project, overview_path, stored, version);
        if (read == OverviewRead::kNone) {
            return fail("cannot read " + overview_path);
        }
        if (read == OverviewRead::kBadFile) {
            return fail(first_message);
        }
        // For an overview of version below 2, the load address counts as skipped exactly when the
        // stored start address equals the file's load address.
        if (version < 2) {
            project.skip_load_address = load_address == project.start_address;
        }
        drop_bad_regions(project);
        // Checked after drop_bad_regions; an overview that reads but was never configured still
        // fails.
        if (!project.configured) {
            return fail("the overview file holds no configured project");
        }
    } else {
        // Without an overview, the load address can only be skipped when the file has two bytes to
        // skip.
        project.skip_load_address = skip_load_address && project.program.size() >= 2;
        // The start address is --start when given, else the load address when it is skipped, else
        // 0.
        project.start_address = start >= 0                  ? static_cast<std::uint16_t>(start)
                                : project.skip_load_address ? load_address
                                                            : 0;
        project.configured = true;
        project.illegal = illegal;
        ensure_default_region(project);
        // The number of bytes that land in memory, without the two skipped bytes.
        const std::uint32_t length = static_cast<std::uint32_t>(project.program.size()) -
                                     (project.skip_load_address ? 2u : 0u);
        // Computed in 32 bits so the end can pass $FFFF without wrapping. Start $F000 with $1001
        // bytes ends at $10001 and fails, while $1000 bytes end exactly at $10000 and pass.
        if (project.start_address + length > 0x10000u) {
            return fail("the program would run past $FFFF");
        }
        // Automatic labels are made only on this first-time path.
        auto_label_program(project);
    }
    std::vector<std::uint8_t> out;
    std::string error;
    // The whole source is built in memory first, so no output file is created when rendering
    // fails.
    if (!render_source(project, choice, out, error)) {
        return fail(plain_text(error));
    }
    // The source is made again from the program and its overview at any
    // time: a new file is not flushed (one it replaces still is).
    files::NewFileWrite file(out_path, files::Flush::kCopy);
    if (!file.ok()) {
        return fail("cannot create " + out_path);
    }
    // A nonzero status from either the write or the commit fails the command.
    if (file.write_at(0, out.data(), out.size()) != 0 || file.commit(true) != 0) {
        return fail("cannot write " + out_path);
    }
    return 0;
}

}  // namespace vellum::disasm
