#include "editors/text_editor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "editors/text_detect.h"
#include "editors/text_editor_ui.h"
#include "files/names.h"
#include "files/safe_write.h"
#include "files/whole_file.h"
#include "loader/option_index.h"
#include "platform/key_codes.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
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

constexpr int kTextColour = ui::kEditorDataColour;
constexpr int kBlockColour = ui::kEditorTagColour;

constexpr std::size_t kSavePiece = 500;
// Bytes of a file read at most: every loaded byte costs at least a quarter
// of a buffer byte (UTF-16 line ends), so more can never fit.
constexpr std::size_t kMaxRead = kEditBufferSize * 4 + 16;

// Menu command codes that are not keys.
constexpr std::uint16_t kCommandNewFile = 1072;
constexpr std::uint16_t kCommandDeleteBlock = 1065;
constexpr std::uint16_t kCommandBlockOff = 1066;
// Menu items that name keys.
constexpr std::uint16_t kCommandSpecs = pk::kKeyShiftF12;
constexpr std::uint16_t kCommandChart = pk::kKeyF12;
constexpr std::uint16_t kCommandConfig = pk::kKeyAltF11;
constexpr std::uint16_t kCommandSaveBlock = pk::kKeyF11;

int upper(int c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

std::string extension_of(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        return {};
    }
    return files::upper(name.substr(dot + 1));
}

class Editor {
  public:
    explicit Editor(EditorRun& run) : r_(run), ui_(run.ui), m_(run.model) {}
    std::uint16_t run();

  private:
    int rows() const { return ui::screen(ui_).rows(); }
    int cols() const { return ui::screen(ui_).cols(); }
    int text_rows() const { return std::max(rows() - 5, 1); }
    bool norton() const { return ui_.options[loader::Option::NortonEditorKeys] != 0; }

    bool load();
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

    EditorRun& r_;
    ui::Ui& ui_;
    TextEditModel& m_;
    std::uint16_t result_ = 0;
    bool new_file_ = false;
};

