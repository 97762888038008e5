/*
 * Implements the three ways SharedBlock gets its memory and the one release path they share.
 * create makes a memfd, sizes it with ftruncate and maps it shared, and the block owns the
 * descriptor. attach checks an inherited descriptor and then maps it without owning it. heap
 * allocates zeroed memory. The fields heap_, mapping_ and owns_fd_ tell release what to undo, and
 * a move hands all of them over and leaves the source empty.
 */
#include "platform/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace vellum::platform {

// Delegates to move assignment. The members start at their defaults, so the release inside it has
// nothing to undo.
SharedBlock::SharedBlock(SharedBlock&& other) noexcept {
    *this = std::move(other);
}

SharedBlock& SharedBlock::operator=(SharedBlock&& other) noexcept {
    // Moving a block into itself does nothing. Otherwise the current contents are freed before the
    // other block's are taken over.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapping_size_ = std::exchange(other.mapping_size_, 0);
        fd_ = std::exchange(other.fd_, -1);
        owns_fd_ = std::exchange(other.owns_fd_, false);
        heap_ = std::exchange(other.heap_, false);
    }
    return *this;
}

SharedBlock::~SharedBlock() {
    release();
}

void SharedBlock::release() {
    // heap_ chooses between delete[] and munmap. An attached block's data_ can sit at an offset
    // inside the mapping, so mapping_, not data_, is what gets unmapped.
    if (heap_) {
        delete[] data_;
    } else if (mapping_ != nullptr) {
        munmap(mapping_, mapping_size_);
    }
    // Only a created block owns its descriptor, so an attached block leaves the inherited
    // descriptor open.
    if (owns_fd_ && fd_ >= 0)
        close(fd_);
    data_ = nullptr;
    mapping_ = nullptr;
    size_ = mapping_size_ = 0;
    fd_ = -1;
    owns_fd_ = heap_ = false;
}

SharedBlock SharedBlock::create(size_t size, std::string& error) {
    SharedBlock block;
    const int fd = memfd_create("vellum-settings", 0);  // no MFD_CLOEXEC: children inherit it
    if (fd < 0) {
        error = std::strerror(errno);
        return block;
    }
    block.fd_ = fd;
    block.owns_fd_ = true;
    // ftruncate extends the new file with zeros, which is what makes the block zero-filled.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        error = std::strerror(errno);
        // On failure the block is released, which closes the memfd, and it comes back invalid with
        // error set.
        block.release();
        return block;
    }
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        error = std::strerror(errno);
        block.release();
        return block;
    }
    block.mapping_ = map;
    block.mapping_size_ = size;
    block.data_ = static_cast<uint8_t*>(map);
    block.size_ = size;
    return block;
}

SharedBlock SharedBlock::attach(long descriptor, long offset, size_t size, std::string& error) {
    SharedBlock block;
    // descriptor arrives as a long and must fit in an int before any system call uses it.
    if (descriptor < 0 || descriptor > INT_MAX || offset < 0) {
        error = "not a settings block";
        return block;
    }
    const int fd = static_cast<int>(descriptor);
    const int flags = fcntl(fd, F_GETFL);
    struct stat st = {};
    if (flags < 0 || fstat(fd, &st) != 0) {
        error = "not an open descriptor";
        return block;
    }
    // A read-write descriptor is required, because the mapping is shared and writable.
    if (!S_ISREG(st.st_mode) || (flags & O_ACCMODE) != O_RDWR) {
        error = "not a shared read-write block";
        return block;
    }
    // The file must hold offset + size bytes. For example, offset 64 with size 1024 needs st_size
    // to be at least 1088.
    const auto needed = static_cast<unsigned long long>(offset) + size;
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) < needed) {
        error = "block too small";
        return block;
    }
    const size_t map_size = static_cast<size_t>(needed);
    // The mapping starts at file offset 0 and data_ then points offset bytes into it. mmap itself
    // takes only page-aligned offsets, so this lets offset be any value.
    void* map = mmap(nullptr, map_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        error = std::strerror(errno);
        return block;
    }
    block.mapping_ = map;
    block.mapping_size_ = map_size;
    block.data_ = static_cast<uint8_t*>(map) + offset;
    block.size_ = size;
    // fd_ is kept for descriptor(), but owns_fd_ stays false.
    block.fd_ = fd;
    return block;
}

SharedBlock SharedBlock::heap(size_t size) {
    SharedBlock block;
    // The () zero-initialises the bytes, so a heap block starts like a created one.
    block.data_ = new uint8_t[size]();
    block.size_ = size;
    block.heap_ = true;
    return block;
}

}  // namespace vellum::platform
