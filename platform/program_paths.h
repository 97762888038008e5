// Where the programs and their settings live.
#pragma once

#include <string>

namespace vellum::platform {

// The directory of the running executable, from /proc/self/exe; no trailing '/'.
std::string executable_directory();

// The running executable's file name without directory and extension.
std::string executable_name();

// Where the companion program `name` (brante, morlaken) sits: the directory
// $VELLUM_LIBEXEC when set; else the installed layout's libexec directory
// beside this executable's, when it holds `name`; else this executable's own
// directory (the build tree, a portable copy). No trailing '/'.
std::string companion_directory(const std::string& name);
// The same from given values (null = unset), for tests.
std::string companion_directory(const std::string& name, const char* libexec_env,
                                const std::string& executable_dir);

// The shared data file `name` (VELLUM.HLP): in $VELLUM_DATA when set; else in
// the installed layout's data directory, seen from bin/ or from libexec/, when
// the file is there; else in this executable's own directory.
std::string data_file(const std::string& name);
std::string data_file(const std::string& name, const char* data_env,
                      const std::string& executable_dir);

// The settings home, or why there is none.
struct HomeDirectory {
    std::string path;     // no trailing '/'; empty: no usable home
    std::string problem;  // one line saying why, when `path` is empty
};

// $VELLUM when set (it must name a writable directory; nothing else is
// tried); else the programs' directory when it already holds a VELLUM.INI and
// is writable (a portable copy); else $XDG_CONFIG_HOME/vellum, or
// $HOME/.config/vellum when XDG_CONFIG_HOME is unset or not absolute, made
// with mode 0700 when missing. Settings, trace and list files are off
// without a home.
HomeDirectory find_home_directory();
// The same rule on given values (null = unset).
HomeDirectory find_home_directory(const char* vellum_env, const char* home_env,
                                  const char* config_env, const std::string& programs_dir);

// A relative path in the environment variable `name` is made absolute
// against the current directory, for this process and its children, which
// may work elsewhere.
void make_environment_path_absolute(const char* name);

}  // namespace vellum::platform
