/*
 * Runs the detokenise command: it asks where the listing goes, then lists the program to the
 * screen a page at a time or to a host file with a progress bar. unlist_basic_file opens an image
 * entry or host file through open_entry_source and fills a BasicListingSource, while
 * unlist_basic_source starts from one already opened. Both go through run_listing, which builds a
 * BasicLister and uses ScreenListing or FileListing as its ListingOutput. Both outputs ask the
 * same Yes/No question before decoding past a zero link, and both treat a waiting Esc as a cancel.
 * The clock and function-key bar are redrawn afterwards.
 */
#include "editors/basic_listing_command.h"

#include <algorithm>
#include <cstdio>

#include "editors/basic_listing.h"
#include "editors/output_file.h"
#include "editors/output_names.h"
#include "editors/text_editor_buffer.h"
#include "formats/container_type.h"
#include "loader/option_index.h"
#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "ui/clock.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/events.h"
#include "ui/fkey_bar.h"
#include "ui/message_boxes.h"
#include "ui/printer.h"
#include "ui/ui.h"
#include "ui/window.h"

namespace vellum::editors {

namespace {

namespace pk = platform;

// Shown through file_message_box next to the file's name.
constexpr std::string_view kOpenFailed =
    "\xF7"
    "CCan't open file for READ...";
constexpr std::string_view kCreateFailed =
    "\xF7"
    "CCan't create destination BASIC file...";

// The listing screen's rows.
constexpr int kStatusNameColumn = 5;
constexpr int kStatusNameWidth = 54;
// Where the label and the load address in $XXXX form sit on the status row.
constexpr int kLoadAddressLabelColumn = 62;
constexpr int kLoadAddressColumn = 75;
// Rows a page keeps after a key other than PgDn.
constexpr int kRowsKeptAfterKey = 5;

// An unframed row or area that gives back what it covers when it closes.
int open_saved_area(ui::Ui& ui, int left, int top, int width, int height) {
    ui::set_window_kind(ui, ui::kKindArea);
    ui.style.position_mode = ui::kPositionAt;
    ui.style.left = left;
    ui.style.top = top;
    ui.style.width = width;
    ui.style.height = height;
    // Saving the background is what lets close_window put back what the title, status, listing
    // area and page prompt covered.
    ui.style.save_background = true;
    return ui::draw_window(ui);
}

// 'S', 'F', or Esc.
uint16_t ask_destination(ui::Ui& ui, std::string_view shown_name) {
    constexpr int kWidth = 48;
    const int h =
        ui::open_window_centred(ui, " DeTokenize Basic V2.0 ", kWidth, 8, ui::kKindInfo, true);
    // A window that can't open counts as Esc, so the command is abandoned.
    if (h == 0) {
        return pk::kKeyEsc;
    }
    ui::print_text(ui, h,
                   "\n\xF7"
                   "C" +
                       ui::shorten_file_name(shown_name, kWidth) +
                       " selected.\n\xF7"
                       "CWhere do you want to DeTokenize this file?");
    ui::button_row(ui, h, {"Screen", "File", "Cancel"}, 0);
    // Only S, F or Esc end the wait, and the window is closed before the answer is returned.
    const uint16_t answer = ui::run_until(ui, h, {'S', 'F', pk::kKeyEsc});
    ui::close_window(ui, h);
    return answer;
}

// " Finished Listing? ": true for Yes.
bool ask_decode_rest(ui::Ui& ui) {
    const int h = ui::open_window_centred(ui, " Finished Listing? ", 56, 8, ui::kKindInfo, true);
    // A window that can't open counts as No, so the listing ends at the zero link.
    if (h == 0) {
        return false;
    }
    ui::print_text(ui, h,
                   "\n\xF7"
                   "CThe BASIC listing ends before the file does. Do you\n"
                   "\xF7"
                   "Cwant me to try to decode the rest of the file?");
    const uint16_t answer = ui::ask_yes_no(ui, h, 0);
    ui::close_window(ui, h);
    return answer == 'Y';
}

bool esc_waiting(ui::Ui& ui) {
    // Only a waiting Esc is read off; any other waiting key is left unread here.
    if (ui::key_available(ui) == pk::kKeyEsc) {
        ui::read_key(ui);
        return true;
    }
    return false;
}

class ScreenListing final : public ListingOutput {
  public:
    ScreenListing(ui::Ui& ui, int area) : ui_(ui), area_(area) {}

