/*
 * Runs the help viewer, a framed window that either browses the Main Index and pages of the help
 * file or previews one page from its source text. show_help blocks a second viewer, puts an
 * Esc-only function key bar in place and hides the cursor, runs a Viewer, and then puts back the
 * keys, the cursor and the open flags. Viewer::run loads the file (except in preview), opens the
 * window, shows the index or the current page, then loops on wait_for_event until on_key answers
 * false or the window is gone. Index mode rebuilds visible_ from expanded_ after each expand or
 * collapse. Page mode keeps pre-rendered lines_ and a scroll position, first_line_.
 * render_help_line turns one markup string into a row of cells for both modes.
 */
#include "ui/help_viewer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/key_codes.h"
#include "ui/controls.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/help_file.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/screen_services.h"
#include "ui/ui.h"

namespace vellum::ui {

namespace {

namespace pk = platform;

constexpr int kWindowWidth = 70;
// The style height is the screen's rows less 7, but never under kBodyRow + kRowsBelowBody + 3 = 7.
// A 25-row screen gives a height of 18.
constexpr int kScreenRowsLess = 7;
// Text rows: the title row, one blank row, the body, a rule and the buttons.
constexpr int kBodyRow = 2;
// The separator is drawn at area height - 2 and the buttons at height - 1, so these two rows are
// kept out of the body.
constexpr int kRowsBelowBody = 2;
// A press this close to the top or bottom of a page scrolls it.
constexpr int kPressScrollRows = 5;

// Single-byte glyphs written straight into cells; index_row draws the tree marks and
// draw_scroll_bar draws the bar.
constexpr uint8_t kMarkCollapsed = 0x10;
constexpr uint8_t kMarkExpanded = 0x1F;
constexpr uint8_t kMarkChild = 0xC3;
constexpr uint8_t kMarkLastChild = 0xC0;
constexpr uint8_t kMarkBranch = 0xC4;
constexpr uint8_t kBarUp = 0x1E;
constexpr uint8_t kBarDown = 0x1F;
constexpr uint8_t kBarTrack = 0xB1;
constexpr uint8_t kBarThumb = 0x08;
constexpr uint8_t kBarPlain = 0xB3;
// The index mark sits in the second column of a row.
constexpr int kMarkColumn = 1;

// Markup is \xF7 followed by a letter. The literal is split after each \xF7 because a hex escape
// would otherwise swallow a following hex digit such as C, B or E.
constexpr std::string_view kNotFound =
    "\xF7"
    "CUnable to find HELP file!";
constexpr std::string_view kWrongVersion =
    "\xF7"
    "C\xF7"
    "BUnable to display HELP.\xF7"
    "B\nThe HELP file is not the correct version.";
constexpr std::string_view kDamaged =
    "\xF7"
    "C\xF7"
    "BUnable to display HELP.\xF7"
    "B\nThe HELP file is damaged.";
constexpr std::string_view kNoMemory =
    "\xF7"
    "CMemory critically low. Can't display HELP!";
constexpr std::string_view kNoHelp =
    "\xF7"
    "LNo HELP is available for this topic.";
// E clears the row, L aligns left and B toggles emphasis around the title. show_page and
// show_preview reuse the first six bytes (the E, L and B pairs) as the prefix of a page title.
constexpr std::string_view kIndexTitle =
    "\xF7"
    "E\xF7"
    "L\xF7"
    "BMain Index\xF7"
    "B";
// Passed as %s to snprintf through data(); this works because the view covers a literal, which is
// zero-terminated.
constexpr std::string_view kMarkup = "\xF7";

// Scrolling keys with their Ctrl and Alt forms.
enum class Move { kNone, kUp, kDown, kPageUp, kPageDown, kHome, kEnd };

// The order of Move matters: on_key indexes its target arrays with static_cast<int>(move), so
// kNone at 0 through kEnd at 6 must match those arrays.
Move move_of(uint16_t code) {
    switch (code) {
        case pk::kKeyUp:
        case pk::kKeyCtrlUp:
        case pk::kKeyAltUp:
            return Move::kUp;
        case pk::kKeyDown:
        case pk::kKeyCtrlDown:
        case pk::kKeyAltDown:
            return Move::kDown;
        case pk::kKeyPgUp:
        case pk::kKeyCtrlPgUp:
        case pk::kKeyAltPgUp:
            return Move::kPageUp;
        case pk::kKeyPgDn:
        case pk::kKeyCtrlPgDn:
        case pk::kKeyAltPgDn:
            return Move::kPageDown;
        case pk::kKeyHome:
        case pk::kKeyCtrlHome:
        case pk::kKeyAltHome:
            return Move::kHome;
        case pk::kKeyEnd:
        case pk::kKeyCtrlEnd:
        case pk::kKeyAltEnd:
            return Move::kEnd;
        default:
            return Move::kNone;
    }
}

// One drawn index row: the position of its entry in file_.index and whether it gets the last-child
// mark.
struct VisibleRow {
    int entry = 0;
    bool last_child = false;
};

// State for one viewer session. cursor_ and top_ serve index mode, and lines_ and first_line_
// serve page and preview mode.
class Viewer {
  public:
    Viewer(Ui& ui, bool preview, const HelpInput& input)
        : ui_(ui), preview_(preview), input_(input) {}

