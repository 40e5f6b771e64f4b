// `pyrewick listen`: the visualiser in its window on the desktop, fed by an
// audio capture device; by default the monitor of the default output, so it
// shows whatever the desktop plays.
#include <cstdio>
#include <optional>
#include <string>

#include "host/cli/Commands.h"
#include "host/cli/LiveArguments.h"
#include "host/live/AudioDevices.h"
#include "host/live/LiveSession.h"
#include "host/report/CommandError.h"
#include "kit/sdl/SdlScreen.h"

namespace {

constexpr const char* kCommand = "listen";

int ListDevices() {
    std::string error;
    const auto names = host::ListCaptureDevices(&error);
    if (!names) return host::Fail(kCommand, "cannot list the capture devices: " + error, host::kExitFailure);
    if (names->empty()) host::Tell(kCommand, "no capture devices");
    for (const std::string& name : *names) std::printf("%s\n", name.c_str());
    return host::kExitDone;
}

}  // namespace

int RunListenCommand(int argc, char** argv) {
    host::CommandLine line;
    if (auto status = line.Parse(*host::FindCommand(kCommand), argc, argv)) return *status;
    const std::string& device = line.Text(host::OptionId::Device);
    host::PrepareAudio(device.empty());
    if (line.Has(host::OptionId::ListDevices)) return ListDevices();
    host::LiveOptions live = host::LiveOptionsOf(line);
    // Before any thread starts, so that every thread leaves them to us.
    host::StopSignals signals;
    if (!host::ResolveLiveDefaults(kCommand, &live)) return host::kExitUsage;
    kit::SdlScreen* screen = host::OpenLiveScreen(kCommand, live);
    if (!screen) return host::kExitUsage;

    std::string error;
    std::unique_ptr<host::Capture> capture = host::OpenAudioCapture(device, &error);
    if (!capture) {
        screen->Shutdown();
        return host::Fail(kCommand, error, host::kExitUsage);
    }
    std::unique_ptr<host::LiveSource> source = host::MakeListenSource(*capture);
    const host::LiveSetup setup{kCommand, live.settingsDirectory, live.pluginPath,
                                "listening to " + capture->DeviceName(),
                                "space pauses, p preferences, a about, q quits"};
    const int status = host::RunLiveSession(setup, *screen, *source, signals);
    source.reset();
    capture.reset();
    screen->Shutdown();
    return status;
}
