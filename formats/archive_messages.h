/*
 * Holds the fixed texts and small text builders that tape, PC64, LNX and archive code hand to the
 * prompter, grouped by format. A single-line text is a string; a multi-line box is a vector with
 * one element per line. The builders return vectors with a caller's value spliced in. A marked
 * text starts with byte 0xF7 and a letter written as a separate literal, because a C++ hex escape
 * runs on through any following hex digits: "\xF7C" as one literal would be a single escape, not
 * two characters.
 */
#pragma once
// The texts the tape, PC64 and LNX operations show, with their markup.
#include <string>
#include <string_view>
#include <vector>

namespace vellum::formats {

// Every listing kind except ARC and CPK uses this text, since those two have their own wording
// below. Only the first line carries the marker.
inline const std::vector<std::string> kTooManyFilesText = {
    "\xF7"
    "CImage contains too many files.",
    "Not all will be displayed!"};

// The warning box of a write-protected destination; `action` is "Can't delete
// file.", "Can't expand file." or "Can't add files.".
inline std::vector<std::string> write_protected_text(std::string_view action) {
    // The leading empty string is a blank first line. The action is joined at run time rather than
    // inside the literal, so an action that begins with a hex digit cannot merge into the escape.
    return {"",
            "\xF7"
            "C" +
                std::string(action) + " Disk is write protected."};
}
inline constexpr std::string_view kWarningTitle = " Warning ";
// Pass one of these three to write_protected_text. Each ends in a period, giving for example
// "Can't delete file. Disk is write protected."
inline constexpr std::string_view kCantDeleteAction = "Can't delete file.";
inline constexpr std::string_view kCantExpandAction = "Can't expand file.";
inline constexpr std::string_view kCantAddAction = "Can't add files.";

// T64.
inline const std::string kCantDeleteFileText =
    "\xF7"
    "CCan't delete file...";
inline const std::string kCantFindFilenameText =
    "\xF7"
    "CCan't find filename...";
inline const std::string kCannotResizeTapeText =
    "\xF7"
    "CCannot resize tape image file...";
inline const std::string kCantExpandUnknownText =
    "\xF7"
    "CCan't expand the file (unknown error)!";
inline const std::string kCantExpandTapeDirectoryText =
    "\xF7"
    "CCan't expand the tape's central directory...";
inline constexpr std::string_view kExpandTitle = " Expand ";
inline constexpr std::string_view kExpandingTapeText =
    "\xF7"
    "CExpanding T64 directory...";
inline constexpr std::string_view kTapeDirectoryFullTitle = " Tape Directory Full ";
// Three lines ask whether to grow the destination tape's directory, and only the first is marked.
inline const std::vector<std::string> kTapeDirectoryFullText = {
    "\xF7"
    "CThe central directory for the destination tape image",
    "is full. Do you want to expand it to fit the remainder", "of the files left to be copied?"};
inline const std::string kTapeFileTooShortText =
    "\xF7"
    "CA tape file needs its two-byte start address.";

// PC64.
inline std::vector<std::string> pc64_name_error_text(std::string_view reduced_name) {
    // A period is appended to the reduced name, so an empty name reads "PC64 filename error: .".
    // Neither line is marked.
    return {"PC64 filename error: " + std::string(reduced_name) + ".", "Too many duplicate names."};
}
inline const std::string kCantCreatePc64Text =
    "\xF7"
    "CCan't create the destination PC64 file...";

// LNX.
inline const std::string kLnxUnreadableText =
    "\xF7"
    "CLyNX error. Unable to read source.";
inline const std::string kLnxNotLnxText =
    "\xF7"
    "CLyNX error. File not in LNX format.";
inline const std::string kLnxHeaderErrorText =
    "\xF7"
    "CLyNX header error.";
inline const std::string kLnxTooShortText =
    "\xF7"
    "CLyNX too short. Some files may be damaged.";
inline const std::vector<std::string> kLnxTooManyForNewText = {
    "\xF7"
    "CThe destination LNX can't hold this many files.",
    "Please select fewer files to copy/move!"};
inline const std::vector<std::string> kLnxPast99BlocksText = {
    "\xF7"
    "CCan't expand the destination LNX past 99 dir. blocks.",
    "Remove some files and try the copy/move again"};
inline const std::string kCannotOpenToResizeText =
    "\xF7"
    "CCannot open file to resize...";
inline const std::string kCannotExpandFileText =
    "\xF7"
    "CCannot expand file...";
inline const std::string kCannotResizeFileText =
    "\xF7"
    "CCannot resize file...";
inline constexpr std::string_view kResizingTitle = " Resizing... ";
inline constexpr std::string_view kResizingText =
    "\xF7"
    "CResizing file...";
inline const std::string kLnxLabelFixedText =
    "\xF7"
    "CLNX volume labels can't be changed.";

// Archives.
inline const std::vector<std::string> kArcTooManyFilesText = {
    "\xF7"
    "CThis image contains too many files!",
    "Not all of them will be displayed."};
inline const std::vector<std::string> kCpkTooManyFilesText = {
    "\xF7"
    "CThis image contains too many files.",
    "Not all of them will be displayed!"};
// The middle line wraps the decimal count and its phrase between two 0xF7 'B' pairs. A count of 3
// gives 0xF7 'B', "3 used …", 0xF7 'B'. archive_listing_messages calls this only with a count
// above zero.
inline std::vector<std::string> arc_undefined_methods_text(int count) {
    return {
        "\xF7"
        "CErrors were detected on some files:",
        "\xF7"
        "B" +
            std::to_string(count) +
            " used undefine compression methods"
            "\xF7"
            "B",
        "and will not be displayed."};
}
inline constexpr std::string_view kDisplayCpkTitle = " Display CPK File ";
inline constexpr std::string_view kDisplayWraTitle = " Display WRAptor File ";
// The leading empty string is a blank line above the marked text. The CPK and WRAptor readers show
// this text under their own titles while they scan.
inline const std::vector<std::string> kObtainingListingText = {"",
                                                               "\xF7"
                                                               "CObtaining file listing..."};
inline const std::string kCantExtractText =
    "\xF7"
    "CCan't extract/convert from this image type!";
inline const std::string kArcBadHeaderText =
    "\xF7"
    "CARC/SDA header is bad. Can't decode this file...";
inline const std::string kArcNoMemoryText =
    "\xF7"
    "CNot enough memory for ARC to uncompress this file...";
inline const std::vector<std::string> kArcStackOverflowText = {
    "\xF7"
    "CLempel-Ziv stack overflow!",
    "Can't decompress this file."};
// The member name is placed in quotes between 0xF7 'B' pairs. It is spliced in as is, with no
// escaping of any quotes or marker bytes it contains.
inline std::vector<std::string> arc_checksum_error_text(std::string_view name) {
    return {
        "\xF7"
        "CThere has been a checksum error in source file "
        "\xF7"
        "B\"" +
            std::string(name) +
            "\""
            "\xF7"
            "B.",
        "The destination file could be bad as well!"};
}
// Unlike the texts around it, this one has no 0xF7 marker.
inline const std::string kNoLabelsText = "This image type doesn't support labels";
// An ARK's member count is a single byte, so the 255 in this text is the most a count can hold.
inline const std::vector<std::string> kArkTooManyText = {
    "\xF7"
    "CAn ARK archive holds at most 255 files.",
    "Please select fewer files to copy/move!"};

}  // namespace vellum::formats