    void run();

  private:
    enum class Mode { kIndex, kPage };

    bool load();
    bool open_window();
    // run checks window_of before each on_key, so handlers reached from the loop find the window
    // present.
    Window& win() { return *window_of(ui_, handle_); }
    // Area height less the title and blank rows and the rule and button rows, at least 1. A 16-row
    // area gives 12 body rows.
    int body_rows() { return std::max(win().area.height() - kBodyRow - kRowsBelowBody, 1); }
    int body_top() { return win().area.top + kBodyRow; }

    void set_buttons(std::initializer_list<std::string_view> labels);
    void put_line(int row, const std::vector<pk::Cell>& cells);
    void put_markup_row(int row, std::string_view text);
    void draw_scroll_bar(int total, int first);

    // Main Index.
    void build_visible_rows();
    int row_of_entry(int entry) const;
    int row_of_page(int topic, int page) const;
    bool several_pages(int entry) const;
    std::vector<pk::Cell> index_row(int row, bool cursor);
    void show_index(int cursor, int top);
    void draw_index();
    void move_index_cursor(int cursor);
    void expand(int row);
    void collapse(int row);
    void act_on_row(int row);

    // Pages.
    void show_page(int topic, int page);
    void show_preview();
    void draw_page();
    void scroll_page(int first);
    void step_page(int direction);

    bool on_key(uint16_t code);
    bool on_hot_key(uint16_t key);
    bool on_mouse();
    std::optional<int> scroll_bar_target(int total, int first);

