// The checkers of the other kinds CheckDisk runs: T64 (may repair), ZipCode
// and SixZip sets, CRT (through the cartridge checker), G64 and F64.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "files/whole_file.h"
#include "formats/cartridge.h"
#include "formats/cbm_layout.h"
#include "formats/gcr.h"
#include "formats/t64.h"
#include "formats/zipcode.h"
#include "ops/check_images.h"
#include "ops/check_report.h"

namespace vellum::ops {

using formats::QuestionAnswer;

namespace {

// Markup character written through a %c ahead of a letter such as B or C in report and question
// lines; the report and prompter act on it, so the text itself carries no markup bytes.
constexpr char kM = formats::kMarkup;

// Reads a little-endian 32-bit value from four bytes starting at `at`, which must be at least four
// bytes before the end of `b`. The top byte is shifted only after its cast to uint32, so a high
// bit is not shifted into the sign of an int. Example: bytes 00 04 00 00 give 1024.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Asks a repair question; Esc marks the check cancelled. A question that
// removes something starts on No.
QuestionAnswer ask_repair(OtherCheckInput& in, OtherCheck& out, std::string_view title,
                          const std::vector<std::string>& lines, bool default_yes = true) {
    // A scan-only check never asks and never repairs: the answer is No, so callers report
    // "skipped." and leave the bytes alone.
    if (in.scan_only) {
        return QuestionAnswer::kNo;
    }
    // `default_yes` picks the answer the question starts on, so removal questions pass false.
    const QuestionAnswer answer = in.prompter.ask_yes_no_cancel(title, lines, default_yes);
    // Cancel is recorded in `out` so the callers' loops and later steps can stop; Yes and No are
    // left to the caller.
    if (answer == QuestionAnswer::kCancel) {
        out.cancelled = true;
    }
    return answer;
}

// A report line that cannot be shown counts as a cancel of the whole check, and the caller gets
// false.
bool say(OtherCheckInput& in, OtherCheck& out, std::string_view text) {
    if (!in.report.line(text)) {
        out.cancelled = true;
        return false;
    }
    return true;
}

// The error code of a D64 error byte as the drive reports it.
std::string error_text(std::uint8_t code) {
    // Maps a sector error code of the decoded disk to the drive's error text; a code not listed is
    // reported by its number.
    switch (code) {
        case formats::sector_code::kNoHeader:
            return "Error 20 (Header block not found)";
        case formats::sector_code::kNoSync:
            return "Error 21 (No SYNC sequence found)";
        case formats::sector_code::kNoData:
            return "Error 22 (Data block not found)";
        case formats::sector_code::kDataChecksum:
            return "Error 23 (Bad data checksum)";
        case formats::sector_code::kHeaderChecksum:
            return "Error 27 (Bad header checksum)";
        case formats::sector_code::kSingleHeader:
            return "Error 28 (Long data block)";
        case formats::sector_code::kIdMismatch:
            return "Error 29 (Disk ID mismatch)";
        default:
            return report_text("Error code %d", code);
    }
}

// Reports the tracks and sectors of a decoded disk that are not sound.
void report_gcr_disk(OtherCheckInput& in, OtherCheck& out, const formats::GcrDisk& disk) {
    // Tracks run from 1 to `disk.tracks` and stop once the check is cancelled.
    for (int t = 1; t <= disk.tracks && !out.cancelled; ++t) {
        // A track decoded as unformatted counts as one problem, and its sectors are not examined,
        // since they have no codes worth reporting.
        if (disk.track_kind[static_cast<std::size_t>(t)] == formats::TrackKind::kUnformatted) {
            ++out.problems;
            say(in, out,
                report_text("Track %2d: %cBKiller track (contains all SYNC)%cB", t, kM, kM));
            continue;
        }
        // The codes of all sectors sit in one flat array; `gcr_block_of` gives the index of the
        // track's sector 0, and the zone's sector count bounds the inner loop.
        const int first = formats::gcr_block_of(t);
        for (int s = 0; s < formats::d64_zone_sectors(t); ++s) {
            const std::uint8_t code = disk.codes[static_cast<std::size_t>(first + s)];
            if (code != formats::sector_code::kOk) {
                ++out.problems;
                say(in, out,
                    report_text("Track %2d, sector %2d: %cB%s%cB", t, s, kM,
                                error_text(code).c_str(), kM));
            }
        }
    }
}

// Copies the whole image into memory, sized by `io.size()`, so the checkers can work on a plain
// byte vector.
std::vector<std::uint8_t> all_bytes(formats::ImageIo& io) {
    std::vector<std::uint8_t> bytes(io.size());
    io.read_at(0, bytes);
    return bytes;
}

// Replaces the extension of the last path component with `ext`, or adds one if it has none. A dot
// before the last slash does not count: "dir.x/game" gives "dir.x/game.D64", while "a/game.f64"
// gives "a/game.D64".
std::string sibling(const std::string& path, std::string_view ext) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    const std::string stem = dot == std::string::npos || dot < start ? path : path.substr(0, dot);
    return stem + "." + std::string(ext);
}

}  // namespace

