#pragma once
// The file information box (Ctrl-N): what the file or entry under the panel
// cursor is. The facts are gathered and laid out without a screen; the box
// only shows them. Nothing is ever written.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"
#include "formats/entry_source.h"
#include "formats/prompter.h"

namespace vellum::ui {
struct Ui;
}

namespace vellum::editors {

inline constexpr int kFileInfoTopic = 45;

// A host file (or directory) as the normal layout describes it.
struct FileFacts {
    std::string name;
    std::uint8_t type = 0;  // container type code; X64 counts as D64 with `x64`
    bool x64 = false;
    bool directory = false;
    bool size_known = false;
    std::uint64_t size = 0;
    std::uint8_t attributes = 0;
    bool forty_tracks = false;
    std::uint8_t extended_dos = 0;
    bool error_bytes = false;
};

std::string_view kind_name(std::uint8_t type, bool x64, bool directory);
// "None", or the set bits' names joined by "/".
std::string attribute_names(std::uint8_t attributes);
std::uint64_t disk_blocks(std::uint64_t size);
// The normal layout's text (markup included) and its box height.
std::string file_info_text(const FileFacts& facts);
int file_info_rows(const FileFacts& facts);

struct Mp3Header {
    int version = 2;  // 1 or 2
    int layer = 0;    // 1 to 3; 0 for the reserved bits
    bool protection_bit = false;
    int bitrate_index = 0;
    int sampling_index = 0;
    int mode = 0;
    bool copyright = false;
    bool original = false;
    int emphasis = 0;
};
Mp3Header parse_mp3_header(std::span<const std::uint8_t, 4> bytes);
int mp3_bitrate(const Mp3Header& header);    // kilobits per second
int mp3_frequency(const Mp3Header& header);  // Hz
std::string_view mp3_mode_name(int mode);

inline constexpr std::size_t kId3TagSize = 128;
struct Id3Tag {
    bool present = false;
    std::string title;
    std::string artist;
    std::string album;
    std::string year;
    std::string comment;
    int track = 0;
    int genre = 0;
};
// `tail` is the file's last 128 bytes (fewer: no tag).
Id3Tag parse_id3_tag(std::span<const std::uint8_t> tail);
// Names for genres 0 to 147; empty beyond.
std::string_view genre_name(int genre);

struct Mp3Facts {
    std::string name;
    bool readable = false;  // header and tag were read
    std::uint64_t size = 0;
    Mp3Header header;
    Id3Tag tag;
};
// The audio layout's lines; the separators go before lines 3 and 7.
std::vector<std::string> mp3_info_lines(const Mp3Facts& facts);

// Gathering from the disk. `default_dos` is the settings' 40-track DOS kind,
// used when the BAM scores name none. System entries are never opened.
FileFacts describe_host_file(files::FileTable& table, const std::string& path,
                             const std::string& shown_name, std::uint8_t attributes, bool directory,
                             std::uint8_t default_dos);
Mp3Facts describe_mp3_file(const std::string& path, const std::string& shown_name);

// An entry inside a container: its box lines (markup included).
struct EntryInfoOptions {
    bool show_lowercase = false;
    std::string temp_directory;
};
std::vector<std::string> entry_info_lines(files::FileTable& table,
                                          const formats::EntryLocation& where,
                                          formats::Prompter& prompter,
                                          const EntryInfoOptions& options);

// The box for the panel's cursor entry (the container itself for "..").
void show_file_info(ui::Ui& ui, files::FileTable& table, const formats::EntryLocation& where,
                    formats::Prompter& prompter, const EntryInfoOptions& options);

}  // namespace vellum::editors
