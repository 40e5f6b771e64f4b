// The settings the element hands the add-on: a copy in a directory of its
// own, so that the add-on's Cleanup, which saves its file, never writes the
// user's settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace gstpyrewick {

class PrivateSettings {
public:
    PrivateSettings() = default;
    // Removes the directory and the copy in it.
    ~PrivateSettings();

    PrivateSettings(const PrivateSettings&) = delete;
    PrivateSettings& operator=(const PrivateSettings&) = delete;

    // Makes the directory and the copy in it: of `settingsFile` when one is
    // named (it must be a settings file), else of the file in
    // `userDirectory` as it is (missing, short or foreign ones included:
    // the add-on then keeps its defaults). A `mode` (0 rings, 1 bars,
    // 2 flames, 3 wave) replaces the saved one. Reads the sources, writes
    // only the copy. False with *error set when the named file cannot be
    // read or the copy cannot be made. Call once.
    bool Make(const std::string& userDirectory, const std::string& settingsFile, std::optional<int32_t> mode,
              std::string* error);

    // The directory to hand the add-on.
    const std::string& Directory() const { return directory_; }

private:
    std::string directory_;
};

}  // namespace gstpyrewick
