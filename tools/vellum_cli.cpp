// vellum-cli: lists, extracts, creates and changes T64, LNX and PC64 files,
// lists and extracts the other archive kinds, writes new ARKs and checks
// cartridge files, with the same operations the panels use.
//
//   vellum-cli SRC list                         every kind, disk images included
//   vellum-cli SRC copy [--format bin|p00|same] [--overwrite no|yes|unique] [N...] DEST
//              DEST a host directory, or an image/archive (new or existing) by its
//              extension: d64, x64, d71, d81, t64, lnx, ark
//   vellum-cli DEST add HOST...                 host files into any writable kind
//   vellum-cli DEST add TYPE NAME HOST...       the same with C64 names and types
//   vellum-cli ARCHIVE extract N OUT           N: 1 is the first entry after ".."
//   vellum-cli IMAGE extract N OUT             a disk image's entry, as F5 copies it out
//   vellum-cli FILE create KIND [--name NAME] [--id ID] [--tracks 35|40]
//              [--dos speed|dolphin|prologic] [--error-bytes] [--pattern]
//              [--slots N] [--blocks N] [--overwrite]
//              KIND: d64, x64, t64, lnx, d71, d81, d2m or g64
//   vellum-cli NEW.ARK add TYPE NAME HOST [TYPE NAME HOST ...]      one run
//   vellum-cli IMAGE check [--repair] [--extended]      CheckDisk; --repair answers Yes
//   vellum-cli ARCHIVE add TYPE NAME HOST [TYPE NAME HOST ...]
//   vellum-cli CONTAINER delete N              T64, LNX, or a disk image as F8 deletes
//   vellum-cli ARCHIVE expand N                T64: files to make room for; LNX: blocks
//   vellum-cli FILE format                     D64, X64, D71, D81, T64, LNX: empty it
//   vellum-cli pc64 DIR TYPE NAME HOST         prints the PC64 file's name
//   vellum-cli SRC convert g64|d64|sixpack|zipcode [--overwrite] [DEST]
//              what F11 makes of a D64, F64, G64, Sixpack or ZipCode set
//
// TYPE is PRG, SEQ, USR or REL:n (n the record length). NAME is stored as
// PETSCII with its letters unshifted, as the panels show them. Exit status 0 done, 1 failed, 2
// usage.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "files/buffered_file.h"
#include "files/safe_write.h"
#include "files/undo_store.h"
#include "files/whole_file.h"
#include "formats/archive_messages.h"
#include "formats/archive_texts.h"
#include "formats/archives.h"
#include "formats/ark_writer.h"
#include "formats/c64_names.h"
#include "formats/cartridge.h"
#include "formats/container_files.h"
#include "formats/container_texts.h"
#include "formats/container_type.h"
#include "formats/disk_texts.h"
#include "formats/entry_source.h"
#include "formats/image_file.h"
#include "loader/version.h"
#include "ops/convert_engine.h"
#include "ops/convert_side.h"
#include "ops/create_image.h"
#include "ops/format_image.h"
#include "ops/image_prompter.h"
#include "ops/undo_notes.h"
#include "platform/cp437.h"
#include "platform/program_paths.h"
#include "tools/cli_messages.h"

// IMAGE check [--repair] [--extended] (vellum_cli_check.cpp).
int check_command(int argc, char** argv, vellum::files::UndoStore* undo);
// SRC convert KIND [--overwrite] [DEST] (vellum_cli_convert.cpp).
int convert_command(int argc, char** argv);

