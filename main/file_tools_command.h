#pragma once
// The file tools put into the key map's operations: compare (Ctrl-F5),
// combine (Ctrl-F7), split (Ctrl-F8), string search (Ctrl-F9), print
// (Ctrl-F3), decode UU/HQX (Alt-F10), clean WAV (Ctrl-F11), check DOS files
// (Alt-F12) and find file (Alt-F7).
namespace vellum::main {

struct Registry;
struct MainProgram;

// The operations keep a reference to the program, which must outlive them.
void install_file_tool_operations(Registry& ops, MainProgram& program);

}  // namespace vellum::main
