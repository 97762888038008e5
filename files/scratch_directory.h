// A private directory for files that exist only while a tool runs on them
// (an entry taken out of a container for the disassembler): mode 0700 under
// the system's temporary directory, removed with everything in it when the
// object goes.
#pragma once

#include <string>

namespace vellum::files {

class ScratchDirectory {
  public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    bool ok() const { return !path_.empty(); }
    // 0 when made; otherwise the errno of mkdtemp.
    int error() const { return error_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int error_ = 0;
};

}  // namespace vellum::files
