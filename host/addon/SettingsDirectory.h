// Where the add-on keeps its settings file when no directory is named.
#pragma once

#include <string>

namespace host {

// The settings directory: `$XDG_CONFIG_HOME/pyrewick`, else
// `~/.config/pyrewick`, created with mode 0700 when missing. Empty with
// *error set when it cannot be made.
std::string DefaultSettingsDirectory(std::string* error);

}  // namespace host
