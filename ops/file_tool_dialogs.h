#pragma once
// The file tools' option dialogs. Each returns false when left with Esc or
// Cancel and leaves the choices made in its argument.
#include <cstdint>
#include <string>
#include <vector>

namespace vellum::ui {
struct Ui;
}

namespace vellum::ops {

// " Split File ": the three disk sizes or "Custom size"; the part size in bytes.
bool split_dialog(ui::Ui& ui, const std::string& name, std::uint64_t& part_size);

// " Decode UU/HQX ": what is decoded, and "Save resource fork".
bool decode_dialog(ui::Ui& ui, const std::string& what, bool& save_resource_fork);

struct SearchChoices {
    std::string text;  // as typed, up to 68 characters
    bool case_sensitive = false;
    bool hex = false;      // "HEX string": hex digits in pairs
    bool petscii = false;  // typed letters as the C64 stores them
};
// " String Search ": what is searched, the pattern and the three check boxes.
bool string_search_dialog(ui::Ui& ui, const std::string& what, SearchChoices& choices);

struct PrintChoices {
    bool hex_dump = false;
    bool page_headers = false;
    bool to_file = false;  // else the printer
};
// " Print ": "Text" or "Hex dump", "Page headers", "Printer (lpr)" or "File";
// without a printer command the printer cannot be chosen.
bool print_dialog(ui::Ui& ui, const std::string& what, bool have_printer, PrintChoices& choices);

// " Clean WAV File ": "Threshold (% of peak)" 1-50, "Invert", the channel
// (0 the mix).
bool clean_wav_dialog(ui::Ui& ui, const std::string& what, int channels, int& channel,
                      int& threshold_percent, bool& invert);

struct FindChoices {
    std::string name = "*";
    bool subdirectories = true;
    bool inside_images = false;
};
// " Find File ": "Name:", "Search subdirectories", "Look inside disk images".
bool find_dialog(ui::Ui& ui, const std::string& start, FindChoices& choices);

// " Found Files ": a list to move through; the line chosen with Enter, or -1.
int found_files_list(ui::Ui& ui, const std::vector<std::string>& lines, bool more);

// The decimal size typed (blanks and commas allowed); 0 when it is none.
std::uint64_t parse_size(const std::string& text);

}  // namespace vellum::ops
