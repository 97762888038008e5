/*
 * Finds the running executable through /proc/self/exe and works out from its directory where the
 * companion programs, the shared data files and the settings home are. An environment variable can
 * override each search. Each public lookup has a wrapper that reads the real environment and
 * passes executable_directory() as the starting point, plus a form that takes these values as
 * arguments. Directory results carry no trailing slash, except the root "/" itself.
 */
#include "platform/program_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vellum::platform {

namespace {

std::string executable_path() {
    std::vector<char> buffer(4096);
    // readlink does not end the text with a NUL, so the returned length n builds the string, and
    // one byte of the buffer is held back. A failure or an empty result gives an empty path, which
    // executable_directory turns into ".".
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string without_trailing_slash(std::string path) {
    // A lone "/" is kept intact: "///" becomes "/" and "a/b//" becomes "a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A directory this process can create files in.
bool usable_directory(const std::string& path) {
    struct stat st = {};
    // Creating entries needs both write and search permission on the directory. stat follows
    // links, so a link to a directory also passes.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

bool regular_file(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool executable_file(const std::string& path) {
    return regular_file(path) && access(path.c_str(), X_OK) == 0;
}

// `relative` taken from `dir`, without "..": the path ends up in command lines
// of a limited length. The executable's path holds no links, so dropping ".."
// by the text is safe.
std::string beside(const std::string& dir, const char* relative) {
    // An empty relative part yields dir itself rather than dir + "/". For example, dir
    // "/opt/v/bin" with a relative part such as "../libexec" joins to "/opt/v/bin/../libexec",
    // which lexically_normal turns into "/opt/v/libexec".
    const std::string joined = *relative == '\0' ? dir : dir + "/" + relative;
    // lexically_normal can leave a trailing separator, for example from "a/b/.", and it is
    // stripped here.
    return without_trailing_slash(std::filesystem::path(joined).lexically_normal().string());
}

bool given(const char* value) {
    // Null and empty both count as unset for every environment variable tested with this.
    return value != nullptr && *value != '\0';
}

}  // namespace

std::string companion_directory(const std::string& name) {
    return companion_directory(name, std::getenv("VELLUM_LIBEXEC"), executable_directory());
}

std::string companion_directory(const std::string& name, const char* libexec_env,
                                const std::string& executable_dir) {
    // A set VELLUM_LIBEXEC is taken as it is, without checking that name exists there.
    if (given(libexec_env))
        return without_trailing_slash(libexec_env);
    const std::string installed = beside(executable_dir, VELLUM_BIN_TO_LIBEXEC);
    // The installed libexec directory is chosen only when it holds an executable regular file
    // called name. Otherwise the programs are taken to sit together in executable_dir.
    if (executable_file(installed + "/" + name))
        return installed;
    return executable_dir;
}

std::string data_file(const std::string& name) {
    return data_file(name, std::getenv("VELLUM_DATA"), executable_directory());
}

std::string data_file(const std::string& name, const char* data_env,
                      const std::string& executable_dir) {
    if (given(data_env))
        return without_trailing_slash(data_env) + "/" + name;
    // Seen from bin/ (vellum) and from libexec/ (brante, morlaken).
    for (const char* relative : {VELLUM_BIN_TO_DATA, VELLUM_LIBEXEC_TO_DATA}) {
        // The bin/ layout is tried before the libexec/ one, so a file reachable from both is
        // reported through the first.
        const std::string path = beside(executable_dir, relative) + "/" + name;
        if (regular_file(path))
            return path;
    }
    // The fallback need not exist. When executable_dir is "/", the result is "/name" rather than
    // "//name".
    return (executable_dir == "/" ? "" : executable_dir) + "/" + name;
}

std::string executable_directory() {
    const std::string path = executable_path();
    const size_t slash = path.rfind('/');
    // No slash means no usable path, as after a failed readlink, so the current directory stands
    // in.
    if (slash == std::string::npos)
        return ".";
    // A program directly under the root gets "/" rather than an empty string.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string executable_name() {
    std::string name = executable_path();
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A dot at position 0 marks a hidden name, not an extension, so ".x" stays whole. Only the
    // last extension is dropped: "a.b.c" gives "a.b".
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    return name;
}

HomeDirectory find_home_directory() {
    return find_home_directory(std::getenv("VELLUM"), std::getenv("HOME"),
                               std::getenv("XDG_CONFIG_HOME"), executable_directory());
}

HomeDirectory find_home_directory(const char* vellum_env, const char* home_env,
                                  const char* config_env, const std::string& programs_dir) {
    const std::string off = " - settings and trace are off.";
    // Once $VELLUM is set it decides alone: a bad value is reported, and the other places are not
    // tried.
    if (given(vellum_env)) {
        const std::string dir = without_trailing_slash(vellum_env);
        if (usable_directory(dir))
            return {dir, {}};
        return {{}, "The settings home " + dir + " ($VELLUM) is not a writable directory" + off};
    }
    // A portable copy keeps its settings beside the programs.
    if (!programs_dir.empty() && regular_file(programs_dir + "/VELLUM.INI") &&
        usable_directory(programs_dir))
        return {programs_dir, {}};
    // A relative XDG_CONFIG_HOME counts as unset; only an absolute HOME: an
    // empty or relative one would put the home in the root or wherever the
    // program happens to be.
    std::string config;
    // Only an absolute XDG_CONFIG_HOME is used. For example, "/cfg/" gives config "/cfg" and the
    // home "/cfg/vellum".
    if (config_env != nullptr && config_env[0] == '/') {
        config = without_trailing_slash(config_env);
    } else if (!given(home_env)) {
        return {{}, "No settings home: HOME is not set" + off};
    } else if (home_env[0] != '/') {
        return {
            {},
            "No settings home: HOME (" + std::string(home_env) + ") is not an absolute path" + off};
    } else {
        const std::string home = without_trailing_slash(home_env);
        // HOME "/" gives "/.config" rather than "//.config".
        config = (home == "/" ? "" : home) + "/.config";
    }
    const std::string dir = (config == "/" ? "" : config) + "/vellum";
    // Both private when made here, as the base-directory rules ask; the
    // parent of the configuration directory itself is never made.
    for (const std::string& made : {config, dir}) {
        // An existing entry (EEXIST) is accepted with whatever mode it already has. errno is read
        // by strerror before anything can change it.
        if (mkdir(made.c_str(), 0700) != 0 && errno != EEXIST)
            return {{},
                    "No settings home: " + dir + " cannot be made (" + std::strerror(errno) + ")" +
                        off};
    }
    // EEXIST also covers a plain file of that name, so this final check confirms a writable
    // directory.
    if (!usable_directory(dir))
        return {{}, "No settings home: " + dir + " is not a writable directory" + off};
    return {dir, {}};
}

void make_environment_path_absolute(const char* name) {
    const char* value = std::getenv(name);
    // Unset, empty and already absolute values are left alone.
    if (value == nullptr || *value == '\0' || *value == '/')
        return;
    std::vector<char> buffer(4096);
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return;
    std::string cwd = buffer.data();
    if (cwd.back() != '/')
        cwd += '/';
    // The value is overwritten in this process's environment, so children started afterwards
    // inherit the absolute form. For example, "data" with the working directory "/home/u" becomes
    // "/home/u/data".
    setenv(name, (cwd + value).c_str(), 1);
}

}  // namespace vellum::platform
