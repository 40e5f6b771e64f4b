// The saved settings file in a settings directory, read as the add-on reads
// it and replaced whole (written beside it, flushed, renamed), and settings
// files named on the command line.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/settings/SettingsImage.h"

namespace host {

// The settings file in `directory`.
std::string SettingsFilePath(const std::string& directory);

// What is said of a settings file that is a symbolic link, which is never
// followed.
std::string LinkedSettingsWarning(const std::string& path);

// The saved settings of `directory` as the add-on will load them: the
// file's values, or the defaults when it is missing or cannot be opened for
// reading and writing. *warning is set (else left empty) when the file is
// there but will not be used, a symbolic link above all.
Settings ReadSavedSettings(const std::string& directory, std::string* warning);

// Reads the saved settings of `directory`, lets `change` change them, and
// replaces the file with the result, holding the directory's lock for
// change (SettingsLock). Nothing is written when `change` returns false (it
// sets *error), while a live command runs there, or when the file is a
// symbolic link (the link is left alone), not a regular file or read-only.
// False with *error set then, or when the file cannot be written.
bool ChangeSavedSettings(const std::string& directory,
                         const std::function<bool(Settings*, std::string*)>& change, std::string* error);

// Applies the settings file at `path` to *settings: a 181-byte settings
// file replaces them all, a text file (SettingsText.h) the keys it names.
// False with *settings unchanged and *error set when it cannot be read or
// does not read.
bool ApplySettingsFile(const std::string& path, Settings* settings, std::string* error);

// Writes `bytes` to a new file beside `path`, flushes it and renames it to
// `path`, with permissions `mode` (else 0666 less the umask). Refuses an
// existing `path` unless `overwrite`. False with *error set, and nothing
// left beside, when it fails.
bool WriteFileBeside(const std::string& path, std::string_view bytes, bool overwrite,
                     std::optional<mode_t> mode, std::string* error);

}  // namespace host
