#pragma once
// The write journal of the disk editors: every write through it keeps the
// bytes it replaces, so a save that does not reach the file whole can be put
// back. A save ends with commit(): flush, read every written range back and
// compare; on any failure the kept bytes go back and the old size returns.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "formats/image_io.h"

namespace vellum::formats {

class ImageJournal final : public ImageIo {
  public:
    explicit ImageJournal(ImageIo& target) : target_(target) {}
    ImageJournal(const ImageJournal&) = delete;
    ImageJournal& operator=(const ImageJournal&) = delete;

    std::uint64_t size() const override { return target_.size(); }
    bool writable() const override { return target_.writable(); }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return target_.read_at(offset, out);
    }
    // A failed write counts as a failure of the whole step: commit() then
    // puts everything back.
    std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override;
    // The old size and any bytes cut off are kept.
    int resize(std::uint64_t new_size) override;
    bool flush() override { return target_.flush(); }

    // Ends the step: flush, read back, compare. 0 done (the journal is then
    // empty); 1 failed, and the kept bytes went back (rollback).
    int commit();
    // Puts the kept bytes back, newest first, restores the old size and
    // flushes; the journal is empty afterwards. 0 when that worked.
    int rollback();
    // Forgets the kept bytes (the image stays as written).
    void clear();

    bool empty() const { return steps_.empty(); }
    bool failed() const { return failed_; }
    // Called before the first write or resize of each step, while the
    // target still holds what the last step left (the undo store's copy).
    void before_first_change(std::function<void()> call) { before_first_change_ = std::move(call); }

  private:
    struct Step {
        bool resize = false;
        std::uint64_t offset = 0;    // write: where; resize: the old size
        std::uint64_t new_size = 0;  // resize only
        std::vector<std::uint8_t> old_bytes;
        std::vector<std::uint8_t> new_bytes;  // write only
    };
    bool verify();

    void note_change();

    ImageIo& target_;
    std::vector<Step> steps_;
    bool failed_ = false;
    std::function<void()> before_first_change_;
};

// How a FailingImage fails at its Nth call.
enum class FailMode {
    kOnce,      // that call alone fails
    kFromThen,  // that call and every later one fail
    kSilent,    // that write claims success but lands with every bit flipped
};

// A memory image that fails at its Nth call of write_at, resize or flush
// (counted together from 1). For tests of the failure paths.
class FailingImage final : public ImageIo {
  public:
    FailingImage(std::vector<std::uint8_t> bytes, int fail_at, FailMode mode = FailMode::kOnce)
        : memory_(std::move(bytes)), fail_at_(fail_at), mode_(mode) {}
    std::uint64_t size() const override { return memory_.size(); }
    bool writable() const override { return true; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return memory_.read_at(offset, out);
    }
    std::size_t write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override;
    int resize(std::uint64_t new_size) override;
    bool flush() override { return !fails_now(); }

    const std::vector<std::uint8_t>& bytes() const { return memory_.bytes(); }
    int calls() const { return calls_; }

  private:
    bool fails_now();

    MemoryImage memory_;
    int fail_at_;
    FailMode mode_;
    int calls_ = 0;
};

}  // namespace vellum::formats