namespace {

using namespace vellum;
using namespace vellum::formats;

// Messages go to standard error, questions take their default (the Yes/No/
// Cancel question its preset answer).
class StderrPrompter final : public ops::ImagePrompter {
  public:
    // Prints the question as a message, so it counts in `said`, and never answers Cancel: Yes when
    // `answer_yes` is set or the preset answer is Yes, otherwise No.
    QuestionAnswer ask_yes_no_cancel(std::string_view title, const std::vector<std::string>& lines,
                                     bool default_yes) override {
        message(title, lines);
        return answer_yes || default_yes ? QuestionAnswer::kYes : QuestionAnswer::kNo;
    }
    // Affects only the Yes/No/Cancel question; plain ask() keeps answering with the default.
    bool answer_yes = false;
    // Every text this prompter shows passes through here, so `said` counts them all; callers
    // compare it before and after an operation to learn whether a failure was already reported.
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        print_message(title, lines);
        ++said;
    }
    int said = 0;  // messages printed
    // Like the Yes/No/Cancel question, the question is printed before its default is returned.
    bool ask(std::string_view title, const std::vector<std::string>& lines,
             bool default_yes) override {
        message(title, lines);
        return default_yes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    // No choice is made here: the answer carries -1 and the question's own auto_detect value
    // unchanged.
    ExtendedDosAnswer ask_extended_dos(const ExtendedDosQuestion& question) override {
        return ExtendedDosAnswer{-1, question.auto_detect};
    }
};

// Shared by usage(), which writes to standard error, and help(), which writes to standard output.
void print_usage(std::FILE* to) {
    std::fprintf(
        to,
        "usage: vellum-cli SRC list\n"
        "       vellum-cli SRC copy [--format bin|p00|same] [--overwrite no|yes|unique]\n"
        "       [N...] DEST\n"
        "       vellum-cli DEST add HOST... | add TYPE NAME HOST...\n"
        "       vellum-cli ARCHIVE extract N OUT | add TYPE NAME HOST... |\n"
        "       delete N | expand N | format\n"
        "       vellum-cli IMAGE extract N OUT | delete N\n"
        "       vellum-cli FILE create d64|x64|t64|lnx|d71|d81|d2m|g64 [--name NAME]\n"
        "       [--id ID] [--tracks 35|40] [--dos speed|dolphin|prologic] [--error-bytes]\n"
        "       [--pattern] [--slots N] [--blocks N] [--overwrite]\n"
        "       vellum-cli NEW.ARK add TYPE NAME HOST...\n"
        "       vellum-cli IMAGE check [--repair] [--extended]\n"
        "       vellum-cli CONTAINER undo [--list] | redo\n"
        "       vellum-cli pc64 DIR TYPE NAME HOST\n"
        "       vellum-cli SRC convert g64|d64|sixpack|zipcode [--overwrite] [DEST]\n"
        "       vellum-cli --help | --version\n");
}

// Prints the usage and returns 2, the usage exit status, so callers can write `return usage();`.
int usage() {
    print_usage(stderr);
    return 2;
}

// --help: the usage and what the words mean, on standard output.
int help() {
    // Exit status 0, unlike usage(), because the usage text was asked for.
    print_usage(stdout);
    std::printf(
        "\n"
        "The container comes first, then the verb. N counts entries from 1, the first\n"
        "after \"..\"; TYPE is PRG, SEQ, USR or REL:n; NAME is stored as the capitals\n"
        "the panels show.\n"
        "Exit status: 0 done, 1 failed (one line per failure on standard error),\n"
        "2 usage; check: 0 clean, 1 problems found, 2 not checked.\n"
        "Every change to an existing container is kept in the undo store of the\n"
        "settings home: undo takes the newest back while the file is still what\n"
        "that change left, redo puts back what the last undo took away, and\n"
        "undo --list shows the kept changes, newest first.\n"
        "See vellum-cli(1).\n");
    return 0;
}

// Base 10 only. Input is refused when no digit was read (end == text), when characters trail the
// number or when the value is outside [low, high]; "12x" and "" fail, and "799" passes with high
// 799.
bool parse_number(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

// The defaults stand for PRG with no record length; parse_type overwrites all three fields on
// success.
struct FileType {
    std::string_view name;  // PRG, SEQ, USR, REL
    std::uint8_t type_byte = 0x82;
    std::uint8_t record_length = 0;
};

// Matching is case-sensitive on the first three characters, so "prg" is refused. "PRG" passes, but
// "PRGX" fails the size check. "REL:64" gives byte 0x84 and record length 64, while "REL", "REL:",
// "REL:0" and "REL:255" all fail.
bool parse_type(std::string_view text, FileType& type) {
    struct Known {
        std::string_view name;
        std::uint8_t byte;
    };
    static constexpr Known kKnown[] = {{"SEQ", 0x81}, {"PRG", 0x82}, {"USR", 0x83}, {"REL", 0x84}};
    for (const Known& k : kKnown) {
        if (text.substr(0, 3) == k.name) {
            type.name = k.name;
            type.type_byte = k.byte;
            if (k.name == "REL") {
                long length = 0;
                if (text.size() < 5 || text[3] != ':' ||
                    !parse_number(std::string(text.substr(4)).c_str(), 1, 254, length)) {
                    return false;
                }
                type.record_length = static_cast<std::uint8_t>(length);
                return true;
            }
            return text.size() == 3;
        }
    }
    return false;
}

// A typed name as PETSCII, cut to 16 characters. Letters of either case are
// the unshifted C64 letters, which the panels show as capitals: "notes" and
// "NOTES" both name the file NOTES.
std::string petscii_name(std::string_view typed) {
    // The length cut happens after conversion and upper-casing, so the 16-character limit counts
    // CP437 bytes, not typed UTF-8 bytes.
    std::string name = platform::utf8_to_cp437(typed);
    fold_accented_letters(name);
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    if (name.size() > 16) {
        name.resize(16);
    }
    return name;
}

std::string shown_name(std::string_view petscii) {
    // Turns stored PETSCII into its display form with default name options, then back into UTF-8
    // for the terminal.
    return platform::cp437_to_utf8(name_for_display(petscii, C64NameOptions{}));
}

bool is_directory(const std::string& path) {
    // stat follows symbolic links, so a link to a directory counts as a directory.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_exists(const std::string& path) {
    // lstat does not follow links, so a dangling symbolic link still counts as existing; callers
    // then refuse the path instead of writing through the link.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool is_regular_file(const std::string& path) {
    // Follows links like is_directory; add checks this before any copy starts.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A host file given as input: a regular file no larger than any C64 file
// can be (a FIFO or device is refused unopened). One line on failure.
bool read_host(const char* path, std::vector<std::uint8_t>& bytes) {
    // load_whole_file's error numbers are turned into text here: EINVAL for a path that is not a
    // regular file, EFBIG for a size past what a C64 file can hold, and strerror for anything
    // else.
    const int error = files::load_whole_file(path, bytes);
    if (error != 0) {
        std::fprintf(stderr, "%s: %s\n", path,
                     error == EINVAL  ? "not a regular file"
                     : error == EFBIG ? "too large for a C64 file"
                                      : std::strerror(error));
        return false;
    }
    return true;
}

// A whole output file through the safe-write helper: complete or not there,
// and an existing file replaced only when `replace` (an extract's OUT). A
// copy of a member: not flushed. One line on failure.
bool write_host(const char* path, const std::vector<std::uint8_t>& bytes, bool replace) {
    // The error is taken from whichever step failed first (opening, writing, then commit), and
    // commit is reached only after a clean write.
    files::NewFileWrite out(path, files::Flush::kCopy, files::Target::kFile);
    // When the open failed, the write is skipped and the open's error stands.
    int error = out.ok() ? out.write_at(0, bytes.data(), bytes.size()) : out.last_error();
    if (error == 0 && out.commit(replace) != 0) {
        error = out.last_error();
    }
    // EINVAL gets its own text, naming a target that is no regular file; every other error goes
    // through write_failure_text.
    if (error == EINVAL) {
        std::fprintf(stderr, "%s: not a regular file; nothing written\n", path);
        return false;
    }
    if (error != 0) {
        std::fprintf(stderr, "%s\n", files::write_failure_text(path, error).c_str());
        return false;
    }
    return true;
}

// An extract's OUT naming the container it reads would replace it.
bool is_same_file(const char* a, const char* b) {
    // Two paths are the same file when both identify and device and inode match; an OUT that does
    // not exist yet cannot be identified, so it is never taken for the container.
    files::FileIdentity ia;
    files::FileIdentity ib;
    return files::identify_file(a, ia) == 0 && files::identify_file(b, ib) == 0 &&
           ia.device == ib.device && ia.inode == ib.inode;
}

// True means refused, and the message is already printed, so the caller only returns 1.
bool refuse_container_as_output(const char* container, const char* out) {
    if (!is_same_file(container, out)) {
        return false;
    }
    std::fprintf(stderr, "%s: is the container being read; nothing written\n", out);
    return true;
}

// An opened container: its kind and listing.
struct Opened {
    // Only the listing that belongs to `kind` is filled by open_container; the others stay empty.
    std::uint8_t kind = kContainerNone;
    TapeListing tape;
    LnxListing lnx;
    std::vector<PanelEntry> pc64;
    ArchiveListing archive;
    // Row 0 of each listing is the ".." entry, so numbering starts at 1. Archive kinds use the
    // archive rows, T64 the tape rows, LNX the LNX rows, and every other kind falls back to the
    // PC64 rows.
    const std::vector<PanelEntry>& rows() const {
        if (is_archive_kind(kind)) {
            return archive.rows;
        }
        return kind == kContainerT64 ? tape.rows : kind == kContainerLnx ? lnx.rows : pc64;
    }
};

// Says the text of a tape or LNX change that did not go through; 0 done, else 1.
int told(Prompter& prompter, ContainerOp op, const ContainerResult& result, const char* path) {
    // The message for the operation and result is shown whichever way it ended, and only the exit
    // status depends on ok().
    tell(prompter, container_message(op, result, path));
    return result.ok() ? 0 : 1;
}

// Fills `o` for T64, LNX, PC64 and the archive kinds, and returns 0 when a listing can be used.
// Any other detected kind is refused with a message.
int open_container(files::FileTable& table, const char* path, Prompter& prompter, Opened& o) {
    const Detection detection = detect_container(table, path);
    // The kind is set before the error test, so `o.kind` holds the detected type even when
    // detection failed.
    o.kind = detection.type();
    if (detection.error != DetectError::kNone) {
        std::fprintf(stderr, "%s: cannot open or not valid\n", path);
        return 1;
    }
    bool flag = false;
    switch (o.kind) {
        case kContainerT64:
            // A T64 that cannot be read fails with no text of its own here.
            if (!read_tape_file(table, path, o.tape).ok()) {
                return 1;
            }
            tell(prompter, tape_listing_message(o.tape));
            return 0;
        case kContainerLnx: {
            const LnxListResult read = read_lnx_file(table, path, o.lnx);
            tell(prompter, lnx_listing_messages(read, flag));
            // An LNX listing counts as usable when at least one entry was read, even if the
            // listing messages report damage.
            return read.count > 0 ? 0 : 1;
        }
        case kContainerPc64:
            return read_pc64_file(table, path, o.pc64).ok() ? 0 : 1;
        default:
            if (is_archive_kind(o.kind)) {
                const ArchiveListResult read =
                    read_archive_file(table, path, o.kind, o.archive, prompter);
                // Only kCannotOpen fails; other archive codes print their messages, and the rows
                // read so far are still listed and used.
                if (read.code == ArchiveCode::kCannotOpen) {
                    return 1;
                }
                tell(prompter, archive_listing_messages(read, flag));
                return 0;
            }
            std::fprintf(stderr, "%s: not a T64, LNX or PC64 file\n", path);
            return 1;
    }
}

int list(const Opened& o) {
    // Only T64 and LNX print a header; T64 shows its label and free slots out of all slots, LNX
    // its label and directory block count.
    if (o.kind == kContainerT64) {
        std::printf("label \"%s\"\nfree %u of %d\n", shown_name(o.tape.label).c_str(),
                    o.tape.free_count, o.tape.slots);
    } else if (o.kind == kContainerLnx) {
        std::printf("label \"%s\"\ndirectory blocks %d\n", shown_name(o.lnx.label).c_str(),
                    o.lnx.archive.directory_blocks);
    }
    const auto& rows = o.rows();
    // Starts at 1 to skip "..", which is also why the printed numbers match the N that extract and
    // delete take.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const PanelEntry& r = rows[i];
        std::printf("%zu \"%s\" %s %llu", i, shown_name(r.name_view()).c_str(),
                    std::string(r.type_view()).c_str(), static_cast<unsigned long long>(r.size));
        if (o.kind == kContainerT64) {
            // The two bytes are printed as one hex word, high byte first: track 0x08 and sector
            // 0x01 print as "$0801".
            std::printf(" $%02X%02X", r.track, r.sector);
        }
        if (r.record_length != 0) {
            // Printed only for REL-style rows with a record length, as in " ,l64".
            std::printf(" ,l%u", r.record_length);
        }
        const std::string_view method = archive_method_name(o.kind, r);
        if (!method.empty()) {
            std::printf(" [%s]", std::string(method).c_str());
        }
        std::printf("\n");
    }
    return 0;
}

int extract_archive_member(ImageIo& io, const Opened& o, const PanelEntry& row, const char* out,
                           Prompter& prompter) {
    // A member the archive code cannot open gives the generic cannot-extract text and exit 1.
    auto reader = open_archive_member(io, o.kind, row);
    if (!reader) {
        prompter.message("", {kCantExtractText});
        return 1;
    }
    std::vector<std::uint8_t> bytes;
    const ReadStatus status = read_member(*reader, bytes);
    // Only the ARC reader reports its own error; its text is shown, but the bytes already read are
    // still written.
    if (const auto* arc = dynamic_cast<const ArcMemberReader*>(reader.get())) {
        if (arc->error() != ArcError::kNone) {
            prompter.message("", arc_error_text(arc->error(), row.name_view()));
        }
    }
    // OUT is written even after a short or damaged read, and the exit status then reports that
    // read: 1 unless it was kOk.
    if (!write_host(out, bytes, true)) {
        return 1;
    }
    return status == ReadStatus::kOk ? 0 : 1;
}

int extract(files::FileTable& table, const char* path, const Opened& o, long n, const char* out,
            Prompter& prompter) {
    // Checked before the container is opened, so an OUT naming the container is refused before any
    // byte is read.
    if (refuse_container_as_output(path, out)) {
        return 1;
    }
    OpenFile file(table, path, "RB");
    if (!file.ok()) {
        return 1;
    }
    FileImage io(table, file.handle(), false);
    const auto& rows = o.rows();
    // `n` has been range-checked against rows() by the caller, so indexing by n is within the
    // listing.
    if (is_archive_kind(o.kind)) {
        return extract_archive_member(io, o, rows[static_cast<std::size_t>(n)], out, prompter);
    }
    // Tape rows are indexed by n because they include "..", but LNX entries have no ".." and use n
    // - 1. A PC64 file holds one member, so `n` is not used for it.
    RangeReader reader = o.kind == kContainerT64
                             ? tape_member_reader(io, rows[static_cast<std::size_t>(n)])
                         : o.kind == kContainerLnx
                             ? lnx_member_reader(io, o.lnx.entries[static_cast<std::size_t>(n - 1)])
                             : pc64_member_reader(io);
    std::vector<std::uint8_t> bytes;
    const ReadStatus status = read_member(reader, bytes);
    if (!write_host(out, bytes, true)) {
        return 1;
    }
    return status == ReadStatus::kOk ? 0 : 1;
}

// One input file for the T64, LNX and ARK writers: its parsed type, its PETSCII name and its whole
// contents.
struct HostFile {
    FileType type;
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::vector<NewMember> new_members(const std::vector<HostFile>& files) {
    std::vector<NewMember> members;
    for (const HostFile& f : files) {
        // The type letter is the first character of the type name, for example 'R' for REL;
        // parse_type always sets a non-empty name.
        members.push_back(NewMember{f.name, f.type.type_byte, f.type.name.front(),
                                    f.type.record_length, f.bytes});
    }
    return members;
}

int add_to_tape(files::FileTable& table, const char* path, const std::vector<HostFile>& files,
                Prompter& prompter, files::ChangeNote& note) {
    // Every file is checked before the tape is touched, so a too-short file refuses the whole add
    // rather than leaving some files added.
    for (const HostFile& f : files) {
        if (f.bytes.size() < 2) {
            std::fprintf(stderr, "%s: a tape file needs its start address\n", f.name.c_str());
            return 1;
        }
    }
    return told(prompter, ContainerOp::kAddTape,
                add_tape_members(table, path, new_members(files), TapeOptions{}, prompter, &note),
                path);
}

int add_to_lnx(files::FileTable& table, const char* path, const std::vector<HostFile>& files,
               Prompter& prompter, files::ChangeNote& note) {
    // The LNX writer's outcome is shown through its own message texts, and `added.ok()` alone
    // picks the exit status.
    const LnxAddResult added = add_lnx_members(table, path, new_members(files), prompter, &note);
    tell(prompter, lnx_add_messages(added, path));
    return added.ok() ? 0 : 1;
}

bool has_extension(std::string_view path, std::string_view ext) {
    // `ext` must be given in capitals, because only the path's characters are upper-cased. "x.ark"
    // matches "ARK", "x.arkx" fails on length and a path without a dot never matches.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || path.size() - dot - 1 != ext.size()) {
        return false;
    }
    for (std::size_t i = 0; i < ext.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(path[dot + 1 + i])) != ext[i]) {
            return false;
        }
    }
    return true;
}

