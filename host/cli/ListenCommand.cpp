// `pyrewick listen`: the visualiser in its window on the desktop, fed by an
// audio capture device; by default the monitor of the default output, so it
// shows whatever the desktop plays.
#include <cstdio>
#include <optional>
#include <string>

#include "host/cli/Commands.h"
#include "host/cli/Options.h"
#include "host/live/AudioDevices.h"
#include "host/live/LiveCommand.h"
#include "host/live/LiveSession.h"
#include "kit/sdl/SdlScreen.h"

namespace {

constexpr const char* kCommand = "listen";

struct ListenOptions {
    std::string device;
    bool listDevices = false;
    host::LiveOptions live;
};

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: pyrewick listen [options]\n"
                 "Shows what an audio capture device hears in the visualiser's window; by default\n"
                 "the monitor of the default output (PulseAudio, PipeWire), else the default input.\n"
                 "In a terminal: space pauses the picture, p opens the preferences, a shows About,\n"
                 "q quits.\n"
                 "  --device NAME        the capture device to listen to\n"
                 "  --list-devices       list the capture devices and stop\n%s",
                 host::kLiveOptionsHelp);
}

std::optional<int> ParseOptions(int argc, char** argv, ListenOptions* options) {
    return host::ParseLiveArguments(argc, argv, kCommand, PrintUsage, &options->live,
                                    [&](host::Options& args) {
                                        if (args.Is("--device")) {
                                            if (auto value = args.Value()) options->device = *value;
                                        } else if (args.Is("--list-devices")) {
                                            options->listDevices = true;
                                        } else {
                                            return false;
                                        }
                                        return true;
                                    });
}

int ListDevices() {
    std::string error;
    const auto names = host::ListCaptureDevices(&error);
    if (!names) return host::LiveFail(kCommand, "cannot list the capture devices: " + error, 1);
    if (names->empty()) std::fprintf(stderr, "pyrewick %s: no capture devices\n", kCommand);
    for (const std::string& name : *names) std::printf("%s\n", name.c_str());
    return 0;
}

}  // namespace

int RunListenCommand(int argc, char** argv) {
    ListenOptions options;
    if (auto status = ParseOptions(argc, argv, &options)) return *status;
    host::PrepareAudio(options.device.empty());
    if (options.listDevices) return ListDevices();
    // Before any thread starts, so that every thread leaves them to us.
    host::StopSignals signals;
    if (!host::ResolveLiveDefaults(kCommand, &options.live)) return 2;
    kit::SdlScreen* screen = host::OpenLiveScreen(kCommand, options.live);
    if (!screen) return 2;

    std::string error;
    std::unique_ptr<host::Capture> capture = host::OpenAudioCapture(options.device, &error);
    if (!capture) {
        screen->Shutdown();
        return host::LiveFail(kCommand, error, 2);
    }
    std::unique_ptr<host::LiveSource> source = host::MakeListenSource(*capture);
    const host::LiveSetup setup{kCommand, options.live.settingsDirectory, options.live.pluginPath,
                                "listening to " + capture->DeviceName(),
                                "space pauses, p preferences, a about, q quits"};
    const int status = host::RunLiveSession(setup, *screen, *source, signals);
    source.reset();
    capture.reset();
    screen->Shutdown();
    return status;
}