// Works on an in-memory copy of the whole file. Repairs change only that copy, and it is written
// back once at the end, and only when some repair was taken.
OtherCheck check_t64(OtherCheckInput& in) {
    OtherCheck out;
    std::vector<std::uint8_t> bytes = all_bytes(in.io);
    // A file shorter than the header cannot hold the counters read below.
    if (bytes.size() < formats::t64::kHeaderSize) {
        say(in, out, "Scan stopped. This is not a valid T64 file.");
        out.invalid = true;
        return out;
    }
    namespace t64 = formats::t64;
    namespace ts = formats::t64_slot;
    // `slots` is the number of directory slots the header declares and `claimed` is its "used
    // entries" counter; both are checked against what the slots actually hold.
    const int slots = formats::le16(bytes, t64::kSlotCount);
    const int claimed = formats::le16(bytes, t64::kUsedCount);
    // Only slots that fit in the file are scanned. Example: a header declaring 30 slots on a file
    // with room for 10 scans just 10.
    const int present = static_cast<int>(
        std::min<std::uint64_t>(slots, (bytes.size() - t64::kHeaderSize) / t64::kSlotSize));
    // Data begins right after the declared slot table, so a data offset smaller than this points
    // into the header or the directory.
    const std::uint64_t data_start = formats::t64_slot_position(slots);
    int used = 0;
    bool gap = false;
    bool seen_free = false;
    bool changed = false;
    for (int k = 0; k < present && !out.cancelled; ++k) {
        const std::size_t at = formats::t64_slot_position(k);
        auto slot = std::span<std::uint8_t>(bytes).subspan(at, t64::kSlotSize);
        // A type byte of 0 marks a free slot.
        if (slot[ts::kEntryType] == 0) {
            seen_free = true;
            continue;
        }
        // `gap` is set as soon as a used slot follows a free one, meaning the entries are not
        // packed at the top of the table.
        gap = gap || seen_free;
        const std::uint32_t offset = le32(slot, ts::kDataOffset);
        const int length =
            formats::le16(slot, ts::kEndAddress) - formats::le16(slot, ts::kStartAddress);
        // An entry is bad when its data offset lies inside the directory area or past the end of
        // the file, or when its end address is not above its start address. Example: start 0x0801
        // and end 0x0801 give a length of 0.
        if (offset < data_start || offset >= bytes.size() || length <= 0) {
            ++out.problems;
            // The raw name bytes are reported at the full field width, padding included.
            std::string name(reinterpret_cast<const char*>(slot.data() + ts::kName), ts::kNameSize);
            say(in, out,
                report_text("%cCThis file entry is bad: Bad offset.", kM) + " \"" + name + "\"");
            const QuestionAnswer answer =
                ask_repair(in, out, " T64 Check ",
                           {report_text("%cCThis file entry is bad: Bad offset.", kM),
                            report_text("%cBRemove the entry?", kM)},
                           false);
            if (answer == QuestionAnswer::kYes) {
                // Zeroing the slot frees it. Marking `seen_free` makes a later used slot count as
                // a gap, and `continue` keeps the removed entry out of `used`.
                std::fill(slot.begin(), slot.end(), 0);
                changed = true;
                seen_free = true;
                say(in, out, "removed.");
                continue;
            }
            // An entry that is kept, whether declined or scan-only, still counts toward `used`.
            say(in, out, in.scan_only ? "skipped." : "not removed.");
        }
        ++used;
    }
    if (out.cancelled) {
        return out;
    }
    if (gap) {
        ++out.problems;
        say(in, out, report_text("%cCThe central directory has empty entries.", kM));
        const QuestionAnswer answer =
            ask_repair(in, out, " T64 Check ",
                       {report_text("%cCThe central directory has empty entries.", kM),
                        report_text("%cBMove the entries up?", kM)});
        if (answer == QuestionAnswer::kYes) {
            // Copies the used slots in their order, pads with zeroed slots back to `present`
            // slots, and writes the result over the table starting right after the header. The
            // number of scanned slots therefore stays the same.
            std::vector<std::uint8_t> packed;
            for (int k = 0; k < present; ++k) {
                const std::size_t at = formats::t64_slot_position(k);
                if (bytes[at + ts::kEntryType] != 0) {
                    packed.insert(packed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(at + t64::kSlotSize));
                }
            }
            packed.resize(static_cast<std::size_t>(present) * t64::kSlotSize, 0);
            std::copy(packed.begin(), packed.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(t64::kHeaderSize));
            changed = true;
            say(in, out, "corrected.");
        } else if (!out.cancelled) {
            say(in, out, "skipped.");
        }
    }
    if (out.cancelled) {
        return out;
    }
    // Compares the header counter with the slots counted above, including bad entries the user
    // kept.
    if (used == claimed) {
        say(in, out,
            report_text("Used/Free counters correct (%d total entries, %d used).", slots, used));
    } else {
        ++out.problems;
        say(in, out, report_text("%cCThe \"used entries\" counter is incorrect.", kM));
        const QuestionAnswer answer =
            ask_repair(in, out, " T64 Check ",
                       {report_text("%cCThe \"used entries\" counter is incorrect.", kM),
                        report_text("(it is set to %d, it should be %d)", claimed, used),
                        report_text("%cBFix the counter?", kM)});
        if (answer == QuestionAnswer::kYes) {
            // The header counter is set to the recount.
            formats::put_le16(bytes, t64::kUsedCount, static_cast<std::uint32_t>(used));
            changed = true;
            say(in, out, "corrected.");
        } else if (!out.cancelled) {
            say(in, out, "skipped.");
        }
    }
    // A short write sets `invalid`, so the item counts as one whose repairs could not be written,
    // even though its problems were found.
    if (changed && in.io.write_at(0, bytes) != bytes.size()) {
        out.invalid = true;
    }
    return out;
}

