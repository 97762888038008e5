/*
 * Turns one panel side into readable source files for a conversion. `open` loads the side's
 * container once: a whole image file in `image_`, a ZipCode disk or file set, or nothing for a
 * host directory. It also reads an LNX listing into `lnx_`. Each row then goes through `open_row`,
 * which fills a `SourceFile` with the C64 name, type byte, record length, block count and a
 * reader. Host rows are loaded from disk, disk images are followed as sector chains, and tapes,
 * PC64, LNX, ZipCode files and archives get member readers. `report` turns a reader's failing
 * status into one message. `open` must run before `open_row` for any container side.
 */
#include "ops/convert_sources.h"

#include <array>
#include <cctype>

#include "files/names.h"
#include "files/whole_file.h"
#include "formats/archive_messages.h"
#include "formats/archive_texts.h"
#include "formats/bam.h"
#include "formats/chain_reader.h"
#include "formats/container_texts.h"
#include "formats/container_type.h"
#include "formats/pc64.h"
#include "formats/t64.h"
#include "ops/convert_context.h"
#include "platform/cp437.h"

namespace vellum::ops {

namespace {

using formats::kMarkup;

// The index of each name plus 0x80 is its type byte, so DEL is 0x80, SEQ is 0x81, PRG is 0x82, USR
// is 0x83 and REL is 0x84.
constexpr std::array<std::string_view, 5> kTypeNames = {"DEL", "SEQ", "PRG", "USR", "REL"};
// Equals the PRG byte from the table, and is used whenever no type can be read from text.
constexpr std::uint8_t kClosedPrg = 0x82;

std::string centred(const std::string& text) {
    return std::string(1, kMarkup) + "C" + text;
}

// Compares ASCII letters without regard to case, so "prg" matches "PRG", while texts of different
// length never match. Each char is cast to unsigned char before toupper, because passing toupper a
// negative char is undefined.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Kinds whose listing carries the C64 type byte itself.
bool carries_type_byte(std::uint8_t kind) {
    switch (kind) {
        case formats::kContainerD64:
        case formats::kContainerX64:
        case formats::kContainerD71:
        case formats::kContainerD81:
        case formats::kContainerD80:
        case formats::kContainerD82:
        case formats::kContainerZipDisk:
        case formats::kContainerZipFile:
        case formats::kContainerArk:
        case formats::kContainerSpy:
        case formats::kContainerLha:
            return true;
        default:
            return false;
    }
}

// A host file's C64 name: its base name, letters upper case unless the
// host case is kept (then capitals become the shifted letters).
std::string c64_name_from_host(const std::string& host_name, const ConvertSettings& settings) {
    // Takes the base name without its extension, converts it from UTF-8 to CP437 and folds
    // accented letters, before any case change.
    std::string name = platform::utf8_to_cp437(without_extension(files::base_name(host_name)));
    formats::fold_accented_letters(name);
    if (settings.keep_host_case) {
        formats::swap_name_case(name, formats::CaseDirection::kToPetscii, true, settings.names);
    } else {
        // Only a to z are raised; every other byte is left as it is.
        for (char& c : name) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
    }
    // A longer name is cut, not refused: "my long program name.prg" becomes "MY LONG PROGRAM " (16
    // characters, ending in a space).
    if (name.size() > 16) {
        name.resize(16);
    }
    return name;
}

std::string quoted(const std::string& petscii, const ConvertSettings& settings) {
    return "\"" + formats::name_for_display(petscii, settings.names) + "\"";
}

}  // namespace

// Any text that is not one of the five names, including an empty one, gives 0x82; "usr" gives
// 0x83.
std::uint8_t type_byte_from_text(std::string_view type_text) {
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (same_text(type_text, kTypeNames[i])) {
            return static_cast<std::uint8_t>(0x80 + i);
        }
    }
    return kClosedPrg;
}

bool ConvertSource::is_disk() const {
    // X64 is tested on its own, so its rows go through the sector-chain path in `open_row` as
    // well.
    return formats::is_disk_image_type(side_.container_type) ||
           side_.container_type == formats::kContainerX64;
}