// 0 read; 1 a host file cannot be read; 2 a bad type (usage).
int read_host_files(int argc, char** argv, int first, std::vector<HostFile>& files) {
    // Assumes the words from `first` come in whole TYPE NAME HOST triples, which callers check
    // through (argc - 3) % 3. Reading stops at the first failure, so nothing is written.
    for (int i = first; i < argc; i += 3) {
        HostFile f;
        if (!parse_type(argv[i], f.type)) {
            // usage() prints the usage text and yields 2, which the caller passes on as the exit
            // status.
            return usage();
        }
        f.name = petscii_name(argv[i + 1]);
        if (!read_host(argv[i + 2], f.bytes)) {
            return 1;
        }
        files.push_back(std::move(f));
    }
    return 0;
}

// An ARK is written whole, in one run: the file must not exist yet.
int write_new_ark(int argc, char** argv, Prompter& prompter) {
    const char* path = argv[1];
    // argv[1] is the ARK and argv[2] "add", so argc 6 is one triple, 9 two and so on; any other
    // count is usage.
    if (argc < 6 || (argc - 3) % 3 != 0) {
        return usage();
    }
    // Checked before any host file is read; write_host's replace=false below also refuses a file
    // that appears while the ARK is being built.
    if (file_exists(path)) {
        std::fprintf(stderr, "%s: exists; an ARK is written new in one run\n", path);
        return 1;
    }
    std::vector<HostFile> files;
    if (const int read = read_host_files(argc, argv, 3, files); read != 0) {
        return read;
    }
    // The whole ARK is built in memory and written only after close() succeeds, so a failed run
    // leaves no partial file on disk.
    MemoryImage io({}, true);
    ArkWriter writer(io);
    // create() is given the file count up front, so a set too large for an ARK is refused before
    // any member is written.
    if (writer.create(static_cast<int>(files.size())) == ArkStatus::kTooManyFiles) {
        prompter.message("", kArkTooManyText);
        return 1;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        ArkFileInfo info{files[i].name, files[i].type.type_byte, files[i].type.record_length};
        if (writer.begin_file(info) != ArkStatus::kOk ||
            writer.write(files[i].bytes) != ArkStatus::kOk ||
            writer.finish_ark_entry(static_cast<int>(i + 1), false) != ArkStatus::kOk) {
            return 1;
        }
    }
    if (writer.close() != ArkStatus::kOk || !write_host(path, io.bytes(), false)) {
        return 1;
    }
    return 0;
}

