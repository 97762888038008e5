/*
 * A full-screen text editor for one file or image entry. text_editor saves the interface state,
 * runs an Editor and restores what changed. Editor::run loads the text into the TextEditModel of
 * the shared EditorRun, then loops: it draws, waits for an event and hands keys to command(),
 * after mouse events and the menu bar have been turned into keys. The command tables give each
 * command its key, function-key cell, menu item and help page; under the Norton layout, norton_key
 * first rewrites a key. write_text_file does the file side of saving.
 */
#include "editors/text_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "editors/text_cells.h"
#include "editors/text_detect.h"
#include "editors/text_editor_ui.h"
#include "files/names.h"
#include "files/safe_write.h"
#include "files/whole_file.h"
#include "loader/option_index.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/command_codes.h"
#include "ui/commands.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/help_file.h"
#include "ui/help_scope.h"
#include "ui/menu.h"
#include "ui/message_boxes.h"
#include "ui/mouse.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace pk = platform;

namespace {

// A help source in UTF-8 writes its markup as a division sign before the
// letter; the help viewer wants the markup byte there.
std::string help_line_from_utf8(std::string_view line) {
    static constexpr std::string_view kDivisionSign = "\xC3\xB7";
    std::string out;
    std::size_t start = 0;
    for (;;) {
        // Each pass converts the text before the next division sign; when none is left, at is
        // npos, so the length reaches the line end and the function returns.
        const std::size_t at = line.find(kDivisionSign, start);
        out += platform::utf8_to_cp437(line.substr(start, at - std::min(at, start)));
        if (at == std::string_view::npos) {
            return out;
        }
        start = at + kDivisionSign.size();
        // A division sign followed by a letter becomes ui::kHelpMarkup and the letter stays; one
        // followed by anything else, or ending the line, is converted like the rest of the text.
        const bool markup =
            start < line.size() && std::isalpha(static_cast<unsigned char>(line[start])) != 0;
        out += markup ? std::string(1, ui::kHelpMarkup) : platform::utf8_to_cp437(kDivisionSign);
    }
}

constexpr int kTextColour = ui::kEditorDataColour;
constexpr int kBlockColour = ui::kEditorTagColour;

// Bytes written between progress calls in write_text_file: 1200 bytes go out as 500, 500 and 200,
// with a call after each piece.
constexpr std::size_t kSavePiece = 500;
// Bytes of a file read at most: every loaded byte costs at least a quarter
// of a buffer byte (UTF-16 line ends), so more can never fit.
constexpr std::size_t kMaxRead = kEditBufferSize * 4 + 16;

// ASCII-only upper case, so the result does not depend on the locale.
int upper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// The upper-cased text after the last dot. A name with no dot, or whose only dot is the first
// character, has none: "main.c" gives "C" and ".c" gives an empty string.
std::string extension_of(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return files::upper(name.substr(dot + 1));
}

// One editing session over an EditorRun: r_ is the run's shared state, and ui_ and m_ are its
// interface and model held for short access. result_ is what run() returns, and new_file_ asks
// run() to start over on an empty buffer; both are set by handlers that return false to end the
// loop.
class Editor {
  public:
    explicit Editor(EditorRun& run) : r_(run), ui_(run.ui), m_(run.model) {}
    std::uint16_t run();

  private:
    int rows() const { return ui::screen(ui_).rows(); }
    int cols() const { return ui::screen(ui_).cols(); }
    // Text starts on screen row 3, under the title row and two status rows, and two more rows are
    // left free at the bottom; the count never drops below 1.
    int text_rows() const { return std::max(rows() - 5, 1); }
    // The option is read each time, so a change made through configure() takes effect at once.
    bool norton() const { return ui_.options[loader::Option::NortonEditorKeys] != 0; }

    bool load();
    // New text: UTF-8, with the line ends of option 103.
    void start_new_text();
    void apply_name_rules();
    void define_keys();
    void draw();
    void draw_status();
    void draw_text();
    std::uint16_t menu(int start_mode);
    std::uint16_t popup();
    std::uint16_t mouse();
    // False when the editor ends.
    bool command(std::uint16_t key);
    bool leave(std::uint16_t answer);
    void configure();

  public:
    // A command of the tables: false when the editor ends.
    using Handler = bool (*)(Editor&, std::uint16_t key);
    // Titles of the menu bar with their help pages, in the order of EditorMenu.
    static const std::array<ui::MenuTitle, 5> kMenus;
    // Serves keys, the function-key bar, the menu bar and help pages; command() looks up every key
    // here, including those that the Norton layout and the pop-up produce.
    static const std::array<ui::CommandEntry<Handler>, 36> kCommands;
    // When the pop-up's result reaches command(), it is looked up in kCommands, which holds each
    // code used here.
    static const std::array<ui::CommandEntry<Handler>, 8> kTagOptions;
    // Only the function-key bar of the Norton layout; each cell runs norton_cell, so a bar key
    // goes through norton_key like a typed one.
    static const std::array<ui::CommandEntry<Handler>, 15> kNortonKeys;

  private:
    // Commands more than one table runs.
    static bool switch_tool(Editor& e, std::uint16_t key);
    static bool delete_block(Editor& e, std::uint16_t key);
    static bool format_paragraph(Editor& e, std::uint16_t key);
    static bool clip_copy(Editor& e, std::uint16_t key);
    static bool clip_append(Editor& e, std::uint16_t key);
    static bool clip_cut(Editor& e, std::uint16_t key);
    static bool clip_cut_append(Editor& e, std::uint16_t key);
    static bool clip_paste(Editor& e, std::uint16_t key);
    // A Norton cell runs what its key runs under the Norton layout.
    static bool norton_cell(Editor& e, std::uint16_t key);

