// Small projects built in the tests: a program's bytes at an address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disasm/line_generator.h"
#include "disasm/project.h"

namespace vellum::disasm::testing {

// A configured project whose bytes start at `address` (no load address).
inline void make_project(Project& p, std::uint16_t address,
                         const std::vector<std::uint8_t>& bytes) {
    p.program = bytes;
    p.start_address = address;
    p.skip_load_address = false;
    p.configured = true;
    ensure_default_region(p);
}

// The same with a load address in front, skipped.
inline void make_prg(Project& p, std::uint16_t address, const std::vector<std::uint8_t>& body) {
    // The load address goes in front, low byte first: for $0801 the program starts 0x01, 0x08,
    // then the body bytes.
    p.program = {static_cast<std::uint8_t>(address & 0xFF),
                 static_cast<std::uint8_t>(address >> 8)};
    p.program.insert(p.program.end(), body.begin(), body.end());
    p.start_address = address;
    p.skip_load_address = true;
    p.configured = true;
    ensure_default_region(p);
}

inline bool add_label(Project& p, std::uint16_t address, const std::string& name) {
    EntryRecord r;
    // find_entry_at sets r.result to 1 when an entry already exists at the address; that record is
    // kept, so its comment and other fields survive and only the name changes. Otherwise a cleared
    // record is made for the address.
    find_entry_at(p, address, r);
    if (r.result != 1) {
        r = clear_entry_record();
        r.address = address;
    }
    r.name = name;
    store_entry(p, r);
    // The result read below is store_entry's, 1 when stored; the entries are sorted after every
    // store.
    sort_entries(p);
    return r.result == 1;
}

inline bool add_table(Project& p, std::uint16_t from, std::uint16_t to, int type, int base,
                      int width, const std::string& name = "", bool allow_labels = false) {
    EntryRecord r;
    find_entry_at(p, from, r);
    if (r.result != 1) {
        r = clear_entry_record();
        r.address = from;
    }
    r.table_type = type;
    r.end_address = to;
    r.base = base;
    r.width = width;
    r.allow_labels = allow_labels;
    // A given name wins, then the entry's own name; with neither, "t" plus the decimal start is
    // used, so $0820 becomes "t2080".
    r.name = name.empty() ? (r.name.empty() ? "t" + std::to_string(from) : r.name) : name;
    store_entry(p, r);
    sort_entries(p);
    return r.result == 1;
}

// The code lines (not blank, origin or end) from the first offset.
inline std::vector<Line> code_lines(Project& p, LineMode mode = LineMode::kScreen) {
    LineGenerator g(p, mode);
    g.start(first_offset(p));
    std::vector<Line> out;
    Line line;
    while (g.next_line(line)) {
        // Only code, unknown and table rows are kept; blank, origin and end rows are dropped.
        if (line.kind == LineKind::kCode || line.kind == LineKind::kUnknown ||
            line.kind == LineKind::kTable) {
            out.push_back(line);
        }
    }
    return out;
}

inline std::string row_text(const Line& line) {
    std::string text = line.mnemonic;
    const std::string operand = line.prefix + line.operand + line.suffix;
    // With every operand part empty, the text is the mnemonic alone, with no trailing space:
    // "rts", not "rts ".
    if (!operand.empty()) {
        text += " " + operand;
    }
    return text;
}

}  // namespace vellum::disasm::testing
