/*
 * Removes labels and tables from the project's entry table after asking yes/no questions through
 * the caller's callback, and builds those questions' texts with markup codes. remove_label asks
 * about the label (and about its table when it has one), then about the links and partial labels
 * that refer to it, which drop_label_refs clears before the name itself goes. Every change is
 * written with store_entry and followed by sort_entries. Because a sort can move an entry to
 * another index, remove_label looks its entry up again by address after those steps.
 */
#include "disasm/label_removal.h"

#include <cstdio>

#include "disasm/label_editing.h"
#include "disasm/line_generator.h"
#include "formats/prompter.h"

namespace vellum::disasm {
namespace {

// A string holding the single markup character, so it can be joined with + to the literal texts
// below.
const std::string kMark(1, formats::kMarkup);

std::string selected_line(const std::string& name) {
    return kMark + "CLabel " + kMark + "B\"" + name + "\"" + kMark + "B selected.";
}

// The table fields of record B and the end address go; the rest stays.
bool clear_table(Project& project, EntryRecord& entry) {
    entry.table_type = 0;
    entry.end_address = 0;
    entry.width = 0;
    entry.base = 0;
    entry.allow_labels = false;
    store_entry(project, entry);
    sort_entries(project);
    return entry.result == 1;
}

}  // namespace

int drop_label_refs(Project& project, std::uint16_t address) {
    int changed = 0;
    // i advances only when the entry at i stays in the table; project.count is read on each pass
    // because store_entry can shrink it.
    for (int i = 1; i <= project.count;) {
        EntryRecord r;
        get_entry(project, i, r);
        // The master lies link_offset bytes below the entry, computed in 16 bits: a link at $0001
        // with offset 2 points at $FFFF.
        const bool link_to =
            r.link_offset != 0 && static_cast<std::uint16_t>(r.address - r.link_offset) == address;
        const bool partial_to = r.partial && r.reference_address == address;
        if (!link_to && !partial_to) {
            ++i;
            continue;
        }
        if (link_to) {
            r.link = false;
            r.link_offset = 0;
        }
        if (partial_to) {
            r.partial = false;
            r.high_half = false;
            r.reference_address = 0;
        }
        const int before = project.count;
        store_entry(project, r);
        ++changed;
        // A removed entry's place now holds the table's last one: look again.
        if (project.count == before) {
            ++i;
        }
    }
    if (changed != 0) {
        sort_entries(project);
    }
    return changed;
}

std::string remove_label_question(const std::string& name, std::uint16_t address, bool zero_page) {
    char text[64];
    // Zero-page labels below $100 show two hex digits, so address $34 reads "$34"; any other label
    // reads "$0034".
    std::snprintf(text, sizeof text,
                  zero_page && address < 0x100 ? "CRemove this label at address $%2.2x?"
                                               : "CRemove this label at address $%4.4x?",
                  address);
    return selected_line(name) + "\n" + kMark + text;
}

std::string remove_label_with_table_question(const std::string& name, std::uint16_t address) {
    char text[64];
    std::snprintf(text, sizeof text, "CThere is a table defined at address $%4.4X.", address);
    return selected_line(name) + "\n" + kMark + text + "\nShould I remove the table as well?";
}

std::string remove_label_links_question() {
    return kMark + "COther " + kMark + "Binvisible labels" + kMark + "B and/or " + kMark +
           "Bpartial labels" + kMark + "B are linked\n" +
           "to this label. Removing this label will remove these links.\n\n" + kMark +
           "BRemove the label anyways?" + kMark + "B";
}

std::string remove_table_question(const Project& project, const EntryRecord& table) {
    char range[96];
    std::snprintf(range, sizeof range, "exists from address %sB$%4.4X%sB to %sB$%4.4X%sB?",
                  kMark.c_str(), table.address, kMark.c_str(), kMark.c_str(), table.end_address,
                  kMark.c_str());
    return kMark + "CRemove the " + kMark + "B\"" +
           table_pseudo_op(table.table_type, project.options.text_dot_text) + "\"" + kMark +
           "B table entry that\n" + range;
}

bool remove_label(Project& project, std::uint16_t address, const RemovalQuestion& ask) {
    if (!bit_set(project.label_map, address)) {
        return false;
    }
    EntryRecord entry;
    find_entry_at(project, address, entry);
    // A map bit without a named entry, such as an entry holding only a comment, gives nothing to
    // remove.
    if (entry.result != 1 || entry.name.empty()) {
        return false;
    }
    bool changed = false;
    if (entry.table_type != 0) {
        if (!ask(kRemoveLabelTitle, remove_label_with_table_question(entry.name, address))) {
            return false;
        }
        // Yes already answers for the table: no second question about it.
        changed = clear_table(project, entry);
    } else if (!ask(kRemoveLabelTitle,
                    remove_label_question(entry.name, address, entry.zero_page))) {
        return false;
    }
    // By this point the table is already cleared, so refusing the links question still returns
    // true for that change.
    if (count_label_refs(project, address) != 0) {
        if (!ask(kRemoveLinksTitle, remove_label_links_question())) {
            return changed;
        }
        drop_label_refs(project, address);
    }
    // drop_label_refs sorts the table and the copy in entry predates it, so the entry is looked up
    // again by address before the name is cleared.
    find_entry_at(project, address, entry);
    if (entry.result != 1) {
        return changed;
    }
    // A link belongs to the name: without it nothing would show the link.
    entry.name.clear();
    entry.link = false;
    entry.link_offset = 0;
    store_entry(project, entry);
    sort_entries(project);
    // True when the cleared name was stored, or when the table had already been cleared.
    return changed || entry.result == 1;
}

bool remove_table(Project& project, std::uint16_t address, const RemovalQuestion& ask) {
    // Entry numbers are 1-based, so 0 means no table covers the address.
    const int index = find_table_at(project, address);
    if (index == 0) {
        return false;
    }
    EntryRecord table;
    get_entry(project, index, table);
    if (!ask(kRemoveTableTitle, remove_table_question(project, table))) {
        return false;
    }
    return clear_table(project, table);
}

}  // namespace vellum::disasm
