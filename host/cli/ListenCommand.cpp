// `pyrewick listen`: the visualiser in its window on the desktop, fed by an
// audio capture device (by default the monitor of the default output, so it
// shows whatever the desktop plays) or by raw PCM from a FIFO, such as MPD's
// `fifo` output.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/cli/Commands.h"
#include "host/cli/LiveArguments.h"
#include "host/live/AudioDevices.h"
#include "host/live/FifoCapture.h"
#include "host/live/LibraryMessages.h"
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

// The FIFO's format, once its options hold together and the FIFO is there;
// nullopt, with the error printed, otherwise.
std::optional<host::PcmFormat> FifoFormat(const host::CommandLine& line) {
    const std::string& fifo = line.Text(host::OptionId::Fifo);
    const std::string& format = line.Text(host::OptionId::Format);
    std::string error;
    if (fifo.empty() && !format.empty())
        error = "--format goes with --fifo";
    else if (!line.Text(host::OptionId::Device).empty() || line.Has(host::OptionId::ListDevices))
        error = "--fifo reads a FIFO, not a capture device";
    std::optional<host::PcmFormat> parsed;
    if (error.empty()) parsed = host::ParsePcmFormat(format.empty() ? host::kMpdFifoFormat : format, &error);
    if (parsed && host::CheckFifo(fifo, &error)) return parsed;
    host::Fail(kCommand, error, host::kExitUsage);
    return std::nullopt;
}

// The sound to show: the FIFO, or the capture device.
std::unique_ptr<host::Capture> OpenSound(const host::CommandLine& line, const host::PcmFormat& format,
                                         std::string* error) {
    const std::string& fifo = line.Text(host::OptionId::Fifo);
    if (!fifo.empty()) return host::OpenFifoCapture(fifo, format, error);
    return host::OpenAudioCapture(line.Text(host::OptionId::Device), error);
}

}  // namespace

int RunListenCommand(int argc, char** argv) {
    host::CommandLine line;
    if (auto status = line.Parse(*host::FindCommand(kCommand), argc, argv)) return *status;
    const std::string& device = line.Text(host::OptionId::Device);
    const bool fromFifo = !line.Text(host::OptionId::Fifo).empty();
    host::PcmFormat format;
    if (fromFifo || !line.Text(host::OptionId::Format).empty()) {
        const std::optional<host::PcmFormat> parsed = FifoFormat(line);
        if (!parsed) return host::kExitUsage;
        format = *parsed;
    }
    host::PrepareAudio(device.empty() && !fromFifo);
    if (line.Has(host::OptionId::ListDevices)) return ListDevices();
    host::LiveOptions live = host::LiveOptionsOf(line);
    host::RouteLibraryMessages(live.verbose);
    host::LiveStartup start(std::move(live));
    if (!start.Open(kCommand)) return host::kExitUsage;
    kit::SdlScreen* screen = start.screen;

    std::string error;
    std::unique_ptr<host::Capture> capture = OpenSound(line, format, &error);
    if (!capture) {
        screen->Shutdown();
        return host::Fail(kCommand, error, host::kExitUsage);
    }
    std::unique_ptr<host::LiveSource> source = host::MakeListenSource(*capture);
    const host::LiveSetup setup{kCommand, start.settings.run.Directory(), start.options.pluginPath,
                                "listening to " + capture->DeviceName(),
                                "space pauses, p preferences, a about, q quits"};
    const int status = host::RunLiveSession(setup, *screen, *source, start.signals, start.terminal);
    source.reset();
    capture.reset();
    screen->Shutdown();
    return status;
}
