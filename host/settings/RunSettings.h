// The settings of one run of `render`, `play` or `listen` given with
// `--settings FILE` and `--set KEY=VALUE`: the saved settings, then the
// file, then each assignment in turn, handed to the add-on in a private
// settings directory of their own. The add-on saves into that directory
// when it closes, so the saved file is never written back, and it loads
// there exactly what a saved file with these settings would give it.
#pragma once

#include <string>
#include <vector>

namespace host {

// What the command line asked for.
struct RunSettingsRequest {
    std::string file;                      // --settings, or empty
    std::vector<std::string> assignments;  // each --set, in order

    bool Empty() const { return file.empty() && assignments.empty(); }
};

// Checks that every assignment of `request` reads. False with *error set
// to "--set KEY: reason" for the first that does not.
bool CheckAssignments(const RunSettingsRequest& request, std::string* error);

class RunSettings {
public:
    RunSettings() = default;
    // Removes the private directory, if one was made.
    ~RunSettings();
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;

    // Prepares the directory for the add-on: `savedDirectory` itself for an
    // empty request, otherwise a private one holding the settings asked for.
    // *warning is set when the saved file cannot be used (it then starts from
    // the defaults), a symbolic link among them. An empty `savedDirectory`
    // stands for none: the add-on runs on its defaults and saves nothing.
    // False with *error set when the file or an assignment does not read, or
    // the directory cannot be made.
    bool Prepare(const std::string& savedDirectory, const RunSettingsRequest& request, std::string* warning,
                 std::string* error);
    // As Prepare, but into a private directory even for an empty request,
    // for a host whose add-on must never save into `savedDirectory`. An
    // empty `savedDirectory` starts from the defaults.
    bool PreparePrivate(const std::string& savedDirectory, const RunSettingsRequest& request,
                        std::string* warning, std::string* error);

    // The settings directory to hand the add-on.
    const std::string& Directory() const { return directory_; }
    // True when Directory() is the private one.
    bool Private() const { return !private_.empty(); }

private:
    std::string directory_;
    std::string private_;
};

}  // namespace host
