// `pyrewick play`: the visualiser in its window on the desktop, fed by a
// sound playing on the audio output, picture and sound in step.
#include <cstdio>
#include <optional>
#include <string>

#include "host/audio/AudioInput.h"
#include "host/cli/Commands.h"
#include "host/cli/Options.h"
#include "host/live/AudioDevices.h"
#include "host/live/LiveCommand.h"
#include "host/live/LiveSession.h"
#include "kit/sdl/SdlScreen.h"

namespace {

constexpr const char* kCommand = "play";

// Long enough for any sound, short enough that microseconds fit.
constexpr double kMaxSeconds = 24.0 * 3600.0;

struct PlayOptions {
    std::string audioPath;
    double seconds = 0;  // 0: all of it
    host::LiveOptions live;
};

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: pyrewick play [AUDIO] [options]\n"
                 "Plays AUDIO (the built-in demo song when none is named) and shows it in the\n"
                 "visualiser's window. In a terminal: space pauses, left and right seek 5 s,\n"
                 "p opens the preferences, a shows About, q quits.\n"
                 "  --seconds S          play only the first S seconds (the demo repeats to fill them)\n%s",
                 host::kLiveOptionsHelp);
}

std::optional<int> ParseOptions(int argc, char** argv, PlayOptions* options) {
    return host::ParseLiveArguments(
        argc, argv, kCommand, PrintUsage, &options->live, [&](host::Options& args) {
            if (args.Is("--seconds")) {
                if (auto value = args.Value())
                    if (auto seconds = args.Number(*value, "--seconds", 0.001, kMaxSeconds))
                        options->seconds = *seconds;
                return true;
            }
            if (!args.IsPositional() || !options->audioPath.empty()) return false;
            options->audioPath = args.Current();
            return true;
        });
}

}  // namespace

int RunPlayCommand(int argc, char** argv) {
    PlayOptions options;
    if (auto status = ParseOptions(argc, argv, &options)) return *status;
    host::PrepareAudio(false);
    // Before any thread starts, so that every thread leaves them to us.
    host::StopSignals signals;
    if (!host::ResolveLiveDefaults(kCommand, &options.live)) return 2;
    kit::SdlScreen* screen = host::OpenLiveScreen(kCommand, options.live);
    if (!screen) return 2;

    std::string error;
    const auto micros = static_cast<int64_t>(options.seconds * 1e6);
    std::optional<host::AudioClip> clip = host::LoadAudioInput(options.audioPath, micros, &error);
    if (!clip || signals.Take() != 0) {
        screen->Shutdown();
        return clip ? 0 : host::LiveFail(kCommand, error, 2);
    }
    std::unique_ptr<host::Playback> playback = host::OpenAudioOutput(*clip, &error);
    if (!playback) {
        host::LiveFail(kCommand, "warning: no audio output (" + error + "); playing silently by the clock",
                       0);
        playback = host::MakeClockPlayback(clip->sampleRate, clip->FrameCount());
    }
    std::unique_ptr<host::LiveSource> source = host::MakePlaySource(*clip, *playback);
    const host::LiveSetup setup{kCommand, options.live.settingsDirectory, options.live.pluginPath,
                                "playing " + clip->name,
                                "space pauses, left and right seek 5 s, p preferences, a about, q quits"};
    const int status = host::RunLiveSession(setup, *screen, *source, signals);
    source.reset();
    playback.reset();
    screen->Shutdown();
    return status;
}
