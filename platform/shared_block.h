// The settings block as memory shared between processes: created by the
// loader as an inheritable memfd, attached by the programs it starts, or a
// private heap block for a program running without the loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vellum::platform {

class SharedBlock {
  public:
    SharedBlock() = default;
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    SharedBlock(SharedBlock&& other) noexcept;
    SharedBlock& operator=(SharedBlock&& other) noexcept;
    ~SharedBlock();

    // A zero-filled block behind a descriptor that children inherit.
    static SharedBlock create(size_t size, std::string& error);
    // The block behind an inherited descriptor. Refused unless the descriptor
    // is an open, read-write regular file holding offset + size bytes; nothing
    // is read from it before these checks pass.
    static SharedBlock attach(long descriptor, long offset, size_t size, std::string& error);
    // A zero-filled private block.
    static SharedBlock heap(size_t size);

    bool valid() const { return data_ != nullptr; }
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    int descriptor() const { return fd_; }

  private:
    void release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* mapping_ = nullptr;
    size_t mapping_size_ = 0;
    int fd_ = -1;
    bool owns_fd_ = false;
    bool heap_ = false;
};

}  // namespace vellum::platform
