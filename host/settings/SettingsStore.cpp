/*
 * Reads, changes and replaces the saved settings of a directory, and applies settings files given
 * by path. A change runs in a fixed order: take the lock, check that the file may be replaced,
 * read it, let the callback edit the values, encode them and write a new file through
 * PendingOutput. The lock is held until the function returns, so another change through the same
 * lock cannot slip in between reading and writing. Files given by path need no lock, as they are
 * only read.
 */
#include "host/settings/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/output/PendingOutput.h"
#include "host/settings/SettingsLock.h"
#include "host/settings/SettingsText.h"

namespace host {

namespace {

// Larger than any settings text a person writes.
constexpr size_t kMaxSettingsFileBytes = 1 << 20;

std::string Reason(const std::string& path) {
    // Reads errno, so it must be called before anything else, such as close, can overwrite it.
    return path + ": " + std::strerror(errno);
}

// The whole of the open file `descriptor`, up to `limit` bytes. False with
// errno set when it cannot be read.
bool ReadAll(int descriptor, size_t limit, std::vector<uint8_t>* bytes) {
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes->insert(bytes->end(), buffer, buffer + got);
        // Checked after the append, so `bytes` may hold more than `limit` when this fails. Those
        // bytes stay usable, and ReadSavedSettings relies on that. A file of exactly `limit` bytes
        // passes.
        if (bytes->size() > limit) {
            errno = EFBIG;
            return false;
        }
    }
}

// Why the saved file at `path` may not be replaced, or empty. *mode gets
// the permissions of the file there, or the add-on's own 0600.
std::string RefusalToReplace(const std::string& path, mode_t* mode) {
    struct stat info {};
    *mode = 0600;
    // lstat looks at the link itself, where stat would report on its target. A missing file is no
    // obstacle: the first save creates it.
    if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? std::string() : Reason(path);
    if (S_ISLNK(info.st_mode)) return LinkedSettingsWarning(path);
    if (!S_ISREG(info.st_mode)) return path + " is not a regular file; it is left alone";
    // A rename needs write permission only on the directory, so without this test a read-only file
    // would be replaced.
    if (access(path.c_str(), W_OK) != 0) return path + " is read-only; it is left alone";
    *mode = info.st_mode & 07777;
    return {};
}

}  // namespace

bool WriteFileBeside(const std::string& path, std::string_view bytes, bool overwrite,
                     std::optional<mode_t> mode, std::string* error) {
    PendingOutput output;
    if (!output.Create(path, overwrite, error)) return false;
    FILE* stream = output.Stream(error);
    if (stream == nullptr) return false;
    // The permissions are set before any data is written, and a failure there skips the write.
    // Either failure is noted on the output, and Commit gives the result.
    if ((mode && fchmod(fileno(stream), *mode) != 0) ||
        std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size())
        output.NoteFailure(errno);
    return output.Commit(error);
}

std::string SettingsFilePath(const std::string& directory) {
    return directory + "/" + kSettingsFileName;
}

std::string LinkedSettingsWarning(const std::string& path) {
    return path + " is a symbolic link: it is left alone and the settings will not be saved";
}

Settings ReadSavedSettings(const std::string& directory, std::string* warning) {
    const std::string path = SettingsFilePath(directory);
    // Opened as the add-on opens it, so that what is read is what it loads.
    const int descriptor = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ELOOP)
            *warning = LinkedSettingsWarning(path);
        else if (errno != ENOENT)
            *warning = Reason(path) + "; the visualiser runs on the defaults";
        return DefaultSettings();
    }
    struct stat info {};
    std::vector<uint8_t> bytes;
    const bool regular = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    // EFBIG counts as success because decoding ignores the excess: a 5000-byte file fails the
    // limit of 181 after its first 4096 bytes, which already include all that is needed.
    const bool read = regular && (ReadAll(descriptor, kSettingsImageSize, &bytes) || errno == EFBIG);
    if (!regular)
        *warning = path + " is not a regular file; the visualiser runs on the defaults";
    else if (!read)
        *warning = Reason(path) + "; the visualiser runs on the defaults";
    close(descriptor);
    return read ? DecodeSettings(bytes) : DefaultSettings();
}

bool ChangeSavedSettings(const std::string& directory,
                         const std::function<bool(Settings*, std::string*)>& change, std::string* error) {
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error = "there is no settings directory " + directory;
        return false;
    }
    SettingsLock lock;
    // Must come before the checks and the read, or another change could replace the file after it
    // was read and be lost.
    if (!lock.ForChange(directory, error)) return false;
    const std::string path = SettingsFilePath(directory);
    mode_t mode = 0;
    *error = RefusalToReplace(path, &mode);
    if (!error->empty()) return false;
    std::string warning;
    Settings settings = ReadSavedSettings(directory, &warning);
    // The callback works on a local copy, so its refusal leaves the file as it was.
    if (!change(&settings, error)) return false;
    const SettingsImage image = EncodeSettings(settings);
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    return WriteFileBeside(path, bytes, true, mode, error);
}

bool ApplySettingsFile(const std::string& path, Settings* settings, std::string* error) {
    // Links are followed here, unlike for the saved file.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> bytes;
    const bool read = descriptor >= 0 && ReadAll(descriptor, kMaxSettingsFileBytes, &bytes);
    if (!read) *error = "cannot read " + Reason(path);
    if (descriptor >= 0) close(descriptor);
    if (!read) return false;
    // No key starts with a capital 'A', so a text file that does could not be valid either. The
    // exact size is required here, whereas the saved file may be short or long.
    if (!bytes.empty() && bytes[0] == 'A') {
        if (bytes.size() == kSettingsImageSize) {
            *settings = DecodeSettings(bytes);
            return true;
        }
        *error = path + ": not a settings file (a binary one has 181 bytes, this one " +
                 std::to_string(bytes.size()) + ")";
        return false;
    }
    // Text holds no NUL; reading a foreign binary file as text would quote
    // its bytes back.
    if (std::find(bytes.begin(), bytes.end(), 0) != bytes.end()) {
        *error = path + ": not a settings file (neither text nor a binary one, which starts with 'A')";
        return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    // An empty file arrives here too and succeeds without changing anything.
    return ApplySettingsText(text, path, settings, error);
}

}  // namespace host
