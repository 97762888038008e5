/*
 * Builds the text of the file information window for three cases: a host file (size, detected
 * container kind, attributes and disk image details), an MP3 file (its frame header bits and ID3
 * v1 tag), and an entry inside a container (name, type flags, size, load address and GEOS data).
 * show_file_info picks the case from whether the location is in a container, whether the row is
 * "..", and the path's extension. The describe_* functions gather facts through stat, open, pread
 * and container detection, and the *_text and *_lines functions turn those facts into lines.
 * Values in those lines are wrapped in kBold or kItalic pairs, and the lines are printed into a
 * window from open_window_centred.
 */
#include "editors/file_information.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "files/names.h"
#include "formats/bam.h"
#include "formats/c64_names.h"
#include "formats/container_type.h"
#include "formats/disk_directory.h"
#include "formats/disk_image.h"
#include "formats/geos_info.h"
#include "formats/image_file.h"
#include "platform/host_files.h"
#include "ui/help_scope.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

// A two-byte marker used in pairs around the text it sets off; every use in this file both opens
// and closes it.
constexpr std::string_view kBold =
    "\xF7"
    "B";
// The same pairing rule as kBold, used for the MP3 window's values.
constexpr std::string_view kItalic =
    "\xF7"
    "I";
// Bytes per disk block in the sizes shown: 254 bytes is 1 block, 255 bytes is 2 (see disk_blocks).
constexpr std::uint64_t kBlockBytes = 254;
// show_file_info opens no window for container types at or above this value.
constexpr std::uint8_t kContainerTypesShown = 240;

// Indexed by container type code. The empty entries give an empty name, and kind_name adds the
// directory and X64 cases that the table lacks.
constexpr std::array<std::string_view, 26> kKindNames = {
    "DOS binary file",
    "D64 (1541) disk image",
    "T64 (C64s) tape file",
    "PC64 P/S/R/Uxx file",
    "LyNX file",
    "ARKive file",
    "LiBRary file",
    "ARChive/SDA compressed file",
    "4/5-pack ZipCode file",
    "D71 (1571) disk image",
    "D81 (1581) disk image",
    "FilePacked ZipCode file",
    "LZH/LHA compressed file",
    "SixPack ZipCode image",
    "SPYne file",
    "",
    "CPK RLE-compressed file",
    "WRAptor compressed file",
    "Compressed ARKive file",
    "",
    "D2M (FD2000) disk image",
    "Cartridge ROM file",
    "GCR image of 1541 disk",
    "F64 (error file for D64) file",
    "D80 (8050) disk image",
    "D82 (8250) disk image",
};

