/*
 * Validates and stores the label, link, partial-label and table entries typed into the editor
 * dialogs. Each apply_* function first trims its form's text fields and prepares any names. It
 * then parses the hex and decimal numbers and checks names through check_label_name. Finally it
 * writes one EntryRecord with store_entry followed by sort_entries. Every refusal shows a markup
 * message through project.show and returns a FormResult that tells the dialog whether to come
 * back. Linking goes through resolve_link, which may first create the master label, or may rewrite
 * the form so the lower address becomes the master and apply_label_form runs its checks again.
 */
#include "disasm/label_editing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "disasm/line_generator.h"
#include "disasm/opcodes.h"
#include "formats/prompter.h"

namespace vellum::disasm {
namespace {

// Names assemblers read as something else: the register operands (64tass
// and ACME take "asl a" as an access to a label "a") and the mnemonics the
// output dialects write for undocumented codes.
constexpr std::array<std::string_view, 8> kReservedNames = {"a",   "x",   "y",   "jam",
                                                            "tas", "isc", "alr", "axs"};

// Appended after each error message from label_name_error_text, so every refusal ends with the
// same request.
const char* const kReenterName = "\n\nPlease re-enter the label name.";

// Compares byte by byte after std::tolower, so "LDA" equals "lda"; strings of different length
// differ at once.
bool equals_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// True when the name matches any mnemonic in opcode_table() or any of kReservedNames, ignoring
// case; both lists are scanned from the start on each call.
bool is_opcode_name(const std::string& name) {
    for (const Opcode& op : opcode_table()) {
        if (equals_folded(name, op.mnemonic)) {
            return true;
        }
    }
    for (std::string_view reserved : kReservedNames) {
        if (equals_folded(name, reserved)) {
            return true;
        }
    }
    return false;
}

// Strips only the space character from both ends, not tabs; an empty string or one of spaces only
// gives an empty result.
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string prepare_label_name(const std::string& text) {
    std::string name = trimmed(text);
    // This runs after trimming, so only inner blanks become "_": "  Main Loop " turns into
    // "main_loop".
    for (char& c : name) {
        c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The cut comes after the mapping, so the underscores count toward kMaxNameLength.
    if (name.size() > static_cast<std::size_t>(kMaxNameLength)) {
        name.resize(kMaxNameLength);
    }
    return name;
}

int check_label_name(const Project& project, const std::string& name, std::uint16_t address) {
    // The rules run in a fixed order and only the first failure is returned: leading digit, then
    // characters outside letters, digits and '_', then opcode or reserved name, then a clash with
    // another entry. So "9x!" reports the digit, not the '!'. An empty name passes the first two
    // rules.
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0]))) {
        return kNameStartsWithDigit;
    }
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') {
            return kNameIllegalCharacters;
        }
    }
    if (is_opcode_name(name)) {
        return kNameIsOpcode;
    }
    if (!name_is_free(project, name, address, true)) {
        return kNameDuplicate;
    }
    return kNameValid;
}

std::string label_name_error_text(int error) {
    // Each message is built from the markup character followed by a one-letter code, as in the
    // other messages of this file.
    const std::string m(1, formats::kMarkup);
    std::string text;
    switch (error) {
        case kNameStartsWithDigit:
            text = m + "CThe label " + m + "Bcannot start with a number" + m + "B, only letters.";
            break;
        case kNameIllegalCharacters:
            text = m + "CThe label contains " + m + "Billegal characters" + m +
                   "B. Only\nalphanumeric (a-z, A-Z, 0-9) and '_'\nare allowed (no spaces please).";
            break;
        case kNameDuplicate:
            text = m + "CThe label is a " + m + "Bduplicate of an existing label" + m + "B.";
            break;
        case kNameIsOpcode:
            text = m + "CThe label " + m + "Bcannot be an opcode" + m + "B.";
            break;
        // kNameValid and unknown codes give an empty string, without the re-enter request.
        default:
            return {};
    }
    return text + kReenterName;
}