    Ui& ui_;
    bool preview_;
    // A reference to the caller's input; show_help keeps it alive for the viewer's whole life.
    const HelpInput& input_;
    // Used only when the input supplies no file table of its own.
    files::FileTable private_files_;
    // Kept open after load because each page is read from the file when it is shown.
    std::unique_ptr<FileHelpSource> source_;
    HelpFile file_;
    // One flag per topic; a collapsed topic shows only its first index entry.
    std::array<bool, kHelpTopics> expanded_ = {};
    std::vector<VisibleRow> visible_;
    // 0 means no window; draw_window reports failure that way.
    int handle_ = 0;
    Mode mode_ = Mode::kIndex;
    int cursor_ = 0;
    int top_ = 0;
    // The page on show, which Next, Previous and Index use to find its index row.
    int topic_ = 0;
    int page_ = 0;
    // Body lines rendered once per page, so scrolling only copies cells.
    std::vector<std::vector<pk::Cell>> lines_;
    int first_line_ = 0;
};

bool Viewer::load() {
    // A caller-supplied file table wins over the viewer's own.
    files::FileTable& table = input_.files != nullptr ? *input_.files : private_files_;
    source_ = std::make_unique<FileHelpSource>(table, input_.file_path);
    if (!source_->is_open()) {
        trace(ui_, -1, "Unable to find HELP file", "Help");
        attention_box(ui_, kNotFound);
        return false;
    }
    trace(ui_, -1, "Reading HELP dictionary and index", "Help");
    // Each failure shows its own attention box; only the not-found and damaged cases also trace.
    switch (load_help_file(*source_, file_, input_.memory_limit)) {
        case HelpStatus::kOk:
            return true;
        case HelpStatus::kWrongVersion:
            attention_box(ui_, kWrongVersion);
            return false;
        case HelpStatus::kDamaged:
            trace(ui_, -1, "HELP file damaged", "Help");
            attention_box(ui_, kDamaged);
            return false;
        case HelpStatus::kNoMemory:
            attention_box(ui_, kNoMemory);
            return false;
    }
    // Reached only by a value outside the enum.
    return false;
}

bool Viewer::open_window() {
    // The style fields must be set before draw_window, which builds the window from ui_.style.
    set_window_kind(ui_, kKindPlain);
    WindowStyle& st = ui_.style;
    st.title = preview_ ? " Help Preview " : " Help ";
    st.width = kWindowWidth;
    st.height = std::max(screen(ui_).rows() - kScreenRowsLess, kBodyRow + kRowsBelowBody + 3);
    st.text_inset = 0;
    handle_ = draw_window(ui_);
    return handle_ != 0;
}

// Releases the previous mode's controls first so that old buttons do not stay live, blanks the
// bottom row, draws the rule above it, then lays the new buttons on the bottom row.
void Viewer::set_buttons(std::initializer_list<std::string_view> labels) {
    Window& w = win();
    release_controls(ui_, handle_);
    const int row = w.area.top + w.area.height() - 1;
    for (int col = w.area.left; col <= w.area.right; ++col) {
        screen(ui_).at(col, row) = pk::Cell{' ', w.colours.text};
    }
    draw_separator(ui_, handle_, w.area.height() - 2);
    const int first = button_row(ui_, handle_, labels, 0);
    // A negative result from button_row is clamped so that focus stays a valid index.
    win().dialog.focus = static_cast<uint8_t>(std::max(first, 0));
    draw_all_controls(ui_, handle_);
}

// Pads with blank cells in the text colour so that a shorter line erases what the row held; cells
// past the area width are dropped.
void Viewer::put_line(int row, const std::vector<pk::Cell>& cells) {
    Window& w = win();
    for (int i = 0; i < w.area.width(); ++i) {
        screen(ui_).at(w.area.left + i, row) = i < static_cast<int>(cells.size())
                                                   ? cells[static_cast<size_t>(i)]
                                                   : pk::Cell{' ', w.colours.text};
    }
}

// `row` counts from the top of the area, not from the screen.
void Viewer::put_markup_row(int row, std::string_view text) {
    put_line(win().area.top + row, render_help_line(text, win().colours, win().area.width()));
}

void Viewer::draw_scroll_bar(int total, int first) {
    Window& w = win();
    const int rows = body_rows();
    const int col = w.frame.right;
    const int top = body_top();
    const uint8_t attr = w.colours.frame;
    auto& s = screen(ui_);
    // Shows a plain bar when everything fits or when there are fewer than 3 rows, which leaves no
    // room for both arrows and a track.
    if (total <= rows || rows < 3) {
        for (int r = 0; r < rows; ++r) {
            s.at(col, top + r) = pk::Cell{kBarPlain, attr};
        }
        return;
    }
    s.at(col, top) = pk::Cell{kBarUp, attr};
    s.at(col, top + rows - 1) = pk::Cell{kBarDown, attr};
    const int track = rows - 2;
    for (int r = 1; r <= track; ++r) {
        s.at(col, top + r) = pk::Cell{kBarTrack, attr};
    }
    const int last_first = total - rows;
    // Rounds first * (track - 1) / last_first to the nearest row. With 12 rows, track 10 and 40
    // lines, last_first is 28; first 14 gives (252 + 28) / 56 = 5.
    const int at =
        (2 * std::clamp(first, 0, last_first) * (track - 1) + last_first) / (2 * last_first);
    s.at(col, top + 1 + at) = pk::Cell{kBarThumb, attr};
}

// Answers a new first row for a mouse position on the bar column beside the body. The arrows give
// first ± 1 without clamping, because draw_index and draw_page clamp what they are given.
std::optional<int> Viewer::scroll_bar_target(int total, int first) {
    const int rows = body_rows();
    const int top = body_top();
    const MouseState& m = ui_.mouse;
    if (m.col != win().frame.right || m.row < top || m.row >= top + rows) {
        return std::nullopt;
    }
    if (m.row == top) {
        return first - 1;
    }
    if (m.row == top + rows - 1) {
        return first + 1;
    }
    const int track = rows - 2;
    const int last_first = std::max(total - rows, 0);
    // A track of one row or less leaves track - 1 at zero, so the position stays put rather than
    // being divided by zero.
    if (track <= 1) {
        return first;
    }
    // The inverse of the thumb formula, rounded. With track 10 and last_first 28, the top track
    // row gives 0 and the bottom one (9) gives (504 + 9) / 18 = 28.
    return ((m.row - top - 1) * 2 * last_first + (track - 1)) / (2 * (track - 1));
}

// Walks the entries in file order: an entry of a collapsed topic hides the
// entries of its topic that follow it.
void Viewer::build_visible_rows() {
    visible_.clear();
    int hidden_topic = -1;
    for (size_t i = 0; i < file_.index.size(); ++i) {
        const HelpIndexEntry& e = file_.index[i];
        if (e.topic == hidden_topic) {
            continue;
        }
        // A new topic ends any hiding, so its first entry is always listed.
        hidden_topic = -1;
        if (!visible_.empty()) {
            const HelpIndexEntry& prev = file_.index[static_cast<size_t>(visible_.back().entry)];
            // When the topic changes after a child row (page != 0), that row closed its branch.
            // For entries 3/0, 3/1, 3/2, 4/0 with topic 3 expanded, row 3/2 gets the last-child
            // mark.
            if (prev.topic != e.topic && prev.page != 0) {
                visible_.back().last_child = true;
            }
        }
        visible_.push_back(VisibleRow{static_cast<int>(i), false});
        // Heading and single-page topics are never expanded, so only their first entry is listed.
        if (!expanded_[e.topic]) {
            hidden_topic = e.topic;
        }
    }
    // The last row of the whole index may also close a branch.
    if (!visible_.empty() && file_.index[static_cast<size_t>(visible_.back().entry)].page != 0) {
        visible_.back().last_child = true;
    }
}

// Linear search; -1 when the entry is hidden, which move_index_cursor clamps to row 0.
int Viewer::row_of_entry(int entry) const {
    for (size_t r = 0; r < visible_.size(); ++r) {
        if (visible_[r].entry == entry) {
            return static_cast<int>(r);
        }
    }
    return -1;
}

// The first visible row for the topic and page, or -1.
int Viewer::row_of_page(int topic, int page) const {
    for (size_t r = 0; r < visible_.size(); ++r) {
        const HelpIndexEntry& e = file_.index[static_cast<size_t>(visible_[r].entry)];
        if (e.topic == topic && e.page == page) {
            return static_cast<int>(r);
        }
    }
    return -1;
}

// Goes by the topic table's page count, not by how many index entries the topic has.
bool Viewer::several_pages(int entry) const {
    const HelpIndexEntry& e = file_.index[static_cast<size_t>(entry)];
    return file_.topics[e.topic].pages > 1;
}

// The prefix depends on the row kind. A heading has none and is underlined; a single-page topic
// gets two spaces; a collapsed topic gets a space and the collapsed mark; an expanded topic's page
// 0 gets a space, the expanded mark and emphasis; other pages get a branch mark. The cursor colour
// overrides all of these, and text past the width is cut.
std::vector<pk::Cell> Viewer::index_row(int row, bool cursor) {
    const WindowColours& c = win().colours;
    const VisibleRow& v = visible_[static_cast<size_t>(row)];
    const HelpIndexEntry& e = file_.index[static_cast<size_t>(v.entry)];
    const HelpTopic& t = file_.topics[e.topic];
    std::string text;
    uint8_t attr = c.text;
    if (t.heading) {
        attr = c.underline;
    } else if (t.pages <= 1) {
        text = "  ";
    } else if (!expanded_[e.topic]) {
        text = " ";
        text += static_cast<char>(kMarkCollapsed);
    } else if (e.page == 0) {
        text = " ";
        text += static_cast<char>(kMarkExpanded);
        attr = c.emphasis;
    } else {
        text = "  ";
        text += static_cast<char>(v.last_child ? kMarkLastChild : kMarkChild);
        text += static_cast<char>(kMarkBranch);
    }
    text += file_.title(static_cast<size_t>(v.entry));
    if (cursor) {
        attr = c.selection;
    }
    const int width = win().area.width();
    std::vector<pk::Cell> cells(static_cast<size_t>(width), pk::Cell{' ', attr});
    for (size_t i = 0; i < text.size() && i < cells.size(); ++i) {
        cells[i].ch = static_cast<uint8_t>(text[i]);
    }
    return cells;
}

void Viewer::draw_index() {
    const int rows = body_rows();
    const int count = static_cast<int>(visible_.size());
    // Clamped so that the last screen of rows is full and a stale top_ after a collapse stays in
    // range.
    top_ = std::clamp(top_, 0, std::max(count - rows, 0));
    put_markup_row(0, kIndexTitle);
    put_markup_row(1, "");
    for (int r = 0; r < rows; ++r) {
        const int row = top_ + r;
        put_line(body_top() + r,
                 row < count ? index_row(row, row == cursor_) : std::vector<pk::Cell>{});
    }
    draw_scroll_bar(count, top_);
}

// `top` may be negative or too large; draw_index clamps it.
void Viewer::show_index(int cursor, int top) {
    const bool was_index = mode_ == Mode::kIndex;
    mode_ = Mode::kIndex;
    cursor_ = std::clamp(cursor, 0, std::max(static_cast<int>(visible_.size()) - 1, 0));
    top_ = top;
    // Buttons are rebuilt only on a mode change or when none exist, so index redraws keep the
    // focus.
    if (!was_index || win().dialog.controls.empty()) {
        set_buttons({"Help", "Cancel"});
    }
    trace(ui_, -1, "Showing the Main Index", "Help");
    draw_index();
}

// Scrolls only as far as needed to keep the cursor within the body rows.
void Viewer::move_index_cursor(int cursor) {
    const int count = static_cast<int>(visible_.size());
    if (count == 0) {
        return;
    }
    cursor_ = std::clamp(cursor, 0, count - 1);
    const int rows = body_rows();
    if (cursor_ < top_) {
        top_ = cursor_;
    } else if (cursor_ >= top_ + rows) {
        top_ = cursor_ - rows + 1;
    }
    draw_index();
}

// Only a multi-page topic that is still collapsed expands. The cursor is found again after the
// rebuild because rows below shift.
void Viewer::expand(int row) {
    if (row < 0 || row >= static_cast<int>(visible_.size())) {
        return;
    }
    const int entry = visible_[static_cast<size_t>(row)].entry;
    const HelpIndexEntry& e = file_.index[static_cast<size_t>(entry)];
    if (!several_pages(entry) || expanded_[e.topic]) {
        return;
    }
    expanded_[e.topic] = true;
    build_visible_rows();
    move_index_cursor(row_of_entry(entry));
}

// Works from any row of the topic. Afterwards the cursor goes to the topic's page 0 row, else to
// its first visible row, else to row 0.
void Viewer::collapse(int row) {
    if (row < 0 || row >= static_cast<int>(visible_.size())) {
        return;
    }
    const int topic =
        file_.index[static_cast<size_t>(visible_[static_cast<size_t>(row)].entry)].topic;
    expanded_[topic] = false;
    build_visible_rows();
    int to = row_of_page(topic, 0);
    if (to < 0) {
        for (size_t r = 0; r < visible_.size() && to < 0; ++r) {
            if (file_.index[static_cast<size_t>(visible_[r].entry)].topic == topic) {
                to = static_cast<int>(r);
            }
        }
    }
    move_index_cursor(std::max(to, 0));
}

void Viewer::act_on_row(int row) {
    if (row < 0 || row >= static_cast<int>(visible_.size())) {
        return;
    }
    const int entry = visible_[static_cast<size_t>(row)].entry;
    const HelpIndexEntry& e = file_.index[static_cast<size_t>(entry)];
    const HelpTopic& t = file_.topics[e.topic];
    // A collapsed multi-page topic expands on the first activation instead of opening its page.
    if (!t.heading && several_pages(entry) && !expanded_[e.topic]) {
        expand(row);
        return;
    }
    show_page(e.topic, e.page);
}

void Viewer::show_page(int topic, int page) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "Showing topic %d page %d", topic, page);
    trace(ui_, -1, buf, "Help");
    // As in show_index, the buttons change only when switching modes.
    if (mode_ != Mode::kPage || win().dialog.controls.empty()) {
        mode_ = Mode::kPage;
        set_buttons({"Next", "Previous", "Index", "Cancel"});
    }
    topic_ = topic;
    page_ = page;
    first_line_ = 0;
    lines_.clear();
    const WindowColours& c = win().colours;
    const int width = win().area.width();
    HelpPage p;
    // A failed read leaves lines_ empty and shows "Topic unknown (t/p)" with the no-help line
    // below it.
    if (!read_help_page(*source_, file_, topic, page, p)) {
        std::snprintf(buf, sizeof buf, "%sE%sL%sBTopic unknown (%d/%d)%sB", kMarkup.data(),
                      kMarkup.data(), kMarkup.data(), topic, page, kMarkup.data());
        put_markup_row(0, buf);
        put_markup_row(1, kNoHelp);
        draw_page();
        return;
    }
    // The title comes from the first index entry of this page, or stays empty when the index has
    // none.
    const int entry = file_.find_entry(topic, page);
    const std::string title =
        entry >= 0 ? std::string(file_.title(static_cast<size_t>(entry))) : std::string();
    std::snprintf(buf, sizeof buf, " (%d/%d)", topic, page);
    // Title row: clear, left and emphasis on, then the title and " (t/p)", emphasis off, then the
    // function-key text right-aligned and emphasised.
    put_markup_row(0, std::string(kIndexTitle.substr(0, 6)) + title + buf +
                          "\xF7"
                          "B" +
                          "\xF7"
                          "R\xF7"
                          "B" +
                          p.fkey +
                          "\xF7"
                          "B");
    put_markup_row(1, "");
    // Budget of stored_lines + 1 rendered lines; 20 stored lines need 21 * kRenderedLineBytes.
    // When over the limit, one message line replaces the body.
    const uint64_t need = (static_cast<uint64_t>(p.stored_lines) + 1) * kRenderedLineBytes;
    if (need > input_.memory_limit) {
        std::snprintf(buf, sizeof buf,
                      "%sLNot enough memory left to display HELP! (need %lu bytes)", kMarkup.data(),
                      static_cast<unsigned long>(need));
        lines_.push_back(render_help_line(buf, c, width));
    } else {
        for (const std::string& l : p.body) {
            lines_.push_back(render_help_line(l, c, width));
        }
    }
    draw_page();
}