// Genre names indexed by the ID3 v1 genre byte; genre_name returns an empty name outside these 148
// entries.
constexpr std::array<std::string_view, 148> kGenres = {"Blues",
                                                       "Classic Rock",
                                                       "Country",
                                                       "Dance",
                                                       "Disco",
                                                       "Funk",
                                                       "Grunge",
                                                       "Hip Hop",
                                                       "Jazz",
                                                       "Metal",
                                                       "New Age",
                                                       "Oldies",
                                                       "Other",
                                                       "Pop",
                                                       "R&B",
                                                       "Rap",
                                                       "Reggae",
                                                       "Rock",
                                                       "Techno",
                                                       "Industrial",
                                                       "Alternative",
                                                       "Ska",
                                                       "Death Metal",
                                                       "Pranks",
                                                       "Soundtrack",
                                                       "Euro Techno",
                                                       "Ambient",
                                                       "Trip Hop",
                                                       "Vocal",
                                                       "Jazz Funk",
                                                       "Fusion",
                                                       "Trance",
                                                       "Classical",
                                                       "Instrumental",
                                                       "Acid",
                                                       "House",
                                                       "Game",
                                                       "Sound Clip",
                                                       "Gospel",
                                                       "Noise",
                                                       "Alt. Rock",
                                                       "Bass",
                                                       "Soul",
                                                       "Punk",
                                                       "Space",
                                                       "Meditative",
                                                       "Intrumental Pop",
                                                       "Instrumental Rock",
                                                       "Ethnic",
                                                       "Gothic",
                                                       "Dark Wave",
                                                       "Techno-Industrial",
                                                       "Electronic",
                                                       "Pop Folk",
                                                       "Euro Dance",
                                                       "Dream",
                                                       "Southern Rock",
                                                       "Comedy",
                                                       "Cult",
                                                       "Gangsta Rap",
                                                       "Top 40",
                                                       "Christian Rap",
                                                       "Pop Funk",
                                                       "Jungle",
                                                       "Native American",
                                                       "Cabaret",
                                                       "New Wave",
                                                       "Psychedelic",
                                                       "Rave",
                                                       "Show Tunes",
                                                       "Trailer",
                                                       "Lo-Fi",
                                                       "Tribal",
                                                       "Acid Punk",
                                                       "Acid Jazz",
                                                       "Polka",
                                                       "Retro",
                                                       "Musical",
                                                       "Rock & Roll",
                                                       "Hard Rock",
                                                       "Folk",
                                                       "Folk Rock",
                                                       "National Folk",
                                                       "Swing",
                                                       "Fast Fusion",
                                                       "Bebob",
                                                       "Latin",
                                                       "Revival",
                                                       "Celtic",
                                                       "Bluegrass",
                                                       "Avante Garde",
                                                       "Gothic Rock",
                                                       "Progressive Rock",
                                                       "Psychedelic Rock",
                                                       "Symphonic Rock",
                                                       "Slow Rock",
                                                       "Big Band",
                                                       "Chorus",
                                                       "Easy Listening",
                                                       "Acoustic",
                                                       "Humour",
                                                       "Speech",
                                                       "Chanson",
                                                       "Opera",
                                                       "Chamber Music",
                                                       "Sonata",
                                                       "Symphony",
                                                       "Booty Bass",
                                                       "Primus",
                                                       "Porn Groove",
                                                       "Satire",
                                                       "Slow Jam",
                                                       "Club",
                                                       "Tango",
                                                       "Samba",
                                                       "Folklore",
                                                       "Ballad",
                                                       "Power Ballad",
                                                       "Rhythmic Soul",
                                                       "Freestyle",
                                                       "Duet",
                                                       "Punk Rock",
                                                       "Drum Solo",
                                                       "A Cappella",
                                                       "Euro House",
                                                       "Dance Hall",
                                                       "Goa",
                                                       "Drum & Bass",
                                                       "Club-House",
                                                       "Hardcore",
                                                       "Terror",
                                                       "Indie",
                                                       "British Pop",
                                                       "Neger Punk",
                                                       "Polsk Punk",
                                                       "Beat",
                                                       "Christian Gangster",
                                                       "Heavy Metal",
                                                       "Black Metal",
                                                       "Crossover",
                                                       "Contemporary Christian",
                                                       "Christian Rock",
                                                       "Merengue",
                                                       "Salsa",
                                                       "Thrash Metal",
                                                       "Anime",
                                                       "Jpop",
                                                       "Synth Pop"};

// Kilobits per second by [MPEG 2][layer - 1][index].
constexpr std::array<std::array<std::array<int, 16>, 3>, 2> kBitrates = {{
    {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}}},
    {{{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}},
}};

