#include "platform/program_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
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

std::string home_directory() {
    const char* env = std::getenv("VELLUM");
    if (env != nullptr && *env != '\0')
        return without_trailing_slash(env);
    const std::string programs = executable_directory();
    if (access(programs.c_str(), W_OK) == 0)
        return programs;
    const char* home = std::getenv("HOME");
    std::string dir = std::string(home != nullptr ? home : "") + "/.vellum";
    mkdir(dir.c_str(), 0700);
    return dir;
}

}  // namespace vellum::platform