// The cartridge checker returns either the cancel code or the number of problems it found, and
// this routine maps that onto `OtherCheck`.
OtherCheck check_crt(OtherCheckInput& in) {
    OtherCheck out;
    const int result = formats::check_cartridge_file(in.io, in.scan_only, in.report, in.prompter);
    if (result == formats::kCheckCancelled) {
        out.cancelled = true;
    } else {
        out.problems = result;
    }
    return out;
}

namespace {

// The report line of one fault of a ZipCode set: where it is and what.
std::string zipcode_fault_line(const formats::ZipWalkResult& walk) {
    // Parts are numbered from 1 in the report, while the walk counts them from 0.
    std::string line = report_text("Track %2d, part %d, offset %u:", walk.track, walk.part + 1,
                                   static_cast<unsigned>(walk.at));
    switch (walk.error) {
        case formats::ZipWalkError::kNone:
            break;
        // For a wrong track number the line shows both the value found and the track the walk
        // expected at that point.
        case formats::ZipWalkError::kTrack:
            line += report_text(" (bad track %d)", walk.value);
            line += report_text(" (trk should=%d)", walk.track);
            break;
        case formats::ZipWalkError::kSector:
            line += report_text(" (illegal sector %d)", walk.value);
            break;
        case formats::ZipWalkError::kSectorTwice:
            line += report_text(" (sector %d twice)", walk.value);
            break;
        case formats::ZipWalkError::kEndOfFile:
            line += " (unexpected end of file)";
            break;
        case formats::ZipWalkError::kOverflow:
            line += " (bad run-length data)";
            break;
    }
    return line;
}

}  // namespace

