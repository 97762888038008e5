#pragma once
// The image commands put into the key map's operations: GEOS information
// (Ctrl-V, 1062), change label (Shift-F10) and insert separator (Shift-F7).
namespace vellum::main {

struct KeyOperations;
struct MainProgram;

// The operations keep a reference to the program, which must outlive them.
void install_image_label_operations(KeyOperations& ops, MainProgram& program);

}  // namespace vellum::main
