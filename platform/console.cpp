/*
 * Picks the back end: a non-empty VELLUM_SCRIPT selects the headless script player, anything else
 * the terminal. Each opener fills error when it fails.
 */
#include "platform/console.h"

#include <cstdlib>

#include "platform/headless_console.h"
#include "platform/terminal_console.h"

namespace vellum::platform {

std::unique_ptr<Console> open_console(std::string& error) {
    const char* script = std::getenv("VELLUM_SCRIPT");
    if (script != nullptr && *script != '\0') {
        return open_headless_console(error);
    }
    return TerminalConsole::open(error);
}

}  // namespace vellum::platform
