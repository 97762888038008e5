/*
 * Collects bytes in a buffer and hands them in order to a NewFileWrite, at the running offset
 * written_. The first nonzero error code sticks and stops every later write. finish flushes what
 * is left, then commits with the caller's replace choice.
 */
#include "editors/output_file.h"

namespace vellum::editors {

OutputFile::OutputFile(const std::string& target) : file_(target) {
    buffer_.reserve(kBufferSize);
}

void OutputFile::write(std::string_view bytes) {
    // The buffered bytes go out first so the order is kept; then the large piece is written
    // directly, without copying it.
    if (bytes.size() >= kBufferSize) {
        // Large pieces go out as they are.
        flush();
        if (error_ == 0) {
            error_ = file_.write_at(written_, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                    bytes.size());
            written_ += bytes.size();
        }
        return;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    if (buffer_.size() >= kBufferSize) {
        flush();
    }
}

void OutputFile::flush() {
    // Once error_ is set, later data is dropped, though the buffer is still cleared.
    if (error_ == 0 && !buffer_.empty()) {
        error_ = file_.write_at(written_, buffer_.data(), buffer_.size());
        written_ += buffer_.size();
    }
    buffer_.clear();
}

int OutputFile::finish(bool replace) {
    flush();
    if (error_ != 0) {
        return error_;
    }
    // commit runs only when every write succeeded, and its result becomes error_.
    return error_ = file_.commit(replace);
}

}  // namespace vellum::editors
