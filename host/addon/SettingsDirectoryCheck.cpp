// SettingsDirectoryFor: a command's settings directory, and its one warning
// when the add-on cannot use it. Kept apart from SettingsDirectory.cpp,
// which the GStreamer element links too and which prints nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/addon/SettingsDirectory.h"
#include "host/report/CommandError.h"

namespace host {

namespace {

constexpr const char* kOnDefaults = "; running on the default settings, which will not be saved";

// Why the add-on could not keep its file in `directory`; empty when it can.
std::string Unusable(const std::string& directory) {
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0) return std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return "not a directory";
    if (access(directory.c_str(), R_OK | W_OK | X_OK) != 0) return std::strerror(errno);
    return {};
}

}  // namespace

std::string SettingsDirectoryFor(const std::string& requested, std::string_view command) {
    std::string problem;
    const std::string directory = requested.empty() ? DefaultSettingsDirectory(&problem) : requested;
    if (problem.empty()) {
        if (const std::string reason = Unusable(directory); !reason.empty())
            problem = "the settings directory " + directory + " cannot be used: " + reason;
    }
    if (!problem.empty()) {
        Warn(command, problem + kOnDefaults);
        return {};
    }
    return directory;
}

}  // namespace host