    bool write_chunk(const ListingChunk& chunk) override {
        const ui::Window* w = ui::window_of(ui_, area_);
        // A lost listing window returns false, which ends the listing as kStopped.
        if (w == nullptr) {
            return false;
        }
        const int cols = ui::screen(ui_).cols();
        // Estimates the screen rows of this chunk, counting the number and a blank even on later
        // chunks: 90 characters of text with number "10" on 80 columns give 93 / 80 + 1 = 2 rows.
        const int rows = static_cast<int>(chunk.text.size() + chunk.number.size() + 1) / cols + 1;
        // Pauses before the rows since the last page reach the screen height less four. PgDn
        // clears the area for a fresh page; any other key scrolls on with five rows counted, so
        // the next pause comes sooner. Esc stops the listing.
        if (rows_since_pause_ + rows >= ui::screen(ui_).rows() - 4) {
            const uint16_t key = page_prompt(w->area.top + w->cursor_row);
            if (key == pk::kKeyEsc) {
                return false;
            }
            if (key == pk::kKeyPgDn) {
                ui::clear_window(ui_, area_);
                rows_since_pause_ = 0;
            } else {
                rows_since_pause_ = kRowsKeptAfterKey;
            }
        }
        rows_since_pause_ += rows;
        // Only the first chunk of a line prints the number, followed by a blank.
        if (chunk.with_number) {
            ui::print_text(ui_, area_,
                           "\xF7L\xF7"
                           "B" +
                               std::string(chunk.number) +
                               "\xF7"
                               "B ");
        }
        ui::print_text(ui_, area_, chunk.text);
        return true;
    }
    void end_line() override { ui::print_text(ui_, area_, "\r\n"); }
    bool decode_rest() override { return ask_decode_rest(ui_); }
    bool cancel_requested() override { return esc_waiting(ui_); }

  private:
    uint16_t page_prompt(int row) {
        // Drawn as a one-row saved area on the cursor's row, so closing it restores that row
        // before printing goes on; an area that can't open counts as Esc.
        const int h = open_saved_area(ui_, 0, row, ui::screen(ui_).cols(), 1);
        if (h == 0) {
            return pk::kKeyEsc;
        }
        ui::print_text(ui_, h,
                       "\xF7"
                       "C\xF7"
                       "BPress any key to continue (ESC to cancel)\xF7"
                       "B\xF7L");
        const uint16_t key = ui::read_key(ui_);
        ui::close_window(ui_, h);
        return key;
    }

    ui::Ui& ui_;
    int area_;
    int rows_since_pause_ = 0;
};

void list_on_screen(ui::Ui& ui, BasicLister& lister, std::string_view shown_name) {
    const int cols = ui::screen(ui).cols();
    const int screen_rows = ui::screen(ui).rows();
    const int title = open_saved_area(ui, 0, 0, cols, 1);
    ui::print_text(ui, title,
                   "\xF7"
                   "CDe-Tokenize File");
    const int status = open_saved_area(ui, 0, 1, cols, 1);
    ui::print_at(ui, status, 0, 0, "File:");
    ui::print_at(ui, status, kStatusNameColumn, 0,
                 ui::shorten_file_name(shown_name, kStatusNameWidth + 6));
    ui::print_at(ui, status, kLoadAddressLabelColumn, 0, "Load Address:");
    char address[8];
    // Four hex digits after a dollar sign, e.g. $0801.
    std::snprintf(address, sizeof address, "$%4.4X", lister.load_address());
    ui::print_at(ui, status, kLoadAddressColumn, 0, address);
    const bool key_bar = ui.options[loader::Option::KeyBar] != 0;
    // The area runs from row 2 to the bottom of the screen, two rows shorter when the function-key
    // bar option is on.
    const int area = open_saved_area(ui, 0, 2, cols, screen_rows - (key_bar ? 4 : 2));
    ui::clear_window(ui, area);
    ScreenListing out(ui, area);
    // The closing prompt appears only on kFinished: Esc between bytes still shows it, while Esc at
    // a page pause or a lost window returns at once.
    if (lister.run(out) == ListingEnd::kFinished) {
        ui::print_text(ui, area,
                       "\r\n\r\n\xF7"
                       "C\xF7"
                       "BListing finished. Press any key to exit UnLister\xF7"
                       "B\xF7L");
        ui::read_key(ui);
    }
    // Closed in the reverse order of opening, so each saved background goes back over the one
    // below it.
    ui::close_window(ui, area);
    ui::close_window(ui, status);
    ui::close_window(ui, title);
}

class FileListing final : public ListingOutput {
  public:
    FileListing(ui::Ui& ui, OutputFile& file, int box) : ui_(ui), file_(file), box_(box) {}

