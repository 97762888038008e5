// C64 file names are kept as PETSCII bytes; these are the three conversions
// applied to them: shown on screen, typed by the user, and turned into host
// file names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vellum::formats {

// The three settings the conversions follow, handed in by the caller.
struct C64NameOptions {
    bool show_lowercase = false;   // "Show C64 names in lowercase"
    bool long_dest_names = false;  // "Use long C64 dest. names"
    bool long_file_names = true;   // "Use Windows long file names"
};

// CP437 character shown for each PETSCII code, upper-case and lower-case sets.
const std::array<uint8_t, 256>& display_table(bool lowercase);
// Character kept in a DOS name for each input byte; 0 = dropped.
const std::array<uint8_t, 256>& dos_name_table();

// name for display: every byte through the display table of the current case.
void name_for_display(std::span<uint8_t> name, const C64NameOptions& options);
// The same on a copy; the result is CP437.
std::string name_for_display(std::string_view petscii, const C64NameOptions& options);

enum class CaseDirection { kToPetscii, kToAscii };

// swap name case: nothing unless lower-case display is on or force is set.
// Towards PETSCII "A".."Z" become 0xC1..0xDA and "a".."z" become "A".."Z";
// towards ASCII the reverse.
void swap_name_case(std::span<uint8_t> name, CaseDirection direction, bool force,
                    const C64NameOptions& options);
void swap_name_case(std::string& name, CaseDirection direction, bool force,
                    const C64NameOptions& options);

// A C64 name offered for editing, and what the user typed taken back as a
// C64 name: swap name case forced, whatever the display setting, so that a
// typed "Ab" is stored as shifted A and plain B wherever a name is typed.
std::string typed_text_from_name(std::string_view petscii);
std::string name_from_typed_text(std::string_view typed);

// A host name's CP437 bytes made fit for a C64 name: an accented letter
// becomes its plain letter (e with acute: e) and the pound sign the C64's
// own; raw, those bytes are control codes, graphics or the name padding.
void fold_accented_letters(std::string& cp437);

// reduce to DOS name, in place: the base name as CP437 bytes. A long name
// (long dest. names and long file names on, always_8_characters off) keeps
// its length and its "." characters; otherwise the name is cut to at most 8
// characters. The result is never empty, never "." or "..", never holds "/"
// or NUL and never starts with "-": "-" in front becomes "_", "." becomes "_"
// and ".." becomes "__".
void reduce_to_dos_name(std::string& name, bool always_8_characters, const C64NameOptions& options);

// A reduced name as a host file name: the CP437 characters in UTF-8, so that
// the panel shows them as the same characters.
std::string host_name_from_dos_name(std::string_view dos_name);

// The case a host name made from a C64 name takes: lower case while C64
// names are shown in lower case (as the panel shows them), else as it is.
std::string host_case(std::string_view text, const C64NameOptions& options);

// reduce_to_dos_name and host_name_from_dos_name in one step, in host case.
std::string reduce_to_host_name(std::string_view c64_name, bool always_8_characters,
                                const C64NameOptions& options);

}  // namespace vellum::formats
