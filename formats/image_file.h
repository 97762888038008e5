#pragma once
// Disk operations on image files named on the host, through the buffered file layer.
#include <cstdint>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"
#include "files/undo_store.h"
#include "formats/container_type.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/image_io.h"

namespace vellum::formats {

// ImageIo over an open handle of the buffered file layer.
class FileImage final : public ImageIo {
  public:
    // The size is taken once; only resize changes it.
    FileImage(files::FileTable& table, int handle, bool writable)
        : table_(table), handle_(handle), writable_(writable), size_(table.file_length(handle)) {}
    std::uint64_t size() const override { return size_; }
    bool writable() const override { return writable_; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override;
    int resize(std::uint64_t new_size) override;
    // Buffered write failures show here first; then the bytes go to the disk.
    bool flush() override;

  private:
    files::FileTable& table_;
    int handle_;
    bool writable_;
    std::uint64_t size_;
};

// Opens a file through the table and closes it when it goes out of scope.
class OpenFile {
  public:
    OpenFile(files::FileTable& table, const char* name, const char* mode)
        : table_(table), handle_(table.open_file(name, mode)) {}
    ~OpenFile() {
        if (handle_ >= 0) {
            table_.close_file(handle_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int handle() const { return handle_; }
    bool ok() const { return handle_ >= 0; }

  private:
    files::FileTable& table_;
    int handle_;
};

// Recognises a container file. A file that cannot be opened is no container
// (error kCannotOpen), so it is never taken for a disk image.
Detection detect_container(files::FileTable& table, const char* name);

// Opens the image read-only and lists it; kCannotOpen (no rows) when it
// cannot be opened.
DirectoryResult read_disk_directory(files::FileTable& table, const char* name, DiskImage& image,
                                    SectorBuffer& buffer, const DiskOptions& options,
                                    Prompter& prompter, std::vector<PanelEntry>& rows);

// Opens the image for writing under its container lock and deletes one file,
// as delete_disk_file does; a write-protected image is left alone. With a
// `note`, a copy taken before the change is kept in its undo store.
DiskDeleteResult delete_disk_file(files::FileTable& table, const char* image_name, DiskImage& image,
                                  SectorBuffer& buffer, const DiskOptions& options,
                                  Prompter& prompter, std::string_view name, int ordinal,
                                  bool entry_only, files::ChangeNote* note = nullptr);

}  // namespace vellum::formats
