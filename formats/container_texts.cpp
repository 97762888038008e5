/*
 * Turns the codes that the tape, PC64 and LNX operations return into boxes for the caller to show.
 * container_message answers kDone, kWriteProtected and kBusy the same way for every operation,
 * then passes an add to add_message and any other change to change_message, because one code can
 * read differently in each. The LNX helpers join the boxes of several readings and use a
 * caller-held flag so that a reading fault is shown only once. The PC64 overloads route a failed
 * Pc64Writer begin through the name overload so that both give the same text.
 */
#include "formats/container_texts.h"

#include <cerrno>

#include "files/container_lock.h"
#include "formats/archive_messages.h"

namespace vellum::formats {
namespace {

// Picks the verb for the write-protected box: the deletes and the LNX format share the delete
// wording, a tape expansion has its own, and every other op (the LNX expansion and both adds)
// falls to the add wording.
std::string_view protected_action(ContainerOp op) {
    switch (op) {
        case ContainerOp::kDeleteTape:
        case ContainerOp::kDeleteLnx:
        case ContainerOp::kFormatLnx:
            return kCantDeleteAction;
        case ContainerOp::kExpandTape:
            return kCantExpandAction;
        default:
            return kCantAddAction;
    }
}

// A box with no title and a single line of text.
Message line(const std::string& text) {
    return Message{"", {text}};
}

// An add that did not go through.
Message add_message(ContainerOp op, const ContainerResult& r, std::string_view path) {
    switch (r.code) {
        case ContainerCode::kCannotOpen:
        case ContainerCode::kWriteFailed:
            // A lock or write failure that carried no errno still names a cause: with r.error 0
            // the text is built from EIO.
            return line(files::write_failure_text(path, r.error != 0 ? r.error : EIO));
        case ContainerCode::kTooManyEntries:
            return line(kCantExpandTapeDirectoryText);
        case ContainerCode::kPast99Blocks:
            return Message{"", kLnxPast99BlocksText};
        default:
            // Covers every other code an add can return, such as kNotFound or kEditFailed, with
            // one generic text chosen by the archive kind.
            return line(op == ContainerOp::kAddTape ? kCantExpandUnknownText
                                                    : kCannotExpandFileText);
    }
}

// A change other than an add that did not go through.
Message change_message(ContainerOp op, const ContainerResult& r) {
    switch (op) {
        case ContainerOp::kDeleteTape:
            if (r.code == ContainerCode::kCannotOpen) {
                return line(kCantDeleteFileText);
            }
            return line(r.code == ContainerCode::kNotFound ? kCantFindFilenameText
                                                           : kCannotResizeTapeText);
        case ContainerOp::kExpandTape:
            // An empty Message stands for "show nothing", the same value container_message returns
            // for kDone.
            return r.code == ContainerCode::kTooManyEntries ? Message{}
                                                            : line(kCantExpandUnknownText);
        case ContainerOp::kExpandLnx:
            if (r.code == ContainerCode::kCannotOpen) {
                return line(kCannotOpenToResizeText);
            }
            return r.code == ContainerCode::kPast99Blocks ? Message{"", kLnxPast99BlocksText}
                                                          : line(kCannotExpandFileText);
        case ContainerOp::kDeleteLnx:
            if (r.code == ContainerCode::kCannotOpen) {
                return line(kCantDeleteFileText);
            }
            return r.code == ContainerCode::kPast99Blocks ? Message{"", kLnxPast99BlocksText}
                                                          : line(kCannotResizeFileText);
        // Reached by kFormatLnx, and by any op that has no case of its own, whatever the code.
        default:
            return line(kCannotResizeFileText);
    }
}

}  // namespace

Message container_message(ContainerOp op, const ContainerResult& result, std::string_view path) {
    switch (result.code) {
        case ContainerCode::kDone:
            return {};
        case ContainerCode::kWriteProtected:
            return Message{std::string(kWarningTitle), write_protected_text(protected_action(op))};
        // Unlike the add path, a busy result passes result.error through unchanged, with no EIO
        // fallback, so the text names whatever the lock reported.
        case ContainerCode::kBusy:
            return line(files::write_failure_text(path, result.error));
        default:
            break;
    }
    // Only the two add ops take the add texts; every other op, including kExpandLnx, goes to
    // change_message.
    if (op == ContainerOp::kAddTape || op == ContainerOp::kAddLnx) {
        return add_message(op, result, path);
    }
    return change_message(op, result);
}

Message tape_listing_message(const TapeListing& listing) {
    return listing.too_many ? Message{"", kTooManyFilesText} : Message{};
}

std::vector<Message> lnx_listing_messages(const LnxListResult& result, bool& fault_told) {
    std::vector<Message> out;
    // The cut-at-799 warning does not depend on the flag, so it appears for every reading that
    // reports it.
    if (result.too_many) {
        out.push_back(Message{"", kTooManyFilesText});
    }
    // The flag is set only when a fault box is actually added, so a sound reading leaves it clear
    // for a later faulty one.
    if (result.ok() || fault_told) {
        return out;
    }
    fault_told = true;
    switch (result.code) {
        case LnxCode::kUnreadable:
            out.push_back(line(kLnxUnreadableText));
            break;
        case LnxCode::kNotLnx:
            out.push_back(line(kLnxNotLnxText));
            break;
        case LnxCode::kHeaderError:
            out.push_back(line(kLnxHeaderErrorText));
            break;
        default:
            out.push_back(line(kLnxTooShortText));
            break;
    }
    return out;
}

std::vector<Message> lnx_add_messages(const LnxAddResult& result, std::string_view path) {
    std::vector<Message> out;
    // A fresh flag for each add: if both readings (before and after the directory grew) are
    // faulty, only the first fault gets a box, while each too_many warning still appears.
    bool fault_told = false;
    for (const LnxListResult& reading : result.readings) {
        const std::vector<Message> boxes = lnx_listing_messages(reading, fault_told);
        out.insert(out.end(), boxes.begin(), boxes.end());
    }
    const Message own = container_message(ContainerOp::kAddLnx, result, path);
    if (!own.empty()) {
        out.push_back(own);
    }
    return out;
}

Message pc64_message(const ContainerResult& result, std::string_view c64_name,
                     const C64NameOptions& names) {
    switch (result.code) {
        case ContainerCode::kDone:
            return {};
        case ContainerCode::kNoFreeName:
            // kNoFreeName gets the same text as a name lookup that found every number taken, by
            // building that Pc64Name here; any other failure gets the generic cannot-create text.
            return pc64_message(Pc64Name{Pc64NameCode::kAllTaken, {}}, c64_name, names);
        default:
            return line(kCantCreatePc64Text);
    }
}

Message pc64_message(const Pc64Name& name, std::string_view c64_name, const C64NameOptions& names) {
    if (name.code == Pc64NameCode::kDone) {
        return {};
    }
    std::string shown(c64_name);
    // The box shows the C64 name reduced the way a host name would be, not the PETSCII name as
    // given.
    reduce_to_dos_name(shown, true, names);
    return Message{"", pc64_name_error_text(shown)};
}

}  // namespace vellum::formats