// FILE create KIND [options]: the image creation of F12 without a screen.
int create_command(const char* path, int argc, char** argv, ops::ImagePrompter& prompter) {
    int kind = -1;
    // Each known kind's extension is compared with the lower-cased KIND word, so "D64" and "d64"
    // both pick the D64 kind; no match leaves -1 and gives usage.
    for (int k = 0; k < kNewImageKinds; ++k) {
        std::string ext(new_image_extension(static_cast<NewImageKind>(k)));
        std::string given = argv[3];
        for (char& c : given) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (given == ext) {
            kind = k;
        }
    }
    if (kind < 0) {
        return usage();
    }
    ops::CreateOptions options;
    // A flag that takes a value uses up the next word. An unknown flag, a missing value or a value
    // out of range gives usage, so no image is created from half-read options.
    for (int i = 4; i < argc; ++i) {
        const std::string_view flag = argv[i];
        const bool has_value = i + 1 < argc;
        long n = 0;
        if (flag == "--error-bytes") {
            options.error_bytes = true;
        } else if (flag == "--pattern") {
            options.fill_pattern = true;
        } else if (flag == "--overwrite") {
            options.overwrite = true;
        } else if (flag == "--name" && has_value) {
            options.disk_name = petscii_name(argv[++i]);
            options.disk_name_given = true;
        } else if (flag == "--id" && has_value && std::strlen(argv[i + 1]) == 2) {
            options.id = petscii_name(argv[++i]);
        } else if (flag == "--tracks" && has_value && parse_number(argv[i + 1], 35, 40, n) &&
                   (n == 35 || n == 40)) {
            options.forty_tracks = n == 40;
            ++i;
        } else if (flag == "--dos" && has_value) {
            const std::string_view dos = argv[++i];
            if (dos == "speed") {
                options.extended_dos = kSpeedDos;
            } else if (dos == "dolphin") {
                options.extended_dos = kDolphinDos;
            } else if (dos == "prologic") {
                options.extended_dos = kPrologicDos;
            } else {
                return usage();
            }
        } else if (flag == "--slots" && has_value &&
                   parse_number(argv[i + 1], 1, t64::kMaxSlots, n)) {
            options.t64_slots = static_cast<int>(n);
            ++i;
        } else if (flag == "--blocks" && has_value &&
                   parse_number(argv[i + 1], 1, lnx::kMaxDirectoryBlocks, n)) {
            options.lnx_blocks = static_cast<int>(n);
            ++i;
        } else {
            return usage();
        }
    }
    // The outcome is judged by `last_image_error`. A declined and a cancelled overwrite are both
    // reported as the file already existing, with the hint about --overwrite.
    const ops::CreateResult r = ops::create_image(path, static_cast<NewImageKind>(kind), options,
                                                  prompter, ops::default_random());
    switch (r.last_image_error) {
        case ops::kCreateOk:
            return 0;
        case ops::kCreateDeclined:
        case ops::kCreateCancelled:
            std::fprintf(stderr, "%s: exists already (--overwrite replaces it)\n", path);
            return 1;
        default:
            std::fprintf(stderr, "%s: %s\n", path,
                         r.error_number != 0 ? std::strerror(r.error_number) : "cannot create");
            return 1;
    }
}

// FILE format: the format command on the whole image.
int format_command(files::FileTable& table, const char* path, ops::ImagePrompter& prompter,
                   files::UndoStore* undo) {
    // Anything detection rejects is refused before a format is tried.
    const Detection detection = detect_container(table, path);
    if (detection.error != DetectError::kNone) {
        std::fprintf(stderr, "%s: not a valid image\n", path);
        return 1;
    }
    ops::FormatTarget target;
    target.file = path;
    target.container_type = detection.type();
    // Disk images and X64 get their geometry and directory read first, with DOS auto-detection, so
    // that `target.container_type` becomes the image type found, which can differ from the
    // detected type; T64 and LNX are formatted by their detected type alone.
    if (is_disk_image_type(detection.type()) || detection.type() == kContainerX64) {
        prime_image_descriptor(target.image, detection.value);
        set_image_geometry(target.image, target.image.type);
        SectorBuffer buffer;
        DiskOptions options;
        options.auto_detect_dos = true;
        std::vector<PanelEntry> rows;
        const DirectoryResult listed =
            read_disk_directory(table, path, target.image, buffer, options, prompter, rows);
        tell(prompter, directory_message(listed, target.image.type));
        target.container_type = target.image.type;
    }
    // Only kDone counts as success; the undo store is passed on so the formatted file's change can
    // be kept.
    return ops::format_image(target, DiskOptions{}, false, prompter, undo) ==
                   ops::FormatResult::kDone
               ? 0
               : 1;
}

int pc64_command(int argc, char** argv, Prompter& prompter) {
    // The words are exactly pc64 DIR TYPE NAME HOST, which is argc 6; the container-first verb
    // table is not used for this command.
    if (argc != 6) {
        return usage();
    }
    FileType type;
    if (!parse_type(argv[3], type)) {
        return usage();
    }
    std::vector<std::uint8_t> bytes;
    if (!read_host(argv[5], bytes)) {
        return 1;
    }
    files::FileTable table;
    Pc64Writer writer(table);
    const std::string name = petscii_name(argv[4]);
    // DIR is where the new file goes, and the host name is chosen by the writer; a failed begin is
    // explained by the PC64 message.
    const ContainerResult begun =
        writer.begin(argv[2], name, pc64_type_letter(type.name, false), C64NameOptions{});
    if (!begun.ok()) {
        tell(prompter, pc64_message(begun, name, C64NameOptions{}));
        return 1;
    }
    // Starts as a write failure carrying the writer's error, so a failed write() keeps that code
    // without finish() being called.
    ContainerResult finished{ContainerCode::kWriteFailed, writer.error()};
    if (writer.write(bytes)) {
        finished = writer.finish(type.record_length);
    }
    if (!finished.ok()) {
        // A name collision gets the PC64 text in addition to the generic write-failure line below.
        if (finished.code == ContainerCode::kNoFreeName) {
            tell(prompter, pc64_message(finished, name, C64NameOptions{}));
        }
        std::fprintf(
            stderr, "%s\n",
            files::write_failure_text(argv[2], writer.error() != 0 ? writer.error() : EIO).c_str());
        return 1;
    }
    // The host file name the writer picked, on standard output, so a script can pick it up.
    std::printf("%s\n", writer.host_name().c_str());
    return 0;
}

