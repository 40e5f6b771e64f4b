#include "host/addon/AddOnLocation.h"

#include <unistd.h>

namespace host {

namespace {

constexpr const char* kAddOnFile = "vis_Pyrewick.so";

}  // namespace

std::string LocateAddOn(const std::string& programDirectory) {
    const std::string beside = programDirectory + kAddOnFile;
    if (access(beside.c_str(), F_OK) == 0) return beside;
    // PYREWICK_ADDON_DIR: the private library folder, relative to the
    // installed program's folder.
    const std::string installed = programDirectory + PYREWICK_ADDON_DIR + "/" + kAddOnFile;
    if (access(installed.c_str(), F_OK) == 0) return installed;
    return beside;
}

}  // namespace host
