/*
 * Keeps one block of a file in memory for viewing and editing, with a per-byte map of changed
 * bytes. load fills the window from the shared io object and clears the map. forward_target,
 * back_target and target_for only compute a new start; the caller then calls load there, and load
 * throws away unsaved edits, so write_back or drop_changes comes first. set changes bytes and
 * marks them, and write_back writes each run of marked bytes back, then flushes.
 */
#include "editors/hex_window.h"

#include <algorithm>
#include <span>

namespace vellum::editors {

void HexWindow::load(std::uint64_t offset) {
    // Clamping keeps start_ at or below length_. end_ follows the count read_at reports, so a
    // window near the file's end can be shorter than kBlockSize.
    offset = std::min(offset, length_);
    const std::size_t got = io_.read_at(offset, std::span<std::uint8_t>(buffer_));
    start_ = offset;
    end_ = offset + got;
    std::fill(dirty_.begin(), dirty_.end(), false);
    modified_ = false;
}

bool HexWindow::forward_target(std::uint64_t& offset) const {
    // A file of at most one block fits in a single window, and a window that already reaches the
    // end has nowhere further to go.
    if (length_ <= kBlockSize || end_ >= length_) {
        return false;
    }
    // From start_ 0 the target is 11384, so old bytes 11384 to 16383 stay in view.
    offset = start_ + kWindowStep;
    return true;
}

bool HexWindow::back_target(std::uint64_t& offset) const {
    if (length_ <= kBlockSize || start_ == 0) {
        return false;
    }
    // Saturates instead of wrapping: from start_ 5000 the target is 0.
    offset = start_ < kWindowStep ? 0 : start_ - kWindowStep;
    return true;
}

bool HexWindow::target_for(std::uint64_t first, std::uint64_t last, std::uint64_t& offset) const {
    // Clamps last to the final byte, so with length 20000 a last of 30000 becomes 19999.
    last = std::min(last, length_ == 0 ? 0 : length_ - 1);
    if (first > last || (holds(first) && holds(last))) {
        return false;
    }
    std::uint64_t step = 0;
    // A single forward step is preferred when it covers the range. With start_ 0 and range [12000,
    // 20000], the step is 11384 and 20000 < 27768, so the target is 11384.
    if (first >= start_ && forward_target(step) && first >= step && last < step + kBlockSize) {
        offset = step;
        return true;
    }
    if (last < end_ && back_target(step) && first >= step && last < step + kBlockSize) {
        offset = step;
        return true;
    }
    offset = first;
    // Otherwise the window starts at first, pulled back so it stays full. With length 20000 and
    // range [18000, 18100], the target is 20000 - 16384 = 3616.
    if (length_ > kBlockSize && length_ - offset < kBlockSize && last - first < kBlockSize) {
        offset = length_ - kBlockSize;
    }
    return true;
}

void HexWindow::set(std::uint64_t offset, std::uint8_t value) {
    // Precondition: offset lies inside the window; nothing here checks it.
    const std::size_t at = static_cast<std::size_t>(offset - start_);
    if (buffer_[at] != value || !dirty_[at]) {
        buffer_[at] = value;
        dirty_[at] = true;
    }
    modified_ = true;
}

WriteBack HexWindow::write_back() {
    if (!modified_) {
        return WriteBack::kNothing;
    }
    const std::size_t count = static_cast<std::size_t>(end_ - start_);
    std::size_t i = 0;
    // Each maximal run of marked bytes is one write_at. Marks at 3, 4, 5 and 9 give two writes: 3
    // bytes at start_+3 and 1 byte at start_+9. Only bytes below end_ - start_ are scanned.
    while (i < count) {
        if (!dirty_[i]) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < count && dirty_[j]) {
            ++j;
        }
        const std::span<const std::uint8_t> run(buffer_.data() + i, j - i);
        if (io_.write_at(start_ + i, run) != run.size()) {
            return WriteBack::kFailed;
        }
        // Only the run just written is unmarked. After a later failure, the runs already written
        // stay unmarked, while the failed run and those after it keep their marks.
        std::fill(dirty_.begin() + static_cast<std::ptrdiff_t>(i),
                  dirty_.begin() + static_cast<std::ptrdiff_t>(j), false);
        i = j;
    }
    if (!io_.flush()) {
        return WriteBack::kFailed;
    }
    // The flag is cleared only after both the writes and the flush have succeeded.
    modified_ = false;
    return WriteBack::kWritten;
}

void HexWindow::drop_changes() {
    // The buffer keeps the edited bytes; only the marks and the flag go.
    std::fill(dirty_.begin(), dirty_.end(), false);
    modified_ = false;
}

}  // namespace vellum::editors
