/*
 * Opens a panel entry as a read-only ImageIo, choosing the path by container kind. Host files open
 * directly as HostFileImage. Disk-image and ZipCode disk entries become a ChainImage built from
 * one guarded walk of the sector links. Tape, PC64, LNX and stored archive members become a
 * WindowImage over a byte range of the container. Packed members are decoded block by block into
 * an unlinked temporary file. open_chain, open_window and copy_to_temporary set the result to kOk
 * first, then let set_damage lower it to kDamaged with message lines, so the bytes before the
 * damage stay readable.
 */
#include "formats/entry_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>

#include "formats/archive_messages.h"
#include "formats/archive_texts.h"
#include "formats/archives.h"
#include "formats/container_type.h"
#include "formats/lnx.h"
#include "formats/pc64.h"
#include "formats/t64.h"
#include "formats/zipcode.h"
#include "platform/cp437.h"

namespace vellum::formats {

namespace {

// An empty directory gives the name alone, and a trailing slash is not doubled: "a/" with "b" and
// "a" with "b" both give "a/b".
std::string join(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        return name;
    }
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

constexpr std::string_view kLoadingTitle = " Viewer Loading... ";

// Puts kMarkup and the letter C ahead of the text; message lines built here carry that prefix.
std::string centred(const std::string& text) {
    return std::string(1, kMarkup) + "C" + text;
}

// A member stored as a byte range of the container, after a short prefix
// (a tape file's load address).
class WindowImage final : public ImageIo {
  public:
    // `have` is what the container really holds from start_ onward, or 0 when start_ lies past its
    // end. When that is shorter than the range, the window is clipped and cut_ records it.
    // Example: container 1000 bytes, start 900, range length 200 gives have 100, length_ 100 and
    // cut_ true.
    WindowImage(std::unique_ptr<ImageIo> base, const RangeReader& range)
        : base_(std::move(base)), start_(range.start()), prefix_size_(range.prefix().size()) {
        std::copy(range.prefix().begin(), range.prefix().end(), prefix_.begin());
        const std::uint64_t have = base_->size() > start_ ? base_->size() - start_ : 0;
        cut_ = have < range.length();
        length_ = std::min(have, range.length());
    }
    bool cut() const { return cut_; }
    std::uint64_t size() const override { return prefix_size_ + length_; }
    bool writable() const override { return false; }
    // Offsets below prefix_size_ are served from prefix_, and the rest maps to start_ + (offset −
    // prefix_size_) in the base, clamped to length_. Example: prefix 2, reading 10 bytes at 0
    // copies 2 prefix bytes, then asks the base for 8 bytes at start_. A short base read gives a
    // short result.
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size() && offset < prefix_size_) {
            out[done++] = prefix_[static_cast<std::size_t>(offset++)];
        }
        // Returns after the prefix alone when it filled `out`, or when the offset lies at or past
        // the end of the window.
        if (done == out.size() || offset >= size()) {
            return done;
        }
        const std::uint64_t at = offset - prefix_size_;
        const std::size_t wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - done, length_ - at));
        return done + base_->read_at(start_ + at, out.subspan(done, wanted));
    }
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }

  private:
    std::unique_ptr<ImageIo> base_;
    std::uint64_t start_;
    std::uint64_t length_ = 0;
    std::array<std::uint8_t, 2> prefix_{};
    std::size_t prefix_size_;
    bool cut_ = false;
};

