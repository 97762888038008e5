/*
 * Decides whether a host-panel F11 selection is converted here or returned to the normal convert
 * path. shortcut_kind classifies each path, first by its base name's ZipCode or Sixpack prefix and
 * only then by detecting a D64/X64 image. convert_entry applies it to every selected name and
 * gives up at the first that fits no kind. It then asks one question, whose check box is written
 * back to selection.auto_convert_names. After that, a lone D64 or Sixpack goes to the GCR choice
 * first, and the rest run through a loop that converts each set once and stops at a cancel.
 */
#include "ops/convert_entry.h"

#include <set>

#include "files/names.h"
#include "formats/container_type.h"
#include "formats/image_file.h"
#include "ops/gcr_convert.h"
#include "ops/zip_convert.h"

namespace vellum::ops {

namespace {

using formats::kMarkup;

// Builds a markup line: kMarkup, the code letter, then the text, so mark('C', "x") is three
// characters longer than nothing plus "x".
std::string mark(char code, const std::string& text) {
    return std::string(1, kMarkup) + code + text;
}

// A ZipCode part name is a digit 1 to 5, then '!', then anything but a second '!'. So "1!game"
// matches and "1!!game" does not; the latter is a Sixpack name instead.
bool is_zip_part_name(const std::string& base) {
    return base.size() >= 3 && base[0] >= '1' && base[0] <= '5' && base[1] == '!' && base[2] != '!';
}

bool is_sixpack_name(const std::string& base) {
    return base.size() >= 3 && base[0] >= '1' && base[0] <= '6' && base[1] == '!' && base[2] == '!';
}

}  // namespace

// Name checks come before detection, so a file named like a set part is classified without opening
// it. Only a D64 or X64 detected with no error counts as an image.
ShortcutKind shortcut_kind(ConvertContext& context, const std::string& path) {
    const std::string base = files::base_name(path);
    if (is_sixpack_name(base)) {
        return ShortcutKind::kSixpack;
    }
    if (is_zip_part_name(base)) {
        return ShortcutKind::kZipSet;
    }
    const formats::Detection d = formats::detect_container(context.files, path.c_str());
    if (d.error == formats::DetectError::kNone &&
        (d.type() == formats::kContainerD64 || d.type() == formats::kContainerX64)) {
        return ShortcutKind::kImage;
    }
    return ShortcutKind::kNone;
}

EntryResult convert_entry(ConvertContext& context, ConvertSelection& selection,
                          const std::string& dest_dir) {
    formats::Prompter& prompter = context.prompter;
    // With nothing selected, the command ends without asking anything.
    if (selection.names.empty()) {
        return EntryResult::kHandled;
    }
    // A lone G64/F64 under the cursor skips the question entirely. Its detection error is not
    // looked at here.
    if (selection.single_untagged) {
        const std::string path = join_dir(selection.source_dir, selection.names[0]);
        const formats::Detection d = formats::detect_container(context.files, path.c_str());
        if (d.type() == formats::kContainerG64 || d.type() == formats::kContainerF64) {
            convert_gcr(context, path, dest_dir);
            return EntryResult::kHandled;
        }
    }
    std::vector<ShortcutKind> kinds;
    for (const std::string& name : selection.names) {
        // One unfit name sends the whole selection to the normal path, before any question is
        // shown.
        const ShortcutKind kind = shortcut_kind(context, join_dir(selection.source_dir, name));
        if (kind == ShortcutKind::kNone) {
            return EntryResult::kNotHandled;
        }
        kinds.push_back(kind);
    }
    formats::QuestionRequest question;
    question.title = " Convert ZipCode/D64 ";
    if (selection.names.size() == 1) {
        question.lines.push_back(mark('C', selection.names[0]));
    } else {
        question.lines.push_back(
            mark('C', mark('B', std::to_string(selection.names.size()) + " files" +
                                    std::string(1, kMarkup) + "B selected.")));
    }
    question.lines.push_back("");
    question.lines.push_back(mark('C', "Do you want to convert the items to"));
    question.lines.push_back("the appropriate counterparts?");
    question.lines.push_back("(Press " + mark('B', "NO") + std::string(1, kMarkup) +
                             "B for main CONVERT window)");
    question.check_label = "Auto-convert filenames";
    question.check_value = selection.auto_convert_names;
    const formats::QuestionAnswer answer = prompter.ask_question(question);
    // The box is copied back before the answer is examined, so the user's change survives even a
    // cancel or a No.
    selection.auto_convert_names = question.check_value;
    if (answer == formats::QuestionAnswer::kCancel) {
        return EntryResult::kHandled;
    }
    if (answer == formats::QuestionAnswer::kNo) {
        return EntryResult::kNotHandled;
    }
    // With auto-convert off, the ZipCode converters ask for each name.
    const bool ask = !selection.auto_convert_names;
    // One D64 or one Sixpack has more than one counterpart: the GCR choice
    // picks it (a D64's ZipCode parts among them). A D64 the GCR conversion
    // refuses has only its ZipCode parts.
    if (selection.names.size() == 1 && kinds[0] != ShortcutKind::kZipSet) {
        const std::string path = join_dir(selection.source_dir, selection.names[0]);
        const bool gcr_d64 = kinds[0] == ShortcutKind::kImage &&
                             gcr_takes_d64(formats::detect_container(context.files, path.c_str()));
        if (kinds[0] == ShortcutKind::kSixpack || gcr_d64) {
            if (convert_gcr(context, path, dest_dir, GcrEntry::kShortcut) !=
                GcrConvertResult::kZipCodeChosen) {
                return EntryResult::kHandled;
            }
        }
    }
    std::set<std::string> sets_done;
    for (std::size_t i = 0; i < selection.names.size(); ++i) {
        const std::string& name = selection.names[i];
        const std::string path = join_dir(selection.source_dir, name);
        int result = 0;
        switch (kinds[i]) {
            case ShortcutKind::kZipSet:
            case ShortcutKind::kSixpack: {
                // Several parts of one set make one conversion.
                const std::string stem = name.substr(kinds[i] == ShortcutKind::kZipSet ? 2 : 3);
                if (!sets_done.insert(stem + (kinds[i] == ShortcutKind::kZipSet ? "/z" : "/6"))
                         .second) {
                    continue;
                }
                if (kinds[i] == ShortcutKind::kZipSet) {
                    result = zipcode_to_disk_image(context, path, dest_dir, ask);
                } else {
                    const GcrConvertResult r = sixpack_to_d64(context, path, dest_dir);
                    // Only a Sixpack cancel stops the loop; its other outcomes count as going on.
                    result = r == GcrConvertResult::kCancelled ? kConvertCancelled : 0;
                }
                break;
            }
            case ShortcutKind::kImage: {
                const formats::Detection d = formats::detect_container(context.files, path.c_str());
                if (d.has(formats::kDetectNonStandardSize)) {
                    // The non-standard-size warning is informational only: the conversion still
                    // runs after it.
                    prompter.message(
                        "", {mark('C', "This D/X64 image might not be valid as it's file size"),
                             "is non-standard. Converting it to a ZipCode could",
                             "result in the creation of a useless file.",
                             mark('B', "Proceed with caution.") + std::string(1, kMarkup) + "B"});
                }
                // The forty-track flag is passed only for D64s; an X64 always goes in as false.
                const bool forty =
                    d.type() == formats::kContainerD64 && d.has(formats::kDetectFortyTracks);
                result = disk_image_to_zipcode(context, path, dest_dir, ask, forty);
                break;
            }
            case ShortcutKind::kNone:
                break;
        }
        // A cancel stops the remaining files, but the result is still kHandled, so no normal
        // convert follows.
        if (result == kConvertCancelled) {
            break;
        }
    }
    return EntryResult::kHandled;
}

}  // namespace vellum::ops
