/*
 * Converts between the GCR-level disk formats D64, F64 with its D64, G64 and the six-part ZipCode
 * Sixpack. run_gcr drives one conversion. Detection and check_source settle the source kind and
 * its offers, then a choice list and a name question settle the destination and which existing
 * files may be replaced. read_source then brings the source into a formats::GcrDisk, and the
 * writer's output is staged and committed in one step. convert_gcr is the interactive entry, while
 * sixpack_to_d64 takes the same path with the choice and name fixed and no questions asked. The
 * ZipCode choice is returned to the caller rather than carried out.
 */
#include "ops/gcr_convert.h"

#include <array>
#include <vector>

#include "files/names.h"
#include "files/whole_file.h"
#include "formats/cbm_layout.h"
#include "formats/container_type.h"
#include "formats/gcr.h"
#include "formats/image_file.h"
#include "ops/staged_files.h"

namespace vellum::ops {

namespace {

using formats::kMarkup;

std::string centred(const std::string& text) {
    // Prefixes the markup character and "C"; say applies it to a message's first line.
    return std::string(1, kMarkup) + "C" + text;
}

void say(formats::Prompter& prompter, std::vector<std::string> lines) {
    // lines must not be empty, since the first line is replaced without a check.
    lines[0] = centred(lines[0]);
    prompter.message("", lines);
}

// A source is read whole up to this; no disk image comes near it.
constexpr std::uint64_t kMaxSource = 64u << 20;

// Kind is the source format and Dest the offered target; kZipCode is offered only to a D64 on the
// shortcut entry and is never written here.
enum class Kind { kD64, kF64, kG64, kSixpack };
enum class Dest { kG64, kSixpack, kD64, kZipCode };

// offers gives the menu order, and tracks is 35 or 40 for a D64 and always 35 for an F64.
struct Source {
    Kind kind = Kind::kD64;
    std::string dialog_name;
    std::vector<Dest> offers;
    std::string d64_path;  // F64: the D64 beside it
    int tracks = 35;
};

std::string sibling_with_extension(const std::string& path, const std::string& ext) {
    // Keeps path's directory part and swaps the base name's extension for ext.
    const std::string base = files::base_name(path);
    return path.substr(0, path.size() - base.size()) + without_extension(base) + ext;
}

// The six part names of a Sixpack set named like `path`.
std::array<std::string, formats::sixpack::kParts> sixpack_paths(const std::string& path) {
    // The base name must not be empty: its first character is overwritten with '1' to '6', so
    // "/d/1!!GAME" gives "/d/1!!GAME" up to "/d/6!!GAME".
    std::array<std::string, formats::sixpack::kParts> out;
    const std::size_t at = path.size() - files::base_name(path).size();
    for (int p = 0; p < formats::sixpack::kParts; ++p) {
        out[static_cast<std::size_t>(p)] = path;
        out[static_cast<std::size_t>(p)][at] = static_cast<char>('1' + p);
    }
    return out;
}

// Checks the source; false (message shown) when it cannot be converted.
bool check_source(ConvertContext& context, const std::string& path,
                  const formats::Detection& detection, Source& source) {
    formats::Prompter& prompter = context.prompter;
    // Each case fills kind, dialog name and offers, then validates; unknown types are refused
    // without a message, since run_gcr has filtered them first.
    switch (detection.type()) {
        case formats::kContainerD64: {
            source.kind = Kind::kD64;
            source.dialog_name = "D64";
            source.offers = {Dest::kG64, Dest::kSixpack};
            if (detection.error != formats::DetectError::kNone) {
                say(prompter, {"This is not a valid D64 file."});
                return false;
            }
            // A D64 with error bytes or a non-standard size is refused; 40 tracks are accepted.
            if (!gcr_takes_d64(detection)) {
                say(prompter,
                    {"This D64 image doesn't conform to standards and cannot be converted."});
                return false;
            }
            source.tracks = detection.has(formats::kDetectFortyTracks) ? 40 : 35;
            return true;
        }
        case formats::kContainerF64: {
            source.kind = Kind::kF64;
            source.dialog_name = "F64 & D64";
            source.offers = {Dest::kG64, Dest::kSixpack, Dest::kD64};
            if (detection.error != formats::DetectError::kNone) {
                say(prompter, {"This F64 file is invalid."});
                return false;
            }
            source.d64_path.clear();
            // The upper-case extension is tried first, and the first sibling that exists is used.
            for (const char* ext : {".D64", ".d64"}) {
                const std::string candidate = sibling_with_extension(path, ext);
                if (files::file_exists(context.files, candidate.c_str()) != 0) {
                    source.d64_path = candidate;
                    break;
                }
            }
            if (source.d64_path.empty()) {
                say(prompter, {"There's no D64 file associated with this F64."});
                return false;
            }
            const formats::Detection d64 =
                formats::detect_container(context.files, source.d64_path.c_str());
            if (d64.type() != formats::kContainerD64 || d64.error != formats::DetectError::kNone) {
                say(prompter, {"The D64 file associated with this F64 is not valid."});
                return false;
            }
            // Only a warning: the conversion goes on, reading just the first 35 tracks.
            if (d64.has(formats::kDetectFortyTracks) || d64.has(formats::kDetectErrorBytes) ||
                d64.has(formats::kDetectNonStandardSize)) {
                say(prompter, {"The D64 file associated with this F64 is either a 40-track image,",
                               "has error bytes attached, or is not a standard size. The F64",
                               "convert routine will only convert the first 35 tracks."});
            }
            source.tracks = 35;
            return true;
        }
        case formats::kContainerG64:
            source.kind = Kind::kG64;
            source.dialog_name = "G64";
            source.offers = {Dest::kD64, Dest::kSixpack};
            if (detection.error != formats::DetectError::kNone) {
                say(prompter, {"This G64 file is invalid."});
                return false;
            }
            return true;
        case formats::kContainerSixZip: {
            source.kind = Kind::kSixpack;
            source.dialog_name = "ZipCode Sixpack";
            source.offers = {Dest::kG64, Dest::kD64};
            // All six parts must exist before the detection error is looked at, so a missing part
            // gets its own message.
            for (const std::string& part : sixpack_paths(path)) {
                if (files::file_exists(context.files, part.c_str()) == 0) {
                    say(prompter, {"ZipCode Sixpack needs six file parts to be present, and",
                                   "not all parts exist! Please check and correct this."});
                    return false;
                }
            }
            if (detection.error != formats::DetectError::kNone) {
                say(prompter, {"This ZipCode Sixpack file is invalid."});
                return false;
            }
            return true;
        }
        default:
            return false;
    }
}

std::string offer_text(const Source& source, Dest dest) {
    switch (dest) {
        case Dest::kG64:
            return "G64 GCR disk image  ";
        case Dest::kSixpack:
            return "ZipCode 6-pack (GCR)";
        case Dest::kD64:
            return "D64 with error block";
        case Dest::kZipCode:
            // Padded to the width of the others; a 40-track disk takes a fifth part.
            return source.tracks == 40 ? "ZipCode 5-pack      " : "ZipCode 4-pack      ";
    }
    return {};
}

// A Sixpack destination is named by its first part: a name typed without the
// "N!!" in front gets "1!!".
std::string sixpack_first_part(const std::string& path) {
    const std::string base = files::base_name(path);
    // A name that already starts with a digit 1 to 6 and "!!" and has more after it is kept, so
    // "3!!GAME" stays and sixpack_paths then makes all six parts from it; "GAME" becomes
    // "1!!GAME".
    if (base.size() > 3 && base[0] >= '1' && base[0] <= '6' && base[1] == '!' && base[2] == '!') {
        return path;
    }
    return path.substr(0, path.size() - base.size()) + "1!!" + base;
}

// The source's name as the destination's stem: extension dropped, the
// Sixpack's "N!!" dropped.
std::string stem_of(const Source& source, const std::string& path) {
    std::string base = files::base_name(path);
    // A Sixpack base name loses its first three characters, its part prefix; above three
    // characters the stem is never empty.
    if (source.kind == Kind::kSixpack && base.size() > 3) {
        return base.substr(3);
    }
    return without_extension(base);
}

std::string default_destination(const Source& source, const std::string& path,
                                const std::string& dest_dir, Dest dest) {
    const std::string stem = stem_of(source, path);
    switch (dest) {
        case Dest::kG64:
            return join_dir(dest_dir, stem + ".G64");
        case Dest::kD64:
            return join_dir(dest_dir, stem + ".D64");
        case Dest::kSixpack:
            return join_dir(dest_dir, "1!!" + stem);
        // ZipCode gets no default name, because run_gcr returns before asking for one.
        case Dest::kZipCode:
            break;
    }
    return {};
}

// Reads the source into the sector level.
bool read_source(ConvertContext& context, const std::string& path, const Source& source, Dest dest,
                 formats::GcrDisk& disk) {
    formats::Prompter& prompter = context.prompter;
    std::vector<std::uint8_t> bytes;
    // Starting at kInvalid lets the final check cover the D64 and F64 results with the generic
    // read message; G64 and Sixpack failures return earlier with their own texts.
    formats::GcrStatus status = formats::GcrStatus::kInvalid;
    switch (source.kind) {
        case Kind::kD64:
            if (!files::read_file_start(context.files, path, kMaxSource, bytes)) {
                file_message(prompter, "Can't open the source file...", path);
                return false;
            }
            status = formats::read_d64_level(bytes, source.tracks, disk);
            break;
        case Kind::kF64: {
            std::vector<std::uint8_t> f64;
            if (!files::read_file_start(context.files, source.d64_path, kMaxSource, bytes) ||
                !files::read_file_start(context.files, path, kMaxSource, f64)) {
                file_message(prompter, "Can't open the source file...", path);
                return false;
            }
            // The last flag tells the F64 reader whether the destination is G64.
            status = formats::read_f64_level(bytes, f64, dest == Dest::kG64, disk);
            break;
        }
        case Kind::kG64:
            if (!files::read_file_start(context.files, path, kMaxSource, bytes)) {
                file_message(prompter, "Can't open the source file...", path);
                return false;
            }
            status = formats::read_g64_level(bytes, context.sync_bits, disk);
            if (status != formats::GcrStatus::kOk) {
                say(prompter, {"This G64 file is invalid."});
                return false;
            }
            break;
        case Kind::kSixpack: {
            std::array<std::vector<std::uint8_t>, formats::sixpack::kParts> parts;
            const auto names = sixpack_paths(path);
            for (std::size_t p = 0; p < parts.size(); ++p) {
                // The first unreadable part is the one named in the message.
                if (!files::read_file_start(context.files, names[p], kMaxSource, parts[p])) {
                    file_message(prompter, "Can't open the source file...", names[p]);
                    return false;
                }
            }
            status = formats::read_sixpack_level(parts, disk);
            if (status != formats::GcrStatus::kOk) {
                say(prompter, {"This ZipCode Sixpack file is invalid."});
                return false;
            }
            break;
        }
    }
    if (status != formats::GcrStatus::kOk) {
        file_message(prompter, "An error occurred reading the source file...", path);
        return false;
    }
    return true;
}

// Every source file, for the same-file refusal.
std::vector<std::string> source_files(const Source& source, const std::string& path) {
    // An F64 counts its D64 as well, so neither can be chosen as a destination.
    if (source.kind == Kind::kSixpack) {
        const auto parts = sixpack_paths(path);
        return std::vector<std::string>(parts.begin(), parts.end());
    }
    if (source.kind == Kind::kF64) {
        return {path, source.d64_path};
    }
    return {path};
}

}  // namespace

namespace {

GcrConvertResult run_gcr(ConvertContext& context, const std::string& source_path,
                         const std::string& dest_dir, GcrEntry entry, bool forced_d64) {
    formats::Prompter& prompter = context.prompter;
    const formats::Detection detection =
        formats::detect_container(context.files, source_path.c_str());
    const std::uint8_t type = detection.type();
    // Other types return kNotGcr without a message.
    if (type != formats::kContainerD64 && type != formats::kContainerF64 &&
        type != formats::kContainerG64 && type != formats::kContainerSixZip) {
        return GcrConvertResult::kNotGcr;
    }
    // The forced D64 path is only for Sixpack sources; others return kNotGcr silently.
    if (forced_d64 && type != formats::kContainerSixZip) {
        return GcrConvertResult::kNotGcr;
    }
    Source source;
    if (!check_source(context, source_path, detection, source)) {
        return GcrConvertResult::kRefused;
    }
    formats::ChoiceQuestion question;
    question.title = " Convert " + source.dialog_name + " File ";
    question.lines = {files::base_name(source_path) + " selected.", "",
                      centred("Choose destination format...")};
    // After the D64/ZipCode question: a D64 has its ZipCode parts as well,
    // and the choice starts on what that question converts to.
    Dest preferred = source.offers.front();
    // On the shortcut a D64 also gets the ZipCode offer, preselected, and a Sixpack preselects
    // D64.
    if (entry == GcrEntry::kShortcut && source.kind == Kind::kD64) {
        source.offers.push_back(Dest::kZipCode);
        preferred = Dest::kZipCode;
    } else if (entry == GcrEntry::kShortcut && source.kind == Kind::kSixpack) {
        preferred = Dest::kD64;
    }
    for (std::size_t i = 0; i < source.offers.size(); ++i) {
        question.items.push_back(std::to_string(i + 1) + "-" +
                                 offer_text(source, source.offers[i]));
        if (source.offers[i] == preferred) {
            question.selected = static_cast<int>(i);
        }
    }
    // Forced runs take index 1, which in a Sixpack's offers {G64, D64} is D64.
    const int chosen = forced_d64 ? 1 : prompter.ask_choice(question);
    // Any index outside the offers, a negative cancel included, ends the command.
    if (chosen < 0 || chosen >= static_cast<int>(source.offers.size())) {
        return GcrConvertResult::kCancelled;
    }
    const Dest dest = source.offers[static_cast<std::size_t>(chosen)];
    if (dest == Dest::kZipCode) {
        return GcrConvertResult::kZipCodeChosen;
    }
    std::string target = default_destination(source, source_path, dest_dir, dest);
    std::vector<std::string> targets;
    std::vector<bool> replace;
    const std::vector<std::string> sources = source_files(source, source_path);
    std::string rejected;
    // Repeats the name question until a name is accepted; a No to overwriting or a same-file
    // refusal asks again with the last typed name.
    while (true) {
        formats::NameRequest request;
        request.title = " Convert F64/G64 Filename ";
        request.lines = {"Convert file " + files::base_name(source_path) + " to..."};
        request.name = target;
        const formats::NameAnswer answer =
            forced_d64 ? formats::NameAnswer{false, target, false} : prompter.ask_name(request);
        // The same name offered again after a refusal: a front end that
        // cannot change it would ask forever.
        if (answer.cancelled || answer.name.empty() || answer.name == rejected) {
            return GcrConvertResult::kCancelled;
        }
        rejected = answer.name;
        // A name without a slash is placed in dest_dir, and one with a slash is used as typed.
        target = answer.name.find('/') == std::string::npos ? join_dir(dest_dir, answer.name)
                                                            : answer.name;
        targets.clear();
        if (dest == Dest::kSixpack) {
            // A Sixpack name is turned into its first part, and then all six parts become targets.
            target = sixpack_first_part(target);
            const auto parts = sixpack_paths(target);
            targets.assign(parts.begin(), parts.end());
        } else {
            targets.push_back(target);
        }
        // Reset each round, so answers from a rejected name never carry over.
        replace.assign(targets.size(), false);
        bool again = false;
        bool refused = false;
        bool ask_each = true;
        // Every target is compared with every source; an existing target is asked about unless All
        // was answered earlier in this round.
        for (std::size_t i = 0; i < targets.size() && !again && !refused; ++i) {
            for (const std::string& s : sources) {
                if (same_file(s, targets[i])) {
                    say(prompter, {"The destination is the source file.", files::base_name(s)});
                    refused = true;
                }
            }
            // A target that does not exist needs no replace permission.
            if (refused || !path_exists(targets[i])) {
                continue;
            }
            if (!ask_each) {
                replace[i] = true;
                continue;
            }
            switch (prompter.ask_file_exists(files::base_name(targets[i]))) {
                case formats::OverwriteAnswer::kCancel:
                    return GcrConvertResult::kCancelled;
                case formats::OverwriteAnswer::kNo:
                    again = true;
                    break;
                case formats::OverwriteAnswer::kAll:
                    ask_each = false;
                    replace[i] = true;
                    break;
                case formats::OverwriteAnswer::kYes:
                    replace[i] = true;
                    break;
            }
        }
        if (!again && !refused) {
            break;
        }
        // Forced runs cannot ask again, so a refusal or a No ends them.
        if (forced_d64) {
            return refused ? GcrConvertResult::kRefused : GcrConvertResult::kCancelled;
        }
    }

    const std::string progress_text = centred("Converting file...");
    // Progress runs from 0 of 1 to 1 of 1 and is completed on the failure path as well.
    prompter.progress(" GCR Conversion ", progress_text, 0, 1);
    formats::GcrDisk disk;
    const bool read = read_source(context, source_path, source, dest, disk);
    if (!read) {
        prompter.progress(" GCR Conversion ", progress_text, 1, 1);
        return GcrConvertResult::kFailed;
    }

    formats::settle_disk_id(disk, context.random_byte);
    StagedFiles staged;
    bool written = true;
    // The index of the last part tried, so the message names the part whose staging failed, or the
    // last part when the commit fails; for one target it stays 0.
    std::size_t failed_at = 0;
    switch (dest) {
        case Dest::kD64:
            written =
                staged.stage(targets[0], formats::write_d64_with_errors(disk), replace[0]) == 0;
            break;
        case Dest::kG64:
            written = staged.stage(targets[0], formats::write_g64(disk), replace[0]) == 0;
            break;
        case Dest::kSixpack: {
            const auto parts = formats::write_sixpack(disk);
            for (std::size_t p = 0; p < parts.size() && written; ++p) {
                written = staged.stage(targets[p], parts[p], replace[p]) == 0;
                failed_at = p;
            }
            break;
        }
        case Dest::kZipCode:
            break;
    }
    prompter.progress(" GCR Conversion ", progress_text, 1, 1);
    // A failed stage and a failed commit give the same message.
    if (!written || staged.commit() != 0) {
        prompter.message("", {"Can't open file for write:", files::base_name(targets[failed_at])});
        return GcrConvertResult::kFailed;
    }
    // These warnings follow a written result: the output exists but may hold wrong sectors.
    if (disk.header_gcr_errors) {
        say(prompter,
            {"Some GCR conversion errors were detected in the sector HEADER bytes.",
             std::string(1, kMarkup) + "BIncorrect sector errors" + std::string(1, kMarkup) +
                 "B might have being generated. Use with caution!"});
    }
    if (disk.data_gcr_errors) {
        say(prompter, {"Some GCR conversion errors were detected in the sector DATA bytes.",
                       "The new D64 image " + std::string(1, kMarkup) + "Bcould" +
                           std::string(1, kMarkup) + "B be faulty. Use with extreme caution!"});
    }
    return GcrConvertResult::kDone;
}

}  // namespace

GcrConvertResult convert_gcr(ConvertContext& context, const std::string& source_path,
                             const std::string& dest_dir, GcrEntry entry) {
    // Interactive: the choice and name questions are asked, and the entry decides the extra offer
    // and the preselection.
    return run_gcr(context, source_path, dest_dir, entry, false);
}

bool gcr_takes_d64(const formats::Detection& detection) {
    // check_source also uses this: the D64 must be detected without error, be of standard size and
    // carry no error bytes.
    return detection.type() == formats::kContainerD64 &&
           detection.error == formats::DetectError::kNone &&
           !detection.has(formats::kDetectNonStandardSize) &&
           !detection.has(formats::kDetectErrorBytes);
}

GcrConvertResult sixpack_to_d64(ConvertContext& context, const std::string& source_path,
                                const std::string& dest_dir) {
    // The kCommand entry never adds the ZipCode offer, so a Sixpack's offers stay {G64, D64} and
    // the forced index 1 picks D64.
    return run_gcr(context, source_path, dest_dir, GcrEntry::kCommand, true);
}

}  // namespace vellum::ops
