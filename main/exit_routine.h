// The one way out of the main program: every normal end and every fatal
// condition (255 no memory, 254 no window, 253 no window group) comes here.
#pragma once

namespace vellum::main {

struct MainProgram;

// Steps of the exit routine up to closing the trace; answers the code.
int run_exit_steps(MainProgram& program, int code);

// The exit routine: the steps, then the process ends with the code.
[[noreturn]] void exit_program(MainProgram& program, int code);

// The fatal message printed for a code, empty for 0.
const char* fatal_exit_message(int code);

}  // namespace vellum::main
