// Open modes and status codes of the storage classes.
#pragma once

#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

// Access: exactly one of the first three.
inline constexpr uint32 B_READ_ONLY = 0x0000;
inline constexpr uint32 B_WRITE_ONLY = 0x0001;
inline constexpr uint32 B_READ_WRITE = 0x0002;
inline constexpr uint32 B_ACCESS_MODE_MASK = 0x0003;
// With B_CREATE_FILE only: fail when the file exists already.
inline constexpr uint32 B_FAIL_IF_EXISTS = 0x0100;
// Create a missing file, readable and writable by its owner only.
inline constexpr uint32 B_CREATE_FILE = 0x0200;
// Cut the file to length 0; needs write access.
inline constexpr uint32 B_ERASE_FILE = 0x0400;
// Every write goes to the end of the file.
inline constexpr uint32 B_OPEN_AT_END = 0x0800;
static_assert((B_READ_WRITE | B_CREATE_FILE) == 514);

inline constexpr status_t B_FILE_EXISTS = static_cast<status_t>(0x80006002u);

namespace kit {

// The status code for a POSIX errno value of a failed file-system call.
// Any thread.
status_t StatusFromErrno(int error);

}  // namespace kit

}  // namespace pyrewick_kit