// Formats into a 160-byte stack buffer, so snprintf cuts off any output longer than 159
// characters.
template <typename... Args>
std::string formatted(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// Copies bytes up to the first zero or to the end of the field, so an unterminated 30-byte field
// gives all 30 characters.
std::string tag_text(std::span<const std::uint8_t> field) {
    std::string out;
    for (const std::uint8_t c : field) {
        if (c == 0) {
            break;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Returns the part after the last dot, upper-cased, or empty when there is no dot, when the dot is
// at index 0, or when the dot starts the base name or sits in a directory part. For example,
// "song.mp3" gives "MP3", while "/a/.mp3" and "dir.x/file" give empty.
std::string upper_extension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of('/');
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot <= slash + 1)) {
        return {};
    }
    return files::upper(name.substr(dot + 1));
}

// A regular file that can be opened for reading; FIFOs and devices are
// never opened.
int open_regular(const std::string& path, struct stat& st) {
    // Returns -1 when stat fails or the path is not a regular file, and otherwise the result of
    // open, which is -1 when open fails; the caller closes the descriptor.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// The row keeps the GEOS flag only for entries classify_geos_entry accepted;
// its info block is read only when the classification accepts the block's
// place on this image (the row keeps no GEOS type, so a set one stands in).
bool accepted_info_block(const formats::PanelEntry& e, const formats::DiskImage& image) {
    // Rebuilds a raw directory entry from the row's fields, with every other byte zero, so that
    // the classifier can be run on it.
    std::array<std::uint8_t, formats::kDirectoryEntrySize> raw{};
    raw[formats::dir_entry::kType] = e.attributes;
    raw[formats::dir_entry::kSideTrack] = e.info_track;
    raw[formats::dir_entry::kSideSector] = e.info_sector;
    raw[formats::dir_entry::kRecordLength] = e.geos_structure;
    raw[formats::dir_entry::kGeosType] = 1;
    // True only when the classification includes the kGeosInfoBlock bit.
    return (formats::classify_geos_entry(raw, image) & formats::kGeosInfoBlock) != 0;
}

}  // namespace

// Two cases come before the table: a directory with no container type, and a D64 flagged as x64.
// Codes past the table give an empty name.
std::string_view kind_name(std::uint8_t type, bool x64, bool directory) {
    if (type == formats::kContainerNone && directory) {
        return "DOS directory";
    }
    if (type == formats::kContainerD64 && x64) {
        return "X64 (X64/Vice) disk image";
    }
    return type < kKindNames.size() ? kKindNames[type] : std::string_view();
}

// Joins the names of the set bits with '/' in the fixed order Readonly, Hidden, System, Archive,
// so read-only plus archive gives "Readonly/Archive". When none of the four bits is set the result
// is "None".
std::string attribute_names(std::uint8_t attributes) {
    struct Bit {
        std::uint8_t mask;
        const char* name;
    };
    static constexpr Bit kBits[] = {{platform::kAttrReadOnly, "Readonly"},
                                    {platform::kAttrHidden, "Hidden"},
                                    {platform::kAttrSystem, "System"},
                                    {platform::kAttrArchive, "Archive"}};
    std::string out;
    for (const Bit& bit : kBits) {
        if ((attributes & bit.mask) != 0) {
            if (!out.empty()) {
                out += "/";
            }
            out += bit.name;
        }
    }
    return out.empty() ? "None" : out;
}

// Rounds up to whole blocks: 0 bytes is 0 blocks, 254 is 1, 255 is 2, and 600 is 3.
std::uint64_t disk_blocks(std::uint64_t size) {
    return (size + kBlockBytes - 1) / kBlockBytes;
}

// Every line starts with a newline and every value is wrapped in a kBold pair. A disk line is
// added only for the D64 type or a type listed in kLines, which is why file_info_rows gives those
// types one more row.
std::string file_info_text(const FileFacts& f) {
    std::string out = "\nName: " + f.name;
    out +=
        "\n\xF7"
        "LType: ";
    out += kBold;
    out += kind_name(f.type, f.x64, f.directory);
    out += kBold;
    // Directories, and files whose size could not be read, show Unknown instead of a byte count.
    if (f.directory || !f.size_known) {
        out += "\nSize: ";
        out += kBold;
        out += "Unknown";
        out += kBold;
    } else {
        const std::uint64_t blocks = disk_blocks(f.size);
        // The bold opened inside the format is closed after the plural suffix: 1 block gives "(1
        // disk block)" and 2 give "(2 disk blocks)".
        out += formatted(
            "\nSize: \xF7"
            "B%llu bytes (%llu disk block",
            static_cast<unsigned long long>(f.size), static_cast<unsigned long long>(blocks));
        out += blocks == 1 ? ")" : "s)";
        out += kBold;
    }
    out += "\nAttr: ";
    out += kBold;
    out += attribute_names(f.attributes);
    out += kBold;
    // Appended to the disk line only when detection found error bytes.
    const auto error_info = [&]() { return f.error_bytes ? std::string("/error info") : ""; };
    if (f.type == formats::kContainerD64) {
        // The D64 line starts with X for an X64 file, so that case reads " X64: ".
        out += f.x64 ? "\n X" : "\n D";
        out += "64: ";
        out += kBold;
        // A 40-track D64 names the extended DOS chosen by describe_host_file; values above 2 are
        // clamped to the last name.
        if (f.forty_tracks) {
            static constexpr const char* kDos[] = {"Speed", "Dolphin", "ProLogic"};
            out += kDos[std::min<std::uint8_t>(f.extended_dos, 2)];
            out += " DOS/";
        } else {
            out += "normal/";
        }
        out += formatted("%d tracks", f.forty_tracks ? 40 : 35);
        out += error_info();
        out += kBold;
    } else {
        struct Line {
            std::uint8_t type;
            const char* label;
            int tracks;
        };
        // The other disk image types, each with a label and a fixed track count; a type that
        // matches no entry gets no disk line.
        static constexpr Line kLines[] = {{formats::kContainerD71, "D71", 70},
                                          {formats::kContainerD81, "D81", 80},
                                          {formats::kContainerD2m, "D2M", 80},
                                          {formats::kContainerD80, "D80", 77},
                                          {formats::kContainerD82, "D82", 154}};
        for (const Line& line : kLines) {
            if (line.type == f.type) {
                out += formatted(
                    "\n %s: \xF7"
                    "BNormal/%d tracks",
                    line.label, line.tracks);
                out += error_info();
                out += kBold;
            }
        }
    }
    return out;
}

// Window height for file_info_text: the disk image types get 11 rows because of their extra disk
// line, and every other type gets 10.
int file_info_rows(const FileFacts& facts) {
    switch (facts.type) {
        case formats::kContainerD64:
        case formats::kContainerD71:
        case formats::kContainerD81:
        case formats::kContainerD2m:
        case formats::kContainerD80:
        case formats::kContainerD82:
            return 11;
        default:
            return 10;
    }
}

// Takes the bit fields of bytes 1 to 3 as they stand; byte 0 is not read.
Mp3Header parse_mp3_header(std::span<const std::uint8_t, 4> b) {
    Mp3Header h;
    // Bit 3 of byte 1 set means MPEG 1; clear means MPEG 2.
    h.version = (b[1] >> 3 & 1) != 0 ? 1 : 2;
    static constexpr int kLayers[] = {0, 3, 2, 1};
    // The 2-bit layer code maps 1 to layer 3, 2 to layer 2, 3 to layer 1, and 0 to 0, which
    // mp3_bitrate answers with 0.
    h.layer = kLayers[b[1] >> 1 & 3];
    h.protection_bit = (b[1] & 1) != 0;
    // A 4-bit index (0-15) into kBitrates, then a 2-bit index (0-3) into the frequency tables.
    h.bitrate_index = b[2] >> 4 & 0x0F;
    h.sampling_index = b[2] >> 2 & 3;
    h.mode = b[3] >> 6 & 3;
    h.copyright = (b[3] >> 3 & 1) != 0;
    h.original = (b[3] >> 2 & 1) != 0;
    h.emphasis = b[3] & 3;
    return h;
}

// Outside layers 1-3 the result is 0. Otherwise MPEG 1 uses the first table and any other version
// the second; for example, MPEG 1 layer 3 with index 9 gives 128.
int mp3_bitrate(const Mp3Header& h) {
    if (h.layer < 1 || h.layer > 3 || h.bitrate_index < 0 || h.bitrate_index > 15) {
        return 0;
    }
    return kBitrates[h.version == 1 ? 0 : 1][static_cast<std::size_t>(h.layer - 1)]
                    [static_cast<std::size_t>(h.bitrate_index)];
}

// The clamp keeps the index in the tables. Index 3 gives 0 for both versions, and index 0 gives
// 44100 for MPEG 1 and 22050 otherwise.
int mp3_frequency(const Mp3Header& h) {
    static constexpr int kMpeg1[] = {44100, 48000, 32000, 0};
    static constexpr int kMpeg2[] = {22050, 24000, 16000, 0};
    const int index = std::clamp(h.sampling_index, 0, 3);
    return h.version == 1 ? kMpeg1[index] : kMpeg2[index];
}

// The clamp means any mode picks one of the four names; for example, mode 1 is Joint Stereo.
std::string_view mp3_mode_name(int mode) {
    static constexpr std::string_view kModes[] = {"Stereo", "Joint Stereo", "Dual Stereo", "Mono"};
    return kModes[std::clamp(mode, 0, 3)];
}

// Looks only at the last kId3TagSize bytes of what it is given. The tag stays with present false
// when the input is shorter than that or does not start with TAG.
Id3Tag parse_id3_tag(std::span<const std::uint8_t> tail) {
    Id3Tag tag;
    if (tail.size() < kId3TagSize) {
        return tag;
    }
    tail = tail.last(kId3TagSize);
    if (tail[0] != 'T' || tail[1] != 'A' || tail[2] != 'G') {
        return tag;
    }
    tag.present = true;
    // Fixed offsets: title at 3, artist at 33, album at 63, comment at 97, each 30 bytes; the year
    // is 4 bytes at 93 and the genre is the byte at 127.
    tag.title = tag_text(tail.subspan(3, 30));
    tag.artist = tag_text(tail.subspan(33, 30));
    tag.album = tag_text(tail.subspan(63, 30));
    tag.year = tag_text(tail.subspan(93, 4));
    const std::span<const std::uint8_t> comment = tail.subspan(97, 30);
    tag.comment = tag_text(comment);
    // A zero at comment byte 28 makes byte 29 the track number; otherwise track stays 0. Because
    // tag_text stops at that zero, the comment text never includes the track byte.
    tag.track = comment[28] == 0 ? comment[29] : 0;
    tag.genre = tail[127];
    return tag;
}

// Negative or out-of-table genres give an empty name, which mp3_info_lines shows as unknown.
std::string_view genre_name(int genre) {
    return genre >= 0 && genre < static_cast<int>(kGenres.size())
               ? kGenres[static_cast<std::size_t>(genre)]
               : std::string_view();
}

// Lines come in a fixed order. show_file_info draws separators before indices 3 and 7, which are
// the "MP3 Specifications" and "ID3 v1.1 Tag Information" headings, so adding or removing a line
// before them moves the separators. Both branches of each choice push the same number of lines,
// giving 14 in all.
std::vector<std::string> mp3_info_lines(const Mp3Facts& f) {
    std::vector<std::string> lines;
    const std::string i(kItalic);
    const std::string b(kBold);
    // No keeps a trailing space so that Yes and No take the same width.
    const auto yes_no = [](bool yes) { return std::string(yes ? "Yes" : "No "); };
    lines.push_back("Dos Name: " + f.name);
    if (f.readable) {
        lines.push_back(
            formatted("    Type: \xF7"
                      "IMPEG%d file, Layer %d encoding\xF7"
                      "I",
                      f.header.version, f.header.layer));
        const std::uint64_t blocks = disk_blocks(f.size);
        lines.push_back(
            formatted("    Size: \xF7"
                      "I%llu bytes (%llu block%s)\xF7"
                      "I",
                      static_cast<unsigned long long>(f.size),
                      static_cast<unsigned long long>(blocks), blocks == 1 ? "" : "s"));
    } else {
        lines.push_back("    Type: " + i + "Unknown" + i);
        lines.push_back("    Size: " + i + "Unknown" + i);
    }
    const Mp3Header& h = f.header;
    lines.push_back(b + "MP3 Specifications" + b);
    // When the file could not be read, 0 is shown for both values instead of figures from the
    // header.
    lines.push_back(
        formatted(" Bitrate: \xF7"
                  "I%3.3u Kilobits\xF7"
                  "I      Freq: \xF7"
                  "I%5.5u Khz\xF7"
                  "I",
                  static_cast<unsigned>(f.readable ? mp3_bitrate(h) : 0),
                  static_cast<unsigned>(f.readable ? mp3_frequency(h) : 0)));
    // Checksum and Protect both show the inverse of the protection bit: a clear bit reads Yes.
    lines.push_back("Checksum: " + i + yes_no(!h.protection_bit) + i + " Emphasis: " + i +
                    yes_no(h.emphasis != 0) + i + " Mode: " + i +
                    std::string(mp3_mode_name(h.mode)) + i);
    lines.push_back("Original: " + i + yes_no(h.original) + i + "  Protect: " + i +
                    yes_no(!h.protection_bit) + i + " Copyright: " + i + yes_no(h.copyright) + i);
    lines.push_back(b + "ID3 v1.1 Tag Information" + b);
    const Id3Tag& t = f.tag;
    // Left-aligns the text in a 30-column italic field, so shorter values are padded with spaces.
    const auto field = [&](const char* label, const std::string& text) {
        return formatted(
            "%s\xF7"
            "I%-30s\xF7"
            "I",
            label, text.c_str());
    };
    lines.push_back(field("   Title: ", t.present ? t.title : "No ID3 tag present"));
    lines.push_back(field("  Artist: ", t.present ? t.artist : ""));
    lines.push_back(field("   Album: ", t.present ? t.album : ""));
    // Year prints at most 4 characters, and Track# is 0 for a tag without a track byte. Without a
    // tag, the same fields are filled with blanks of matching width.
    if (t.present) {
        lines.push_back(
            formatted("    Year: \xF7"
                      "I%4.4s\xF7"
                      "I   Track#: \xF7"
                      "I%-2d\xF7"
                      "I",
                      t.year.c_str(), t.track));
        const std::string_view genre = genre_name(t.genre);
        lines.push_back("   Genre: " + i + (genre.empty() ? "unknown" : std::string(genre)) + i);
    } else {
        lines.push_back("    Year: " + i + "    " + i + "   Track#: " + i + "  " + i);
        lines.push_back("   Genre: " + i + "     " + i);
    }
    lines.push_back(field(" Comment: ", t.present ? t.comment : ""));
    return lines;
}

// The facts start with only name, attributes and directory set; a directory, or a path that
// open_regular refuses, returns them with the size unknown. The descriptor is used only to prove
// that the file opens and is closed at once; the size comes from stat.
FileFacts describe_host_file(files::FileTable& table, const std::string& path,
                             const std::string& shown_name, std::uint8_t attributes, bool directory,
                             std::uint8_t default_dos) {
    FileFacts f;
    f.name = shown_name;
    f.attributes = attributes;
    f.directory = directory;
    if (directory) {
        return f;
    }
    struct stat st {};
    const int fd = open_regular(path, st);
    if (fd < 0) {
        return f;
    }
    ::close(fd);
    f.size = static_cast<std::uint64_t>(st.st_size);
    f.size_known = true;
    const formats::Detection detection = formats::detect_container(table, path.c_str());
    // If detection cannot open the file, the size goes back to unknown and no type is reported.
    if (detection.error == formats::DetectError::kCannotOpen) {
        f.size_known = false;
        return f;
    }
    f.type = detection.type();
    // An X64 file is reported as a D64 with the x64 flag, which kind_name and the D64 line in
    // file_info_text both rely on.
    if (f.type == formats::kContainerX64) {
        f.type = formats::kContainerD64;
        f.x64 = true;
    }
    f.error_bytes = detection.has(formats::kDetectErrorBytes);
    f.forty_tracks = detection.has(formats::kDetectFortyTracks);
    // Only for a 40-track D64: sector 0 of the directory track is read through a local descriptor
    // and scored, and the best-scoring extended DOS replaces default_dos. A failed open, a failed
    // read or a negative best keeps default_dos.
    if (f.type == formats::kContainerD64 && f.forty_tracks) {
        // A local descriptor: the panel's own stays as it is.
        formats::DiskImage image;
        formats::prime_image_descriptor(image, detection.value);
        formats::set_image_geometry(image, formats::kContainerD64);
        f.extended_dos = default_dos;
        auto io = formats::HostFileImage::open(path);
        formats::SectorBuffer buffer;
        if (io && formats::read_sector(*io, image, buffer, image.directory_track, 0) == 0) {
            const int best = formats::best_extended_dos(formats::score_extended_dos(buffer.data));
            if (best >= 0) {
                f.extended_dos = static_cast<std::uint8_t>(best);
            }
        }
    }
    return f;
}

// readable is set once the file opens and cleared if the head read fails; a short read leaves the
// rest of the head zero. The tag is parsed only when the file is large enough to hold one and the
// whole tail is read.
Mp3Facts describe_mp3_file(const std::string& path, const std::string& shown_name) {
    Mp3Facts f;
    f.name = shown_name;
    struct stat st {};
    const int fd = open_regular(path, st);
    if (fd < 0) {
        return f;
    }
    f.readable = true;
    f.size = static_cast<std::uint64_t>(st.st_size);
    std::array<std::uint8_t, 4> head{};
    if (::pread(fd, head.data(), head.size(), 0) < 0) {
        f.readable = false;
    }
    f.header = parse_mp3_header(head);
    if (f.size >= kId3TagSize) {
        std::array<std::uint8_t, kId3TagSize> tail{};
        const ssize_t got =
            ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(f.size - kId3TagSize));
        if (got == static_cast<ssize_t>(tail.size())) {
            f.tag = parse_id3_tag(tail);
        }
    }
    ::close(fd);
    return f;
}