bool Editor::load() {
    std::vector<std::uint8_t> bytes;
    std::uint64_t length = 0;
    if (r_.request.source != nullptr) {
        formats::ImageIo& io = *r_.request.source;
        length = io.size();
        bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxRead)));
        bytes.resize(io.read_at(0, bytes));
    } else if (!r_.path.empty()) {
        const int error = files::load_file_start(r_.path, bytes, kMaxRead);
        if (error == ENOENT) {
            ui::info_box(ui_, "\n" + editor_text("Starting new file..."), kEditorInfoDuration);
            return true;
        }
        if (error != 0) {
            ui::file_message_box(ui_, editor_text("Can't open file for READ..."), r_.shown_name);
            return false;
        }
        struct stat st {};
        length = ::stat(r_.path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size)
                                                   : bytes.size();
    } else {
        return true;
    }
    const std::span<const std::uint8_t> all(bytes);
    r_.unicode = looks_like_unicode(all.first(std::min(all.size(), kUnicodeTestBytes)), length);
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
    LoadRequest request;
    request.bytes = bytes;
    request.unicode = r_.unicode;
    request.tab_size = ui_.options[loader::Option::TabSize];
    request.capacity = m_.capacity;
    request.progress = [&](std::size_t done, std::size_t total) {
        return progress_or_esc(ui_, handle, done, total);
    };
    LoadResult loaded = load_text(request);
    if (handle != 0) {
        if (!loaded.cancelled) {
            ui::progress_update(ui_, handle, 0, 1, 1);
        }
        ui::close_window(ui_, handle);
    }
    if (loaded.cancelled) {
        // Esc while loading ends the editor.
        return false;
    }
    m_.set_lines(std::move(loaded.lines));
    const bool short_read = loaded.consumed < bytes.size() || bytes.size() < length;
    r_.incomplete = loaded.incomplete || (short_read && !r_.unicode);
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
    struct Key {
        int set;
        int key;
        const char* label;
        std::uint16_t code;
    };
    static constexpr Key kDefault[] = {
        {ui::kSetPlain, 2, "Ins Line", pk::kKeyF2},
        {ui::kSetPlain, 3, "Del Line", pk::kKeyF3},
        {ui::kSetPlain, 4, "Save As...", pk::kKeyF4},
        {ui::kSetPlain, 5, "Find...", pk::kKeyF5},
        {ui::kSetPlain, 6, "Replace...", pk::kKeyF6},
        {ui::kSetPlain, 7, "Tag Begin", pk::kKeyF7},
        {ui::kSetPlain, 8, "Tag End", pk::kKeyF8},
        {ui::kSetPlain, 9, "Goto Line", pk::kKeyF9},
        {ui::kSetPlain, 10, "Exit", pk::kKeyF10},
        {ui::kSetPlain, 11, "SaveTagged", pk::kKeyF11},
        {ui::kSetPlain, 12, "ASCIIChart", pk::kKeyF12},
        {ui::kSetAlt, 1, "View...", pk::kKeyAltF1},
        {ui::kSetAlt, 2, "Detokenize", pk::kKeyAltF2},
        {ui::kSetAlt, 3, "Print...", pk::kKeyAltF3},
        {ui::kSetAlt, 4, "Disassembl", pk::kKeyAltF4},
        {ui::kSetAlt, 5, "Find New", pk::kKeyAltF5},
        {ui::kSetAlt, 6, "Repl New", pk::kKeyAltF6},
        {ui::kSetAlt, 11, "Config", pk::kKeyAltF11},
        {ui::kSetAlt, 12, "UndoDelete", pk::kKeyAltU},
    };
    static constexpr Key kNorton[] = {
        {ui::kSetPlain, 2, "Save", pk::kKeyF2},
        {ui::kSetPlain, 3, "Mark", pk::kKeyF3},
        {ui::kSetPlain, 5, "Copy", pk::kKeyF5},
        {ui::kSetPlain, 6, "Move", pk::kKeyF6},
        {ui::kSetPlain, 7, "SearchNew", pk::kKeyF7},
        {ui::kSetPlain, 8, "Delete", pk::kKeyF8},
        {ui::kSetPlain, 10, "Quit", pk::kKeyF10},
        {ui::kSetAlt, 7, "ReplacNew", pk::kKeyAltF7},
        {ui::kSetAlt, 8, "Goto line", pk::kKeyAltF8},
        {ui::kSetAlt, 11, "Config", pk::kKeyAltF11},
        {ui::kSetShift, 2, "Save As...", pk::kKeyShiftF2},
        {ui::kSetShift, 3, "Mark Off", pk::kKeyShiftF3},
        {ui::kSetShift, 5, "Config", pk::kKeyShiftF5},
        {ui::kSetShift, 7, "S/R again", pk::kKeyShiftF7},
        {ui::kSetShift, 10, "Save&Quit", pk::kKeyShiftF10},
    };
    const auto define = [this](const Key& k) {
        char name[8];
        std::snprintf(name, sizeof name, "F%d", k.key);
        ui::define_function_key(ui_, k.set, k.key, name, k.label, k.code);
    };
    if (norton()) {
        for (const Key& k : kNorton) {
            define(k);
        }
    } else {
        for (const Key& k : kDefault) {
            define(k);
        }
    }
}

void Editor::draw_status() {
    const std::uint8_t label = ui::colour(ui_, ui::kEditorLabelColour);
    const std::uint8_t value = ui::colour(ui_, ui::kEditorValueColour);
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
    if (free < 10000) {
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(free));
    } else {
        std::snprintf(text, sizeof text, "%.1fk", static_cast<double>(free) / 1024.0);
    }
    ui::put_string_at(ui_, 1, 75, text, value);
    ui::put_string_at(ui_, 2, 0, "Type:", label);
    ui::put_string_at(ui_, 2, 6, r_.unicode ? "Unicode" : "Text", value);
    ui::put_string_at(ui_, 2, 15, "ASC:", label);
    const std::string& line = m_.line();
    if (m_.cursor.column < line.size()) {
        const auto c = static_cast<std::uint8_t>(line[m_.cursor.column]);
        std::snprintf(text, sizeof text, "$%2.2X (%d)", c, c);
    } else {
        std::snprintf(text, sizeof text, "<EOL>");
    }
    ui::put_string_at(ui_, 2, 20, text, value);
    ui::put_string_at(ui_, 2, 32, "Tag:", label);
    ui::put_string_at(ui_, 2, 37, m_.has_block ? "On " : "Off", value);
    ui::put_string_at(ui_, 2, 42, "Mode:", label);
    ui::put_string_at(ui_, 2, 48, norton() ? "Norton" : "Default", value);
    ui::put_string_at(ui_, 2, 58, "X:", label);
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
    if (m_.cursor.column < r_.left) {
        r_.left = m_.cursor.column;
    } else if (m_.cursor.column >= r_.left + width) {
        r_.left = m_.cursor.column - width + 1;
    }
    const TextPos from = m_.block_start;
    const TextPos to = m_.block_end;
    for (int row = 0; row < text_rows(); ++row) {
        const std::size_t index = m_.top + static_cast<std::size_t>(row);
        for (std::size_t c = 0; c < width; ++c) {
            const std::size_t column = r_.left + c;
            std::uint8_t ch = ' ';
            std::uint8_t attribute = normal;
            if (index < m_.lines.size()) {
                const std::string& line = m_.lines[index];
                if (column < line.size()) {
                    ch = static_cast<std::uint8_t>(line[column]);
                }
                const TextPos here{index, std::min(column, line.size())};
                if (m_.has_block && column <= line.size() && here >= from && here < to) {
                    attribute = tagged;
                }
            }
            s.at(static_cast<int>(c), 3 + row) = platform::Cell{ch, attribute};
        }
    }
}

