// Where the program finds its private libraries (the add-on, the audio
// decoder) without being told: beside itself in the build tree, in the
// installed private library folder (LIBDIR/pyrewick) once installed.
#pragma once

#include <initializer_list>
#include <string>

namespace host {

// The library `fileName` in the first of `folders`, each relative to the
// folder `base`, that holds it; else in the first of them, so that a failure
// to load names the usual place. The path comes back without "." or ".."
// parts. Any thread.
std::string LocateLibrary(const std::string& fileName, const std::string& base,
                          std::initializer_list<const char*> folders);

// The library `fileName` of the program in the folder `programFolder`: beside
// it, else in the installed private library folder. Any thread.
std::string LocateProgramLibrary(const std::string& fileName, const std::string& programFolder);

// The library `fileName` of the running program (LocateProgramLibrary); the
// bare name, for the dynamic loader's own search, when the program's folder
// is unknown. Any thread.
std::string LocateRunningProgramLibrary(const std::string& fileName);

}  // namespace host
