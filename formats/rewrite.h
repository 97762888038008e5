#pragma once
// Whole-file rewrites: the new contents are written into an output image that
// starts empty and grows, reading the old file piece by piece. On the host
// the output is a temporary beside the file (files::SafeWrite), renamed over
// it only when the rewrite is complete.
#include <cstdint>
#include <span>
#include <vector>

#include "files/safe_write.h"
#include "formats/image_io.h"
#include "formats/prompter.h"

namespace vellum::formats {

// ImageIo over the temporary of a SafeWrite; writes may extend it.
class RewriteImage final : public ImageIo {
  public:
    explicit RewriteImage(files::SafeWrite& out) : out_(out) {}
    std::uint64_t size() const override { return out_.size(); }
    bool writable() const override { return out_.ok(); }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return out_.read_at(offset, out.data(), out.size());
    }
    std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override {
        return out_.write_at(offset, in.data(), in.size());
    }
    int resize(std::uint64_t new_size) override { return out_.resize(new_size); }

  private:
    files::SafeWrite& out_;
};

// The piece size rewrites move data with.
inline constexpr std::size_t kRewriteBuffer = 16384;

// Appends to the end of `to`: grows it, then writes. 0 done.
int append_bytes(ImageIo& to, std::span<const std::uint8_t> bytes);
// Appends `count` zero bytes to `to`. 0 done.
int append_zeros(ImageIo& to, std::uint64_t count);

// Where a rewrite reports its progress; counts are bytes moved.
struct RewriteProgress {
    Prompter& prompter;
    std::string_view title;
    std::string_view text;
    std::uint64_t total = 0;
    std::uint64_t done = 0;
    void step(std::uint64_t bytes);
    void close();
};

// Appends `length` bytes of `from` starting at `offset` to `to`, piece by
// piece; bytes missing at the end of `from` are not made up. 0 done, 1 a
// write failed.
int append_range(ImageIo& from, std::uint64_t offset, std::uint64_t length, ImageIo& to,
                 RewriteProgress* progress = nullptr);

}  // namespace vellum::formats
