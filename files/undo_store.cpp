#include "files/undo_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string_view>
#include <utility>

#include "files/names.h"
#include "files/safe_write.h"
#include "files/whole_file.h"

namespace vellum::files {

// One change of a container as the index keeps it.
struct UndoStore::Record {
    std::int64_t time_ns = 0;
    bool undone = false;
    std::string version;  // the container before the change
    std::uint64_t version_bytes = 0;
    std::int64_t version_stamp = 0;  // the kept file's modification time (ns)
    std::string redo;                // an undone change: the container after it
    std::uint64_t redo_bytes = 0;
    std::int64_t redo_stamp = 0;
    std::string what;
};

// A container's folder: its path, what it was after the last change made
// here, and its changes, oldest first.
// An undo or redo written down before its rename: a run killed between the
// two leaves the index able to tell which of them the container is.
struct Pending {
    bool active = false;
    bool redo = false;
    std::size_t record = 0;
    FileIdentity after;  // the container once the rename is done
    std::string kept;    // an undo: the version it replaces, for the redo
    std::uint64_t kept_bytes = 0;
    std::int64_t kept_stamp = 0;
};

struct UndoStore::Index {
    std::string path;
    bool has_current = false;
    FileIdentity current;
    std::vector<Record> records;
    Pending pending;
};

namespace {

constexpr const char* kIndexName = "index";
constexpr const char* kIndexHeader = "vellum-undo 1";
constexpr const char* kLockName = "lock";
constexpr const char* kVersionSuffix = ".ver";
constexpr const char* kNoFile = "-";
constexpr int kFolderProbes = 16;
constexpr std::uint64_t kBytesPerMegabyte = 1u << 20;
constexpr unsigned kPrivateFolder = 0700;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;
// A container larger than this share of the store's total is not kept.
constexpr std::uint64_t kLargestShareDivisor = 4;

// The store's own lock: every read-modify-write of an index holds it, so
// two programs keeping versions at once never lose each other's records.
class StoreLock {
  public:
    explicit StoreLock(const std::string& directory) {
        ::mkdir(directory.c_str(), kPrivateFolder);
        fd_ = ::open((directory + "/" + kLockName).c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// A kept file's modification time in ns: a kept old file that another
// program still had open and wrote to since is never put back.
std::int64_t stamp_of(const FileIdentity& identity) {
    return identity.modified_seconds * kNanosecondsPerSecond + identity.modified_nanoseconds;
}

// True when the kept file `path` is still `bytes` long and of `stamp`.
bool kept_file_intact(const std::string& path, std::uint64_t bytes, std::int64_t stamp) {
    FileIdentity now;
    return identify_file(path, now) == 0 && now.size == bytes && stamp_of(now) == stamp;
}

std::int64_t now_ns() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kNanosecondsPerSecond + ts.tv_nsec;
}

// FNV-1a: a container's folder name from its path.
std::string path_hash(const std::string& path) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char c : path) {
        h = (h ^ c) * 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Index fields are separated by blanks: blanks, controls and '%' are written %XX.
std::string escape(const std::string& text) {
    std::string out;
    for (const unsigned char c : text) {
        if (c <= ' ' || c == '%' || c == 0x7F) {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out.empty() ? "%" : out;
}

std::string unescape(const std::string& text) {
    if (text == "%") {
        return {};
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// A new file in the store holding a copy of `from`. 0 or the errno.
int copy_to_new(const std::string& from, const std::string& to) {
    std::vector<std::uint8_t> bytes;
    if (const int error = load_whole_file(from, bytes); error != 0) {
        return error;
    }
    NewFileWrite out(to);
    if (!out.ok()) {
        return out.last_error();
    }
    const int error = out.write_at(0, bytes.data(), bytes.size());
    return error != 0 ? error : out.commit(false);
}

// The old file kept under `to`: a hard link to its inode where possible
// (checked to be the very file locked), else a copy. A file with other
// names is copied: a change made through one of them would change the
// version kept.
int link_or_copy(const std::string& from, const FileIdentity& expected, const std::string& to) {
    struct stat st {};
    const bool one_name = ::stat(from.c_str(), &st) == 0 && st.st_nlink == 1;
    if (one_name && link_name(from, to) == 0) {
        FileIdentity linked;
        if (identify_file(to, linked) == 0 && linked.device == expected.device &&
            linked.inode == expected.inode) {
            return 0;
        }
        ::unlink(to.c_str());
    }
    return copy_to_new(from, to);
}

void remove_file(const std::string& folder, const std::string& name) {
    if (!name.empty() && name != kNoFile) {
        ::unlink((folder + "/" + name).c_str());
    }
}

// The bytes of the regular files in a store folder.
std::uint64_t folder_bytes(const std::string& folder) {
    std::uint64_t bytes = 0;
    std::vector<std::string> names;
    directory_names(folder, names);
    for (const std::string& name : names) {
        struct stat st {};
        if (::lstat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            bytes += static_cast<std::uint64_t>(st.st_size);
        }
    }
    return bytes;
}

// A store folder and every file in it.
void remove_folder(const std::string& folder) {
    std::vector<std::string> names;
    directory_names(folder, names);
    for (const std::string& name : names) {
        ::unlink((folder + "/" + name).c_str());
    }
    ::rmdir(folder.c_str());
}

}  // namespace

// --- KeptVersion ---

KeptVersion::~KeptVersion() {
    drop();
}

KeptVersion::KeptVersion(KeptVersion&& other) noexcept {
    *this = std::move(other);
}

KeptVersion& KeptVersion::operator=(KeptVersion&& other) noexcept {
    if (this != &other) {
        drop();
        store_ = other.store_;
        note_ = other.note_;
        container_ = std::move(other.container_);
        file_ = std::move(other.file_);
        bytes_ = other.bytes_;
        before_ = other.before_;
        stamp_ = other.stamp_;
        other.store_ = nullptr;
    }
    return *this;
}

void KeptVersion::record(const FileIdentity& after) {
    if (store_ != nullptr) {
        store_->record(*this, after);
    }
}

void KeptVersion::record_now() {
    FileIdentity after;
    if (store_ != nullptr && identify_file(container_, after) == 0) {
        store_->record(*this, after);
    }
}

void KeptVersion::drop() {
    if (store_ == nullptr) {
        return;
    }
    ::unlink(file_.c_str());
    if (note_ != nullptr && note_->result == KeepResult::kKept) {
        note_->result = KeepResult::kNotAsked;
    }
    store_ = nullptr;
}

// --- UndoStore ---

UndoStore::UndoStore(std::string directory, UndoLimits limits)
    : directory_(std::move(directory)), limits_(limits) {}

bool UndoStore::first_notice(const std::string& container) {
    return noticed_.insert(container).second;
}

std::string UndoStore::folder_for(const std::string& container, bool create) {
    const std::string base = path_hash(container);
    // The container's own folder wherever it lies among its probes (one
    // before it may have gone); else the first free one, when asked for.
    std::string free_folder;
    for (int probe = 0; probe < kFolderProbes; ++probe) {
        const std::string folder =
            directory_ + "/" + (probe == 0 ? base : base + "-" + std::to_string(probe));
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0) {
            if (free_folder.empty()) {
                free_folder = folder;
            }
            continue;
        }
        Index index;
        const int read = S_ISDIR(st.st_mode) ? read_index(folder, index) : EINVAL;
        if (read == 0 && index.path == container) {
            return folder;
        }
        if (read == ENOENT && free_folder.empty()) {
            free_folder = folder;  // made for this container by a run that kept nothing yet
        }
    }
    if (!create || free_folder.empty()) {
        return {};
    }
    ::mkdir(directory_.c_str(), kPrivateFolder);
    struct stat st {};
    if (::lstat(free_folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) ? free_folder : std::string();
    }
    return ::mkdir(free_folder.c_str(), kPrivateFolder) == 0 ? free_folder : std::string();
}

int UndoStore::read_index(const std::string& folder, Index& index) {
    index = Index{};
    std::vector<std::uint8_t> bytes;
    if (const int error = load_whole_file(folder + "/" + kIndexName, bytes); error != 0) {
        return error;
    }
    const std::string text(bytes.begin(), bytes.end());
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kIndexHeader) {
        return EINVAL;
    }
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "path") {
            std::string path;
            fields >> path;
            index.path = unescape(path);
        } else if (kind == "current") {
            unsigned long long device = 0, inode = 0, size = 0;
            long long seconds = 0;
            long nanoseconds = 0;
            if (fields >> device >> inode >> size >> seconds >> nanoseconds) {
                index.has_current = true;
                index.current = {static_cast<dev_t>(device), static_cast<ino_t>(inode), size,
                                 seconds, nanoseconds};
            }
        } else if (kind == "pending") {
            Pending& p = index.pending;
            int redo = 0;
            unsigned long long device = 0, inode = 0, size = 0;
            long long seconds = 0;
            long nanoseconds = 0;
            if (fields >> redo >> p.record >> device >> inode >> size >> seconds >> nanoseconds >>
                p.kept >> p.kept_bytes >> p.kept_stamp) {
                p.active = true;
                p.redo = redo != 0;
                p.after = {static_cast<dev_t>(device), static_cast<ino_t>(inode), size, seconds,
                           nanoseconds};
                if (p.kept == kNoFile) {
                    p.kept.clear();
                }
            }
        } else if (kind == "change") {
            Record r;
            int undone = 0;
            std::string what;
            if (fields >> r.time_ns >> undone >> r.version >> r.version_bytes >> r.version_stamp >>
                r.redo >> r.redo_bytes >> r.redo_stamp >> what) {
                r.undone = undone != 0;
                r.what = unescape(what);
                if (r.redo == kNoFile) {
                    r.redo.clear();
                }
                index.records.push_back(std::move(r));
            }
        }
    }
    return 0;
}

int UndoStore::write_index(const std::string& folder, const Index& index) {
    std::ostringstream text;
    text << kIndexHeader << '\n' << "path " << escape(index.path) << '\n';
    if (index.has_current) {
        const FileIdentity& c = index.current;
        text << "current " << static_cast<unsigned long long>(c.device) << ' '
             << static_cast<unsigned long long>(c.inode) << ' ' << c.size << ' '
             << c.modified_seconds << ' ' << c.modified_nanoseconds << '\n';
    }
    if (const Pending& p = index.pending; p.active) {
        text << "pending " << (p.redo ? 1 : 0) << ' ' << p.record << ' '
             << static_cast<unsigned long long>(p.after.device) << ' '
             << static_cast<unsigned long long>(p.after.inode) << ' ' << p.after.size << ' '
             << p.after.modified_seconds << ' ' << p.after.modified_nanoseconds << ' '
             << (p.kept.empty() ? kNoFile : p.kept) << ' ' << p.kept_bytes << ' ' << p.kept_stamp
             << '\n';
    }
    for (const Record& r : index.records) {
        text << "change " << r.time_ns << ' ' << (r.undone ? 1 : 0) << ' ' << r.version << ' '
             << r.version_bytes << ' ' << r.version_stamp << ' '
             << (r.redo.empty() ? kNoFile : r.redo) << ' ' << r.redo_bytes << ' ' << r.redo_stamp
             << ' ' << escape(r.what) << '\n';
    }
    const std::string bytes = text.str();
    NewFileWrite out(folder + "/" + kIndexName);
    if (!out.ok()) {
        return out.last_error();
    }
    if (const int error =
            out.write_at(0, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        error != 0) {
        return error;
    }
    return out.commit(true);
}

// Versions no record names: left by a run killed between keeping and
// recording. Only called while the container's lock is held, so no other
// run has a version of this container under way.
void UndoStore::remove_orphans(const std::string& folder, const Index& index) {
    std::vector<std::string> names;
    directory_names(folder, names);
    const std::string_view suffix = kVersionSuffix;
    for (const std::string& name : names) {
        if (name.size() <= suffix.size() ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const bool named =
            std::any_of(index.records.begin(), index.records.end(),
                        [&name](const Record& r) { return r.version == name || r.redo == name; });
        if (!named) {
            remove_file(folder, name);
        }
    }
}

// Settles an undo or redo written down before its rename by what the
// container is now: done when it is what the rename made, else not done
// (its kept version goes). True when there was one.
bool UndoStore::settle_pending(const std::string& folder, Index& index, const FileIdentity& now) {
    Pending& p = index.pending;
    if (!p.active) {
        return false;
    }
    if (now == p.after && p.record < index.records.size()) {
        Record& r = index.records[p.record];
        if (p.redo) {
            remove_file(folder, r.redo);
            r.redo.clear();
            r.redo_bytes = 0;
            r.redo_stamp = 0;
            r.undone = false;
        } else {
            r.undone = true;
            r.redo = p.kept;
            r.redo_bytes = p.kept_bytes;
            r.redo_stamp = p.kept_stamp;
        }
        index.current = p.after;
        index.has_current = true;
    } else if (!p.redo) {
        remove_file(folder, p.kept);
    }
    p = Pending{};
    return true;
}

std::string UndoStore::new_version_name(const std::string& folder) {
    for (int attempt = 0;; ++attempt) {
        std::string name = std::to_string(now_ns()) + "-" + std::to_string(::getpid()) + "-" +
                           std::to_string(attempt) + kVersionSuffix;
        struct stat st {};
        if (::lstat((folder + "/" + name).c_str(), &st) != 0) {
            return name;
        }
    }
}

KeptVersion UndoStore::keep(const ContainerLock& lock, ChangeNote& note, bool may_link) {
    KeptVersion kept;
    if (!enabled() || !lock.held()) {
        return kept;
    }
    const std::string& container = lock.file();
    StoreLock store_lock(directory_);
    if (!store_lock.held()) {
        note.result = KeepResult::kFailed;
        return kept;
    }
    // A staged rewrite replaces the very file locked; an in-place change
    // starts from what the file is now.
    FileIdentity before = lock.identity();
    if (!may_link && identify_file(container, before) != 0) {
        note.result = KeepResult::kFailed;
        return kept;
    }
    if (before.size > limits_.total_bytes / kLargestShareDivisor) {
        // Not kept, and the changes before it can no longer be taken back.
        note.result = KeepResult::kTooLarge;
        if (const std::string folder = folder_for(container, false); !folder.empty()) {
            Index index;
            if (read_index(folder, index) == 0) {
                for (const Record& r : index.records) {
                    remove_file(folder, r.version);
                    remove_file(folder, r.redo);
                }
                index.records.clear();
                index.has_current = false;
                write_index(folder, index);
            }
        }
        return kept;
    }
    const std::string folder = folder_for(container, true);
    if (folder.empty()) {
        note.result = KeepResult::kFailed;
        return kept;
    }
    const std::string file = folder + "/" + new_version_name(folder);
    const int error =
        may_link ? link_or_copy(container, lock.identity(), file) : copy_to_new(container, file);
    if (error != 0) {
        note.result = KeepResult::kFailed;
        return kept;
    }
    kept.store_ = this;
    kept.note_ = &note;
    kept.container_ = container;
    kept.file_ = file;
    kept.bytes_ = before.size;
    kept.before_ = before;
    FileIdentity kept_file;
    identify_file(file, kept_file);
    kept.stamp_ = stamp_of(kept_file);
    note.result = KeepResult::kKept;
    return kept;
}

KeptVersion UndoStore::keep_replaced(const ContainerLock& lock, ChangeNote& note) {
    return keep(lock, note, true);
}

KeptVersion UndoStore::keep_copy(const ContainerLock& lock, ChangeNote& note) {
    return keep(lock, note, false);
}

void UndoStore::record(KeptVersion& kept, const FileIdentity& after) {
    StoreLock store_lock(directory_);
    const std::string folder = folder_for(kept.container_, true);
    Index index;
    if (folder.empty() || !store_lock.held()) {
        kept.drop();
        return;
    }
    const int read = read_index(folder, index);
    if (read != 0 && read != ENOENT) {
        index = Index{};
    }
    // An undo or redo cut off around its rename: the container as it was
    // before this change tells whether it was done.
    settle_pending(folder, index, kept.before_);
    index.path = kept.container_;
    // Older changes hold only while the container was what the last one
    // left; a change made while others were undone ends their redo.
    const bool continues = index.has_current && index.current == kept.before_;
    std::vector<Record> records;
    for (Record& r : index.records) {
        if (continues && !r.undone) {
            records.push_back(std::move(r));
        } else {
            remove_file(folder, r.version);
            remove_file(folder, r.redo);
        }
    }
    Record r;
    r.time_ns = clock ? clock() * kNanosecondsPerSecond : now_ns();
    r.version = kept.file_.substr(folder.size() + 1);
    r.version_bytes = kept.bytes_;
    r.version_stamp = kept.stamp_;
    r.what = kept.note_ != nullptr ? kept.note_->what : std::string();
    records.push_back(std::move(r));
    while (records.size() > static_cast<std::size_t>(std::max(limits_.per_container, 1))) {
        remove_file(folder, records.front().version);
        remove_file(folder, records.front().redo);
        records.erase(records.begin());
    }
    index.records = std::move(records);
    index.has_current = true;
    index.current = after;
    remove_orphans(folder, index);
    if (write_index(folder, index) != 0) {
        kept.drop();
        return;
    }
    if (kept.note_ != nullptr) {
        kept.note_->result = KeepResult::kKept;
    }
    kept.store_ = nullptr;  // recorded: the version stays
    enforce_total();
}

// Drops the oldest changes of the whole store until it fits its size.
void UndoStore::enforce_total() {
    struct Folder {
        std::string path;
        Index index;
        bool changed = false;
    };
    std::vector<Folder> folders;
    // Folders whose index is no longer readable: their versions can never
    // be put back, but they take room until they go.
    std::vector<std::pair<std::string, std::uint64_t>> unreadable;
    std::vector<std::string> names;
    if (directory_names(directory_, names) != 0) {
        return;
    }
    for (const std::string& name : names) {
        if (name == kLockName) {
            continue;
        }
        Folder f{directory_ + "/" + name, {}, false};
        const int read = read_index(f.path, f.index);
        if (read == 0 && f.index.pending.active) {
            continue;  // its records are named by place until it is settled
        }
        if (read == 0) {
            folders.push_back(std::move(f));
        } else if (read == EINVAL) {
            unreadable.emplace_back(f.path, folder_bytes(f.path));
        }
    }
    std::uint64_t total = 0;
    for (const Folder& f : folders) {
        for (const Record& r : f.index.records) {
            total += r.version_bytes + r.redo_bytes;
        }
    }
    for (const auto& [path, bytes] : unreadable) {
        total += bytes;
    }
    for (const auto& [path, bytes] : unreadable) {
        if (total <= limits_.total_bytes) {
            break;
        }
        remove_folder(path);
        total -= bytes;
    }
    while (total > limits_.total_bytes) {
        Folder* oldest = nullptr;
        for (Folder& f : folders) {
            if (!f.index.records.empty() &&
                (oldest == nullptr ||
                 f.index.records.front().time_ns < oldest->index.records.front().time_ns)) {
                oldest = &f;
            }
        }
        if (oldest == nullptr) {
            break;
        }
        // Undone changes are the newest: when the oldest is undone, all are,
        // and redo cannot skip the first of them. They go together.
        const std::size_t count =
            oldest->index.records.front().undone ? oldest->index.records.size() : std::size_t{1};
        for (std::size_t i = 0; i < count; ++i) {
            const Record& r = oldest->index.records[i];
            total -= r.version_bytes + r.redo_bytes;
            remove_file(oldest->path, r.version);
            remove_file(oldest->path, r.redo);
        }
        oldest->index.records.erase(
            oldest->index.records.begin(),
            oldest->index.records.begin() + static_cast<std::ptrdiff_t>(count));
        oldest->changed = true;
    }
    for (const Folder& f : folders) {
        if (f.changed) {
            write_index(f.path, f.index);
        }
    }
}

std::vector<UndoEntry> UndoStore::list(const std::string& container) {
    std::vector<UndoEntry> entries;
    const std::string path = resolved(container);
    if (!enabled() || path.empty()) {
        return entries;
    }
    StoreLock store_lock(directory_);
    const std::string folder = folder_for(path, false);
    Index index;
    if (folder.empty() || read_index(folder, index) != 0) {
        return entries;
    }
    for (auto r = index.records.rbegin(); r != index.records.rend(); ++r) {
        entries.push_back({r->time_ns / kNanosecondsPerSecond, r->what, r->undone,
                           r->version_bytes + r->redo_bytes});
    }
    return entries;
}

UndoResult UndoStore::put_back(const std::string& container, bool redo, bool dry_run) {
    UndoResult result;
    const std::string path = resolved(container);
    if (path.empty()) {
        return {UndoCode::kFailed, errno, {}};
    }
    if (!enabled()) {
        return {UndoCode::kNothing, 0, {}};
    }
    ContainerLock lock;
    if (const int locked = lock.acquire(path); locked != 0) {
        if (locked == EACCES || locked == EPERM || locked == EROFS) {
            return {UndoCode::kWriteProtected, locked, {}};
        }
        return {locked == kErrorBusy ? UndoCode::kBusy : UndoCode::kFailed, locked, {}};
    }
    StoreLock store_lock(directory_);
    const std::string folder = folder_for(path, false);
    Index index;
    if (folder.empty() || read_index(folder, index) != 0) {
        return {UndoCode::kNothing, 0, {}};
    }
    if (settle_pending(folder, index, lock.identity())) {
        write_index(folder, index);
    }
    // Undone changes are the newest ones: undo takes the newest still in
    // force, redo the oldest undone.
    Record* record = nullptr;
    if (redo) {
        for (Record& r : index.records) {
            if (r.undone) {
                record = &r;
                break;
            }
        }
    } else {
        for (auto r = index.records.rbegin(); r != index.records.rend(); ++r) {
            if (!r->undone) {
                record = &*r;
                break;
            }
        }
    }
    if (record == nullptr) {
        return {UndoCode::kNothing, 0, {}};
    }
    result.entry = {record->time_ns / kNanosecondsPerSecond, record->what, record->undone,
                    record->version_bytes + record->redo_bytes};
    if (!index.has_current || !(lock.identity() == index.current)) {
        result.code = UndoCode::kChanged;
        return result;
    }
    const std::string source = folder + "/" + (redo ? record->redo : record->version);
    if (!kept_file_intact(source, redo ? record->redo_bytes : record->version_bytes,
                          redo ? record->redo_stamp : record->version_stamp)) {
        result.code = UndoCode::kKeptChanged;
        return result;
    }
    if (dry_run) {
        return result;
    }
    SafeWrite out(path.c_str(), &lock);
    if (!out.ok()) {
        return {UndoCode::kFailed, out.last_error(), result.entry};
    }
    std::vector<std::uint8_t> bytes;
    int error = load_whole_file(source, bytes);
    if (error == 0 && out.write_at(0, bytes.data(), bytes.size()) != bytes.size()) {
        error = out.last_error() != 0 ? out.last_error() : EIO;
    }
    // An undo keeps what it replaces, for the redo.
    std::string kept;
    FileIdentity kept_file;
    if (error == 0 && !redo) {
        kept = new_version_name(folder);
        error = link_or_copy(path, lock.identity(), folder + "/" + kept);
        if (error != 0) {
            kept.clear();
        } else {
            identify_file(folder + "/" + kept, kept_file);
        }
    }
    // Written down before the rename, settled after it (or by the next run,
    // should this one be killed in between).
    Pending& pending = index.pending;
    if (error == 0) {
        pending.active = out.identify_new(pending.after) == 0;
        pending.redo = redo;
        pending.record = static_cast<std::size_t>(record - index.records.data());
        pending.kept = kept;
        pending.kept_bytes = kept_file.size;
        pending.kept_stamp = stamp_of(kept_file);
        if (pending.active) {
            write_index(folder, index);
        }
    }
    if (error == 0 && out.commit() != 0) {
        error = out.last_error() != 0 ? out.last_error() : EIO;
    }
    if (error != 0) {
        pending.active = false;
        write_index(folder, index);
        remove_file(folder, kept);
        return {UndoCode::kFailed, error, result.entry};
    }
    pending.active = true;
    pending.after = lock.identity();
    settle_pending(folder, index, lock.identity());
    write_index(folder, index);
    enforce_total();
    result.entry.undone = !redo;
    return result;
}

UndoResult UndoStore::next_undo(const std::string& container) {
    return put_back(container, false, true);
}

UndoResult UndoStore::next_redo(const std::string& container) {
    return put_back(container, true, true);
}

UndoResult UndoStore::undo(const std::string& container) {
    return put_back(container, false, false);
}

UndoResult UndoStore::redo(const std::string& container) {
    return put_back(container, true, false);
}

UndoStore undo_store_in(const std::string& home) {
    if (home.empty()) {
        return {};
    }
    UndoLimits limits;
    if (const char* size = std::getenv(kUndoSizeVariable); size != nullptr && *size != '\0') {
        // Digits only; a figure past what fits means no limit to speak of.
        const std::string_view text(size);
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
            errno = 0;
            const unsigned long long megabytes = std::strtoull(size, nullptr, 10);
            const std::uint64_t most = UINT64_MAX / kBytesPerMegabyte;
            limits.total_bytes = errno == ERANGE || megabytes > most
                                     ? UINT64_MAX
                                     : static_cast<std::uint64_t>(megabytes) * kBytesPerMegabyte;
        }
    }
    return UndoStore(home + "/" + kUndoFolder, limits);
}

std::string undo_entry_time(const UndoEntry& entry, std::int64_t now) {
    const std::time_t then_t = static_cast<std::time_t>(entry.time);
    const std::time_t now_t = static_cast<std::time_t>(now);
    tm then{}, today{};
    ::localtime_r(&then_t, &then);
    ::localtime_r(&now_t, &today);
    char text[32];
    if (then.tm_year == today.tm_year && then.tm_yday == today.tm_yday) {
        std::strftime(text, sizeof text, "%H:%M", &then);
    } else {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &then);
    }
    return text;
}

}  // namespace vellum::files