// Builds the page from input_.preview_source instead of the file; the topic and page numbers in
// the title come from ui_.help.
void Viewer::show_preview() {
    mode_ = Mode::kPage;
    set_buttons({"Ok"});
    const std::vector<std::string> lines = split_zero_terminated(input_.preview_source);
    const HelpPageSource s = parse_page_source(lines);
    char buf[32];
    std::snprintf(buf, sizeof buf, " (%d/%d)", ui_.help.topic, ui_.help.page);
    put_markup_row(0, std::string(kIndexTitle.substr(0, 6)) + (s.has_title ? s.title : "No title") +
                          buf +
                          "\xF7"
                          "B" +
                          "\xF7"
                          "R\xF7"
                          "B" +
                          s.fkey +
                          "\xF7"
                          "B");
    // Without a body section, the row under the title says no help is available.
    put_markup_row(1, s.has_body ? std::string_view() : kNoHelp);
    const uint64_t need = (s.body.size() + 3) * kRenderedLineBytes;
    if (need > input_.memory_limit) {
        char message[96];
        std::snprintf(message, sizeof message,
                      "%sLNot enough memory left to display HELP! (need %lu bytes)", kMarkup.data(),
                      static_cast<unsigned long>(need));
        lines_.push_back(render_help_line(message, win().colours, win().area.width()));
    } else {
        for (const std::string& l : s.body) {
            lines_.push_back(render_help_line(l, win().colours, win().area.width()));
        }
    }
    draw_page();
}