// A disk file as the list of its blocks, walked once; reads go to the
// sectors holding the bytes asked for.
class ChainImage final : public ImageIo {
  public:
    // open_chain builds these in file order with rising `first` and no gaps, which the binary
    // search in read_at depends on.
    struct Block {
        std::uint64_t position;  // of the block's data in the image
        std::uint64_t first;     // offset in the file of its first byte
        std::uint16_t length;
    };
    ChainImage(std::unique_ptr<ImageIo> base, std::vector<Block> blocks)
        : base_(std::move(base)), blocks_(std::move(blocks)) {
        // The file size is the end of the last block; a walk that found no valid block gives an
        // empty image.
        size_ = blocks_.empty() ? 0 : blocks_.back().first + blocks_.back().length;
    }
    std::uint64_t size() const override { return size_; }
    bool writable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        // upper_bound finds the first block starting after `offset`, and stepping back one gives
        // the block holding it. Only an empty list returns 0 here, because the first block starts
        // at 0.
        auto it = std::upper_bound(blocks_.begin(), blocks_.end(), offset,
                                   [](std::uint64_t o, const Block& b) { return o < b.first; });
        if (it == blocks_.begin()) {
            return 0;
        }
        --it;
        // A read may span several blocks; `at` is recomputed from offset + done, so after the
        // first block it is 0 for each following one.
        for (; it != blocks_.end() && done < out.size(); ++it) {
            const std::uint64_t at = offset + done - it->first;
            // This happens only for an offset past the used bytes of the short last block, which
            // ends the read.
            if (at >= it->length) {
                continue;
            }
            const std::size_t n = static_cast<std::size_t>(
                std::min<std::uint64_t>(it->length - at, out.size() - done));
            const std::size_t got = base_->read_at(it->position + at, out.subspan(done, n));
            done += got;
            if (got < n) {
                break;
            }
        }
        return done;
    }
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }

  private:
    std::unique_ptr<ImageIo> base_;
    std::vector<Block> blocks_;
    std::uint64_t size_ = 0;
};

// A ZipCode disk set decoded sector by sector as a D64.
class ZipSetImage final : public ImageIo {
  public:
    ZipSetImage() = default;
    ZipParts& parts() { return parts_; }
    ZipSectorTable& table() { return table_; }
    // After the parts are loaded and checked.
    void ready() { image_ = std::make_unique<ZipDiskImage>(parts_, table_); }
    // Before ready() there is no decoder, so the image is empty and every read returns 0; callers
    // fill parts() and table() first.
    std::uint64_t size() const override { return image_ ? image_->size() : 0; }
    bool writable() const override { return false; }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        return image_ ? image_->read_at(offset, out) : 0;
    }
    std::size_t write_at(std::uint64_t, std::span<const std::uint8_t>) override { return 0; }

  private:
    ZipParts parts_;
    ZipSectorTable table_{};
    std::unique_ptr<ZipDiskImage> image_;
};

// The first line names the file. The second depends on the status: kBadStart and kBadLink show the
// failing track/sector, and any status not listed falls to the decoding message.
std::vector<std::string> damage_text(ReadStatus status, std::string_view name, BlockPos at) {
    const std::string first = centred("The file \"" + std::string(name) + "\" is damaged.");
    switch (status) {
        case ReadStatus::kLoop:
            return {first, "Crosslinked file"};
        case ReadStatus::kBadStart:
        case ReadStatus::kBadLink:
            return {first, "Illegal track/sector (" + std::to_string(at.track) + "/" +
                               std::to_string(at.sector) + ")!"};
        case ReadStatus::kTruncated:
            return {first, "The source ends before the file does."};
        default:
            return {first, "The packed data cannot be decoded."};
    }
}

// The status is always recorded. Only a non-kOk status changes result to kDamaged and replaces the
// message; io is left in place, so the bytes before the damage stay viewable.
void set_damage(EntrySource& source, ReadStatus status, std::string_view name, BlockPos at = {}) {
    source.status = status;
    if (status != ReadStatus::kOk) {
        source.result = EntryOpen::kDamaged;
        source.message = damage_text(status, name, at);
    }
}

// A refusal with the given lines; an empty vector means no message box.
EntrySource refused(std::vector<std::string> message) {
    EntrySource source;
    source.result = EntryOpen::kRefused;
    source.message = std::move(message);
    return source;
}

// The second line is the path converted to CP437 for display.
EntrySource cannot_open(const std::string& path) {
    EntrySource source;
    source.result = EntryOpen::kCannotOpen;
    // The file message box's text and name.
    source.message = {centred("Can't open file for READ..."), platform::utf8_to_cp437(path)};
    return source;
}

