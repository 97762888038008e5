/*
 * Walks a file's block chain one block at a time. Each next_block call checks the current
 * position, marks it with the loop guard, reads the sector and then follows its link.
 * read_file_chain drains the reader into one byte vector. Any failure ends the walk for good, and
 * the status says why it ended.
 */
#include "formats/chain_reader.h"

namespace vellum::formats {

ChainReader::ChainReader(ImageIo& io, const DiskImage& image, BlockPos start)
    : io_(io), image_(image), guard_(image), track_(start.track), sector_(start.sector) {
    // A bad start ends the reader before any read, so the first next_block already returns empty
    // and status() reports kBadStart.
    if (!is_valid_block(image, track_, sector_)) {
        done_ = true;
        status_ = ChainStatus::kBadStart;
    }
}

std::span<const std::uint8_t> ChainReader::next_block() {
    if (done_) {
        return {};
    }
    if (!is_valid_block(image_, track_, sector_)) {
        done_ = true;
        status_ = ChainStatus::kBadLink;
        return {};
    }
    // The guard is checked before the read, so a block met a second time ends the walk without
    // being read or counted again.
    if (!guard_.visit(track_, sector_)) {
        done_ = true;
        status_ = ChainStatus::kLoop;
        return {};
    }
    if (read_sector(io_, image_, buffer_, track_, sector_) != 0) {
        done_ = true;
        status_ = ChainStatus::kTruncated;
        return {};
    }
    ++blocks_read_;
    if (buffer_.next_track == 0) {
        done_ = true;
        // The last block's link sector is the index of its last used byte.
        const std::size_t last = buffer_.next_sector;
        // Example: link sector 0x41 gives 0x41 - 2 + 1 = 64 bytes; a link sector of 0 or 1 yields
        // an empty last block.
        const std::size_t length = last >= block::kData ? last - block::kData + 1 : 0;
        return std::span<const std::uint8_t>(buffer_.data.data() + block::kData, length);
    }
    track_ = buffer_.next_track;
    sector_ = buffer_.next_sector;
    return std::span<const std::uint8_t>(buffer_.data.data() + block::kData, block::kDataSize);
}

ChainStatus read_file_chain(ImageIo& io, const DiskImage& image, BlockPos start,
                            std::vector<std::uint8_t>& out) {
    out.clear();
    ChainReader reader(io, image, start);
    while (!reader.done()) {
        const auto block = reader.next_block();
        out.insert(out.end(), block.begin(), block.end());
    }
    return reader.status();
}

}  // namespace vellum::formats
