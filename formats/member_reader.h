#pragma once
// One way to read a container member's bytes, whatever the container: the
// copy engine and the viewers take 254-byte blocks until done() and then ask
// status(). Disk chains (ChainReader) and byte ranges of tape, PC64 and LNX
// files sit behind it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/image_io.h"

namespace vellum::formats {

inline constexpr std::size_t kMemberBlockSize = 254;

enum class ReadStatus {
    kOk,
    kBadStart,   // the first block lies outside the geometry (track 0 included)
    kBadLink,    // a link outside the geometry
    kLoop,       // a link back to a block already read
    kTruncated,  // the member runs past the end of the file
    kDamaged,    // a packed member's data cannot be decoded
    kChecksum,   // a packed member decoded but its checksum differs
};

class MemberReader {
  public:
    virtual ~MemberReader() = default;
    // The next block (kMemberBlockSize bytes, fewer for the last); empty when
    // the member has ended or stopped at damage.
    virtual std::span<const std::uint8_t> next_block() = 0;
    virtual bool done() const = 0;
    virtual ReadStatus status() const = 0;
};

// A member stored as `length` bytes from `offset`, optionally preceded by a
// prefix held elsewhere (a tape file's start address). Never reads past the
// file: a member cut short by the file's end ends there with kTruncated.
class RangeReader final : public MemberReader {
  public:
    RangeReader(ImageIo& io, std::uint64_t offset, std::uint64_t length,
                std::span<const std::uint8_t> prefix = {})
        : io_(io),
          offset_(offset),
          left_(length),
          start_(offset),
          length_(length),
          prefix_size_(std::min<std::size_t>(prefix.size(), prefix_.size())) {
        std::copy_n(prefix.begin(), prefix_size_, prefix_.begin());
        done_ = left_ == 0 && prefix_size_ == 0;
    }
    std::span<const std::uint8_t> next_block() override {
        if (done_) {
            return {};
        }
        std::size_t used = 0;
        for (; prefix_at_ < prefix_size_ && used < block_.size(); ++prefix_at_) {
            block_[used++] = prefix_[prefix_at_];
        }
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(left_, block_.size() - used));
        const std::size_t got =
            wanted == 0 ? 0 : io_.read_at(offset_, std::span(block_.data() + used, wanted));
        offset_ += got;
        left_ -= got;
        used += got;
        if (got < wanted) {
            status_ = ReadStatus::kTruncated;
            done_ = true;
        } else if (left_ == 0) {
            done_ = true;
        }
        return std::span<const std::uint8_t>(block_.data(), used);
    }
    bool done() const override { return done_; }
    ReadStatus status() const override { return status_; }
    // The member as given, for random access over the same bytes.
    std::uint64_t start() const { return start_; }
    std::uint64_t length() const { return length_; }
    std::span<const std::uint8_t> prefix() const { return std::span(prefix_.data(), prefix_size_); }

  private:
    ImageIo& io_;
    std::uint64_t offset_;
    std::uint64_t left_;
    std::uint64_t start_;
    std::uint64_t length_;
    std::array<std::uint8_t, 2> prefix_{};
    std::size_t prefix_size_;
    std::size_t prefix_at_ = 0;
    std::array<std::uint8_t, kMemberBlockSize> block_{};
    bool done_ = false;
    ReadStatus status_ = ReadStatus::kOk;
};

// The whole member; returns its status (the bytes read before damage stay).
inline ReadStatus read_member(MemberReader& reader, std::vector<std::uint8_t>& out) {
    out.clear();
    while (!reader.done()) {
        const auto block = reader.next_block();
        out.insert(out.end(), block.begin(), block.end());
    }
    return reader.status();
}

}  // namespace vellum::formats