int count_label_refs(const Project& project, std::uint16_t address) {
    int count = 0;
    // Scans entries 1 to project.count and counts two kinds. The first is a link whose own address
    // minus its offset, wrapped to 16 bits, equals `address`; the second is a partial label whose
    // reference is `address`. An entry of both kinds counts once. Example: an entry at 0x1005 with
    // link_offset 5 counts for 0x1000.
    for (int i = 1; i <= project.count; ++i) {
        EntryRecord r;
        get_entry(project, i, r);
        const bool link_to =
            r.link_offset != 0 && static_cast<std::uint16_t>(r.address - r.link_offset) == address;
        const bool partial_to = r.partial && r.reference_address == address;
        if (link_to || partial_to) {
            ++count;
        }
    }
    return count;
}

namespace {

// One-character string of the markup code; every message after this point starts with it.
const std::string kMark(1, formats::kMarkup);

// Fills `record` either way. Returns true only when an entry exists at the address and has a name,
// so callers may still read record.result after a false.
bool named_entry_at(const Project& project, std::uint16_t address, EntryRecord& record) {
    find_entry_at(project, address, record);
    return record.result == 1 && !record.name.empty();
}

// Shows the message of a name check; true when the name may be used.
bool name_accepted(Project& project, const std::string& name, std::uint16_t address) {
    const int error = check_label_name(project, name, address);
    if (error != kNameValid) {
        project.show(label_name_error_text(error));
        return false;
    }
    return true;
}

// kLinked: a master was found and master_address set. kNoLink: a message was shown and the label
// is stored without a link. kAgain: the dialog comes back. kRestart: the form's fields were
// rewritten and apply_label_form starts over from its normalisation.
enum class LinkStep { kLinked, kNoLink, kAgain, kRestart };

// Finds or makes the master of the label at `a`; sets `master_address`.
LinkStep resolve_link(Project& project, LabelForm& form, std::uint16_t a,
                      std::uint16_t& master_address) {
    const std::string no_link = "\nNo link will be created.";
    const std::string link_to_link =
        kMark + "CA linked label cannot reference another linked label." + no_link;
    // A pass that creates the master continues the loop, so the next pass finds that master by its
    // address; every other outcome returns.
    for (;;) {
        EntryRecord at_l;
        bool have_l = false;
        // l stays -1 when no link address was typed; the check further down uses this to catch a
        // name that matches no entry.
        long l = -1;
        if (!form.link_address.empty()) {
            l = parse_hex(form.link_address);
            if (l < 0) {
                project.show(kMark + "CLink address is not a HEX value. Please re-enter.");
                return LinkStep::kAgain;
            }
            have_l = named_entry_at(project, static_cast<std::uint16_t>(l), at_l);
            // A link must point at a plain label, not at another link.
            if (have_l && at_l.link) {
                project.show(link_to_link);
                return LinkStep::kNoLink;
            }
            // The lower address must be the master. Typing 1005 linked to 1000 passes; typing 1000
            // linked to 1005 swaps both the address and the name fields and restarts, so the label
            // is stored at 1005 with master 1000.
            if (l > a) {
                std::swap(form.address, form.link_address);
                std::swap(form.name, form.link_name);
                return LinkStep::kRestart;
            }
        }
        EntryRecord named;
        bool have_named = false;
        // A link name looks up the master by name; find_entry_named reads the name from the record
        // and sets its result.
        if (!form.link_name.empty()) {
            named.name = form.link_name;
            find_entry_named(project, named);
            have_named = named.result == 1;
            if (have_named && named.link) {
                project.show(link_to_link);
                return LinkStep::kNoLink;
            }
        }
        // When both link fields match entries, they must match the same one, compared by index.
        if (have_l && have_named && at_l.index != named.index) {
            project.show(kMark + "CThe link entries reference two different labels." + no_link);
            return LinkStep::kNoLink;
        }
        if (have_l || have_named) {
            // The entry found by address is preferred; when both exist they are the same entry.
            const EntryRecord& master = have_l ? at_l : named;
            if (master.address > a) {
                // Only reached by name: the lower address becomes the master.
                char text[8];
                // The fields are written back as four-digit hex text, so the restart parses them
                // like typed input.
                std::snprintf(text, sizeof text, "%4.4x", master.address);
                form.address = text;
                std::snprintf(text, sizeof text, "%4.4x", a);
                form.link_address = text;
                std::swap(form.name, form.link_name);
                return LinkStep::kRestart;
            }
            // Here master.address is at most a; the caller turns this into the offset a -
            // master_address.
            master_address = master.address;
            return LinkStep::kLinked;
        }
        // Only a link name was typed and no entry bears it, so there is neither a master nor an
        // address to create one at.
        if (l < 0) {
            project.show(kMark + "CLink entry not a valid label reference." + no_link);
            return LinkStep::kNoLink;
        }
        // Neither exists: make the master at L, then look again by address.
        const bool zero_page = a < 0x100 && l < 0x100;
        EntryRecord master;
        // An unnamed entry already at L is reused with its other fields; otherwise a cleared
        // record at L is filled.
        find_entry_at(project, static_cast<std::uint16_t>(l), master);
        if (master.result != 1) {
            master = clear_entry_record();
            master.address = static_cast<std::uint16_t>(l);
        }
        // Without a typed link name, the master gets a generated zero-page or plain label name. A
        // typed name must pass the same checks as any label name, at the master's address.
        if (form.link_name.empty()) {
            master.label_kind = zero_page ? kKindZeroPage : kKindLabel;
            make_label_name(project, master);
        } else {
            if (!name_accepted(project, form.link_name, master.address)) {
                return LinkStep::kAgain;
            }
            master.name = form.link_name;
        }
        master.zero_page = zero_page;
        store_entry(project, master);
        if (master.result != 1) {
            project.show(kMark + "CUnable to add link label.");
            return LinkStep::kNoLink;
        }
        // Sorted before the next pass looks the master up. The link name is cleared so that pass
        // resolves the master by address alone.
        sort_entries(project);
        form.link_name.clear();
    }
}

}  // namespace

