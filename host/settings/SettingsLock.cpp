/*
 * Guards a settings directory with flock on a lock file, whose open descriptor is the lock:
 * closing it releases the hold. Both ways of taking it build a local SettingsLock first, so a
 * failure closes the descriptor on the way out.
 */
#include "host/settings/SettingsLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace host {

namespace {

int OpenLockFile(const std::string& directory) {
    const std::string path = directory + "/" + kSettingsLockName;
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and prolonging the
    // lock.
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

int LockRetrying(int descriptor, int operation) {
    int result;
    do {
        result = flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

SettingsLock::~SettingsLock() {
    if (descriptor_ >= 0) close(descriptor_);
}

SettingsLock::SettingsLock(SettingsLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

SettingsLock& SettingsLock::operator=(SettingsLock&& other) noexcept {
    // The previous descriptor moves into `other` and is closed when that object is destroyed.
    std::swap(descriptor_, other.descriptor_);
    return *this;
}

SettingsLock SettingsLock::WhileRunning(const std::string& directory) {
    SettingsLock lock;
    lock.descriptor_ = OpenLockFile(directory);
    if (lock.descriptor_ >= 0 && LockRetrying(lock.descriptor_, LOCK_SH) != 0) lock = SettingsLock();
    return lock;
}

bool SettingsLock::ForChange(const std::string& directory, std::string* error) {
    SettingsLock lock;
    lock.descriptor_ = OpenLockFile(directory);
    if (lock.descriptor_ < 0) {
        *error = "cannot make the lock file in " + directory + ": " + std::strerror(errno);
        return false;
    }
    // LOCK_NB turns waiting into EWOULDBLOCK. A shared lock held through another descriptor of
    // this same process also refuses it.
    if (LockRetrying(lock.descriptor_, LOCK_EX | LOCK_NB) != 0) {
        *error = errno == EWOULDBLOCK
                     ? "'pyrewick play' or 'listen' is running on " + directory +
                           " and saves its settings when it closes; change them there, or after it ends"
                     : "cannot lock " + directory + ": " + std::strerror(errno);
        return false;
    }
    *this = std::move(lock);
    return true;
}

}  // namespace host
