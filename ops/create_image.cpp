/*
 * Creates an empty image file in a directory that must exist, using the Prompter for every message
 * and question. `create_image` checks the directory, then settles an existing name in one of three
 * ways: overwriting it, drawing a unique name with the injected `RandomSource`, or asking the
 * user. It then builds the image bytes, reserves their full size, writes only the 4 KiB pieces
 * that are not zero, and commits. Every outcome is returned in `CreateResult` as a
 * `last_image_error` code plus an errno. `WorkBox` closes the work box on each return once it has
 * been opened.
 */
#include "ops/create_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "files/names.h"
#include "files/safe_write.h"
#include "platform/cp437.h"

namespace vellum::ops {

namespace {

struct PathParts {
    std::string directory;  // with its trailing '/', or empty
    std::string base;       // without the extension
    std::string extension;  // with its dot, or empty
};

// Splits at the last '/' and then at the last dot of the name. "dir/game.d64" gives "dir/", "game"
// and ".d64". "a.b.c" gives base "a.b" with ".c". A name starting with its only dot, such as
// ".d64", is all base.
PathParts split_path(std::string_view path) {
    PathParts p;
    const std::size_t slash = path.rfind('/');
    const std::size_t name_at = slash == std::string_view::npos ? 0 : slash + 1;
    p.directory = std::string(path.substr(0, name_at));
    const std::string_view name = path.substr(name_at);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        p.base = std::string(name);
    } else {
        p.base = std::string(name.substr(0, dot));
        p.extension = std::string(name.substr(dot));
    }
    return p;
}

// Uses lstat, so a symbolic link counts as taken even when it points at nothing.
bool name_taken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string creating_text(NewImageKind kind, const CreateOptions& options) {
    std::string text =
        "\xF7"
        "CCreating " +
        files::upper(formats::new_image_extension(kind)) + " file...";
    // Only D64 shows its track count: forty tracks with error bytes read " (40/E)".
    if (kind == NewImageKind::kD64) {
        text += std::string(" (") + (options.forty_tracks ? "40" : "35") +
                (options.error_bytes ? "/E" : "") + ")";
    }
    return text;
}

// Closes the work box however the creation ends.
struct WorkBox {
    formats::Prompter& prompter;
    bool open = false;
    // Runs on every return after `begin_work`, including the failures, so the box never stays
    // open.
    ~WorkBox() {
        if (open) {
            prompter.end_work();
        }
    }
};

// The reserved file reads as zeros: only the pieces holding other bytes are
// written, so a new disk costs its system sectors, not its size.
int write_nonzero(files::NewFileWrite& out, const std::vector<std::uint8_t>& bytes) {
    // Zero pieces are skipped, and neighbouring pieces that are not zero are merged into one
    // write.
    constexpr std::size_t kPiece = 4096;
    std::size_t run_start = 0;
    std::size_t run_end = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::size_t end = std::min(at + kPiece, bytes.size());
        const bool zero = std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                      bytes.begin() + static_cast<std::ptrdiff_t>(end),
                                      [](std::uint8_t b) { return b == 0; });
        if (!zero) {
            // When `run_end` differs from `at`, the piece before was zero, so a new run starts. If
            // pieces 0 and 1 hold data, piece 2 is zero and piece 3 holds data, the writes cover
            // [0, 8192) and then from 12288 onwards.
            if (run_end != at) {
                run_start = at;
            }
            run_end = end;
            continue;
        }
        // A zero piece closes the open run, which is written at once; the first failing write ends
        // the function with its error.
        if (run_end > run_start) {
            if (const int error =
                    out.write_at(run_start, bytes.data() + run_start, run_end - run_start);
                error != 0) {
                return error;
            }
        }
        run_start = run_end = 0;
    }
    // A run that reaches the end of the buffer is still open after the loop and is written here.
    if (run_end > run_start) {
        return out.write_at(run_start, bytes.data() + run_start, run_end - run_start);
    }
    return 0;
}

}  // namespace

RandomSource default_random() {
    // The engine is seeded once and shared by every copy of the returned function.
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](std::uint32_t bound) {
        // A bound of 0 returns 0, because a distribution over [0, -1] cannot be built.
        return bound == 0 ? 0u
                          : std::uniform_int_distribution<std::uint32_t>(0, bound - 1)(*engine);
    };
}

std::array<std::uint8_t, 2> random_disk_id(const RandomSource& random) {
    std::array<std::uint8_t, 2> id{};
    for (auto& c : id) {
        // A draw in [0, 500) below 250 picks a letter, so letters and digits are equally likely.
        if (random(500) < 250) {
            c = static_cast<std::uint8_t>('A' + random(26));
        } else {
            c = static_cast<std::uint8_t>('0' + random(10));
        }
    }
    return id;
}

std::string make_unique_name(std::string_view base, const RandomSource& random) {
    static constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Five characters of the base plus three of 36 characters give 36^3 = 46656 endings:
    // "MYDISKNAME" becomes "MYDIS" followed by three random characters.
    std::string name(base.substr(0, std::min<std::size_t>(base.size(), 5)));
    for (int i = 0; i < 3; ++i) {
        name += kCharacters[random(static_cast<std::uint32_t>(kCharacters.size()))];
    }
    return name;
}

