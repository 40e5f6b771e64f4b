#include "host/output/PendingOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace host {

namespace {

constexpr int kNameAttempts = 100;
// Temporary names are ".NAME.pyrewick-PID-N.partial", NAME cut to fit.
constexpr std::string_view kTag = ".pyrewick-";
constexpr std::string_view kSuffix = ".partial";

// What a path names, as far as writing to it goes. Through: written
// straight through, being standard output, a terminal, a fifo, a device,
// or a link to one of them.
enum class Target { Absent, File, Link, Through, Directory, Unreachable };

Target Inspect(const std::string& path) {
    if (path == "-") return Target::Through;
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0) return errno == ENOENT ? Target::Absent : Target::Unreachable;
    if (S_ISDIR(entry.st_mode)) return Target::Directory;
    if (S_ISREG(entry.st_mode)) return Target::File;
    if (!S_ISLNK(entry.st_mode)) return Target::Through;
    // A link to a terminal, a fifo or a device leads where the user wants
    // the bytes to go; a link to a file (or to nothing) is replaced.
    struct stat target {};
    const bool other =
        stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
    return other ? Target::Through : Target::Link;
}

std::string ShownName(const std::string& path) {
    return path == "-" ? "standard output" : path;
}

std::string Failure(const std::string& path, const char* what, int code) {
    return ShownName(path) + ": " + what + ": " + std::strerror(code);
}

bool MayWrite(const std::string& path, Target target, bool overwrite, std::string* error) {
    switch (target) {
        case Target::Absent:
        case Target::Through:
            return true;
        case Target::File:
            if (overwrite) return true;
            *error = path + ": exists already (use -y to replace it)";
            return false;
        case Target::Link:
            if (overwrite) return true;
            *error = path + ": is a symbolic link (use -y to replace the link; what it points to stays)";
            return false;
        case Target::Directory:
            *error = path + ": is a directory";
            return false;
        case Target::Unreachable:
            break;
    }
    *error = Failure(path, "cannot write there", errno);
    return false;
}

// The process id in a temporary name of ours; 0 for any other name.
pid_t WriterOf(std::string_view name) {
    if (!name.starts_with('.') || !name.ends_with(kSuffix)) return 0;
    name.remove_suffix(kSuffix.size());
    const size_t tag = name.rfind(kTag);
    if (tag == std::string_view::npos) return 0;
    const std::string_view numbers = name.substr(tag + kTag.size());
    pid_t pid = 0;
    int attempt = 0;
    const char* end = numbers.data() + numbers.size();
    const auto [afterPid, pidError] = std::from_chars(numbers.data(), end, pid);
    if (pidError != std::errc() || afterPid == end || *afterPid != '-') return 0;
    const auto [afterAttempt, attemptError] = std::from_chars(afterPid + 1, end, attempt);
    return attemptError == std::errc() && afterAttempt == end ? pid : 0;
}

// Removes the temporary files of writers that were killed before they
// could clean up (a process that is gone can never finish its file).
void RemoveStaleFiles(const std::string& directory) {
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = readdir(listing)) {
        const pid_t writer = WriterOf(entry->d_name);
        if (writer <= 0 || writer == getpid() || kill(writer, 0) == 0 || errno != ESRCH) continue;
        struct stat info {};
        if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            unlinkat(dirfd(listing), entry->d_name, 0);
    }
    closedir(listing);
}

// ".NAME.pyrewick-PID-N.partial", with NAME cut (never inside a UTF-8
// character) so that the whole stays within the directory's name limit.
std::string TemporaryName(const std::string& name, long nameMax, int attempt) {
    std::string suffix(kTag);
    suffix.append(std::to_string(getpid())).append("-").append(std::to_string(attempt)).append(kSuffix);
    const long room = nameMax - 1 - static_cast<long>(suffix.size());
    size_t kept = std::min(name.size(), static_cast<size_t>(std::max(room, 0L)));
    while (kept > 0 && kept < name.size() && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
    std::string temporary(".");
    temporary.append(name, 0, kept).append(suffix);
    return temporary;
}

}  // namespace

