#include "kit/storage/StorageDefs.h"

#include <cerrno>

inline namespace pyrewick_kit {

namespace kit {

status_t StatusFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return B_ENTRY_NOT_FOUND;
        case EEXIST:
            return B_FILE_EXISTS;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
        case ELOOP:  // also a symbolic link refused by O_NOFOLLOW
            return B_NOT_ALLOWED;
        case EISDIR:
        case ENXIO:  // a FIFO without a reader, a device without its driver
        case ENAMETOOLONG:
        case EINVAL:
            return B_BAD_VALUE;
        case ENOMEM:
            return B_NO_MEMORY;
        default:
            return B_IO_ERROR;
    }
}

}  // namespace kit

}  // namespace pyrewick_kit
