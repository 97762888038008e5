#include "formats/disk_directory.h"

#include "formats/bam.h"
#include "formats/container_type.h"
#include "formats/directory_walk.h"
#include "formats/disk_messages.h"

namespace vellum::formats {

namespace {

bool is_d64_kind(std::uint8_t type) {
    return type == kContainerD64 || type == kContainerZipDisk;
}
bool is_d80_kind(std::uint8_t type) {
    return type == kContainerD80 || type == kContainerD82;
}

const std::vector<std::string>& too_many_text(std::uint8_t type) {
    switch (type) {
        case kContainerD71:
            return kTooManyFilesD71Text;
        case kContainerD81:
            return kTooManyFilesD81Text;
        case kContainerD80:
        case kContainerD82:
            return kTooManyFilesD80Text;
        default:
            return kTooManyFilesD64Text;
    }
}

PanelEntry make_row(DirectoryEntryBytes entry, const DiskImage& image) {
    PanelEntry row;
    set_field(row.name, entry_name(entry));
    const int type = entry[2] & 7;
    row.attributes = static_cast<std::uint8_t>(entry[2] & 0xC7);
    std::string_view type_name = kFileTypeNames[static_cast<std::size_t>(type)];
    if (image.type == kContainerD81 && type == 5) {
        if (is_d81_subdirectory_entry(entry, image)) {
            row.attributes |= kDirectoryMark;
        } else {
            type_name = "CBM";
        }
    }
    set_field(row.type_text, type_name);
    row.size = static_cast<std::uint32_t>(entry[0x1E] | (entry[0x1F] << 8));
    row.track = entry[3];
    row.sector = entry[4];
    row.record_length = type == 4 ? entry[0x17] : 0;
    if (!is_d80_kind(image.type)) {
        const std::uint8_t geos = classify_geos_entry(entry, image);
        if ((geos & 0xC0) != 0) {
            row.geos_flag = 1;
            row.geos_structure = entry[0x17];
            row.info_track = entry[0x15];
            row.info_sector = entry[0x16];
        }
        row.date = static_cast<std::uint16_t>((entry[0x19] << 8) | entry[0x1A]);
        row.time = static_cast<std::uint16_t>((entry[0x1B] << 8) | entry[0x1C]);
        row.minute = entry[0x1D];
    }
    return row;
}

}  // namespace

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
    if ((entry[2] & 7) > 3) {
        return 1;
    }
    const std::uint8_t structure = entry[0x17];
    const std::uint8_t geos_type = entry[0x18];
    if (geos_type == 0 && structure == 0) {
        return 2;
    }
    if (structure > 1) {
        return 4;
    }
    std::uint8_t result = structure == 1 ? 0x80 : 0;
    if (geos_type != 0 && is_valid_block(image, entry[0x15], entry[0x16])) {
        result |= 0x40;
    }
    return result;
}

bool is_d81_subdirectory_entry(DirectoryEntryBytes entry, const DiskImage& image) {
    const int size = entry[0x1E] | (entry[0x1F] << 8);
    return image.type == kContainerD81 && (entry[2] & 7) == 5 && entry[4] == 0 && entry[3] >= 1 &&
           size >= 120 && size % 40 == 0;
}

std::string disk_label_from_header(std::span<const std::uint8_t, kSectorSize> header,
                                   const DiskImage& image) {
    int offset = 0x90;
    if (image.type == kContainerD81) {
        offset = 4;
    } else if (is_d80_kind(image.type)) {
        offset = 6;
    } else if (is_d64_kind(image.type) && image.tracks == 40 &&
               image.extended_dos_kind == kPrologicDos) {
        offset = 0xA4;
    }
    std::string label;
    for (int i = 0; i < 23; ++i) {
        if (i == 16) {
            continue;
        }
        std::uint8_t c = header[static_cast<std::size_t>(offset + i)];
        if (i == 17) {
            c = ',';
        } else if (c == 0) {
            c = ' ';
        }
        label.push_back(static_cast<char>(c));
    }
    return label;
}

std::string entry_name(DirectoryEntryBytes entry) {
    // A panel row holds the name up to its first zero byte (cbmconvert pads names
    // taken from PC64 files with zeros); matching by name must see the same text.
    std::size_t length = 0;
    while (length < 16 && entry[5 + length] != 0) {
        ++length;
    }
    std::string name(reinterpret_cast<const char*>(entry.data() + 5), length);
    while (!name.empty() && static_cast<std::uint8_t>(name.back()) == 0xA0) {
        name.pop_back();
    }
    return name;
}

void read_error_map(ImageIo& io, DiskImage& image) {
    image.error_map.fill(1);
    if (!image.error_bytes || is_d80_kind(image.type)) {
        return;
    }
    const int blocks = std::min(total_blocks(image), kMaxErrorMap);
    // Error bytes missing at the end of a short file stay 1.
    io.read_at(error_bytes_position(image),
               std::span<std::uint8_t>(image.error_map.data(), static_cast<std::size_t>(blocks)));
}

int read_disk_directory(DiskSession& session, std::vector<PanelEntry>& rows,
                        DirectoryReport* report) {
    DiskImage& image = session.image;
    rows.clear();
    DirectoryReport local;
    DirectoryReport& rep = report != nullptr ? *report : local;
    rep = DirectoryReport{};

    if (is_d64_kind(image.type) && !image.dos_kind_decided) {
        if (image.tracks == 40) {
            read_sector(session.io, image, session.buffer, image.directory_track, 0);
            image.extended_dos_kind =
                detect_extended_dos(image, session.buffer.data, session.options, session.prompter);
        } else {
            image.extended_dos_kind = kSpeedDos;
        }
        image.dos_kind_decided = true;
    }
    read_bam(session.io, image, session.options);
    read_sector(session.io, image, session.buffer, image.directory_track, 0);
    image.disk_label = disk_label_from_header(session.buffer.data, image);
    image.geos_disk = false;
    if (is_d64_kind(image.type) || image.type == kContainerD71) {
        detect_geos_disk(session.io, image, session.buffer);
    }

    rows.push_back(parent_entry());
    const int limit = directory_row_limit(image.type);
    BlockGuard guard(image);
    BlockPos pos = directory_start(image);
    bool border_done = false;
    while (true) {
        BlockPos last;
        const WalkEnd end = walk_directory_chain(session, guard, pos, last, [&](int, int) {
            for (int slot = 0; slot < 8; ++slot) {
                const DirectoryEntryBytes entry(session.buffer.data.data() + slot * 32, 32);
                if (entry[2] == 0) {
                    continue;
                }
                if (static_cast<int>(rows.size()) >= limit) {
                    rep.too_many = true;
                    return false;
                }
                rows.push_back(make_row(entry, image));
            }
            return true;
        });
        if (rep.too_many) {
            session.prompter.message("", too_many_text(image.type));
            break;
        }
        if (end == WalkEnd::kDamaged) {
            rep.damaged = true;
            session.prompter.message("", kDamagedDirectoryText);
            break;
        }
        if (image.geos_disk && !border_done) {
            border_done = true;
            pos = BlockPos{image.border_track, image.border_sector};
            continue;
        }
        break;
    }
    read_error_map(session.io, image);
    return static_cast<int>(rows.size());
}

}  // namespace vellum::formats
