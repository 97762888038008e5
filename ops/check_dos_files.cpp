/*
 * Checks host files: check_dos_files opens each named file in one directory without following
 * links, reads its size and first bytes, and passes them to check_dos_file. check_dos_file detects
 * the container kind under the real name, then under each signature extension, to see what the
 * bytes prove. Names that fold to the same lower-case text are then noted on each other.
 * dos_check_lines turns one check into report lines, and fix_extensions renames the files that
 * were given a better_name.
 */
#include "ops/check_dos_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "files/safe_write.h"
#include "formats/container_type.h"

namespace vellum::ops {

namespace {

// Detection sees only this many leading bytes, plus the file's size.
constexpr std::size_t kHeadSize = 26;

// The kinds a file's first bytes prove, with the extension that names them.
struct SignatureKind {
    // The extension tried for detection and put on better_name, and the kind's name shown in the
    // verdict.
    const char* extension;
    const char* name;
};
// The longer signatures first: "C64File" and "C64 CARTRIDGE" start like a tape's "C64".
constexpr std::array<SignatureKind, 7> kSignatureKinds = {{
    {"p00", "PC64"},
    {"crt", "CRT"},
    {"x64", "X64"},
    {"g64", "G64"},
    {"lbr", "LBR"},
    {"wra", "WRA"},
    {"t64", "T64"},
}};

// The text after the last dot. It is empty when there is no dot or when the only dot leads the
// name. For example, "a.b.d64" gives "d64", ".hidden" gives "", and "name." gives "".
std::string extension_of(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// Folds each byte through unsigned char, because std::tolower on a negative char is undefined.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return text;
}

// Adds a slash only when one is missing. An empty directory leaves the bare name, which then
// resolves against the current directory.
std::string joined(const std::string& directory, const std::string& name) {
    return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

// Returns only the first problem found, scanning left to right, and a character problem always
// wins over a trailing one. An empty name passes.
std::string fat_name_problem(const std::string& name) {
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return "a control character in the name";
        }
        // For example, "a:b" gives "the character : in the name".
        if (std::string_view("\\:*?\"<>|").find(c) != std::string_view::npos) {
            return std::string("the character ") + c + " in the name";
        }
    }
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        return name.back() == '.' ? "the name ends with a dot" : "the name ends with a blank";
    }
    return {};
}

DosFileCheck check_dos_file(const std::string& name, std::span<const std::uint8_t> head,
                            std::uint64_t size) {
    DosFileCheck check;
    check.name = name;
    // Name problems are kept whatever the contents' verdict turns out to be.
    if (const std::string problem = fat_name_problem(name); !problem.empty()) {
        check.name_problems.push_back("FAT refuses it: " + problem);
    }
    // An empty file returns before detection, so it never gets a kind.
    if (size == 0) {
        check.verdict = "empty";
        return check;
    }
    const formats::Detection detection = formats::detect_container_bytes(name, head, size);
    const std::string extension = extension_of(name);
    // What the contents are by signature, whatever the name says.
    const SignatureKind* proven = nullptr;
    // Each kind is probed by detecting the same bytes under the dummy name "x.<extension>". The
    // first kind that detects cleanly wins, so the table's order decides between signatures that
    // share a prefix.
    for (const SignatureKind& kind : kSignatureKinds) {
        const formats::Detection d =
            formats::detect_container_bytes(std::string("x.") + kind.extension, head, size);
        if (d.error == formats::DetectError::kNone && d.type() != formats::kContainerNone) {
            proven = &kind;
            break;
        }
    }
    // The kind is set whenever the name detection typed the file, even when it also reported an
    // error.
    if (detection.type() != formats::kContainerNone) {
        check.kind = std::string(formats::container_name(detection.type()));
    }
    if (detection.error == formats::DetectError::kNone) {
        // The name gives no container but the bytes prove one. For example, "game.prg" holding T64
        // bytes gets "contents are T64, extension .prg" and the better name "game.t64". A bare
        // "game" gets "game.t64".
        if (detection.type() == formats::kContainerNone && proven != nullptr) {
            check.verdict = std::string("contents are ") + proven->name + ", extension ." +
                            (extension.empty() ? std::string("(none)") : extension);
            const std::string base =
                extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
            check.better_name = base + "." + proven->extension;
            return check;
        }
        check.verdict = detection.has(formats::kDetectNonStandardSize) ? "non-standard size" : "OK";
        return check;
    }
    // The name's kind failed to detect but the bytes prove another. The extension is swapped in
    // place, keeping the dot: "disk.d64" holding CRT bytes becomes "disk.crt".
    if (proven != nullptr) {
        check.verdict = std::string("contents are ") + proven->name + ", extension ." + extension;
        check.better_name = name.substr(0, name.size() - extension.size()) + proven->extension;
        return check;
    }
    check.verdict = "not a valid ." + extension + " file";
    return check;
}