void Viewer::draw_page() {
    const int rows = body_rows();
    const int count = static_cast<int>(lines_.size());
    // Clamping here lets scroll_page and the End key pass any value, even lines_.size().
    first_line_ = std::clamp(first_line_, 0, std::max(count - rows, 0));
    for (int r = 0; r < rows; ++r) {
        const int line = first_line_ + r;
        put_line(body_top() + r,
                 line < count ? lines_[static_cast<size_t>(line)] : std::vector<pk::Cell>{});
    }
    draw_scroll_bar(count, first_line_);
}

void Viewer::scroll_page(int first) {
    first_line_ = first;
    draw_page();
}

// Steps through visible_ rows circularly, so Next and Previous follow index order over visible
// entries only. A page not in visible_ starts from row 0. With 5 rows, from 0 and direction -1:
// ((-1 % 5) + 5) % 5 = 4.
void Viewer::step_page(int direction) {
    const int count = static_cast<int>(visible_.size());
    if (count == 0) {
        return;
    }
    const int from = std::max(row_of_page(topic_, page_), 0);
    const int to = ((from + direction) % count + count) % count;
    const HelpIndexEntry& e =
        file_.index[static_cast<size_t>(visible_[static_cast<size_t>(to)].entry)];
    show_page(e.topic, e.page);
}