std::string with_image_extension(std::string_view name, NewImageKind kind) {
    const PathParts parts = split_path(name);
    // A name that already has an extension, or one like ".d64" with an empty base, is returned
    // unchanged. "game" gets a dot and the kind's extension.
    if (!parts.extension.empty() || parts.base.empty()) {
        return std::string(name);
    }
    return std::string(name) + "." + std::string(formats::new_image_extension(kind));
}

CreateResult create_image(const std::string& path, NewImageKind kind, const CreateOptions& options,
                          formats::Prompter& prompter, const RandomSource& random) {
    CreateResult result;
    result.path = path;
    formats::NewImageSettings settings;
    settings.kind = kind;
    // An identifier is always drawn, and a given one replaces it only when it is exactly two
    // characters long; any other length keeps the drawn one.
    settings.id = random_disk_id(random);
    if (options.id.size() == 2) {
        settings.id = {static_cast<std::uint8_t>(options.id[0]),
                       static_cast<std::uint8_t>(options.id[1])};
    }
    PathParts parts = split_path(path);
    // A bare file name is checked against the current directory.
    const std::string directory = parts.directory.empty() ? "." : parts.directory;
    struct stat dir_stat {};
    if (::stat(directory.c_str(), &dir_stat) != 0 || !S_ISDIR(dir_stat.st_mode)) {
        result.last_image_error = kCreateFailed;
        // A path that exists but is not a directory can leave errno at zero, and then ENOTDIR is
        // reported.
        result.error_number = errno != 0 ? errno : ENOTDIR;
        return result;
    }
    if (files::write_protect_test(directory)) {
        prompter.message(" Warning ", {"Can't create C64 image.", " Disk is write protected."});
        result.last_image_error = kCreateFailed;
        result.error_number = EACCES;
        return result;
    }
    bool replace = false;
    if (name_taken(path)) {
        if (options.overwrite) {
            replace = true;
        } else if (options.unique_names) {
            // Tries a bounded number of names; the random part has 46656 of them.
            std::string candidate;
            // The loop stops at the first free name. After 1000 tries the last candidate is
            // checked again, and if it is still taken the result is EEXIST.
            for (int attempt = 0; attempt < 1000; ++attempt) {
                candidate =
                    parts.directory + make_unique_name(parts.base, random) + parts.extension;
                if (!name_taken(candidate)) {
                    break;
                }
            }
            if (name_taken(candidate)) {
                result.last_image_error = kCreateFailed;
                result.error_number = EEXIST;
                return result;
            }
            result.path = candidate;
            result.unique_name = true;
            // The split is redone so that the disk name below comes from the new base.
            parts = split_path(candidate);
        } else {
            // Yes and All both replace. No and Cancel return distinct codes (1 and 10) without
            // touching the file.
            switch (prompter.ask_file_exists(path)) {
                case formats::OverwriteAnswer::kYes:
                case formats::OverwriteAnswer::kAll:
                    replace = true;
                    break;
                case formats::OverwriteAnswer::kNo:
                    result.last_image_error = kCreateDeclined;
                    return result;
                case formats::OverwriteAnswer::kCancel:
                    result.last_image_error = kCreateCancelled;
                    return result;
            }
        }
    }
    // A given disk name is cut to the label size; otherwise the name is built from the base after
    // its conversion to CP437.
    settings.disk_name = options.disk_name_given
                             ? options.disk_name.substr(0, formats::disk_label::kNameSize)
                             : formats::disk_name_from_base(platform::utf8_to_cp437(parts.base));
    settings.forty_tracks = options.forty_tracks;
    settings.extended_dos = options.extended_dos;
    settings.error_bytes = options.error_bytes;
    settings.fill_pattern = options.fill_pattern;
    settings.t64_slots = options.t64_slots;
    settings.lnx_blocks = options.lnx_blocks;

    WorkBox box{prompter};
    prompter.begin_work(" Creating Image File ", {creating_text(kind, options)});
    box.open = true;
    // Records the failure and returns a copy of the result.
    const auto fail = [&](int error) {
        result.last_image_error = kCreateFailed;
        result.error_number = error;
        return result;
    };
    // A file that cannot be opened returns its error without a message.
    files::NewFileWrite out(result.path);
    if (!out.ok()) {
        return fail(out.last_error());
    }
    const std::vector<std::uint8_t> bytes = formats::build_new_image(settings);
    // The full size is reserved before writing, so `write_nonzero` can leave zero stretches
    // unwritten. A failure here or in the writes shows the error text from strerror.
    if (const int error = out.reserve(bytes.size()); error != 0) {
        prompter.message("", {"\xF7"
                              "CCan't create complete ." +
                                  files::upper(formats::new_image_extension(kind)) + " file!",
                              std::strerror(error)});
        return fail(error);
    }
    if (const int error = write_nonzero(out, bytes); error != 0) {
        prompter.message("", {"\xF7"
                              "CCan't create complete ." +
                                  files::upper(formats::new_image_extension(kind)) + " file!",
                              std::strerror(error)});
        return fail(error);
    }
    // `replace` is true only when overwriting was chosen or allowed, and then commit may replace
    // the existing file.
    if (const int error = out.commit(replace); error != 0) {
        return fail(error);
    }
    return result;
}

}  // namespace vellum::ops
