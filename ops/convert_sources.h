#pragma once
// The source side of a conversion: the panel's container held in memory
// once per run, and each listed row opened as a block stream with the C64
// name, type byte and record length its destination gets.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/buffered_file.h"
#include "formats/archives.h"
#include "formats/disk_image.h"
#include "formats/image_io.h"
#include "formats/lnx.h"
#include "formats/member_reader.h"
#include "formats/zipcode.h"
#include "ops/convert_engine.h"

namespace vellum::ops {

// One source file ready to be read.
struct SourceFile {
    std::string name;       // C64 name, PETSCII
    std::string type_text;  // "PRG", "SEQ", ...
    std::uint8_t type_byte = 0x82;
    std::uint8_t record_length = 0;
    bool empty = false;             // nothing to copy
    bool separator = false;         // a 0-block disk entry: copied as an entry only
    std::uint64_t size_blocks = 0;  // for the progress bar; 0 unknown
    std::string host_path;          // host rows: the file
    std::unique_ptr<formats::MemberReader> reader;
};

enum class SourceOpen {
    kOk,
    kSkip,    // the file is passed over (its message shown)
    kEndRun,  // the user ended the run
};

// The C64 type names in type-byte order.
std::uint8_t type_byte_from_text(std::string_view type_text);

class ConvertSource {
  public:
    ConvertSource(ConvertEnv& env, const ConvertSide& side, const ConvertSettings& settings,
                  bool contents_of_pc64)
        : env_(env), side_(side), settings_(settings), contents_of_pc64_(contents_of_pc64) {}

    // Loads the container. False with the message shown when it cannot be read.
    bool open();
    SourceOpen open_row(const ConvertRow& row, SourceFile& file);
    // The message for a stream that stopped at damage; true when one was shown.
    bool report(const SourceFile& file, formats::ReadStatus status);

    // The container in memory (disk images, tapes, archives); null for host
    // directories and ZipCode sets.
    std::shared_ptr<formats::MemoryImage> image() const { return image_; }
    // Shares the destination's copy of the same file.
    void share(std::shared_ptr<formats::MemoryImage> image) { image_ = std::move(image); }
    bool is_disk() const;
    formats::DiskImage& disk() { return disk_; }
    const ConvertSide& side() const { return side_; }

  private:
    ConvertEnv& env_;
    const ConvertSide& side_;
    const ConvertSettings& settings_;
    bool contents_of_pc64_;
    std::shared_ptr<formats::MemoryImage> image_;
    formats::DiskImage disk_;
    // ZipCode sets.
    formats::ZipParts zip_parts_;
    formats::ZipSectorTable zip_table_{};
    std::unique_ptr<formats::ZipDiskImage> zip_image_;
    formats::ZipFileSetParts zip_files_;
    formats::LnxListing lnx_;
    // Host rows keep their bytes while read.
    std::vector<std::unique_ptr<formats::MemoryImage>> host_bytes_;
};

}  // namespace vellum::ops
