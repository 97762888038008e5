/*
 * Checks a disk image and can repair it. check_disk_image reads the BAM, builds a DiskCheckState,
 * then runs the stages in order: header lines for images with a header, the truncation check, link
 * reading, the directory chain walk, file checks, the BAM comparison and the optional extended
 * scan. DiskCheckState holds per-block tables (link bytes, presence, owner) that read_links fills
 * and later stages consult. It also holds a second BAM, rebuilt, into which stages claim the
 * blocks they find in use. check_disk_image returns after any stage that leaves cancelled set, and
 * under scan_only every question answers No and every write is refused.
 */
#include "ops/check_disk_image.h"

#include <cstdio>
#include <string>
#include <vector>

#include "formats/cbm_layout.h"
#include "formats/new_image.h"
#include "ops/check_disk_state.h"
#include "ops/check_report.h"

namespace vellum::ops {

using formats::BlockPos;
using formats::QuestionAnswer;

namespace {

constexpr char kM = formats::kMarkup;

}  // namespace

// Wraps the bytes in double quotes unchanged, with no escaping.
std::string quoted_name(std::string_view petscii) {
    return "\"" + std::string(petscii) + "\"";
}

// Copies name bytes up to kNameLength and stops at the first pad or zero byte. A full-length name
// with no pad is taken whole.
std::string slot_name(std::span<const std::uint8_t> entry) {
    std::string name;
    for (std::size_t i = 0; i < formats::dir_entry::kNameLength; ++i) {
        const std::uint8_t c = entry[formats::dir_entry::kName + i];
        if (c == formats::dir_entry::kNamePad || c == 0) {
            break;
        }
        name += static_cast<char>(c);
    }
    return name;
}

// Every per-block table gets one entry per block from total_blocks and is addressed through
// index(). Links start at 0, present and declined start false, and owner starts as kOwnerNone.
// rebuilt is built from image_ but is reset to an empty BAM by check_disk_image before any claims.
DiskCheckState::DiskCheckState(formats::ImageIo& io_, formats::DiskImage& image_,
                               const CheckSettings& settings_, const formats::DiskOptions& options_,
                               bool scan_only_, formats::CheckReport& report_,
                               CheckPrompter& prompter_)
    : io(io_),
      image(image_),
      rebuilt(image_),
      options(options_),
      settings(settings_),
      scan_only(scan_only_),
      report(report_),
      prompter(prompter_) {
    const auto blocks = static_cast<std::size_t>(formats::total_blocks(image));
    link_track.assign(blocks, 0);
    link_sector.assign(blocks, 0);
    present.assign(blocks, false);
    declined.assign(blocks, false);
    owner.assign(blocks, kOwnerNone);
}

// Returns -1 when valid rejects the pair; otherwise returns the block's slot in the per-block
// tables.
int DiskCheckState::index(int track, int sector) const {
    return valid(track, sector) ? formats::block_index(image, track, sector) : -1;
}

// Returns false without writing once cancelled is set. A line refused by report.line also sets
// cancelled, so every later say is dropped.
bool DiskCheckState::say(std::string_view text) {
    if (cancelled) {
        return false;
    }
    if (!report.line(text)) {
        cancelled = true;
        return false;
    }
    return true;
}

// cancelled is set first, so the two lines go straight to report.line; say would drop them.
void DiskCheckState::report_cancel() {
    cancelled = true;
    report.line("cancelled.");
    report.line("** Checkdisk cancelled! **");
}

// Under scan_only or after a cancel, the answer is kNo without asking, so repair branches treat it
// as a refusal. A kCancel answer also writes the cancel lines to the report.
QuestionAnswer DiskCheckState::question(std::string_view title,
                                        const std::vector<std::string>& lines, bool default_yes) {
    if (scan_only || cancelled) {
        return QuestionAnswer::kNo;
    }
    const QuestionAnswer answer = prompter.ask_yes_no_cancel(title, lines, default_yes);
    if (answer == QuestionAnswer::kCancel) {
        report_cancel();
    }
    return answer;
}

// out receives the buffer even when the read fails. Only a status of 0 counts as success.
bool DiskCheckState::read(int track, int sector, Sector& out) {
    formats::SectorBuffer buffer;
    const int status = formats::read_sector(io, image, buffer, track, sector);
    out = buffer.data;
    return status == 0;
}

// Under scan_only nothing is written, and false is returned without setting write_failed. After a
// successful write the cached link bytes are refreshed from data, so later chain walks follow the
// new links.
bool DiskCheckState::write(int track, int sector, const Sector& data) {
    if (scan_only) {
        return false;
    }
    if (formats::write_sector(io, image, track, sector, data) != 0) {
        write_failed = true;
        return false;
    }
    const int i = index(track, sector);
    link_track[static_cast<std::size_t>(i)] = data[formats::block::kLinkTrack];
    link_sector[static_cast<std::size_t>(i)] = data[formats::block::kLinkSector];
    return true;
}

// Only the two link bytes change; the other bytes come from the read.
bool DiskCheckState::write_link(int track, int sector, int next_track, int next_sector) {
    Sector data{};
    read(track, sector, data);
    data[formats::block::kLinkTrack] = static_cast<std::uint8_t>(next_track);
    data[formats::block::kLinkSector] = static_cast<std::uint8_t>(next_sector);
    return write(track, sector, data);
}

// A block is free only if both the image's BAM and rebuilt mark it free, so a block claimed
// earlier in this run never counts.
bool DiskCheckState::scan_free(int track, int sector) const {
    return valid(track, sector) && formats::is_block_free(image, track, sector) != 0 &&
           formats::is_block_free(rebuilt, track, sector) != 0;
}

// Does nothing for blocks outside the geometry. Claiming a block twice keeps it used and
// overwrites the owner.
void DiskCheckState::claim(int track, int sector, int who) {
    const int i = index(track, sector);
    if (i < 0) {
        return;
    }
    formats::allocate_block(rebuilt, options, track, sector);
    owner[static_cast<std::size_t>(i)] = who;
}

// Writes the image's in-memory BAM. A failure sets write_failed, while scan_only returns false
// without setting it.
bool DiskCheckState::write_image_bam() {
    if (scan_only) {
        return false;
    }
    if (formats::write_bam(io, image, options) != 0) {
        write_failed = true;
        return false;
    }
    return true;
}

namespace {

// A directory sector off the chain that still looks like one: every slot in
// use names a known type with a block inside the geometry.
bool plausible_directory_sector(const DiskCheckState& state, const Sector& data) {
    using namespace formats::dir_entry;
    // entries counts the occupied slots, so a sector whose slots are all empty is rejected. D81
    // images accept file kinds up to kFileTypeCbm; others accept up to kFileTypeRel.
    int entries = 0;
    const bool all_sound = formats::for_each_slot(data, [&](int, auto entry) {
        const std::uint8_t type = entry[kType];
        if (type == 0) {
            return true;
        }
        const int kind = type & kFileTypeMask;
        const int last_kind = state.image.type == formats::kContainerD81 ? formats::kFileTypeCbm
                                                                         : formats::kFileTypeRel;
        if (kind > last_kind || !state.valid(entry[kFirstTrack], entry[kFirstSector])) {
            return false;
        }
        ++entries;
        return true;
    });
    return all_sound && entries > 0;
}

// Sectors 0 to 2 count as system on a D81 and only sector 0 on other types. For example, sector 1
// is a system sector on a D81 but not on a D64.
bool is_system_sector(const DiskCheckState& state, int sector) {
    const int system = state.image.type == formats::kContainerD81 ? 3 : 1;
    return sector < system;
}

// Directory-track sectors outside the chain that hold plausible entries, in
// their own link order.
std::vector<BlockPos> orphan_directory_sectors(DiskCheckState& state,
                                               const std::vector<bool>& in_chain) {
    // taken starts as a copy of in_chain, so neither chain sectors nor sectors already followed
    // are listed twice.
    std::vector<BlockPos> out;
    std::vector<bool> taken(in_chain);
    const int track = state.image.directory_track;
    for (int s = 0; s < state.image.sectors_per_track[track]; ++s) {
        const int i = state.index(track, s);
        if (is_system_sector(state, s) || taken[static_cast<std::size_t>(i)] ||
            !state.present[static_cast<std::size_t>(i)]) {
            continue;
        }
        Sector data{};
        if (!state.read(track, s, data) || !plausible_directory_sector(state, data)) {
            continue;
        }
        // Follow its own links while they stay on unused, plausible sectors.
        int t = track;
        int sec = s;
        // The walk stops on an invalid link, a system or taken sector, or a link that leaves the
        // directory track, so a loop among orphans ends.
        while (true) {
            const int at = state.index(t, sec);
            if (at < 0 || taken[static_cast<std::size_t>(at)] || is_system_sector(state, sec) ||
                t != track) {
                break;
            }
            Sector here{};
            if (!state.read(t, sec, here) || !plausible_directory_sector(state, here)) {
                break;
            }
            taken[static_cast<std::size_t>(at)] = true;
            out.push_back(BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(sec)});
            t = here[formats::block::kLinkTrack];
            sec = here[formats::block::kLinkSector];
        }
    }
    return out;
}

// Offers to link the orphans behind `last`. True when they were linked.
bool offer_relink(DiskCheckState& state, BlockPos last, const std::vector<bool>& in_chain) {
    // Under scan_only the orphans are still searched, but nothing is asked.
    const std::vector<BlockPos> orphans = orphan_directory_sectors(state, in_chain);
    if (orphans.empty() || state.scan_only) {
        return false;
    }
    const int n = static_cast<int>(orphans.size());
    const QuestionAnswer answer =
        state.question(" Lost Directory Sectors ",
                       {report_text("%cCThe directory track holds %d sector%s with file", kM, n,
                                    n == 1 ? "" : "s"),
                        "entries outside the directory chain.",
                        report_text("%cBLink them back into the directory?", kM)});
    if (answer != QuestionAnswer::kYes) {
        return false;
    }
    // Each orphan is linked from the one before it, starting at last, and the final one is given
    // link track 0. For example, last (T,4) with orphans (T,7),(T,10) becomes
    // (T,4)→(T,7)→(T,10)→end.
    BlockPos from = last;
    for (const BlockPos& p : orphans) {
        if (!state.write_link(from.track, from.sector, p.track, p.sector)) {
            return false;
        }
        from = p;
    }
    // The result of this write is not checked here; a failure shows through write_failed below.
    state.write_link(from.track, from.sector, 0, 0xFF);
    state.say(report_text("    relinked %d directory sector%s.", n, n == 1 ? "" : "s"));
    return !state.write_failed;
}

// Reads the first 64 bytes as a header. Bytes 0–3 are printed as the signature and 4–5 as the
// version. Byte 6 indexes kDrives, with "unknown" past its end. Byte 7 is the track count, byte 8
// plus one the sides, and byte 9 the error-byte flag. The description is up to 31 bytes from 0x20,
// ending at the first zero.
void x64_lines(DiskCheckState& state) {
    std::array<std::uint8_t, 64> h{};
    state.io.read_at(0, h);
    static constexpr const char* kDrives[] = {
        "1540",      "1541", "1542", "1551", "1570", "1571", "1572",     "1581", "2031/4031",
        "2040/3040", "2041", "4040", "8050", "8060", "8061", "SFD-1001", "8250", "8280"};
    const char* drive = h[6] < std::size(kDrives) ? kDrives[h[6]] : "unknown";
    state.say(report_text("  X64 signature: %cU%2.2X %2.2X %2.2X %2.2X%cU (verified)", kM, h[0],
                          h[1], h[2], h[3], kM));
    state.say(report_text("        version: %cU%2.2X.%2.2X%cU", kM, h[4], h[5], kM));
    state.say(report_text("      Disk type: %cU%s%cU", kM, drive, kM));
    state.say(report_text("Tracks in image: %cU%i%cU", kM, h[7], kM));
    state.say(report_text("# of disk sides: %cU%i%cU", kM, h[8] + 1, kM));
    state.say(report_text("Has error bytes: %cU%s%cU", kM, h[9] != 0 ? "Yes" : "No", kM));
    std::string description;
    for (int i = 0x20; i < 0x20 + 31 && h[static_cast<std::size_t>(i)] != 0; ++i) {
        description += static_cast<char>(h[static_cast<std::size_t>(i)]);
    }
    state.say(description.empty() ? "    Description: no description present"
                                  : "    Description: " + description);
}

// Reads the two link bytes of every sector; false when stopped.
bool read_links(DiskCheckState& state) {
    // Cancel is polled once per track, before that track's sectors are read, and the progress bar
    // is cleared on both exits.
    state.say("Reading t/s links, please be patient!");
    for (int t = 1; t <= state.image.tracks; ++t) {
        state.prompter.progress(" CheckDisk ", report_text("Reading track %d... ", t), t,
                                state.image.tracks + 1);
        if (state.prompter.cancel_requested()) {
            state.prompter.progress(" CheckDisk ", "", 1, 1);
            state.report_cancel();
            return false;
        }
        for (int s = 0; s < state.image.sectors_per_track[t]; ++s) {
            std::array<std::uint8_t, 2> link{};
            const auto i = static_cast<std::size_t>(state.index(t, s));
            const std::uint64_t at = formats::sector_position(state.image, t, s);
            // present means the whole sector lies inside the file. The link bytes are stored only
            // when both were read; otherwise the constructor's zeros stay.
            state.present[i] = at + formats::kSectorSize <= state.io.size();
            if (state.io.read_at(at, link) == link.size()) {
                state.link_track[i] = link[0];
                state.link_sector[i] = link[1];
            }
        }
    }
    state.prompter.progress(" CheckDisk ", "", 1, 1);
    return true;
}

// The sectors a short file lacks: reported, and padded on confirmation
// (with a fresh header and BAM when those are gone). True when padded.
bool check_missing_sectors(DiskCheckState& state) {
    // full is the size the geometry needs plus the header. A file at least that long is not
    // treated as truncated.
    const std::uint64_t full =
        formats::image_size(state.image.type, state.image.tracks, false) + state.image.header_size;
    if (state.io.size() >= full) {
        return false;
    }
    const std::uint64_t have =
        state.io.size() > state.image.header_size ? state.io.size() - state.image.header_size : 0;
    // Counts whole sectors present after the header. Data bytes worth 10.5 sectors give
    // first_missing 10, so the partial sector counts as missing.
    const int first_missing = static_cast<int>(have / formats::kSectorSize);
    const int missing = formats::total_blocks(state.image) - first_missing;
    ++state.problems;
    int track = 1;
    int sector = 0;
    // Turns the block index into track and sector by subtracting each track's sector count. With
    // 21 sectors on tracks 1 and 2, index 45 becomes track 3, sector 3.
    for (int t = 1, before = 0; t <= state.image.tracks; ++t) {
        if (first_missing < before + state.image.sectors_per_track[t]) {
            track = t;
            sector = first_missing - before;
            break;
        }
        before += state.image.sectors_per_track[t];
    }
    state.say(report_text(" -> %d sector%s missing (from track %d, sector %d)... ", missing,
                          missing == 1 ? "" : "s", track, sector));
    if (state.scan_only) {
        state.say("skipped.");
        return false;
    }
    const QuestionAnswer answer = state.question(
        " Truncated Image ", {report_text("%cCThe image file ends %d sector%s early.", kM, missing,
                                          missing == 1 ? "" : "s"),
                              report_text("%cBPad it with empty sectors?", kM)});
    // kCancel adds no line here because question already reported it.
    if (answer != QuestionAnswer::kYes) {
        if (answer == QuestionAnswer::kNo) {
            state.say("not corrected.");
        }
        return false;
    }
    if (state.io.resize(full) != 0) {
        state.write_failed = true;
        return false;
    }
    const std::uint64_t header_at =
        formats::sector_position(state.image, state.image.directory_track, 0);
    // The padding reached the header sector, so the header and BAM were lost. A fresh empty BAM,
    // header (plus two BAM sectors on a D81) and an empty first directory sector are written.
    if (header_at + formats::kSectorSize > have + state.image.header_size) {
        formats::init_empty_bam(state.image, state.options);
        Sector header{};
        if (state.image.type == formats::kContainerD81) {
            header = formats::new_d81_header("CHECKDISK", {'0', '0'}, state.image.directory_track);
            for (int which = 1; which <= 2; ++which) {
                state.write(
                    state.image.directory_track, which,
                    formats::new_d81_bam_sector(which, {'0', '0'}, state.image.directory_track, 1,
                                                state.image.tracks));
            }
        } else {
            header = formats::new_d64_header("CHECKDISK", {'0', '0'}, state.image.tracks > 35,
                                             state.image.extended_dos_kind);
        }
        state.write(state.image.directory_track, 0, header);
        Sector first_directory{};
        // Link track 0 ends the new directory after this one sector.
        first_directory[formats::block::kLinkSector] = 0xFF;
        state.write(state.image.directory_track, state.image.first_directory_sector,
                    first_directory);
        state.write_image_bam();
    }
    // Single write failures do not change this line. They show only through write_failed, which
    // check_disk_image tests next.
    state.say("corrected.");
    return true;
}

// Without extra_checks and when not forced, the scan runs only for an in-depth, writable check and
// only after the user confirms. A No answer returns true as a normal finish. forced skips the
// question and adds lost-chain recovery.
bool run_extended_scan(DiskCheckState& state, bool forced) {
    if (!state.settings.extra_checks && !forced) {
        if (state.scan_only || !state.settings.in_depth) {
            return true;
        }
        const QuestionAnswer answer = state.prompter.ask_yes_no_cancel(
            "",
            {report_text("%cC** WARNING: Do NOT continue if you are unsure! **", kM),
             "** If you have not corrected all reported errors, STOP! **",
             report_text("%cBDo you want to continue with a more extensive scan?", kM)},
            false);
        if (answer == QuestionAnswer::kCancel) {
            state.report_cancel();
            return false;
        }
        if (answer != QuestionAnswer::kYes) {
            return true;
        }
    }
    // The image's BAM again: a repair above may have replaced it.
    formats::read_bam(state.io, state.image, state.options);
    // A non-zero result from any recovery step stops here, so the later steps do not run.
    if ((state.settings.find_deleted && recover_deleted_files(state) != 0) ||
        ((state.settings.find_lost_chains || forced) && recover_lost_chains(state) != 0)) {
        return false;
    }
    state.say("Scan done.");
    if (state.settings.compress_directory && compress_directory(state) != 0) {
        return false;
    }
    if (state.settings.zero_unused && clear_free_sectors(state) != 0) {
        return false;
    }
    return true;
}

// The 1571's second BAM sector, which the BAM repair rewrites.
bool side2_bam(const DiskCheckState& state, int track, int sector) {
    return state.image.type == formats::kContainerD71 &&
           track == formats::d64_header::kSide2BamTrack && sector == 0;
}

}  // namespace

