// The one line generator behind the listing, the source output, the
// auto-label scan and the search: walks the program by file offset and
// produces one listing line at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disasm/opcodes.h"
#include "disasm/project.h"

namespace vellum::disasm {

enum class LineMode { kScreen, kFile, kAutoLabel, kSearch };

enum class LineKind { kBlank, kOrigin, kCode, kUnknown, kTable, kEndOfFile };

// One table item: its value and size in bytes, and the label name written
// in its place (word tables with labels allowed).
struct TableItem {
    std::uint16_t value = 0;
    int size = 1;
    std::string symbol;
};

struct Line {
    LineKind kind = LineKind::kBlank;
    std::uint16_t address = 0;
    std::uint32_t offset = 0;
    int region_number = 0;
    int region_type = 0;
    std::vector<std::uint8_t> bytes;
    std::string data;  // the screen's data column
    std::string label;
    std::string mnemonic;
    std::string prefix;
    std::string operand;
    std::string suffix;
    std::string comment;
    bool blank_after = false;
    bool region_start = false;
    bool first_region = false;  // origin line of the first region
    // Code lines.
    std::uint8_t opcode = 0;
    Mode mode = Mode::kImplied;
    bool has_target = false;
    std::uint16_t target = 0;
    bool wraps = false;  // a branch whose target passes $0000 or $FFFF
    int label_kind = -1;
    std::string symbol;  // the operand as a label text; empty = a number
    // Table lines.
    int table_type = 0;
    int base = 0;
    std::vector<TableItem> items;
    bool table_start = false;
    std::uint16_t table_end = 0;
};

// "$" and two or four lower-case hex digits.
std::string hex_byte(unsigned value);
std::string hex_word(unsigned value);
// Every operand of the program labelled (the auto-label pass); stops at the
// first store that fails.
void auto_label_program(Project& project);

// format_number: a table item as text in `base` (digits lower case).
std::string format_number(std::uint32_t value, int size, int base);
// Adjusts width, base and allow-labels flag; true when anything changed.
bool normalise_table(EntryRecord& record);
// Leading blanks and "$" skipped, then hex digits only; -1 when invalid.
long parse_hex(const std::string& text);
bool match_pattern(const std::string& line, const std::string& pattern);
// The pseudo-op of a table type ("" for none).
std::string table_pseudo_op(int type, int text_option);
// The region type's long name.
std::string region_type_name(int type);
// The auto-label step for one operand.
void add_operand_label(Project& project, std::uint16_t address, int kind, bool zero_page,
                       bool pointer);

class LineGenerator {
  public:
    LineGenerator(Project& project, LineMode mode);
    // Starts at a file offset.
    void start(std::uint32_t offset);
    // Produces the next line; false once the end-of-file line has been given.
    bool next_line(Line& line);
    std::uint32_t offset() const { return offset_; }
    bool at_end() const { return finished_; }
    // An auto-label store failed; the scan adds nothing more.
    bool label_failed() const { return label_failed_; }

  private:
    void code_line(Line& line, std::uint16_t address, std::uint32_t limit);
    void table_line(Line& line, int table_index, std::uint16_t address, std::uint32_t limit);
    std::string operand_label(std::uint16_t address);
    std::uint32_t region_limit(std::uint32_t offset) const;

    Project& project_;
    LineMode mode_;
    std::uint32_t offset_ = 0;
    bool blank_pending_ = false;
    bool last_blank_ = true;
    int header_step_ = 0;  // region start: 0 none yet, 1 blank given, 2 origin given, 3 done
    std::uint32_t header_offset_ = 0xFFFFFFFF;
    bool finished_ = false;
    bool label_failed_ = false;
    // The region of the last line: its first offset, the offset where the
    // next one (or the file) begins, and what offset_to_address gave for it.
    std::uint32_t region_from_ = 0xFFFFFFFF;
    std::uint32_t region_to_ = 0;
    int region_index_ = -1;
    std::uint16_t region_address_ = 0;
    int region_type_ = 0;
    int region_number_ = 0;
};

}  // namespace vellum::disasm
