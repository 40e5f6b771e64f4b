// The command line of `pyrewick render`, any arguments (the input split at
// its NUL bytes): parsing stops with 0 (help) or 2 (bad options), or accepts
// a set of options that holds together. Nothing is run.
#include <cmath>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/cli/RenderOptions.h"

namespace {

constexpr size_t kMaxArguments = 24;

std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments = {"render"};
    std::string current;
    for (size_t i = 0; i < size && arguments.size() < kMaxArguments; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty() && arguments.size() < kMaxArguments) arguments.push_back(current);
    return arguments;
}

void CheckAccepted(const host::RenderOptions& options) {
    fuzz::Require(options.audioPath.empty() || options.levelsPath.empty(), "both an audio file and --levels");
    fuzz::Require((options.outputKind == host::OutputKind::None) == options.outputPath.empty(),
                  "an output kind without an output, or the reverse");
    fuzz::Require(options.zoom >= 1 && options.zoom <= 16, "a zoom outside 1..16");
    fuzz::Require(!options.frames || (*options.frames >= 0 && *options.frames <= 1'000'000'000),
                  "a frame count outside its range");
    fuzz::Require(!options.seconds || (std::isfinite(*options.seconds) && *options.seconds > 0),
                  "a length that is not a positive number of seconds");
    fuzz::Require(!options.clockStart || *options.clockStart >= 0, "a negative clock start");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments = Arguments(data, size);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    host::RenderOptions options;
    const std::optional<int> status =
        ParseRenderOptions(static_cast<int>(arguments.size()), argv.data(), &options);
    if (status)
        fuzz::Require(*status == 0 || *status == 2, "parsing stopped with a status other than 0 or 2");
    else
        CheckAccepted(options);
    return 0;
}
