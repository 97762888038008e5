/*
 * Edits a working copy of both colour sets in one window, one attribute at a time.
 * edit_colour_scheme loops: draw_editor paints the list, palette and sample from
 * ColourEditorState, then colour_editor_key applies one key. The loop ends on Ok or Cancel. The
 * state's sets array holds both sets back to back, so every entry is reached at set * kColourCount
 * + index. Only Ok with a real change copies the array back into ui.colour_sets.
 */
#include "ui/colour_editor.h"

#include <algorithm>
#include <cstdio>

#include "platform/key_codes.h"
#include "ui/events.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::ui {

namespace {

namespace pk = platform;

// Rows of the index list shown at once; PgUp and PgDn also move by this many.
constexpr int kListRows = 16;
constexpr int kWindowWidth = 76;
constexpr int kWindowHeight = 22;
// Column, counted from the window's left edge, where the palette and the status lines start.
constexpr int kPaletteCol = 36;

// The parts of a window kind, in the order of its index run.
constexpr std::array<const char*, 10> kWindowParts = {
    "frame", "text",      "emphasis",  "control 1", "control 2",
    "title", "alternate", "control 4", "progress",  "selection"};

// A run of ten indices starting at `first`, one per entry of kWindowParts, in that order.
struct KindRun {
    int first;
    const char* name;
};
// The runs cover 11–20, 21–30 and 31–40.
constexpr std::array<KindRun, 3> kKindRuns = {KindRun{11, "Window"}, KindRun{21, "Info box"},
                                              KindRun{31, "Attention box"}};

// Indices 0 to 10, in array order.
constexpr std::array<const char*, 11> kPanelUses = {
    "Panel file",        "Panel cursor",           "Panel tagged file",   "Panel tagged cursor",
    "Panel directory",   "Panel directory cursor", "Panel column titles", "Panel frame",
    "Panel path active", "Panel path inactive",    "Panel status line"};

struct NamedIndex {
    int index;
    const char* name;
};
// Indices that belong to no run. Any index found neither here nor in the runs is named "Unused N".
constexpr std::array<NamedIndex, 33> kNamedIndices = {{
    {kEditorTitleColour, "Editor title"},
    {kEditorLabelColour, "Editor label"},
    {kEditorValueColour, "Editor value"},
    {kEditorHeaderColour, "Editor header"},
    {kEditorDataColour, "Editor data"},
    {kEditorTagColour, "Editor tag / area"},
    {kEditorCursorColour, "Editor cursor"},
    {48, "Area underline"},
    {51, "Menu bar"},
    {52, "Menu item"},
    {53, "Menu current title"},
    {54, "Menu hot letter"},
    {55, "Menu frame"},
    {56, "Menu selected item"},
    {60, "Dialog alternate"},
    {61, "Command line"},
    {62, "Function key label"},
    {63, "Function key name"},
    {64, "Clock"},
    {65, "Shadow"},
    {66, "Dialog frame"},
    {67, "Dialog title"},
    {68, "Dialog text"},
    {69, "Dialog emphasis"},
    {70, "Dialog selection"},
    {71, "Dialog control 1"},
    {72, "Dialog control 2"},
    {73, "Dialog progress"},
    {74, "Dialog underline"},
    {75, "Window control 3"},
    {76, "Info box control 3"},
    {77, "Attention box control 3"},
    {78, "Dialog control 3"},
}};

}  // namespace

// Searches the panel uses first, then the runs, then the named list, and falls back to "Unused".
// For example, 23 lies in the run starting at 21 and gives "Info box" plus part 2, "Info box
// emphasis".
std::string colour_use_name(int index) {
    if (index >= 0 && index < static_cast<int>(kPanelUses.size()))
        return kPanelUses[static_cast<size_t>(index)];
    for (const KindRun& run : kKindRuns) {
        if (index >= run.first && index < run.first + 10)
            return std::string(run.name) + " " +
                   kWindowParts[static_cast<size_t>(index - run.first)];
    }
    for (const NamedIndex& n : kNamedIndices) {
        if (n.index == index)
            return n.name;
    }
    return "Unused " + std::to_string(index);
}

