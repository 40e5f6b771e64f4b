/*
 * Looks a path up once with stat and keeps it only when it names a directory, so path_ stays empty
 * after every kind of failure.
 */
#include "kit/storage/Directory.h"

#include <sys/stat.h>

#include <cerrno>

#include "kit/storage/StorageDefs.h"

inline namespace pyrewick_kit {

BDirectory::BDirectory(const char* path) {
    if (path == nullptr) {
        status_ = B_BAD_VALUE;
        return;
    }
    struct stat info;
    if (stat(path, &info) != 0) {
        status_ = kit::StatusFromErrno(errno);
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        status_ = B_BAD_VALUE;
        return;
    }
    path_ = path;
    status_ = B_OK;
}

}  // namespace pyrewick_kit
