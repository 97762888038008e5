/*
 * Connects disk operations to image files named on the host. FileImage adapts an open handle of
 * the file table to ImageIo, keeping the file length it saw when built. Each free function opens
 * the image by name through OpenFile, wraps the handle in a FileImage and a DiskSession, and calls
 * the session-level operation of the same name. Deleting takes the container lock first, may keep
 * a copy of the file, and closes the file again before checking whether it changed.
 */
#include "formats/image_file.h"

#include <array>
#include <cerrno>
#include <string>

#include <unistd.h>

#include "files/container_lock.h"
#include "files/safe_write.h"
#include "formats/container_type.h"
#include "formats/disk_allocation.h"

namespace vellum::formats {

std::size_t FileImage::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    const std::uint64_t length = size();
    if (offset >= length || out.empty()) {
        return 0;
    }
    // Clamped to the cached size, so a read that runs past the end returns fewer bytes. The result
    // is the count read_block reports.
    const std::uint64_t wanted = std::min<std::uint64_t>(out.size(), length - offset);
    if (table_.seek_file(handle_, 0, static_cast<std::int64_t>(offset)) != 0) {
        return 0;
    }
    return table_.read_block(handle_, static_cast<std::uint32_t>(wanted), out.data());
}

std::size_t FileImage::write_at(std::uint64_t offset, std::span<const std::uint8_t> in) {
    const std::uint64_t length = size();
    // `in.size() > length - offset` avoids overflowing `offset + in.size()`. With a length of 100,
    // writing 5 bytes at offset 96 gives 5 > 4 and is refused, so a write never grows the file.
    if (!writable_ || offset > length || in.size() > length - offset) {
        return 0;
    }
    if (table_.seek_file(handle_, 0, static_cast<std::int64_t>(offset)) != 0) {
        return 0;
    }
    return table_.write_block(handle_, static_cast<std::uint32_t>(in.size()), in.data());
}

bool FileImage::flush() {
    // Handles of the file table are host descriptors.
    return table_.flush_file(handle_) == 0 && (!writable_ || files::flush_data(handle_) == 0);
}

int FileImage::resize(std::uint64_t new_size) {
    // The table takes a 32-bit size. `size_` changes only on success, so size() keeps matching the
    // file.
    if (!writable_ || new_size > UINT32_MAX ||
        table_.resize_file(handle_, static_cast<std::uint32_t>(new_size)) != 0) {
        return 1;
    }
    size_ = new_size;
    return 0;
}

Detection detect_container(files::FileTable& table, const char* name) {
    OpenFile file(table, name, "RB");
    if (!file.ok()) {
        return Detection{kContainerNone, DetectError::kCannotOpen};
    }
    std::array<std::uint8_t, 26> head{};
    // A file shorter than 26 bytes yields fewer, and detection is given only the `got` bytes
    // together with the full length.
    const std::uint32_t got = table.read_block(file.handle(), head.size(), head.data());
    const std::uint64_t size = table.file_length(file.handle());
    return detect_container_bytes(name, std::span<const std::uint8_t>(head.data(), got), size);
}

DirectoryResult read_disk_directory(files::FileTable& table, const char* name, DiskImage& image,
                                    SectorBuffer& buffer, const DiskOptions& options,
                                    Prompter& prompter, std::vector<PanelEntry>& rows) {
    rows.clear();
    OpenFile file(table, name, "RB");
    if (!file.ok()) {
        DirectoryResult result;
        result.code = DirectoryCode::kCannotOpen;
        return result;
    }
    // Read-only, so nothing in the listing session can write to the image.
    FileImage io(table, file.handle(), false);
    DiskSession session{io, image, buffer, options, prompter};
    return read_disk_directory(session, rows);
}

DiskDeleteResult delete_disk_file(files::FileTable& table, const char* image_name, DiskImage& image,
                                  SectorBuffer& buffer, const DiskOptions& options,
                                  Prompter& prompter, std::string_view name, int ordinal,
                                  bool entry_only, files::ChangeNote* note) {
    // A file without its write bit is write-protected; another writer is
    // waited for, then named.
    DiskDeleteResult result;
    files::ContainerLock lock;
    const int locked = lock.acquire(image_name);
    // Permission and read-only errors count as write protection. They are handled before any copy
    // is kept or the file is opened.
    if (locked == EACCES || locked == EPERM || locked == EROFS) {
        result.code = DiskDeleteCode::kWriteProtected;
        return result;
    }
    if (locked != 0) {
        result.code =
            locked == files::kErrorBusy ? DiskDeleteCode::kBusy : DiskDeleteCode::kCannotOpen;
        result.error = locked;
        return result;
    }
    files::KeptVersion kept;
    if (note != nullptr && note->store != nullptr) {
        // Taken under the lock and before the file is opened for writing, so the copy holds the
        // image as it was before the delete.
        kept = note->store->keep_copy(lock, *note);
    }
    {
        // This scope's end runs OpenFile's destructor, closing the handle before the identity
        // check below.
        OpenFile file(table, lock.file().c_str(), "R+B");
        if (!file.ok()) {
            result.code = DiskDeleteCode::kCannotOpen;
            return result;
        }
        FileImage io(table, file.handle(), true);
        DiskSession session{io, image, buffer, options, prompter};
        result = delete_disk_file(session, name, ordinal, entry_only);
    }
    // Kept for undo once the changed file is closed, when it did change.
    files::FileIdentity now;
    // If identify_file fails, or the identity still equals the one taken when locking, the kept
    // copy is not recorded.
    if (kept.active() && files::identify_file(lock.file(), now) == 0 && !(now == lock.identity())) {
        kept.record(now);
    }
    return result;
}

}  // namespace vellum::formats
