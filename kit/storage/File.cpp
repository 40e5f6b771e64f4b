/*
 * Opens regular files and reads, writes, seeks and measures them through a descriptor, turning
 * errno into status codes. SetTo drops the file held before, checks the mode and passes on to
 * Open, which stores the descriptor only after every step has succeeded. Read and Write test fd_
 * and mode_ first, so an unset file or a missing access right is refused without a system call.
 */
#include "kit/storage/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

inline namespace pyrewick_kit {

namespace {

constexpr uint32 kKnownModeBits =
    B_ACCESS_MODE_MASK | B_FAIL_IF_EXISTS | B_CREATE_FILE | B_ERASE_FILE | B_OPEN_AT_END;

bool HasReadAccess(uint32 mode) {
    return (mode & B_ACCESS_MODE_MASK) != B_WRITE_ONLY;
}

bool HasWriteAccess(uint32 mode) {
    return (mode & B_ACCESS_MODE_MASK) != B_READ_ONLY;
}

bool IsValidMode(uint32 mode) {
    if ((mode & ~kKnownModeBits) != 0 || (mode & B_ACCESS_MODE_MASK) == B_ACCESS_MODE_MASK) return false;
    // O_EXCL has no defined meaning without O_CREAT, and ftruncate needs a descriptor open for
    // writing, so both combinations are refused here.
    if ((mode & B_FAIL_IF_EXISTS) != 0 && (mode & B_CREATE_FILE) == 0) return false;
    return (mode & B_ERASE_FILE) == 0 || HasWriteAccess(mode);
}

// The open(2) flags for a valid open mode. Truncation is left out: it waits
// until the file is known to be a regular one.
int OpenFlags(uint32 mode, bool traverse) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang before its type could be
    // checked. MakeRegularAndBlocking takes the flag off again.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    switch (mode & B_ACCESS_MODE_MASK) {
        case B_WRITE_ONLY:
            flags |= O_WRONLY;
            break;
        case B_READ_WRITE:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
            break;
    }
    if ((mode & B_CREATE_FILE) != 0) flags |= O_CREAT;
    if ((mode & B_FAIL_IF_EXISTS) != 0) flags |= O_EXCL;
    if ((mode & B_OPEN_AT_END) != 0) flags |= O_APPEND;
    if (!traverse) flags |= O_NOFOLLOW;
    return flags;
}

int OpenRetrying(const char* path, int flags) {
    int fd;
    do {
        // The permission bits count only when O_CREAT makes a new file, and the umask can narrow
        // them further.
        fd = open(path, flags, S_IRUSR | S_IWUSR);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

status_t TruncateRetrying(int fd) {
    while (ftruncate(fd, 0) != 0) {
        if (errno != EINTR) return kit::StatusFromErrno(errno);
    }
    return B_OK;
}

// Checks that `fd` is a regular file and turns blocking back on for it.
status_t MakeRegularAndBlocking(int fd) {
    struct stat info;
    if (fstat(fd, &info) != 0) return kit::StatusFromErrno(errno);
    if (!S_ISREG(info.st_mode)) return B_BAD_VALUE;
    const int flags = fcntl(fd, F_GETFL);
    // Clears the one flag and keeps the others, among them O_APPEND.
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return kit::StatusFromErrno(errno);
    return B_OK;
}

// A transfer of one call is kept within what read(2) and write(2) report.
size_t ClampTransfer(size_t size) {
    return size < static_cast<size_t>(SSIZE_MAX) ? size : static_cast<size_t>(SSIZE_MAX);
}

// Repeats `transfer(offset, left)` until `size` bytes moved, the file ended
// or an error came.
template <typename Transfer>
ssize_t TransferAll(size_t size, Transfer transfer) {
    size = ClampTransfer(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t moved = transfer(done, size - done);
        if (moved > 0) {
            done += static_cast<size_t>(moved);
        } else if (moved == 0) {
            break;
        } else if (errno != EINTR) {
            // Bytes already moved are reported rather than the error: if 4096 of 10000 bytes went
            // through before it, the result is 4096. Only an error before the first byte is
            // returned as a status.
            if (done > 0) break;
            return kit::StatusFromErrno(errno);
        }
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

BFile::~BFile() {
    Unset();
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode) {
    // Comes before the checks, so a failed SetTo leaves the object unset rather than on its
    // earlier file.
    Unset();
    if (entry == nullptr || entry->InitCheck() != B_OK || !IsValidMode(openMode)) return B_BAD_VALUE;
    return Open(*entry, openMode);
}

status_t BFile::Open(const BEntry& entry, uint32 openMode) {
    const int fd = OpenRetrying(entry.Path().c_str(), OpenFlags(openMode, entry.Traverses()));
    if (fd < 0) return kit::StatusFromErrno(errno);
    status_t status = MakeRegularAndBlocking(fd);
    // Erasing waits until the descriptor is known to be a regular file.
    if (status == B_OK && (openMode & B_ERASE_FILE) != 0) status = TruncateRetrying(fd);
    if (status != B_OK) {
        close(fd);
        return status;
    }
    fd_ = fd;
    mode_ = openMode;
    return B_OK;
}

void BFile::Unset() {
    if (fd_ >= 0) close(fd_);
    // Resetting the descriptor keeps a later Unset, or the destructor, from closing a number that
    // may by then belong to another file.
    fd_ = -1;
    mode_ = 0;
}

bool BFile::IsReadable() const {
    return fd_ >= 0 && HasReadAccess(mode_);
}

bool BFile::IsWritable() const {
    return fd_ >= 0 && HasWriteAccess(mode_);
}

ssize_t BFile::Read(void* buffer, size_t size) {
    if (fd_ < 0) return B_NO_INIT;
    if (!HasReadAccess(mode_)) return B_NOT_ALLOWED;
    char* bytes = static_cast<char*>(buffer);
    return TransferAll(size, [&](size_t offset, size_t left) { return read(fd_, bytes + offset, left); });
}

ssize_t BFile::Write(const void* buffer, size_t size) {
    if (fd_ < 0) return B_NO_INIT;
    if (!HasWriteAccess(mode_)) return B_NOT_ALLOWED;
    const char* bytes = static_cast<const char*>(buffer);
    return TransferAll(size, [&](size_t offset, size_t left) { return write(fd_, bytes + offset, left); });
}

off_t BFile::Seek(off_t position, uint32 whence) {
    if (fd_ < 0) return B_NO_INIT;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return B_BAD_VALUE;
    const off_t result = lseek(fd_, position, static_cast<int>(whence));
    return result >= 0 ? result : kit::StatusFromErrno(errno);
}

status_t BFile::GetSize(off_t* size) const {
    if (size == nullptr) return B_BAD_VALUE;
    if (fd_ < 0) return B_NO_INIT;
    struct stat info;
    // Asked anew at each call, so growth through other descriptors is seen too.
    if (fstat(fd_, &info) != 0) return kit::StatusFromErrno(errno);
    *size = info.st_size;
    return B_OK;
}

}  // namespace pyrewick_kit
