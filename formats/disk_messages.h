/*
 * Holds the texts the disk operations show, each box as a list of lines, as constants that
 * disk_texts.cpp picks from by result code.
 */
#pragma once
// The texts the disk operations show, with their markup.
#include <string>
#include <vector>

namespace vellum::formats {

// Each \xF7 and the letter after it form a markup code. They sit in separate literals because in
// "\xF7C" or "\xF7B" the C or B would be read as further hex digits of the escape.
inline const std::vector<std::string> kDamagedDirectoryText = {
    "\xF7"
    "CThe disk directory is damaged! (Is this a valid image?)",
    "Run CheckDISK to try to correct the problems."};

inline const std::vector<std::string> kTooManyFilesD64Text = {
    "\xF7"
    "CThe disk central directory is damaged.",
    "There are too many files for a D64/X64."};
inline const std::vector<std::string> kTooManyFilesD71Text = {
    "\xF7"
    "CThe central directory is damaged.",
    "There are too many files for a D71."};
inline const std::vector<std::string> kTooManyFilesD81Text = {
    "\xF7"
    "CThe central directory is damaged.",
    "There are too many files for a D81."};
inline const std::vector<std::string> kTooManyFilesD80Text = {
    "\xF7"
    "CThe disk central directory is damaged.",
    "There are too many files for a D80/D82."};

inline const std::vector<std::string> kRelDeleteErrorText = {
    "\xF7"
    "CErrors have been detected while deleting the",
    "REL file side-sector info. Run CheckDisk to", "correct any problems this might cause!"};

inline const std::vector<std::string> kCantDeleteWriteProtectedText = {
    "",
    "\xF7"
    "CCan't delete file. Disk is write protected."};

// This is a single string rather than a list: disk_texts.cpp makes it a box's first line and adds
// the file name or a failure text as the second.
inline const std::string kCantDeleteThisFileText =
    "\xF7"
    "CCan't delete this file...";

inline const std::vector<std::string> kUnableToOpenImageText = {
    "\xF7"
    "CUnable to open source image file.",
    "Another application may already have it open."};

// Markup codes also occur in the middle of a line, each split off the same way.
inline const std::vector<std::string> kNonStandardImageText = {
    "\xF7"
    "CThis appears to be a \xF7"
    "Bnon-standard Disk image\xF7"
    "B (D64/71/81/X64)",
    "because the file size is unusual. Be careful when working",
    "with this image as \xF7"
    "Bsevere data corruption\xF7"
    "B could happen!"};

inline const std::vector<std::string> kBadBlocksFreeText = {
    "",
    "\xF7"
    "CThe destination D64's BAM map has a bad \xF7"
    "B\"Blocks free\"\xF7"
    "B count.",
    "Manipulating this image \xF7"
    "Bmay\xF7"
    "B cause some future problems.",
    "Do you want to continue anyways?"};

}  // namespace vellum::formats
