// The configuration dialog (Alt-F6) between the running program and the
// dialog's values, and the changes it asks for applied to the screen.
#pragma once

#include <cstdint>

#include "config/configuration_dialog.h"

namespace vellum::main {

struct Registry;
struct MainProgram;

config::ConfigValues config_values_of(const MainProgram& program);
void take_config_values(const config::ConfigValues& values, MainProgram& program);

// Carries out the effects of the change flags, in their fixed order.
void apply_configuration_changes(MainProgram& program, Registry& ops, uint16_t flags);

// The text editor's Alt-F11: the Editors/Viewers page alone, as " Editor Config ".
void run_editor_configuration(MainProgram& program);

void install_configuration_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
