/*
 * Fills a panel from a host directory. read_host_directory opens the directory and puts the .. row
 * first. It turns each name into a PanelEntry through host_entry_from_stat: attributes come from
 * the file status, the time stamp from pack_date_time, and the name and type are converted to
 * CP437. Entries that the per-side options hide are dropped: hidden and system entries, names
 * failing a wildcard filter, and file classes from classify_file that are switched off. Whole
 * names go to panel.host_names in step with panel.entries, and keep_first_entries cuts the count
 * back to the limit.
 */
#include "panels/host_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "loader/option_index.h"
#include "panels/host_alias.h"
#include "panels/panel_sort.h"
#include "panels/wildcard.h"
#include "platform/host_files.h"

namespace vellum::panels {

using loader::Option;

namespace {

constexpr std::array<std::string_view, 4> kExecutableExtensions = {"EXE", "COM", "BAT", "CMD"};
constexpr std::array<std::string_view, 25> kImageExtensions = {
    "D64", "D71", "D80", "D82", "D81", "T64", "LNX", "CRT", "G64", "TAP", "Z64", "X64", "ARK",
    "LBR", "ARC", "SDA", "SFX", "SPY", "CPK", "WRA", "D2M", "F64", "CVT", "WR3", "SRK"};

// Compares letter by letter after fold_upper; lengths must match, so EX never matches EXE.
bool equal_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_upper(a[i]) != fold_upper(b[i])) {
            return false;
        }
    }
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Directory handle that closes itself.
class DirHandle {
  public:
    explicit DirHandle(const std::string& path) {
        // O_DIRECTORY makes a non-directory fail here, and O_CLOEXEC keeps the descriptor out of
        // child processes.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            error_ = errno;
            return;
        }
        // If fdopendir fails, nothing owns the descriptor, so it is closed here; on success,
        // closedir in the destructor closes it.
        dir_ = ::fdopendir(fd);
        if (dir_ == nullptr) {
            error_ = errno;
            ::close(fd);
        }
    }
    ~DirHandle() {
        if (dir_ != nullptr) {
            ::closedir(dir_);
        }
    }
    // Not copyable, so one DIR is never closed twice.
    DirHandle(const DirHandle&) = delete;
    DirHandle& operator=(const DirHandle&) = delete;
    DIR* get() const { return dir_; }
    int error() const { return error_; }

  private:
    DIR* dir_ = nullptr;
    int error_ = 0;
};

}  // namespace

FileClass classify_file(std::string_view name) {
    const NameParts parts = split_host_name(name);
    for (std::string_view ext : kExecutableExtensions) {
        if (equal_folded(parts.extension, ext)) {
            return FileClass::kExecutable;
        }
    }
    for (std::string_view ext : kImageExtensions) {
        if (equal_folded(parts.extension, ext)) {
            return FileClass::kImage;
        }
    }
    const std::string_view ext = parts.extension;
    // Numbered container extensions: a letter from PSURD followed by two digits, such as P00 or
    // D12.
    if (ext.size() == 3 &&
        std::string_view("PSURD").find(fold_upper(ext[0])) != std::string_view::npos &&
        is_digit(ext[1]) && is_digit(ext[2])) {
        return FileClass::kImage;
    }
    // Name-prefix forms: 1!GAME or A!GAME (a digit 1 to 5 or a letter A to X, then one !) and
    // 3!!DATA (a digit 1 to 6, then two !).
    if (name.size() >= 3) {
        const char first = fold_upper(name[0]);
        const bool zip_letter = (first >= '1' && first <= '5') || (first >= 'A' && first <= 'X');
        if (zip_letter && name[1] == '!' && name[2] != '!') {
            return FileClass::kImage;
        }
        if (name[0] >= '1' && name[0] <= '6' && name[1] == '!' && name[2] == '!') {
            return FileClass::kImage;
        }
    }
    return FileClass::kOther;
}

void pack_date_time(std::time_t when, std::uint16_t& date, std::uint16_t& time) {
    std::tm tm{};
    // A failed conversion, or a year before 1980, gives day 1 of month 1 of 1980, since the year
    // field counts from 1980.
    if (::localtime_r(&when, &tm) == nullptr || tm.tm_year < 80) {
        date = static_cast<std::uint16_t>(1 << 5 | 1);
        time = 0;
        return;
    }
    // The year field is 7 bits, so 1980 + 127 = 2107 is the last year; later stamps become
    // 2107-12-31 23:59:58.
    if (tm.tm_year > 80 + 127) {
        date = static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31);
        time = static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29);
        return;
    }
    // The date holds the year offset in bits 9 to 15, the month in bits 5 to 8 and the day in bits
    // 0 to 4. The time holds hours, minutes and halved seconds. So 2024-03-15 10:30:44 packs to
    // date 22639 and time 21462.
    date = static_cast<std::uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    time = static_cast<std::uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

