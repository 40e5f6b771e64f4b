// `pyrewick play`: the visualiser in its window on the desktop, fed by a
// sound playing on the audio output, picture and sound in step.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "host/audio/AudioInput.h"
#include "host/cli/Commands.h"
#include "host/cli/LiveArguments.h"
#include "host/live/AudioDevices.h"
#include "host/live/LibraryMessages.h"
#include "host/live/LiveSession.h"
#include "host/live/PlayBuffer.h"
#include "host/report/CommandError.h"
#include "kit/sdl/SdlScreen.h"

namespace {

constexpr const char* kCommand = "play";
constexpr const char* kKeysHelp = "space pauses, left and right seek 5 s, p preferences, a about, q quits";
// Standard input cannot seek.
constexpr const char* kKeysHelpWithoutSeek = "space pauses, p preferences, a about, q quits";

}  // namespace

// Opens things in order of dependence: screen, stream, buffer, output, source. Each early return
// after the screen is open shuts it down first.
int RunPlayCommand(int argc, char** argv) {
    host::CommandLine line;
    if (auto status = line.Parse(*host::FindCommand(kCommand), argc, argv)) return *status;
    host::LiveOptions live = host::LiveOptionsOf(line);
    // Has to read `live` before it is moved into LiveStartup below.
    host::RouteLibraryMessages(live.verbose);
    host::PrepareAudio(false);
    host::LiveStartup start(std::move(live));
    if (!start.Open(kCommand)) return host::kExitUsage;
    kit::SdlScreen* screen = start.screen;

    std::string error;
    // A length that was not given is passed as 0.
    std::unique_ptr<host::AudioStream> stream =
        host::OpenAudioInput(line.Audio(), line.LengthMicros().value_or(0), &error);
    // A stop signal that arrived while the input was opening ends the command as done, not as a
    // failure; a missing stream is still an error.
    if (!stream || start.signals.StopPending()) {
        screen->Shutdown();
        return stream ? host::kExitDone : host::Fail(kCommand, error, host::kExitUsage);
    }
    host::PlayBuffer buffer(std::move(stream));
    if (!buffer.Start(&error)) {
        screen->Shutdown();
        return host::Fail(kCommand, error, host::kExitFailure);
    }
    std::unique_ptr<host::Playback> playback = host::OpenAudioOutput(buffer, &error);
    if (!playback) {
        // A missing output is not fatal: a clock takes its place, so the picture still runs.
        host::Warn(kCommand, "no audio output (" + error + "); playing silently by the clock");
        playback = host::MakeClockPlayback(buffer);
    }
    std::unique_ptr<host::LiveSource> source = host::MakePlaySource(buffer, *playback);
    const host::LiveSetup setup{kCommand, start.settings.run.Directory(), start.options.pluginPath,
                                "playing " + buffer.Name(),
                                buffer.CanSeek() ? kKeysHelp : kKeysHelpWithoutSeek};
    const int status = host::RunLiveSession(setup, *screen, *source, start.signals, start.terminal);
    // Released in reverse order: the source was built on *playback, and the playback on the
    // buffer.
    source.reset();
    playback.reset();
    screen->Shutdown();
    // A failed session keeps its own status; the buffer's troubles are reported only after one
    // that ended well.
    if (status != host::kExitDone) return status;
    if (buffer.OutOfMemory()) return host::Fail(kCommand, "out of memory", host::kExitFailure);
    // Damage is found where the decoder meets it: the sound stopped there.
    if (const std::string damage = buffer.Error(); !damage.empty())
        return host::Fail(kCommand, damage, host::kExitUsage);
    return status;
}