    bool write_chunk(const ListingChunk& chunk) override {
        if (chunk.with_number) {
            file_.write(chunk.number);
            file_.put(' ');
        }
        file_.write(chunk.text);
        return true;
    }
    // The editor's save format (option 103) for new text.
    void end_line() override {
        file_.write(line_end_bytes(ui_.options[loader::Option::SaveFormat]));
    }
    bool decode_rest() override { return ask_decode_rest(ui_); }
    void progress(std::uint64_t count, std::uint64_t length) override {
        // Redraws only when the whole percent changes. last_percent_ starts at 255, outside 0-100,
        // so the first call always draws, and the bar is capped at 100.
        const int percent =
            length == 0 ? 0 : static_cast<int>(static_cast<double>(count) * 100.0 / length);
        if (percent != last_percent_) {
            ui::progress_update(ui_, box_, kBarRow, static_cast<uint32_t>(std::min(percent, 100)),
                                100);
            ui_.console.present();
            last_percent_ = percent;
        }
    }
    bool cancel_requested() override { return esc_waiting(ui_); }

    static constexpr int kBarRow = 5;

  private:
    ui::Ui& ui_;
    OutputFile& file_;
    int box_;
    int last_percent_ = 255;
};

bool list_to_file(ui::Ui& ui, formats::Prompter& prompter, BasicLister& lister,
                  const BasicListingSource& source) {
    formats::NameRequest request;
    request.title = " UnList BASIC File ";
    request.lines = {"Enter filename for BASIC output..."};
    request.name = join_directory(source.output_directory, source.output_name);
    request.max_length = 68;
    request.host_name = true;
    // Repeats until a file is written or the user gives up; the last typed name is kept as the
    // next prompt's default.
    for (;;) {
        const formats::NameAnswer answer = prompter.ask_name(request);
        if (answer.cancelled || answer.name.empty()) {
            return false;
        }
        request.name = answer.name;
        const std::string path = typed_output_path(answer.name, source.output_directory);
        const std::string shown = pk::utf8_to_cp437(path);
        bool is_directory = false;
        bool replace = false;
        // An existing directory is never offered for overwrite; it shows the create error and asks
        // again. On the overwrite question, Cancel ends the command, No asks for another name, and
        // Yes marks the file to be replaced.
        if (path_exists(path, &is_directory)) {
            const formats::OverwriteAnswer overwrite =
                is_directory ? formats::OverwriteAnswer::kNo : prompter.ask_file_exists(shown);
            if (overwrite == formats::OverwriteAnswer::kCancel) {
                return false;
            }
            if (is_directory) {
                ui::file_message_box(ui, kCreateFailed, shown);
                continue;
            }
            if (overwrite == formats::OverwriteAnswer::kNo) {
                continue;
            }
            replace = true;
        }
        OutputFile file(path);
        // A file that can't be created is reported and the name asked for again.
        if (!file.ok()) {
            ui::file_message_box(ui, kCreateFailed, shown);
            continue;
        }
        constexpr int kWidth = 50;
        const int box = ui::open_window_centred(ui, " DeTokenize ", kWidth, 8, ui::kKindInfo);
        ui::print_text(ui, box,
                       "\xF7"
                       "CDeTokenizing\n\xF7"
                       "C" +
                           ui::shorten_file_name(source.shown_name, kWidth));
        ui::progress_scale(ui, box, FileListing::kBarRow - 1);
        FileListing out(ui, file, box);
        // FileListing never refuses a chunk, so run ends only at the program's or the file's end
        // or on Esc, and the file is finished with whatever was written.
        lister.run(out);
        ui::close_window(ui, box);
        // A non-zero result counts as a failed write: it is reported and the command ends without
        // another prompt.
        if (file.finish(replace) != 0) {
            ui::file_message_box(ui, kCreateFailed, shown);
            return false;
        }
        return true;
    }
}

}  // namespace

std::string basic_output_name(const formats::EntryLocation& where,
                              const formats::C64NameOptions& names) {
    // The name from output_base_name with .BAS added.
    return output_base_name(where, names) + ".BAS";
}

namespace {

BasicListingResult run_listing(ui::Ui& ui, formats::Prompter& prompter,
                               const BasicListingSource& source, uint16_t destination) {
    BasicLister lister(*source.io);
    BasicListingResult result = BasicListingResult::kNothing;
    // Any destination other than 'S' means File. The clock and the key bar are redrawn in every
    // case, including a cancelled file prompt.
    if (destination == 'S') {
        list_on_screen(ui, lister, source.shown_name);
        result = BasicListingResult::kShown;
    } else if (list_to_file(ui, prompter, lister, source)) {
        result = BasicListingResult::kFileWritten;
    }
    ui::draw_clock(ui);
    ui::draw_function_key_bar(ui, true);
    return result;
}

}  // namespace

BasicListingResult unlist_basic_source(ui::Ui& ui, formats::Prompter& prompter,
                                       const BasicListingSource& source) {
    // A source without io is refused before any dialog appears.
    if (source.io == nullptr) {
        return BasicListingResult::kNothing;
    }
    const uint16_t destination = ask_destination(ui, source.shown_name);
    if (destination == pk::kKeyEsc) {
        return BasicListingResult::kNothing;
    }
    return run_listing(ui, prompter, source, destination);
}

BasicListingResult unlist_basic_file(ui::Ui& ui, files::FileTable& files,
                                     formats::Prompter& prompter,
                                     const BasicListingRequest& request) {
    const formats::EntryLocation& where = request.where;
    const std::string_view name =
        where.container_type == 0 ? std::string_view(where.host_name) : where.entry.name_view();
    // Special containers, directories and names starting with a dot are refused before anything is
    // asked. Host files (container_type 0) are judged by their host name, image entries by their
    // entry name.
    if (where.container_type >= formats::kFirstSpecialContainer || where.is_directory ||
        name.starts_with(".")) {
        return BasicListingResult::kNothing;
    }
    const uint16_t destination = ask_destination(ui, request.shown_name);
    if (destination == pk::kKeyEsc) {
        return BasicListingResult::kNothing;
    }
    // Opened only after the destination question, so Esc there never opens the entry.
    formats::EntrySource opened =
        formats::open_entry_source(files, where, prompter, request.temp_directory);
    if (opened.result == formats::EntryOpen::kCancelled) {
        return BasicListingResult::kNothing;
    }
    if (opened.io == nullptr) {
        // Without io, the opener's own message is shown if there is one, else the generic open
        // error.
        if (opened.message.empty()) {
            ui::file_message_box(ui, kOpenFailed, request.shown_name);
        } else {
            prompter.message("", opened.message);
        }
        return BasicListingResult::kNothing;
    }
    if (!opened.message.empty()) {
        // Damage: what came before it is listed.
        prompter.message("", opened.message);
    }
    BasicListingSource source;
    // source borrows the raw pointer while opened keeps owning the io until this function returns,
    // which covers all of run_listing. Output defaults to the entry's directory and a name derived
    // from the entry.
    source.io = opened.io.get();
    source.shown_name = request.shown_name;
    source.output_directory = where.directory;
    source.output_name = basic_output_name(where, request.names);
    return run_listing(ui, prompter, source, destination);
}

}  // namespace vellum::editors
