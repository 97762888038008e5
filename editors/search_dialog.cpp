/*
 * Runs the search-pattern dialog that the hex editor and text viewer share, and the search loop
 * that runs on screen. ask_search_pattern reopens typed_pattern until an entry is accepted or
 * dropped. A character pattern is taken as typed. A hex pattern goes through parse_hex_pattern; an
 * illegal or odd-digit result shows that tool's SearchTexts message and loops, keeping the bad
 * text as the next preset. run_search_on_screen builds the byte pattern, saves the title-row cells
 * under a blinking label, and passes search_bytes an Esc-polling cancel callback. It then puts the
 * cells back and reports how the search ended.
 */
#include "editors/search_dialog.h"

#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/help_scope.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

// The field is four columns narrower than the window and starts at column 1.
constexpr int kDialogWidth = 72;
constexpr int kFieldWidth = 68;

// Puts the byte 0xF7 in front of a message; every message built here then begins with C.
std::string mark(const char* text) {
    return std::string(1, '\xF7') + text;
}

// Shows one entry window and answers true on OK. The text is replaced only then, so Esc or a
// failed open leaves the caller's preset as it was. case_sensitive is bound to a check box that
// only the character kind shows.
bool typed_pattern(ui::Ui& ui, SearchKind kind, std::string& text, bool& case_sensitive,
                   bool utf8) {
    const bool characters = kind == SearchKind::kCharacters;
    const std::string what = characters ? "ASCII" : "HEX";
    // Character dialogs are one row taller to fit the check box on row 3. A zero handle means the
    // window did not open, which counts as a cancel.
    const int handle = ui::open_window_centred(ui, " Find " + what + " String ", kDialogWidth,
                                               characters ? 7 : 6, ui::kKindInfo, true);
    if (handle == 0) {
        return false;
    }
    ui::print_text(ui, handle, "Enter " + what + " search string...");
    // The preset is cut to kMaxTypedSearch, so a longer earlier pattern still fits the field's
    // length limit.
    std::string edited = text.substr(0, std::min(text.size(), kMaxTypedSearch));
    ui::DialogBuilder b(ui, handle);
    // UTF-8 entry applies only to character patterns; hex digits are typed plainly.
    b.field(1, 1, kFieldWidth, edited, static_cast<int>(kMaxTypedSearch),
            {.utf8 = utf8 && characters});
    if (characters) {
        b.check(1, 3, "Case sensitive search", case_sensitive);
    }
    b.buttons(ui::ButtonSet::OkCancel, 0);
    const bool ok = b.run_ok_cancel();
    ui::close_window(ui, handle);
    if (!ok) {
        return false;
    }
    text = edited;
    return true;
}

}  // namespace

SearchTexts viewer_search_texts() {
    return {mark("CSearch string must contain HEX characters in groups of two!\n"
                 "Please re-enter search string."),
            mark("CHEX search string contains illegal characters!\n"
                 "Please re-enter search string."),
            mark("CNot enough memory for search buffers!")};
}

bool ask_search_pattern(ui::Ui& ui, SearchKind kind, SearchPatterns& patterns,
                        const SearchTexts& texts, int help_page, bool utf8) {
    // help_page is in force for as long as this object lives, which covers every reopening of the
    // dialog.
    const ui::HelpScope help(ui, {ui.help.topic, help_page});
    bool done = false;
    bool accepted = false;
    while (!done) {
        // A character pattern needs no check. It is stored on OK unless it is empty; Esc or an
        // empty entry leaves patterns untouched and answers false.
        if (kind == SearchKind::kCharacters) {
            std::string text = patterns.characters;
            bool sensitive = patterns.case_sensitive;
            if (!typed_pattern(ui, kind, text, sensitive, utf8) || text.empty()) {
                done = true;
                break;
            }
            patterns.characters = text;
            patterns.case_sensitive = sensitive;
            accepted = done = true;
            break;
        }
        std::string text = patterns.hex_text;
        bool unused = false;
        if (!typed_pattern(ui, kind, text, unused, false)) {
            break;
        }
        std::vector<std::uint8_t> bytes;
        // Each failed check keeps the bad text as the next preset, so the reopened dialog shows it
        // for correction.
        const HexPatternError error = parse_hex_pattern(text, bytes);
        if (error == HexPatternError::kIllegal) {
            patterns.hex_text = text;
            ui::attention_box(ui, texts.illegal);
            continue;
        }
        if (error == HexPatternError::kOddDigits) {
            patterns.hex_text = text;
            ui::attention_box(ui, texts.odd_digits);
            continue;
        }
        // Text that parses without error but yields no bytes ends like a cancel, and nothing is
        // stored.
        if (bytes.empty()) {
            break;
        }
        patterns.hex_text = text;
        patterns.bytes = bytes;
        accepted = done = true;
    }
    return accepted;
}

SearchResult run_search_on_screen(ui::Ui& ui, formats::ImageIo& io, SearchKind kind,
                                  const SearchPatterns& patterns, std::uint64_t start,
                                  const SearchTexts& texts) {
    const bool characters = kind == SearchKind::kCharacters;
    // Characters become bytes through character_pattern, which also gets the case flag; hex
    // patterns are already bytes.
    const std::vector<std::uint8_t> pattern =
        characters ? character_pattern(patterns.characters, patterns.case_sensitive)
                   : patterns.bytes;
    // "Searching..." blinking on the title row while the loop runs.
    const std::string label = "Searching...";
    // The label goes on row 0 from column 1. The cells under it are saved first so they can be
    // restored exactly afterwards.
    platform::CellScreen& s = ui::screen(ui);
    std::vector<platform::Cell> under;
    for (std::size_t i = 0; i < label.size(); ++i) {
        under.push_back(s.at(1 + static_cast<int>(i), 0));
    }
    // Setting bit 0x80 of the title colour is what makes the label blink.
    ui::put_string_at(ui, 0, 1, label,
                      static_cast<std::uint8_t>(ui::colour(ui, ui::kEditorTitleColour) | 0x80));
    SearchRequest request;
    request.pattern = pattern;
    // Case folding applies only to character searches that are not case sensitive; byte patterns
    // always match exactly.
    request.fold_case = characters && !patterns.case_sensitive;
    request.start = start;
    // search_bytes polls this. Only an Esc is read, so other keys typed ahead stay queued.
    request.cancel = [&ui]() {
        if (ui::key_available(ui) == platform::kKeyEsc) {
            ui::read_key(ui);
            return true;
        }
        return false;
    };
    const SearchResult result = search_bytes(io, request);
    // The saved cells go back before any message box, so the title row is restored whatever the
    // outcome.
    for (std::size_t i = 0; i < under.size(); ++i) {
        s.at(1 + static_cast<int>(i), 0) = under[i];
    }
    // kFound shows no message; kNoMemory uses the calling tool's own text.
    switch (result.end) {
        case SearchEnd::kCancelled:
            ui::attention_box(ui, mark("CSearch has been cancelled!"));
            break;
        case SearchEnd::kNotFound:
            ui::attention_box(ui, mark("CNo match found for search string."));
            break;
        case SearchEnd::kNoMemory:
            ui::attention_box(ui, texts.no_memory);
            break;
        case SearchEnd::kFound:
            break;
    }
    return result;
}

}  // namespace vellum::editors