bool MayWriteOutput(const std::string& path, bool overwrite, std::string* error) {
    return MayWrite(path, Inspect(path), overwrite, error);
}

PendingOutput::~PendingOutput() {
    Abandon();
}

bool PendingOutput::Create(const std::string& path, bool overwrite, std::string* error) {
    Abandon();
    const Target target = Inspect(path);
    if (!MayWrite(path, target, overwrite, error)) return false;
    path_ = path;
    overwrite_ = overwrite;
    failure_ = 0;
    if (target == Target::Through) {
        writePath_ = path;
        return true;
    }
    const std::filesystem::path full(path);
    const std::string directory = full.has_parent_path() ? full.parent_path().string() : ".";
    RemoveStaleFiles(directory);
    long nameMax = pathconf(directory.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate =
            (std::filesystem::path(directory) / TemporaryName(full.filename().string(), nameMax, attempt))
                .string();
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            descriptor_ = fd;
            writePath_ = candidate;
            temporary_ = true;
            return true;
        }
        if (errno != EEXIST) {
            *error = Failure(path, "cannot write there", errno);
            return false;
        }
    }
    *error = path + ": cannot find a free temporary name beside it";
    return false;
}

FILE* PendingOutput::Stream(std::string* error) {
    if (stream_ != nullptr) return stream_;
    if (writePath_ == "-") {
        stream_ = stdout;
        return stream_;
    }
    if (descriptor_ < 0) descriptor_ = open(writePath_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ >= 0) stream_ = fdopen(descriptor_, "wb");
    if (stream_ == nullptr) *error = Failure(path_, "cannot write", errno);
    return stream_;
}

void PendingOutput::NoteFailure(int code) {
    if (failure_ == 0) failure_ = code != 0 ? code : EIO;
}

bool PendingOutput::Finish(std::string* error) {
    int code = failure_;
    const auto note = [&code](bool ok) {
        if (!ok && code == 0) code = errno != 0 ? errno : EIO;
    };
    if (stream_ != nullptr) note(std::fflush(stream_) == 0 && !std::ferror(stream_));
    // The disk may refuse data only when it is flushed (quotas, network
    // file systems): the file counts as written once it is on the disk.
    if (temporary_ && descriptor_ >= 0) note(fsync(descriptor_) == 0);
    if (stream_ != nullptr && stream_ != stdout) {
        note(std::fclose(stream_) == 0);
    } else if (descriptor_ >= 0 && stream_ == nullptr) {
        note(close(descriptor_) == 0);
    }
    stream_ = nullptr;
    descriptor_ = -1;
    if (code != 0) *error = Failure(path_, "cannot write", code);
    return code == 0;
}

bool PendingOutput::Commit(std::string* error) {
    if (writePath_.empty()) {
        *error = ShownName(path_) + ": nothing to commit";
        return false;
    }
    bool done = Finish(error);
    if (done && temporary_) {
        if (!overwrite_ && link(writePath_.c_str(), path_.c_str()) == 0) {
            done = true;
        } else if (!overwrite_ && errno == EEXIST) {
            *error = path_ + ": appeared while we were writing; left alone (use -y to replace it)";
            done = false;
        } else if (std::rename(writePath_.c_str(), path_.c_str()) == 0) {
            // With overwrite, or where the file system has no hard links
            // (there a file that appeared meanwhile is replaced after all).
            temporary_ = false;
        } else {
            *error = Failure(path_, "cannot move the finished file into place", errno);
            done = false;
        }
    }
    Abandon();
    return done;
}

void PendingOutput::Abandon() {
    if (stream_ != nullptr && stream_ != stdout) {
        std::fclose(stream_);
    } else if (descriptor_ >= 0 && stream_ == nullptr) {
        close(descriptor_);
    }
    stream_ = nullptr;
    descriptor_ = -1;
    if (temporary_) unlink(writePath_.c_str());
    temporary_ = false;
    writePath_.clear();
}

}  // namespace host
