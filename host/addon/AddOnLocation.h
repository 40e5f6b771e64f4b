// Where the program finds its add-on without being told: beside itself in
// the build tree, in its private library folder once installed.
#pragma once

#include <string>

namespace host {

// The add-on for a program in `programDirectory` (ending in '/'): the one
// beside the program if it is there, else the one in the installed private
// library folder if that is there, else the first, so that a failure to load
// names where a build tree keeps it. Any thread.
std::string LocateAddOn(const std::string& programDirectory);

}  // namespace host