// Builds the lines for an entry inside a container. VLIR GEOS entries are never opened; any other
// entry is opened through open_entry_source, and its byte size counts as exact only when that open
// fully succeeded.
std::vector<std::string> entry_info_lines(files::FileTable& table,
                                          const formats::EntryLocation& where,
                                          formats::Prompter& prompter,
                                          const EntryInfoOptions& options) {
    std::vector<std::string> lines;
    const formats::PanelEntry& e = where.entry;
    const std::string b(kBold);
    formats::C64NameOptions names;
    names.show_lowercase = options.show_lowercase;
    lines.push_back("Name: \"" + formats::name_for_display(e.name_view(), names) + "\"");
    std::string type(e.type_view());
    // The type byte: bit 7 a closed file, bit 6 a locked one.
    if ((e.attributes & 0x40) != 0) {
        type += ", locked";
    }
    // Not closed is reported only for disk image containers.
    if ((e.attributes & 0x80) == 0 && formats::is_disk_image_type(where.container_type)) {
        type += ", not closed";
    }
    if (e.type_view() == "REL") {
        type += formatted(", record length %u", static_cast<unsigned>(e.record_length));
    }
    lines.push_back("Type: " + b + type + b);
    const bool disk = formats::is_disk_image_type(where.container_type);
    const bool geos = e.geos_flag != 0;
    const bool vlir = geos && e.geos_structure == 1;
    formats::EntrySource source;
    if (!vlir) {
        source = formats::open_entry_source(table, where, prompter, options.temp_directory);
    }
    const bool have_bytes = source.io != nullptr;
    // A damaged chain or member gives only the bytes before the damage: no
    // exact size then.
    const bool exact = have_bytes && source.result == formats::EntryOpen::kOk;
    // An exact open gives the opened byte count; otherwise disk images show 0 bytes and other
    // containers show the row's size. Disk images take their block count from the row, while
    // elsewhere it is derived from the bytes, e.g. 600 bytes give 3 blocks.
    const std::uint64_t bytes = exact ? source.io->size() : (disk ? 0 : e.size);
    const std::uint64_t blocks = disk ? e.size : disk_blocks(bytes);
    const char* plural = blocks == 1 ? "" : "s";
    // For VLIR entries, or for a disk entry without an exact size, only blocks are shown, so no
    // 0-byte count appears.
    if (vlir || (disk && !exact)) {
        lines.push_back(
            formatted("Size: \xF7"
                      "B%llu disk block%s\xF7"
                      "B",
                      static_cast<unsigned long long>(blocks), plural));
    } else {
        lines.push_back(
            formatted("Size: \xF7"
                      "B%llu bytes (%llu disk block%s)\xF7"
                      "B",
                      static_cast<unsigned long long>(bytes),
                      static_cast<unsigned long long>(blocks), plural));
    }
    // An X64 container is shown as a D64 with the X64 name, as in describe_host_file.
    std::uint8_t type_code = where.container_type;
    bool x64 = false;
    if (type_code == formats::kContainerX64) {
        type_code = formats::kContainerD64;
        x64 = true;
    }
    lines.push_back("  In: " + b + std::string(kind_name(type_code, x64, false)) + b);
    lines.push_back("      " + files::base_name(where.container_file));
    // A PRG's first two bytes are read as its load address, low byte first, so bytes 01 08 show as
    // $0801; a file shorter than two bytes gets no Load line.
    if (e.type_view() == "PRG" && have_bytes && source.io->size() >= 2) {
        std::array<std::uint8_t, 2> load{};
        if (source.io->read_at(0, load) == load.size()) {
            lines.push_back(
                formatted("Load: $%4.4X", static_cast<unsigned>(load[0] | load[1] << 8)));
        }
    }
    // The structure name is always shown, but the GEOS type and the Class line need the info
    // block, which is read only when accepted_info_block agrees and the container opens.
    if (geos) {
        std::string text =
            "GEOS: " + b + std::string(formats::geos_structure_name(e.geos_structure));
        formats::GeosInfo info;
        bool have_info = false;
        if (accepted_info_block(e, where.image)) {
            auto io = formats::HostFileImage::open(formats::container_host_path(where));
            have_info =
                io && formats::read_geos_info_block(*io, where.image, e.info_track, e.info_sector,
                                                    info) == formats::GeosInfoRead::kOk;
        }
        if (have_info) {
            text += ", " + std::string(formats::geos_type_name(info.geos_type));
        }
        lines.push_back(text + b);
        // The date is printed from packed words in this order: the date's low byte, the time's
        // high byte, the date's high byte modulo 100, the time's low byte, then the minute.
        lines.push_back(
            formatted("Date: \xF7"
                      "B%2.2u-%2.2u-%2.2u %2.2u:%2.2u\xF7"
                      "B",
                      static_cast<unsigned>(e.date & 0xFF), static_cast<unsigned>(e.time >> 8),
                      static_cast<unsigned>((e.date >> 8) % 100),
                      static_cast<unsigned>(e.time & 0xFF), static_cast<unsigned>(e.minute)));
        if (have_info) {
            lines.push_back("Class: " + b + info.class_name + b);
        }
    }
    return lines;
}

