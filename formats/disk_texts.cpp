/*
 * Turns the result codes of disk deletes and directory listings into the message boxes a caller
 * shows, choosing texts from disk_messages.h by code and image type. The operations themselves
 * only return codes; this layer decides which codes produce a box and which stay silent.
 */
#include "formats/disk_texts.h"

#include "files/container_lock.h"
#include "formats/container_type.h"
#include "formats/disk_messages.h"

namespace vellum::formats {
namespace {

// The D64 text is the fallback for every other type, including X64, which prime_image_descriptor
// stores as D64.
const std::vector<std::string>& too_many_text(std::uint8_t type) {
    switch (type) {
        case kContainerD71:
            return kTooManyFilesD71Text;
        case kContainerD81:
            return kTooManyFilesD81Text;
        case kContainerD80:
        case kContainerD82:
            return kTooManyFilesD80Text;
        default:
            return kTooManyFilesD64Text;
    }
}

}  // namespace

std::vector<Message> disk_delete_messages(const DiskDeleteResult& result, std::string_view name) {
    std::vector<Message> out;
    if (result.damaged_directory) {
        out.push_back(Message{"", kDamagedDirectoryText});
    }
    switch (result.code) {
        case DiskDeleteCode::kWriteProtected:
            out.push_back(Message{" Warning ", kCantDeleteWriteProtectedText});
            break;
        case DiskDeleteCode::kBusy:
            // A busy file gets a second line built by write_failure_text from the name and the
            // stored error.
            out.push_back(Message{
                "", {kCantDeleteThisFileText, files::write_failure_text(name, result.error)}});
            break;
        case DiskDeleteCode::kCannotOpen:
        case DiskDeleteCode::kCannotWriteEntry:
            out.push_back(Message{"", {kCantDeleteThisFileText, std::string(name)}});
            break;
        // Errors outside a REL file produce no box here.
        case DiskDeleteCode::kDoneWithErrors:
            if (result.rel_file) {
                out.push_back(Message{"", kRelDeleteErrorText});
            }
            break;
        default:
            break;
    }
    return out;
}

Message directory_message(const DirectoryResult& result, std::uint8_t type) {
    switch (result.code) {
        case DirectoryCode::kTooManyFiles:
            return Message{"", too_many_text(type)};
        case DirectoryCode::kDamaged:
            return Message{"", kDamagedDirectoryText};
        default:
            return {};
    }
}

Message directory_slot_message(const DirectorySlot& slot) {
    return slot.chain_broken ? Message{"", kDamagedDirectoryText} : Message{};
}

}  // namespace vellum::formats
