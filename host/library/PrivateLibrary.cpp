/*
 * Builds the path of a library by probing candidate folders for an existing file, starting for the
 * running program from the folder that /proc/self/exe points to.
 */
#include "host/library/PrivateLibrary.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace host {

std::string LocateLibrary(const std::string& fileName, const std::string& base,
                          std::initializer_list<const char*> folders) {
    const auto candidate = [&](const char* folder) {
        return (std::filesystem::path(base) / folder / fileName).lexically_normal();
    };
    for (const char* folder : folders) {
        std::error_code ignored;
        if (std::filesystem::exists(candidate(folder), ignored)) return candidate(folder).string();
    }
    // Reached when no candidate exists; `folders` must not be empty, as its first entry is read
    // here.
    return candidate(*folders.begin()).string();
}

std::string LocateProgramLibrary(const std::string& fileName, const std::string& programFolder) {
    // PYREWICK_PRIVATE_DIR: the private library folder, relative to the
    // installed program's folder.
    return LocateLibrary(fileName, programFolder, {".", PYREWICK_PRIVATE_DIR});
}

std::string LocateRunningProgramLibrary(const std::string& fileName) {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return fileName;
    // readlink adds no terminating null, so the length bounds the string. Below,
    // "/opt/bin/pyrewick" is cut after its last slash to "/opt/bin/".
    const std::string path(buffer, static_cast<size_t>(length));
    return LocateProgramLibrary(fileName, path.substr(0, path.rfind('/') + 1));
}

}  // namespace host
