// The sector editor's screen, keys and dialogs.
#include "editors/sector_editor.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "editors/bam_editor.h"
#include "editors/disk_editor_screen.h"
#include "editors/error_editor.h"
#include "formats/bam.h"
#include "formats/c64_names.h"
#include "formats/container_type.h"
#include "loader/option_index.h"
#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/window.h"

namespace vellum::editors {

namespace pk = platform;

namespace {

// Screen layout of the status rows and the 16 by 16 byte grid. Offsets sit at column 0, hex pairs
// start at column 4 and are three columns apart, characters start at 53, and the F64 panel at 71.
constexpr int kFileRow = 1;
constexpr int kPlaceRow = 2;
constexpr int kClipRow = 3;
constexpr int kHeaderRow = 4;
constexpr int kFirstDataRow = 5;
constexpr int kHexColumn = 4;
constexpr int kCharColumn = 53;
constexpr int kF64Column = 71;
constexpr int kRowBytes = 16;
// How long the timed info boxes stay up, as passed to ui::info_box.
constexpr int kInfoDuration = 500;
// Longer paths are shown as "..." plus their last 37 characters, 40 in all.
constexpr std::size_t kShownPath = 40;
// Toggle case has no key of its own; the Alt+Shift event code serves as its command.
constexpr std::uint16_t kCodeToggleCase = pk::kEventAltShift;

// All state of one sector_editor call, passed to every handler. s is the session with the shown
// sector, its buffer, undo copy and cursor. bar points at the key bar on sector_editor's stack.
// f64 is filled only for plain D64 images. written turns true after any successful write and
// becomes the editor's result.
struct SectorRun {
    ui::Ui& ui;
    SectorEditorRequest& request;
    SectorSession s;
    EditorKeyBar* bar = nullptr;
    std::optional<F64Data> f64{};
    bool written = false;
    // Search state of this run.
    bool searching = false;
    // searching stays true while a pattern is in force, so plain F5 or F6 continue from
    // search_from instead of asking again.
    bool ascii_case_sensitive = false;
    DiskSearchPosition search_from{};
    DiskPattern pattern{};
    DiskPatternKind pattern_kind = DiskPatternKind::kAscii;
    std::uint16_t previous_key = 0;
};

// Formats one unsigned value; output longer than 47 characters is cut off by snprintf.
std::string printed(const char* pattern, unsigned value) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// The first line is centred; an optional second line follows as given.
void say(ui::Ui& ui, const std::string& first, const std::string& second = {}) {
    ui::attention_box(ui, centred_text(first) + (second.empty() ? "" : "\n" + second));
}

// A timed box that closes itself; the leading newline moves the centred text down one line.
void info(ui::Ui& ui, const std::string& text) {
    ui::info_box(ui, "\n" + centred_text(text), kInfoDuration);
}

// Only Esc is taken; other keys typed ahead stay for later.
bool poll_escape(ui::Ui& ui) {
    if (ui::key_available(ui) != pk::kKeyEsc) {
        return false;
    }
    ui::read_key(ui);
    return true;
}

// The disk image inside the target; read_bam and toggle_block change this object in place.
formats::DiskImage& image_of(SectorRun& run) {
    return run.request.target.image();
}

// ---- Drawing ----------------------------------------------------------------

void draw_status(SectorRun& run) {
    // All three status rows are redrawn on every pass of the main loop. Values are padded with
    // spaces so a shorter value fully covers a longer earlier one.
    ui::Ui& ui = run.ui;
    SectorSession& s = run.s;
    const std::uint8_t label = ui::colour(ui, ui::kEditorLabelColour);
    const std::uint8_t value = ui::colour(ui, ui::kEditorValueColour);
    std::string path = run.request.target.path();
    // Example: a 50-character path becomes "..." followed by its last 37 characters.
    if (path.size() > kShownPath) {
        path = "..." + path.substr(path.size() - (kShownPath - 3));
    }
    ui::put_string_at(ui, kFileRow, 0, "File:", label);
    ui::put_string_at(ui, kFileRow, 6, path, value);
    ui::put_string_at(ui, kFileRow, 48, "Mode:", label);
    // View-only takes precedence over the mode. All four texts are nine characters wide, so each
    // one overwrites the last.
    const char* mode = s.view_only                   ? "View Only"
                       : s.mode == SectorMode::kHex  ? "HEX Edit "
                       : s.mode == SectorMode::kText ? "Text Edit"
                                                     : "View     ";
    ui::put_string_at(ui, kFileRow, 54, mode,
                      s.view_only ? static_cast<std::uint8_t>(value | 0x80) : value);
    // The asterisk marks unsaved changes in the buffer.
    ui::put_string_at(ui, kFileRow, 63, s.changed() ? "*" : " ", value);
    ui::put_string_at(ui, kFileRow, 66, "Case:", label);
    ui::put_string_at(ui, kFileRow, 72,
                      ui.options[loader::Option::ShowLowercase] != 0 ? "Lower" : "Upper", value);

    const formats::DiskImage& image = s.image;
    ui::put_string_at(ui, kPlaceRow, 0, "Trk:", label);
    ui::put_string_at(ui, kPlaceRow, 5, printed("%-3u", static_cast<unsigned>(s.track)), value);
    ui::put_string_at(ui, kPlaceRow, 9, "Sec:", label);
    ui::put_string_at(ui, kPlaceRow, 14, printed("%-3u", static_cast<unsigned>(s.sector)), value);
    ui::put_string_at(ui, kPlaceRow, 18, "XY Offset:", label);
    ui::put_string_at(ui, kPlaceRow, 29, printed("$%2.2X", static_cast<unsigned>(s.cursor)), value);
    // The byte under the cursor in hex and decimal, for example "$41 (65)". The trailing spaces
    // clear a longer previous value.
    const unsigned byte = s.buffer[static_cast<std::size_t>(s.cursor)];
    char ascii[24];
    std::snprintf(ascii, sizeof ascii, "$%2.2X (%i)  ", byte, static_cast<int>(byte));
    ui::put_string_at(ui, kPlaceRow, 34, "ASC:", label);
    ui::put_string_at(ui, kPlaceRow, 39, ascii, value);
    ui::put_string_at(ui, kPlaceRow, 51, "BAM:", label);
    ui::put_string_at(ui, kPlaceRow, 56,
                      formats::is_block_free(image, s.track, s.sector) != 0 ? "Free" : "Used",
                      value);
    // The error field appears only for images that carry error bytes. The block index is
    // range-checked against the error map, and $00 is shown outside it.
    if (image.error_bytes) {
        ui::put_string_at(ui, kPlaceRow, 62, "Error:", label);
        const int index = formats::block_index(image, s.track, s.sector);
        const unsigned error = index >= 0 && index < formats::kMaxErrorMap
                                   ? image.error_map[static_cast<std::size_t>(index)]
                                   : 0;
        ui::put_string_at(ui, kPlaceRow, 69, printed("$%2.2X", error), value);
    }
    // The blinking "Unreadable" notice is written at column 62, over the error field when both
    // apply.
    if (!s.readable) {
        ui::put_string_at(ui, kPlaceRow, 62, "Unreadable", static_cast<std::uint8_t>(value | 0x80));
    }
    // The plural is dropped for exactly one byte: "1 byte", but "0 bytes".
    const std::size_t clip = run.request.clipboard.bytes.size();
    char clip_text[40];
    std::snprintf(clip_text, sizeof clip_text, "%d byte%s      ", static_cast<int>(clip),
                  clip == 1 ? "" : "s");
    ui::put_string_at(ui, kClipRow, 0, "Clipboard size: ", label);
    ui::put_string_at(ui, kClipRow, 16, clip_text, value);
    // Column 40 of this row holds the blinking "Searching..." label that search writes. While a
    // pattern is in force, each redraw blanks it.
    if (run.searching) {
        ui::put_string_at(ui, kClipRow, 40, "          ", value);
    }
}

// Draws the F64 panel down column 71: the two ids, then the three record bytes of the shown block.
void draw_f64(SectorRun& run) {
    if (!run.f64) {
        return;
    }
    ui::Ui& ui = run.ui;
    const std::uint8_t label = ui::colour(ui, ui::kEditorLabelColour);
    const std::uint8_t value = ui::colour(ui, ui::kEditorValueColour);
    const SectorSession& s = run.s;
    int row = kFirstDataRow;
    ui::put_string_at(ui, row++, kF64Column, "F64 Data", label);
    ui::put_string_at(ui, row++, kF64Column, "F64-ID's:", label);
    char ids[16];
    std::snprintf(ids, sizeof ids, "$%2.2X $%2.2X", run.f64->id[0], run.f64->id[1]);
    ui::put_string_at(ui, row++, kF64Column, ids, value);
    // Records are looked up only for tracks up to 35. Past that, or for an index outside
    // kF64Sectors, the three values are blanked with spaces.
    const int index = s.track <= 35 ? formats::block_index(s.image, s.track, s.sector) : -1;
    static constexpr std::array<const char*, 3> kNames = {"F64-Byte1:", "F64-Byte2:", "F64-Byte3:"};
    for (std::size_t k = 0; k < 3; ++k) {
        ui::put_string_at(ui, row++, kF64Column, kNames[k], label);
        const std::string text =
            index >= 0 && index < kF64Sectors
                ? printed("$%2.2X", run.f64->records[static_cast<std::size_t>(index)][k])
                : "   ";
        ui::put_string_at(ui, row++, kF64Column, text, value);
    }
}

// Each of the 256 bytes is drawn twice, as a hex pair and as a character, in the same colour.
void draw_data(SectorRun& run) {
    ui::Ui& ui = run.ui;
    const SectorSession& s = run.s;
    const std::uint8_t header = ui::colour(ui, ui::kEditorHeaderColour);
    const std::uint8_t plain = ui::colour(ui, ui::kEditorDataColour);
    const std::uint8_t tagged = ui::colour(ui, ui::kEditorTagColour);
    const std::uint8_t cursor = ui::colour(ui, ui::kEditorCursorColour);
    ui::put_string_at(ui, kHeaderRow, kHexColumn, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
                      header);
    const auto& table = formats::display_table(ui.options[loader::Option::ShowLowercase] != 0);
    // With no tag, first = -1 and last = -2 make the range test false for every offset. Otherwise
    // the ends are put in order, so a tag made backwards works too.
    const int first = s.tagged() ? std::min(s.tag_start, s.tag_end) : -1;
    const int last = s.tagged() ? std::max(s.tag_start, s.tag_end) : -2;
    for (int row = 0; row < kRowBytes; ++row) {
        const int screen_row = kFirstDataRow + row;
        ui::put_string_at(ui, screen_row, 0,
                          printed("%2.2X-", static_cast<unsigned>(row * kRowBytes)), header);
        for (int col = 0; col < kRowBytes; ++col) {
            const int offset = row * kRowBytes + col;
            const std::uint8_t byte = s.buffer[static_cast<std::size_t>(offset)];
            std::uint8_t attribute = offset >= first && offset <= last ? tagged : plain;
            // The cursor colour overrides the tag colour.
            if (offset == s.cursor) {
                attribute = cursor;
            }
            ui::put_string_at(ui, screen_row, kHexColumn + 3 * col, printed("%2.2X", byte),
                              attribute);
            // Zero bytes show as a dot; other bytes go through the uppercase or lowercase display
            // table chosen by the case option.
            const char shown = byte == 0 ? '.' : static_cast<char>(table[byte]);
            ui::put_string_at(ui, screen_row, kCharColumn + col, std::string(1, shown), attribute);
        }
    }
}

// The text cursor is placed last, after all drawing, so it rests on the cell being edited.
void draw_screen(SectorRun& run) {
    draw_editor_title(run.ui, "Disk Hex Edit");
    draw_status(run);
    draw_data(run);
    draw_f64(run);
    const SectorSession& s = run.s;
    if (s.mode != SectorMode::kView) {
        // Example: cursor 0x23 in hex mode on the low nibble gives row 5+2 = 7 and column 4+3*3+1
        // = 14; in text mode the column is 53+3 = 56.
        const int row = kFirstDataRow + s.cursor / kRowBytes;
        const int column = s.cursor % kRowBytes;
        const int col = s.mode == SectorMode::kText
                            ? kCharColumn + column
                            : kHexColumn + 3 * column + (s.low_nibble ? 1 : 0);
        ui::set_text_cursor_position(run.ui, col, row);
        ui::show_cursor(run.ui);
    } else {
        ui::hide_cursor(run.ui);
    }
}

// Declared here and defined after the command table, which it reads.
void build_menus(ui::MenuTable& t);

// ---- Saving and changing sector ---------------------------------------------

bool write_shown_sector(SectorRun& run) {
    // A failed save shows the write-failed message with the path and leaves written unchanged.
    EditorTarget& target = run.request.target;
    if (save_sector(run.s, target) != 0) {
        ui::file_message_box(run.ui, write_failed_text(), target.path());
        return false;
    }
    run.written = true;
    // The sector may have held BAM bytes.
    formats::read_bam(target.io(), image_of(run), run.request.options);
    return true;
}

// The save question before another sector is shown: true when the editor
// may move on (saved, or the edits dropped).
bool settle(SectorRun& run) {
    // There is nothing to ask when the buffer is unchanged or the image is view only.
    if (!run.s.changed() || run.s.view_only) {
        return true;
    }
    // Yes moves on only if the write worked, and No drops the edits. Cancel, or any other answer,
    // keeps the editor on this sector.
    const std::uint16_t answer =
        ask_titled(run.ui, " Save Changes ", "Save changes made to this sector?",
                   ui::ButtonSet::YesNoCancel, 0);
    if (answer == 'Y') {
        return write_shown_sector(run);
    }
    return answer == 'N';
}

// reload_current and previous_from_stack pop s.stack before calling this, because each load adds
// the shown sector to the stack.
void show(SectorRun& run, formats::BlockPos pos) {
    load_sector(run.s, pos.track, pos.sector);
}

// Every move to another sector goes through settle first; when settle refuses, the current sector
// stays shown.
void change_to(SectorRun& run, formats::BlockPos pos) {
    if (settle(run)) {
        show(run, pos);
    }
}

// Reads the shown sector again after another tool wrote to the image. The pop keeps the stack from
// holding this sector twice.
void reload_current(SectorRun& run) {
    run.s.stack.pop_back();
    show(run, formats::BlockPos{static_cast<std::uint8_t>(run.s.track),
                                static_cast<std::uint8_t>(run.s.sector)});
}

// The dialog starts at the current position. After a bad sector it reopens with the typed values
// kept.
void go_to(SectorRun& run) {
    ui::Ui& ui = run.ui;
    const formats::DiskImage& image = image_of(run);
    std::uint16_t track = static_cast<std::uint16_t>(run.s.track);
    std::uint16_t sector = static_cast<std::uint16_t>(run.s.sector);
    for (;;) {
        const int h = ui::open_window_centred(ui, " Goto Track/Sector ", 30, 7, ui::kKindInfo);
        if (h == 0) {
            return;
        }
        ui::DialogBuilder b(ui, h);
        b.text(4, 1, "track:");
        // The track is limited to 1..tracks and the sector to 0..largest_sector over all tracks;
        // the count for the chosen track is checked after OK.
        b.number(12, 1, track, 1, image.tracks, 4);
        b.text(3, 2, "sector:");
        b.number(12, 2, sector, 0, largest_sector(image), 4);
        const std::uint16_t answer = ui::ask_ok_cancel(ui, h, 0);
        ui::close_window(ui, h);
        if (answer != 'O' && answer != pk::kKeyEnter) {
            return;
        }
        // Example: on a track of 17 sectors, sector 17 shows "The valid range is 0-16." and the
        // dialog opens again.
        const int count = image.sectors_per_track[track];
        if (sector >= count) {
            char range[40];
            std::snprintf(range, sizeof range, "The valid range is 0-%d.", count - 1);
            say(ui, "The sector value is out of range.", range);
            continue;
        }
        // Choosing the shown sector again closes the dialog with no save question.
        if (track != run.s.track || sector != run.s.sector) {
            change_to(run, formats::BlockPos{static_cast<std::uint8_t>(track),
                                             static_cast<std::uint8_t>(sector)});
        }
        return;
    }
}

// Bytes 0 and 1 of a sector hold the next track and sector of its chain. check_link decides
// whether they end the chain, are illegal, or may be followed.
void follow_link(SectorRun& run) {
    const int t = run.s.buffer[0];
    const int s = run.s.buffer[1];
    switch (check_link(image_of(run), t, s)) {
        case LinkCheck::kEnd:
            say(run.ui, "You are already at the end of the sector chain.");
            return;
        case LinkCheck::kIllegal: {
            char text[64];
            std::snprintf(text, sizeof text, "This chain contains an illegal t/s link (%d/%d).", t,
                          s);
            say(run.ui, text, "TRACE has been stopped.");
            return;
        }
        case LinkCheck::kValid:
            change_to(
                run, formats::BlockPos{static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)});
            return;
    }
}

void previous_from_stack(SectorRun& run) {
    // The top of the stack is the shown sector, so at least two entries are needed to step back.
    if (run.s.stack.size() < 2) {
        say(run.ui, "There are no more previous sectors stored on the stack.");
        return;
    }
    if (!settle(run)) {
        return;
    }
    // Pops the shown sector, reads the one below it and pops that too, since show adds it back on
    // top.
    run.s.stack.pop_back();
    const formats::BlockPos pos = run.s.stack.back();
    run.s.stack.pop_back();
    show(run, pos);
}

// Follows the chain from the shown sector to its end after a yes, with Esc able to stop it. The
// count is reported however the trace ends, after any illegal-link or loop message.
void trace(SectorRun& run) {
    ui::Ui& ui = run.ui;
    if (ask_titled(ui, " Trace Sector Chain ", "Trace the chain to last sector?",
                   ui::ButtonSet::YesNo, 0) != 'Y') {
        return;
    }
    if (!settle(run)) {
        return;
    }
    const TraceResult result = trace_chain(run.s, [&ui]() { return poll_escape(ui); });
    if (result.end == TraceEnd::kIllegal) {
        char text[64];
        std::snprintf(text, sizeof text, "This chain contains an illegal t/s link (%d/%d).",
                      result.illegal.track, result.illegal.sector);
        say(ui, text, "TRACE has been stopped.");
    } else if (result.end == TraceEnd::kLoop) {
        say(ui, "The sector chain contains an infinite loop.", "TRACE has been stopped!");
    }
    char count[64];
    std::snprintf(count, sizeof count, "The chain sector count length is %d.", result.count);
    say(ui, count);
}

// ---- Search -------------------------------------------------------------------

bool ask_pattern(SectorRun& run, DiskPatternKind kind) {
    // The last ASCII and hex patterns are kept apart in the request's memory, so each dialog opens
    // with its own earlier text.
    ui::Ui& ui = run.ui;
    SectorEditorMemory& memory = run.request.memory;
    std::string& text = kind == DiskPatternKind::kAscii ? memory.ascii_pattern : memory.hex_pattern;
    for (;;) {
        const bool ascii = kind == DiskPatternKind::kAscii;
        const int h = ui::open_window_centred(ui, " Search ", 74, ascii ? 8 : 7, ui::kKindInfo);
        if (h == 0) {
            return false;
        }
        ui::DialogBuilder b(ui, h);
        b.text(1, 0, ascii ? "Enter ASCII search string..." : "Enter HEX search string...");
        std::string edited = text;
        b.field(1, 2, 70, edited, static_cast<int>(kMaxDiskPatternText) + 1);
        if (ascii) {
            b.check(1, 3, "Case sensitive search", run.ascii_case_sensitive);
        }
        const std::uint16_t answer = ui::ask_ok_cancel(ui, h, 0);
        ui::close_window(ui, h);
        if (answer != 'O' && answer != pk::kKeyEnter) {
            return false;
        }
        // The text is stored before parsing, so a rejected pattern reopens with the same text for
        // correction.
        text = edited;
        b.commit();
        const DiskPatternError error =
            parse_disk_pattern(kind, text, run.ascii_case_sensitive, run.pattern);
        // An empty pattern ends like a cancel; each parse error shows its message and loops.
        if (error == DiskPatternError::kEmpty) {
            return false;
        }
        if (error == DiskPatternError::kIllegal) {
            say(ui, "Input HEX search string contains illegal characters!");
            continue;
        }
        if (error == DiskPatternError::kOddDigits) {
            say(ui, "Search string must contain", "HEX characters in groups of two!");
            continue;
        }
        // The parsed bytes are already in run.pattern; pattern_kind records which kind they are,
        // for the next continued search.
        run.pattern_kind = kind;
        return true;
    }
}

// Plain F5 or F6 continue a running search of the same kind. An Alt variant, a first search or a
// change of kind asks for a new pattern and starts over from an empty DiskSearchPosition.
void search(SectorRun& run, DiskPatternKind kind, bool fresh) {
    ui::Ui& ui = run.ui;
    if (!settle(run)) {
        return;
    }
    // searching is cleared before asking, so a cancelled dialog leaves no pattern in force.
    if (fresh || !run.searching || run.pattern_kind != kind) {
        run.searching = false;
        if (!ask_pattern(run, kind)) {
            return;
        }
        run.search_from = DiskSearchPosition{};
        run.searching = true;
    }
    ui::put_string_at(ui, kClipRow, 40, "Searching...",
                      static_cast<std::uint8_t>(ui::colour(ui, ui::kEditorValueColour) | 0x80));
    const DiskSearchResult result =
        search_disk(run.request.target.io(), image_of(run), run.pattern, run.search_from,
                    [&ui]() { return poll_escape(ui); });
    if (result.end == DiskSearchEnd::kCancelled) {
        say(ui, "Search cancelled!");
        // A cancel resets the position so the next search starts over. A miss only clears
        // searching, which also forces a new prompt next time.
        run.search_from = DiskSearchPosition{};
        run.searching = false;
        return;
    }
    if (result.end == DiskSearchEnd::kNotFound) {
        say(ui, "No match found for search string.");
        run.searching = false;
        return;
    }
    info(ui, "Search string found!");
    // The hit's sector is shown with no save question, because settle already ran at the start.
    // Example: a 3-byte pattern at offset 10 is tagged from 10 to 12, with the cursor on 10.
    show(run, formats::BlockPos{static_cast<std::uint8_t>(result.at.track),
                                static_cast<std::uint8_t>(result.at.sector)});
    run.s.tag_start = result.at.offset;
    run.s.tag_end = result.at.offset + static_cast<int>(run.pattern.bytes.size()) - 1;
    run.s.tagging = false;
    run.s.cursor = result.at.offset;
    run.search_from = result.at;
    // The next search resumes one byte past this hit, so the same match is not returned again.
    run.search_from.offset = result.at.offset + 1;
}

// ---- Clipboard, zero, undo ----------------------------------------------------

void paste(SectorRun& run) {
    // Nothing happens for a view-only image or an empty clipboard. Clipboards in text or directory
    // format are pasted only after a yes.
    ui::Ui& ui = run.ui;
    const Clipboard& clipboard = run.request.clipboard;
    if (run.s.view_only || clipboard.empty()) {
        return;
    }
    // Example: 40 bytes with the cursor at 230 exceed the 26 bytes left in a 256-byte sector, so
    // the truncation warning appears.
    const bool too_long = static_cast<int>(clipboard.bytes.size()) >
                          static_cast<int>(formats::kSectorSize) - run.s.cursor;
    if (too_long) {
        say(ui, "The pasted area exceeds the end of the sector.",
            "The paste area will be truncated");
    }
    if (clipboard.format != kClipboardBytes) {
        const char* kind = clipboard.format == kClipboardText ? "TEXT" : "DIR";
        char text[64];
        std::snprintf(text, sizeof text, "Clipboard data is in %s format.", kind);
        const int h = ui::open_window_centred(ui, " Paste Other ", 44, 7, ui::kKindInfo);
        if (h == 0) {
            return;
        }
        ui::print_text(ui, h, centred_text(text) + "\nContinue with paste");
        const std::uint16_t answer = ui::ask_yes_no(ui, h, 0);
        ui::close_window(ui, h);
        if (answer != 'Y') {
            return;
        }
    }
    bool truncated = false;
    paste_clipboard(run.s, clipboard, truncated);
    info(ui, "Area pasted");
}

void zero(SectorRun& run) {
    if (run.s.view_only) {
        return;
    }
    // The question names the tagged area when there is one, otherwise the whole sector.
    const char* what = run.s.tagged() ? "Area" : "Sector";
    const char* lower = run.s.tagged() ? "area" : "sector";
    char title[32];
    std::snprintf(title, sizeof title, " Zero %s ", what);
    char text[64];
    std::snprintf(text, sizeof text, "Clear %s by filling with zero's?", lower);
    if (ask_titled(run.ui, title, text, ui::ButtonSet::YesNo, 0) == 'Y') {
        zero_sector(run.s);
    }
}

void undo(SectorRun& run) {
    // undo holds the buffer as it was when an edit mode was last entered from viewing, as set in
    // enter_mode.
    if (run.s.buffer == run.s.undo) {
        say(run.ui, "There have been no changes to UNDO from.");
        return;
    }
    if (ask_titled(run.ui, " Undo Changes ", "Undo changes (from last edit)?", ui::ButtonSet::YesNo,
                   0) == 'Y') {
        run.s.buffer = run.s.undo;
    }
}

// An explicit save. A view-only image ignores it, an unchanged buffer gets a message, and only Yes
// writes.
void save_key(SectorRun& run) {
    if (run.s.view_only) {
        return;
    }
    if (!run.s.changed()) {
        say(run.ui, "There is nothing to save.", "No changes have yet been made.");
        return;
    }
    if (ask_titled(run.ui, " Save Changes ", "Save changes made to this sector?",
                   ui::ButtonSet::YesNoCancel, 0) == 'Y') {
        write_shown_sector(run);
    }
}

// Toggles the shown block's BAM bit and writes it at once, after settle has resolved any pending
// edits. If the BAM write fails, the target's changes are dropped and the bit is toggled back. If
// the save fails, only the bit is toggled back.
void flip_allocation(SectorRun& run) {
    if (run.s.view_only || !settle(run)) {
        return;
    }
    EditorTarget& target = run.request.target;
    formats::DiskImage& image = image_of(run);
    const formats::ToggleResult r =
        formats::toggle_block(image, run.request.options, run.s.track, run.s.sector);
    if (r == formats::ToggleResult::kOutsideGeometry) {
        return;
    }
    if (formats::write_bam(target.io(), image, run.request.options) != 0) {
        target.abandon_changes();
        formats::toggle_block(image, run.request.options, run.s.track, run.s.sector);
        ui::file_message_box(run.ui, write_failed_text(), target.path());
        return;
    }
    if (target.save_changes() != 0) {
        formats::toggle_block(image, run.request.options, run.s.track, run.s.sector);
        ui::file_message_box(run.ui, write_failed_text(), target.path());
        return;
    }
    run.written = true;
    // The reload shows the sector as written, which matters when the shown sector itself holds BAM
    // bytes.
    reload_current(run);
    ui::info_box(run.ui, centred_text("Sector allocation changed."), kInfoDuration);
}

// Opens the BAM or error editor on the shown block after settle. refused_kind_text answers a
// non-empty message for image types the chosen editor turns down.
void other_editor(SectorRun& run, bool bam) {
    if (!settle(run)) {
        return;
    }
    EditorTarget& target = run.request.target;
    // D80 and D82 images open here but in neither of the grid editors.
    const std::string refused =
        refused_kind_text(bam ? TargetKind::kBamEditor : TargetKind::kErrorEditor,
                          image_of(run).type, image_of(run).header_size);
    if (!refused.empty()) {
        ui::attention_box(run.ui, refused);
        return;
    }
    if (bam) {
        formats::SectorBuffer buffer;
        // The BAM is read into the image before the BAM editor starts; the local buffer is not
        // used after this call.
        read_target_bam(target, buffer, run.request.options, run.request.prompter);
        BamEditorRequest request{target, run.request.options, run.request.prompter};
        request.start_track = run.s.track;
        request.start_sector = run.s.sector;
        if (bam_editor(run.ui, request) != 0) {
            run.written = true;
        }
    } else if (error_editor(run.ui, target, run.s.track, run.s.sector) != 0) {
        run.written = true;
    }
    // The key bar is defined again after the other editor has run. The BAM is reread and the
    // sector reloaded so both show what that editor wrote.
    if (run.bar != nullptr) {
        run.bar->redefine();
    }
    formats::read_bam(target.io(), image_of(run), run.request.options);
    reload_current(run);
}

// Analysis pages of the F64 report.
void analyse(SectorRun& run) {
    // Works only when F64 data was read. It lists the lines from f64_mismatch_lines a page at a
    // time in a full-screen window under a column heading.
    if (!run.f64) {
        return;
    }
    ui::Ui& ui = run.ui;
    const std::vector<std::string> lines =
        f64_mismatch_lines(run.request.target.io(), image_of(run), *run.f64);
    const int cols = ui::screen(ui).cols();
    const int rows = ui::screen(ui).rows();
    const int h = ui::open_window_at(ui, "", 0, 0, cols, rows, ui::kKindPlain);
    if (h == 0) {
        return;
    }
    // A page holds rows - 6 lines, at least one; for example, 25 rows give 19 lines. After each
    // full page a prompt waits: Esc closes the window, any other key redraws the heading for the
    // next page.
    const int page = std::max(1, rows - 6);
    auto heading = [&]() {
        ui::clear_window(ui, h);
        ui::print_at(ui, h, 0, 0, "Trk/Sec");
        ui::print_at(ui, h, 9, 0, "Checksum");
        ui::print_at(ui, h, 19, 0, "Data ID");
        ui::print_at(ui, h, 28, 0, "1'st Byte");
    };
    heading();
    int shown = 0;
    const int bottom = ui::window_of(ui, h)->area.height() - 1;
    for (const std::string& line : lines) {
        if (shown == page) {
            ui::print_at(ui, h, 0, bottom,
                         std::string(1, formats::kMarkup) + "C" + formats::kMarkup +
                             "BPress ESC to cancel or any other key to continue" +
                             formats::kMarkup + "B" + formats::kMarkup + "L");
            if (ui::read_key(ui) == pk::kKeyEsc) {
                ui::close_window(ui, h);
                return;
            }
            heading();
            shown = 0;
        }
        ui::print_at(ui, h, 0, 1 + shown, line);
        ++shown;
    }
    ui::print_at(ui, h, 0, bottom,
                 std::string(1, formats::kMarkup) + "C" + formats::kMarkup +
                     "BAnalysis done. Press any key to exit" + formats::kMarkup + "B" +
                     formats::kMarkup + "L");
    ui::read_key(ui);
    ui::close_window(ui, h);
}

// ---- Keys ---------------------------------------------------------------------

void enter_mode(SectorRun& run, SectorMode mode) {
    // Entering an edit mode from viewing snapshots the buffer for undo. Switching between hex and
    // text keeps the earlier snapshot.
    if (run.s.view_only) {
        return;
    }
    if (run.s.mode == SectorMode::kView) {
        run.s.undo = run.s.buffer;
    }
    run.s.mode = mode;
    run.s.low_nibble = false;
}

// In hex mode, a single left or right step moves by nibble. Right goes from the high nibble to the
// low one, then to the next byte's high nibble; left does the reverse. Any other move lands on a
// high nibble.
void arrow(SectorRun& run, int columns, int rows) {
    SectorSession& s = run.s;
    if (s.mode == SectorMode::kHex && rows == 0 && (columns == 1 || columns == -1)) {
        if (columns == 1) {
            if (!s.low_nibble) {
                s.low_nibble = true;
                return;
            }
            s.low_nibble = false;
            move_cursor(s, 1, 0);
            return;
        }
        if (s.low_nibble) {
            s.low_nibble = false;
            return;
        }
        move_cursor(s, -1, 0);
        s.low_nibble = true;
        return;
    }
    s.low_nibble = false;
    move_cursor(s, columns, rows);
}

// What a handler tells the main loop: keep running, or leave the editor.
enum class Outcome { kStay, kLeave };

using Handler = Outcome (*)(SectorRun&, std::uint16_t key);

formats::BlockPos here_of(const SectorRun& run) {
    return formats::BlockPos{static_cast<std::uint8_t>(run.s.track),
                             static_cast<std::uint8_t>(run.s.sector)};
}

// Adapts a plain action to the handler signature; the key is ignored.
template <void (*Action)(SectorRun&)>
Outcome run_action(SectorRun& run, std::uint16_t) {
    Action(run);
    return Outcome::kStay;
}

Outcome text_mode(SectorRun& run, std::uint16_t) {
    enter_mode(run, SectorMode::kText);
    return Outcome::kStay;
}

Outcome hex_mode(SectorRun& run, std::uint16_t) {
    enter_mode(run, SectorMode::kHex);
    return Outcome::kStay;
}

// Esc and Alt-X end an edit mode first; F10 leaves at once.
Outcome leave(SectorRun& run, std::uint16_t key) {
    SectorSession& s = run.s;
    // The first Esc or Alt-X only returns to viewing. A second one, or F10, asks settle and leaves
    // only if it allows.
    if (s.mode != SectorMode::kView && key != pk::kKeyF10) {
        s.mode = SectorMode::kView;
        s.low_nibble = false;
        return Outcome::kStay;
    }
    s.mode = SectorMode::kView;
    return settle(run) ? Outcome::kLeave : Outcome::kStay;
}

Outcome find(SectorRun& run, std::uint16_t key) {
    // Only F6 and Alt-F6 mean hex, and only Alt-F5 and Alt-F6 force a new pattern. Any other key,
    // such as F5 or Alt-F, means a continued ASCII search.
    const bool hex = key == pk::kKeyF6 || key == pk::kKeyAltF6;
    const bool fresh = key == pk::kKeyAltF5 || key == pk::kKeyAltF6;
    search(run, hex ? DiskPatternKind::kHex : DiskPatternKind::kAscii, fresh);
    return Outcome::kStay;
}

Outcome copy(SectorRun& run, std::uint16_t) {
    copy_to_clipboard(run.s, run.request.clipboard);
    info(run.ui, "Block copied");
    return Outcome::kStay;
}

Outcome bam_edit(SectorRun& run, std::uint16_t) {
    other_editor(run, true);
    return Outcome::kStay;
}

Outcome error_edit(SectorRun& run, std::uint16_t) {
    other_editor(run, false);
    return Outcome::kStay;
}

// After a yes, reads the sector again and drops edits without a save question.
Outcome reload(SectorRun& run, std::uint16_t) {
    if (ask_titled(run.ui, " Reload Sector ", "Reload sector (abandon all changes)?",
                   ui::ButtonSet::YesNo, 0) == 'Y') {
        show(run, here_of(run));
    }
    return Outcome::kStay;
}

// Three presses cycle through the states: start a tag at the cursor with tagging on, then fix its
// ends, then clear it.
Outcome tag(SectorRun& run, std::uint16_t) {
    SectorSession& s = run.s;
    if (!s.tagged()) {
        s.tag_start = s.cursor;
        s.tag_end = s.cursor;
        s.tagging = true;
    } else if (s.tagging) {
        s.tagging = false;
    } else {
        s.tag_start = -1;
        s.tag_end = -1;
    }
    return Outcome::kStay;
}

Outcome clear_clip(SectorRun& run, std::uint16_t) {
    clear_clipboard(run.ui, run.request.clipboard);
    return Outcome::kStay;
}

Outcome toggle_case(SectorRun& run, std::uint16_t) {
    // Flips the shared case option, which draw_status and draw_data read on the next redraw.
    std::uint8_t& lowercase = run.ui.options[loader::Option::ShowLowercase];
    lowercase = lowercase != 0 ? 0 : 1;
    return Outcome::kStay;
}

Outcome help(SectorRun& run, std::uint16_t) {
    ui::open_help(run.ui);
    return Outcome::kStay;
}

// Neighbouring positions come from the image-geometry helpers; each move goes through settle.
Outcome next_sector(SectorRun& run, std::uint16_t) {
    change_to(run, next_sector_position(image_of(run), here_of(run)));
    return Outcome::kStay;
}

Outcome previous_sector(SectorRun& run, std::uint16_t) {
    change_to(run, previous_sector_position(image_of(run), here_of(run)));
    return Outcome::kStay;
}

Outcome next_track(SectorRun& run, std::uint16_t) {
    change_to(run, next_track_position(image_of(run), here_of(run), 1));
    return Outcome::kStay;
}

Outcome previous_track(SectorRun& run, std::uint16_t) {
    change_to(run, next_track_position(image_of(run), here_of(run), -1));
    return Outcome::kStay;
}

// Menu numbers start at 1, in the order of kMenus.
enum SectorMenu : int { kFileMenu = 1, kEditMenu, kSectorMenu, kFindMenu, kMiscMenu };

// Every command and menu uses page 0 of the sector editor's help topic.
constexpr ui::HelpPlace kHelp = {kSectorHelpTopic, 0};

constexpr std::array<ui::MenuTitle, 5> kMenus = {{
    {"File", kHelp},
    {"Edit", kHelp},
    {"Sector", kHelp},
    {"Find", kHelp},
    {"Misc", kHelp},
}};

// The editing cells are off the bar while viewing; their handlers refuse
// what a viewed image may not do.
constexpr std::array<ui::CommandEntry<Handler>, 34> kCommands = {{
    {.command = pk::kKeyF4,
     .keys = {pk::kKeyAltS},
     .fkey = {ui::kSetPlain, 4, "F4", "Save.."},
     .menu = ui::item(kFileMenu, "^Save sector", "F4"),
     .help = kHelp,
     .edits = true,
     .handler = run_action<save_key>},
    {.command = pk::kKeyF10,
     .keys = {pk::kKeyEsc, pk::kKeyAltX},
     .fkey = {ui::kSetPlain, 10, "F10", "Exit"},
     .menu = ui::item(kFileMenu, "e^Xit", "F10"),
     .help = kHelp,
     .handler = leave},
    {.command = pk::kKeyF2,
     .keys = {pk::kKeyAltA},
     .fkey = {ui::kSetPlain, 2, "F2", "Alpha Edit"},
     .menu = ui::item(kEditMenu, "^ASCII edit", "F2"),
     .help = kHelp,
     .edits = true,
     .handler = text_mode},
    {.command = pk::kKeyF3,
     .keys = {pk::kKeyAltH},
     .fkey = {ui::kSetPlain, 3, "F3", "HEX Edit"},
     .menu = ui::item(kEditMenu, "^HEX edit", "F3"),
     .help = kHelp,
     .edits = true,
     .handler = hex_mode},
    {.command = pk::kKeyAltT,
     .fkey = {ui::kSetAlt, 8, "T", "Tag On/Off"},
     .menu = ui::item(kEditMenu, "^Tag on/off", "Alt-T"),
     .help = kHelp,
     .handler = tag},
    {.command = pk::kKeyAltB,
     .fkey = {ui::kSetAlt, 2, "B", "BAM Edit"},
     .menu = ui::item(kEditMenu, "^BAM editor", "Alt-B"),
     .help = kHelp,
     .handler = bam_edit},
    {.command = pk::kKeyAltE,
     .fkey = {ui::kSetAlt, 3, "E", "ErrorEdit"},
     .menu = ui::item(kEditMenu, "^Error editor", "Alt-E"),
     .help = kHelp,
     .handler = error_edit},
    {.command = pk::kKeyAltR,
     .fkey = {ui::kSetAlt, 10, "R", "Reload"},
     .menu = ui::item(kEditMenu, "^Reload sector", "Alt-R"),
     .help = kHelp,
     .handler = reload},
    {.command = pk::kKeyAlt0,
     .menu = ui::item(kEditMenu, "^Zero sector", "Alt-0"),
     .help = kHelp,
     .handler = run_action<zero>},
    {.command = pk::kKeyF11,
     .fkey = {ui::kSetPlain, 11, "F11", "Copy"},
     .menu = ui::item(kEditMenu, "^Copy to clipboard", "F11"),
     .help = kHelp,
     .handler = copy},
    {.command = pk::kKeyF12,
     .fkey = {ui::kSetPlain, 12, "F12", "Paste"},
     .menu = ui::item(kEditMenu, "^Paste from clipbrd", "F12"),
     .help = kHelp,
     .edits = true,
     .handler = run_action<paste>},
    {.command = pk::kKeyAltZ,
     .fkey = {ui::kSetAlt, 9, "Z", "ClearClip"},
     .menu = ui::item(kEditMenu, "c^Lear clipboard", "Alt-Z"),
     .help = kHelp,
     .handler = clear_clip},
    {.command = pk::kKeyAltU,
     .menu = ui::item(kEditMenu, "^Undo", "Alt-U"),
     .help = kHelp,
     .handler = run_action<undo>},
    {.command = pk::kKeyF9,
     .keys = {pk::kKeyAltG},
     .fkey = {ui::kSetPlain, 9, "F9", "Goto.."},
     .menu = ui::item(kSectorMenu, "^Go to sector", "F9"),
     .help = kHelp,
     .handler = run_action<go_to>},
    {.command = pk::kKeyGreyPlus,
     .keys = {pk::kKeyPgDn, pk::kKeyCtrlPgDn, pk::kKeyAltPgDn},
     .menu = ui::item(kSectorMenu, "increment ^Sector", "Keypad +"),
     .help = kHelp,
     .handler = next_sector},
    {.command = pk::kKeyGreyMinus,
     .keys = {pk::kKeyPgUp, pk::kKeyCtrlPgUp, pk::kKeyAltPgUp},
     .menu = ui::item(kSectorMenu, "^Decrement sector", "Keypad -"),
     .help = kHelp,
     .handler = previous_sector},
    {.command = pk::kKeyAltGreyPlus,
     .keys = {pk::kKeyCtrlGreyPlus},
     .menu = ui::item(kSectorMenu, "increment ^Track", "Alt Kpd +"),
     .help = kHelp,
     .handler = next_track},
    {.command = pk::kKeyAltGreyMinus,
     .keys = {pk::kKeyCtrlGreyMinus},
     .menu = ui::item(kSectorMenu, "d^Ecrement track", "Alt Kpd -"),
     .help = kHelp,
     .handler = previous_track},
    {.command = pk::kKeyF7,
     .keys = {pk::kKeyAltN},
     .fkey = {ui::kSetPlain, 7, "F7", "NextSector"},
     .menu = ui::item(kSectorMenu, "^Forward chain link", "F7"),
     .help = kHelp,
     .handler = run_action<follow_link>},
    {.command = pk::kKeyF8,
     .keys = {pk::kKeyAltP},
     .fkey = {ui::kSetPlain, 8, "F8", "PrevSector"},
     .menu = ui::item(kSectorMenu, "^Previous sector", "F8"),
     .help = kHelp,
     .handler = run_action<previous_from_stack>},
    {.command = pk::kKeyAltF7,
     .fkey = {ui::kSetAlt, 7, "F7", "TraceChain"},
     .menu = ui::item(kSectorMenu, "t^Race chain", "Alt-F7"),
     .help = kHelp,
     .handler = run_action<trace>},
    {.command = pk::kKeyAltF1,
     .fkey = {ui::kSetAlt, 1, "F1", "FlipAlloc"},
     .menu = ui::item(kSectorMenu, "toggle ^BAM alloc", "Alt-F1"),
     .help = kHelp,
     .edits = true,
     .handler = run_action<flip_allocation>},
    {.command = pk::kKeyF5,
     .keys = {pk::kKeyAltF},
     .fkey = {ui::kSetPlain, 5, "F5", "Find Alpha"},
     .menu = ui::item(kFindMenu, "find ^ASCII", "F5"),
     .help = kHelp,
     .handler = find},
    {.command = pk::kKeyAltF5,
     .fkey = {ui::kSetAlt, 5, "F5", "FindNewAlp"},
     .menu = ui::item(kFindMenu, "f^Ind ASCII new", "Alt-F5"),
     .help = kHelp,
     .handler = find},
    {.command = pk::kKeyF6,
     .fkey = {ui::kSetPlain, 6, "F6", "Find HEX"},
     .menu = ui::item(kFindMenu, "find ^HEX", "F6"),
     .help = kHelp,
     .handler = find},
    {.command = pk::kKeyAltF6,
     .fkey = {ui::kSetAlt, 6, "F6", "FindNewHex"},
     .menu = ui::item(kFindMenu, "fi^Nd HEX new", "Alt-F6"),
     .help = kHelp,
     .handler = find},
    {.command = kCodeToggleCase,
     .menu = ui::item(kMiscMenu, "^Toggle case"),
     .help = kHelp,
     .handler = toggle_case},
    {.command = pk::kKeyF1,
     .fkey = {ui::kSetPlain, 1, "F1", "Help"},
     .menu = ui::item(kMiscMenu, "^Help", "F1"),
     .help = kHelp,
     .handler = help},
    // On the bar or keys only.
    {.command = pk::kKeyAltV,
     .fkey = {ui::kSetAlt, 4, "V", "PasteClip"},
     .help = kHelp,
     .edits = true,
     .handler = run_action<paste>},
    {.command = pk::kKeyAltC,
     .fkey = {ui::kSetAlt, 11, "C", "Copy2Clip"},
     .help = kHelp,
     .handler = copy},
    {.command = pk::kKeyAltF8, .help = kHelp, .handler = run_action<analyse>},
}};

// One view of the table, used by the key bar, the menus, key lookup and the summary.
constexpr std::span<const ui::CommandEntry<Handler>> kTable = kCommands;

// The menus are rebuilt from the table each time a menu is requested.
void build_menus(ui::MenuTable& t) {
    ui::clear_menus(t);
    ui::build_command_menus(t, std::span<const ui::MenuTitle>(kMenus), kTable);
}

// Keys that move the cursor, or go to the first or last sector.
bool movement_key(SectorRun& run, std::uint16_t key) {
    SectorSession& s = run.s;
    const formats::DiskImage& image = image_of(run);
    const formats::BlockPos here = here_of(run);
    switch (key) {
        case pk::kKeyCtrlHome:
        case pk::kKeyAltHome:
            // Ctrl or Alt with Home goes to track 1 sector 0, or only to its first byte when
            // already there. End does the same for the sector that previous_sector_position gives
            // before 1/0.
            if (s.track == 1 && s.sector == 0) {
                s.cursor = 0;
            } else {
                change_to(run, formats::BlockPos{1, 0});
            }
            return true;
        case pk::kKeyCtrlEnd:
        case pk::kKeyAltEnd: {
            const formats::BlockPos last = previous_sector_position(image, formats::BlockPos{1, 0});
            if (here == last) {
                s.cursor = 255;
            } else {
                change_to(run, last);
            }
            return true;
        }
        case pk::kKeyHome:
            s.cursor = 0;
            s.low_nibble = false;
            return true;
        case pk::kKeyEnd:
            s.cursor = 255;
            s.low_nibble = false;
            return true;
        case pk::kKeyLeft:
            arrow(run, -1, 0);
            return true;
        case pk::kKeyRight:
            arrow(run, 1, 0);
            return true;
        case pk::kKeyUp:
            arrow(run, 0, -1);
            return true;
        case pk::kKeyDown:
            arrow(run, 0, 1);
            return true;
        case pk::kKeyCtrlLeft:
        case pk::kKeyAltLeft:
            arrow(run, -4, 0);
            return true;
        case pk::kKeyCtrlRight:
        case pk::kKeyAltRight:
            arrow(run, 4, 0);
            return true;
        case pk::kKeyCtrlUp:
        case pk::kKeyAltUp:
            arrow(run, 0, -4);
            return true;
        case pk::kKeyCtrlDown:
        case pk::kKeyAltDown:
            arrow(run, 0, 4);
            return true;
        // Tab swaps between hex and text editing; while viewing it steps four bytes.
        case pk::kKeyTab:
            if (s.mode == SectorMode::kHex) {
                s.mode = SectorMode::kText;
            } else if (s.mode == SectorMode::kText) {
                s.mode = SectorMode::kHex;
                s.low_nibble = false;
            } else {
                arrow(run, 4, 0);
            }
            return true;
        // Backspace steps back one byte and, in an edit mode, zeroes the byte it lands on.
        case pk::kKeyBackspace:
            move_cursor(s, -1, 0);
            s.low_nibble = false;
            if (s.mode != SectorMode::kView) {
                s.buffer[static_cast<std::size_t>(s.cursor)] = 0;
            }
            return true;
        default:
            break;
    }
    // Space moves right only while viewing; in an edit mode type_key has already taken it.
    if (key == pk::kKeySpace && s.mode == SectorMode::kView) {
        move_cursor(s, 1, 0);
        return true;
    }
    return false;
}

// Order matters. In an edit mode type_key sees the key first, so a typed key that is also a
// command edits the buffer. Movement keys come next, then the command table, and last menu or
// mouse events, whose chosen command is handled as if it were typed.
Outcome handle_key(SectorRun& run, std::uint16_t key) {
    if (run.s.mode != SectorMode::kView && type_key(run.s, key)) {
        return Outcome::kStay;
    }
    if (movement_key(run, key)) {
        return Outcome::kStay;
    }
    if (const auto* entry = ui::find_command(kTable, key); entry != nullptr) {
        return entry->handler(run, key);
    }
    if (key == pk::kEventMenuRequest || key == pk::kEventMouse) {
        if (const std::uint16_t chosen = chosen_command(run.ui, key, build_menus); chosen != 0) {
            return handle_key(run, chosen);
        }
    }
    return Outcome::kStay;
}

}  // namespace

