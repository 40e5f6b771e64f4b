// The settings as text that a person reads and edits:
//
//     mode = bars
//     display-position = 50, 50
//     [bars]
//     effect = wind
//     low-color = #ff0000
//
// General keys come first, with no section; then one section per display
// mode ([rings], [bars], [flames], [wave]) with the keys of its record. A
// key outside a section may also name one as SECTION.KEY (`bars.effect`),
// which is how `--set` and `pyrewick settings set` take them. Comments run
// from a '#' at the start of a line, or after a space behind a value, to
// the end of the line. Values take the ranges of the preferences window.
#pragma once

#include <string>
#include <string_view>

#include "host/settings/SettingsImage.h"

namespace host {

// The text of every key of `settings`, with comments that give the
// preferences window's name and range of each. A value without a name (a
// damaged file's effect 7 or display mode 9) is written as its number; it
// reads back only through the binary file.
std::string FormatSettingsText(const Settings& settings);

// Reads `text` into *settings: the keys it names take its values, the
// others keep theirs. False, with *settings unchanged and *error set to
// "SOURCE:LINE: KEY: reason", at the first line that does not read or holds
// a value out of range.
bool ApplySettingsText(std::string_view text, const std::string& source, Settings* settings,
                       std::string* error);

// Applies one "KEY=VALUE", KEY general or SECTION.KEY. False, with
// *settings unchanged and *error set to "KEY: reason", when it does not
// read.
bool ApplySetting(std::string_view assignment, Settings* settings, std::string* error);

}  // namespace host