bool ConvertSource::open() {
    // The geometry is copied from the side each time `open` runs; `open_row` checks starting
    // tracks and sectors against this copy.
    disk_ = side_.image;
    const std::uint8_t kind = side_.container_type;
    // A host directory needs nothing loaded here, because `open_row` reads each host file when its
    // row comes up.
    if (kind == formats::kContainerNone) {
        return true;
    }
    const std::string& path = side_.container_file;
    if (kind == formats::kContainerZipDisk) {
        // A failure either to load the parts or to check them gives the same message and a false
        // result.
        if (formats::load_zipcode_parts(env_.files, path, zip_parts_) != 0 ||
            formats::check_zipcode_set(zip_parts_, zip_table_).error != 0) {
            file_message(env_.prompter, centred("Can't open the source file..."), path);
            return false;
        }
        zip_image_ = std::make_unique<formats::ZipDiskImage>(zip_parts_, zip_table_);
        // Zero tracks means the side carries no geometry, and then the set is read with D64
        // geometry.
        if (disk_.tracks == 0) {
            formats::set_image_geometry(disk_, formats::kContainerD64);
        }
        return true;
    }
    if (kind == formats::kContainerZipFile) {
        if (formats::load_zipcode_file_set(env_.files, path, zip_files_) != 0) {
            file_message(env_.prompter, centred("Can't open the source file..."), path);
            return false;
        }
        return true;
    }
    // `image_` may already hold the destination's bytes through `share`, and in that case the file
    // is not read a second time.
    if (image_ == nullptr) {
        std::vector<std::uint8_t> bytes;
        if (files::load_whole_file(path, bytes) != 0) {
            file_message(env_.prompter, centred("Can't open the source file..."), path);
            return false;
        }
        image_ = std::make_shared<formats::MemoryImage>(std::move(bytes), true);
    }
    if (kind == formats::kContainerLnx) {
        // Only the cut at 799 entries is told again; the fault was told.
        bool fault_told = true;
        // Fills `lnx_`, which `open_row` later searches to find each LNX row's entry.
        formats::tell(env_.prompter, formats::lnx_listing_messages(
                                         formats::read_lnx_directory(*image_, lnx_), fault_told));
    }
    return true;
}