// Walks the directory chain from first_directory_sector using the cached links. It returns 0 when
// the chain is clean or has been cut, and 1 when not even the first sector is usable. Under
// scan_only it returns the fault (1 for a bad link, 2 for a loop). It returns 0xFF to stop the
// whole check. Accepted relinking restarts the walk with fresh seen and directory_chain.
int check_directory(DiskCheckState& state) {
    const std::string head = "Checking directory integrity... ";
    while (true) {
        std::vector<bool> seen(state.link_track.size(), false);
        // The header (and the 1581's BAM sectors) lead the directory: a link
        // back into them closes a loop. Walked as directory, the BAM repair
        // would rewrite them into other entries.
        for (int s = 0; s < state.image.first_directory_sector; ++s) {
            const int i = state.index(state.image.directory_track, s);
            if (i >= 0) {
                seen[static_cast<std::size_t>(i)] = true;
            }
        }
        state.directory_chain.clear();
        int t = state.image.directory_track;
        int s = state.image.first_directory_sector;
        int fault = 0;
        BlockPos last{};
        while (true) {
            const int i = state.index(t, s);
            // Fault 1: the sector is outside the geometry, beyond the end of the file, or the D71
            // side-2 BAM sector.
            if (i < 0 || !state.present[static_cast<std::size_t>(i)] || side2_bam(state, t, s)) {
                fault = 1;
                break;
            }
            // Fault 2: a sector was visited twice, including the header sectors marked above.
            if (seen[static_cast<std::size_t>(i)]) {
                fault = 2;
                break;
            }
            seen[static_cast<std::size_t>(i)] = true;
            last = BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
            state.directory_chain.push_back(last);
            const int next_t = state.link_track[static_cast<std::size_t>(i)];
            const int next_s = state.link_sector[static_cast<std::size_t>(i)];
            // Link track 0 ends the chain, and the sector byte is not checked.
            if (next_t == 0) {
                break;
            }
            t = next_t;
            s = next_s;
        }
        if (fault == 0) {
            for (const BlockPos& p : state.directory_chain) {
                state.claim(p.track, p.sector, kOwnerDirectory);
            }
            state.say(head + "ok.");
            return 0;
        }
        ++state.problems;
        // A refused report line means the check was cancelled.
        if (!state.say(head + "errors found")) {
            return 0xFF;
        }
        if (state.directory_chain.empty()) {
            // Not even the first directory sector: nothing to truncate.
            state.say(
                report_text(" -> Illegal directory track/sector link (%d,%d)... skipped.", t, s));
            return 1;
        }
        // seen is passed so that sectors of the partial chain are not offered as orphans.
        if (!state.scan_only && offer_relink(state, last, seen)) {
            continue;  // walk the longer chain again
        }
        if (state.cancelled) {
            return 0xFF;
        }
        QuestionAnswer answer = QuestionAnswer::kNo;
        std::string finding;
        if (fault == 1) {
            finding = report_text(" -> Illegal directory track/sector link (%d,%d)... ", t, s);
            answer = state.question(" Invalid Link ",
                                    {report_text("%cCThe directory contains an invalid", kM),
                                     report_text("track/sector link (%d,%d).", t, s),
                                     report_text("%cBTruncate the directory?", kM)});
        } else {
            finding = " -> Circular directory (loops back on itself)... ";
            answer = state.question(" Circular Directory ",
                                    {report_text("%cCThe directory has a circular chain", kM),
                                     "(it loops around on itself).",
                                     report_text("%cBTruncate directory at end of loop?", kM)});
        }
        if (state.cancelled) {
            return 0xFF;
        }
        // The part of the chain walked so far is claimed in every outcome below, so later stages
        // see it as directory.
        for (const BlockPos& p : state.directory_chain) {
            state.claim(p.track, p.sector, kOwnerDirectory);
        }
        if (state.scan_only) {
            // Read on as if cut there; nothing is written.
            state.say(finding + "skipped.");
            return fault;
        }
        if (answer == QuestionAnswer::kYes) {
            // last is the final good sector, so ending the chain there drops the bad link or the
            // loop.
            if (!state.write_link(last.track, last.sector, 0, 0xFF)) {
                return 0xFF;
            }
            state.say(finding + "corrected.");
            return 0;
        }
        state.say(finding + "not corrected.");
        state.prompter.message(
            "", {report_text("%cC** WARNING ** You have chosen not to correct", kM),
                 "the errors found in the directory scan.", "Checkdisk *cannot* continue without",
                 "these errors being corrected first!"});
        state.cancelled = true;
        return 0xFF;
    }
}

