/*
 * Recognises a container first by the upper-cased extension of the base name and then, for most
 * kinds, confirms it by a signature in the first bytes or by the file size. A match whose check
 * fails returns kInvalid carrying the bare type code. Names whose second character is '!' are
 * tested by that pattern only after every extension rule, and the PC64 letter-and-two-digit
 * extensions come last. Disk images also get size flags beside the type code. Anything unmatched
 * returns kContainerNone with no error, so an ordinary file is not reported as damaged.
 */
#include "formats/container_type.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "files/names.h"
#include "formats/cbm_layout.h"

namespace vellum::formats {

namespace {

// Compares raw bytes and fails when the head is shorter than the prefix, so a short or empty read
// fails the signature check and never reads past the span.
bool starts_with(std::span<const std::uint8_t> head, std::string_view prefix) {
    if (head.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (head[i] != static_cast<std::uint8_t>(prefix[i])) {
            return false;
        }
    }
    return true;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string_view container_name(std::uint8_t code) {
    // Several table entries are empty, so codes such as 0, 8, 11 and 13 give an empty name; codes
    // 21 to 25 come from the switch, and anything else is empty too.
    if (code < kContainerNames.size()) {
        return kContainerNames[code];
    }
    switch (code) {
        case kContainerCrt:
            return "CRT";
        case kContainerG64:
            return "G64";
        case kContainerF64:
            return "F64";
        case kContainerD80:
            return "D80";
        case kContainerD82:
            return "D82";
        default:
            return "";
    }
}

bool is_disk_image_type(std::uint8_t code) {
    return code == kContainerD64 || code == kContainerZipDisk || code == kContainerD71 ||
           code == kContainerD81 || code == kContainerD80 || code == kContainerD82;
}

std::uint16_t Detection::last_image_error() const {
    switch (error) {
        case DetectError::kNone:
            return 0;
        case DetectError::kInvalid:
            // fail() stores the code with no flag bits, so for an invalid file the type code and
            // the whole value are the same.
            return type();
        case DetectError::kCannotOpen:
            return kImageErrorCannotOpen;
    }
    return 0;
}

Detection detect_container_bytes(std::string_view file_name, std::span<const std::uint8_t> head,
                                 std::uint64_t size) {
    const std::size_t slash = file_name.find_last_of('/');
    const std::string_view base =
        slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const std::size_t dot = base.find_last_of('.');
    // A leading dot is not an extension.
    const std::string ext = (dot == std::string_view::npos || dot == 0)
                                ? std::string()
                                : files::upper(base.substr(dot + 1));

    // found takes a 16-bit value so the disk image branches can pass their flags, while fail takes
    // only an 8-bit code; an invalid detection therefore never carries size flags.
    auto found = [](std::uint16_t value) { return Detection{value, DetectError::kNone}; };
    auto fail = [](std::uint8_t code) { return Detection{code, DetectError::kInvalid}; };
    auto require = [&](std::uint8_t code, bool ok) { return ok ? found(code) : fail(code); };

    if (ext == "T64") {
        return require(kContainerT64, starts_with(head, "C64"));
    }
    if (ext == "LNX") {
        return found(kContainerLnx);
    }
    if (ext == "ARK") {
        return found(kContainerArk);
    }
    if (ext == "SRK") {
        return found(kContainerSrk);
    }
    if (ext == "LBR") {
        return require(kContainerLbr, starts_with(head, "DWB "));
    }
    if (ext == "D64") {
        if (size < kD64Size) {
            return fail(kContainerD64);
        }
        // With a size of kD64ErrorsSize exactly, the result is D64 with kDetectErrorBytes only; a
        // size between kD64Size and kD64ErrorsSize gets kDetectNonStandardSize alone; from
        // kD64FortyErrorsSize up, it gets the error, forty-track and (unless exact) nonstandard
        // flags.
        std::uint16_t result = kContainerD64;
        if (size != kD64Size && size != kD64ErrorsSize && size != kD64FortySize &&
            size != kD64FortyErrorsSize) {
            result |= kDetectNonStandardSize;
        }
        if ((size >= kD64ErrorsSize && size < kD64FortySize) || size >= kD64FortyErrorsSize) {
            result |= kDetectErrorBytes;
        }
        if (size >= kD64FortySize) {
            result |= kDetectFortyTracks;
        }
        return found(result);
    }
    if (ext == "D71") {
        if (size < kD71Size) {
            return fail(kContainerD71);
        }
        std::uint16_t result = kContainerD71;
        if (size != kD71Size && size != kD71ErrorsSize) {
            result |= kDetectNonStandardSize;
        }
        if (size >= kD71ErrorsSize) {
            result |= kDetectErrorBytes;
        }
        return found(result);
    }
    if (ext == "D81") {
        if (size < kD81Size) {
            return fail(kContainerD81);
        }
        std::uint16_t result = kContainerD81;
        if (size != kD81Size && size != kD81ErrorsSize) {
            result |= kDetectNonStandardSize;
        }
        if (size >= kD81ErrorsSize) {
            result |= kDetectErrorBytes;
        }
        return found(result);
    }
    if (ext == "X64") {
        const bool ok = head.size() >= 7 && head[0] == 0x43 && head[1] == 0x15 && head[2] == 0x41 &&
                        head[3] == 0x64 && head[6] <= 3;
        return require(kContainerX64, ok);
    }
    if (ext == "ARC" || ext == "SDA") {
        return require(kContainerArc, !head.empty() && (head[0] == 1 || head[0] == 2));
    }
    if (ext == "SPY") {
        return found(kContainerSpy);
    }
    if (ext == "CPK") {
        return found(kContainerCpk);
    }
    // Reached only when no extension above matched, so "1!A.D64" is still a D64. A digit 1-5 with
    // one '!' and no signature check is kContainerZipDisk; a digit 1-6 with two '!' needs the
    // signature; a letter A-X with one '!' is kContainerZipFile. Any other pattern falls through
    // to the later extension tests.
    if (base.size() >= 2 && base[1] == '!') {
        // Host names keep their case; the set letters match either.
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(base[0])));
        const bool third_bang = base.size() >= 3 && base[2] == '!';
        if (!third_bang && first >= '1' && first <= '5') {
            return found(kContainerZipDisk);
        }
        if (third_bang && first >= '1' && first <= '6') {
            const bool ok = head.size() >= 3 && head[0] == 0xFF && head[1] == 0x03 &&
                            (head[2] == 0x24 || head[2] == 0x29);
            return require(kContainerSixZip, ok);
        }
        if (!third_bang && first >= 'A' && first <= 'X') {
            return found(kContainerZipFile);
        }
    }
    if (ext == "LHA" || ext == "LZH" || ext == "LZS" || ext == "SFX") {
        return found(kContainerLha);
    }
    if (ext == "WRA") {
        const bool ok = head.size() >= 4 && head[0] == 0xFF && head[1] == 0x42 && head[2] == 0x4C &&
                        head[3] == 0xFF;
        return require(kContainerWra, ok);
    }
    if (ext == "CRT") {
        return require(kContainerCrt, starts_with(head, "C64 CARTRIDGE"));
    }
    if (ext == "G64") {
        return require(kContainerG64,
                       starts_with(head, "GCR-1541") && head.size() > 8 && head[8] == 0);
    }
    if (ext == "F64") {
        return require(kContainerF64, size == 2051);
    }
    if (ext == "D80") {
        return require(kContainerD80, size == kD80Size);
    }
    if (ext == "D82") {
        return require(kContainerD82, size == kD82Size);
    }
    // D00-D99 are DEL files as other tools write them (the disk images
    // above keep their extensions).
    const bool pc64_letter =
        ext.size() == 3 && std::string_view("PSURD").find(ext[0]) != std::string_view::npos;
    // Depends on the D64, D71, D81, D80 and D82 branches coming first, because those extensions
    // are a D followed by two digits and would otherwise be tried as PC64 files.
    if (pc64_letter && is_digit(ext[1]) && is_digit(ext[2])) {
        return require(kContainerPc64, starts_with(head, "C64File"));
    }
    // An unrecognised name is no container and no error.
    return found(kContainerNone);
}

}  // namespace vellum::formats
