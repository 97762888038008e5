#pragma once
// The image commands put into the key map's operations: GEOS information
// (Ctrl-V, or the menu), change label (Shift-F10) and insert separator (Shift-F7).
namespace vellum::main {

struct Registry;
struct MainProgram;

// The operations keep a reference to the program, which must outlive them.
void install_image_label_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
