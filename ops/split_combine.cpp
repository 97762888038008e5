/*
 * Splits one source into numbered part files and joins several sources into one output. split_file
 * reads each part into memory and hands it to StagedFiles, so no part takes its name until every
 * part is written. If that final commit fails, it removes the parts it created under free names.
 * combine_files streams every source through a 64 KiB buffer into one ToolOutput that is committed
 * last. Both poll the progress callback before each chunk, ask the exists question through
 * ask_replace with one replace_all flag per run, and report through ToolOutcome.
 */
#include "ops/split_combine.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "ops/staged_files.h"
#include "ops/tool_output.h"

namespace vellum::ops {

namespace {

// Both tools move data in chunks of at most 65,536 bytes, so progress is polled at least once per
// 64 KiB copied.
constexpr std::size_t kCopyBuffer = 1 << 16;

// Adds a '/' only when the directory lacks one: "out" or "out/" with "A.001" both give
// "out/A.001", and an empty directory leaves the bare name.
std::string joined(const std::string& directory, const std::string& name) {
    return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

// Three zero-filled digits: number 7 gives ".007". split_file refuses more than 999 parts, so the
// suffix always fits the eight-byte buffer.
std::string part_name(const std::string& base, int number) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    return base + suffix;
}

// Ceiling division: 200,000 bytes in parts of 168,656 gives (200,000 + 168,655) / 168,656 = 2. An
// empty file still makes one empty part, and a part size of 0 gives 0, which split_file refuses.
std::uint64_t part_count(std::uint64_t size, std::uint64_t part_size) {
    if (part_size == 0) {
        return 0;
    }
    return size == 0 ? 1 : (size + part_size - 1) / part_size;
}

ToolOutcome split_file(formats::ImageIo& source, const SplitRequest& request,
                       formats::Prompter& prompter) {
    ToolOutcome outcome;
    const std::uint64_t size = source.size();
    const std::uint64_t parts = part_count(size, request.part_size);
    if (parts == 0 || request.part_size > kMaxCustomPartSize) {
        prompter.message("", {"\xF7"
                              "CThat part size can't be used."});
        outcome.end = ToolEnd::kRefused;
        return outcome;
    }
    if (parts > static_cast<std::uint64_t>(kMaxSplitParts)) {
        prompter.message("", {"\xF7"
                              "CThat makes more than 999 parts."});
        outcome.end = ToolEnd::kRefused;
        return outcome;
    }
    // fresh lists only parts made under names that were free, so a failed commit removes those and
    // never a file the user agreed to replace.
    StagedFiles staged;
    std::vector<std::string> fresh;  // parts whose names were free
    bool replace_all = false;
    std::vector<std::uint8_t> part;
    for (std::uint64_t n = 0; n < parts; ++n) {
        const std::uint64_t start = n * request.part_size;
        const std::string target =
            joined(request.directory, part_name(request.base, static_cast<int>(n + 1)));
        bool replace = false;
        // An existing name is first checked against every source, because replacing the file being
        // split would lose data still to be read. Only then is the user asked; Skip leaves that
        // part unwritten and uncounted.
        if (path_exists(target)) {
            for (const std::string& s : request.sources) {
                if (same_file(s, target)) {
                    prompter.message("", {"\xF7"
                                          "CA part would replace the file split.",
                                          target});
                    outcome.end = ToolEnd::kRefused;
                    return outcome;
                }
            }
            const ReplaceAnswer answer = ask_replace(
                prompter, part_name(request.base, static_cast<int>(n + 1)), replace_all);
            if (answer == ReplaceAnswer::kSkip) {
                continue;
            }
            if (answer == ReplaceAnswer::kCancel) {
                outcome.end = ToolEnd::kCancelled;
                return outcome;
            }
            replace = true;
        }
        // The last part takes only what remains: in the example above, part 2 is 200,000 - 168,656
        // = 31,344 bytes.
        part.resize(static_cast<std::size_t>(std::min(request.part_size, size - start)));
        for (std::size_t done = 0; done < part.size();) {
            // The bytes done are counted across the whole source, not within this part. A true
            // return abandons the run, and the parts staged so far go with staged.
            if (request.progress && request.progress(start + done, size)) {
                outcome.end = ToolEnd::kCancelled;
                return outcome;
            }
            const std::size_t want = std::min(kCopyBuffer, part.size() - done);
            const std::size_t got =
                source.read_at(start + done, std::span(part.data() + done, want));
            if (got != want) {
                outcome.end = ToolEnd::kFailed;
                outcome.error = EIO;
                outcome.failed = target;
                return outcome;
            }
            done += got;
        }
        if (!replace) {
            fresh.push_back(target);
        }
        // The part now waits beside its target under a temporary name; nothing has taken the
        // target's name yet.
        if (staged.stage(target, part, replace) != 0) {
            outcome.end = ToolEnd::kFailed;
            outcome.error = staged.error();
            outcome.failed = target;
            return outcome;
        }
        ++outcome.count;
    }
    if (staged.commit() != 0) {
        // The parts renamed before the failure go again: no half set stays.
        for (const std::string& target : fresh) {
            ::unlink(target.c_str());
        }
        outcome.end = ToolEnd::kFailed;
        outcome.error = staged.error();
        // count goes back to 0, so a failed run reports no parts written.
        outcome.count = 0;
    }
    return outcome;
}

// Strips a trailing dot followed by exactly three digits: "GAME.001" gives "GAME". "GAME.TXT",
// "A.1234" and ".001" (dot at position 0) get ".all" appended instead.
std::string combined_name(const std::string& first) {
    const std::size_t dot = first.find_last_of('.');
    if (dot != std::string::npos && dot > 0 && first.size() - dot == 4 &&
        std::all_of(first.begin() + static_cast<long>(dot) + 1, first.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
        return first.substr(0, dot);
    }
    return first + ".all";
}

ToolOutcome combine_files(std::span<formats::ImageIo* const> sources, const std::string& target,
                          std::span<const std::string> source_paths, formats::Prompter& prompter,
                          const ToolProgress& progress) {
    ToolOutcome outcome;
    // The string comparison catches a target spelled like a source even before it exists.
    // same_file catches another path to the same file.
    for (const std::string& s : source_paths) {
        if (s == target || same_file(s, target)) {
            prompter.message("", {"\xF7"
                                  "CThe combined file can't be one of its parts."});
            outcome.end = ToolEnd::kRefused;
            return outcome;
        }
    }
    // The sum of all source sizes is the total that the progress callback receives.
    std::uint64_t total = 0;
    for (formats::ImageIo* io : sources) {
        total += io->size();
    }
    ToolOutput out;
    bool replace_all = false;
    // A skipped name ends the run as cancelled, since combine has only this one output.
    switch (out.open(target, prompter, source_paths, replace_all)) {
        case OutputStart::kOpen:
            break;
        case OutputStart::kSkipped:
        case OutputStart::kCancelled:
            outcome.end = ToolEnd::kCancelled;
            return outcome;
        case OutputStart::kRefused:
            outcome.end = ToolEnd::kRefused;
            return outcome;
        case OutputStart::kFailed:
            outcome.end = ToolEnd::kFailed;
            outcome.error = out.error();
            outcome.failed = target;
            return outcome;
    }
    std::vector<std::uint8_t> buffer(kCopyBuffer);
    std::uint64_t done_total = 0;
    for (formats::ImageIo* io : sources) {
        const std::uint64_t size = io->size();
        // Chunks never cross a source boundary. A source of 0 bytes adds nothing but is still
        // counted.
        for (std::uint64_t at = 0; at < size;) {
            if (progress && progress(done_total, total)) {
                outcome.end = ToolEnd::kCancelled;
                return outcome;
            }
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - at));
            const std::size_t got = io->read_at(at, std::span(buffer.data(), want));
            // A short read reports EIO; a failed write reports the output's own errno.
            if (got != want || out.write(std::span(buffer.data(), got)) != 0) {
                outcome.end = ToolEnd::kFailed;
                outcome.error = got != want ? EIO : out.error();
                outcome.failed = target;
                return outcome;
            }
            at += got;
            done_total += got;
        }
        // count holds the sources copied in full, and is reset to 0 if the final rename fails.
        ++outcome.count;
    }
    if (out.commit() != 0) {
        outcome.end = ToolEnd::kFailed;
        outcome.error = out.error();
        outcome.failed = target;
        outcome.count = 0;
    }
    return outcome;
}

}  // namespace vellum::ops
