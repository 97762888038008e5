// Rewriting a whole file without ever leaving it half-written: the new
// contents go into a temporary file beside the target, which replaces the
// target only when complete. Until commit() the target is untouched; a
// SafeWrite dropped without commit() removes its temporary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vellum::files {

class SafeWrite {
  public:
    // `target` must exist; a symbolic link is followed, so its target file is
    // the one replaced and the link stays.
    explicit SafeWrite(const char* target);
    ~SafeWrite();
    SafeWrite(const SafeWrite&) = delete;
    SafeWrite& operator=(const SafeWrite&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::uint64_t size() const { return size_; }
    // Bytes read; fewer at the end.
    std::size_t read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count);
    // Bytes written; the temporary grows when written past its end.
    std::size_t write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t count);
    // Cut or zero-extend the temporary. 0 done.
    int resize(std::uint64_t new_size);
    // Flushes the temporary to the disk, gives it the target's permission
    // bits and renames it over the target. 0 done; otherwise the target is
    // unchanged and the temporary removed.
    int commit();
    // errno of the last failure (0 when none).
    int last_error() const { return last_error_; }
    const std::string& target() const { return target_; }

  private:
    void discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    unsigned mode_ = 0644;
    std::uint64_t size_ = 0;
    int last_error_ = 0;
};

// Creating a whole new file without ever clobbering one or leaving half of
// one: the bytes go into a fresh temporary beside the target (O_CREAT|O_EXCL,
// mode 0666 less the umask, a random name), which takes the target's name
// only when complete. Dropped without commit(), the temporary is removed.
class NewFileWrite {
  public:
    explicit NewFileWrite(const std::string& target);
    ~NewFileWrite();
    NewFileWrite(const NewFileWrite&) = delete;
    NewFileWrite& operator=(const NewFileWrite&) = delete;

    bool ok() const { return fd_ >= 0; }
    // Sets the whole size aside on the disk now. 0 done, else the errno.
    int reserve(std::uint64_t size);
    // Writes every byte or fails. 0 done, else the errno.
    int write_at(std::uint64_t offset, const std::uint8_t* in, std::size_t count);
    // Flushes the data and renames the temporary to the target: over it only
    // with `replace` (a link is replaced, not followed; a directory or a
    // read-only file is refused), else only when the name is free (EEXIST).
    // 0 done, else the errno; on failure the target is as it was.
    int commit(bool replace);
    // errno of the last failure (0 when none).
    int last_error() const { return last_error_; }
    const std::string& temp_name() const { return temp_; }
    // The temporary, for its permission bits and time stamps; -1 when none.
    int fd() const { return fd_; }

  private:
    void discard();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int last_error_ = 0;
};

// Creates an empty file that did not exist before (never follows a link or
// truncates anything). 0 done, else the errno.
int create_new_file(const char* name);

// write-protect test: a unique temporary file is created and removed in
// `directory`. True when the directory cannot be written.
bool write_protect_test(const std::string& directory);

}  // namespace vellum::files
