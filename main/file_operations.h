// The file commands of ops/ on the active panel: delete, rename, attributes
// and size, with the panel's refresh afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "ops/file_commands.h"
#include "panels/panel_env.h"

namespace vellum::main {

struct Registry;
struct MainProgram;

// Both paths name the same host directory.
bool same_host_directory(const std::string& a, const std::string& b);

void install_file_operations(Registry& ops, MainProgram& program);

// A panel as the commands see it.
ops::PanelView view_of(panels::Panel& panel, int side);
// The commands' context on the program's panels.
ops::OpsContext ops_context(MainProgram& program, panels::PanelEnv& env);

}  // namespace vellum::main
