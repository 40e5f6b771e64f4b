// Where the add-on keeps its settings file when no directory is named.
#pragma once

#include <string>

namespace host {

// Where the settings directory is: `$XDG_CONFIG_HOME/pyrewick`, else
// `~/.config/pyrewick`; nothing is created. Empty with *error set when
// neither variable names an absolute path. Any thread.
std::string SettingsDirectoryPath(std::string* error);

// The settings directory: `$XDG_CONFIG_HOME/pyrewick`, else
// `~/.config/pyrewick`, created with mode 0700 when missing. Empty with
// *error set when it cannot be made.
std::string DefaultSettingsDirectory(std::string* error);

}  // namespace host
