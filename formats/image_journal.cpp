/*
 * Records every write_at and resize that passes through ImageJournal to a target ImageIo, together
 * with the bytes each one replaced. A step then ends in commit, which flushes, reads every written
 * range back and compares it, or in rollback, which writes the kept bytes back newest first.
 * steps_ lists the changes in call order. failed_ latches any short write or resize that returns
 * nonzero. clear resets both, and commit and rollback each end by calling it. FailingImage wraps a
 * MemoryImage and counts its write_at, resize and flush calls so that a chosen call fails, which
 * drives these failure paths.
 */
#include "formats/image_journal.h"

#include <algorithm>

namespace vellum::formats {

void ImageJournal::note_change() {
    // The hook runs only while steps_ is empty, so it runs once per step: before the first change
    // after construction, after commit or after rollback.
    if (steps_.empty() && before_first_change_) {
        before_first_change_();
    }
}

std::size_t ImageJournal::write_at(std::uint64_t offset, std::span<const std::uint8_t> in) {
    note_change();
    Step step;
    step.offset = offset;
    step.old_bytes.resize(in.size());
    // old_bytes shrinks to what the target really returned. A 10-byte write at offset 95 of a
    // 100-byte image therefore keeps only 5 old bytes.
    step.old_bytes.resize(target_.read_at(offset, step.old_bytes));
    step.new_bytes.assign(in.begin(), in.end());
    const std::size_t written = target_.write_at(offset, in);
    if (written != in.size()) {
        // A short write only sets the flag. The step is still recorded so that rollback can put
        // back its old bytes.
        failed_ = true;
    }
    steps_.push_back(std::move(step));
    return written;
}

int ImageJournal::resize(std::uint64_t new_size) {
    note_change();
    Step step;
    step.resize = true;
    step.offset = target_.size();
    step.new_size = new_size;
    // Only a shrink keeps bytes, namely the cut tail [new_size, old size). A grown part needs
    // none, because rollback resizes back to the old size.
    if (new_size < step.offset) {
        step.old_bytes.resize(static_cast<std::size_t>(step.offset - new_size));
        step.old_bytes.resize(target_.read_at(new_size, step.old_bytes));
    }
    const int result = target_.resize(new_size);
    if (result != 0) {
        failed_ = true;
    }
    steps_.push_back(std::move(step));
    return result;
}

bool ImageJournal::verify() {
    // The last resize step decides the size the image should now have. With no resize step the
    // check below compares the size with itself.
    std::uint64_t final_size = target_.size();
    for (const Step& step : steps_) {
        if (step.resize) {
            final_size = step.new_size;
        }
    }
    if (final_size != target_.size()) {
        return false;
    }
    std::vector<std::uint8_t> expected;
    std::vector<std::uint8_t> found;
    // Each write starts as its own new bytes. Every later step then overlays them: a later write
    // replaces the bytes it overlaps, and a later resize zeroes the bytes at or past its new size,
    // so a shrink followed by a grow reads back zeros.
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        if (steps_[i].resize) {
            continue;
        }
        const std::uint64_t start = steps_[i].offset;
        expected = steps_[i].new_bytes;
        // Later steps decide what these bytes hold now.
        for (std::size_t j = i + 1; j < steps_.size(); ++j) {
            const Step& later = steps_[j];
            for (std::size_t k = 0; k < expected.size(); ++k) {
                const std::uint64_t at = start + k;
                if (later.resize) {
                    if (at >= later.new_size) {
                        expected[k] = 0;
                    }
                } else if (at >= later.offset && at - later.offset < later.new_bytes.size()) {
                    expected[k] = later.new_bytes[static_cast<std::size_t>(at - later.offset)];
                }
            }
        }
        // Only the part inside the final size is read back. An 8-byte write at 100 with a final
        // size of 104 compares 4 bytes, and a write starting at or past the end compares none.
        const std::size_t inside = static_cast<std::size_t>(
            start >= final_size ? 0 : std::min<std::uint64_t>(expected.size(), final_size - start));
        found.assign(inside, 0);
        if (target_.read_at(start, found) != inside ||
            !std::equal(found.begin(), found.end(), expected.begin())) {
            return false;
        }
    }
    return true;
}

int ImageJournal::commit() {
    // Evaluation stops at the first failure, so a failed step or flush skips verify. Any failure
    // rolls back and returns 1, whatever rollback itself reports.
    if (failed_ || !target_.flush() || !verify()) {
        rollback();
        return 1;
    }
    clear();
    return 0;
}

int ImageJournal::rollback() {
    bool ok = true;
    // Undoing newest first means that, where steps overlap, the oldest kept bytes are written last
    // and so win.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        if (it->resize) {
            // A resize step is undone by returning to the old size and then writing any cut tail
            // back at the offset where it was cut.
            ok = target_.resize(it->offset) == 0 && ok;
            if (!it->old_bytes.empty()) {
                ok = target_.write_at(it->new_size, it->old_bytes) == it->old_bytes.size() && ok;
            }
        } else if (!it->old_bytes.empty()) {
            ok = target_.write_at(it->offset, it->old_bytes) == it->old_bytes.size() && ok;
        }
    }
    if (!steps_.empty()) {
        ok = target_.flush() && ok;
    }
    // The journal is emptied even when the replay failed.
    clear();
    return ok ? 0 : 1;
}

void ImageJournal::clear() {
    steps_.clear();
    failed_ = false;
}

bool FailingImage::fails_now() {
    // calls_ counts write_at, resize and flush together, starting from 1. With fail_at 3, kOnce
    // and kSilent fail only call 3, while kFromThen fails calls 3, 4 and so on.
    const int call = ++calls_;
    return call == fail_at_ || (mode_ == FailMode::kFromThen && call > fail_at_);
}

std::size_t FailingImage::write_at(std::uint64_t offset, std::span<const std::uint8_t> in) {
    if (!fails_now()) {
        return memory_.write_at(offset, in);
    }
    if (mode_ != FailMode::kSilent) {
        // kOnce and kFromThen report 0 bytes and write nothing. kSilent writes every byte inverted
        // and reports the full length, so only a read-back can find it.
        return 0;
    }
    std::vector<std::uint8_t> flipped(in.begin(), in.end());
    for (std::uint8_t& b : flipped) {
        b = static_cast<std::uint8_t>(~b);
    }
    memory_.write_at(offset, flipped);
    return in.size();
}

int FailingImage::resize(std::uint64_t new_size) {
    // A failing resize returns 1 in every mode and leaves the memory unchanged.
    if (fails_now()) {
        return 1;
    }
    return memory_.resize(new_size);
}

}  // namespace vellum::formats
