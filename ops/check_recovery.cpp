// The extended scan of CheckDisk: recovering deleted files and lost chains,
// compressing the directory and zeroing free sectors. A block counts as free
// only when the image's BAM and the rebuilt BAM both say so.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/c64_names.h"
#include "formats/cbm_layout.h"
#include "formats/disk_allocation.h"
#include "formats/disk_texts.h"
#include "ops/check_disk_state.h"
#include "ops/check_report.h"

namespace vellum::ops {

using formats::BlockPos;
using formats::QuestionAnswer;
namespace de = formats::dir_entry;

namespace {

// The questions that change the disk for good start on No.
constexpr bool kStartOnNo = false;

// Markup character written through a %c ahead of a letter in report and question lines.
constexpr char kM = formats::kMarkup;

// A typed name as PETSCII: letters become the unshifted ones.
// A typed name as it goes into the directory, cut to the entry's length.
std::string petscii_from_typed(std::string_view typed) {
    return formats::name_from_typed_text(typed.substr(0, de::kNameLength));
}

// A chain followed through free blocks. `blocks` lists them in link order, and `damaged_end` is
// set when the chain did not end with a proper last-block link.
struct Chain {
    std::vector<BlockPos> blocks;
    bool damaged_end = false;
};

// Follows a chain while its blocks are free and unseen.
Chain follow_free(DiskCheckState& state, BlockPos start, std::vector<bool>& taken,
                  bool skip_directory_track) {
    // Each block followed is marked in `taken`, so two chains found in the same scan never share a
    // block. The walk stops, marking the end as damaged, at a link outside the geometry, a block
    // not present in the image, a block already taken, a block not free in both BAMs, or (when
    // asked) a block on the directory track.
    Chain chain;
    int t = start.track;
    int s = start.sector;
    while (true) {
        const int i = state.index(t, s);
        if (i < 0 || !state.present[static_cast<std::size_t>(i)] ||
            taken[static_cast<std::size_t>(i)] || !state.scan_free(t, s) ||
            (skip_directory_track && state.on_directory_track(t))) {
            chain.damaged_end = true;
            break;
        }
        taken[static_cast<std::size_t>(i)] = true;
        chain.blocks.push_back(pos(t, s));
        const int next_t = state.link_track[static_cast<std::size_t>(i)];
        const int next_s = state.link_sector[static_cast<std::size_t>(i)];
        // A track link of 0 ends the chain, and the sector byte then gives the byte count, where a
        // value below 2 means a damaged end. A single-block chain ending with 0,1 is accepted.
        // Example: 0,0xFF ends cleanly, while 0,1 after three blocks is damaged.
        if (next_t == 0) {
            chain.damaged_end = next_s < 2 && !(chain.blocks.size() == 1 && next_s == 1);
            break;
        }
        t = next_t;
        s = next_s;
    }
    return chain;
}

// Marks the chain's blocks used in the image's BAM and claims them in the owner map under a file
// owner. The free count is recomputed once, after the last block.
void allocate_chain(DiskCheckState& state, const Chain& chain) {
    for (const BlockPos& p : chain.blocks) {
        formats::allocate_block(state.image, state.options, p.track, p.sector);
        state.claim(p.track, p.sector, kOwnerDirectory + 1);
    }
    formats::recompute_blocks_free(state.image, state.options);
}

// Looks for `name` among the used entries of every sector in the directory chain. Sectors that
// cannot be read are skipped, and the slot walk stops at the first match.
bool name_in_use(DiskCheckState& state, const std::string& name) {
    for (const BlockPos& p : state.directory_chain) {
        Sector data{};
        if (!state.read(p.track, p.sector, data)) {
            continue;
        }
        bool found = false;
        formats::for_each_slot(data, [&](int, auto slot) {
            found = found || (slot[de::kType] != 0 && slot_name(slot) == name);
            return !found;
        });
        if (found) {
            return true;
        }
    }
    return false;
}

// The offered name itself when free, else it with "~n" at its end: an
// answer taken as offered (no front end) is always usable.
std::string free_variant(DiskCheckState& state, const std::string& typed) {
    // A non-empty name that is free is kept as typed. Otherwise "~1", "~2" and so on are tried,
    // and the name is cut so the tail fits the entry's length: a full-length name loses its last
    // two characters for "~1".
    if (!typed.empty() && !name_in_use(state, petscii_from_typed(typed))) {
        return typed;
    }
    for (int n = 1; n < 10000; ++n) {
        const std::string tail = "~" + std::to_string(n);
        const std::string candidate = typed.substr(0, de::kNameLength - tail.size()) + tail;
        if (!name_in_use(state, petscii_from_typed(candidate))) {
            return candidate;
        }
    }
    // After 9999 tries the typed name comes back unchanged, which can still be a name in use.
    return typed;
}

// Asks for a free name; false when cancelled.
bool ask_free_name(DiskCheckState& state, formats::NameRequest request, std::string& name,
                   const std::vector<std::string>& taken_lines) {
    // The question is pre-filled with a free variant, so a prompter that takes the offered answer
    // ends the loop on the first round. An empty or used answer brings a message and a new offer
    // built from what was typed.
    request.name = free_variant(state, request.name);
    while (true) {
        const formats::NameAnswer answer = state.prompter.ask_name(request);
        if (answer.cancelled) {
            return false;
        }
        const std::string petscii = petscii_from_typed(answer.name);
        if (petscii.empty()) {
            state.prompter.message("", {report_text("%cCIllegal filename! Please re-enter.", kM)});
        } else if (name_in_use(state, petscii)) {
            state.prompter.message("", taken_lines);
        } else {
            name = petscii;
            return true;
        }
        request.name = free_variant(state, answer.name);
    }
}

}  // namespace

// Offers to bring back deleted directory entries whose chains are still free. Returns 0xFF on a
// cancel or a failed write, and 0 otherwise.
int recover_deleted_files(DiskCheckState& state) {
    if (!state.say("Scanning for deleted files... ")) {
        return 0xFF;
    }
    // `taken` is shared across entries, so a block claimed by one found file is not offered again
    // with a later one.
    std::vector<bool> taken(state.link_track.size(), false);
    int found = 0;
    for (const BlockPos& dir : state.directory_chain) {
        // The directory sector is read again for each slot because recovering an earlier slot
        // rewrites it. If the sector cannot be read, the rest of its slots are passed over.
        for (int slot = 0; slot < formats::kSlotsPerSector; ++slot) {
            Sector data{};
            if (!state.read(dir.track, dir.sector, data)) {
                break;
            }
            const std::size_t at = static_cast<std::size_t>(slot) * formats::kDirectoryEntrySize;
            const auto entry =
                std::span<std::uint8_t>(data).subspan(at, formats::kDirectoryEntrySize);
            const BlockPos start = pos(entry[de::kFirstTrack], entry[de::kFirstSector]);
            // Only empty slots are considered, and only those whose first block is free and lies
            // off the directory track.
            if (entry[de::kType] != 0 || !state.scan_free(start.track, start.sector) ||
                state.on_directory_track(start.track)) {
                continue;
            }
            // The chain is followed on a copy of `taken`, and the copy is kept only when the file
            // is recovered or listed in a scan-only run. A declined chain's blocks therefore stay
            // untaken here.
            std::vector<bool> trial = taken;
            const Chain chain = follow_free(state, start, trial, true);
            if (chain.blocks.empty()) {
                continue;
            }
            ++found;
            std::string name = slot_name(entry);
            const auto n = static_cast<unsigned long>(chain.blocks.size());
            const std::string line =
                report_text("   -> Found %3lu block file %-17s... ", n, quoted_name(name).c_str());
            // A scan-only run lists the file and keeps its blocks as taken, so later entries
            // pointing into the same blocks are not listed again.
            if (state.scan_only) {
                taken = trial;
                state.say(line);
                continue;
            }
            const QuestionAnswer answer =
                state.question(" Deleted File Found ",
                               {report_text("%cCFile %s found (%lu block%s)", kM,
                                            quoted_name(name).c_str(), n, n == 1 ? "" : "s"),
                                report_text("%cBRecover the file?", kM)},
                               kStartOnNo);
            if (answer == QuestionAnswer::kCancel) {
                return 0xFF;
            }
            if (answer == QuestionAnswer::kNo) {
                // The declined start block is remembered, so the lost-chain scan does not offer
                // the same chain again.
                const int i = state.index(start.track, start.sector);
                state.declined[static_cast<std::size_t>(i)] = true;
                state.say(line + "skipped.");
                continue;
            }
            // A recovered entry needs a non-empty name that no used entry already has; otherwise
            // the user is asked for another.
            if (name.empty() || name_in_use(state, name)) {
                formats::NameRequest request;
                request.title = " Filename Conflict ";
                request.lines = {"This filename is already used.", "Please change it..."};
                request.name = formats::typed_text_from_name(name);
                request.max_length = static_cast<int>(de::kNameLength);
                if (!ask_free_name(state, request, name,
                                   {report_text("%cCThat name is already used!", kM)})) {
                    state.report_cancel();
                    return 0xFF;
                }
            }
            taken = trial;
            // A damaged chain is ended at its last block with the link 0,0xFF before the chain is
            // allocated.
            if (chain.damaged_end &&
                !state.write_link(chain.blocks.back().track, chain.blocks.back().sector, 0, 0xFF)) {
                return 0xFF;
            }
            allocate_chain(state, chain);
            // Re-read: the link write above may have touched this sector.
            state.read(dir.track, dir.sector, data);
            auto slot_bytes =
                std::span<std::uint8_t>(data).subspan(at, formats::kDirectoryEntrySize);
            // The slot becomes a used entry of type 0x82. Its name field is padded and then
            // overwritten with the name, and its size is the chain's block count.
            slot_bytes[de::kType] = 0x82;
            std::fill_n(slot_bytes.begin() + de::kName, de::kNameLength, de::kNamePad);
            std::copy(name.begin(), name.end(), slot_bytes.begin() + de::kName);
            formats::put_le16(slot_bytes, de::kSize, static_cast<std::uint32_t>(n));
            // The entry and the image's BAM are both written for each recovered file, so an abort
            // later leaves earlier recoveries complete.
            if (!state.write(dir.track, dir.sector, data) || !state.write_image_bam()) {
                return 0xFF;
            }
            state.say(line + "recovered.");
        }
    }
    if (found == 0) {
        state.say("None found.");
    }
    return state.cancelled ? 0xFF : 0;
}

int recover_lost_chains(DiskCheckState& state) {
    if (!state.say("Scanning for lost chains... ")) {
        return 0xFF;
    }
    const auto blocks = state.link_track.size();
    // A plausible link: inside the geometry and off the directory track, or
    // the end of a chain with a byte count.
    const auto plausible = [&](std::size_t i) {
        const int t = state.link_track[i];
        const int s = state.link_sector[i];
        if (t == 0) {
            return s >= 2;
        }
        return state.valid(t, s) && !state.on_directory_track(t);
    };
    // First pass: every free, present block off the directory track with a plausible link becomes
    // a candidate. The block it links to is marked `linked`, so a chain head is a candidate that
    // no candidate links to.
    std::vector<bool> candidate(blocks, false);
    std::vector<bool> linked(blocks, false);
    for (int t = 1; t <= state.image.tracks; ++t) {
        for (int s = 0; s < state.image.sectors_per_track[t]; ++s) {
            const auto i = static_cast<std::size_t>(state.index(t, s));
            if (state.on_directory_track(t) || !state.present[i] || !state.scan_free(t, s) ||
                !plausible(i)) {
                continue;
            }
            candidate[i] = true;
            if (state.link_track[i] != 0) {
                linked[static_cast<std::size_t>(
                    state.index(state.link_track[i], state.link_sector[i]))] = true;
            }
        }
    }
    int found = 0;
    int recovered = 0;
    std::vector<bool> taken(blocks, false);
    for (int t = 1; t <= state.image.tracks && !state.cancelled; ++t) {
        for (int s = 0; s < state.image.sectors_per_track[t]; ++s) {
            const auto i = static_cast<std::size_t>(state.index(t, s));
            // Chain heads only: no free block links here.
            if (!candidate[i] || linked[i] || taken[i] || state.declined[i] ||
                !state.scan_free(t, s)) {
                continue;
            }
            // Here `taken` itself is updated, so blocks of a listed, declined or recovered chain
            // are not followed again from another head.
            const Chain chain = follow_free(state, pos(t, s), taken, true);
            if (chain.blocks.empty()) {
                continue;
            }
            ++found;
            const int n = static_cast<int>(chain.blocks.size());
            const std::string line =
                report_text(" -> Found %3d block chain at %3d,%-3d ... ", n, t, s);
            if (state.scan_only) {
                state.say(line);
                continue;
            }
            const QuestionAnswer answer =
                state.question(" Found Chain ",
                               {report_text("%cCFound %lu block chain (track %d, sector %d)", kM,
                                            static_cast<unsigned long>(n), t, s),
                                report_text("%cBRecover the chain?", kM)},
                               kStartOnNo);
            if (answer == QuestionAnswer::kCancel) {
                return 0xFF;
            }
            if (answer == QuestionAnswer::kNo) {
                state.declined[i] = true;
                state.say(line + "skipped.");
                continue;
            }
            formats::NameRequest request;
            request.title = " Enter New Name ";
            request.lines = {report_text("Recovering a %d block chain.", n),
                             "Please enter a name for it..."};
            // The offered name is "file" followed by a seven-digit counter kept in the state
            // across questions. Example: the first chain asked about is offered "file0000001".
            request.name =
                report_text("file%7.7lu", static_cast<unsigned long>(++state.lost_number));
            request.max_length = static_cast<int>(de::kNameLength);
            std::string name;
            if (!ask_free_name(state, request, name,
                               {report_text("%cCThat name is already used!", kM)})) {
                state.report_cancel();
                return 0xFF;
            }
            if (chain.damaged_end &&
                !state.write_link(chain.blocks.back().track, chain.blocks.back().sector, 0, 0xFF)) {
                return 0xFF;
            }
            // The chain is allocated before a directory slot is searched for. When no slot is
            // found it is freed again in the image's BAM.
            allocate_chain(state, chain);
            formats::SectorBuffer buffer;
            formats::DiskSession session{state.io, state.image, buffer, state.options,
                                         state.prompter};
            const formats::DirectorySlot slot = formats::find_directory_slot(session);
            formats::tell(state.prompter, formats::directory_slot_message(slot));
            // A failed write while searching aborts the scan. A full directory ends the chain scan
            // after the chain's blocks are freed again.
            if (!slot.found()) {
                if (slot.status == formats::SlotStatus::kWriteFailed) {
                    state.write_failed = true;
                    return 0xFF;
                }
                state.prompter.message(
                    "", {report_text("%cCThe directory is full in the disk image!", kM),
                         "No more lost chains can be recovered."});
                for (const BlockPos& p : chain.blocks) {
                    formats::free_block(state.image, state.options, p.track, p.sector);
                }
                break;
            }
            // A directory grown by the slot search gets its new sector claimed as directory and
            // appended to `directory_chain`, so later name checks include it.
            if (slot.status == formats::SlotStatus::kGrown) {
                state.claim(slot.sector.track, slot.sector.sector, kOwnerDirectory);
                state.directory_chain.push_back(slot.sector);
            }
            formats::PendingEntry entry;
            entry.type_byte = 0x82;
            entry.start_track = chain.blocks[0].track;
            entry.start_sector = chain.blocks[0].sector;
            entry.name = name;
            entry.size_blocks = static_cast<std::uint32_t>(n);
            entry.slot_track = slot.sector.track;
            entry.slot_sector = slot.sector.sector;
            entry.slot_offset = static_cast<std::uint8_t>(slot.offset);
            if (formats::write_directory_entry(session, entry) != 0) {
                state.write_failed = true;
                return 0xFF;
            }
            ++recovered;
            state.say(line + "recovered " + quoted_name(name));
        }
    }
    // The closing line tells apart nothing found, found but none recovered, and the number
    // recovered.
    if (found == 0) {
        state.say("None found.");
    } else if (recovered == 0) {
        state.say("None recovered.");
    } else {
        state.say(report_text("Recovered %d file%s", recovered, recovered == 1 ? "" : "s"));
    }
    return state.cancelled ? 0xFF : 0;
}

// Compression runs only when the check found no problems, because it trusts the directory chain.
int compress_directory(DiskCheckState& state) {
    if (state.problems != 0) {
        state.say("Skipping directory compression.");
        return 0;
    }
    const std::string head = "Compressing directory... working... ";
    std::vector<BlockPos> chain;
    std::vector<bool> seen(state.link_track.size(), false);
    std::vector<std::array<std::uint8_t, formats::kDirectoryEntrySize>> entries;
    int slots = 0;
    bool gaps = false;
    // The chain is walked from the directory's first sector. It must stay on the directory track
    // within the geometry and must not revisit a sector; otherwise compression stops and returns 0
    // unless the report line fails.
    for (int t = state.image.directory_track, s = state.image.first_directory_sector; t != 0;) {
        if (t != state.image.directory_track || !state.valid(t, s)) {
            state.prompter.message(
                "", {report_text("%cCThe directory is not completely on track %i!", kM,
                                 state.image.directory_track),
                     "Directory compression has been stopped!"});
            return state.say(head + "stopped.") ? 0 : 0xFF;
        }
        const auto i = static_cast<std::size_t>(state.index(t, s));
        if (seen[i]) {
            state.prompter.message(
                "", {report_text("%cCThe disk image contains a circular directory!", kM),
                     "Re-run CheckDisk and correct this problem first!"});
            return state.say(head + "stopped.") ? 0 : 0xFF;
        }
        seen[i] = true;
        chain.push_back(pos(t, s));
        Sector data{};
        state.read(t, s, data);
        formats::for_each_slot(data, [&](int, auto slot) {
            ++slots;
            if (slot[de::kType] != 0) {
                std::array<std::uint8_t, formats::kDirectoryEntrySize> e{};
                std::copy(slot.begin(), slot.end(), e.begin());
                // A gap exists as soon as a used entry comes after an empty slot. Example: slot 1
                // empty and slot 2 used give entries 0 + 1 < slots 2.
                gaps = gaps || entries.size() + 1 < static_cast<std::size_t>(slots);
                entries.push_back(e);
            }
            return true;
        });
        t = data[formats::block::kLinkTrack];
        s = data[formats::block::kLinkSector];
    }
    // The sectors the used entries need, with at least one kept for an empty directory. Example:
    // one more entry than a sector's slots needs 2 sectors.
    const std::size_t needed = std::max<std::size_t>(
        1, (entries.size() + formats::kSlotsPerSector - 1) / formats::kSlotsPerSector);
    // Nothing is asked when the chain is no longer than needed and the entries are already packed.
    if (needed >= chain.size() && !gaps) {
        return state.say("Compressing directory... done. Directory already compressed") ? 0 : 0xFF;
    }
    const QuestionAnswer answer =
        state.question(" Compress Directory ",
                       {report_text("%cCDo you want to eliminate empty directory", kM),
                        "entries and free-up unused dir. track sectors?"},
                       kStartOnNo);
    if (answer == QuestionAnswer::kCancel) {
        return 0xFF;
    }
    if (answer == QuestionAnswer::kNo) {
        return state.say(head + "skipped.") ? 0 : 0xFF;
    }
    // The first `needed` sectors of the existing chain are rewritten in order, and the last gets
    // the link 0,0xFF. Entries are copied from their type byte on, so the link bytes set above are
    // not overwritten and each slot's leading bytes stay zero.
    for (std::size_t k = 0; k < needed; ++k) {
        Sector data{};
        const bool last = k + 1 == needed;
        data[formats::block::kLinkTrack] = last ? 0 : chain[k + 1].track;
        data[formats::block::kLinkSector] = last ? 0xFF : chain[k + 1].sector;
        for (std::size_t e = 0; e < formats::kSlotsPerSector; ++e) {
            const std::size_t n = k * formats::kSlotsPerSector + e;
            if (n < entries.size()) {
                std::copy(entries[n].begin() + de::kType, entries[n].end(),
                          data.begin() + static_cast<std::ptrdiff_t>(
                                             e * formats::kDirectoryEntrySize + de::kType));
            }
        }
        if (!state.write(chain[k].track, chain[k].sector, data)) {
            return 0xFF;
        }
    }
    // The sectors past `needed` are freed in both the image's BAM and the rebuilt BAM and lose
    // their owner, so the two maps stay in agreement.
    const int freed = static_cast<int>(chain.size() - needed);
    for (std::size_t k = needed; k < chain.size(); ++k) {
        formats::free_block(state.image, state.options, chain[k].track, chain[k].sector);
        formats::free_block(state.rebuilt, state.options, chain[k].track, chain[k].sector);
        state.owner[static_cast<std::size_t>(state.index(chain[k].track, chain[k].sector))] =
            kOwnerNone;
    }
    chain.resize(needed);
    state.directory_chain = chain;
    // The BAM is written only when sectors were freed.
    if (freed > 0 && !state.write_image_bam()) {
        return 0xFF;
    }
    return state.say(head +
                     report_text("done. %d sector%s recovered.", freed, freed == 1 ? "" : "s"))
               ? 0
               : 0xFF;
}

// Collects the blocks free in both BAMs that hold any nonzero byte, skipping those that cannot be
// read. Asks once, then zeroes every collected block.
int clear_free_sectors(DiskCheckState& state) {
    std::vector<BlockPos> garbage;
    for (int t = 1; t <= state.image.tracks; ++t) {
        for (int s = 0; s < state.image.sectors_per_track[t]; ++s) {
            if (!state.scan_free(t, s)) {
                continue;
            }
            Sector data{};
            if (!state.read(t, s, data)) {
                continue;
            }
            if (std::any_of(data.begin(), data.end(), [](std::uint8_t b) { return b != 0; })) {
                garbage.push_back(pos(t, s));
            }
        }
    }
    const std::string head = "Checking unused sectors... ";
    if (garbage.empty()) {
        return state.say(head + "no garbage found.") ? 0 : 0xFF;
    }
    const QuestionAnswer answer =
        state.question(" Clear Unused Sectors ",
                       {report_text("%cCDo you want unmapped (unused) sectors", kM),
                        "cleared out (by filling them with 0's)?"},
                       kStartOnNo);
    if (answer == QuestionAnswer::kCancel) {
        return 0xFF;
    }
    if (answer == QuestionAnswer::kNo) {
        return state.say(head + "garbage found... skipped.") ? 0 : 0xFF;
    }
    // The work notice is closed on a failed write as well as on success.
    state.prompter.begin_work(" Clear Sectors ", {report_text("%cCZeroing sectors...", kM)});
    const Sector zero{};
    for (const BlockPos& p : garbage) {
        if (!state.write(p.track, p.sector, zero)) {
            state.prompter.end_work();
            return 0xFF;
        }
    }
    state.prompter.end_work();
    return state.say(head + "garbage found... cleared.") ? 0 : 0xFF;
}

}  // namespace vellum::ops
