// Where the programs and their settings live.
#pragma once

#include <string>

namespace vellum::platform {

// The directory of the running executable, from /proc/self/exe; no trailing '/'.
std::string executable_directory();

// The running executable's file name without directory and extension.
std::string executable_name();

// The settings home, or why there is none.
struct HomeDirectory {
    std::string path;     // no trailing '/'; empty: no usable home
    std::string problem;  // one line saying why, when `path` is empty
};

// $VELLUM when set (it must name a writable directory; nothing else is
// tried); else the programs' directory when writable; else $HOME/.vellum,
// created when missing, when HOME is an absolute path. Settings and trace
// are off without a home.
HomeDirectory find_home_directory();
// The same rule on given values (null = unset).
HomeDirectory find_home_directory(const char* vellum_env, const char* home_env,
                                  const std::string& programs_dir);

// A relative path in the environment variable `name` is made absolute
// against the current directory, for this process and its children, which
// may work elsewhere.
void make_environment_path_absolute(const char* name);

}  // namespace vellum::platform
