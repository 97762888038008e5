// How brante reaches the settings block: through "/B <descriptor> <offset>"
// from the loader, or a block of its own when started alone.
#pragma once

#include <string>

#include "platform/shared_block.h"

namespace vellum::main {

enum class StartMode { kStandAlone = 0, kFresh = 1, kRestart = 2 };

struct SettingsLink {
    platform::SharedBlock block;
    StartMode start_mode = StartMode::kStandAlone;
};

// Attaches the loader's block named by the two "/B" numbers. Answers false
// when the descriptor is not a usable block or its signature is wrong; the
// caller then prints the loader error.
bool attach_loader_block(const std::string& descriptor, const std::string& offset,
                         SettingsLink& link);

// A private block with the loader's defaults, for a start without the loader.
bool create_own_block(SettingsLink& link);

// The loader error, printed exactly as the loader's partner expects.
inline constexpr const char* kLoaderVersionError =
    "\rLoader error: program loader version incorrect.\r\n";

}  // namespace vellum::main
