// Detection, directory listing, chain reading, deletion, the rename and
// type-byte walks of the file commands, the F64 report, the disk search, the
// write journal's rollback and the directory editor's load and save on
// arbitrary bytes.
// Input: one byte choosing the kind, one byte of flags, then 256-byte chunks laid
// over a blank image from the directory's first block on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "editors/directory_editor_table.h"
#include "editors/disk_search.h"
#include "formats/bam.h"
#include "formats/chain_reader.h"
#include "formats/container_type.h"
#include "formats/disk_allocation.h"
#include "formats/disk_directory.h"
#include "formats/f64_companion.h"
#include "formats/image_journal.h"
#include "ops/image_edits.h"

using namespace vellum::formats;

namespace {

struct Kind {
    const char* name;
    std::uint64_t size;
};

constexpr std::array<Kind, 7> kKinds = {{{"F.D64", 174848},
                                         {"F.D64", 197376},
                                         {"F.D71", 349696},
                                         {"F.D81", 819200},
                                         {"F.D80", 533248},
                                         {"1!F", 174848},
                                         {"F.D64", 175531}}};

// The directory editor's table: at most 320 rows in whole sectors; a save
// never grows the file and leaves a directory that loads with the same rows.
void directory_editor_round_trip(const std::vector<std::uint8_t>& bytes, const DiskImage& listed,
                                 const DiskOptions& options) {
    namespace ed = vellum::editors;
    MemoryImage io(bytes, true);
    DiskImage image = listed;
    read_bam(io, image, options);
    ed::DirectoryTable table;
    if (ed::load_directory_table(io, image, table) != ed::DirectoryLoad::kLoaded) {
        if (io.write_calls() != 0) {
            __builtin_trap();  // a refused directory is never written
        }
        return;
    }
    if (table.rows.size() > ed::kMaxDirectoryRows || table.rows.size() % kSlotsPerSector != 0) {
        __builtin_trap();
    }
    const int used = ed::rows_in_use(table.rows);
    if (ed::save_directory_table(io, image, options, table, ed::kChangedEntries) != 0) {
        return;
    }
    if (io.size() != bytes.size()) {
        __builtin_trap();
    }
    ed::DirectoryTable again;
    if (ed::load_directory_table(io, image, again) != ed::DirectoryLoad::kLoaded ||
        ed::rows_in_use(again.rows) != used) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const Kind& kind = kKinds[data[0] % kKinds.size()];
    const std::uint8_t flags = data[1];
    const Detection detection =
        detect_container_bytes(kind.name, std::span(data + 2, size - 2), kind.size);
    DiskImage image;
    prime_image_descriptor(image, detection.value);
    set_image_geometry(image, image.type);
    if (total_blocks(image) == 0) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(kind.size, 0);
    // Chunks land on consecutive blocks from the directory track's sector 0.
    std::size_t at = sector_position(image, image.directory_track, 0);
    for (std::size_t i = 2; i < size; ++i, ++at) {
        bytes[at % bytes.size()] = data[i];
    }
    if ((flags & 0x80) != 0) {
        // A truncated image.
        bytes.resize(bytes.size() * (flags & 0x7F) / 128);
    }
    MemoryImage io(bytes, false);
    SectorBuffer buffer;
    DiskOptions options;
    options.interleave_d64 = flags & 0x0F;
    options.interleave_d71 = 10;
    options.auto_detect_dos = true;
    options.put_files_on_dir_track = ((flags >> 4) & 1) != 0;
    options.wipe_deleted_files = ((flags >> 5) & 1) != 0;
    QuietPrompter prompter;
    DiskSession session{io, image, buffer, options, prompter};
    std::vector<PanelEntry> rows;
    read_disk_directory(session, rows);
    if (io.write_calls() != 0) {
        __builtin_trap();  // listing must never write
    }
    directory_editor_round_trip(bytes, image, options);
    // The F64 report over this image, with the input's head as the companion.
    if (const auto f64 = parse_f64(std::span(data, std::min(size, kF64Size)))) {
        f64_mismatches(io, image, *f64);
    }
    // The sector editor's disk search, a pattern from the input's first bytes.
    {
        vellum::editors::DiskPattern pattern;
        const std::string_view text(reinterpret_cast<const char*>(data + 2),
                                    std::min<std::size_t>(size - 2, 6));
        const auto kind = (flags & 1) != 0 ? vellum::editors::DiskPatternKind::kHex
                                           : vellum::editors::DiskPatternKind::kAscii;
        if (parse_disk_pattern(kind, text, (flags & 2) != 0, pattern) ==
            vellum::editors::DiskPatternError::kNone) {
            vellum::editors::search_disk(io, image, pattern, vellum::editors::DiskSearchPosition{});
        }
    }
    // A journaled BAM write over a copy, then put back: the bytes must return.
    {
        MemoryImage copy(bytes, true);
        ImageJournal journal(copy);
        DiskImage edited = image;
        toggle_block(edited, options, 1, 0);
        write_bam(journal, edited, options);
        journal.rollback();
        if (copy.bytes() != bytes) {
            __builtin_trap();  // a rollback restores every byte
        }
    }
    std::vector<std::uint8_t> file;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        read_file_chain(io, image, BlockPos{rows[i].track, rows[i].sector}, file);
    }
    if (rows.size() > 1) {
        // Rename and type change of the last row, on a copy of their own.
        const PanelEntry& last = rows.back();
        const int position = static_cast<int>(rows.size()) - 1;
        MemoryImage edited(bytes, true);
        DiskSession e{edited, image, buffer, options, prompter};
        vellum::ops::rename_disk_entry(e, position, last.name_view(), "RENAMED",
                                       BlockPos{last.track, last.sector});
        bool defaulted = false;
        vellum::ops::set_disk_entry_type(e, position, "RENAMED", flags % 7, (flags & 1) != 0,
                                         (flags & 2) != 0, defaulted);
        if (edited.size() != bytes.size()) {
            __builtin_trap();  // the edits never grow the file
        }
    }
    if (rows.size() > 1) {
        MemoryImage writable(bytes, true);
        DiskSession w{writable, image, buffer, options, prompter};
        delete_disk_file(w, rows[1].name_view(), 1, false);
        const DirectorySlot slot = find_directory_slot(w);
        if (slot.found() && (slot.offset % kDirectoryEntrySize != 0 ||
                             !is_valid_block(image, slot.sector.track, slot.sector.sector))) {
            __builtin_trap();  // a found slot lies in the geometry, on an entry
        }
        if (writable.size() != bytes.size()) {
            __builtin_trap();  // nothing grows the file
        }
        BlockPos pos = next_free_block(image, options, BlockPos{});
        for (int n = 0; n < 50 && pos.track != 0; ++n) {
            allocate_block(image, options, pos.track, pos.sector);
            pos = next_free_block(image, options, pos);
        }
    }
    return 0;
}