// Summarises the command table and menus under the editor's name.
ui::CommandTableSummary sector_editor_commands() {
    return ui::summarize_commands("sector editor", kTable, std::span<const ui::MenuTitle>(kMenus));
}

// Returns 1 when anything was written to the image during the run, else 0.
int sector_editor(ui::Ui& ui, SectorEditorRequest& request) {
    EditorTarget& target = request.target;
    formats::DiskImage& image = target.image();
    ui.help.topic = kSectorHelpTopic;
    ui.help.page = 0;
    const formats::BlockPos start =
        sector_start_position(image, request.start_track, request.start_sector);
    // The view-only flag set here stops edit modes and saves, and the key bar receives it too.
    SectorRun run{ui, request, SectorSession{image, target.io()}};
    run.s.view_only = target.read_only();
    // F64 companion data is looked for only in plain D64 images with no header.
    if (image.type == formats::kContainerD64 && image.header_size == 0) {
        run.f64 = read_f64_companion(target.path());
    }
    {
        // The BAM is read into the image before the first draw, so the BAM status field is right
        // from the start.
        formats::SectorBuffer buffer;
        read_target_bam(target, buffer, request.options, request.prompter);
    }
    EditorKeyBar bar(ui, kTable, run.s.view_only);
    run.bar = &bar;
    // The painted background covers the editor rows; its handle is closed on exit when non-zero.
    const int area = ui::paint_area(ui, 0, 0, ui::screen(ui).cols(), editor_rows(ui),
                                    ui::colour(ui, ui::kEditorDataColour));
    // Whether the cursor was hidden on entry is recorded so it can be restored on leaving.
    const bool cursor_was_hidden = ui.video.cursor_hidden;
    show(run, start);
    for (;;) {
        draw_screen(run);
        const std::uint16_t key = ui::wait_for_event(ui, -1);
        // A zero event carries no key and only starts another redraw.
        if (key == 0) {
            continue;
        }
        if (handle_key(run, key) == Outcome::kLeave) {
            break;
        }
        // Back from the BAM or error editor: this editor's page again.
        ui.help.topic = kSectorHelpTopic;
        ui.help.page = 0;
    }
    ui::hide_cursor(ui);
    if (!cursor_was_hidden) {
        ui::show_cursor(ui);
    }
    if (area != 0) {
        ui::close_window(ui, area);
    }
    return run.written ? 1 : 0;
}

}  // namespace vellum::editors