// Answers false when the viewer closes.
bool Viewer::on_hot_key(uint16_t key) {
    if (key == pk::kKeyEsc) {
        return false;
    }
    // Extended key codes become 0 so that toupper only sees byte values.
    const int k = key < 256 ? std::toupper(key) : 0;
    if (preview_) {
        return !(key == pk::kKeyEnter || k == 'O');
    }
    if (mode_ == Mode::kIndex) {
        if (k == 'H') {
            act_on_row(cursor_);
        }
        return true;
    }
    if (k == 'N') {
        step_page(1);
    } else if (k == 'P') {
        step_page(-1);
    } else if (k == 'I') {
        int row = row_of_page(topic_, page_);
        // Centres the current page's row in the body; draw_index clamps the result.
        const int top = row < 0 ? 0 : row - body_rows() / 2;
        show_index(std::max(row, 0), top);
    }
    return true;
}

bool Viewer::on_key(uint16_t code) {
    const Move move = move_of(code);
    if (move != Move::kNone) {
        const int rows = body_rows();
        if (mode_ == Mode::kIndex && !preview_) {
            const int last = static_cast<int>(visible_.size()) - 1;
            // Indexed by Move: kNone keeps the cursor, PgUp and PgDn move by one screen of rows,
            // and Home and End go to the first and last rows.
            const int to[] = {cursor_,        cursor_ - 1, cursor_ + 1, cursor_ - rows,
                              cursor_ + rows, 0,           last};
            move_index_cursor(to[static_cast<int>(move)]);
        } else {
            const int last = static_cast<int>(lines_.size());
            // End passes lines_.size(), which draw_page clamps to the last full screen.
            const int to[] = {first_line_,
                              first_line_ - 1,
                              first_line_ + 1,
                              first_line_ - rows,
                              first_line_ + rows,
                              0,
                              last};
            scroll_page(to[static_cast<int>(move)]);
        }
        return true;
    }
    switch (code) {
        case pk::kKeyEsc:
            return false;
        case pk::kEventMouse:
            return on_mouse();
        case pk::kKeyEnter: {
            if (preview_) {
                return false;
            }
            const DialogState& d = win().dialog;
            // Enter presses the focused button; the button whose hotkey is C acts as Esc.
            if (d.focus < d.controls.size()) {
                const uint16_t hot = d.controls[d.focus].hotkey;
                return on_hot_key(std::toupper(hot) == 'C' ? pk::kKeyEsc : hot);
            }
            return true;
        }
        case pk::kKeyTab:
        case pk::kKeyShiftTab: {
            DialogState& d = win().dialog;
            const int n = static_cast<int>(d.controls.size());
            if (n > 0) {
                const int step = code == pk::kKeyTab ? 1 : -1;
                // Focus wraps around in both directions.
                d.focus = static_cast<uint8_t>(((d.focus + step) % n + n) % n);
                draw_all_controls(ui_, handle_);
            }
            return true;
        }
        case pk::kKeyRight:
            if (!preview_ && mode_ == Mode::kIndex) {
                expand(cursor_);
            }
            return true;
        case pk::kKeyLeft:
            if (!preview_ && mode_ == Mode::kIndex) {
                collapse(cursor_);
            }
            return true;
        default:
            break;
    }
    // Letter keys act only when they match the hotkey of a button now shown; C closes.
    if (code < 256) {
        const int k = std::toupper(code);
        // Only the letters of the buttons shown act.
        for (const Control& c : win().dialog.controls) {
            if (std::toupper(c.hotkey) == k) {
                return on_hot_key(k == 'C' ? pk::kKeyEsc : static_cast<uint16_t>(k));
            }
        }
    }
    // Unhandled keys keep the viewer open.
    return true;
}

