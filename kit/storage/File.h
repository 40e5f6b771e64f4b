// BFile: a regular file opened through POSIX calls. Any thread; not shared
// between threads without a lock of the caller's.
#pragma once

#include <sys/types.h>

#include "kit/storage/Entry.h"
#include "kit/storage/StorageDefs.h"
#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

class BFile {
public:
    BFile() = default;
    BFile(const BEntry* entry, uint32 openMode) { SetTo(entry, openMode); }
    // Closes the file.
    ~BFile();

    BFile(const BFile&) = delete;
    BFile& operator=(const BFile&) = delete;

    // Closes any open file, then opens the entry's file with an open mode of
    // StorageDefs.h. Only regular files open; a symbolic link is refused
    // unless the entry traverses (its target is then neither read, written
    // nor created), and nothing that could block (a FIFO, a device) is
    // opened. Nothing is truncated unless the mode has B_ERASE_FILE. A file
    // created here gets the permissions 0600. Returns B_OK, or on failure,
    // with the file unset: B_BAD_VALUE for a null or uninitialised entry, an
    // invalid mode or something that is not a regular file; B_ENTRY_NOT_FOUND
    // when the file or its directory is missing; B_NOT_ALLOWED when access
    // is denied or the name is a refused link; B_FILE_EXISTS for
    // B_FAIL_IF_EXISTS; B_IO_ERROR otherwise.
    status_t SetTo(const BEntry* entry, uint32 openMode);
    // Closes the file, if one is open.
    void Unset();
    // B_OK while a file is open, B_NO_INIT otherwise.
    status_t InitCheck() const { return fd_ >= 0 ? B_OK : B_NO_INIT; }

    // True only for an open file with read (write) access.
    bool IsReadable() const;
    bool IsWritable() const;

    // Reads (writes) up to `size` bytes at the file position, retrying
    // interrupted and short transfers. Returns the number of bytes moved
    // (fewer only at the end of the file or after an error, 0 at the end),
    // or when nothing moved, a negative error: B_NO_INIT when no file is
    // open, B_NOT_ALLOWED without the access, B_IO_ERROR and the like.
    ssize_t Read(void* buffer, size_t size);
    ssize_t Write(const void* buffer, size_t size);
    // Whence is SEEK_SET, SEEK_CUR or SEEK_END. Returns the new position, or
    // B_NO_INIT when no file is open, B_BAD_VALUE for a bad whence or a
    // position before the start.
    off_t Seek(off_t position, uint32 whence);
    // The file's size in *size: B_OK, B_BAD_VALUE for a null pointer,
    // B_NO_INIT when no file is open.
    status_t GetSize(off_t* size) const;

private:
    status_t Open(const BEntry& entry, uint32 openMode);

    int fd_ = -1;
    uint32 mode_ = 0;
};

}  // namespace pyrewick_kit