// One guarded walk of the chain from the entry's first block.
void open_chain(std::unique_ptr<ImageIo> base, const DiskImage& image, const PanelEntry& row,
                EntrySource& source) {
    // Blocks gathered before any failure are kept, so a damaged chain still yields its readable
    // prefix.
    std::vector<ChainImage::Block> blocks;
    BlockGuard guard(image);
    int track = row.track;
    int sector = row.sector;
    std::uint64_t first = 0;
    ReadStatus status = ReadStatus::kOk;
    // The start block is tested before the loop so that a bad directory entry reports kBadStart
    // instead of kBadLink. The loop then tests every block again, the first included.
    if (!is_valid_block(image, track, sector)) {
        status = ReadStatus::kBadStart;
    }
    while (status == ReadStatus::kOk) {
        if (!is_valid_block(image, track, sector)) {
            status = ReadStatus::kBadLink;
            break;
        }
        // When the guard refuses a block, the chain is treated as crosslinked (kLoop) and the walk
        // stops.
        if (!guard.visit(track, sector)) {
            status = ReadStatus::kLoop;
            break;
        }
        const std::uint64_t position = sector_position(image, track, sector);
        std::array<std::uint8_t, 2> link{};
        // The whole sector, not just its two link bytes, must lie inside the base before the block
        // is accepted.
        if (position + kSectorSize > base->size() || base->read_at(position, link) != link.size()) {
            status = ReadStatus::kTruncated;
            break;
        }
        // A link track of 0 marks the last block, and its sector byte is the index of the last
        // used byte. The length is last − kData + 1; for example, a byte equal to kData means one
        // data byte. A value below kData gives 0.
        if (link[block::kLinkTrack] == 0) {
            const std::size_t last = link[block::kLinkSector];
            const auto length =
                static_cast<std::uint16_t>(last >= block::kData ? last - block::kData + 1 : 0);
            blocks.push_back({position + block::kData, first, length});
            break;
        }
        // A full block carries kDataSize bytes, and `first` advances by that much so the next
        // block's file offset follows on with no gap.
        blocks.push_back({position + block::kData, first, block::kDataSize});
        first += block::kDataSize;
        track = link[block::kLinkTrack];
        sector = link[block::kLinkSector];
    }
    // The image is built even on error. The track/sector given to set_damage are those of the link
    // that failed, which the message shows.
    source.io = std::make_unique<ChainImage>(std::move(base), std::move(blocks));
    source.result = EntryOpen::kOk;
    set_damage(source, status, row.name_view(),
               BlockPos{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector)});
}

void open_window(std::unique_ptr<ImageIo> base, const RangeReader& range, std::string_view name,
                 EntrySource& source) {
    auto window = std::make_unique<WindowImage>(std::move(base), range);
    // cut() is read before the window is moved into source.io.
    const bool cut = window->cut();
    source.io = std::move(window);
    source.result = EntryOpen::kOk;
    if (cut) {
        set_damage(source, ReadStatus::kTruncated, name);
    }
}

// An empty directory means /tmp. O_TMPFILE, where defined, gives a file with no name. If it fails
// at run time, mkstemp makes a named file that is unlinked at once, so only the descriptor keeps
// it alive. Returns a negative value when both fail.
int open_temporary(const std::string& directory) {
    const std::string where = directory.empty() ? "/tmp" : directory;
#ifdef O_TMPFILE
    const int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        return fd;
    }
#endif
    // File systems without unnamed files: a unique name, removed at once.
    std::string name = join(where, "vellumXXXXXX");
    const int named = ::mkstemp(name.data());
    if (named >= 0) {
        ::unlink(name.c_str());
    }
    return named;
}