// --- the convert engine without a screen ---

// The engine's questions answered from the flags; messages on standard error.
class FlagPrompter final : public ops::ConvertPrompter {
  public:
    // kNo passes over existing names, kYes replaces host files and renames clashing C64 names, and
    // kUnique also sets unique_names in the request settings.
    enum class Overwrite { kNo, kYes, kUnique };
    void message(std::string_view title, const std::vector<std::string>& lines) override {
        // Forwarded to the StderrPrompter, so its `said` count also covers what the engine
        // reports.
        printer.message(title, lines);
    }
    bool ask(std::string_view, const std::vector<std::string>&, bool default_yes) override {
        return default_yes;
    }
    void progress(std::string_view, std::string_view, int, int) override {}
    ExtendedDosAnswer ask_extended_dos(const ExtendedDosQuestion& question) override {
        return ExtendedDosAnswer{-1, question.auto_detect};
    }
    OverwriteAnswer ask_file_exists(std::string_view name) override {
        // A non-empty `new_name` means destination_side is creating a new container. Refusing here
        // and setting `new_name_taken` makes the next DOS-mode name question cancel the run.
        if (!new_name.empty()) {
            // The new container's name was free when the run began: whatever
            // took it since is not replaced, and the run ends at the next file.
            printer.message("", {std::string(name) + ": exists now, not replaced"});
            new_name_taken = true;
            return OverwriteAnswer::kNo;
        }
        // kAll answers for this file and every later one, so the engine does not ask again.
        if (overwrite == Overwrite::kYes) {
            return OverwriteAnswer::kAll;
        }
        printer.message("", {std::string(name) + ": exists, passed over"});
        return OverwriteAnswer::kNo;
    }
    ops::DestinationAnswer choose_destination_format(ops::DestinationFormatQuestion& q) override {
        // When a new container is being created, its name was typed by the user and must not be
        // converted, so names are converted only when the files go into a host directory.
        q.format = format;
        q.auto_convert_names = new_name.empty();
        q.separate_files = false;
        return ops::DestinationAnswer::kAccept;
    }
    ops::DestinationNameAnswer ask_destination_name(ops::DestinationNameQuestion& q) override {
        // DOS mode is the host-name question; the other branch handles a C64 name already taken in
        // the image.
        if (q.dos_mode) {
            if (new_name_taken) {
                return ops::DestinationNameAnswer::kCancel;
            }
            if (!new_name.empty()) {
                // Both `new_name` and `new_extension` were set together by destination_side.
                q.name = new_name;
                q.extension = new_extension;
            }
            return ops::DestinationNameAnswer::kAccept;
        }
        // A C64 name taken in the image.
        if (overwrite == Overwrite::kNo || ++renames > 99) {
            printer.message("", {"\"" + name_for_display(q.name, C64NameOptions{}) +
                                 "\": exists in the image, passed over"});
            return ops::DestinationNameAnswer::kSkip;
        }
        const std::string number = std::to_string(renames);
        // The number replaces the end of the name so it stays within 16 characters: "NOTES" with 3
        // becomes "NOTES3", and a 16-character name with 12 keeps its first 14 characters and adds
        // "12".
        q.name = q.name.substr(0, 16 - std::min<std::size_t>(16, number.size())) + number;
        return ops::DestinationNameAnswer::kAccept;
    }

    StderrPrompter printer;
    // Binary unless --format or destination_side changes it.
    int format = ops::kFormatBin;
    Overwrite overwrite = Overwrite::kNo;
    // A new container's host name as typed: base name and extension.
    std::string new_name;
    std::string new_extension;
    // Set once a new container's name was taken by something else during the run; from then on the
    // run is cancelled.
    bool new_name_taken = false;
    int renames = 0;
};