SourceOpen ConvertSource::open_row(const ConvertRow& row, SourceFile& file) {
    const formats::PanelEntry& e = row.entry;
    const std::uint8_t kind = side_.container_type;
    // Resets every field, so a reader or flag from the previous row cannot carry over.
    file = SourceFile{};
    file.name = std::string(e.name_view());
    file.type_text = std::string(e.type_view());
    file.record_length = e.record_length;
    // For the kinds listed in `carries_type_byte` the entry's attributes already hold the type
    // byte. For any other kind the byte comes from the type text, so "SEQ" gives 0x81.
    file.type_byte = carries_type_byte(kind) ? e.attributes : type_byte_from_text(e.type_view());
    file.size_blocks = e.size;

    if (kind == formats::kContainerNone) {
        const std::string path = join_dir(side_.directory, row.host_name);
        file.host_path = path;
        std::vector<std::uint8_t> bytes;
        if (files::load_whole_file(path, bytes) != 0) {
            formats::QuestionRequest question;
            question.lines = {centred("Can't open the source file..."),
                              centred(platform::utf8_to_cp437(path))};
            // Cancel ends the whole run; any other answer skips only this row.
            return env_.prompter.ask_question(question) == formats::QuestionAnswer::kCancel
                       ? SourceOpen::kEndRun
                       : SourceOpen::kSkip;
        }
        // Detection sees at most the first 26 bytes (fewer for a shorter file), together with the
        // full size.
        const std::size_t head_size = std::min<std::size_t>(bytes.size(), 26);
        const formats::Detection d = formats::detect_container_bytes(
            files::base_name(row.host_name), std::span(bytes.data(), head_size), bytes.size());
        // The bytes are kept in `host_bytes_` for the life of this source, because the reader made
        // below reads from `io`. The unique_ptr keeps `io` at the same address when the vector
        // grows.
        auto& io = *host_bytes_.emplace_back(
            std::make_unique<formats::MemoryImage>(std::move(bytes), false));
        // The file is unpacked as PC64 only when the row brings no name of its own, unpacking is
        // switched on, and detection found PC64 without an error.
        if (!row.name_given && contents_of_pc64_ && d.error == formats::DetectError::kNone &&
            d.type() == formats::kContainerPc64) {
            std::array<std::uint8_t, formats::pc64::kHeaderSize> header{};
            io.read_at(0, header);
            std::string name(reinterpret_cast<const char*>(header.data() + formats::pc64::kName),
                             formats::pc64::kNameSize);
            // The name field ends at its first NUL; without a NUL the whole field is kept.
            name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
            file.name = name;
            const std::string ext = upper_extension(files::base_name(row.host_name));
            // The type comes from the first letter of the extension: "GAME.S00" gives SEQ (0x81).
            // No extension, or any other letter, gives PRG.
            const char letter = ext.empty() ? 'P' : ext[0];
            file.type_text = letter == 'S'   ? "SEQ"
                             : letter == 'U' ? "USR"
                             : letter == 'R' ? "REL"
                             : letter == 'D' ? "DEL"
                                             : "PRG";
            file.type_byte = type_byte_from_text(file.type_text);
            file.record_length = header[formats::pc64::kRecordLength];
            file.empty = io.size() <= formats::pc64::kHeaderSize;
            // The block count covers the bytes after the first 26, rounded up in 254-byte blocks:
            // a 534-byte file has 508 bytes left and gives 2. The min keeps a file shorter than 26
            // bytes from underflowing.
            file.size_blocks = (io.size() - std::min<std::uint64_t>(io.size(), 26) + 253) / 254;
            file.reader = std::make_unique<formats::RangeReader>(formats::pc64_member_reader(io));
            return SourceOpen::kOk;
        }
        // A row with a given name keeps its name, type text and record length, and only the byte
        // is derived from the text.
        if (row.name_given) {
            file.type_byte = type_byte_from_text(file.type_text);
        } else {
            file.name = c64_name_from_host(row.host_name, settings_);
            file.type_text = "PRG";
            file.type_byte = kClosedPrg;
            file.record_length = 0;
        }
        file.empty = io.size() == 0;
        // 254 bytes per block, rounded up: 255 bytes give 2 blocks and 0 bytes give 0.
        file.size_blocks = (io.size() + 253) / 254;
        file.reader = std::make_unique<formats::RangeReader>(io, 0, io.size());
        return SourceOpen::kOk;
    }
    if (is_disk() || kind == formats::kContainerZipDisk) {
        // A ZipCode disk is read through the sectors rebuilt from its parts, any other disk
        // through the loaded image, and both go through the same ImageIo interface.
        formats::ImageIo& io = kind == formats::kContainerZipDisk
                                   ? static_cast<formats::ImageIo&>(*zip_image_)
                                   : static_cast<formats::ImageIo&>(*image_);
        // An entry that starts on the directory track at sector 0 or 1 gets no reader at all. It
        // is marked empty and as a separator, so only its directory entry is copied.
        if (e.track == disk_.directory_track && e.sector <= 1) {
            file.empty = true;
            file.separator = true;
            return SourceOpen::kOk;
        }
        // Tracks count from 1, so 0 or any track past the disk's count is refused before any read.
        if (e.track == 0 || e.track > disk_.tracks) {
            env_.prompter.message("",
                                  {centred("Can't convert " + quoted(file.name, settings_) + "."),
                                   "Illegal starting track (" + std::to_string(e.track) + ")!"});
            return SourceOpen::kSkip;
        }
        // The sector must be below the sector count of its own track, which the geometry gives
        // track by track.
        if (e.sector >= disk_.sectors_per_track[e.track]) {
            env_.prompter.message("",
                                  {centred("Can't convert " + quoted(file.name, settings_) + "."),
                                   "Illegal starting sector (" + std::to_string(e.sector) + ")!"});
            return SourceOpen::kSkip;
        }
        file.reader =
            std::make_unique<formats::ChainReader>(io, disk_, formats::BlockPos{e.track, e.sector});
        return SourceOpen::kOk;
    }
    // For the remaining kinds the entry size is a byte count, and it is turned into blocks the
    // same way as for host files.
    file.empty = e.size == 0;
    file.size_blocks = (e.size + 253) / 254;
    switch (kind) {
        case formats::kContainerT64:
            file.reader =
                std::make_unique<formats::RangeReader>(formats::tape_member_reader(*image_, e));
            return SourceOpen::kOk;
        case formats::kContainerPc64:
            file.reader =
                std::make_unique<formats::RangeReader>(formats::pc64_member_reader(*image_));
            return SourceOpen::kOk;
        case formats::kContainerLnx:
            // Row 0 has no entry, so row j pairs with entry j - 1. A row is found by matching both
            // its offset and its name. When none matches, the code falls through to the
            // can't-extract message.
            for (std::size_t j = 1; j < lnx_.rows.size() && j <= lnx_.entries.size(); ++j) {
                const formats::PanelEntry& r = lnx_.rows[j];
                if (r.offset == e.offset && r.name_view() == e.name_view()) {
                    file.reader = std::make_unique<formats::RangeReader>(
                        formats::lnx_member_reader(*image_, lnx_.entries[j - 1]));
                    return SourceOpen::kOk;
                }
            }
            break;
        case formats::kContainerZipFile:
            file.reader = std::make_unique<formats::ZipFileMemberReader>(zip_files_.parts, e);
            return SourceOpen::kOk;
        default:
            // An archive kind that cannot be extracted, or a member that fails to open, ends at
            // the same message as an unmatched LNX row.
            if (formats::archive_can_extract(kind)) {
                file.reader = formats::open_archive_member(*image_, kind, e);
                if (file.reader != nullptr) {
                    return SourceOpen::kOk;
                }
            }
            break;
    }
    env_.prompter.message("", {formats::kCantExtractText});
    return SourceOpen::kSkip;
}