bool Viewer::on_mouse() {
    const MouseState& m = ui_.mouse;
    // A press on the function key bar becomes that key's code. Zero or another mouse event is
    // ignored so that on_key does not loop back here.
    if (m.type == kMousePress && m.button == 1 && mouse_on_function_key_bar(ui_)) {
        const uint16_t code = function_key_bar_click(ui_);
        return code == 0 || code == pk::kEventMouse ? true : on_key(code);
    }
    Window& w = win();
    // Buttons act on the click that ends on them.
    if ((m.type == kMouseClick || m.type == kMouseDoubleClick) && m.button == 1) {
        for (const Control& c : w.dialog.controls) {
            const int left = w.area.left + c.x;
            if (m.row == w.area.top + c.y && m.col >= left && m.col < left + c.width) {
                const int k = std::toupper(c.hotkey);
                return on_hot_key(k == 'C' ? pk::kKeyEsc : static_cast<uint16_t>(k));
            }
        }
    }
    const bool index = mode_ == Mode::kIndex && !preview_;
    const int total = index ? static_cast<int>(visible_.size()) : static_cast<int>(lines_.size());
    const int first = index ? top_ : first_line_;
    // A press or drag on the bar column sets the first row directly; in index mode it moves top_
    // and leaves the cursor.
    if (m.type == kMousePress || m.type == kMouseDrag) {
        if (const std::optional<int> to = scroll_bar_target(total, first)) {
            if (index) {
                top_ = *to;
                draw_index();
            } else {
                scroll_page(*to);
            }
            return true;
        }
    }
    const int rows = body_rows();
    const int rel = m.row - body_top();
    const bool in_text = m.col >= w.area.left && m.col <= w.area.right;
    // In page mode, a press in the top five body rows scrolls up one line and a press in the
    // bottom five scrolls down. With 12 rows, rows 0-4 go up, 7-11 go down and 5-6 do nothing.
    if (!index) {
        if (m.type == kMousePress && in_text && rel >= 0 && rel < rows) {
            if (rel < kPressScrollRows) {
                scroll_page(first_line_ - 1);
            } else if (rel >= rows - kPressScrollRows) {
                scroll_page(first_line_ + 1);
            }
        }
        return true;
    }
    // Dragging above or below the body moves the cursor one past the visible top or bottom, which
    // scrolls the list.
    if (m.type == kMouseDrag && in_text) {
        if (rel < 0) {
            move_index_cursor(std::min(cursor_, top_) - 1);
        } else if (rel >= rows) {
            move_index_cursor(std::max(cursor_, top_ + rows - 1) + 1);
        }
        return true;
    }
    const int row = top_ + rel;
    if (!in_text || rel < 0 || rel >= rows || row >= static_cast<int>(visible_.size())) {
        return true;
    }
    const int entry = visible_[static_cast<size_t>(row)].entry;
    const HelpIndexEntry& e = file_.index[static_cast<size_t>(entry)];
    const bool toggles = several_pages(entry) && !file_.topics[e.topic].heading;
    // A right press selects the row and toggles any row of a multi-page, non-heading topic.
    if (m.type == kMousePress && m.button == 2) {
        move_index_cursor(row);
        if (toggles) {
            expanded_[e.topic] ? collapse(row) : expand(row);
        }
        return true;
    }
    if (m.type == kMousePress && m.button == 1) {
        move_index_cursor(row);
        // A left press toggles only on the mark column of the topic's page 0 row.
        if (toggles && e.page == 0 && m.col == w.area.left + kMarkColumn) {
            expanded_[e.topic] ? collapse(row) : expand(row);
        }
        return true;
    }
    // A double click opens the row, as H does.
    if (m.type == kMouseDoubleClick && m.button == 1) {
        move_index_cursor(row);
        act_on_row(row);
    }
    return true;
}

void Viewer::run() {
    if (!preview_ && !load()) {
        return;
    }
    if (!open_window()) {
        return;
    }
    if (preview_) {
        show_preview();
    } else {
        // Only the current topic starts expanded, so its pages are listed; the topic is clamped to
        // fit expanded_.
        expanded_.fill(false);
        const int topic = std::clamp(ui_.help.topic, 0, kHelpTopics - 1);
        expanded_[static_cast<size_t>(topic)] = true;
        build_visible_rows();
        // Topic 0 opens the Main Index; any other topic opens its page.
        if (ui_.help.topic == 0) {
            show_index(0, 0);
        } else {
            show_page(ui_.help.topic, ui_.help.page);
        }
    }
    for (;;) {
        const uint16_t code = wait_for_event(ui_, handle_);
        // The window may close under the loop, so its presence is checked before any handler calls
        // win().
        if (window_of(ui_, handle_) == nullptr || !on_key(code)) {
            break;
        }
    }
    expanded_.fill(false);
    close_window(ui_, handle_);
}

}  // namespace

