/*
 * Reads a disk image's directory into panel rows. read_disk_directory settles a D64's DOS kind
 * once, then reads the BAM and the header sector. It then walks the directory chain, and on GEOS
 * disks also the border chain, turning each used slot into a row through make_row. The label
 * helpers all find the label through disk_label_offset, so reading and writing use the same bytes.
 * Each read_sector call refills session.buffer, so the label is taken from the header right after
 * that sector is read.
 */
#include "formats/disk_directory.h"

#include "formats/bam.h"
#include "formats/cbm_layout.h"
#include "formats/container_type.h"
#include "formats/directory_walk.h"

namespace vellum::formats {

namespace {

// Builds one panel row from a 32-byte entry. On a D81, a type-5 entry either gets kDirectoryMark
// when it passes is_d81_subdirectory_entry or is shown as "CBM". GEOS and date fields are filled
// only for kinds other than D80/D82.
PanelEntry make_row(DirectoryEntryBytes entry, const DiskImage& image) {
    using namespace dir_entry;
    PanelEntry row;
    set_field(row.name, entry_name(entry));
    const int type = entry[kType] & kFileTypeMask;
    row.attributes = static_cast<std::uint8_t>(entry[kType] & kKeptTypeBits);
    std::string_view type_name = kFileTypeNames[static_cast<std::size_t>(type)];
    if (image.type == kContainerD81 && type == kFileTypeCbm) {
        if (is_d81_subdirectory_entry(entry, image)) {
            row.attributes |= kDirectoryMark;
        } else {
            type_name = "CBM";
        }
    }
    set_field(row.type_text, type_name);
    row.size = le16(entry, kSize);
    row.track = entry[kFirstTrack];
    row.sector = entry[kFirstSector];
    // The record length byte means something only for REL files; other types show 0.
    row.record_length = type == kFileTypeRel ? entry[kRecordLength] : 0;
    if (!is_d80_kind(image.type)) {
        const std::uint8_t geos = classify_geos_entry(entry, image);
        // Only the VLIR or info-block flags make a row GEOS; the reason codes 1, 2 and 4 contain
        // neither bit, so such entries stay plain.
        if ((geos & (kGeosVlir | kGeosInfoBlock)) != 0) {
            row.geos_flag = 1;
            row.geos_structure = entry[kRecordLength];
            row.info_track = entry[kSideTrack];
            row.info_sector = entry[kSideSector];
        }
        // Year goes in the high byte and month in the low byte, so year byte 0x58 with month 3
        // gives 0x5803; day and hour are packed the same way.
        row.date = static_cast<std::uint16_t>((entry[kYear] << 8) | entry[kMonth]);
        row.time = static_cast<std::uint16_t>((entry[kDay] << 8) | entry[kHour]);
        row.minute = entry[kMinute];
    }
    return row;
}

}  // namespace

// The limits count the ".." row, so a D64 listing holds at most 144 entries.
int directory_row_limit(std::uint8_t type) {
    switch (type) {
        case kContainerD81:
            return 297;
        case kContainerD80:
        case kContainerD82:
            return 225;
        default:
            return 145;
    }
}

std::uint8_t classify_geos_entry(DirectoryEntryBytes entry, const DiskImage& image) {
    using namespace dir_entry;
    // Type values above 3 (REL and beyond) are never GEOS files.
    if ((entry[kType] & kFileTypeMask) > 3) {
        return kGeosNotC64Type;
    }
    const std::uint8_t structure = entry[kRecordLength];
    const std::uint8_t geos_type = entry[kGeosType];
    if (geos_type == 0 && structure == 0) {
        return kGeosPlainFile;
    }
    if (structure > 1) {
        return kGeosBadStructure;
    }
    // Example: structure 1, a nonzero GEOS type and a valid side block give 0x80|0x40 = 0xC0. A
    // nonzero GEOS type whose side block is invalid with structure 0 gives 0, which is not GEOS.
    std::uint8_t result = structure == 1 ? kGeosVlir : 0;
    if (geos_type != 0 && is_valid_block(image, entry[kSideTrack], entry[kSideSector])) {
        result |= kGeosInfoBlock;
    }
    return result;
}

bool is_d81_subdirectory_entry(DirectoryEntryBytes entry, const DiskImage& image) {
    using namespace dir_entry;
    using namespace d81_header;
    const int size = le16(entry, kSize);
    // The size must be a multiple of the blocks in one partition track and at least the minimum
    // track count's worth.
    return image.type == kContainerD81 && (entry[kType] & kFileTypeMask) == kFileTypeCbm &&
           entry[kFirstSector] == 0 && entry[kFirstTrack] >= 1 &&
           size >= kMinimumPartitionTracks * kBlocksPerPartitionTrack &&
           size % kBlocksPerPartitionTrack == 0;
}

std::size_t disk_label_offset(const DiskImage& image) {
    if (image.type == kContainerD81) {
        return d81_header::kLabel;
    }
    if (is_d80_kind(image.type)) {
        return d80_header::kLabel;
    }
    // The Prologic label position is used only for a 40-track D64 whose DOS kind was decided as
    // Prologic.
    if (is_d64_kind(image.type) && image.tracks == 40 && image.extended_dos_kind == kPrologicDos) {
        return d64_header::kPrologicLabel;
    }
    return d64_header::kLabel;
}

std::string disk_label_from_header(std::span<const std::uint8_t, kSectorSize> header,
                                   const DiskImage& image) {
    const std::size_t offset = disk_label_offset(image);
    std::string label;
    for (int i = 0; i < label::kLength; ++i) {
        // One label position is skipped, the comma position always shows ',', and zero bytes show
        // as spaces.
        if (i == label::kDropped) {
            continue;
        }
        std::uint8_t c = header[offset + static_cast<std::size_t>(i)];
        if (i == label::kComma) {
            c = ',';
        } else if (c == 0) {
            c = ' ';
        }
        label.push_back(static_cast<char>(c));
    }
    return label;
}

DiskLabelFields disk_label_fields(std::span<const std::uint8_t, kSectorSize> header,
                                  const DiskImage& image) {
    const std::size_t offset = disk_label_offset(image);
    // Only trailing 0xA0 bytes are removed; 0xA0 bytes inside the field, such as the one between
    // identifier and DOS type, stay.
    const auto field = [&](int from, int length) {
        std::string text(reinterpret_cast<const char*>(header.data() + offset + from),
                         static_cast<std::size_t>(length));
        while (!text.empty() && static_cast<std::uint8_t>(text.back()) == dir_entry::kNamePad) {
            text.pop_back();
        }
        return text;
    };
    return {field(0, label::kNameLength), field(label::kIdentifier, label::kIdentifierLength)};
}

void set_disk_label_fields(std::span<std::uint8_t, kSectorSize> header, const DiskImage& image,
                           const DiskLabelFields& fields) {
    const std::size_t offset = disk_label_offset(image);
    // Text longer than the field is cut; shorter text is padded with 0xA0. Bytes outside the two
    // fields are not touched.
    const auto put = [&](int from, int length, std::string_view text) {
        for (int i = 0; i < length; ++i) {
            const std::size_t n = static_cast<std::size_t>(i);
            header[offset + static_cast<std::size_t>(from) + n] =
                n < text.size() ? static_cast<std::uint8_t>(text[n]) : dir_entry::kNamePad;
        }
    };
    put(0, label::kNameLength, fields.name);
    put(label::kIdentifier, label::kIdentifierLength, fields.id);
}

std::string entry_name(DirectoryEntryBytes entry) {
    // A panel row holds the name up to its first zero byte (cbmconvert pads names
    // taken from PC64 files with zeros); matching by name must see the same text.
    using namespace dir_entry;
    std::size_t length = 0;
    while (length < kNameLength && entry[kName + length] != 0) {
        ++length;
    }
    std::string name(reinterpret_cast<const char*>(entry.data() + kName), length);
    // Example: "AB" followed by fourteen 0xA0 bytes gives "AB"; a zero byte in the middle ends the
    // name even if more text follows it.
    while (!name.empty() && static_cast<std::uint8_t>(name.back()) == kNamePad) {
        name.pop_back();
    }
    return name;
}

void read_error_map(ImageIo& io, DiskImage& image) {
    // Filling with 1 first makes images without error bytes, D80 kinds and short reads all report
    // 1 for every block.
    image.error_map.fill(1);
    if (!image.error_bytes || is_d80_kind(image.type)) {
        return;
    }
    // The count is capped at kMaxErrorMap so the read never runs past the map.
    const int blocks = std::min(total_blocks(image), kMaxErrorMap);
    // Error bytes missing at the end of a short file stay 1.
    io.read_at(error_bytes_position(image),
               std::span<std::uint8_t>(image.error_map.data(), static_cast<std::size_t>(blocks)));
}

DirectoryResult read_disk_directory(DiskSession& session, std::vector<PanelEntry>& rows) {
    DiskImage& image = session.image;
    rows.clear();
    DirectoryResult result;

    // The DOS kind is decided once per image. Only a 40-track D64 inspects its header and may ask
    // the user; any other D64 is taken as SpeedDos.
    if (is_d64_kind(image.type) && !image.dos_kind_decided) {
        if (image.tracks == 40) {
            read_sector(session.io, image, session.buffer, image.directory_track, 0);
            const ExtendedDosDecision decision =
                detect_extended_dos(image, session.buffer.data, session.options, session.prompter);
            image.extended_dos_kind = decision.kind;
            // The check box state is copied to both the options and the result only when the
            // question was actually asked.
            if (decision.asked) {
                result.auto_detect_dos = decision.auto_detect;
                session.options.auto_detect_dos = decision.auto_detect;
            }
        } else {
            image.extended_dos_kind = kSpeedDos;
        }
        image.dos_kind_decided = true;
    }
    read_bam(session.io, image, session.options);
    read_sector(session.io, image, session.buffer, image.directory_track, 0);
    image.disk_label = disk_label_from_header(session.buffer.data, image);
    // Cleared before detection so a value left from an earlier listing does not remain.
    image.geos_disk = false;
    if (is_d64_kind(image.type) || image.type == kContainerD71) {
        detect_geos_disk(session.io, image, session.buffer);
    }

    rows.push_back(parent_entry());
    const int limit = directory_row_limit(image.type);
    // One guard serves both the main chain walk and the border chain walk.
    BlockGuard guard(image);
    BlockPos pos = directory_start(image);
    bool border_done = false;
    while (true) {
        BlockPos last;
        const WalkEnd end = walk_directory_chain(session, guard, pos, last, [&](int, int) {
            const SectorBuffer& buffer = session.buffer;
            return for_each_slot(buffer.data, [&](int, DirectoryEntryBytes entry) {
                // A type byte of 0 marks an empty slot; it is skipped and the walk goes on.
                if (entry[dir_entry::kType] == 0) {
                    return true;
                }
                if (static_cast<int>(rows.size()) >= limit) {
                    result.code = DirectoryCode::kTooManyFiles;
                    return false;
                }
                rows.push_back(make_row(entry, image));
                return true;
            });
        });
        // Running out of rows also skips the border directory.
        if (result.code == DirectoryCode::kTooManyFiles) {
            break;
        }
        if (end == WalkEnd::kDamaged) {
            result.code = DirectoryCode::kDamaged;
            break;
        }
        // border_done makes the GEOS border chain run once, after the main chain has ended
        // cleanly.
        if (image.geos_disk && !border_done) {
            border_done = true;
            pos = BlockPos{image.border_track, image.border_sector};
            continue;
        }
        break;
    }
    // The error map is read after the walk; count includes the ".." row.
    read_error_map(session.io, image);
    result.count = static_cast<std::int64_t>(rows.size());
    return result;
}

}  // namespace vellum::formats
