/*
 * Builds the settings directory an add-on is given for one run. Prepare passes the saved directory
 * through for an empty request; otherwise PreparePrivate merges the saved settings, the request's
 * file and its assignments, and writes them to a fresh temporary directory that the destructor
 * removes. The object therefore has to outlive the add-on's use of Directory().
 */
#include "host/settings/RunSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/settings/SettingsStore.h"
#include "host/settings/SettingsText.h"

namespace host {

namespace {

std::string TemporaryRoot() {
    const char* root = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored, as its meaning would depend on the current directory.
    return root && root[0] == '/' ? root : "/tmp";
}

bool WriteImage(const std::string& path, const SettingsImage& image) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    // Closing first flushes the buffer, so the test below also sees a write that fails only then.
    out.close();
    return static_cast<bool>(out);
}

bool ApplyAssignments(const RunSettingsRequest& request, Settings* settings, std::string* error) {
    for (const std::string& assignment : request.assignments)
        if (!ApplySetting(assignment, settings, error)) {
            *error = "--set " + *error;
            return false;
        }
    return true;
}

}  // namespace

bool CheckAssignments(const RunSettingsRequest& request, std::string* error) {
    Settings scratch = DefaultSettings();
    return ApplyAssignments(request, &scratch, error);
}

RunSettings::~RunSettings() {
    std::error_code ignored;
    // The error_code overload reports through ignored instead of throwing out of a destructor.
    if (!private_.empty()) std::filesystem::remove_all(private_, ignored);
}

bool RunSettings::Prepare(const std::string& savedDirectory, const RunSettingsRequest& request,
                          std::string* warning, std::string* error) {
    directory_ = savedDirectory;
    if (request.Empty()) {
        // The add-on never follows the link: it runs on its defaults and
        // cannot save, and would not say so.
        struct stat entry {};
        const std::string path = SettingsFilePath(savedDirectory);
        if (!savedDirectory.empty() && lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
            *warning = LinkedSettingsWarning(path);
        return true;
    }
    return PreparePrivate(savedDirectory, request, warning, error);
}

bool RunSettings::PreparePrivate(const std::string& savedDirectory, const RunSettingsRequest& request,
                                 std::string* warning, std::string* error) {
    // The order gives precedence: an assignment overrides the file, and the file overrides the
    // saved settings.
    Settings settings =
        savedDirectory.empty() ? DefaultSettings() : ReadSavedSettings(savedDirectory, warning);
    if (!request.file.empty() && !ApplySettingsFile(request.file, &settings, error)) return false;
    if (!ApplyAssignments(request, &settings, error)) return false;
    std::string made = TemporaryRoot() + "/pyrewick-settings-XXXXXX";
    if (!mkdtemp(made.data())) {
        *error = "cannot make a settings directory for this run: " + std::string(std::strerror(errno));
        return false;
    }
    // Recorded before the write, so that the destructor removes the directory even when WriteImage
    // fails.
    private_ = made;
    directory_ = made;
    if (!WriteImage(SettingsFilePath(made), EncodeSettings(settings))) {
        *error = "cannot write the settings for this run in " + made;
        return false;
    }
    return true;
}

}  // namespace host
