// `pyrewick render`: runs the plug-in on the headless screen under the
// virtual clock, one pulse per frame, and writes what it drew.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "host/cli/Commands.h"
#include "host/cli/Options.h"
#include "host/render/LevelsFile.h"
#include "host/render/PluginHost.h"
#include "host/render/PngFile.h"
#include "kit/headless/HeadlessScreen.h"
#include "kit/interface/Bitmap.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Window.h"

namespace {

constexpr int64_t kPulse = 16777;
constexpr const char* kWindowTitle = "Pyre Wick";

struct RenderOptions {
    std::string levelsPath;
    std::optional<int64_t> frames;
    std::string settingsDirectory;
    std::optional<int64_t> clockStart;
    bool noMMX = false;
    bool upsideDown = false;
    std::string dumpPath;
    std::string outputPath;
    std::string pluginPath;
};

void PrintUsage(FILE* out) {
    std::fputs(
        "usage: pyrewick render --levels FILE [options]\n"
        "Runs the visualiser headlessly, one pulse per frame (16,777 us apart).\n"
        "  --levels FILE         72-byte level records, one per pulse ('-' for standard input)\n"
        "  --frames N            number of pulses (default: one per record)\n"
        "  -o FILE.png           write what the window shows at the end\n"
        "  --dump-bitmaps FILE   append every composed 280x120 frame (BGRA) to FILE ('-' for stdout)\n"
        "  --clock-start USEC    first reading of the virtual clock (default: the real clock)\n"
        "  --no-mmx              press Command+M before the first pulse\n"
        "  --upside-down         press Command+U before the first pulse\n"
        "  --settings-dir DIR    where the settings file lives\n"
        "  --plugin PATH         the add-on to load (default: next to this program)\n",
        out);
}

// Parses the options; returns the exit status to stop with, if any.
std::optional<int> ParseOptions(int argc, char** argv, RenderOptions* options) {
    host::Options args(argc, argv);
    while (args.Next()) {
        if (args.Is("--help", "-h")) {
            PrintUsage(stdout);
            return 0;
        } else if (args.Is("--levels")) {
            if (auto value = args.Value()) options->levelsPath = *value;
        } else if (args.Is("--frames")) {
            if (auto value = args.Value()) options->frames = args.Integer(*value, "--frames", 0, 1'000'000'000);
        } else if (args.Is("--settings-dir")) {
            if (auto value = args.Value()) options->settingsDirectory = *value;
        } else if (args.Is("--clock-start")) {
            if (auto value = args.Value())
                options->clockStart = args.Integer(*value, "--clock-start", 0, INT64_MAX / 2);
        } else if (args.Is("--no-mmx")) {
            options->noMMX = true;
        } else if (args.Is("--upside-down")) {
            options->upsideDown = true;
        } else if (args.Is("--dump-bitmaps")) {
            if (auto value = args.Value()) options->dumpPath = *value;
        } else if (args.Is("--output", "-o")) {
            if (auto value = args.Value()) options->outputPath = *value;
        } else if (args.Is("--plugin")) {
            if (auto value = args.Value()) options->pluginPath = *value;
        } else {
            args.Fail("unknown option " + args.Current() + " (see pyrewick render --help)");
        }
    }
    if (!args.Failed() && options->levelsPath.empty()) args.Fail("render needs --levels FILE");
    if (!args.Failed() && !options->outputPath.empty() && !options->outputPath.ends_with(".png"))
        args.Fail("the output " + options->outputPath + " must end in .png");
    if (args.Failed()) {
        std::fprintf(stderr, "pyrewick render: %s\n", args.Error().c_str());
        return 2;
    }
    return std::nullopt;
}

int64_t RealClock() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Appends every bitmap the display window draws, rows without padding.
class FrameDump {
public:
    bool Open(const std::string& path, std::string* error) {
        file_ = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
        if (!file_) *error = "cannot write " + path + ": " + std::strerror(errno);
        return file_ != nullptr;
    }
    void Write(const BBitmap* bitmap) {
        if (!file_ || failed_) return;
        const auto* bits = static_cast<const uint8_t*>(bitmap->Bits());
        const size_t rowBytes = static_cast<size_t>(bitmap->Width()) * 4;
        for (int32 y = 0; y < bitmap->Height() && !failed_; ++y)
            failed_ = std::fwrite(bits + y * bitmap->BytesPerRow(), 1, rowBytes, file_) != rowBytes;
    }
    bool Close(std::string* error) {
        if (!file_) return true;
        const bool closed = file_ == stdout ? std::fflush(file_) == 0 : std::fclose(file_) == 0;
        file_ = nullptr;
        if (failed_ || !closed) *error = "cannot write the frame dump: " + std::string(std::strerror(errno));
        return !failed_ && closed;
    }

private:
    FILE* file_ = nullptr;
    bool failed_ = false;
};

int Fail(const std::string& message, int status) {
    std::fprintf(stderr, "pyrewick render: %s\n", message.c_str());
    return status;
}

}  // namespace

int RunRenderCommand(int argc, char** argv) {
    RenderOptions options;
    if (auto status = ParseOptions(argc, argv, &options)) return *status;

    std::string error;
    host::LevelsFile levels;
    if (!host::ReadLevelsFile(options.levelsPath, &levels, &error)) return Fail(error, 2);
    if (levels.trailingBytes > 0)
        std::fprintf(stderr, "pyrewick render: warning: ignoring a partial record of %zu bytes at the end of %s\n",
                     levels.trailingBytes, options.levelsPath.c_str());
    const int64_t frames = options.frames.value_or(static_cast<int64_t>(levels.records.size()));

    if (options.settingsDirectory.empty()) {
        options.settingsDirectory = host::DefaultSettingsDirectory(&error);
        if (options.settingsDirectory.empty()) return Fail(error, 2);
    }
    if (options.pluginPath.empty()) options.pluginPath = host::PluginHost::DefaultAddOnPath();

    kit::HeadlessScreen* screen =
        kit::HeadlessScreen::Install(kit::HeadlessScreen::Clock::Virtual, options.clockStart.value_or(RealClock()));
    if (!screen) return Fail("the screen was set up already", 1);
    screen->SetAlertsEcho(true);

    FrameDump dump;
    if (!options.dumpPath.empty() && !dump.Open(options.dumpPath, &error)) return Fail(error, 2);

    host::PluginHost plugin;
    if (!plugin.Load(options.pluginPath, options.settingsDirectory, &error)) return Fail(error, 2);
    if (!plugin.Plugin()->Init()) return Fail("the plug-in failed to start", 1);
    BWindow* window = screen->FindWindow(kWindowTitle);
    if (!window) return Fail("the plug-in opened no display window", 1);
    if (!options.dumpPath.empty())
        screen->SetBitmapObserver([&](BWindow* from, const BBitmap* bitmap) {
            if (from == window) dump.Write(bitmap);
        });
    if (options.noMMX) kit::HeadlessScreen::KeyPress(window, "m", B_COMMAND_KEY);
    if (options.upsideDown) kit::HeadlessScreen::KeyPress(window, "u", B_COMMAND_KEY);
    kit::HeadlessScreen::WaitUntilIdle(window);

    VisAudioInfoStruct audio{};
    for (int64_t k = 0; k < frames && !plugin.CloseRequested(); ++k) {
        if (static_cast<size_t>(k) < levels.records.size()) {
            audio.spectrum = levels.records[static_cast<size_t>(k)].data();
            plugin.Plugin()->Render(&audio);
        }
        screen->StepPulse(kPulse);
    }

    std::vector<uint32_t> pixels;
    int32 width = 0, height = 0;
    const bool haveContent = kit::HeadlessScreen::ReadContent(window, &pixels, &width, &height);
    screen->SetBitmapObserver(nullptr);
    plugin.Close();

    int status = 0;
    if (!dump.Close(&error)) status = Fail(error, 1);
    if (!options.outputPath.empty()) {
        if (!haveContent) return Fail("the display window is gone; no picture to write", 1);
        if (!host::WritePng(options.outputPath, pixels, width, height, &error)) status = Fail(error, 1);
    }
    return status;
}
