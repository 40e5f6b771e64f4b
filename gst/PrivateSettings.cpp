#include "gst/PrivateSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "kit/storage/Entry.h"
#include "settings/SpectrumPrefs.h"

namespace gstpyrewick {

namespace {

using Bytes = std::vector<uint8_t>;

// More than any settings file holds; a longer file is not one.
constexpr size_t kMostBytesRead = 64 * 1024;
constexpr uint8_t kMarker = 'A';

enum class ReadResult { Read, Missing, Failed };

// The bytes of the regular file at `path`, never through a symbolic link
// (the add-on does not follow one either).
ReadResult ReadSource(const std::string& path, Bytes* bytes, std::string* error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat info {};
    ReadResult result = ReadResult::Read;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = path + ": not a regular file";
        result = ReadResult::Failed;
    }
    bytes->assign(kMostBytesRead, 0);
    size_t total = 0;
    while (result == ReadResult::Read && total < bytes->size()) {
        const ssize_t got = read(fd, bytes->data() + total, bytes->size() - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = path + ": " + std::strerror(errno);
            result = ReadResult::Failed;
        }
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    bytes->resize(total);
    close(fd);
    return result;
}

// A file the settings object takes for its own: the marker and every field.
bool IsSettingsFile(const Bytes& bytes) {
    return bytes.size() >= kSettingsFileSize && bytes[0] == kMarker;
}

// The settings a named file gives. Only the binary settings file is read.
bool LoadNamedFile(const std::string& path, Bytes* bytes, std::string* error) {
    if (ReadSource(path, bytes, error) != ReadResult::Read) return false;
    if (IsSettingsFile(*bytes)) return true;
    *error =
        path + ": not a settings file (" + std::to_string(kSettingsFileSize) + " bytes starting with 'A')";
    return false;
}

bool WriteFile(const std::string& path, const Bytes& bytes, std::string* error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (size_t total = 0; written && total < bytes.size();) {
        const ssize_t put = write(fd, bytes.data() + total, bytes.size() - total);
        if (put < 0 && errno == EINTR) continue;
        written = put > 0;
        if (written) total += static_cast<size_t>(put);
    }
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) *error = "cannot write " + path + ": " + std::strerror(errno);
    return written;
}

// Rewrites the copy with `mode` selected, through the settings object, so
// that a missing or foreign copy becomes the defaults with that mode.
void SelectMode(const std::string& path, int32_t mode) {
    SpectrumPrefs prefs{BEntry(path.c_str())};
    {
        BAutolock<BLocker> hold(&prefs.lock);
        prefs.currentMode = mode;
        prefs.current = &prefs.modes[SpectrumPrefs::RecordIndex(mode)];
    }
    prefs.Save();
}

std::string TemporaryBase() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

}  // namespace

PrivateSettings::~PrivateSettings() {
    if (directory_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

bool PrivateSettings::Make(const std::string& userDirectory, const std::string& settingsFile,
                           std::optional<int32_t> mode, std::string* error) {
    Bytes bytes;
    if (!settingsFile.empty()) {
        if (!LoadNamedFile(settingsFile, &bytes, error)) return false;
    } else {
        std::string ignored;
        // The add-on makes what it can of any file, or keeps its defaults.
        ReadSource(userDirectory + "/" + kSettingsFileName, &bytes, &ignored);
    }
    std::string pattern = TemporaryBase() + "/pyrewick-gst-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *error =
            "cannot make a directory for the settings in " + TemporaryBase() + ": " + std::strerror(errno);
        return false;
    }
    directory_ = pattern;
    const std::string copy = directory_ + "/" + kSettingsFileName;
    if (!bytes.empty() && !WriteFile(copy, bytes, error)) return false;
    if (mode) SelectMode(copy, *mode);
    return true;
}

}  // namespace gstpyrewick