std::string lower_extension(std::string_view path) {
    // A dot counts only when it comes after the last slash: "dir.x/file" has no extension,
    // "a/B.D64" gives "d64" and "file." gives an empty string.
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    std::string ext(path.substr(dot + 1));
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// The convert format a new container of this extension is, or 0.
int format_of_extension(const std::string& ext) {
    // Exact match on the lower-cased extension, so callers lower-case first; an empty or unknown
    // extension gives 0.
    static constexpr struct {
        std::string_view ext;
        int format;
    } kKinds[] = {{"d64", ops::kFormatD64}, {"x64", ops::kFormatX64}, {"d71", ops::kFormatD71},
                  {"d81", ops::kFormatD81}, {"t64", ops::kFormatT64}, {"lnx", ops::kFormatLnx},
                  {"ark", ops::kFormatArk}};
    for (const auto& k : kKinds) {
        if (k.ext == ext) {
            return k.format;
        }
    }
    return 0;
}

// The destination side: a directory, an existing container, or the
// directory a new container goes into (its name answered by the prompter).
int destination_side(files::FileTable& table, const std::string& dest,
                     const ops::ConvertSettings& settings, FlagPrompter& prompter, bool same_format,
                     ops::ConvertSide& side) {
    // Reads a host directory as the destination; a failing read prints strerror of its error
    // number and yields 1.
    const auto read_directory = [&](const std::string& directory) {
        if (const int error = ops::read_host_side(directory, side); error != 0) {
            std::fprintf(stderr, "%s: %s\n", directory.c_str(), std::strerror(error));
            return 1;
        }
        return 0;
    };
    if (is_directory(dest)) {
        // A directory cannot keep the source's container format, so "--format same" falls back to
        // binary files there.
        if (same_format) {
            prompter.format = ops::kFormatBin;
        }
        return read_directory(dest);
    }
    const std::size_t slash = dest.rfind('/');
    // Splits DEST into directory and name: "out.d64" gives "." and "out.d64", "/x.d64" gives "/"
    // and "x.d64", and "a/b.t64" gives "a" and "b.t64".
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : dest.substr(0, slash);
    const std::string name = slash == std::string::npos ? dest : dest.substr(slash + 1);
    const std::string ext = lower_extension(dest);
    // A leading dot starts a name, not an extension.
    const int format = name.size() > ext.size() + 1 ? format_of_extension(ext) : 0;
    if (format == 0) {
        std::fprintf(stderr, "%s: not a directory, nor a d64, x64, d71, d81, t64, lnx or ark\n",
                     dest.c_str());
        // usage() yields 2 after the message, so an unusable DEST counts as a usage error.
        return usage();
    }
    if (file_exists(dest)) {
        // An existing ARK cannot be added to, because an ARK is only ever written new in one run.
        if (format == ops::kFormatArk) {
            std::fprintf(stderr, "%s: exists; an ARK is written new in one run\n", dest.c_str());
            return 1;
        }
        // An existing file takes the files only when it is a container.
        const Detection detection = detect_container(table, dest.c_str());
        if (detection.error != DetectError::kNone || detection.type() == kContainerNone) {
            std::fprintf(stderr, "%s: exists and is not a container files can go into\n",
                         dest.c_str());
            return 1;
        }
        // Read through the StderrPrompter, so its messages count in `said`.
        return ops::read_container_side(table, dest, settings, prompter.printer, side);
    }
    // A new container: the destination side is its directory, and the engine asks for the
    // container's name, which ask_destination_name fills in from these fields.
    prompter.format = format;
    // The typed case is kept: "B.T64" gives name "B" and extension "T64", while the format was
    // chosen from the lower-cased "t64".
    prompter.new_name = name.substr(0, name.size() - ext.size() - 1);
    prompter.new_extension = name.substr(name.size() - ext.size());
    return read_directory(directory);
}

int run_engine(files::FileTable& table, ops::ConvertRequest& request, FlagPrompter& prompter,
               files::UndoStore* undo) {
    ops::ConvertEnv env{table, prompter, ops::default_random(), {}, undo};
    // `said` is remembered before the run so that afterwards it shows whether the engine reported
    // anything itself.
    const int said = prompter.printer.said;
    const ops::ConvertOutcome outcome = ops::convert_files(env, request);
    // Success needs at least one file done and no failures; a run that copied nothing exits 1 even
    // without failures.
    if (outcome.failures == 0 && outcome.files_done > 0) {
        return 0;
    }
    // A failure the run left unsaid.
    if (prompter.printer.said == said) {
        if (outcome.failures > 0) {
            // Only when the run printed nothing is a summary line added: 3 failures print "3 files
            // not copied", and none done with no failures prints "no file copied".
            std::fprintf(stderr, "%d file%s not copied\n", outcome.failures,
                         outcome.failures == 1 ? "" : "s");
        } else {
            std::fprintf(stderr, "no file copied\n");
        }
    }
    return 1;
}

// Settings shared by copy, add, delete and the disk listing: C64 names converted, T64 auto-expand
// on and DOS auto-detection on.
ops::ConvertSettings cli_settings() {
    ops::ConvertSettings settings;
    settings.auto_convert_names = true;
    settings.auto_expand_t64 = true;
    settings.disk.auto_detect_dos = true;
    return settings;
}

// SRC copy [--format bin|p00|same] [--overwrite no|yes|unique] [N...] DEST
int copy_command(files::FileTable& table, int argc, char** argv, files::UndoStore* undo) {
    FlagPrompter prompter;
    ops::ConvertRequest request;
    request.settings = cli_settings();
    bool same_format = false;
    std::vector<long> numbers;
    int i = 3;
    // Every word but the last is a flag or an entry number, and the last word is always DEST; a
    // flag's value may not be that last word.
    for (; i < argc - 1; ++i) {
        const std::string_view flag = argv[i];
        long n = 0;
        if (flag == "--format" && i + 1 < argc - 1) {
            const std::string_view v = argv[++i];
            if (v == "bin") {
                prompter.format = ops::kFormatBin;
            } else if (v == "p00") {
                prompter.format = ops::kFormatP00;
            } else if (v == "same") {
                same_format = true;
            } else {
                return usage();
            }
        } else if (flag == "--overwrite" && i + 1 < argc - 1) {
            const std::string_view v = argv[++i];
            if (v == "no") {
                prompter.overwrite = FlagPrompter::Overwrite::kNo;
            } else if (v == "yes") {
                prompter.overwrite = FlagPrompter::Overwrite::kYes;
            } else if (v == "unique") {
                prompter.overwrite = FlagPrompter::Overwrite::kUnique;
                request.settings.unique_names = true;
            } else {
                return usage();
            }
        } else if (parse_number(argv[i], 1, 799, n)) {
            numbers.push_back(n);
        } else {
            return usage();
        }
    }
    // The loop must stop exactly at DEST, with no flag having used it up as a value.
    if (i != argc - 1) {
        return usage();
    }
    const std::string source = argv[1];
    const int read = is_directory(source)
                         ? ops::read_host_side(source, request.source)
                         : ops::read_container_side(table, source, request.settings,
                                                    prompter.printer, request.source);
    if (read != 0) {
        // When the read already printed its own message, no second line is added.
        if (prompter.printer.said == 0) {
            std::fprintf(stderr, "%s: cannot read\n", source.c_str());
        }
        return 1;
    }
    // The ".." row is not counted, so a listing with 5 entries and N = 7 prints "7: no such entry
    // (5 listed)" and exits 2.
    const long rows = static_cast<long>(request.source.rows.size()) - 1;
    for (const long n : numbers) {
        if (n > rows) {
            std::fprintf(stderr, "%ld: no such entry (%ld listed)\n", n, rows);
            return 2;
        }
        // A number given twice only tags its row twice.
        request.source.rows[static_cast<std::size_t>(n)].tagged = true;
    }
    // Runs only when no number was given: every row but ".." is tagged.
    for (std::size_t r = 1; numbers.empty() && r < request.source.rows.size(); ++r) {
        request.source.rows[r].tagged = true;
    }
    if (const int d = destination_side(table, argv[argc - 1], request.settings, prompter,
                                       same_format, request.destination);
        d != 0) {
        return d;
    }
    return run_engine(table, request, prompter, undo);
}

// DEST add HOST... / DEST add TYPE NAME HOST... into a disk image (new or
// existing) or any other writable kind.
int engine_add(files::FileTable& table, int argc, char** argv, files::UndoStore* undo) {
    FlagPrompter prompter;
    ops::ConvertRequest request;
    request.settings = cli_settings();
    FileType probe;
    // The triple form is chosen only when the word count fits whole triples and the first word
    // parses as a TYPE; otherwise every word is a host path.
    const bool triples = argc >= 6 && (argc - 3) % 3 == 0 && parse_type(argv[3], probe);
    // A made-up source side with an empty directory and a ".." row at index 0, so the host paths
    // stand as typed, relative to the working directory or absolute.
    request.source.directory = "";
    request.source.rows.push_back(ops::ConvertRow{parent_entry(), "..", false, false});
    for (int i = 3; i < argc; i += triples ? 3 : 1) {
        ops::ConvertRow row;
        row.tagged = true;
        if (triples) {
            FileType type;
            if (!parse_type(argv[i], type)) {
                return usage();
            }
            // `name_given` tells the engine to use the typed C64 name and type instead of deriving
            // them from the host name.
            row.name_given = true;
            set_field(row.entry.name, petscii_name(argv[i + 1]));
            set_field(row.entry.type_text, type.name);
            row.entry.record_length = type.record_length;
            row.host_name = argv[i + 2];
        } else {
            row.host_name = argv[i];
        }
        // Every host file is checked before the destination is touched; a missing path and one
        // that is not a regular file get different texts.
        if (!is_regular_file(row.host_name)) {
            std::fprintf(stderr, "%s: %s\n", row.host_name.c_str(),
                         file_exists(row.host_name) ? "not a regular file" : "cannot read");
            return 1;
        }
        request.source.rows.push_back(std::move(row));
    }
    if (request.source.rows.size() < 2) {
        return usage();
    }
    if (const int d = destination_side(table, argv[1], request.settings, prompter, false,
                                       request.destination);
        d != 0) {
        return d;
    }
    return run_engine(table, request, prompter, undo);
}

int list_side(const ops::ConvertSide& side) {
    // The label and free blocks are printed only when the side has a disk label.
    if (!side.image.disk_label.empty()) {
        std::printf("label \"%s\"\nblocks free %u\n", shown_name(side.image.disk_label).c_str(),
                    side.image.blocks_free);
    }
    for (std::size_t i = 1; i < side.rows.size(); ++i) {
        const PanelEntry& r = side.rows[i].entry;
        // Rows marked as directories, such as partitions, are listed as DIR in place of their file
        // type.
        const bool dir = (r.attributes & kDirectoryMark) != 0;
        std::printf("%zu \"%s\" %s %llu\n", i, shown_name(r.name_view()).c_str(),
                    dir ? "DIR" : std::string(r.type_view()).c_str(),
                    static_cast<unsigned long long>(r.size));
    }
    return 0;
}

// A disk image's row N for extract or delete: 0, or the exit status of the
// refusal (2 a number outside the listing, 1 a partition).
int pick_file_row(const char* path, const ops::ConvertSide& side, const char* number,
                  const char* done, long& n) {
    // The range is 1 to the row count without "..": with only ".." listed, every number is refused
    // as usage.
    if (!parse_number(number, 1, static_cast<long>(side.rows.size()) - 1, n)) {
        return usage();
    }
    // Partitions are refused with exit 1; they have no bytes to extract and cannot be deleted as a
    // file.
    if ((side.rows[static_cast<std::size_t>(n)].entry.attributes & kDirectoryMark) != 0) {
        std::fprintf(stderr, "%s: row %ld is a partition; nothing %s\n", path, n, done);
        return 1;
    }
    return 0;
}

// IMAGE extract N OUT: the N-th row's bytes, as F5 copies them out in
// binary form (a PRG with its load address).
int extract_from_disk(files::FileTable& table, const char* path, const ops::ConvertSide& side,
                      const char* number, const char* out, Prompter& prompter) {
    long n = 0;
    // The row is checked before OUT, so a bad number gives usage even when OUT names the image.
    if (const int refused = pick_file_row(path, side, number, "extracted", n); refused != 0) {
        return refused;
    }
    if (refuse_container_as_output(path, out)) {
        return 1;
    }
    // Built the way a panel describes the entry: its directory, the container's base name within
    // that directory, the image descriptor and the row's entry.
    EntryLocation where;
    where.directory = side.directory;
    // The container as its panel names it: a name in `directory`.
    const std::size_t slash = side.container_file.rfind('/');
    where.container_file =
        slash == std::string::npos ? side.container_file : side.container_file.substr(slash + 1);
    where.container_type = side.container_type;
    where.image = side.image;
    where.entry = side.rows[static_cast<std::size_t>(n)].entry;
    EntrySource source = open_entry_source(table, where, prompter);
    if (source.io == nullptr) {
        prompter.message("", source.message.empty() ? std::vector<std::string>{kCantExtractText}
                                                    : source.message);
        return 1;
    }
    // The whole entry is read in one call, and a short read is treated as a failure to extract.
    std::vector<std::uint8_t> bytes(source.io->size());
    if (source.io->read_at(0, bytes) != bytes.size()) {
        prompter.message("", {kCantExtractText});
        return 1;
    }
    // A message from opening the entry is shown even when the bytes came through; OUT is then
    // still written.
    if (!source.message.empty()) {
        prompter.message("", source.message);
    }
    if (!write_host(out, bytes, true)) {
        return 1;
    }
    // Any open result other than kOk still writes OUT but exits 1.
    return source.result == EntryOpen::kOk ? 0 : 1;
}

// IMAGE delete N: the N-th row of the listing, as F8 deletes it.
int delete_from_disk(files::FileTable& table, const char* path, ops::ConvertSide& side,
                     const char* number, Prompter& prompter, files::UndoStore& undo) {
    long n = 0;
    if (const int refused = pick_file_row(path, side, number, "deleted", n); refused != 0) {
        return refused;
    }
    const PanelEntry& row = side.rows[static_cast<std::size_t>(n)].entry;
    // The undo store keeps this text as the change's description, for example deleted "NOTES" with
    // the name quoted.
    files::ChangeNote note{&undo, "deleted " + ops::quoted_c64_name(row.name_view(), {})};
    SectorBuffer buffer;
    const DiskDeleteResult deleted =
        delete_disk_file(table, path, side.image, buffer, cli_settings().disk, prompter,
                         row.name_view(), static_cast<int>(n), false, &note);
    tell(prompter, disk_delete_messages(deleted, row.name_view()));
    ops::tell_unkept(prompter, note, path);
    // The exit status follows deleted() alone, whatever messages were shown.
    return deleted.deleted() ? 0 : 1;
}

// FILE undo [--list] | redo: the undo store without a screen.
int undo_command(files::UndoStore& store, const char* path, bool redo, const char* flag) {
    // Only undo takes a word, and that word must be --list; redo with any word is usage.
    if (flag != nullptr && (redo || std::strcmp(flag, "--list") != 0)) {
        return usage();
    }
    if (flag != nullptr) {
        for (const files::UndoEntry& e : store.list(path)) {
            // Each kept change's time is shown in local time as "YYYY-MM-DD HH:MM:SS", followed by
            // its description and a note when it was undone.
            const std::time_t when = static_cast<std::time_t>(e.time);
            std::tm local{};
            ::localtime_r(&when, &local);
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
            std::printf("%s  %s%s\n", stamp, e.what.c_str(),
                        e.undone ? "  (undone; redo puts it back)" : "");
        }
        return 0;
    }
    // Each refusal below names the cause and exits 1; the remaining codes go through
    // write_failure_text, with kBusy mapped to the busy error.
    const files::UndoResult r = redo ? store.redo(path) : store.undo(path);
    switch (r.code) {
        case files::UndoCode::kDone:
            std::printf("%s: %s: %s\n", path, redo ? "redone" : "undone", r.entry.what.c_str());
            return 0;
        case files::UndoCode::kNothing:
            std::fprintf(stderr, "%s: no kept change to %s\n", path, redo ? "redo" : "undo");
            return 1;
        case files::UndoCode::kChanged:
            std::fprintf(stderr, "%s: changed by another program since %s; nothing %s\n", path,
                         r.entry.what.c_str(), redo ? "redone" : "undone");
            return 1;
        case files::UndoCode::kKeptChanged:
            std::fprintf(stderr, "%s: the kept version was written to since; nothing %s\n", path,
                         redo ? "redone" : "undone");
            return 1;
        case files::UndoCode::kWriteProtected:
            std::fprintf(stderr, "%s: write-protected; nothing %s\n", path,
                         redo ? "redone" : "undone");
            return 1;
        default:
            std::fprintf(stderr, "%s\n",
                         files::write_failure_text(
                             path, r.code == files::UndoCode::kBusy ? files::kErrorBusy : r.error)
                             .c_str());
            return 1;
    }
}

int run(int argc, char** argv) {
    StderrPrompter prompter;
    // --help, --version and pc64 are checked before the argc < 3 test, because they do not start
    // with a container.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        return help();
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vellum-cli (VELLUM) %s\n", loader::kVersionNumber);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "pc64") == 0) {
        return pc64_command(argc, argv, prompter);
    }
    if (argc < 3) {
        return usage();
    }
    const char* path = argv[1];
    const std::string_view command = argv[2];
    // Checks its own words (vellum_cli_convert.cpp).
    if (command == "convert") {
        return convert_command(argc, argv);
    }
    // Every verb with the number of words it takes after it.
    constexpr int kAnyNumber = -1;
    struct Verb {
        std::string_view name;
        int least;
        int most;
    };
    // For each verb, the least and most words after it: "x.t64 extract 3 out.prg" has argc 5, so
    // words is 2, the exact count extract needs.
    static constexpr Verb kVerbs[] = {{"list", 0, 0},
                                      {"copy", 1, kAnyNumber},
                                      {"add", 1, kAnyNumber},
                                      {"extract", 2, 2},
                                      {"delete", 1, 1},
                                      {"expand", 1, 1},
                                      {"format", 0, 0},
                                      {"create", 1, kAnyNumber},
                                      {"check", 0, kAnyNumber},
                                      {"undo", 0, 1},
                                      {"redo", 0, 0}};
    const int words = argc - 3;
    const auto verb = std::find_if(std::begin(kVerbs), std::end(kVerbs),
                                   [&](const Verb& v) { return v.name == command; });
    // An unknown verb or a word count outside its range gives usage before any file or the undo
    // store is opened.
    if (verb == std::end(kVerbs) || words < verb->least ||
        (verb->most != kAnyNumber && words > verb->most)) {
        return usage();
    }
    files::FileTable table;
    // The undo store lives in the settings home; every changing verb gets it.
    files::UndoStore undo = files::undo_store_in(platform::find_home_directory().path);
    long n = 0;
    if (command == "undo" || command == "redo") {
        return undo_command(undo, path, command == "redo", argc == 4 ? argv[3] : nullptr);
    }
    if (command == "create") {
        return create_command(path, argc, argv, prompter);
    }
    if (command == "format") {
        return format_command(table, path, prompter, &undo);
    }
    if (command == "check") {
        return check_command(argc, argv, &undo);
    }
    if (command == "copy") {
        return copy_command(table, argc, argv, &undo);
    }
    // An ARK is always written new, so "add" on an .ark path goes to the one-run writer whether or
    // not the file exists.
    if (command == "add" && has_extension(path, "ARK")) {
        return write_new_ark(argc, argv, prompter);
    }
    if (command == "add") {
        FileType probe;
        // Only the triple shape counts here: three or more words after the verb, in whole triples.
        const bool triple_shape = argc >= 6 && (argc - 3) % 3 == 0;
        const bool triples = triple_shape && parse_type(argv[3], probe);
        const int format = format_of_extension(lower_extension(path));
        const bool tape_or_lnx = format == ops::kFormatT64 || format == ops::kFormatLnx;
        // TYPE NAME HOST meant, with a first word that is no TYPE (nor a file).
        if (triple_shape && !triples && !file_exists(argv[3])) {
            return usage();
        }
        // The tape and LNX forms with names and types keep their own writers.
        if (!(triples && tape_or_lnx && file_exists(path))) {
            return engine_add(table, argc, argv, &undo);
        }
    }
    if (command == "list" || command == "delete" || command == "extract") {
        const Detection d = detect_container(table, path);
        const bool disk = is_disk_image_type(d.type()) || d.type() == kContainerX64;
        // Disk images and X64 are listed, extracted from and deleted from through the convert
        // side; a ZIP file kind can only be listed, so extract and delete on it give usage.
        if (d.error == DetectError::kNone && (disk || d.type() == kContainerZipFile)) {
            ops::ConvertSide side;
            if (ops::read_container_side(table, path, cli_settings(), prompter, side) != 0) {
                return 1;
            }
            if (command == "list") {
                return list_side(side);
            }
            if (!disk) {
                return usage();
            }
            if (command == "extract") {
                return extract_from_disk(table, path, side, argv[3], argv[4], prompter);
            }
            return delete_from_disk(table, path, side, argv[3], prompter, undo);
        }
    }
    // Everything left is a T64, LNX, PC64 or archive file, opened with its own listing.
    Opened o;
    if (open_container(table, path, prompter, o) != 0) {
        return 1;
    }
    // The ".." row is not counted, so `rows` is the highest N that extract and delete accept.
    const long rows = static_cast<long>(o.rows().size()) - 1;
    if (command == "list" && argc == 3) {
        return list(o);
    }
    // A number out of range falls through to the usage at the end.
    if (command == "extract" && argc == 5 && parse_number(argv[3], 1, rows, n)) {
        return extract(table, path, o, n, argv[4], prompter);
    }
    // PC64 is left out, so adding to it falls through to usage; the kind check after reading the
    // files then keeps only T64 and LNX.
    if (command == "add" && argc >= 6 && (argc - 3) % 3 == 0 && o.kind != kContainerPc64) {
        std::vector<HostFile> files;
        if (const int read = read_host_files(argc, argv, 3, files); read != 0) {
            return read;
        }
        if (o.kind != kContainerT64 && o.kind != kContainerLnx) {
            return usage();
        }
        files::ChangeNote note{
            &undo, ops::files_moved_text("copied", static_cast<int>(files.size()), "in")};
        return o.kind == kContainerT64 ? add_to_tape(table, path, files, prompter, note)
                                       : add_to_lnx(table, path, files, prompter, note);
    }
    if (command == "delete" && argc == 4 && parse_number(argv[3], 1, rows, n)) {
        // A T64 entry is deleted by its directory offset and its name from the listing.
        if (o.kind == kContainerT64) {
            const PanelEntry& row = o.tape.rows[static_cast<std::size_t>(n)];
            files::ChangeNote note{&undo, "deleted " + ops::quoted_c64_name(row.name_view(), {})};
            return told(prompter, ContainerOp::kDeleteTape,
                        delete_tape_file(table, path, row.offset, row.name_view(), prompter, &note),
                        path);
        }
        if (o.kind == kContainerLnx) {
            // LNX entries have no ".." row, hence n - 1, the same index delete_lnx_file receives.
            const LnxEntry& entry = o.lnx.entries[static_cast<std::size_t>(n - 1)];
            files::ChangeNote note{&undo, "deleted " + ops::quoted_c64_name(entry.name, {})};
            return told(
                prompter, ContainerOp::kDeleteLnx,
                delete_lnx_file(table, path, o.lnx, static_cast<int>(n - 1), prompter, &note),
                path);
        }
        return usage();
    }
    // N is how many files to make room for in a T64, or how many blocks to add for an LNX, from 0
    // to 799.
    if (command == "expand" && argc == 4 && parse_number(argv[3], 0, 799, n)) {
        if (o.kind == kContainerT64) {
            files::ChangeNote note{&undo, "expanded the directory"};
            const ContainerResult r =
                expand_tape_file(table, path, static_cast<int>(n), TapeOptions{}, prompter, &note);
            if (told(prompter, ContainerOp::kExpandTape, r, path) == 0) {
                return 0;
            }
            // The one refusal the classic texts leave unsaid: past the directory's limit.
            if (r.code == ContainerCode::kTooManyEntries) {
                // Shows the limit beside the tape's current slot count, so the user can see how
                // far it can still grow.
                std::fprintf(stderr,
                             "%s: cannot make room for %ld more files (a tape directory holds at "
                             "most %d entries; this one has %d)\n",
                             path, n, t64::kMaxSlots, o.tape.slots);
            }
            return 1;
        }
        if (o.kind == kContainerLnx) {
            files::ChangeNote note{&undo, "expanded the directory"};
            return told(prompter, ContainerOp::kExpandLnx,
                        expand_lnx_file(table, path, o.lnx, static_cast<int>(n), prompter, &note),
                        path);
        }
        // Any other kind cannot be expanded.
        return usage();
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write fails with EFBIG, reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    // The default action of SIGXFSZ ends the process; with the signal ignored, the write call
    // returns EFBIG and the normal error paths report it.
    return run(argc, argv);
}
