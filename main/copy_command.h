#pragma once
// F5 (copy), F6 (move) and F11 (convert): the convert engine when a
// container is on either side, the host copy engine between two host
// directories.
#include <cstdint>

#include "platform/key_codes.h"

namespace vellum::main {

struct MainProgram;

inline constexpr std::uint16_t kCopyCode = platform::kKeyF5;
inline constexpr std::uint16_t kMoveCode = platform::kKeyF6;
inline constexpr std::uint16_t kConvertCode = platform::kKeyF11;

void copy_or_move(MainProgram& program, std::uint16_t code);

// The convert engine on the two panels. False when the run ended (done,
// refused or cancelled), true when the user asked for a normal DOS copy.
bool convert_panel_files(MainProgram& program, std::uint16_t code);

// The host copy engine from the active panel's directory.
void copy_host_files(MainProgram& program, std::uint16_t code);

}  // namespace vellum::main
