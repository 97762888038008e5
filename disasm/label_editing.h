// Label names and the label editor's rules, apart from its dialog: the
// name preparation and check, link references and the store of one label.
#pragma once

#include <cstdint>
#include <string>

#include "disasm/project.h"

namespace vellum::disasm {

// Lower case, no outer blanks, inner blanks as "_", at most 8 characters.
std::string prepare_label_name(const std::string& text);

enum LabelNameError : int {
    kNameValid = 0,
    kNameStartsWithDigit = 1,
    kNameIllegalCharacters = 2,
    kNameDuplicate = 3,
    kNameIsOpcode = 4,
};

// The first failing rule for a prepared name that would be stored at
// `address` (an entry there may keep its own name).
int check_label_name(const Project& project, const std::string& name, std::uint16_t address);
// The attention text for an error code, ending in the re-enter request.
std::string label_name_error_text(int error);

// Label links and partial labels whose master is at `address`.
int count_label_refs(const Project& project, std::uint16_t address);

// The label editor's fields as typed.
struct LabelForm {
    std::string address;
    std::string name;
    std::string link_address;
    std::string link_name;
};

enum class FormResult {
    kStored,     // the entry was stored
    kAgain,      // a message was shown; the dialog comes back
    kNotStored,  // a message was shown; nothing more happens
};

// Reads the fields, links and stores the label; `new_from_list` refuses an
// address that already has a named entry.
FormResult apply_label_form(Project& project, LabelForm& form, bool new_from_list);

// The partial label editor's fields as typed.
struct PartialForm {
    std::string address;
    std::string reference_address;
    std::string reference_name;
    bool high_half = false;
};

// Reads the fields and stores the partial label (or clears it when both
// reference fields are empty).
FormResult apply_partial_form(Project& project, PartialForm& form);

// The table editor's fields as typed; the type and width it opened with
// decide whether a changed type resets the width.
struct TableForm {
    std::string start;
    std::string end;
    std::string size;  // decimal bytes; when filled it wins over the end
    std::string name;
    std::string width;  // decimal; empty for the widest
    int type = kTableBytes;
    int base = kBaseHex;
    bool allow_labels = false;
    int opened_type = kTableBytes;
    std::string opened_width;
};

// Reads the fields, checks the table and stores it at its start.
FormResult apply_table_form(Project& project, TableForm& form);

// The table editor's fields as it opens at `address`: the table starting
// there is edited (`editing` set); otherwise a new one takes the entry's
// values and ends before the next entry that is not a label link, or with
// the last byte of the region holding `address`. A new table from the label
// list starts empty.
TableForm open_table_form(Project& project, std::uint16_t address, bool new_from_list,
                          bool& editing);

}  // namespace vellum::disasm