OtherCheck check_zipcode(OtherCheckInput& in) {
    OtherCheck out;
    formats::ZipParts parts;
    // A nonzero result from loading the parts means at least one part could not be read, and
    // nothing is walked.
    if (formats::load_zipcode_parts(in.table, in.path, parts) != 0) {
        say(in, out, "Scan stopped. One of the parts of this ZipCode set is missing.");
        out.invalid = true;
        return out;
    }
    formats::ZipWalkControl control;
    // The walk polls the prompter's cancel flag.
    control.cancel = [&]() { return in.prompter.cancel_requested(); };
    // Progress runs against `tracks + 1` steps, and the bar is filled to its end only by the call
    // after the walk.
    control.track_done = [&](int track) {
        in.prompter.progress(" CheckDisk ", report_text("Track %d", track), track,
                             parts.tracks + 1);
    };
    // Each fault is reported, then the user decides whether the walk goes on
    // past it (the command-line check always goes on).
    control.fault = [&](const formats::ZipWalkResult& walk) {
        // Returning false from this callback stops the walk. A report line that fails to show
        // stops it as a cancel. No stops it without a cancel, and Cancel stops it and marks the
        // check cancelled.
        ++out.problems;
        if (!say(in, out, zipcode_fault_line(walk))) {
            return false;
        }
        const std::vector<std::string> lines = {
            std::string(1, kM) + "CAn error has been found. Continue with analysis?"};
        const QuestionAnswer answer = in.prompter.ask_yes_no_cancel(" CheckDisk ", lines, true);
        if (answer == QuestionAnswer::kCancel) {
            out.cancelled = true;
        }
        return answer == QuestionAnswer::kYes;
    };
    formats::walk_zipcode_set(parts, control);
    // Sets the progress display to 1 of 1 once the walk is over, whichever way the walk ended.
    in.prompter.progress(" CheckDisk ", "", 1, 1);
    // A cancel seen by the walk itself through `control.cancel` also ends the check as cancelled.
    if (control.cancelled) {
        out.cancelled = true;
    }
    // The all-clear line is shown only for a clean, complete walk.
    if (out.problems == 0 && !out.cancelled) {
        say(in, out, report_text("All %d tracks decoded, no errors found.", parts.tracks));
    }
    return out;
}