FormResult apply_label_form(Project& project, LabelForm& form, bool new_from_list) {
    // Loops only when resolve_link reports kRestart; every other outcome returns.
    for (;;) {
        // Normalised on every pass because a restart swaps text between the name and link fields;
        // preparing text twice gives the same result.
        form.name = prepare_label_name(form.name);
        form.link_name = prepare_label_name(form.link_name);
        form.address = trimmed(form.address);
        form.link_address = trimmed(form.link_address);
        // parse_hex gives a negative value for text that is not hex, which is what this tests.
        const long parsed = parse_hex(form.address);
        if (parsed < 0) {
            project.show(kMark + "CLabel address is not a HEX value. Please re-enter.");
            return FormResult::kAgain;
        }
        const auto a = static_cast<std::uint16_t>(parsed);
        EntryRecord entry;
        find_entry_at(project, a, entry);
        if (new_from_list && entry.result == 1 && !entry.name.empty()) {
            // Checked before any link label is made, so a refusal changes nothing.
            project.show(kMark + "CA label already exists at the specified address.\n" +
                         "Please enter another address.");
            return FormResult::kAgain;
        }
        // An empty name is allowed; it is replaced by a generated one below.
        if (!form.name.empty() && !name_accepted(project, form.name, a)) {
            return FormResult::kAgain;
        }
        // offset stays 0 unless a master is found, and 0 means the label is stored unlinked,
        // including after kNoLink.
        std::uint16_t offset = 0;
        if (!form.link_address.empty() || !form.link_name.empty()) {
            std::uint16_t master = a;
            const LinkStep step = resolve_link(project, form, a, master);
            if (step == LinkStep::kAgain) {
                return FormResult::kAgain;
            }
            if (step == LinkStep::kRestart) {
                continue;
            }
            if (step == LinkStep::kLinked) {
                // Example: a label at 0x1005 with master 0x1000 stores offset 5. A master at the
                // label's own address gives 0, which is no link.
                offset = static_cast<std::uint16_t>(a - master);
            }
            find_entry_at(project, a, entry);  // a master may have been added
            // A table's start entry can't be a link; the label is still stored, only without the
            // offset.
            if (offset != 0 && entry.result == 1 && entry.table_type != 0) {
                project.show(kMark + "CYou can't create a label link from the\n" +
                             "starting address of a table!\n\nNo link will be created.");
                offset = 0;
            }
        }
        // No entry at the address yet, so a cleared record there is filled.
        if (entry.result != 1) {
            entry = clear_entry_record();
            entry.address = a;
        }
        entry.name = form.name;
        // An empty name field replaces any name the entry had with a generated one.
        if (entry.name.empty()) {
            entry.label_kind = kKindLabel;
            make_label_name(project, entry);
        }
        entry.link = offset != 0;
        entry.link_offset = offset;
        // zero_page is set again from the label's own address on every store.
        entry.zero_page = a < 0x100;
        store_entry(project, entry);
        if (entry.result != 1) {
            project.show(kMark + "CUnknown error. Can't set label.");
            return FormResult::kNotStored;
        }
        sort_entries(project);
        return FormResult::kStored;
    }
}

