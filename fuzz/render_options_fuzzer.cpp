// The command line of `pyrewick render`, any arguments (the input split at
// its NUL bytes): parsing stops with 0 (help) or 2 (bad options), or accepts
// a set of options that holds together. Nothing is run. An argument that
// starts with byte 0x01 stands for an option of the table, picked by its
// second byte, so that the fuzzer reaches every option without guessing its
// name; the rest of the argument follows the name.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/cli/OptionTable.h"
#include "host/cli/RenderOptions.h"
#include "host/settings/SettingsText.h"

namespace {

constexpr size_t kMaxArguments = 24;
constexpr char kOptionMark = '\x01';

// The argument as the fuzzer meant it: an option name from the table in
// place of the mark and its index.
std::string Expanded(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != kOptionMark) return argument;
    const auto options = host::OptionTable();
    const host::OptionSpec& option = options[static_cast<unsigned char>(argument[1]) % options.size()];
    return option.name + argument.substr(2);
}

std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments = {"render"};
    std::string current;
    for (size_t i = 0; i < size && arguments.size() < kMaxArguments; ++i) {
        if (data[i] == 0) {
            arguments.push_back(Expanded(current));
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty() && arguments.size() < kMaxArguments) arguments.push_back(Expanded(current));
    return arguments;
}

// Whether `value` lies in the range the table gives the option.
bool InRange(host::OptionId id, double value) {
    const host::OptionSpec& option = host::Option(id);
    return value >= option.min && value <= option.max;
}

void CheckAccepted(const host::RenderOptions& options) {
    fuzz::Require(options.audioPath.empty() || options.levelsPath.empty(), "both an audio file and --levels");
    fuzz::Require(!options.outputPath.empty() || !options.dumpPath.empty() || !options.windowDumpPath.empty(),
                  "nothing to write");
    fuzz::Require((options.outputKind == host::OutputKind::None) == options.outputPath.empty(),
                  "an output kind without an output, or the reverse");
    fuzz::Require(!options.zoom || InRange(host::OptionId::Zoom, static_cast<double>(*options.zoom)),
                  "a zoom outside its range");
    fuzz::Require(!(options.zoom && options.size), "both --zoom and --size");
    fuzz::Require(!options.size || (options.size->width % 2 == 0 && options.size->height % 2 == 0 &&
                                    options.size->width >= host::kMinFrameSize.width &&
                                    options.size->height >= host::kMinFrameSize.height),
                  "a frame size that is odd or smaller than the picture");
    fuzz::Require(options.background.empty() || options.size, "a background without --size");
    fuzz::Require(!options.lengthMicros || *options.lengthMicros > 0, "a length that is not positive");
    fuzz::Require(
        !options.clockStart || InRange(host::OptionId::ClockStart, static_cast<double>(*options.clockStart)),
        "a clock start outside its range");
    for (const std::string& assignment : options.settings.assignments) {
        host::Settings settings = host::DefaultSettings();
        std::string error;
        fuzz::Require(host::ApplySetting(assignment, &settings, &error),
                      "an accepted --set that does not read");
    }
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