// The member decoded once into an unnamed temporary file.
void copy_to_temporary(MemberReader& reader, std::uint64_t expected, std::string_view name,
                       Prompter& prompter, const std::string& temp_directory, EntrySource& source) {
    const int fd = open_temporary(temp_directory);
    if (fd < 0) {
        source.result = EntryOpen::kCannotOpen;
        source.message = {centred("Can't create a temporary file for the entry.")};
        return;
    }
    // From here the image owns the descriptor, so every early return closes it and discards the
    // partial file.
    auto image = std::make_unique<HostFileImage>(fd);
    const std::string shown(name);
    std::uint64_t written = 0;
    int blocks = 0;
    // The expected size is clamped to the int range the progress box takes; `written` is clamped
    // the same way below.
    const int total = static_cast<int>(std::min<std::uint64_t>(expected, 0x7FFFFFFF));
    // A total of 0 closes the progress box, whatever way the copy ends.
    struct CloseProgress {
        Prompter& prompter;
        const std::string& shown;
        ~CloseProgress() { prompter.progress(kLoadingTitle, shown, 0, 0); }
    } close_progress{prompter, shown};
    while (!reader.done()) {
        // A cancel is checked once per block, before the block is decoded; returning leaves io
        // null and no message.
        if (prompter.cancel_requested()) {
            source.result = EntryOpen::kCancelled;
            return;
        }
        const auto block = reader.next_block();
        std::size_t done = 0;
        // Writes at explicit offsets (written + done), so no file position is shared. EINTR
        // retries; zero or any other error abandons the copy with kCannotOpen.
        while (done < block.size()) {
            const ssize_t n = ::pwrite(fd, block.data() + done, block.size() - done,
                                       static_cast<off_t>(written + done));
            if (n <= 0) {
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                source.result = EntryOpen::kCannotOpen;
                source.message = {centred("Can't write the temporary file for the entry.")};
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        written += block.size();
        // Progress is reported on every 64th block, after blocks 64, 128 and so on, rather than
        // for each block.
        if (++blocks % 64 == 0) {
            prompter.progress(kLoadingTitle, shown,
                              static_cast<int>(std::min<std::uint64_t>(written, 0x7FFFFFFF)),
                              total);
        }
    }
    // The descriptor moves to a new HostFileImage because size_ is taken from fstat only in the
    // constructor. The first image saw the empty file, so only a fresh one sees every byte
    // written. After release() the old image no longer closes the descriptor.
    source.io = std::make_unique<HostFileImage>(image->release());
    source.result = EntryOpen::kOk;
    // The reader's final status decides kOk or kDamaged. An ARC reader's error then replaces the
    // message lines with the archive's own text, leaving the result as set.
    set_damage(source, reader.status(), name);
    if (const auto* arc = dynamic_cast<const ArcMemberReader*>(&reader)) {
        if (arc->error() != ArcError::kNone) {
            source.message = arc_error_text(arc->error(), name);
        }
    }
}

bool is_disk_kind(std::uint8_t kind) {
    return kind == kContainerD64 || kind == kContainerD71 || kind == kContainerD81 ||
           kind == kContainerD80 || kind == kContainerD82 || kind == kContainerX64;
}

}  // namespace

// The size is read once. A negative descriptor or a failed fstat leaves it 0, so every read
// returns nothing, and later growth of the file is not seen.
HostFileImage::HostFileImage(int fd) : fd_(fd) {
    struct stat st {};
    if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
}

// A released image holds -1 and closes nothing.
HostFileImage::~HostFileImage() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int HostFileImage::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// Directories, devices and other non-regular files are refused, because their fstat size could not
// bound reads.
std::unique_ptr<HostFileImage> HostFileImage::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<HostFileImage>(fd);
}

