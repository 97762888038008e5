#pragma once
// Whole-file destinations written under a unique temporary name beside the
// target and renamed over it only when every file of the operation is
// complete: a failure or a cancel leaves the old files as they were, and a
// set of files is never half old, half new. The files are new copies of
// data found elsewhere, so they are not flushed one by one.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/safe_write.h"

namespace vellum::ops {

class StagedFiles {
  public:
    StagedFiles() = default;
    ~StagedFiles();  // removes what was staged and not committed
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;

    // Writes the bytes to a new temporary file in the target's directory. `replace` allows the
    // commit to rename over an existing target. 0 done; 1 failed (error() holds errno).
    int stage(const std::string& target, std::span<const std::uint8_t> bytes, bool replace);
    // Renames every staged file onto its target. 0 done; 1 a rename failed
    // (the files not renamed yet are removed).
    int commit();
    void discard();
    int error() const { return error_; }

  private:
    struct Entry {
        std::unique_ptr<files::NewFileWrite> file;
        std::string target;
        bool replace = false;
    };
    std::vector<Entry> entries_;
    int error_ = 0;
};

// True when both names exist and are the same file (device and inode).
bool same_file(const std::string& a, const std::string& b);
bool path_exists(const std::string& path);

}  // namespace vellum::ops
