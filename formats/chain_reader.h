#pragma once
// Reads a file's data by following its block chain, with the loop guard.
#include <cstdint>
#include <span>
#include <vector>

#include "formats/disk_image.h"
#include "formats/member_reader.h"

namespace vellum::formats {

// kTruncated: a block past the end of the file.
using ChainStatus = ReadStatus;

class ChainReader final : public MemberReader {
  public:
    ChainReader(ImageIo& io, const DiskImage& image, BlockPos start);
    // The next block's data (254 bytes, fewer for the last); empty when the chain
    // has ended or stopped at damage.
    std::span<const std::uint8_t> next_block() override;
    bool done() const override { return done_; }
    ChainStatus status() const override { return status_; }
    int blocks_read() const { return blocks_read_; }
    // The block the chain stopped at: the bad link, the block met twice or
    // the block past the end of the file.
    BlockPos position() const {
        return BlockPos{static_cast<std::uint8_t>(track_), static_cast<std::uint8_t>(sector_)};
    }

  private:
    ImageIo& io_;
    const DiskImage& image_;
    BlockGuard guard_;
    SectorBuffer buffer_;
    int track_;
    int sector_;
    int blocks_read_ = 0;
    bool done_ = false;
    ChainStatus status_ = ChainStatus::kOk;
};

// The whole file; returns the chain's status (the bytes read before any damage stay).
ChainStatus read_file_chain(ImageIo& io, const DiskImage& image, BlockPos start,
                            std::vector<std::uint8_t>& out);

}  // namespace vellum::formats