FormResult apply_partial_form(Project& project, PartialForm& form) {
    // Only the reference name is mapped like a label name; the two address fields are just
    // trimmed.
    form.address = trimmed(form.address);
    form.reference_address = trimmed(form.reference_address);
    form.reference_name = prepare_label_name(form.reference_name);
    const long parsed = parse_hex(form.address);
    if (parsed < 0) {
        project.show(kMark + "CSource address is not a HEX value. Please re-enter.");
        return FormResult::kAgain;
    }
    const auto s = static_cast<std::uint16_t>(parsed);
    EntryRecord entry;
    find_entry_at(project, s, entry);
    if (entry.result != 1) {
        entry = clear_entry_record();
        entry.address = s;
    }
    // Both reference fields empty turns a partial entry back into a plain one. Nothing is done,
    // and no message is shown, when the entry's index is 0 or it is not partial.
    if (form.reference_address.empty() && form.reference_name.empty()) {
        if (entry.index == 0 || !entry.partial) {
            return FormResult::kNotStored;
        }
        entry.partial = false;
        entry.high_half = false;
        entry.reference_address = 0;
        store_entry(project, entry);
        sort_entries(project);
        return entry.result == 1 ? FormResult::kStored : FormResult::kNotStored;
    }
    std::uint16_t reference = 0;
    // A typed reference address wins over a typed name. The name is used only when the address
    // field is empty, and its label must already exist.
    if (form.reference_address.empty()) {
        EntryRecord named;
        named.name = form.reference_name;
        find_entry_named(project, named);
        if (named.result != 1) {
            project.show(kMark + "CReference label not found. Can't create partial label.");
            return FormResult::kNotStored;
        }
        reference = named.address;
    } else {
        const long r = parse_hex(form.reference_address);
        if (r < 0) {
            project.show(kMark + "CReference address is not a HEX value. Please re-enter.");
            return FormResult::kAgain;
        }
        reference = static_cast<std::uint16_t>(r);
        EntryRecord target;
        // A reference address with no named entry gets a generated label, so the partial has a
        // label to refer to; an unnamed entry already there is reused.
        if (!named_entry_at(project, reference, target)) {
            if (target.result != 1) {
                target = clear_entry_record();
                target.address = reference;
            }
            target.label_kind = kKindLabel;
            make_label_name(project, target);
            // Generated names are free; the loop keeps them usable as well.
            for (int tries = 0;
                 check_label_name(project, target.name, reference) != kNameValid && tries < 100;
                 ++tries) {
                // The name is cleared before each new attempt; after 100 tries the last name is
                // stored even if it still fails the check.
                target.name.clear();
                make_label_name(project, target);
            }
            store_entry(project, target);
            if (target.result != 1) {
                project.show(kMark + "CUnable to add reference label.");
                return FormResult::kNotStored;
            }
            sort_entries(project);
            // Fetched again after the store and sort. When the source and reference addresses are
            // the same, this picks up the label just made, so the store below carries its name.
            find_entry_at(project, s, entry);
            if (entry.result != 1) {
                entry = clear_entry_record();
                entry.address = s;
            }
        }
    }
    // The list shows high_half as ">" before the reference address and shows "<" otherwise.
    entry.partial = true;
    entry.high_half = form.high_half;
    entry.reference_address = reference;
    store_entry(project, entry);
    if (entry.result != 1) {
        project.show(kMark + "CCan't create partial label (unknown error).");
        return FormResult::kNotStored;
    }
    sort_entries(project);
    return FormResult::kStored;
}

