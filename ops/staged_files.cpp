/*
 * Stages whole files beside their targets and renames them all at the end. stage writes all the
 * bytes at once into a NewFileWrite and keeps the entry only when that write succeeds. commit
 * renames the entries in staging order. discard and the destructor clear the entries, which
 * destroys their NewFileWrite objects.
 */
#include "ops/staged_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "files/safe_write.h"

namespace vellum::ops {

namespace {

// A link is written at its target and stays a link.
std::string resolved_target(const std::string& target) {
    struct stat st {};
    // Only a link is resolved, and realpath also resolves links in the directory part. For a
    // dangling link realpath fails, so the link's own path is used.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char buffer[PATH_MAX];
        if (::realpath(target.c_str(), buffer) != nullptr) {
            return buffer;
        }
    }
    return target;
}

}  // namespace

StagedFiles::~StagedFiles() {
    discard();
}

void StagedFiles::discard() {
    entries_.clear();
}

int StagedFiles::stage(const std::string& target, std::span<const std::uint8_t> bytes,
                       bool replace) {
    // The files of a conversion hold data found elsewhere: one sync at the end.
    Entry entry{std::make_unique<files::NewFileWrite>(resolved_target(target), files::Flush::kCopy),
                resolved_target(target), replace};
    if (!entry.file->ok()) {
        error_ = entry.file->last_error();
        return 1;
    }
    if (const int error = entry.file->write_at(0, bytes.data(), bytes.size()); error != 0) {
        error_ = error;
        return 1;
    }
    entries_.push_back(std::move(entry));
    return 0;
}

int StagedFiles::commit() {
    // Targets renamed before a failing one stay renamed; split_file removes the ones it created.
    for (Entry& e : entries_) {
        if (const int error = e.file->commit(e.replace); error != 0) {
            error_ = error;
            discard();
            return 1;
        }
    }
    entries_.clear();
    return 0;
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    // stat follows links, so a link and its target count as the same file. A missing name makes
    // the result false.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool path_exists(const std::string& path) {
    struct stat st {};
    // lstat does not follow links, so a dangling link still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace vellum::ops