// Recounts rebuilt's free blocks, then compares the first 6 bytes (D81) or 4 bytes (others) of
// each track's BAM entry, plus the free counts. Differing maps with equal counts get the map
// question; any count difference gets the count question. Yes copies rebuilt's map and count into
// image and writes them.
void compare_bam(DiskCheckState& state) {
    formats::recompute_blocks_free(state.rebuilt, state.options);
    const std::size_t width = state.image.type == formats::kContainerD81 ? 6 : 4;
    bool maps_equal = true;
    for (int t = 1; t <= state.image.tracks; ++t) {
        for (std::size_t b = 0; b < width; ++b) {
            maps_equal = maps_equal && state.image.bam[static_cast<std::size_t>(t - 1)][b] ==
                                           state.rebuilt.bam[static_cast<std::size_t>(t - 1)][b];
        }
    }
    const int actual = state.rebuilt.blocks_free;
    const int claimed = state.image.blocks_free;
    if (maps_equal && actual == claimed) {
        state.say(report_text("BAM and \"Blocks free\" count OK (%u free).",
                              static_cast<unsigned>(actual)));
        return;
    }
    ++state.problems;
    QuestionAnswer answer;
    std::string head;
    if (actual == claimed) {
        head = "BAM map mismatch... ";
        answer = state.question(
            " BAM Map Mismatch ",
            {report_text("%cCThe disk image has an incorrect BAM map.", kM),
             "(This can result in a wrong block count).", report_text("%cBFix the BAM map?", kM)});
    } else {
        head = "Incorrect \"blocks free\" count... ";
        answer = state.question(
            " Incorrect Block Count ",
            {report_text("%cCThe \"blocks free\" for the disk image is wrong.", kM),
             report_text("%cC(%d actually free, %d claimed free)", kM, actual, claimed),
             report_text("%cBCorrect the count?", kM)});
    }
    // question has already returned kNo here, so the finding is only reported.
    if (state.scan_only) {
        state.say(head + "skipped.");
        return;
    }
    if (answer == QuestionAnswer::kYes) {
        state.image.bam = state.rebuilt.bam;
        state.image.blocks_free = state.rebuilt.blocks_free;
        if (state.write_image_bam()) {
            state.say(head + "corrected.");
        }
    } else if (answer == QuestionAnswer::kNo) {
        state.say(head + "not corrected.");
    }
}