void Editor::draw() {
    m_.window_rows = static_cast<std::size_t>(text_rows());
    m_.follow_cursor();
    const std::uint8_t title = ui::colour(ui_, ui::kEditorTitleColour);
    ui::put_string_at(ui_, 0, 0, std::string(static_cast<std::size_t>(cols()), ' '), title);
    ui::put_string_at(ui_, 0, 0, "\xFE", title);
    const std::string& heading = r_.request.title;
    ui::put_string_at(ui_, 0, (cols() - static_cast<int>(heading.size())) / 2, heading, title);
    draw_status();
    draw_text();
    ui::draw_function_key_bar(ui_, false);
    ui::set_cursor_type(ui_, m_.insert_mode ? 0 : 1);
    ui::set_text_cursor_position(ui_, static_cast<int>(m_.cursor.column - r_.left),
                                 3 + static_cast<int>(m_.cursor.line - m_.top));
    ui::show_cursor(ui_);
}

std::uint16_t Editor::menu(int start_mode) {
    const int t = kTextEditorTopic;
    ui::MenuTable table;
    ui::add_menu(table, "File", t, 1);
    ui::add_item(table, "^New file", kCommandNewFile, {}, false, 0, 0, 0, t, 29);
    ui::add_separator(table);
    ui::add_item(table, "^Save", pk::kKeyF4, "F4", false, 0, 0, 0, t, 7);
    ui::add_item(table, "save ^Tagged", kCommandSaveBlock, "F11", false, 0, 0, 0, t, 8);
    ui::add_separator(table);
    ui::add_item(table, "go to ^Viewer", 0x6800, "Alt-F1", false, 0, 0, 0, t, 20);
    ui::add_item(table, "go to ^UnLister", 0x6900, "Alt-F2", false, 0, 0, 0, t, 20);
    ui::add_item(table, "go to ^Print", 0x6A00, "Alt-F3", false, 0, 0, 0, t, 20);
    ui::add_item(table, "go to ^Disassembler", 0x6B00, "Alt-F4", false, 0, 0, 0, t, 20);
    ui::add_separator(table);
    ui::add_item(table, "e^Xit", pk::kKeyF10, "F10", false, 0, 0, 0, t, 7);
    ui::add_menu(table, "Edit", t, 2);
    ui::add_item(table, "^Copy tagged", pk::kKeyAltC, "Alt-C", false, 0, 0, 0, t, 22);
    ui::add_item(table, "^Move tagged", pk::kKeyAltM, "Alt-M", false, 0, 0, 0, t, 22);
    ui::add_item(table, "^Delete tagged", kCommandDeleteBlock, {}, false, 0, 0, 0, t, 22);
    ui::add_item(table, "delete ^Line", pk::kKeyF3, "F3", false, 0, 0, 0, t, 23);
    ui::add_item(table, "Delete to ^EOL", pk::kKeyCtrlK, "Ctrl-K", false, 0, 0, 0, t, 23);
    ui::add_separator(table);
    ui::add_item(table, "^Tag start", pk::kKeyF7, "F7", false, 0, 0, 0, t, 24);
    ui::add_item(table, "ta^G end", pk::kKeyF8, "F8", false, 0, 0, 0, t, 24);
    ui::add_item(table, "tag^S off", kCommandBlockOff, {}, false, 0, 0, 0, t, 24);
    ui::add_separator(table);
    ui::add_item(table, "^Format paragraph", pk::kKeyAltB, "Alt-B", false, 0, 0, 0, t, 25);
    ui::add_item(table, "^Insert blank line", pk::kKeyF2, "F2", false, 0, 0, 0, t, 23);
    ui::add_separator(table);
    ui::add_item(table, "^Undo delete", pk::kKeyAltU, "Alt-U", false, 0, 0, 0, t, 26);
    ui::add_menu(table, "Search/Replace", t, 3);
    ui::add_item(table, "^Search", pk::kKeyF5, "F5", false, 0, 0, 0, t, 9);
    ui::add_item(table, "Search ^New", pk::kKeyAltF5, "Alt-F5", false, 0, 0, 0, t, 9);
    ui::add_separator(table);
    ui::add_item(table, "^Replace", pk::kKeyF6, "F6", false, 0, 0, 0, t, 10);
    ui::add_item(table, "r^Eplace New", pk::kKeyAltF6, "Alt-F6", false, 0, 0, 0, t, 10);
    ui::add_menu(table, "Clipboard", t, 4);
    ui::add_item(table, "^Copy to clipboard", pk::kKeyGreyPlus, "Kpd +", false, 0, 0, 0, t, 17);
    ui::add_item(table, "^Append to clipboard", pk::kKeyAltGreyPlus, "Alt-Kpd +", false, 0, 0, 0, t,
                 17);
    ui::add_item(table, "c^Ut to clipboard", pk::kKeyGreyMinus, "Kpd -", false, 0, 0, 0, t, 17);
    ui::add_item(table, "cu^T/append to clpbd", pk::kKeyAltGreyMinus, "Alt-Kpd -", false, 0, 0, 0,
                 t, 17);
    ui::add_separator(table);
    ui::add_item(table, "^Paste from clipbrd", pk::kKeyGreyStar, "Kpd *", false, 0, 0, 0, t, 18);
    ui::add_separator(table);
    ui::add_item(table, "c^Lear clipboard", pk::kKeyAltZ, "Alt-Z", false, 0, 0, 0, t, 21);
    ui::add_menu(table, "Misc", t, 5);
    ui::add_item(table, "^Go to line#", pk::kKeyF9, "F9", false, 0, 0, 0, t, 12);
    ui::add_item(table, "^ASCII Chart", kCommandChart, "F12", false, 0, 0, 0, t, 14);
    ui::add_item(table, "^Memory usage", kCommandSpecs, "Shift-F12", false, 0, 0, 0, t, 15);
    ui::add_separator(table);
    ui::add_item(table, "^Config", kCommandConfig, "Alt-F11", false, 0, 0, 0, t, 13);
    ui::add_separator(table);
    ui::add_item(table, "^Help", pk::kKeyF1, "F1", false, 0, 0, 0, t, 0);
    return ui::run_menu_bar(ui_, table, start_mode, 0, false);
}

