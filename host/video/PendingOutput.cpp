/*
 * Lets a job write to a temporary file beside its target, so that the target's name never shows a
 * half-written result. Create reserves the temporary name, Commit moves the file into place, and
 * Abandon removes it. A non-empty temporary_ means that there is a file to clean up, which the
 * destructor does if nothing else has.
 */
#include "host/video/PendingOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace host {

namespace {

constexpr int kNameAttempts = 100;

std::string SystemError(int code) {
    return std::strerror(code);
}

}  // namespace

bool MayWriteOutput(const std::string& path, bool overwrite, std::string* error) {
    struct stat existing {};
    // lstat does not follow links, so a symbolic link counts as existing even when its target is
    // missing.
    if (overwrite || lstat(path.c_str(), &existing) != 0) return true;
    *error = path + ": exists already (use -y to replace it)";
    return false;
}

PendingOutput::~PendingOutput() {
    Abandon();
}

bool PendingOutput::Create(const std::string& path, bool overwrite, std::string* error) {
    Abandon();
    if (!MayWriteOutput(path, overwrite, error)) return false;
    const std::filesystem::path target(path);
    // The same directory keeps both names on one file system, which hard links and renames need.
    const std::filesystem::path directory = target.has_parent_path() ? target.parent_path() : ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        char suffix[64];
        // For out.mp4, process 4321 and the first attempt, the name is ".out.mp4.4321-0.partial".
        std::snprintf(suffix, sizeof suffix, ".%d-%d.partial", static_cast<int>(getpid()), attempt);
        std::string name = ".";
        name += target.filename().string();
        name += suffix;
        const std::string candidate = (directory / name).string();
        // O_EXCL makes the creation fail if the name is taken, so another job's file is never
        // opened; EEXIST then leads to the next number.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            path_ = path;
            temporary_ = candidate;
            overwrite_ = overwrite;
            return true;
        }
        if (errno != EEXIST) {
            *error = path + ": cannot write there: " + SystemError(errno);
            return false;
        }
    }
    *error = path + ": cannot find a free temporary name beside it";
    return false;
}

bool PendingOutput::Commit(std::string* error) {
    if (temporary_.empty()) {
        *error = path_ + ": nothing to commit";
        return false;
    }
    bool moved = false;
    // link refuses an existing target in one step, which leaves no gap between a check and the
    // move. The temporary name remains as a second link, and Abandon below removes it.
    if (!overwrite_ && link(temporary_.c_str(), path_.c_str()) == 0) {
        moved = true;
    } else if (!overwrite_ && errno == EEXIST) {
        *error = path_ + ": appeared while we were writing; left alone (use -y to replace it)";
    } else if (std::rename(temporary_.c_str(), path_.c_str()) == 0) {
        // With overwrite, or where the file system has no hard links (there
        // a file that appeared meanwhile is replaced after all).
        temporary_.clear();
        moved = true;
    } else {
        *error = path_ + ": cannot move the finished file into place: " + SystemError(errno);
    }
    // A failed commit also deletes the temporary file, so Commit cannot be tried again without a
    // new Create.
    Abandon();
    return moved;
}

void PendingOutput::Abandon() {
    if (temporary_.empty()) return;
    unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace host
