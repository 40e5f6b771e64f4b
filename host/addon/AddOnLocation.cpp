/*
 * Looks for the add-on's file in a list of folders, in order, and falls back to a path that may
 * not exist.
 */
#include "host/addon/AddOnLocation.h"

#include <filesystem>
#include <system_error>

namespace host {

// `folders` must not be empty: the fallback dereferences its first entry.
std::string LocateAddOn(const std::string& base, std::initializer_list<const char*> folders) {
    const auto candidate = [&base](const char* folder) {
        return (std::filesystem::path(base) / folder / "vis_Pyrewick.so").lexically_normal();
    };
    for (const char* folder : folders) {
        // With an error_code, a folder that cannot be examined counts as not holding the file,
        // instead of throwing.
        std::error_code ignored;
        if (std::filesystem::exists(candidate(folder), ignored)) return candidate(folder).string();
    }
    return candidate(*folders.begin()).string();
}

std::string LocateProgramAddOn(const std::string& programFolder) {
    // PYREWICK_ADDON_DIR: the private library folder, relative to the
    // installed program's folder.
    return LocateAddOn(programFolder, {".", PYREWICK_ADDON_DIR});
}

}  // namespace host
