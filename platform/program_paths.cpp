#include "platform/program_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace vellum::platform {

namespace {

std::string executable_path() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A directory this process can create files in.
bool usable_directory(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           access(path.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string executable_directory() {
    const std::string path = executable_path();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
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
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    return name;
}

HomeDirectory find_home_directory() {
    return find_home_directory(std::getenv("VELLUM"), std::getenv("HOME"), executable_directory());
}

HomeDirectory find_home_directory(const char* vellum_env, const char* home_env,
                                  const std::string& programs_dir) {
    const std::string off = " - settings and trace are off.";
    if (vellum_env != nullptr && *vellum_env != '\0') {
        const std::string dir = without_trailing_slash(vellum_env);
        if (usable_directory(dir))
            return {dir, {}};
        return {{}, "The settings home " + dir + " ($VELLUM) is not a writable directory" + off};
    }
    if (!programs_dir.empty() && usable_directory(programs_dir))
        return {programs_dir, {}};
    // Only an absolute HOME: an empty or relative one would put the home
    // in the root or wherever the program happens to be.
    if (home_env == nullptr || *home_env == '\0')
        return {{},
                "No settings home: HOME is not set and " + programs_dir + " is not writable" + off};
    if (home_env[0] != '/')
        return {{},
                "No settings home: HOME (" + std::string(home_env) +
                    ") is not an absolute path and " + programs_dir + " is not writable" + off};
    const std::string home = without_trailing_slash(home_env);
    const std::string dir = (home == "/" ? "" : home) + "/.vellum";
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {
            {},
            "No settings home: " + dir + " cannot be made (" + std::strerror(errno) + ")" + off};
    if (!usable_directory(dir))
        return {{}, "No settings home: " + dir + " is not a writable directory" + off};
    return {dir, {}};
}

void make_environment_path_absolute(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || *value == '/')
        return;
    std::vector<char> buffer(4096);
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return;
    std::string cwd = buffer.data();
    if (cwd.back() != '/')
        cwd += '/';
    setenv(name, (cwd + value).c_str(), 1);
}

}  // namespace vellum::platform
