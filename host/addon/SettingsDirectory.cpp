/*
 * Picks the settings directory from the environment and, when asked for the default one, creates
 * it along with its missing parents.
 */
#include "host/addon/SettingsDirectory.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// Creates `path` and any missing parents with mode 0700.
bool MakeDirectories(const std::string& path, std::string* error) {
    // Starts at 1 to skip the leading slash. For /a/b the parts are /a and then /a/b, the last
    // when find gives npos and substr takes the whole path.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *error = "cannot create the settings directory " + part + ": " + std::strerror(errno);
            return false;
        }
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    // mkdir also reports EEXIST for a plain file, so the finished path still has to be checked.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = "the settings directory " + path + " is not a directory";
        return false;
    }
    return true;
}

}  // namespace

std::string SettingsDirectoryPath(std::string* error) {
    // A relative or empty value is passed over as if the variable were not set.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/pyrewick";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.config/pyrewick";
    *error = "neither XDG_CONFIG_HOME nor HOME is set; name a directory with --settings-dir";
    return {};
}

std::string DefaultSettingsDirectory(std::string* error) {
    const std::string path = SettingsDirectoryPath(error);
    return !path.empty() && MakeDirectories(path, error) ? path : std::string();
}

}  // namespace host
