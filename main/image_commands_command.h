#pragma once
// The image commands put into the key map's operations: swap names
// (Shift-F5).
namespace vellum::main {

struct KeyOperations;
struct MainProgram;

// The operations keep a reference to the program, which must outlive them.
void install_image_command_operations(KeyOperations& ops, MainProgram& program);

}  // namespace vellum::main
