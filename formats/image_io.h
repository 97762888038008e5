#pragma once
// Byte access to an opened container file. Every read and write is bounded by
// the file's size: nothing is read past the end and a write never grows the
// file; only resize changes the size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vellum::formats {

class ImageIo {
  public:
    virtual ~ImageIo() = default;
    virtual std::uint64_t size() const = 0;
    virtual bool writable() const = 0;
    // Bytes read (fewer at the end of the file).
    virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    // Bytes written; 0 when read-only or when the range is not inside the file.
    virtual std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) = 0;
    // Cuts the file, or extends it with zero bytes. 0 done; 1 failed or read-only.
    virtual int resize(std::uint64_t /*new_size*/) { return 1; }
    // Pushes buffered writes to the file; false when a write failed.
    virtual bool flush() { return true; }
};

// An image held in memory; used by tests, the fuzzer and the benchmarks.
class MemoryImage final : public ImageIo {
  public:
    explicit MemoryImage(std::vector<std::uint8_t> bytes, bool writable = true)
        : bytes_(std::move(bytes)), writable_(writable) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool writable() const override { return writable_; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override;
    int resize(std::uint64_t new_size) override;

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }
    int write_calls() const { return write_calls_; }

  private:
    std::vector<std::uint8_t> bytes_;
    bool writable_;
    int write_calls_ = 0;
};

}  // namespace vellum::formats