namespace {

// Decimal digits only, up to 7 of them; -1 otherwise.
long parse_decimal_text(const std::string& text) {
    // Seven digits keep the value below 10,000,000, so it can't overflow a long. "0" gives 0,
    // which callers handle apart from -1.
    if (text.empty() || text.size() > 7) {
        return -1;
    }
    long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string hex4(long value) {
    // Four lowercase hex digits with leading zeros, e.g. 0x801 becomes "0801".
    char text[8];
    std::snprintf(text, sizeof text, "%4.4lx", value);
    return text;
}

// The last address of the region holding `address`; `address` itself when
// no region holds it.
long region_end(Project& project, std::uint16_t address) {
    // A negative offset means no region holds the address. Otherwise the end is the region's start
    // address plus its length minus 1: a region at 0x0801 of 0x200 bytes ends at 0x0a00.
    const long offset = address_to_offset(project, address);
    if (offset < 0) {
        return address;
    }
    const Placement place = offset_to_address(project, static_cast<std::uint32_t>(offset));
    const auto region = static_cast<std::size_t>(place.region);
    return static_cast<long>(project.regions[region].code_address) +
           static_cast<long>(region_length(project, region)) - 1;
}

}  // namespace

TableForm open_table_form(Project& project, std::uint16_t address, bool new_from_list,
                          bool& editing) {
    TableForm form;
    // Set only when the entry at `address` is the table found there.
    editing = false;
    EntryRecord entry;
    find_entry_at(project, address, entry);
    if (new_from_list) {
        // Everything typed, the name too.
        entry = clear_entry_record();
    } else {
        form.start = hex4(address);
        form.end = hex4(address);
        // No entry at the address: the form gets a generated table name and a one-byte range.
        if (entry.result != 1) {
            entry = clear_entry_record();
            entry.address = address;
            entry.label_kind = kKindTable;
            make_label_name(project, entry);
        } else if (entry.table_type != 0 && find_table_at(project, address) == entry.index) {
            editing = true;
            form.end = hex4(entry.end_address);
        } else {
            // Default end is the region's last byte, pulled back to just before the first
            // following entry that is not a link. Example: region end 0x10ff, this entry at 0x1000
            // and the next non-link entry at 0x1040 give 0x103f.
            long end = region_end(project, address);
            for (int i = entry.index + 1; i <= project.count; ++i) {
                EntryRecord next;
                get_entry(project, i, next);
                if (!next.link) {
                    end = std::min<long>(end, next.address - 1L);
                    break;
                }
            }
            // Capped at 0xFFFF and raised to at least the start, so an end below the start becomes
            // a one-byte table.
            form.end = hex4(std::max<long>(address, std::min<long>(end, 0xFFFF)));
        }
    }
    form.name = entry.name;
    // A non-table entry opens as a byte table, and a width of 0 shows as an empty field.
    form.type = entry.table_type == 0 ? kTableBytes : entry.table_type;
    form.base = entry.base;
    form.allow_labels = entry.allow_labels;
    form.width = entry.width == 0 ? "" : std::to_string(entry.width);
    // The opening type and width let apply_table_form tell when the type was changed but the width
    // was left as it was.
    form.opened_type = form.type;
    form.opened_width = form.width;
    return form;
}

FormResult apply_table_form(Project& project, TableForm& form) {
    const std::string reenter_addresses = "\nPlease re-enter the addresses.";
    const std::string outside =
        " address outside of program range!\nPlease re-enter table address.";
    // Every text field is trimmed first, and the name is prepared like any label name.
    form.start = trimmed(form.start);
    form.end = trimmed(form.end);
    form.size = trimmed(form.size);
    form.width = trimmed(form.width);
    form.name = prepare_label_name(form.name);
    const long start = parse_hex(form.start);
    long end = -1;
    if (start < 0) {
        project.show(kMark + "CAddress is not a HEX value. Please re-enter.");
        return FormResult::kAgain;
    }
    // A filled size wins over the end field: end = start + size - 1, so start 0x1000 and size 64
    // give end 0x103f.
    if (!form.size.empty()) {
        const long size = parse_decimal_text(form.size);
        if (size == 0) {
            project.show(kMark + "CTables cannot be 0 bytes long. Please re-enter.");
            return FormResult::kAgain;
        }
        if (size < 0 || size > 65535) {
            project.show(kMark + "CTables size is too large. Please re-enter.");
            return FormResult::kAgain;
        }
        end = start + size - 1;
        // Example: start 0xfff0 with size 32 would end at 0x1000f, beyond the 16-bit address
        // space.
        if (end > 0xFFFF) {
            project.show(kMark + "CTable end" + outside);
            return FormResult::kAgain;
        }
    } else {
        end = parse_hex(form.end);
        if (end < 0) {
            project.show(kMark + "CAddress is not a HEX value. Please re-enter.");
            return FormResult::kAgain;
        }
    }
    // Reached by a typed end only; a size of at least 1 always gives an end at or after the start.
    if (end < start) {
        project.show(kMark + "CThe table end lies below its start. Please re-enter.");
        return FormResult::kAgain;
    }
    // A width that is not 1-7 decimal digits, or is above 255, becomes 0, the same as an empty
    // field.
    const long width_value = form.width.empty() ? 0 : parse_decimal_text(form.width);
    int width = width_value < 0 || width_value > 255 ? 0 : static_cast<int>(width_value);
    // Both ends must map to a program offset; otherwise the message names which end failed.
    if (address_to_offset(project, static_cast<std::uint16_t>(start)) < 0) {
        project.show(kMark + "CTable start" + outside);
        return FormResult::kAgain;
    }
    if (address_to_offset(project, static_cast<std::uint16_t>(end)) < 0) {
        project.show(kMark + "CTable end" + outside);
        return FormResult::kAgain;
    }
    // A changed type with an untouched width resets the width to 0, so a width chosen for the old
    // type does not carry over; a width that was edited is kept.
    if (form.type != form.opened_type && form.width == trimmed(form.opened_width)) {
        width = 0;
    }
    // The size counts both ends: 0x1000-0x1002 is 3 bytes and is refused for a word table.
    const long size = end - start + 1;
    if ((form.type == kTableWords || form.type == kTableDoubleBytes) && size % 2 != 0) {
        project.show(kMark + "CWORD and DBYTE tables must have an even # of bytes." +
                     reenter_addresses);
        return FormResult::kAgain;
    }
    if (form.type == kTableSprite && size % 64 != 0) {
        project.show(kMark + "CSPRITE tables must be multiples of 64 bytes." + reenter_addresses);
        return FormResult::kAgain;
    }
    if (form.type == kTableFont && size % 8 != 0) {
        project.show(kMark + "CFONT tables must be multiples of 8 bytes." + reenter_addresses);
        return FormResult::kAgain;
    }
    const auto at = static_cast<std::uint16_t>(start);
    // The name is checked at the start address, where the table entry is stored.
    if (!form.name.empty() && !name_accepted(project, form.name, at)) {
        return FormResult::kAgain;
    }
    EntryRecord entry;
    find_entry_at(project, at, entry);
    // An entry already at the start keeps every field not set below.
    if (entry.result != 1) {
        entry = clear_entry_record();
        entry.address = at;
    }
    entry.table_type = form.type;
    entry.base = form.base;
    entry.width = width;
    entry.allow_labels = form.allow_labels;
    entry.end_address = static_cast<std::uint16_t>(end);
    entry.name = form.name;
    // An empty name field gets a generated table name, replacing any old one.
    if (entry.name.empty()) {
        entry.label_kind = kKindTable;
        make_label_name(project, entry);
    }
    normalise_table(entry);
    store_entry(project, entry);
    if (entry.result != 1) {
        return FormResult::kNotStored;
    }
    sort_entries(project);
    return FormResult::kStored;
}

}  // namespace vellum::disasm
