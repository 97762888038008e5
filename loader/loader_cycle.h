// The loader's loop: start brante, run the command it leaves, start it again.
#pragma once

#include <string>
#include <vector>

namespace vellum::loader {

// Runs the whole loader and answers its exit code: 0, or 1 for a script that
// cannot be played or a main program that did not end normally (the terminal
// is then put back as the loader found it). `user_args` are
// the loader's own first two arguments, forwarded on the first start only.
int run_loader(std::vector<std::string> user_args);

}  // namespace vellum::loader
