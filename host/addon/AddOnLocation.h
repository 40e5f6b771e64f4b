// Where a host finds the add-on without being told: beside itself in the
// build tree, in the program's private library folder once installed.
#pragma once

#include <initializer_list>
#include <string>

namespace host {

// The add-on in the first of `folders`, each relative to the folder `base`,
// that holds it; else in the first of them, so that a failure to load names
// the usual place. The path comes back without "." or ".." parts. Any thread.
std::string LocateAddOn(const std::string& base, std::initializer_list<const char*> folders);

// The add-on of the program in the folder `programFolder`: beside it, else in
// the installed private library folder. Any thread.
std::string LocateProgramAddOn(const std::string& programFolder);

}  // namespace host
