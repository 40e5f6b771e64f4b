// `pyrewick analyze`: writes the levels the host would hand the plug-in,
// one 72-byte record per pulse, for `render --levels` to read back.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "host/analysis/LevelsFile.h"
#include "host/analysis/SpectrumAnalyzer.h"
#include "host/audio/AudioInput.h"
#include "host/cli/Commands.h"
#include "host/cli/Options.h"

namespace {

constexpr double kMaxSeconds = 24.0 * 60.0 * 60.0;

struct AnalyzeOptions {
    std::string audioPath;
    std::string outputPath;
    std::optional<double> seconds;
};

void PrintUsage(FILE* out) {
    std::fputs(
        "usage: pyrewick analyze [AUDIO] -o FILE [--seconds S]\n"
        "Writes the spectrum levels the host hands the plug-in: one 72-byte record per\n"
        "pulse (16,777 us apart), band 0 first, as 'pyrewick render --levels' reads them.\n"
        "  AUDIO          an audio file (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3, ...);\n"
        "                 default: the built-in demo song\n"
        "  -o FILE        where to write the records ('-' for standard output)\n"
        "  --seconds S    analyse only the first S seconds (the demo lasts 15 s)\n",
        out);
}

// Parses the options; returns the exit status to stop with, if any.
std::optional<int> ParseOptions(int argc, char** argv, AnalyzeOptions* options) {
    host::Options args(argc, argv);
    while (args.Next()) {
        if (args.Is("--help", "-h")) {
            PrintUsage(stdout);
            return 0;
        } else if (args.Is("--output", "-o")) {
            if (auto value = args.Value()) options->outputPath = *value;
        } else if (args.Is("--seconds")) {
            if (auto value = args.Value())
                options->seconds = args.Number(*value, "--seconds", 0.001, kMaxSeconds);
        } else if (args.IsPositional() && options->audioPath.empty()) {
            options->audioPath = args.Current();
        } else if (args.IsPositional()) {
            args.Fail("one audio file at most, not also " + args.Current());
        } else {
            args.Fail("unknown option " + args.Current() + " (see pyrewick analyze --help)");
        }
    }
    if (!args.Failed() && options->outputPath.empty()) args.Fail("analyze needs -o FILE");
    if (args.Failed()) {
        std::fprintf(stderr, "pyrewick analyze: %s\n", args.Error().c_str());
        return 2;
    }
    return std::nullopt;
}

}  // namespace

int RunAnalyzeCommand(int argc, char** argv) {
    AnalyzeOptions options;
    if (auto status = ParseOptions(argc, argv, &options)) return *status;

    std::string error;
    const int64_t maxMicros = options.seconds ? std::llround(*options.seconds * 1e6) : 0;
    const std::optional<host::AudioClip> clip = host::LoadAudioInput(options.audioPath, maxMicros, &error);
    if (!clip) {
        std::fprintf(stderr, "pyrewick analyze: %s\n", error.c_str());
        return 2;
    }
    const int64_t pulses = host::PulseCountForFrames(clip->FrameCount(), clip->sampleRate);
    if (!host::WriteLevelsFile(options.outputPath, host::AnalyzeClip(*clip, pulses), &error)) {
        std::fprintf(stderr, "pyrewick analyze: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
