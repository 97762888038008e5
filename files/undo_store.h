// The undo store: before VELLUM changes a container it keeps the version
// being replaced in the settings home (undo/), so that the last changes of
// each image, tape and archive can be taken back.
// - A staged rewrite keeps the old file by a hard link taken just before the
//   rename (no copy where the store shares the container's file system,
//   otherwise a copy); an in-place change keeps a copy taken under the
//   container's lock before its first write.
// - Each change is recorded with what the container was after it (device,
//   inode, size, time). Undo puts the kept version back through the same
//   lock and safe rename, and only while the container is still exactly
//   that; the version it replaces is kept in turn, so a redo can follow.
// - The store keeps the last changes of each container and a bounded total
//   size, the oldest going first; a container larger than a quarter of that
//   is not kept.
// Host files are not kept: they are the user's own file system's business.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files/container_lock.h"

namespace vellum::files {

struct UndoLimits {
    std::uint64_t total_bytes = 256ull << 20;
    int per_container = 20;
};

// The environment variable that sets the store's total size in MB (0 keeps nothing).
inline constexpr const char* kUndoSizeVariable = "VELLUM_UNDO_MB";
// The store's folder in the settings home.
inline constexpr const char* kUndoFolder = "undo";

// What keeping the previous version came to.
enum class KeepResult {
    kNotAsked,  // no store, or nothing changed
    kKept,
    kTooLarge,  // larger than a quarter of the store: the change cannot be undone
    kFailed,    // the store could not be written: the change went ahead unkept
};

class UndoStore;

// What a change is, handed to the write that makes it; the write sets `result`.
struct ChangeNote {
    UndoStore* store = nullptr;
    std::string what;  // in words: "deleted \"GAME\"", "formatted"
    KeepResult result = KeepResult::kNotAsked;
};

// One kept change of a container.
struct UndoEntry {
    std::int64_t time = 0;  // seconds since the epoch
    std::string what;
    bool undone = false;      // taken back (a redo can put it back)
    std::uint64_t bytes = 0;  // what its kept versions take in the store
};

enum class UndoCode {
    kDone,
    kNothing,         // no kept change to take back (or to put back)
    kChanged,         // the file changed since VELLUM last changed it
    kKeptChanged,     // the kept version itself was written to since (a program kept it open)
    kWriteProtected,  // the container may not be written
    kBusy,            // another writer holds it
    kFailed,          // error: the errno
};

struct UndoResult {
    UndoCode code = UndoCode::kDone;
    int error = 0;
    UndoEntry entry;  // the change taken back or put back
};

// A version set aside for a change under way: record() once the change is
// made; dropped (and its file removed) otherwise.
class KeptVersion {
  public:
    KeptVersion() = default;
    ~KeptVersion();
    KeptVersion(KeptVersion&& other) noexcept;
    KeptVersion& operator=(KeptVersion&& other) noexcept;
    KeptVersion(const KeptVersion&) = delete;
    KeptVersion& operator=(const KeptVersion&) = delete;

    bool active() const { return store_ != nullptr; }
    // The change is made and the container is now `after`.
    void record(const FileIdentity& after);
    // The same, the identity taken from the container's name.
    void record_now();

  private:
    friend class UndoStore;
    void drop();

    UndoStore* store_ = nullptr;
    ChangeNote* note_ = nullptr;
    std::string container_;
    std::string file_;  // the kept version, inside the container's folder of the store
    std::uint64_t bytes_ = 0;
    FileIdentity before_;     // what the container was when kept
    std::int64_t stamp_ = 0;  // the kept file's modification time (ns)
};

class UndoStore {
  public:
    // A store that keeps nothing.
    UndoStore() = default;
    UndoStore(std::string directory, UndoLimits limits);

    bool enabled() const { return !directory_.empty() && limits_.total_bytes > 0; }
    const std::string& directory() const { return directory_; }
    const UndoLimits& limits() const { return limits_; }

    // Before a staged rewrite renames its temporary over the locked
    // container: the old file is linked (or copied) into the store.
    KeptVersion keep_replaced(const ContainerLock& lock, ChangeNote& note);
    // Before an in-place change of the locked container: a copy of it now.
    KeptVersion keep_copy(const ContainerLock& lock, ChangeNote& note);

    // The kept changes of a container (a path; links are followed), newest first.
    std::vector<UndoEntry> list(const std::string& container);
    // What undo() or redo() would act on, changing nothing.
    UndoResult next_undo(const std::string& container);
    UndoResult next_redo(const std::string& container);
    // Puts back the version before the newest change not yet undone.
    UndoResult undo(const std::string& container);
    // Puts back the version the last undo replaced.
    UndoResult redo(const std::string& container);

    // True the first time a container is named here: a change too large to
    // keep is said once per run.
    bool first_notice(const std::string& container);

    // Seconds since the epoch for the records' times (the program's clock,
    // virtual in script mode); empty: the wall clock.
    std::function<std::int64_t()> clock;

  private:
    friend class KeptVersion;
    struct Record;
    struct Index;
    void record(KeptVersion& kept, const FileIdentity& after);
    KeptVersion keep(const ContainerLock& lock, ChangeNote& note, bool may_link);
    UndoResult put_back(const std::string& container, bool redo, bool dry_run);
    std::string folder_for(const std::string& container, bool create);
    int read_index(const std::string& folder, Index& index);
    int write_index(const std::string& folder, const Index& index);
    void remove_orphans(const std::string& folder, const Index& index);
    bool settle_pending(const std::string& folder, Index& index, const FileIdentity& now);
    void enforce_total();
    std::string new_version_name(const std::string& folder);

    std::string directory_;
    UndoLimits limits_;
    std::set<std::string> noticed_;
};

// The store in the settings home `home` ("" keeps nothing), its total size
// from kUndoSizeVariable when that holds a number.
UndoStore undo_store_in(const std::string& home);

// When a change was made, as the undo question shows it: "12:04" on the
// day `now` falls on, "2026-12-13 12:04" before.
std::string undo_entry_time(const UndoEntry& entry, std::int64_t now);

}  // namespace vellum::files
