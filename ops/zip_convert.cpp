/*
 * Converts between a ZipCode part set and a D64 or X64 disk image, with every question, message
 * and progress bar going through the context's Prompter. Each direction first settles a
 * destination name in a loop that can re-ask after a refusal. It then checks that name against the
 * source and against existing files, and does the conversion in memory through the formats layer.
 * Output goes through StagedFiles: everything is staged first and committed once, so a staging
 * failure returns before commit is called. Errors from the formats layer become prompter messages
 * through show_zip_error and are returned to the caller as their number.
 */
#include "ops/zip_convert.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "files/names.h"
#include "files/whole_file.h"
#include "formats/cbm_layout.h"
#include "formats/image_file.h"
#include "formats/zipcode.h"
#include "ops/staged_files.h"

namespace vellum::ops {

namespace {

using formats::kMarkup;

// Puts the markup character and 'C' before the text; every headline this file passes to the
// prompter is built with it.
std::string centred(const std::string& text) {
    return std::string(1, kMarkup) + "C" + text;
}

// The source is read whole, however long: the table's lengths are 32-bit.
constexpr std::uint64_t kWholeSource = UINT32_MAX;

// A name typed without a directory lands in the destination directory.
std::string in_dest(const std::string& dest_dir, const std::string& name) {
    return name.find('/') == std::string::npos ? join_dir(dest_dir, name) : name;
}

// Replaces the extension and keeps the directory: dir is the text before the base name, so for
// "out/1!game.x64" it is "out/", and the result is dir, then without_extension of the base, then
// ext.
std::string with_extension(const std::string& path, const std::string& ext) {
    const std::string base = files::base_name(path);
    const std::string dir = path.substr(0, path.size() - base.size());
    return dir + without_extension(base) + ext;
}

// Compares with same_file rather than by string, so the caller can refuse a destination that is
// one of its own inputs; parts not marked present are skipped.
bool is_source_part(const formats::ZipParts& parts, const std::string& path) {
    for (int i = 0; i < formats::zip_part::kParts; ++i) {
        if (parts.present[static_cast<std::size_t>(i)] &&
            same_file(parts.paths[static_cast<std::size_t>(i)], path)) {
            return true;
        }
    }
    return false;
}

// Track and sector errors get two lines: the offset in the faulty part with its file name, then
// the error text with r.value. Every other error shows only its text.
void show_zip_error(formats::Prompter& prompter, const formats::ZipToImageResult& r,
                    const formats::ZipParts& parts) {
    using namespace formats::zip_convert_error;
    const std::string text = formats::zipcode_convert_error_text(r.error);
    if (r.error == kTrack || r.error == kSector || r.error == kSectorTwice) {
        char first[160];
        // The offset prints as two hex bytes, high then low: r.at 0x1A2B gives "$1A2B"; r.part
        // picks the part whose base name is shown.
        std::snprintf(first, sizeof first,
                      "Error @offset $%2.2X%2.2X, file \"%s\":", (r.at >> 8) & 0xFF, r.at & 0xFF,
                      files::base_name(parts.paths[static_cast<std::size_t>(r.part)]).c_str());
        char second[96];
        std::snprintf(second, sizeof second, "%s (%d)", text.c_str(), r.value);
        // The second line is wrapped between a markup 'B' pair on each side.
        prompter.message("", {centred(first), std::string(1, kMarkup) + "B" + second +
                                                  std::string(1, kMarkup) + "B"});
        return;
    }
    prompter.message("", {centred(text)});
}

}  // namespace

int zipcode_to_disk_image(ConvertContext& context, const std::string& part_path,
                          const std::string& dest_dir, bool ask) {
    formats::Prompter& prompter = context.prompter;
    formats::ZipParts parts;
    // A result of 2 is reported as missing parts and any other non-zero result as unreadable; both
    // return before any question is asked.
    const int loaded = formats::load_zipcode_parts(context.files, part_path, parts);
    if (loaded != 0) {
        formats::ZipToImageResult r;
        r.error = loaded == 2 ? formats::zip_convert_error::kPartsMissing
                              : formats::zip_convert_error::kUnreadable;
        show_zip_error(prompter, r, parts);
        return r.error;
    }
    // The default drops the first two characters of the part's base name, so "1!game" gives
    // "game.D64" in dest_dir.
    const std::string set_name = files::base_name(part_path).substr(2);
    std::string dest = join_dir(dest_dir, set_name + ".D64");
    bool x64 = false;
    bool replace = false;
    std::string rejected;
    // Without ask the loop runs once and any conflict returns. With ask, a refused destination
    // goes back to the name window with the last answer filled in.
    while (true) {
        if (ask) {
            formats::NameRequest request;
            request.title = " Convert ZipCode to D64 ";
            request.lines = {"Convert ZipCode " + files::base_name(part_path) + " to..."};
            request.name = dest;
            request.host_name = true;
            request.check_label = "Create X64 file";
            request.check_value = x64;
            const formats::NameAnswer answer = prompter.ask_name(request);
            // The same name again after a refusal: stop rather than ask forever.
            if (answer.cancelled || answer.name.empty() ||
                (answer.name == rejected && answer.check_value == x64)) {
                return kConvertCancelled;
            }
            // rejected holds every answer, but it only matters when the loop comes round again
            // after a refusal.
            rejected = answer.name;
            x64 = answer.check_value;
            // The extension follows the check box, not what was typed: "disk.prg" with X64 ticked
            // becomes "disk.x64".
            dest = with_extension(in_dest(dest_dir, answer.name), x64 ? ".x64" : ".d64");
            // A 40-track set cannot become X64, so the choice is reset to D64 with a message, and
            // the check box starts unticked if the window shows again.
            if (x64 && parts.tracks == 40) {
                prompter.message("", {centred("Can't use X64 format. D64 will be used instead."),
                                      "This Zipcode is a 40 track extended D64."});
                x64 = false;
                dest = with_extension(dest, ".d64");
            }
        }
        // The image must not overwrite a part it is built from. Without ask there is no other name
        // to try, so this fails with kCreate.
        if (is_source_part(parts, dest)) {
            prompter.message(
                "", {centred("The destination is the source file."), files::base_name(dest)});
            if (!ask) {
                return formats::zip_convert_error::kCreate;
            }
            continue;
        }
        // Yes or All sets replace for staging. No re-asks the name only when asking is on;
        // otherwise it cancels.
        if (path_exists(dest)) {
            const formats::OverwriteAnswer answer =
                prompter.ask_file_exists(files::base_name(dest));
            if (answer == formats::OverwriteAnswer::kCancel) {
                return kConvertCancelled;
            }
            if (answer == formats::OverwriteAnswer::kNo) {
                if (!ask) {
                    return kConvertCancelled;
                }
                continue;
            }
            replace = true;
        }
        break;
    }
    const std::string to_image_text = centred("Re-creating D64 from ZipCode parts");
    // The bar runs over parts.tracks steps: the conversion reports each track through one callback
    // and polls for a cancel through the other.
    prompter.progress(" Convert ZipCode to D64 ", to_image_text, 0, parts.tracks);
    std::vector<std::uint8_t> image;
    const formats::ZipToImageResult r = formats::zipcode_set_to_image(
        parts, x64, image, [&] { return prompter.cancel_requested(); },
        [&](int track) {
            prompter.progress(" Convert ZipCode to D64 ", to_image_text, track, parts.tracks);
        });
    // A final call with done equal to total; BoxPrompter closes its bar on that, before any
    // message box appears.
    prompter.progress(" Convert ZipCode to D64 ", to_image_text, parts.tracks, parts.tracks);
    // An error value of 0xFF from the conversion is taken as the user's cancel rather than shown
    // as an error.
    if (r.error == 0xFF) {
        return kConvertCancelled;
    }
    if (r.error != 0) {
        show_zip_error(prompter, r, parts);
        return r.error;
    }
    // A staging failure is reported as kCreate and a commit failure as kWrite.
    StagedFiles staged;
    if (staged.stage(dest, image, replace) != 0) {
        formats::ZipToImageResult failed;
        failed.error = formats::zip_convert_error::kCreate;
        show_zip_error(prompter, failed, parts);
        return failed.error;
    }
    if (staged.commit() != 0) {
        formats::ZipToImageResult failed;
        failed.error = formats::zip_convert_error::kWrite;
        show_zip_error(prompter, failed, parts);
        return failed.error;
    }
    // Missing sectors do not fail the conversion: the image is already written and only a warning
    // follows.
    if (r.missing_sectors) {
        prompter.message("", {centred("Some sectors were not encountered with the ZipCode files."),
                              "This may result in a faulty D64 file"});
    }
    return 0;
}

int disk_image_to_zipcode(ConvertContext& context, const std::string& source_path,
                          const std::string& dest_dir, bool ask, bool forty) {
    formats::Prompter& prompter = context.prompter;
    // The default name is "1!" plus the source's base name without its extension; part_count is
    // every part for 40 tracks and fewer for 35.
    std::string dest = join_dir(dest_dir, "1!" + without_extension(files::base_name(source_path)));
    const int part_count = forty ? formats::zip_part::kParts : formats::zip_part::kPartsOf35Tracks;
    std::vector<std::string> targets;
    std::vector<bool> replace;
    std::string rejected;
    // Each pass settles a name and then checks every part's target; a No to any overwrite question
    // sets again and returns to the name window.
    while (true) {
        if (ask) {
            formats::NameRequest request;
            request.title = " Convert D64 to ZipCode ";
            request.lines = {"Convert " + files::base_name(source_path) + " to..."};
            request.name = dest;
            request.host_name = true;
            const formats::NameAnswer answer = prompter.ask_name(request);
            // The same name as the last pass would meet the same conflict, so it cancels instead
            // of looping.
            if (answer.cancelled || answer.name.empty() || answer.name == rejected) {
                return kConvertCancelled;
            }
            rejected = answer.name;
            dest = in_dest(dest_dir, answer.name);
        }
        const std::string base = files::base_name(dest);
        // The base must begin with a digit and '!': "1!game" passes, while "game" and "x!game" do
        // not.
        if (base.size() < 2 || base[0] < '0' || base[0] > '9' || base[1] != '!') {
            prompter.message("", {centred("The filename must be in '#!xxxxxx' zipcode format!")});
            if (!ask) {
                return 1;
            }
            continue;
        }
        // targets and replace are rebuilt on each pass so their entries match the parts of the
        // current name.
        targets.clear();
        replace.clear();
        bool ask_each = true;
        bool again = false;
        for (int p = 0; p < part_count && !again; ++p) {
            // Part p goes to the sibling numbered '1' + p: part 0 to '1', part 3 to '4'.
            const std::string target =
                formats::zipcode_sibling_path(dest, static_cast<char>('1' + p));
            targets.push_back(target);
            replace.push_back(false);
            // A part landing on the source image stops the whole conversion, even when asking is
            // on.
            if (same_file(target, source_path)) {
                prompter.message(
                    "", {centred("The destination is the source file."), files::base_name(target)});
                return 1;
            }
            if (!path_exists(target)) {
                continue;
            }
            // After an All answer, each later existing part is marked for replacing without a
            // question.
            if (!ask_each) {
                replace.back() = true;
                continue;
            }
            switch (prompter.ask_file_exists(files::base_name(target))) {
                case formats::OverwriteAnswer::kCancel:
                    return kConvertCancelled;
                case formats::OverwriteAnswer::kNo:
                    if (!ask) {
                        return kConvertCancelled;
                    }
                    again = true;
                    break;
                case formats::OverwriteAnswer::kAll:
                    ask_each = false;
                    replace.back() = true;
                    break;
                case formats::OverwriteAnswer::kYes:
                    replace.back() = true;
                    break;
            }
        }
        if (!again) {
            break;
        }
    }
    std::vector<std::uint8_t> source;
    // A read failure is reported with the source path and returns 1.
    if (!files::read_file_start(context.files, source_path, kWholeSource, source)) {
        file_message(prompter, "Can't open the source file...", source_path);
        return 1;
    }
    // An X64 source, recognised by its extension alone, is read from a 64-byte header offset; any
    // other source is read from offset 0.
    const std::size_t header = upper_extension(source_path) == "X64" ? 64 : 0;
    const std::string split_text = centred("Splitting D64 into ZipCode parts");
    const int tracks = forty ? 40 : 35;
    prompter.progress(" Convert D64 to ZipCode ", split_text, 0, tracks);
    std::vector<std::vector<std::uint8_t>> parts;
    bool cancelled = false;
    // The callback cannot stop the split: it only records an Esc, and the split runs to its end
    // before the flag is checked.
    const int encoded =
        formats::image_to_zipcode_parts(source, header, forty ? 40 : 35, parts, [&](int track) {
            prompter.progress(" Convert D64 to ZipCode ", split_text, track, tracks);
            cancelled = cancelled || prompter.cancel_requested();
        });
    prompter.progress(" Convert D64 to ZipCode ", split_text, tracks, tracks);
    // A split error is reported before a cancel is honoured; in both cases nothing has been staged
    // yet.
    if (encoded != 0) {
        file_message(prompter, "An error occurred reading the source file...", source_path);
        return 1;
    }
    if (cancelled) {
        return kConvertCancelled;
    }
    StagedFiles staged;
    // Parts are paired with targets by index, so the split must yield no more parts than the
    // part_count names made above. All of them are staged before the single commit.
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (staged.stage(targets[p], parts[p], replace[p]) != 0) {
            file_message(prompter, "Can't open the destination file...", targets[p]);
            return 1;
        }
    }
    if (staged.commit() != 0) {
        // A commit failure is reported against the first target, whichever part failed.
        file_message(prompter, "Can't write sector to destination file...", targets[0]);
        return 1;
    }
    return 0;
}

}  // namespace vellum::ops