OtherCheck check_sixzip(OtherCheckInput& in) {
    OtherCheck out;
    std::array<std::vector<std::uint8_t>, formats::sixpack::kParts> parts;
    // Every part is found by replacing the first character of the file name with the part's digit.
    // Example: "/x/1name" loads "/x/1name", "/x/2name" and so on. The file selected can therefore
    // be any one of the parts.
    const std::size_t slash = in.path.find_last_of('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    for (int p = 0; p < formats::sixpack::kParts; ++p) {
        std::string name = in.path;
        name[at] = static_cast<char>('1' + p);
        if (files::load_whole_file(name, parts[static_cast<std::size_t>(p)]) != 0) {
            say(in, out, "Scan stopped. One of the parts of this SixZip set is missing.");
            out.invalid = true;
            return out;
        }
    }
    formats::GcrDisk disk;
    // The parts are decoded together into one GCR disk, and a failure here means the set cannot be
    // checked at all.
    if (formats::read_sixpack_level(parts, disk) != formats::GcrStatus::kOk) {
        say(in, out, "Scan stopped. This is not a valid SixZip set.");
        out.invalid = true;
        return out;
    }
    // Errors in the "off" bytes count as a single problem, whatever their number.
    if (disk.header_gcr_errors) {
        ++out.problems;
        say(in, out, " Unimportant error in \"off\" bytes");
    }
    for (int t = 1; t <= disk.tracks && !out.cancelled; ++t) {
        const int first = formats::gcr_block_of(t);
        for (int s = 0; s < formats::d64_zone_sectors(t); ++s) {
            const std::uint8_t code = disk.codes[static_cast<std::size_t>(first + s)];
            // Header and data checksum faults get their own short texts here. Any other non-OK
            // code goes through the drive's error text.
            if (code == formats::sector_code::kHeaderChecksum) {
                ++out.problems;
                say(in, out, report_text("Track %2d, sector %2d: Bad header chksm", t, s));
            } else if (code == formats::sector_code::kDataChecksum) {
                ++out.problems;
                say(in, out, report_text("Track %2d, sector %2d: Bad data checksum", t, s));
            } else if (code != formats::sector_code::kOk) {
                ++out.problems;
                say(in, out,
                    report_text("Track %2d, sector %2d: %s", t, s, error_text(code).c_str()));
            }
        }
    }
    // Unreliable GCR data in the sectors adds one problem after the per-sector lines.
    if (disk.data_gcr_errors) {
        ++out.problems;
        say(in, out, " (unreliable data)");
    }
    if (out.problems == 0) {
        say(in, out, report_text("All %d tracks decoded, no errors found.", disk.tracks));
    }
    return out;
}

OtherCheck check_g64(OtherCheckInput& in) {
    OtherCheck out;
    formats::GcrDisk disk;
    // The G64 track data is decoded at the minimum number of sync bits that the GCR layer defines,
    // and any status other than OK ends the check as invalid.
    if (formats::read_g64_level(all_bytes(in.io), formats::gcr_track::kMinSyncBits, disk) !=
        formats::GcrStatus::kOk) {
        say(in, out, "Scan stopped. This is not a valid G64 file.");
        out.invalid = true;
        return out;
    }
    report_gcr_disk(in, out, disk);
    if (out.problems == 0) {
        say(in, out, report_text("All %d tracks decoded, no errors found.", disk.tracks));
    }
    return out;
}

OtherCheck check_f64(OtherCheckInput& in) {
    OtherCheck out;
    std::vector<std::uint8_t> d64;
    // An F64 file can be checked only together with the D64 file of the same stem. The upper-case
    // extension is tried first, then the lower-case one.
    if (files::load_whole_file(sibling(in.path, "D64"), d64) != 0 &&
        files::load_whole_file(sibling(in.path, "d64"), d64) != 0) {
        say(in, out, "There's no D64 file of the same name along with this F64.");
        out.invalid = true;
        return out;
    }
    // Only a D64 of exactly `kD64Size` bytes is accepted.
    if (d64.size() != formats::kD64Size) {
        say(in, out, "F64 Files routine will only handle 174848-byte D64 files.");
        out.invalid = true;
        return out;
    }
    formats::GcrDisk disk;
    if (formats::read_f64_level(d64, all_bytes(in.io), false, disk) != formats::GcrStatus::kOk) {
        say(in, out, "Scan stopped. This is not a valid F64 file.");
        out.invalid = true;
        return out;
    }
    report_gcr_disk(in, out, disk);
    if (out.problems == 0) {
        // The closing text states 35 tracks because only one D64 size passes the check above.
        say(in, out, "All 35 tracks checked, no errors found.");
    }
    return out;
}

}  // namespace vellum::ops
