// The command line of `pyrewick render`, parsed apart from running the
// plug-in, so that it can be tested and fuzzed on its own.
#pragma once

#include <optional>

#include "host/render/RenderRun.h"

// Parses the arguments of `render` (argv[0] is the command's name) into
// *options and checks what they say together, looking at the file system
// only to see whether the output exists already. Prints the usage on
// standard output for --help, or the error on standard error. Returns the
// exit status to stop with, if any: 0 after --help, 2 for bad options. Any
// thread.
std::optional<int> ParseRenderOptions(int argc, char** argv, host::RenderOptions* options);
