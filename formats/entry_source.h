#pragma once
// A panel entry's bytes as a read-only, random-access image, without
// extracting it: host files directly, disk chains through their block list,
// stored members as a window on the container, packed members decoded once
// into an unnamed temporary file. The bytes are those the member stream gives
// (a PRG with its load address).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/disk_image.h"
#include "formats/image_io.h"
#include "formats/member_reader.h"
#include "formats/panel_entry.h"
#include "formats/prompter.h"

namespace vellum::formats {

// Where an entry lies, as a panel describes it.
struct EntryLocation {
    std::string directory;       // the host directory shown (for a container: where it lies)
    std::string container_file;  // the open container's host name; empty for a directory
    std::uint8_t container_type = 0;
    DiskImage image;        // disk-image panels: the geometry as read (a D81 partition too)
    PanelEntry entry;       // the row under the cursor
    std::string host_name;  // host rows: the whole host name
    bool is_directory = false;  // the row is a directory (or "..")
};

// The host path of a host row, or of the container file itself.
std::string entry_host_path(const EntryLocation& where);
// The container file's host path (empty for a host directory).
std::string container_host_path(const EntryLocation& where);

enum class EntryOpen {
    kOk,          // io holds every byte of the entry
    kDamaged,     // io holds the bytes before the damage; `message` says what happened
    kRefused,     // nothing to read: the kind cannot be extracted or the entry is none
    kCannotOpen,  // the file or container cannot be opened
    kCancelled,   // Esc while a packed member was decoded
};

struct EntrySource {
    EntryOpen result = EntryOpen::kRefused;
    std::unique_ptr<ImageIo> io;          // null unless kOk or kDamaged
    ReadStatus status = ReadStatus::kOk;  // the member stream's status
    std::vector<std::string> message;     // lines for a message box; empty when none
    std::string shown_name;               // the name a viewer's title row shows
};

// Offsets beyond which nothing is viewed.
inline constexpr std::uint64_t kMaxViewedSize = 0xFFFFFFFFull;

// Opens the entry. Decoding a packed member (ARC/SDA, CPK, a ZipCode file
// set) shows its progress through `prompter` and stops when it reports a
// cancel. `temp_directory` holds the unnamed temporary file (the system's
// temporary directory when empty). Never writes to the container.
EntrySource open_entry_source(files::FileTable& table, const EntryLocation& where,
                              Prompter& prompter, const std::string& temp_directory = {});

// A read-only image over a host file descriptor (64-bit offsets); owns and
// closes it.
class HostFileImage final : public ImageIo {
  public:
    explicit HostFileImage(int fd);
    ~HostFileImage() override;
    HostFileImage(const HostFileImage&) = delete;
    HostFileImage& operator=(const HostFileImage&) = delete;
    // Opens `path` read-only; null when it cannot be opened or is no regular file.
    static std::unique_ptr<HostFileImage> open(const std::string& path);
    std::uint64_t size() const override { return size_; }
    bool writable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }
    // Gives the descriptor up (the image reads nothing afterwards).
    int release();

  private:
    int fd_;
    std::uint64_t size_ = 0;
};

}  // namespace vellum::formats