    EditorRun& r_;
    ui::Ui& ui_;
    TextEditModel& m_;
    std::uint16_t result_ = 0;
    bool new_file_ = false;
};

enum EditorMenu : int { kFileMenu = 1, kEditMenu, kSearchMenu, kClipboardMenu, kMiscMenu };

const std::array<ui::MenuTitle, 5> Editor::kMenus = {{
    {"File", {kTextEditorTopic, 1}},
    {"Edit", {kTextEditorTopic, 2}},
    {"Search/Replace", {kTextEditorTopic, 3}},
    {"Clipboard", {kTextEditorTopic, 4}},
    {"Misc", {kTextEditorTopic, 5}},
}};

// The default layout: F1 "Help" is the reset bar's.
const std::array<ui::CommandEntry<Editor::Handler>, 36> Editor::kCommands = {
    {
        {.command = ui::kCmdNewFile,
         .menu = ui::item(kFileMenu, "^New file"),
         .help = {kTextEditorTopic, 29},
         .handler =
             [](Editor& e, std::uint16_t) {
                 // A cancelled save question keeps the editor open; otherwise the loop ends, and
                 // run() starts again on an empty buffer because new_file_ is set.
                 if (!ask_save_changes(e.r_)) {
                     return true;
                 }
                 e.new_file_ = true;
                 return false;
             }},
        {.command = pk::kKeyF4,
         .fkey = {ui::kSetPlain, 4, "F4", "Save As..."},
         .menu = ui::item(kFileMenu, "^Save", "F4").after_separator(),
         .help = {kTextEditorTopic, 7},
         .handler =
             [](Editor& e, std::uint16_t) {
                 // true is the Save As path: F4 and the Norton Shift-F2 reach it, while the Norton
                 // F2 save calls save_buffer with false.
                 save_buffer(e.r_, true);
                 return true;
             }},
        {.command = pk::kKeyF11,
         .fkey = {ui::kSetPlain, 11, "F11", "SaveTagged"},
         .menu = ui::item(kFileMenu, "save ^Tagged", "F11"),
         .help = {kTextEditorTopic, 8},
         .handler =
             [](Editor& e, std::uint16_t) {
                 save_block(e.r_);
                 return true;
             }},
        {.command = pk::kKeyAltF1,
         .fkey = {ui::kSetAlt, 1, "F1", "View..."},
         .menu = ui::item(kFileMenu, "go to ^Viewer", "Alt-F1").after_separator(),
         .help = {kTextEditorTopic, 20},
         .handler = switch_tool},
        {.command = pk::kKeyAltF2,
         .fkey = {ui::kSetAlt, 2, "F2", "Detokenize"},
         .menu = ui::item(kFileMenu, "go to ^UnLister", "Alt-F2"),
         .help = {kTextEditorTopic, 20},
         .handler = switch_tool},
        {.command = pk::kKeyAltF3,
         .fkey = {ui::kSetAlt, 3, "F3", "Print..."},
         .menu = ui::item(kFileMenu, "go to ^Print", "Alt-F3"),
         .help = {kTextEditorTopic, 20},
         .handler = switch_tool},
        {.command = pk::kKeyAltF4,
         .fkey = {ui::kSetAlt, 4, "F4", "Disassembl"},
         .menu = ui::item(kFileMenu, "go to ^Disassembler", "Alt-F4"),
         .help = {kTextEditorTopic, 20},
         .handler = switch_tool},
        {.command = pk::kKeyF10,
         .keys = {pk::kKeyEsc, pk::kKeyAltX},
         .fkey = {ui::kSetPlain, 10, "F10", "Exit"},
         .menu = ui::item(kFileMenu, "e^Xit", "F10").after_separator(),
         .help = {kTextEditorTopic, 7},
         .handler = [](Editor& e, std::uint16_t) { return e.leave(0); }},
        {.command = pk::kKeyAltC,
         .menu = ui::item(kEditMenu, "^Copy tagged", "Alt-C"),
         .help = {kTextEditorTopic, 22},
         .handler =
             [](Editor& e, std::uint16_t) {
                 // The model reports buffer-full and too-long results as an EditStatus, which
                 // report_status turns into a message box.
                 report_status(e.r_, e.m_.copy_block());
                 return true;
             }},
        {.command = pk::kKeyAltM,
         .menu = ui::item(kEditMenu, "^Move tagged", "Alt-M"),
         .help = {kTextEditorTopic, 22},
         .handler =
             [](Editor& e, std::uint16_t) {
                 report_status(e.r_, e.m_.move_block());
                 return true;
             }},
        {.command = ui::kCmdDeleteBlock,
         .menu = ui::item(kEditMenu, "^Delete tagged"),
         .help = {kTextEditorTopic, 22},
         .handler = delete_block},
        {.command = pk::kKeyF3,
         .keys = {pk::kKeyAltD, pk::kKeyCtrlY},
         .fkey = {ui::kSetPlain, 3, "F3", "Del Line"},
         .menu = ui::item(kEditMenu, "delete ^Line", "F3"),
         .help = {kTextEditorTopic, 23},
         .handler =
             [](Editor& e, std::uint16_t) {
                 report_status(e.r_, e.m_.delete_line());
                 return true;
             }},
        {.command = pk::kKeyCtrlK,
         .menu = ui::item(kEditMenu, "Delete to ^EOL", "Ctrl-K"),
         .help = {kTextEditorTopic, 23},
         .handler =
             [](Editor& e, std::uint16_t) {
                 e.m_.delete_to_line_end();
                 return true;
             }},
        {.command = pk::kKeyF7,
         .fkey = {ui::kSetPlain, 7, "F7", "Tag Begin"},
         .menu = ui::item(kEditMenu, "^Tag start", "F7").after_separator(),
         .help = {kTextEditorTopic, 24},
         .handler =
             [](Editor& e, std::uint16_t) {
                 e.m_.tag_begin();
                 return true;
             }},
        {.command = pk::kKeyF8,
         .fkey = {ui::kSetPlain, 8, "F8", "Tag End"},
         .menu = ui::item(kEditMenu, "ta^G end", "F8"),
         .help = {kTextEditorTopic, 24},
         .handler =
             [](Editor& e, std::uint16_t) {
                 e.m_.tag_end();
                 return true;
             }},
        {.command = ui::kCmdBlockOff,
         .menu = ui::item(kEditMenu, "tag^S off"),
         .help = {kTextEditorTopic, 24},
         .handler =
             [](Editor& e, std::uint16_t) {
                 e.m_.clear_block();
                 return true;
             }},
        {.command = pk::kKeyAltB,
         .menu = ui::item(kEditMenu, "^Format paragraph", "Alt-B").after_separator(),
         .help = {kTextEditorTopic, 25},
         .handler = format_paragraph},
        {.command = pk::kKeyF2,
         .fkey = {ui::kSetPlain, 2, "F2", "Ins Line"},
         .menu = ui::item(kEditMenu, "^Insert blank line", "F2"),
         .help = {kTextEditorTopic, 23},
         .handler =
             [](Editor& e, std::uint16_t) {
                 report_status(e.r_, e.m_.insert_empty_line());
                 return true;
             }},
        {.command = pk::kKeyAltU,
         .fkey = {ui::kSetAlt, 12, "F12", "UndoDelete"},
         .menu = ui::item(kEditMenu, "^Undo delete", "Alt-U").after_separator(),
         .help = {kTextEditorTopic, 26},
         .handler =
             [](Editor& e, std::uint16_t) {
                 report_status(e.r_, e.m_.undo_delete());
                 return true;
             }},
        {.command = pk::kKeyF5,
         .fkey = {ui::kSetPlain, 5, "F5", "Find..."},
         .menu = ui::item(kSearchMenu, "^Search", "F5"),
         .help = {kTextEditorTopic, 9},
         .handler =
             [](Editor& e, std::uint16_t) {
                 search_text(e.r_, false);
                 return true;
             }},
        {.command = pk::kKeyAltF5,
         .fkey = {ui::kSetAlt, 5, "F5", "Find New"},
         .menu = ui::item(kSearchMenu, "Search ^New", "Alt-F5"),
         .help = {kTextEditorTopic, 9},
         .handler =
             [](Editor& e, std::uint16_t) {
                 search_text(e.r_, true);
                 return true;
             }},
        {.command = pk::kKeyF6,
         .fkey = {ui::kSetPlain, 6, "F6", "Replace..."},
         .menu = ui::item(kSearchMenu, "^Replace", "F6").after_separator(),
         .help = {kTextEditorTopic, 10},
         .handler =
             [](Editor& e, std::uint16_t) {
                 replace_text(e.r_, false);
                 return true;
             }},
        {.command = pk::kKeyAltF6,
         .fkey = {ui::kSetAlt, 6, "F6", "Repl New"},
         .menu = ui::item(kSearchMenu, "r^Eplace New", "Alt-F6"),
         .help = {kTextEditorTopic, 10},
         .handler =
             [](Editor& e, std::uint16_t) {
                 replace_text(e.r_, true);
                 return true;
             }},
        {.command = pk::kKeyGreyPlus,
         .menu = ui::item(kClipboardMenu, "^Copy to clipboard", "Kpd +"),
         .help = {kTextEditorTopic, 17},
         .handler = clip_copy},
        {.command = pk::kKeyAltGreyPlus,
         .keys = {pk::kKeyCtrlGreyPlus},
         .menu = ui::item(kClipboardMenu, "^Append to clipboard", "Alt-Kpd +"),
         .help = {kTextEditorTopic, 17},
         .handler = clip_append},
        {.command = pk::kKeyGreyMinus,
         .menu = ui::item(kClipboardMenu, "c^Ut to clipboard", "Kpd -"),
         .help = {kTextEditorTopic, 17},
         .handler = clip_cut},
        {.command = pk::kKeyAltGreyMinus,
         .keys = {pk::kKeyCtrlGreyMinus},
         .menu = ui::item(kClipboardMenu, "cu^T/append to clpbd", "Alt-Kpd -"),
         .help = {kTextEditorTopic, 17},
         .handler = clip_cut_append},
        {.command = pk::kKeyGreyStar,
         .menu = ui::item(kClipboardMenu, "^Paste from clipbrd", "Kpd *").after_separator(),
         .help = {kTextEditorTopic, 18},
         .handler = clip_paste},
        {.command = pk::kKeyAltZ,
         .menu = ui::item(kClipboardMenu, "c^Lear clipboard", "Alt-Z").after_separator(),
         .help = {kTextEditorTopic, 21},
         .handler =
             [](Editor& e, std::uint16_t) {
                 clear_clipboard(e.ui_, e.r_.clipboard);
                 return true;
             }},
        {.command = pk::kKeyF9,
         .fkey = {ui::kSetPlain, 9, "F9", "Goto Line"},
         .menu = ui::item(kMiscMenu, "^Go to line#", "F9"),
         .help = {kTextEditorTopic, 12},
         .handler =
             [](Editor& e, std::uint16_t) {
                 go_to_line_dialog(e.r_);
                 return true;
             }},
        {.command = pk::kKeyF12,
         .fkey = {ui::kSetPlain, 12, "F12", "ASCIIChart"},
         .menu = ui::item(kMiscMenu, "^ASCII Chart", "F12"),
         .help = {kTextEditorTopic, 14},
         .handler =
             [](Editor& e, std::uint16_t) {
                 ascii_chart(e.r_);
                 return true;
             }},
        {.command = pk::kKeyShiftF12,
         .menu = ui::item(kMiscMenu, "^Memory usage", "Shift-F12"),
         .help = {kTextEditorTopic, 15},
         .handler =
             [](Editor& e, std::uint16_t) {
                 editor_specs(e.r_);
                 return true;
             }},
        {.command = pk::kKeyAltF11,
         .fkey = {ui::kSetAlt, 11, "F11", "Config"},
         .menu = ui::item(kMiscMenu, "^Config", "Alt-F11").after_separator(),
         .help = {kTextEditorTopic, 13},
         .handler =
             [](Editor& e, std::uint16_t) {
                 e.configure();
                 return true;
             }},
        {.command = pk::kKeyF1,
         .menu = ui::item(kMiscMenu, "^Help", "F1").after_separator(),
         .help = {kTextEditorTopic, 0},
         .handler =
             [](Editor& e, std::uint16_t) {
                 ui::open_help(e.ui_);
                 return true;
             }},
        // Keys only.
        {.command = pk::kKeyAltT,
         .help = {kTextEditorTopic, 24},
         .handler =
             [](Editor& e, std::uint16_t) {
                 e.m_.tag_toggle();
                 return true;
             }},
        {.command = pk::kKeyAltF12,
         .help = {kTextEditorTopic, 0},
         .handler =
             [](Editor& e, std::uint16_t) {
                 // Only for a file whose name matched help_topic_source, and only when the caller
                 // supplied a preview hook.
                 if (e.r_.help_source && e.r_.hooks.help_preview) {
                     // The help viewer reads CP437.
                     std::vector<std::string> shown = e.m_.lines;
                     // Only UTF-8 text needs converting, since byte-mode text is already shown as
                     // CP437 bytes; working on a copy keeps the edited lines untouched.
                     if (e.m_.utf8) {
                         for (std::string& line : shown) {
                             line = help_line_from_utf8(line);
                         }
                     }
                     e.r_.hooks.help_preview(shown, e.r_.help_topic, e.r_.help_page);
                 }
                 return true;
             }},
    }};

// The right button's pop-up on the text.
const std::array<ui::CommandEntry<Editor::Handler>, 8> Editor::kTagOptions = {{
    {.command = pk::kKeyGreyPlus,
     .menu = ui::item(1, "c^Opy to clpbd"),
     .help = {kTextEditorTopic, 17},
     .handler = clip_copy},
    {.command = pk::kKeyAltGreyPlus,
     .menu = ui::item(1, "^Append to clpbd"),
     .help = {kTextEditorTopic, 17},
     .handler = clip_append},
    {.command = pk::kKeyGreyMinus,
     .menu = ui::item(1, "^Cut to clpbd"),
     .help = {kTextEditorTopic, 17},
     .handler = clip_cut},
    {.command = pk::kKeyAltGreyMinus,
     .menu = ui::item(1, "c^Ut/append to clpbd"),
     .help = {kTextEditorTopic, 17},
     .handler = clip_cut_append},
    {.command = pk::kKeyGreyStar,
     .menu = ui::item(1, "^Paste from clpbd"),
     .help = {kTextEditorTopic, 18},
     .handler = clip_paste},
    {.command = ui::kCmdDeleteBlock,
     .menu = ui::item(1, "^Delete"),
     .help = {kTextEditorTopic, 19},
     .handler = delete_block},
    {.command = pk::kKeyF11,
     .menu = ui::item(1, "^Save tagged", "F11").after_separator(),
     .help = {kTextEditorTopic, 8},
     .handler =
         [](Editor& e, std::uint16_t) {
             save_block(e.r_);
             return true;
         }},
    {.command = pk::kKeyAltB,
     .menu = ui::item(1, "^Format paragraph", "Alt-B"),
     .help = {kTextEditorTopic, 25},
     .handler = format_paragraph},
}};

// The bar of the Norton layout; its keys are translated in command().
const std::array<ui::CommandEntry<Editor::Handler>, 15> Editor::kNortonKeys = {{
    {.command = pk::kKeyF2,
     .fkey = {ui::kSetPlain, 2, "F2", "Save"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyF3,
     .fkey = {ui::kSetPlain, 3, "F3", "Mark"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyF5,
     .fkey = {ui::kSetPlain, 5, "F5", "Copy"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyF6,
     .fkey = {ui::kSetPlain, 6, "F6", "Move"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyF7,
     .fkey = {ui::kSetPlain, 7, "F7", "SearchNew"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyF8,
     .fkey = {ui::kSetPlain, 8, "F8", "Delete"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyF10,
     .fkey = {ui::kSetPlain, 10, "F10", "Quit"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyAltF7,
     .fkey = {ui::kSetAlt, 7, "F7", "ReplacNew"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyAltF8,
     .fkey = {ui::kSetAlt, 8, "F8", "Goto line"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyAltF11,
     .fkey = {ui::kSetAlt, 11, "F11", "Config"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyShiftF2,
     .fkey = {ui::kSetShift, 2, "F2", "Save As..."},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyShiftF3,
     .fkey = {ui::kSetShift, 3, "F3", "Mark Off"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyShiftF5,
     .fkey = {ui::kSetShift, 5, "F5", "Config"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyShiftF7,
     .fkey = {ui::kSetShift, 7, "F7", "S/R again"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
    {.command = pk::kKeyShiftF10,
     .fkey = {ui::kSetShift, 10, "F10", "Save&Quit"},
     .help = {kTextEditorTopic, 0},
     .handler = norton_cell},
}};

// The tool key itself becomes run()'s result, so the caller can tell which of Alt-F1 to Alt-F4 was
// chosen.
bool Editor::switch_tool(Editor& e, std::uint16_t key) {
    return e.leave(key);
}

bool Editor::delete_block(Editor& e, std::uint16_t) {
    report_status(e.r_, e.m_.delete_block());
    return true;
}

// Width and justification come from the options; apply_name_rules sets a width of 66 with
// justification for help sources.
bool Editor::format_paragraph(Editor& e, std::uint16_t) {
    const auto& options = e.ui_.options;
    report_status(e.r_, e.m_.format(options[loader::Option::BlockFormatWidth],
                                    options[loader::Option::JustifyParagraph] != 0));
    return true;
}

// The two flags follow the four handlers: the first is set for the append forms, the second for
// the cut forms.
bool Editor::clip_copy(Editor& e, std::uint16_t) {
    copy_to_clipboard(e.r_, false, false);
    return true;
}

bool Editor::clip_append(Editor& e, std::uint16_t) {
    copy_to_clipboard(e.r_, true, false);
    return true;
}

bool Editor::clip_cut(Editor& e, std::uint16_t) {
    copy_to_clipboard(e.r_, false, true);
    return true;
}

bool Editor::clip_cut_append(Editor& e, std::uint16_t) {
    copy_to_clipboard(e.r_, true, true);
    return true;
}

bool Editor::clip_paste(Editor& e, std::uint16_t) {
    paste_clipboard(e.r_);
    return true;
}

// Sends the bar's key back through command(), where the Norton translation happens.
bool Editor::norton_cell(Editor& e, std::uint16_t key) {
    return e.command(key);
}

// Defaults that load() keeps when there is no file, or when the text has no line end: UTF-8, a
// final line end, and the saved-format option, where any value above kLineEndUnix falls back to
// kLineEndDos.
void Editor::start_new_text() {
    m_.utf8 = true;
    const std::uint8_t format = ui_.options[loader::Option::SaveFormat];
    r_.line_end = format > kLineEndUnix ? std::uint8_t{kLineEndDos} : format;
    r_.final_line_end = true;
}

// Fills the model from the request's image source, otherwise from the path; false ends the editor
// with result 0. The read stops at kMaxRead bytes, while length keeps the full file size so that a
// partial read can be detected.
bool Editor::load() {
    start_new_text();
    std::vector<std::uint8_t> bytes;
    std::uint64_t length = 0;
    if (r_.request.source != nullptr) {
        formats::ImageIo& io = *r_.request.source;
        length = io.size();
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxRead)));
        // The vector is cut to what read_at returned, which can be less than was asked for.
        bytes.resize(io.read_at(0, bytes));
    } else if (!r_.path.empty()) {
        const int error = files::load_file_start(r_.path, bytes, kMaxRead);
        // A missing file is a new text and keeps the defaults from start_new_text.
        if (error == ENOENT) {
            ui::info_box(ui_, "\n" + editor_text("Starting new file..."), kEditorInfoDuration);
            return true;
        }
        if (error != 0) {
            ui::file_message_box(ui_, editor_text("Can't open file for READ..."), r_.shown_name);
            return false;
        }
        struct stat st {};
        // When stat fails, the count of bytes read is used as the length.
        length = ::stat(r_.path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size)
                                                   : bytes.size();
    } else {
        // With neither a source nor a path, the editor starts on an empty new text.
        return true;
    }
    const std::span<const std::uint8_t> all(bytes);
    // The parity test needs the whole file's length, not just the bytes read.
    r_.unicode = looks_like_unicode(all.first(std::min(all.size(), kUnicodeTestBytes)), length);
    // With automatic conversion off, the user decides: Esc, or a window that fails to open, ends
    // the editor; Y converts; any other answer loads the bytes as they are.
    if (r_.unicode && ui_.options[loader::Option::AutoConvertUnicode] == 0) {
        const ui::HelpScope help(ui_, {ui_.help.topic, kEditorPageUnicode});
        const int handle = ui::open_window_centred(ui_, " Unicode Detected ", 60, 7, ui::kKindInfo);
        std::uint16_t answer = pk::kKeyEsc;
        if (handle != 0) {
            ui::print_text(ui_, handle,
                           editor_text("This file appears to be in Unicode format.\n") +
                               editor_text("Do you want to convert this file to DOS text?"));
            answer = ui::ask_yes_no(ui_, handle, 0);
            ui::close_window(ui_, handle);
        }
        if (answer == pk::kKeyEsc) {
            return false;
        }
        r_.unicode = answer == 'Y';
    }
    const int handle = ui::open_window_centred(ui_, " Editor Loading... ", 40, 5, ui::kKindInfo);
    if (handle != 0) {
        ui::progress_scale(ui_, handle, 0);
    }
    // Valid UTF-8 is edited a character a cell; anything else byte by byte.
    m_.utf8 = !r_.unicode && valid_utf8(all, bytes.size() < length);
    LoadRequest request;
    request.bytes = bytes;
    request.unicode = r_.unicode;
    request.utf8 = m_.utf8;
    request.tab_size = ui_.options[loader::Option::TabSize];
    request.capacity = m_.capacity;
    // Runs during load_text with the loading window's handle; load_text reports an Esc through
    // loaded.cancelled.
    request.progress = [&](std::size_t done, std::size_t total) {
        return progress_or_esc(ui_, handle, done, total);
    };
    LoadResult loaded = load_text(request);
    if (handle != 0) {
        if (!loaded.cancelled) {
            // The bar is filled only for a finished load, just before the window closes.
            ui::progress_update(ui_, handle, 0, 1, 1);
        }
        ui::close_window(ui_, handle);
    }
    if (loaded.cancelled) {
        // Esc while loading ends the editor.
        return false;
    }
    m_.set_lines(std::move(loaded.lines));
    // A text without any line end keeps the default chosen in start_new_text.
    if (loaded.has_line_end) {
        r_.line_end = loaded.line_end;
    }
    r_.final_line_end = loaded.final_line_end;
    // The read is short when the loader did not use all the bytes read, or when the file is longer
    // than the read; for Unicode, only the loader's own incomplete flag counts.
    const bool short_read = loaded.consumed < bytes.size() || bytes.size() < length;
    r_.incomplete = loaded.incomplete || (short_read && !r_.unicode);
    // Help for the two messages below points at the loading page.
    const ui::HelpScope help(ui_, {ui_.help.topic, kEditorPageLoading});
    if (loaded.truncated) {
        ui::attention_box(ui_, editor_text("Long lines in this file have been truncated."));
    }
    if (r_.incomplete) {
        ui::file_message_box(ui_, editor_text("This file is too large to be completely loaded..."),
                             r_.shown_name);
    }
    return true;
}

// Runs before each load, on the base name of the path or, when there is no path, of the source
// name. A .C extension sets the tab size to 2; a help-source name records its topic and page and
// sets a justified paragraph format 66 wide.
void Editor::apply_name_rules() {
    const std::string name = files::base_name(r_.path.empty() ? r_.request.source_name : r_.path);
    if (extension_of(name) == "C") {
        ui_.options[loader::Option::TabSize] = 2;
    }
    if (help_topic_source(name, r_.help_topic, r_.help_page)) {
        r_.help_source = true;
        ui_.options[loader::Option::BlockFormatWidth] = 66;
        ui_.options[loader::Option::JustifyParagraph] = 1;
    }
}

void Editor::define_keys() {
    ui::reset_function_keys(ui_);
    using Table = std::span<const ui::CommandEntry<Handler>>;
    // Called again after configure(), since the layout option may have changed.
    ui::define_command_keys(ui_, norton() ? Table(kNortonKeys) : Table(kCommands));
}

void Editor::draw_status() {
    const std::uint8_t label = ui::colour(ui_, ui::kEditorLabelColour);
    const std::uint8_t value = ui::colour(ui_, ui::kEditorValueColour);
    // Both status rows are blanked first, so a shorter value leaves no trace of a longer one.
    const std::string blank(static_cast<std::size_t>(cols()), ' ');
    ui::put_string_at(ui_, 1, 0, blank, value);
    ui::put_string_at(ui_, 2, 0, blank, value);
    ui::put_string_at(ui_, 1, 0, "File:", label);
    const std::string name =
        r_.path.empty() && r_.request.source == nullptr ? "New File" : r_.shown_name;
    ui::put_string_at(ui_, 1, 6, ui::shorten_file_name(name, 50), value);
    ui::put_string_at(ui_, 1, 58, m_.modified ? "*" : " ", value);
    ui::put_string_at(ui_, 1, 60, "Ins:", label);
    ui::put_string_at(ui_, 1, 65, m_.insert_mode ? "On " : "Off", value);
    ui::put_string_at(ui_, 1, 69, "Free:", label);
    char text[48];
    const std::size_t free = m_.free_bytes();
    // Free space below 10000 shows in bytes, and above that in kilobytes with one decimal: 20480
    // shows as 20.0k.
    if (free < 10000) {
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(free));
    } else {
        std::snprintf(text, sizeof text, "%.1fk", static_cast<double>(free) / 1024.0);
    }
    ui::put_string_at(ui_, 1, 75, text, value);
    ui::put_string_at(ui_, 2, 0, "Type:", label);
    ui::put_string_at(ui_, 2, 6, r_.unicode ? "Unicode" : m_.utf8 ? "UTF-8" : "Text", value);
    ui::put_string_at(ui_, 2, 15, "ASC:", label);
    const std::string& line = m_.line();
    // The cursor column is a cell; offset_of turns it into the byte where that character starts.
    const std::size_t at = m_.offset_of(m_.cursor.line, m_.cursor.column);
    if (at < line.size()) {
        const char32_t c = cell_code(line, at, m_.utf8);
        // A value above one byte, or any non-ASCII character of a UTF-8 text, shows as a code
        // point such as U+00E9; a byte-mode 0xE9 shows as $E9 (233), and A as $41 (65).
        if (c > 0xFF || (m_.utf8 && c >= 0x80)) {
            std::snprintf(text, sizeof text, "U+%4.4X", static_cast<unsigned>(c));
        } else {
            std::snprintf(text, sizeof text, "$%2.2X (%d)", static_cast<unsigned>(c),
                          static_cast<int>(c));
        }
    } else {
        // The cursor is on the line end or past it.
        std::snprintf(text, sizeof text, "<EOL>");
    }
    ui::put_string_at(ui_, 2, 20, text, value);
    ui::put_string_at(ui_, 2, 32, "Tag:", label);
    ui::put_string_at(ui_, 2, 37, m_.has_block ? "On " : "Off", value);
    ui::put_string_at(ui_, 2, 42, "Mode:", label);
    ui::put_string_at(ui_, 2, 48, norton() ? "Norton" : "Default", value);
    ui::put_string_at(ui_, 2, 58, "X:", label);
    // X and Y show the cursor counted from 1, padded to four places.
    std::snprintf(text, sizeof text, "%-4d", static_cast<int>(m_.cursor.column + 1));
    ui::put_string_at(ui_, 2, 61, text, value);
    ui::put_string_at(ui_, 2, 67, "Y:", label);
    std::snprintf(text, sizeof text, "%-4d", static_cast<int>(m_.cursor.line + 1));
    ui::put_string_at(ui_, 2, 70, text, value);
}

void Editor::draw_text() {
    platform::CellScreen& s = ui::screen(ui_);
    const std::uint8_t normal = ui::colour(ui_, kTextColour);
    const std::uint8_t tagged = ui::colour(ui_, kBlockColour);
    const auto width = static_cast<std::size_t>(cols());
    // Scrolls sideways just enough to keep the cursor column on screen: with 80 columns, left at 0
    // and the cursor at column 100, left becomes 21.
    if (m_.cursor.column < r_.left) {
        r_.left = m_.cursor.column;
    } else if (m_.cursor.column >= r_.left + width) {
        r_.left = m_.cursor.column - width + 1;
    }
    // The tagged range covers positions from block_start up to, but not including, block_end.
    const TextPos from = m_.block_start;
    const TextPos to = m_.block_end;
    for (int row = 0; row < text_rows(); ++row) {
        const std::size_t index = m_.top + static_cast<std::size_t>(row);
        const bool shown = index < m_.lines.size();
        // Rows past the last line draw as blanks from this empty line.
        const std::string empty;
        const std::string& line = shown ? m_.lines[index] : empty;
        const std::size_t length = shown ? m_.cells(index) : 0;
        // The byte of the first visible cell; each drawn character then moves it on by its own
        // size.
        std::size_t at = shown ? m_.offset_of(index, r_.left) : 0;
        for (std::size_t c = 0; c < width; ++c) {
            const std::size_t column = r_.left + c;
            std::uint8_t ch = ' ';
            std::uint8_t attribute = normal;
            if (shown) {
                if (at < line.size()) {
                    std::size_t size = 1;
                    ch = cell_glyph(line, at, m_.utf8, size);
                    at += size;
                }
                // Cells past the line end compare as the line end, and only the cell at the end
                // itself may be tagged, so a tagged line break shows as one coloured cell.
                const TextPos here{index, std::min(column, length)};
                if (m_.has_block && column <= length && here >= from && here < to) {
                    attribute = tagged;
                }
            }
            // Text rows start at screen row 3, below the title row and the status rows.
            s.at(static_cast<int>(c), 3 + row) = platform::Cell{ch, attribute};
        }
    }
}

void Editor::draw() {
    // window_rows is set before follow_cursor, so the top line is chosen for the present screen
    // height.
    m_.window_rows = static_cast<std::size_t>(text_rows());
    m_.follow_cursor();
    const std::uint8_t title = ui::colour(ui_, ui::kEditorTitleColour);
    ui::put_string_at(ui_, 0, 0, std::string(static_cast<std::size_t>(cols()), ' '), title);
    ui::put_string_at(ui_, 0, 0, "\xFE", title);
    const std::string& heading = r_.request.title;
    // The heading is centred on the title row, over the mark drawn at column 0.
    ui::put_string_at(ui_, 0, (cols() - static_cast<int>(heading.size())) / 2, heading, title);
    draw_status();
    draw_text();
    ui::draw_function_key_bar(ui_, false);
    ui::set_cursor_type(ui_, m_.insert_mode ? 0 : 1);
    // The cursor's screen position is relative to the left column and the top line drawn.
    ui::set_text_cursor_position(ui_, static_cast<int>(m_.cursor.column - r_.left),
                                 3 + static_cast<int>(m_.cursor.line - m_.top));
    ui::show_cursor(ui_);
}

std::uint16_t Editor::menu(int start_mode) {
    ui::MenuTable table;
    // The menu bar is built from kCommands at each call, so its items always match the key table.
    ui::build_command_menus(table, std::span<const ui::MenuTitle>(kMenus),
                            std::span<const ui::CommandEntry<Handler>>(kCommands));
    return ui::run_menu_bar(ui_, table, start_mode, 0, false);
}

std::uint16_t Editor::popup() {
    const std::array<ui::MenuTitle, 1> title = {
        {{"Tag Options", {kTextEditorTopic, 6}, ui_.mouse.col, ui_.mouse.row}}};
    ui::MenuTable table;
    ui::build_command_menus(table, std::span<const ui::MenuTitle>(title),
                            std::span<const ui::CommandEntry<Handler>>(kTagOptions));
    ui::fit_popup(table.menus.back(), cols(), rows());
    return ui::run_menu_bar(ui_, table, ui::kMenuStartSide, 0, true);
}

std::uint16_t Editor::mouse() {
    const ui::MouseState& mouse = ui_.mouse;
    // A press or click on the title row: its first cell, where draw() puts its mark, leaves like
    // Esc; anywhere else it opens the menu bar.
    if (mouse.row == 0 && (mouse.type == ui::kMousePress || mouse.type == ui::kMouseClick)) {
        return mouse.col == 0 ? pk::kKeyEsc : pk::kEventMenuRequest;
    }
    if (ui::mouse_on_function_key_bar(ui_)) {
        // Only a press on the bar returns its key; other mouse events on it do nothing.
        return mouse.type == ui::kMousePress ? ui::function_key_bar_click(ui_) : 0;
    }
    const int first = 3;
    const int last = first + text_rows() - 1;
    if (mouse.row < first || mouse.row > last) {
        return 0;
    }
    // A right click on the text opens the pop-up, and its choice is handled like a key.
    if (mouse.button == 2 && mouse.type == ui::kMouseClick) {
        return popup();
    }
    if (mouse.button == 1 && (mouse.type == ui::kMousePress || mouse.type == ui::kMouseClick)) {
        // A left press or click moves the cursor to the cell under the mouse, with the line held
        // to the text's last line; the returned 0 leaves nothing for command() to run.
        m_.cursor.line =
            std::min(m_.top + static_cast<std::size_t>(mouse.row - first), m_.lines.size() - 1);
        m_.cursor.column = r_.left + static_cast<std::size_t>(mouse.col);
    }
    return 0;
}

void Editor::configure() {
    if (!r_.hooks.configure) {
        return;
    }
    // Keeps the run options as they were before the dialog; any option that changes gets
    // keep_options set, so text_editor leaves it as configured instead of restoring the saved
    // value on return.
    std::array<std::uint8_t, 4> before{};
    for (std::size_t i = 0; i < kRunOptions.size(); ++i) {
        before[i] = ui_.options[kRunOptions[i]];
    }
    r_.hooks.configure();
    for (std::size_t i = 0; i < kRunOptions.size(); ++i) {
        if (ui_.options[kRunOptions[i]] != before[i]) {
            r_.keep_options[i] = true;
        }
    }
    define_keys();
}

// Leaving with F10, Esc, a tool key or the new-file command.
bool Editor::leave(std::uint16_t answer) {
    // answer is 0 for F10, Esc and Alt-X, and the tool key for the tool commands; a cancelled save
    // question keeps the editor open.
    if (!ask_save_changes(r_)) {
        return true;
    }
    result_ = answer;
    return false;
}

bool Editor::command(std::uint16_t key) {
    ui::Ui& ui = ui_;
    // The Norton layout first rewrites the key from the marking, block, last-search and page-top
    // state. Its private codes are handled here, and every other result runs through kCommands
    // like a default key.
    if (norton()) {
        NortonState state;
        state.marking = r_.norton_marking;
        state.block = m_.has_block;
        state.last_replace = r_.memory.last_was_replace;
        state.at_page_top = m_.cursor.line == m_.top;
        key = norton_key(key, state);
        switch (key) {
            case 0:
                // A default-layout key that the Norton layout turns off.
                return true;
            case kNortonMarkStart:
                // Starting a mark drops any old block and puts both ends at the cursor; the next
                // F3 finishes it with tag_end.
                r_.norton_marking = true;
                m_.has_block = false;
                m_.block_start = m_.cursor;
                m_.block_end = m_.cursor;
                return true;
            case kNortonMarkEnd:
                r_.norton_marking = false;
                m_.tag_end();
                return true;
            case kNortonMarkOff:
                r_.norton_marking = false;
                m_.clear_block();
                return true;
            case kNortonDeleteBlock:
                report_status(r_, m_.delete_block());
                return true;
            case kNortonSave:
                save_buffer(r_, false);
                return true;
            case kNortonSaveAndQuit:
                // Quits without saving only when nothing has changed; a failed save keeps the
                // editor open.
                if (!m_.modified || save_buffer(r_, false)) {
                    result_ = 0;
                    return false;
                }
                return true;
            default:
                break;
        }
    }
    // The table comes before the cursor keys, so an entry there wins over a case below for the
    // same key.
    if (const auto* entry =
            ui::find_command(std::span<const ui::CommandEntry<Handler>>(kCommands), key);
        entry != nullptr) {
        return entry->handler(*this, key);
    }
    switch (key) {
        case pk::kKeyLeft:
            // The wrap option is read at each key press, so a change made in the configuration
            // applies at once.
            m_.left(ui_.options[loader::Option::WrapOnCursorLeft] != 0);
            break;
        case pk::kKeyRight:
        case pk::kKeyCtrlD:
            m_.right();
            break;
        case pk::kKeyUp:
        case pk::kKeyCtrlE:
            m_.up();
            break;
        case pk::kKeyDown:
            m_.down();
            break;
        case pk::kKeyHome:
            m_.home();
            break;
        case pk::kKeyEnd:
            m_.end();
            break;
        case pk::kKeyPgDn:
            m_.page_down();
            break;
        case pk::kKeyPgUp:
        case pk::kKeyCtrlR:
            m_.page_up();
            break;
        case pk::kKeyCtrlHome:
            m_.window_top();
            break;
        case pk::kKeyCtrlEnd:
            m_.window_bottom();
            break;
        case pk::kKeyCtrlPgUp:
            m_.text_start();
            break;
        case pk::kKeyCtrlPgDn:
            m_.text_end();
            break;
        case pk::kKeyCtrlLeft:
        case pk::kKeyAltLeft:
        case pk::kKeyCtrlA:
            m_.word_left();
            break;
        case pk::kKeyCtrlRight:
        case pk::kKeyAltRight:
        case pk::kKeyCtrlF:
            m_.word_right();
            break;
        case pk::kKeyCtrlUp:
        case pk::kKeyAltUp:
            m_.scroll_up();
            break;
        case pk::kKeyCtrlDown:
        case pk::kKeyAltDown:
            m_.scroll_down();
            break;
        case pk::kKeyIns:
        case pk::kKeyCtrlV:
            m_.insert_mode = !m_.insert_mode;
            break;
        case pk::kKeyTab:
            report_status(r_, m_.tab());
            break;
        case pk::kKeyEnter:
            // Auto-indent is taken from the options at each Enter rather than once at start.
            m_.auto_indent = ui.options[loader::Option::AutoIndent] != 0;
            report_status(r_, m_.enter());
            break;
        case pk::kKeyBackspace:
            report_status(r_, m_.backspace());
            break;
        case pk::kKeyDel:
            report_status(r_, m_.delete_char());
            break;
        default: {
            // Any other key with a character code types it.
            const auto c = static_cast<std::uint8_t>(key & 0xFF);
            const bool event =
                key == pk::kEventMouse || key == pk::kEventMenuRequest || key == pk::kEventAltShift;
            if (c >= 0x20 && !event) {
                report_status(r_, m_.type_char(c, ui::typed_character(ui_, key)));
            }
            break;
        }
    }
    return true;
}

std::uint16_t Editor::run() {
    // The path and shown name are taken once; the new-file command clears them, so later passes
    // edit an unnamed buffer.
    r_.path = r_.request.path;
    r_.shown_name = r_.path.empty() ? r_.request.source_name : r_.path;
    for (;;) {
        apply_name_rules();
        // A failed or cancelled load ends the editor with 0.
        if (!load()) {
            return 0;
        }
        define_keys();
        ui_.fkeys.last_set = 0;
        // The area covers the screen down to two rows above the bottom and is closed when the loop
        // ends.
        const int area = ui::paint_area(ui_, 0, 0, cols(), std::max(rows() - 2, 1),
                                        ui::colour(ui_, kTextColour));
        bool running = true;
        while (running) {
            draw();
            std::uint16_t key = ui::wait_for_event(ui_, -1);
            if (key == pk::kEventMouse) {
                // A mouse event becomes a key, the menu request or 0.
                key = mouse();
            }
            if (key == pk::kEventMenuRequest) {
                ui::hide_cursor(ui_);
                // When the mouse is on the title row the menu opens at it; otherwise it starts
                // closed.
                key = menu(ui_.mouse.row == 0 ? ui::kMenuStartAtMouse : ui::kMenuStartClosed);
            }
            if (key == 0) {
                // 0 means there is nothing to run, so the loop only redraws.
                continue;
            }
            running = command(key);
        }
        ui::close_window(ui_, area);
        // Every way out other than the new-file command returns result_.
        if (!new_file_) {
            return result_;
        }
        // The new-file command: the editor starts again on an unnamed buffer.
        new_file_ = false;
        // Clears what belonged to the old file, including the model's deleted-text list, so that
        // text from the old file cannot be brought back into the new one.
        r_.path.clear();
        r_.shown_name.clear();
        r_.unicode = false;
        r_.incomplete = false;
        r_.help_source = false;
        m_.set_lines({});
        m_.modified = false;
        m_.deleted.clear();
        r_.left = 0;
    }
}

}  // namespace

// Summaries of the three tables for listing commands; the pop-up's entries use menu number 1, so
// they are given only the first title of kMenus.
std::vector<ui::CommandTableSummary> text_editor_commands() {
    using Table = std::span<const ui::CommandEntry<Editor::Handler>>;
    return {
        ui::summarize_commands("text editor", Table(Editor::kCommands),
                               std::span<const ui::MenuTitle>(Editor::kMenus)),
        ui::summarize_commands("text editor pop-up", Table(Editor::kTagOptions),
                               std::span<const ui::MenuTitle>(Editor::kMenus).first(1)),
        ui::summarize_commands("text editor, Norton keys", Table(Editor::kNortonKeys)),
    };
}

// Every editor message gets the same two-byte prefix. The literal is split after \xF7 because a
// following C would otherwise be read as part of the hex escape.
std::string editor_text(std::string_view text) {
    return "\xF7"
           "C" +
           std::string(text);
}

// Only the three size failures show a box; every other status passes silently.
void report_status(EditorRun& run, EditStatus status) {
    switch (status) {
        case EditStatus::kBufferFull:
            ui::attention_box(run.ui, editor_text("Main editing buffer is full."));
            break;
        case EditStatus::kLineTooLong:
            ui::attention_box(run.ui,
                              editor_text("Present text line too long! Can't add more to it."));
            break;
        case EditStatus::kTabTooLong:
            ui::attention_box(run.ui, editor_text("Present text line too long! TAB cancelled."));
            break;
        default:
            break;
    }
}

// Matches a twelve-character name of the form ?DDD_DDD.TOP, with the extension in any case and the
// first character unchecked: "H012_003.top" gives topic 12 and page 3.
bool help_topic_source(std::string_view file_name, int& topic, int& page) {
    if (file_name.size() != 12 || file_name[8] != '.') {
        return false;
    }
    const auto digit = [&](std::size_t i) { return file_name[i] >= '0' && file_name[i] <= '9'; };
    for (const std::size_t i : {1u, 2u, 3u, 5u, 6u, 7u}) {
        if (!digit(i)) {
            return false;
        }
    }
    if (file_name[4] != '_' || upper(file_name[9]) != 'T' || upper(file_name[10]) != 'O' ||
        upper(file_name[11]) != 'P') {
        return false;
    }
    topic = (file_name[1] - '0') * 100 + (file_name[2] - '0') * 10 + (file_name[3] - '0');
    page = (file_name[5] - '0') * 100 + (file_name[6] - '0') * 10 + (file_name[7] - '0');
    return true;
}

// Maps a Norton-layout key to a default-layout key, to a private kNorton code, or to 0 for keys
// this layout turns off; keys not listed pass through unchanged.
std::uint16_t norton_key(std::uint16_t key, const NortonState& state) {
    switch (key) {
        case pk::kKeyF5:
            return pk::kKeyAltC;
        case pk::kKeyF6:
            return pk::kKeyAltM;
        case pk::kKeyF7:
            return pk::kKeyAltF5;
        case pk::kKeyAltF7:
            return pk::kKeyAltF6;
        case pk::kKeyShiftF7:
            // Shift-F7 repeats with the plain F5 search or the F6 replace, whichever ran last.
            return state.last_replace ? pk::kKeyF6 : pk::kKeyF5;
        case pk::kKeyAltF8:
            return pk::kKeyF9;
        case pk::kKeyShiftF5:
            return pk::kKeyAltF11;
        case pk::kKeyF3:
            // F3 toggles: the first press starts marking, and the next one ends it.
            return state.marking ? kNortonMarkEnd : kNortonMarkStart;
        case pk::kKeyShiftF3:
            return kNortonMarkOff;
        case pk::kKeyF8:
            // Without a block, F8 deletes the current line, as F3 does in the default layout.
            return state.block ? kNortonDeleteBlock : pk::kKeyF3;
        case pk::kKeyF2:
            return kNortonSave;
        case pk::kKeyShiftF2:
            return pk::kKeyF4;
        case pk::kKeyShiftF10:
            return kNortonSaveAndQuit;
        // Ctrl-Home and Ctrl-End go to the ends of the whole text here, not of the window.
        case pk::kKeyCtrlHome:
            return pk::kKeyCtrlPgUp;
        case pk::kKeyCtrlEnd:
            return pk::kKeyCtrlPgDn;
        case pk::kKeyPgDn:
            // PgDn with the cursor on the window's top row goes to the window's bottom line, and
            // otherwise pages down; PgUp pages up only from the top row, and otherwise goes to the
            // window's top line.
            return state.at_page_top ? pk::kKeyCtrlEnd : key;
        case pk::kKeyPgUp:
            return state.at_page_top ? key : pk::kKeyCtrlHome;
        case pk::kKeyAltX:
        case pk::kKeyAltF1:
        case pk::kKeyAltF2:
        case pk::kKeyAltF3:
        case pk::kKeyAltF4:
        case pk::kKeyAltF5:
        case pk::kKeyAltF6:
        case pk::kKeyAltS:
        case pk::kKeyF4:
        case pk::kKeyAltF:
        case pk::kKeyAltR:
        case pk::kKeyAltG:
        case pk::kKeyF9:
        case pk::kKeyAltT:
        case pk::kKeyAltD:
        case pk::kKeyAltLeft:
        case pk::kKeyAltRight:
        case pk::kKeyF11:
        case pk::kKeyF12:
        case pk::kKeyAltC:
        case pk::kKeyAltM:
            // These default-layout keys do nothing under the Norton layout; Alt-C and Alt-M stay
            // reachable only through F5 and F6.
            return 0;
        default:
            return key;
    }
}

// Writes `bytes` to path, after the old contents when `append` is set. An existing file must be a
// regular file that its owner may write and that the process can write. Existing files go through
// files::SafeWrite and new ones through files::NewFileWrite. Progress is asked after each
// kSavePiece bytes, and a true answer returns kCancelled before any commit.
SaveEnd write_text_file(const std::string& path, std::string_view bytes, bool append,
                        const std::function<bool(std::size_t, std::size_t)>& progress) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    std::string head;  // an appended-to file's old bytes
    if (exists) {
        // Renaming over the file must not get past its protection.
        if (!S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0 ||
            ::access(path.c_str(), W_OK) != 0) {
            return SaveEnd::kCannotOpen;
        }
        if (append) {
            std::vector<std::uint8_t> old;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                return SaveEnd::kCannotOpen;
            }
            char piece[16384];
            for (;;) {
                const ssize_t n = ::read(fd, piece, sizeof piece);
                // A read interrupted by a signal is retried.
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                if (n < 0) {
                    ::close(fd);
                    return SaveEnd::kIoError;
                }
                if (n == 0) {
                    break;
                }
                // The whole old file is held in memory and written again ahead of the new bytes.
                head.append(piece, static_cast<std::size_t>(n));
            }
            ::close(fd);
        }
    }
    // write_piece hides the two writers' different result conventions: SafeWrite reports the bytes
    // written and NewFileWrite reports 0 on success, as the two lambdas below test.
    const auto write_all = [&](auto& out, auto write_piece) -> SaveEnd {
        if (!head.empty() &&
            !write_piece(out, 0, reinterpret_cast<const std::uint8_t*>(head.data()), head.size())) {
            return SaveEnd::kIoError;
        }
        for (std::size_t done = 0; done < bytes.size();) {
            const std::size_t n = std::min(kSavePiece, bytes.size() - done);
            // Offsets start after the old contents, so the new bytes land behind them.
            if (!write_piece(out, head.size() + done,
                             reinterpret_cast<const std::uint8_t*>(bytes.data()) + done, n)) {
                return SaveEnd::kIoError;
            }
            done += n;
            // Progress counts only the new bytes, not the copied old ones.
            if (progress && progress(done, bytes.size())) {
                return SaveEnd::kCancelled;
            }
        }
        return SaveEnd::kSaved;
    };
    if (exists) {
        files::SafeWrite out(path.c_str());
        if (!out.ok()) {
            return SaveEnd::kCannotOpen;
        }
        const SaveEnd end =
            write_all(out, [](files::SafeWrite& o, std::uint64_t at, const std::uint8_t* in,
                              std::size_t n) { return o.write_at(at, in, n) == n; });
        if (end != SaveEnd::kSaved) {
            return end;
        }
        return out.commit() == 0 ? SaveEnd::kSaved : SaveEnd::kIoError;
    }
    files::NewFileWrite out(path);
    if (!out.ok()) {
        return SaveEnd::kCannotOpen;
    }
    const SaveEnd end =
        write_all(out, [](files::NewFileWrite& o, std::uint64_t at, const std::uint8_t* in,
                          std::size_t n) { return o.write_at(at, in, n) == 0; });
    if (end != SaveEnd::kSaved) {
        return end;
    }
    return out.commit(false) == 0 ? SaveEnd::kSaved : SaveEnd::kIoError;
}

// Keeps copies of the run options, the function-key definitions and the key bar's state, runs one
// Editor, then puts them back; run options changed in the configuration dialog stay as set. A
// closed bar is opened for the session with KeyBar forced to 1, and closed afterwards. The result
// is 0 or the key of a chosen tool.
std::uint16_t text_editor(ui::Ui& ui, const TextEditorRequest& request, TextEditorHooks& hooks,
                          TextEditorMemory& memory, Clipboard& clipboard, bool& wrote) {
    EditorRun run{ui, request, hooks, memory, clipboard, TextEditModel(), {}, {}};
    for (std::size_t i = 0; i < kRunOptions.size(); ++i) {
        run.saved_options[i] = ui.options[kRunOptions[i]];
    }
    // Help pages opened while editing belong to the editor's topic until this scope ends.
    const ui::HelpScope help(ui, {kTextEditorTopic, kEditorPageMain});
    const auto saved_keys = ui.fkeys.keys;
    const std::uint8_t key_bar = ui.options[loader::Option::KeyBar];
    const bool bar_was_open = ui.fkeys.open;
    if (!bar_was_open) {
        ui.options[loader::Option::KeyBar] = 1;
        ui::open_function_key_bar(ui);
    }
    Editor editor(run);
    const std::uint16_t result = editor.run();
    if (!bar_was_open) {
        ui::close_function_key_bar(ui);
        ui.options[loader::Option::KeyBar] = key_bar;
    }
    ui.fkeys.keys = saved_keys;
    ui.fkeys.last_set = 0;
    ui::hide_cursor(ui);
    // The cursor shape goes back to the one that the TallCursor option chooses.
    ui::set_cursor_type(ui, ui.options[loader::Option::TallCursor]);
    for (std::size_t i = 0; i < kRunOptions.size(); ++i) {
        if (!run.keep_options[i]) {
            ui.options[kRunOptions[i]] = run.saved_options[i];
        }
    }
    wrote = run.wrote;
    return result;
}

}  // namespace vellum::editors
