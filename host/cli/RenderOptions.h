// The options of `pyrewick render` and their parsing, apart from running the
// plug-in, so that they can be tested and fuzzed on their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class OutputKind { None, Png, Video };

struct RenderOptions {
    std::string audioPath;
    std::string levelsPath;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    int64_t zoom = 1;
    bool overwrite = false;
    bool quiet = false;
    std::string settingsDirectory;
    std::optional<int64_t> clockStart;
    bool noMMX = false;
    bool upsideDown = false;
    std::string dumpPath;
    std::string outputPath;
    OutputKind outputKind = OutputKind::None;
    std::string pluginPath;
};

// Parses the arguments of `render` (argv[0] is the command's name) into
// *options and checks what they say together, looking at the file system
// only to see whether the output exists already. Prints the usage on
// standard output for --help, or the error on standard error. Returns the
// exit status to stop with, if any: 0 after --help, 2 for bad options. Any
// thread.
std::optional<int> ParseRenderOptions(int argc, char** argv, RenderOptions* options);