// The request is clamped to size_, then pread is repeated until it is filled. EINTR retries; end
// of file (0) or an error stops with a short count.
std::size_t HostFileImage::read_at(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (fd_ < 0 || offset >= size_) {
        return 0;
    }
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, wanted - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// For an entry inside a container, this is the container file's own path.
std::string entry_host_path(const EntryLocation& where) {
    if (where.container_type != kContainerNone) {
        return container_host_path(where);
    }
    return join(where.directory, where.host_name);
}

std::string container_host_path(const EntryLocation& where) {
    return where.container_file.empty() ? std::string()
                                        : join(where.directory, where.container_file);
}

// The checks run in order: directories, host files, kinds that cannot be extracted, ZipCode disk
// and file sets (which load their own parts), then kinds read from the opened container file.
EntrySource open_entry_source(files::FileTable& table, const EntryLocation& where,
                              Prompter& prompter, const std::string& temp_directory) {
    const std::uint8_t kind = where.container_type;
    const PanelEntry& row = where.entry;
    if (where.is_directory) {
        return refused({});
    }
    EntrySource source;
    if (kind == kContainerNone) {
        const std::string path = entry_host_path(where);
        auto io = HostFileImage::open(path);
        if (!io) {
            return cannot_open(path);
        }
        source.io = std::move(io);
        source.result = EntryOpen::kOk;
        source.shown_name = platform::utf8_to_cp437(path);
        return source;
    }
    const std::string container = container_host_path(where);
    // For example, a container "games.d64" and entry "ELITE" give "games.d64:ELITE", with the host
    // path converted to CP437.
    source.shown_name = platform::utf8_to_cp437(container) + ":" + std::string(row.name_view());
    // LHA, WRA and SRK are always refused, as is any archive kind that archive_can_extract
    // rejects.
    if (kind == kContainerLha || kind == kContainerWra || kind == kContainerSrk ||
        (is_archive_kind(kind) && !archive_can_extract(kind))) {
        source.result = EntryOpen::kRefused;
        source.message = {kCantExtractText};
        return source;
    }
    if (kind == kContainerZipDisk) {
        auto zip = std::make_unique<ZipSetImage>();
        if (load_zipcode_parts(table, container, zip->parts()) != 0 ||
            check_zipcode_set(zip->parts(), zip->table()).error != 0) {
            return cannot_open(container);
        }
        zip->ready();
        // When the panel holds no geometry (tracks 0), the decoded set is walked with D64
        // geometry.
        DiskImage image = where.image;
        if (image.tracks == 0) {
            set_image_geometry(image, kContainerD64);
        }
        open_chain(std::move(zip), image, row, source);
        return source;
    }
    if (kind == kContainerZipFile) {
        ZipFileSetParts set;
        if (load_zipcode_file_set(table, container, set) != 0) {
            return cannot_open(container);
        }
        ZipFileMemberReader reader(set.parts, row);
        // The expected byte count is blocks × kDataSize and serves only as the progress total.
        copy_to_temporary(reader, row.size * block::kDataSize, row.name_view(), prompter,
                          temp_directory, source);
        return source;
    }
    auto base = HostFileImage::open(container);
    if (!base) {
        return cannot_open(container);
    }
    // Every disk kind is walked with the geometry the panel already read, directly over the host
    // file.
    if (is_disk_kind(kind)) {
        open_chain(std::move(base), where.image, row, source);
        return source;
    }
    switch (kind) {
        case kContainerT64: {
            const RangeReader range = tape_member_reader(*base, row);
            open_window(std::move(base), range, row.name_view(), source);
            return source;
        }
        case kContainerPc64: {
            const RangeReader range = pc64_member_reader(*base);
            open_window(std::move(base), range, row.name_view(), source);
            return source;
        }
        case kContainerLnx: {
            // The archive's warnings were the listing's to tell.
            LnxListing listing;
            read_lnx_directory(*base, listing);
            // Row 0 is skipped and entries lag rows by one, so row j pairs with entries[j − 1]. A
            // match needs both the offset and the name, so a stale row falls through to "Can't
            // find filename".
            for (std::size_t j = 1; j < listing.rows.size() && j <= listing.entries.size(); ++j) {
                const PanelEntry& r = listing.rows[j];
                if (r.offset == row.offset && r.name_view() == row.name_view()) {
                    const LnxEntry& entry = listing.entries[j - 1];
                    const RangeReader range = lnx_member_reader(*base, entry);
                    open_window(std::move(base), range, row.name_view(), source);
                    // The listing cuts a member at the file's end already.
                    if (source.result == EntryOpen::kOk &&
                        entry.data_size < lnx_size_for_blocks(entry.blocks, entry.last)) {
                        set_damage(source, ReadStatus::kTruncated, row.name_view());
                    }
                    return source;
                }
            }
            return refused({centred("Can't find filename...")});
        }
        default:
            break;
    }
    if (is_archive_kind(kind)) {
        auto reader = open_archive_member(*base, kind, row);
        if (!reader) {
            return refused({kCantExtractText});
        }
        // A member whose reader is a plain RangeReader is stored unpacked and is shown as a window
        // instead of being copied. The range is copied and the reader dropped before base is
        // moved.
        if (const auto* range = dynamic_cast<const RangeReader*>(reader.get())) {
            const RangeReader copy = *range;
            reader.reset();
            open_window(std::move(base), copy, row.name_view(), source);
            return source;
        }
        // Here the row size is passed as the expected byte count, unscaled.
        copy_to_temporary(*reader, row.size, row.name_view(), prompter, temp_directory, source);
        return source;
    }
    return refused({kCantExtractText});
}

}  // namespace vellum::formats