bool ConvertSource::report(const SourceFile& file, formats::ReadStatus status) {
    using formats::ReadStatus;
    // A clean status shows nothing and gives false.
    if (status == ReadStatus::kOk) {
        return false;
    }
    const std::string first =
        centred("Convert failure in file " + quoted(file.name, settings_) + ".");
    // An archive reader that holds its own error is reported with that error's text, before any
    // test of the status.
    if (const auto* arc = dynamic_cast<const formats::ArcMemberReader*>(file.reader.get())) {
        if (arc->error() != formats::ArcError::kNone) {
            const std::string shown = formats::name_for_display(file.name, settings_.names);
            env_.prompter.message("", formats::arc_error_text(arc->error(), shown));
            return true;
        }
    }
    // Chain readers report a loop as a crosslink. Any other failure names the track and sector
    // where the chain stopped.
    if (const auto* chain = dynamic_cast<const formats::ChainReader*>(file.reader.get())) {
        const formats::BlockPos at = chain->position();
        if (status == ReadStatus::kLoop) {
            env_.prompter.message("", {first, "Crosslinked file"});
        } else {
            env_.prompter.message("", {first, "Illegal track/sector (" + std::to_string(at.track) +
                                                  "/" + std::to_string(at.sector) + ")!"});
        }
        return true;
    }
    // Other readers have three outcomes: a loop is a crosslink, a checksum failure uses the
    // archive checksum text, and anything else is reported as truncated data.
    switch (status) {
        case ReadStatus::kLoop:
            env_.prompter.message("", {first, "Crosslinked file"});
            break;
        case ReadStatus::kChecksum: {
            const std::string shown = formats::name_for_display(file.name, settings_.names);
            env_.prompter.message("", formats::arc_error_text(formats::ArcError::kChecksum, shown));
            break;
        }
        default:
            env_.prompter.message("", {first, "The source ends before the file does."});
            break;
    }
    return true;
}

}  // namespace vellum::ops
