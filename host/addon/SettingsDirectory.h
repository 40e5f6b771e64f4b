// Where the add-on keeps its settings file, and what the host tells the
// user when that place cannot be used: the add-on itself stays silent and
// runs on its defaults.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Where the settings directory is: `$XDG_CONFIG_HOME/pyrewick`, else
// `~/.config/pyrewick`; nothing is created. Empty with *error set when
// neither variable names an absolute path. Any thread.
std::string SettingsDirectoryPath(std::string* error);

// The settings directory: `$XDG_CONFIG_HOME/pyrewick`, else
// `~/.config/pyrewick`, created with mode 0700 when missing. Empty with
// *error set when it cannot be made.
std::string DefaultSettingsDirectory(std::string* error);

// The directory to hand the add-on: `requested`, or when it is empty the
// default one (DefaultSettingsDirectory). When it cannot be used (it or its
// parent is missing, a file is in its place, it cannot be read or written)
// prints one warning for `command` and returns an empty path, on which the
// add-on runs on its defaults and saves nothing. The main thread.
std::string SettingsDirectoryFor(const std::string& requested, std::string_view command);

}  // namespace host