// Only the low byte of the 16-bit entry is the attribute.
uint8_t edited_attribute(const ColourEditorState& state) {
    const size_t at = static_cast<size_t>(state.set * kColourCount + state.index);
    return static_cast<uint8_t>(state.sets[at] & 0xFF);
}

namespace {

// Storing the byte also clears the entry's high byte.
void set_edited(ColourEditorState& state, uint8_t value) {
    state.sets[static_cast<size_t>(state.set * kColourCount + state.index)] = value;
}

// Clamps to the valid range and scrolls just enough to keep the index inside [top, top +
// list_rows). With 16 rows and top 0, moving to 16 sets top to 1.
void move_index(ColourEditorState& state, int to, int list_rows) {
    state.index = std::clamp(to, 0, kColourCount - 1);
    if (state.index < state.top)
        state.top = state.index;
    if (state.index >= state.top + list_rows)
        state.top = state.index - list_rows + 1;
}

}  // namespace

// The attribute packs the foreground in bits 0–3, the background in bits 4–6 and blink in bit 7.
// `with` masks its arguments, so adding 15 or 7 steps down with wrap-around: foreground 0 + 15
// gives 15, and background 0 + 7 gives 7. Blink is kept in both cases.
ColourEditorStep colour_editor_key(ColourEditorState& state, uint16_t key, int list_rows) {
    const uint8_t attr = edited_attribute(state);
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const uint8_t blink = attr & 0x80;
    const auto with = [&](int f, int b) {
        set_edited(state, static_cast<uint8_t>(blink | ((b & 7) << 4) | (f & 15)));
    };
    // Named keys are matched on the full code in the switch. Only the remaining keys fall through
    // to these checks on the low byte, with lower-case letters folded to upper case.
    const int ascii = key & 0xFF;
    const int letter = ascii >= 'a' && ascii <= 'z' ? ascii - 32 : ascii;
    switch (key) {
        case pk::kKeyEnter:
            return ColourEditorStep::kOk;
        case pk::kKeyEsc:
            return ColourEditorStep::kCancel;
        case pk::kKeyUp:
            move_index(state, state.index - 1, list_rows);
            return ColourEditorStep::kGoOn;
        case pk::kKeyDown:
            move_index(state, state.index + 1, list_rows);
            return ColourEditorStep::kGoOn;
        case pk::kKeyPgUp:
            move_index(state, state.index - list_rows, list_rows);
            return ColourEditorStep::kGoOn;
        case pk::kKeyPgDn:
            move_index(state, state.index + list_rows, list_rows);
            return ColourEditorStep::kGoOn;
        case pk::kKeyHome:
            move_index(state, 0, list_rows);
            return ColourEditorStep::kGoOn;
        case pk::kKeyEnd:
            move_index(state, kColourCount - 1, list_rows);
            return ColourEditorStep::kGoOn;
        case pk::kKeyLeft:
            with(fg + 15, bg);
            return ColourEditorStep::kGoOn;
        case pk::kKeyRight:
            with(fg + 1, bg);
            return ColourEditorStep::kGoOn;
        case pk::kKeyCtrlLeft:
            with(fg, bg + 7);
            return ColourEditorStep::kGoOn;
        case pk::kKeyCtrlRight:
            with(fg, bg + 1);
            return ColourEditorStep::kGoOn;
        default:
            break;
    }
    if (ascii == '-')
        with(fg, bg + 7);
    else if (ascii == '+')
        with(fg, bg + 1);
    else if (letter == 'B')
        set_edited(state, static_cast<uint8_t>(attr ^ 0x80));
    else if (letter == 'S')
        state.set = state.set == kColourSelector ? kMonochromeSelector : kColourSelector;
    else if (letter == 'D') {
        // Restores the defaults of both sets, not just the one on screen.
        for (size_t i = 0; i < kColourCount; ++i) {
            state.sets[i] = kDefaultColourSet[i];
            state.sets[kColourCount + i] = kDefaultMonochromeSet[i];
        }
    }
    // Any other key leaves the state as it was and keeps the loop running.
    return ColourEditorStep::kGoOn;
}