// Chooses one of three windows: entry lines for any row inside a container except "..", the MP3
// window for a host path ending in .mp3 (including the container file behind ".."), and the
// host-file window otherwise. The HelpScope is held for the whole call.
void show_file_info(ui::Ui& ui, files::FileTable& table, const formats::EntryLocation& where,
                    formats::Prompter& prompter, const EntryInfoOptions& options) {
    if (where.container_type >= kContainerTypesShown) {
        return;
    }
    const ui::HelpScope help(ui, {kFileInfoTopic, 0});
    const bool in_container = where.container_type != formats::kContainerNone;
    const bool parent_row = where.entry.name_view() == "..";
    // A ".." row inside a container falls through to the host-file path below, describing the
    // container file.
    if (in_container && !parent_row) {
        const std::vector<std::string> lines = entry_info_lines(table, where, prompter, options);
        // The height is the line count plus 5 rows; the width is fixed at 56 columns.
        const int handle = ui::open_window_centred(
            ui, " File Information ", 56, static_cast<int>(lines.size()) + 5, ui::kKindInfo);
        // A zero handle means the window did not open, and nothing is printed then.
        if (handle != 0) {
            std::string text;
            for (const std::string& line : lines) {
                text += "\n" + line;
            }
            ui::print_text(ui, handle, text);
            ui::ask_ok(ui, handle);
            ui::close_window(ui, handle);
        }
        return;
    }
    std::string path;
    std::string name;
    std::uint8_t attributes = where.entry.attributes;
    bool directory = where.is_directory;
    if (in_container) {
        // ".." in a container panel: the container file itself.
        path = formats::container_host_path(where);
        platform::HostAttributes host;
        // Attributes come from the host file itself and show as None when they cannot be read.
        attributes = platform::host_attributes(path, host) == 0 ? host.dos_bits() : 0;
        directory = false;
    } else {
        path = formats::entry_host_path(where);
    }
    // The shown name is the path shortened to 36 columns, for both the MP3 and host-file windows.
    name = ui::shorten_file_name(path, 36);
    if (!directory && upper_extension(path) == "MP3") {
        const Mp3Facts facts = describe_mp3_file(path, name);
        const std::vector<std::string> lines = mp3_info_lines(facts);
        // The height is fixed at 20 rows, enough for the 14 lines plus two separators.
        const int handle = ui::open_window_centred(ui, " File Information ", 50, 20, ui::kKindInfo);
        if (handle != 0) {
            int row = 0;
            for (std::size_t k = 0; k < lines.size(); ++k) {
                // Separators go before the two heading lines at indices 3 and 7 of mp3_info_lines,
                // and each separator takes its own row.
                if (k == 3 || k == 7) {
                    ui::draw_separator(ui, handle, row++);
                }
                ui::set_text_cursor(ui, handle, 0, row++);
                ui::print_text(ui, handle, lines[k]);
            }
            ui::ask_ok(ui, handle);
            ui::close_window(ui, handle);
        }
        return;
    }
    // The DefaultExtendedDos option is passed as the fallback for 40-track D64 files.
    const FileFacts facts = describe_host_file(table, path, name, attributes, directory,
                                               ui.options[loader::Option::DefaultExtendedDos]);
    const int handle =
        ui::open_window_centred(ui, " File Information ", 44, file_info_rows(facts), ui::kKindInfo);
    if (handle != 0) {
        ui::print_text(ui, handle, file_info_text(facts));
        ui::ask_ok(ui, handle);
        ui::close_window(ui, handle);
    }
}

}  // namespace vellum::editors