std::uint16_t Editor::popup() {
    const int t = kTextEditorTopic;
    ui::MenuTable table;
    ui::add_menu(table, "Tag Options", t, 6, ui_.mouse.col, ui_.mouse.row);
    ui::add_item(table, "c^Opy to clpbd", pk::kKeyGreyPlus, {}, false, 0, 0, 0, t, 17);
    ui::add_item(table, "^Append to clpbd", pk::kKeyAltGreyPlus, {}, false, 0, 0, 0, t, 17);
    ui::add_item(table, "^Cut to clpbd", pk::kKeyGreyMinus, {}, false, 0, 0, 0, t, 17);
    ui::add_item(table, "c^Ut/append to clpbd", pk::kKeyAltGreyMinus, {}, false, 0, 0, 0, t, 17);
    ui::add_item(table, "^Paste from clpbd", pk::kKeyGreyStar, {}, false, 0, 0, 0, t, 18);
    ui::add_item(table, "^Delete", kCommandDeleteBlock, {}, false, 0, 0, 0, t, 19);
    ui::add_separator(table);
    ui::add_item(table, "^Save tagged", kCommandSaveBlock, "F11", false, 0, 0, 0, t, 8);
    ui::add_item(table, "^Format paragraph", pk::kKeyAltB, "Alt-B", false, 0, 0, 0, t, 25);
    ui::fit_popup(table.menus.back(), cols(), rows());
    return ui::run_menu_bar(ui_, table, ui::kMenuStartSide, 0, true);
}