namespace {

// Repaints the whole window after every key; if the handle no longer names a window, it draws
// nothing.
void draw_editor(Ui& ui, int handle, const ColourEditorState& state) {
    Window* w = window_of(ui, handle);
    if (w == nullptr)
        return;
    const int top = w->area.top;
    const int left = w->area.left;
    const uint8_t text = w->colours.text;
    const uint8_t selection = w->colours.selection;
    const uint8_t attr = edited_attribute(state);
    char line[96];
    clear_window(ui, handle);
    put_string_at(ui, top, left, state.set == kColourSelector ? "Set: Color" : "Set: Monochrome",
                  text);
    // Each row shows the index, its use padded or cut to 26 characters and its value in hex. The
    // row of the edited index is drawn in the window's selection colour.
    for (int r = 0; r < kListRows; ++r) {
        const int index = state.top + r;
        if (index >= kColourCount)
            break;
        const size_t at = static_cast<size_t>(state.set * kColourCount + index);
        std::snprintf(line, sizeof line, " %2d %-26.26s %02X ", index,
                      colour_use_name(index).c_str(), state.sets[at] & 0xFF);
        put_string_at(ui, top + 2 + r, left, line, index == state.index ? selection : text);
    }
    // Foreground across, background down; the edited cell is marked.
    for (int b = 0; b < 8; ++b) {
        // Each palette cell is two columns wide and drawn in its own attribute (background << 4 |
        // foreground) without blink. Only the edited attribute's cell gets a different second
        // character.
        for (int f = 0; f < 16; ++f) {
            const bool here = f == (attr & 0x0F) && b == ((attr >> 4) & 7);
            put_string_at(ui, top + 2 + b, left + kPaletteCol + 2 * f, here ? "\xFE\x11" : "\xFE ",
                          static_cast<uint8_t>((b << 4) | f));
        }
    }
    put_string_at(ui, top + 11, left + kPaletteCol,
                  (attr & 0x80) != 0 ? "Blink: On " : "Blink: Off", text);
    std::snprintf(line, sizeof line, "Attribute: %02X", attr);
    put_string_at(ui, top + 12, left + kPaletteCol, line, text);
    // The sample uses the full edited byte, so blink shows there as well.
    put_string_at(ui, top + 14, left + kPaletteCol, " Sample text 1234 ", attr);
    put_string_at(ui, top + 19, left,
                  "Enter Ok  Esc Cancel  \x18\x19 Index  \x1B\x1A Foreground  -+ Background", text);
    put_string_at(ui, top + 20, left, "B Blink  S Other set  D Defaults", text);
}

}  // namespace

// Starts on the set the video mode currently uses. Returns false if the window cannot open, on
// Esc, or when Ok leaves both sets unchanged; in all three cases the program's colours are not
// touched.
bool edit_colour_scheme(Ui& ui) {
    ColourEditorState state;
    state.sets = ui.colour_sets;
    state.set =
        ui.video.colour_selector == kMonochromeSelector ? kMonochromeSelector : kColourSelector;
    const int handle =
        open_window_centred(ui, " Color Scheme ", kWindowWidth, kWindowHeight + 1, kKindPlain);
    if (handle == 0)
        return false;
    ColourEditorStep step = ColourEditorStep::kGoOn;
    while (step == ColourEditorStep::kGoOn) {
        draw_editor(ui, handle, state);
        step = colour_editor_key(state, read_key(ui), kListRows);
    }
    close_window(ui, handle);
    if (step != ColourEditorStep::kOk || state.sets == ui.colour_sets)
        return false;
    // Window colours are cached per window, so they are recomputed after the sets are replaced.
    ui.colour_sets = state.sets;
    update_all_window_colours(ui);
    return true;
}

}  // namespace vellum::ui