bool host_entry_from_stat(std::string_view name, int dir_fd, PanelEntry& entry) {
    if (name == "." || name == "..") {
        return false;
    }
    const std::string name_z(name);
    struct stat st {};
    // Links are shown as what they point to; one that leads nowhere (dangling
    // or looping) is shown as itself, a system entry that is never opened.
    if (::fstatat(dir_fd, name_z.c_str(), &st, 0) != 0 &&
        ::fstatat(dir_fd, name_z.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    entry = PanelEntry{};
    // Anything neither a directory nor a regular file, including a link that only the no-follow
    // call could read, is a system entry. Only regular files carry a size, and a negative size
    // reads as 0.
    if (S_ISDIR(st.st_mode)) {
        entry.attributes = platform::kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        entry.attributes = platform::kAttrArchive;
        entry.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    } else {
        entry.attributes = platform::kAttrSystem;
    }
    // Only the owner's write bit decides read-only.
    if ((st.st_mode & S_IWUSR) == 0) {
        entry.attributes |= platform::kAttrReadOnly;
    }
    if (name.front() == '.') {
        entry.attributes |= platform::kAttrHidden;
    }
    pack_date_time(st.st_mtime, entry.date, entry.time);
    const NameParts parts = split_host_name(name);
    formats::set_field(entry.name, host_name_cp437(parts.base));
    formats::set_field(entry.type_text, host_name_cp437(parts.extension));
    return true;
}

HostReadResult read_host_directory(Panel& panel, int side, loader::OptionTable options, int limit) {
    HostReadResult result;
    // A limit below 1 is raised to 1.
    limit = std::max(limit, 1);
    const int order = options.at(Option::SortOrder, side);
    const bool reverse = options.at(Option::ReverseSort, side) != 0;
    clear_entries(panel);
    const bool root = panel.directory == "/";
    if (!root) {
        // If the open fails, the panel is left holding only this .. row.
        append_entry(panel, formats::parent_entry(), "..");
    }
    DirHandle dir(panel.directory);
    if (dir.get() == nullptr) {
        result.status = 1;
        result.error = dir.error();
        return result;
    }
    const int dir_fd = ::dirfd(dir.get());
    const bool show_hidden = options.at(Option::ShowHidden, side) != 0;
    const bool file_filter =
        options.at(Option::FileFilterOn, side) != 0 && !panel.file_filter.empty();
    const bool dir_filter =
        options.at(Option::DirectoryFilterOn, side) != 0 && !panel.directory_filter.empty();
    const bool show_dirs = options.at(Option::ShowDirectories, side) != 0;
    const bool show_all = options.at(Option::ShowAllFiles, side) != 0;
    const bool show_exe = options.at(Option::ShowExecutables, side) != 0;
    const bool show_images = options.at(Option::ShowImages, side) != 0;
    const bool show_others = options.at(Option::ShowOthers, side) != 0;

    errno = 0;
    while (const dirent* d = ::readdir(dir.get())) {
        const std::string_view name(d->d_name);
        // The listing's own .. is not added again; its time stamp is copied onto the .. row added
        // above, which is entry 0.
        if (name == "..") {
            if (!root) {
                struct stat st {};
                if (::fstatat(dir_fd, "..", &st, 0) == 0) {
                    pack_date_time(st.st_mtime, panel.entries[0].date, panel.entries[0].time);
                }
            }
            continue;
        }
        PanelEntry entry;
        if (!host_entry_from_stat(name, dir_fd, entry)) {
            continue;
        }
        // System entries (devices, pipes, sockets, dangling links) are hidden together with dot
        // names when ShowHidden is off.
        if ((entry.attributes & (platform::kAttrHidden | platform::kAttrSystem)) != 0 &&
            !show_hidden) {
            continue;
        }
        if (is_directory_entry(entry)) {
            // Both filters match the CP437 form of the whole name, and a directory is checked
            // against its filter before ShowDirectories.
            if (dir_filter &&
                !match_wildcard(host_name_cp437(name), panel.directory_filter, MatchMode::kHost)) {
                continue;
            }
            if (!show_dirs) {
                continue;
            }
        } else {
            if (file_filter &&
                !match_wildcard(host_name_cp437(name), panel.file_filter, MatchMode::kHost)) {
                continue;
            }
            // With ShowAllFiles on, the class switches are never consulted.
            if (!show_all) {
                const FileClass cls = classify_file(name);
                const bool shown_class = cls == FileClass::kExecutable ? show_exe
                                         : cls == FileClass::kImage    ? show_images
                                                                       : show_others;
                if (!shown_class) {
                    continue;
                }
            }
        }
        // Every entry is read, so that what is kept when there are too many
        // does not depend on the order the file system hands them out; the
        // panel is cut back whenever it holds twice the limit.
        panel.entries.push_back(entry);
        panel.host_names.emplace_back(name);
        // Example with limit 1000: at 2000 entries the panel is cut to 1000 and reading goes on,
        // so the panel never holds twice the limit.
        if (entry_count(panel) >= 2 * limit) {
            keep_first_entries(panel, order, reverse, limit);
            result.too_many = true;
        }
    }
    // New names make the cached summary and the aliases stale.
    panel.summary_valid = false;
    panel.aliases.clear();
    // The .. row counts toward the limit, and reaching exactly limit entries also sets too_many.
    if (entry_count(panel) >= limit) {
        result.too_many = true;
        keep_first_entries(panel, order, reverse, limit);
    }
    return result;
}

}  // namespace vellum::panels
