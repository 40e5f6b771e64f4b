// File systems of a test's own, mounted in a mount namespace private to the
// test's process: the programs it starts inherit them, the rest of the
// machine never sees them, and they go when the process ends. As root, or
// where the kernel lets anyone make a user namespace.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test {

namespace detail {

inline bool WriteText(const char* path, const std::string& text) {
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file.flush());
}

// A mount namespace of our own, made once: directly as root, else inside a
// user namespace that maps our ids.
inline bool MakeMountNamespace() {
    if (unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        if (!WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    // Mounts made from here on stay in this namespace.
    return mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

}  // namespace detail

// Mounts a tmpfs with `options` on the directory `at`. False when this
// machine does not allow it.
inline bool MountTmpfs(const std::filesystem::path& at, const std::string& options) {
    static const bool own = detail::MakeMountNamespace();
    return own && mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Makes the tmpfs mounted on `at` read-only: writes fail with EROFS, for
// root too.
inline bool RemountReadOnly(const std::filesystem::path& at) {
    return mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace test
