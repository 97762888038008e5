#pragma once
// Creating a new, empty image file of any kind the program makes. Runs
// without a screen: every question goes through the Prompter, and the
// identifier's random source can be replaced.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/new_image.h"
#include "formats/prompter.h"

namespace vellum::ops {

using formats::NewImageKind;

// A number in [0, bound).
using RandomSource = std::function<std::uint32_t(std::uint32_t bound)>;
RandomSource default_random();

// The names the creation list shows ("%d - %s"), in list order.
inline constexpr std::array<std::string_view, formats::kNewImageKinds> kImageKindNames = {
    "D64 (1541)", "X64 (disk)", "T64 (tape)", "LNX (Lynx)",
    "D71 (1571)", "D81 (1581)", "D2M (FD2k)", "G64 (GCR) "};

// `last image error` values of a creation.
inline constexpr std::uint16_t kCreateOk = 0;
inline constexpr std::uint16_t kCreateDeclined = 1;  // the user kept the existing file
inline constexpr std::uint16_t kCreateFailed = 2;    // the file cannot be created
inline constexpr std::uint16_t kCreateCancelled = 10;

struct CreateOptions {
    bool forty_tracks = false;      // D64, G64
    std::uint8_t extended_dos = 0;  // 0 Speed, 1 Dolphin, 2 ProLogic
    bool error_bytes = false;       // D64, D71, D81, D2M
    bool fill_pattern = false;      // D64, X64, G64
    int t64_slots = 30;
    int lnx_blocks = 1;
    bool unique_names = false;  // "Auto-create unique names"
    bool overwrite = false;     // replace an existing file without asking
    // Set instead of the file's base name (PETSCII), and instead of a drawn identifier.
    std::string disk_name{};
    bool disk_name_given = false;
    std::string id{};  // two characters when given
};

struct CreateResult {
    std::uint16_t last_image_error = kCreateOk;
    bool unique_name = false;  // the name was replaced by a generated unique one
    std::string path;          // the file made (or that would have been)
    int error_number = 0;      // errno of a failure
};

// A random identifier: each character a letter or a digit with equal chance.
std::array<std::uint8_t, 2> random_disk_id(const RandomSource& random);

// The base name cut to 5 characters and 3 random letters or digits added.
std::string make_unique_name(std::string_view base, const RandomSource& random);

// The name with the kind's extension added when it has none.
std::string with_image_extension(std::string_view name, NewImageKind kind);

// Creates the image at `path`. Messages and questions: write-protected
// directory, the file-exists question, " Creating Image File ", a file that
// cannot be sized or written.
CreateResult create_image(const std::string& path, NewImageKind kind, const CreateOptions& options,
                          formats::Prompter& prompter, const RandomSource& random);

}  // namespace vellum::ops
