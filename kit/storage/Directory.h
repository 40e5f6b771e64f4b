// BDirectory: a directory named by a path. Any thread; not shared.
#pragma once

#include <string>

#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

class BDirectory {
public:
    BDirectory() = default;
    // B_OK when `path` names an existing directory (links followed),
    // B_ENTRY_NOT_FOUND when nothing is there, B_BAD_VALUE for a null path or
    // something that is not a directory, B_NOT_ALLOWED when the path cannot
    // be searched. The directory is looked at once, here.
    explicit BDirectory(const char* path);

    status_t InitCheck() const { return status_; }
    // The path as given; empty unless InitCheck is B_OK.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    status_t status_ = B_NO_INIT;
};

}  // namespace pyrewick_kit
