/*
 * Joins a directory and a checked name into a path, and asks the file system about it only in
 * Exists.
 */
#include "kit/storage/Entry.h"

#include <sys/stat.h>

#include <cstring>

#include "kit/storage/Directory.h"

inline namespace pyrewick_kit {

namespace {

// A slash or a dot name could lead outside the directory.
bool IsPlainName(const char* name) {
    return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

BEntry::BEntry(const BDirectory* directory, const char* name, bool traverse) : traverse_(traverse) {
    if (directory == nullptr || directory->InitCheck() != B_OK || !IsPlainName(name)) {
        status_ = B_BAD_VALUE;
        return;
    }
    path_ = directory->Path();
    // An initialised directory's path is never empty, since stat fails on an empty one, so back()
    // is valid. "/" and "a" give "/a", not "//a".
    if (path_.back() != '/') path_ += '/';
    path_ += name;
    status_ = B_OK;
}

BEntry::BEntry(const char* path, bool traverse) : traverse_(traverse) {
    if (path == nullptr || path[0] == '\0') {
        status_ = B_BAD_VALUE;
        return;
    }
    path_ = path;
    status_ = B_OK;
}

bool BEntry::Exists() const {
    if (status_ != B_OK) return false;
    struct stat info;
    return (traverse_ ? stat(path_.c_str(), &info) : lstat(path_.c_str(), &info)) == 0;
}

void BEntry::Unset() {
    path_.clear();
    traverse_ = false;
    status_ = B_NO_INIT;
}

}  // namespace pyrewick_kit