std::vector<DosFileCheck> check_dos_files(const std::string& directory,
                                          const std::vector<std::string>& names) {
    // Rows stay in the order of `names`. by_folded maps each lower-cased name to the row indices
    // that share it.
    std::vector<DosFileCheck> checks;
    std::map<std::string, std::vector<std::size_t>> by_folded;
    for (const std::string& name : names) {
        std::array<std::uint8_t, kHeadSize> head{};
        std::size_t got = 0;
        std::uint64_t size = 0;
        // O_NOFOLLOW makes a symbolic link fail to open. O_NONBLOCK keeps the open of a FIFO from
        // waiting. Both end up as "can't be read".
        const int fd =
            ::open(joined(directory, name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        // st is zero-filled, so a failed fstat also fails S_ISREG and is reported as unreadable.
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            size = static_cast<std::uint64_t>(st.st_size);
            // A single read. A short read narrows the head, and a failed read leaves it empty
            // while the size still comes from fstat.
            const ssize_t n = ::read(fd, head.data(), head.size());
            got = n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        if (fd >= 0) {
            ::close(fd);
        }
        if (fd < 0 || !S_ISREG(st.st_mode)) {
            DosFileCheck check;
            check.name = name;
            check.verdict = "can't be read";
            checks.push_back(check);
        } else {
            checks.push_back(check_dos_file(name, std::span(head.data(), got), size));
        }
        // Every row joins its folded group, the unreadable ones too.
        by_folded[lowered(name)].push_back(checks.size() - 1);
    }
    // Only groups of two or more are noted. Each row gets one line per other member: with "A.D64",
    // "a.d64" and "a.D64", each row gets two lines.
    for (const auto& [folded, rows] : by_folded) {
        if (rows.size() < 2) {
            continue;
        }
        for (const std::size_t row : rows) {
            for (const std::size_t other : rows) {
                if (other != row) {
                    checks[row].name_problems.push_back("differs only by case from " +
                                                        checks[other].name);
                }
            }
        }
    }
    return checks;
}

// The first line is "name (kind): verdict", without the parenthesis when no kind was found. Each
// name problem follows on its own line, indented two spaces.
std::vector<std::string> dos_check_lines(const DosFileCheck& check) {
    std::vector<std::string> lines;
    lines.push_back(check.name + (check.kind.empty() ? "" : " (" + check.kind + ")") + ": " +
                    check.verdict);
    for (const std::string& problem : check.name_problems) {
        lines.push_back("  " + problem);
    }
    return lines;
}

// Only the renames that succeed are counted, and a failed rename is skipped silently. The
// directory must be the one the checks were made in.
int fix_extensions(const std::string& directory, const std::vector<DosFileCheck>& checks) {
    int renamed = 0;
    for (const DosFileCheck& check : checks) {
        if (check.better_name.empty()) {
            continue;
        }
        const std::string from = joined(directory, check.name);
        const std::string to = joined(directory, check.better_name);
        if (files::rename_no_replace_at(AT_FDCWD, from, to) == 0) {
            ++renamed;
        }
    }
    return renamed;
}

}  // namespace vellum::ops