std::uint16_t Editor::mouse() {
    const ui::MouseState& mouse = ui_.mouse;
    if (mouse.row == 0 && (mouse.type == ui::kMousePress || mouse.type == ui::kMouseClick)) {
        return mouse.col == 0 ? pk::kKeyEsc : pk::kEventMenuRequest;
    }
    if (ui::mouse_on_function_key_bar(ui_)) {
        return mouse.type == ui::kMousePress ? ui::function_key_bar_click(ui_) : 0;
    }
    const int first = 3;
    const int last = first + text_rows() - 1;
    if (mouse.row < first || mouse.row > last) {
        return 0;
    }
    if (mouse.button == 2 && mouse.type == ui::kMouseClick) {
        return popup();
    }
    if (mouse.button == 1 && (mouse.type == ui::kMousePress || mouse.type == ui::kMouseClick)) {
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
    if (!ask_save_changes(r_)) {
        return true;
    }
    result_ = answer;
    return false;
}

bool Editor::command(std::uint16_t key) {
    ui::Ui& ui = ui_;
    if (norton()) {
        NortonState state;
        state.marking = r_.norton_marking;
        state.block = m_.has_block;
        state.last_replace = r_.memory.last_was_replace;
        state.at_page_top = m_.cursor.line == m_.top;
        key = norton_key(key, state);
        switch (key) {
            case 0:
                return true;
            case kNortonMarkStart:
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
                if (!m_.modified || save_buffer(r_, false)) {
                    result_ = 0;
                    return false;
                }
                return true;
            default:
                break;
        }
    }
    switch (key) {
        case pk::kKeyLeft:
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
            m_.auto_indent = ui.options[loader::Option::AutoIndent] != 0;
            report_status(r_, m_.enter());
            break;
        case pk::kKeyBackspace:
            report_status(r_, m_.backspace());
            break;
        case pk::kKeyDel:
            report_status(r_, m_.delete_char());
            break;
        case pk::kKeyF2:
            report_status(r_, m_.insert_empty_line());
            break;
        case pk::kKeyF3:
        case pk::kKeyAltD:
        case pk::kKeyCtrlY:
            report_status(r_, m_.delete_line());
            break;
        case pk::kKeyAltU:
            report_status(r_, m_.undo_delete());
            break;
        case pk::kKeyCtrlK:
            m_.delete_to_line_end();
            break;
        case pk::kKeyF7:
            m_.tag_begin();
            break;
        case pk::kKeyF8:
            m_.tag_end();
            break;
        case pk::kKeyAltT:
            m_.tag_toggle();
            break;
        case kCommandBlockOff:
            m_.clear_block();
            break;
        case kCommandDeleteBlock:
            report_status(r_, m_.delete_block());
            break;
        case pk::kKeyAltC:
            report_status(r_, m_.copy_block());
            break;
        case pk::kKeyAltM:
            report_status(r_, m_.move_block());
            break;
        case pk::kKeyAltB:
            report_status(r_, m_.format(ui.options[loader::Option::BlockFormatWidth],
                                        ui.options[loader::Option::JustifyParagraph] != 0));
            break;
        case pk::kKeyGreyPlus:
            copy_to_clipboard(r_, false, false);
            break;
        case pk::kKeyAltGreyPlus:
        case pk::kKeyCtrlGreyPlus:
            copy_to_clipboard(r_, true, false);
            break;
        case pk::kKeyGreyMinus:
            copy_to_clipboard(r_, false, true);
            break;
        case pk::kKeyAltGreyMinus:
        case pk::kKeyCtrlGreyMinus:
            copy_to_clipboard(r_, true, true);
            break;
        case pk::kKeyGreyStar:
            paste_clipboard(r_);
            break;
        case pk::kKeyAltZ:
            clear_clipboard(ui, r_.clipboard);
            break;
        case pk::kKeyF4:
            save_buffer(r_, true);
            break;
        case pk::kKeyF11:
            save_block(r_);
            break;
        case pk::kKeyF5:
            search_text(r_, false);
            break;
        case pk::kKeyAltF5:
            search_text(r_, true);
            break;
        case pk::kKeyF6:
            replace_text(r_, false);
            break;
        case pk::kKeyAltF6:
            replace_text(r_, true);
            break;
        case pk::kKeyF9:
            go_to_line_dialog(r_);
            break;
        case pk::kKeyF12:
            ascii_chart(r_);
            break;
        case pk::kKeyShiftF12:
            editor_specs(r_);
            break;
        case pk::kKeyAltF11:
            configure();
            break;
        case pk::kKeyAltF12:
            if (r_.help_source && r_.hooks.help_preview) {
                r_.hooks.help_preview(m_.lines, r_.help_topic, r_.help_page);
            }
            break;
        case pk::kKeyF1:
            ui::open_help(ui);
            break;
        case pk::kKeyF10:
        case pk::kKeyEsc:
        case pk::kKeyAltX:
            return leave(0);
        case pk::kKeyAltF1:
        case pk::kKeyAltF2:
        case pk::kKeyAltF3:
        case pk::kKeyAltF4:
            return leave(static_cast<std::uint16_t>(0x6800 + (key - pk::kKeyAltF1)));
        case kCommandNewFile:
            if (ask_save_changes(r_)) {
                new_file_ = true;
                return false;
            }
            break;
        default: {
            // Any other key with a character code types it.
            const auto c = static_cast<std::uint8_t>(key & 0xFF);
            const bool event =
                key == pk::kEventMouse || key == pk::kEventMenuRequest || key == pk::kEventAltShift;
            if (c >= 0x20 && !event) {
                report_status(r_, m_.type_char(c));
            }
            break;
        }
    }
    return true;
}

std::uint16_t Editor::run() {
    r_.path = r_.request.path;
    r_.shown_name = r_.path.empty() ? r_.request.source_name : r_.path;
    for (;;) {
        apply_name_rules();
        if (!load()) {
            return 0;
        }
        define_keys();
        ui_.fkeys.last_set = 0;
        const int area = ui::paint_area(ui_, 0, 0, cols(), std::max(rows() - 2, 1),
                                        ui::colour(ui_, kTextColour));
        bool running = true;
        while (running) {
            draw();
            std::uint16_t key = ui::wait_for_event(ui_, -1);
            if (key == pk::kEventMouse) {
                key = mouse();
            }
            if (key == pk::kEventMenuRequest) {
                ui::hide_cursor(ui_);
                key = menu(ui_.mouse.row == 0 ? ui::kMenuStartAtMouse : ui::kMenuStartClosed);
            }
            if (key == 0) {
                continue;
            }
            running = command(key);
        }
        ui::close_window(ui_, area);
        if (!new_file_) {
            return result_;
        }
        // The new-file command: the editor starts again on an unnamed buffer.
        new_file_ = false;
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

std::string editor_text(std::string_view text) {
    return "\xF7"
           "C" +
           std::string(text);
}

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
            return state.last_replace ? pk::kKeyF6 : pk::kKeyF5;
        case pk::kKeyAltF8:
            return pk::kKeyF9;
        case pk::kKeyShiftF5:
            return pk::kKeyAltF11;
        case pk::kKeyF3:
            return state.marking ? kNortonMarkEnd : kNortonMarkStart;
        case pk::kKeyShiftF3:
            return kNortonMarkOff;
        case pk::kKeyF8:
            return state.block ? kNortonDeleteBlock : pk::kKeyF3;
        case pk::kKeyF2:
            return kNortonSave;
        case pk::kKeyShiftF2:
            return pk::kKeyF4;
        case pk::kKeyShiftF10:
            return kNortonSaveAndQuit;
        case pk::kKeyCtrlHome:
            return pk::kKeyCtrlPgUp;
        case pk::kKeyCtrlEnd:
            return pk::kKeyCtrlPgDn;
        case pk::kKeyPgDn:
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
            return 0;
        default:
            return key;
    }
}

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
                head.append(piece, static_cast<std::size_t>(n));
            }
            ::close(fd);
        }
    }
    const auto write_all = [&](auto& out, auto write_piece) -> SaveEnd {
        if (!head.empty() &&
            !write_piece(out, 0, reinterpret_cast<const std::uint8_t*>(head.data()), head.size())) {
            return SaveEnd::kIoError;
        }
        for (std::size_t done = 0; done < bytes.size();) {
            const std::size_t n = std::min(kSavePiece, bytes.size() - done);
            if (!write_piece(out, head.size() + done,
                             reinterpret_cast<const std::uint8_t*>(bytes.data()) + done, n)) {
                return SaveEnd::kIoError;
            }
            done += n;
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

std::uint16_t text_editor(ui::Ui& ui, const TextEditorRequest& request, TextEditorHooks& hooks,
                          TextEditorMemory& memory, Clipboard& clipboard, bool& wrote) {
    EditorRun run{ui, request, hooks, memory, clipboard, TextEditModel(), {}, {}};
    for (std::size_t i = 0; i < kRunOptions.size(); ++i) {
        run.saved_options[i] = ui.options[kRunOptions[i]];
    }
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