DiskCheckResult check_disk_image(formats::ImageIo& io, formats::DiskImage& image,
                                 const CheckSettings& settings, const formats::DiskOptions& options,
                                 bool scan_only, formats::CheckReport& report,
                                 CheckPrompter& prompter) {
    formats::read_bam(io, image, options);
    DiskCheckState state(io, image, settings, options, scan_only, report, prompter);
    DiskCheckResult result;
    // Every exit goes through finish, which copies the state's flags into result.
    const auto finish = [&]() {
        result.cancelled = state.cancelled;
        result.problems = state.problems;
        result.write_failed = state.write_failed;
        return result;
    };
    // Only images with a header get the header lines.
    if (image.header_size != 0) {
        x64_lines(state);
    }
    const bool padded = check_missing_sectors(state);
    if (state.cancelled || state.write_failed) {
        return finish();
    }
    // rebuilt starts empty and gains only what stages claim. For a partition, every track outside
    // it is marked used first and the free count is recomputed.
    formats::init_empty_bam(state.rebuilt, options);
    if (image.partition_depth > 0) {
        // A D81 sub-directory: everything outside it counts as used.
        for (int t = 1; t <= image.tracks; ++t) {
            if (t < image.partition_first_track || t > image.partition_last_track) {
                for (int s = 0; s < image.sectors_per_track[t]; ++s) {
                    formats::allocate_block(state.rebuilt, options, t, s);
                }
            }
        }
        formats::recompute_blocks_free(state.rebuilt, options);
    }
    // The border block is claimed as directory so that compare_bam counts it as used.
    if (image.geos_disk && state.valid(image.border_track, image.border_sector)) {
        state.claim(image.border_track, image.border_sector, kOwnerDirectory);
    }
    if (!read_links(state)) {
        return finish();
    }
    const int directory = check_directory(state);
    if (directory == 0xFF || state.cancelled) {
        return finish();
    }
    if (check_files(state) != 0 || state.cancelled) {
        return finish();
    }
    compare_bam(state);
    if (state.cancelled || state.write_failed) {
        return finish();
    }
    // A padded image lost its tail: its files come back as lost chains.
    run_extended_scan(state, padded);
    // The extended scan's return value is not used; the result reflects only what state holds.
    return finish();
}

}  // namespace vellum::ops
