// A directory where the programs a test starts run out of room, made by
// the most real means the machine allows:
//
// - a small tmpfs of its own, filled to the last block, mounted in a mount
//   namespace private to the test's process (which the programs it starts
//   inherit, and which goes with it): as root, or in a user namespace;
// - else an ordinary directory, with the programs started under a limit on
//   the size of the files they write (RLIMIT_FSIZE), which the kernel
//   enforces on every write as it enforces a full disk.
//
// Either way a write fails with a real errno from the kernel.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/host/PrivateMounts.h"
#include "tests/host/ProgramRun.h"

namespace test {

class FullDisk {
public:
    enum class Means { Tmpfs, FileSizeLimit, None };

    // Turns the empty directory `at` into the full disk.
    explicit FullDisk(const std::filesystem::path& at) : path_(at) {
        if (MountFilledTmpfs()) {
            means_ = Means::Tmpfs;
        } else if (getrlimit(RLIMIT_FSIZE, &saved_) == 0) {
            means_ = Means::FileSizeLimit;
        }
    }
    ~FullDisk() {
        if (means_ == Means::Tmpfs) umount2(path_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    Means means() const { return means_; }
    const std::filesystem::path& Path() const { return path_; }

    // The cause a failed write reports there.
    std::string Cause() const { return std::strerror(means_ == Means::Tmpfs ? ENOSPC : EFBIG); }

    // Runs `argv` as RunProgram does, under the file-size limit where that
    // is the means.
    ProgramResult Run(const std::vector<std::string>& argv) const {
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        if (means_ != Means::FileSizeLimit) return FinishProgram(StartProgram(argv, out, err), out, err);
        // Room for the program's own words on standard error, not for an
        // output.
        rlimit limit = saved_;
        limit.rlim_cur = kLimitBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        const pid_t pid = StartProgram(argv, out, err);
        setrlimit(RLIMIT_FSIZE, &saved_);
        return FinishProgram(pid, out, err);
    }

private:
    static constexpr rlim_t kLimitBytes = 4096;

    bool MountFilledTmpfs() {
        if (!MountTmpfs(path_, "size=64k,mode=0777")) return false;
        const std::string filler = (path_ / ".filler").string();
        const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const std::vector<char> block(4096, 'x');
        while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
        }
        const bool full = fd >= 0 && errno == ENOSPC;
        if (fd >= 0) close(fd);
        if (!full) umount2(path_.c_str(), MNT_DETACH);
        return full;
    }

    std::filesystem::path path_;
    Means means_ = Means::None;
    rlimit saved_{};
};

}  // namespace test