std::vector<pk::Cell> render_help_line(std::string_view line, const WindowColours& colours,
                                       int width) {
    // Starts as blanks in the text colour, so unfilled cells show as spaces.
    std::vector<pk::Cell> cells(static_cast<size_t>(std::max(width, 0)),
                                pk::Cell{' ', colours.text});
    uint8_t state = kTextNone;
    int cursor = 0;
    std::vector<pk::Cell> segment;
    // Places the collected segment at a start that segment_start derives from the alignment bits,
    // the cursor and the length, cuts it at the width, and moves the cursor past it.
    const auto flush = [&]() {
        const int length = static_cast<int>(segment.size());
        const int start = segment_start(state, cursor, width, length);
        for (int i = 0; i < length && start + i < width; ++i) {
            cells[static_cast<size_t>(start + i)] = segment[static_cast<size_t>(i)];
        }
        if (length > 0) {
            cursor = std::min(start + length, width);
        }
        segment.clear();
    };
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<uint8_t>(line[i]);
        // A zero byte ends the line as in the stored C string form.
        if (c == 0) {
            break;
        }
        if (c == static_cast<uint8_t>(kHelpMarkup)) {
            // A markup byte with no letter after it ends the line.
            if (i + 1 >= line.size()) {
                break;
            }
            switch (std::toupper(static_cast<unsigned char>(line[++i]))) {
                case 'B':
                    state ^= kTextEmphasis;
                    break;
                case 'U':
                    state ^= kTextUnderline;
                    break;
                case 'I':
                    state ^= kTextAlternate;
                    break;
                case 'F':
                    state ^= kTextBlink;
                    break;
                case 'L':
                case 'C':
                case 'R': {
                    // Flushed first so that text before the change keeps the old alignment.
                    flush();
                    const char a =
                        static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
                    const uint8_t align = a == 'L'   ? kTextLeft
                                          : a == 'C' ? kTextCentred
                                                     : kTextRight;
                    // Keeps the style bits and replaces only the alignment bits.
                    state = static_cast<uint8_t>((state & ~kAlignMask) | align);
                    break;
                }
                // Clears the whole row and sends the cursor back to column 0; the style and
                // alignment state carry on.
                case 'E':
                    flush();
                    std::fill(cells.begin(), cells.end(), pk::Cell{' ', colours.text});
                    cursor = 0;
                    break;
                // Unknown markup letters are dropped with their marker.
                default:
                    break;
            }
            continue;
        }
        // A line break ends the segment but stays on the same row, so the next text is placed
        // after it.
        if (c == '\r' || c == '\n') {
            flush();
            continue;
        }
        // Text beyond one row's width is never collected.
        if (static_cast<int>(segment.size()) < width) {
            segment.push_back(pk::Cell{c, markup_attribute(colours, state)});
        }
    }
    flush();
    return cells;
}

void show_help(Ui& ui, bool preview, const HelpInput& input) {
    // Blocks a second viewer, for instance from F1 pressed inside help.
    if (ui.events.help_viewer_open) {
        return;
    }
    ui.events.help_viewer_open = true;
    // help_open may already have been set by the caller, so it is put back as found.
    const bool help_was_open = ui.events.help_open;
    ui.events.help_open = true;
    trace(ui, ui.help.topic, preview ? "Opening the help preview" : "Opening help", "Help");

    // A copy of the current keys, restored after the viewer while the bar shows only Esc.
    const auto saved_keys = ui.fkeys.keys;
    reset_function_keys(ui);
    define_function_key(ui, kSetPlain, 1, "ESC", "Exit Help", pk::kKeyEsc);
    draw_function_key_bar(ui, true);
    auto& s = screen(ui);
    // The text cursor is saved so that the caller's cursor returns after the viewer hides it.
    const int cursor_col = s.cursor_col();
    const int cursor_row = s.cursor_row();
    const bool cursor_shown = s.cursor_shown();
    hide_cursor(ui);

    {
        Viewer viewer(ui, preview, input);
        viewer.run();
    }

    ui.fkeys.keys = saved_keys;
    draw_function_key_bar(ui, true);
    set_text_cursor_position(ui, cursor_col, cursor_row);
    if (cursor_shown) {
        show_cursor(ui);
    }
    trace(ui, -1, "Closing help", "Help");
    ui.events.help_open = help_was_open;
    ui.events.help_viewer_open = false;
}

}  // namespace vellum::ui
