/*
 * Renders a plug-in's window pulse by pulse under a virtual clock and writes a video, a PNG or
 * frame dumps. RunRender opens the input, the PNG and the dumps before it installs the screen,
 * then lets RunPulses call handOver, which gives the plug-in the pulse's levels, and takeFrame,
 * which reads the picture back for the encoder. Either one returning false ends the series. Only
 * then are input failures looked at and the outputs finished. A GIF with a re-readable input goes
 * through RunGifInTwoPasses, which runs RunRender in a forked child for the palette, then in this
 * process for the picture.
 */
#include "host/render/RenderRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "host/addon/PluginHost.h"
#include "host/addon/SettingsDirectory.h"
#include "host/output/PendingOutput.h"
#include "host/output/TiedChild.h"
#include "host/render/FrameDump.h"
#include "host/render/LevelsFeed.h"
#include "host/render/PngFile.h"
#include "host/render/WindowPicture.h"
#include "host/report/CommandError.h"
#include "host/video/BackgroundImage.h"
#include "host/video/Interrupt.h"
#include "host/video/ProgressBar.h"
#include "host/video/SoundTrack.h"
#include "host/video/VideoEncoder.h"
#include "kit/headless/HeadlessScreen.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"

namespace host {

namespace {

constexpr const char* kCommand = "render";
constexpr const char* kWindowTitle = "Pyre Wick";
constexpr double kFramesPerSecond = 1e6 / kPulseMicros;

int Fail(const std::string& message, int status) {
    return host::Fail(kCommand, message, status);
}

// The background image of the frames, read before the plug-in starts, so
// that a bad one stops the render at once.
bool ReadBackground(const RenderOptions& options, std::vector<uint32_t>* image, std::string* error) {
    // With no frame size, no background or a plain colour there is no file to read; *image stays
    // as it was and LayoutFor needs none.
    if (!options.size || options.background.empty() || ParseColor(options.background)) return true;
    return ReadBackgroundImage(options.background, *options.size, image, error);
}

// Where the window's picture goes in the output's frames.
FrameLayout LayoutFor(const RenderOptions& options, const Picture& picture, std::vector<uint32_t> image) {
    // A frame size takes precedence over zoom. ParseColor yields nothing for an image path, and
    // opaque black is then passed along with the image.
    if (options.size)
        return SizedLayout(picture.width, picture.height, *options.size,
                           ParseColor(options.background).value_or(0xFF000000u), std::move(image));
    const std::optional<VideoFormat> format = VideoFormatForPath(options.outputPath);
    // A path that is no video's, as for a PNG, gets zoom 1 unless one was asked for.
    const int64_t zoom = options.zoom.value_or(format ? DefaultZoom(*format) : 1);
    return ZoomLayout(picture.width, picture.height, static_cast<int>(zoom));
}

// Starts the encoder on the window's picture placed by `layout`, with the
// audio's sound when there is some, cut to the length asked for.
bool StartVideo(const RenderOptions& options, LevelsFeed& feed, const Picture& first, FrameLayout layout,
                SoundTrack* sound, VideoEncoder* encoder, std::string* error) {
    VideoSettings settings;
    settings.format = *VideoFormatForPath(options.outputPath);
    settings.width = first.width;
    settings.height = first.height;
    settings.layout = std::move(layout);
    if (options.gifPalettePass) settings.gifPass = GifPass::Palette;
    // A palette path without the palette pass means the palette is already there to be used; with
    // neither, gifPass keeps its default.
    if (!options.gifPalette.empty() && !options.gifPalettePass) settings.gifPass = GifPass::Picture;
    settings.gifPalette = options.gifPalette;
    AudioStream* audio = feed.Audio();
    if (audio && CarriesSound(settings.format)) {
        // ExpectedPulses() has a positive length rounded up to whole pulses, so the sound is cut
        // at the end of the last frame and not earlier, at lengthMicros itself.
        const int64_t frames =
            options.lengthMicros ? FramesForMicros(feed.ExpectedPulses() * kPulseMicros, audio->SampleRate())
                                 : INT64_MAX;
        if (!sound->Open(audio->SampleRate(), audio->Channels(), frames, error)) return false;
        // The analyzer reads this same stream as the pulses run, so the observer has to be set
        // before them. It keeps the pointer, so *sound must outlive the reading.
        audio->SetObserver([sound](std::span<const float> samples) { sound->Push(samples); });
        settings.soundDescriptor = sound->EncoderEnd();
        settings.soundRate = sound->SampleRate();
        settings.soundChannels = sound->Channels();
    }
    const bool started = options.gifPalettePass
                             ? encoder->Start(settings, options.gifPalette, true, error)
                             : encoder->Start(settings, options.outputPath, options.overwrite, error);
    sound->EncoderStarted();
    return started;
}

bool WriteLastPicture(const Picture& picture, const FrameLayout& layout, PendingOutput* output,
                      std::string* error) {
    const Picture framed = Framed(picture, layout);
    return WritePng(output, framed.pixels, framed.width, framed.height, error);
}

// A temporary file that goes with the object.
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Makes an empty file, STEM-XXXXXX.EXTENSION, in the system's
    // temporary directory.
    bool Create(const std::string& stem, const std::string& extension) {
        std::error_code failure;
        std::filesystem::path directory = std::filesystem::temp_directory_path(failure);
        if (failure) directory = "/tmp";
        std::string name = (directory / (stem + "-XXXXXX" + extension)).string();
        // mkstemps fills in the X's in place and must be told how much follows them: 4 characters
        // for ".png".
        const int fd = mkstemps(name.data(), static_cast<int>(extension.size()));
        if (fd < 0) return false;
        close(fd);
        // Set only once the file exists, so the destructor removes nothing that was not made here.
        path_ = name;
        return true;
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Whether the GIF can get one palette from a first pass: its input can be
// read a second time, as a pipe cannot.
bool TakesTwoPasses(const RenderOptions& options) {
    // A render with gifPalettePass set or a palette given is itself one of the two passes and runs
    // directly. The path "-" is standard input, which the first pass would use up.
    if (options.outputKind != OutputKind::Video ||
        VideoFormatForPath(options.outputPath) != VideoFormat::Gif || options.gifPalettePass ||
        !options.gifPalette.empty() || options.audioPath == "-")
        return false;
    std::error_code failure;
    return options.levelsPath.empty() || std::filesystem::is_regular_file(options.levelsPath, failure);
}

// The first pass, which the signals that stop a render are passed on to.
volatile pid_t passChild = -1;

// kill would take 0 as the whole process group and -1 as every process it may signal, so only a
// real child's number gets through.
void PassOn(int signal) {
    if (passChild > 0) kill(passChild, signal);
}

// The status of the child `pid`; a signal that stops a render stops it
// instead, and it stops as a render stops.
int WaitForPass(pid_t pid) {
    // Set before the handlers go in, so that PassOn has a target from its first call.
    passChild = pid;
    struct sigaction forward {};
    forward.sa_handler = PassOn;
    struct sigaction saved[3];
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &forward, &saved[i]);
    int status = 0;
    // The handlers are installed without SA_RESTART, so a forwarded signal breaks off waitpid with
    // EINTR; the loop then goes on waiting for the child to clean up and exit.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    for (int i = 0; i < 3; ++i) sigaction(signals[i], &saved[i], nullptr);
    passChild = -1;
    // A child killed outright is reported like one that stopped by itself: SIGTERM, 15, gives 143
    // both ways.
    return WIFEXITED(status) ? WEXITSTATUS(status) : ExitForSignal(WTERMSIG(status));
}

// Renders the frames twice under one clock start, so they are the same:
// first, silently, into a palette of them all, then into the GIF with it.
// When the first pass fails the second makes a palette per frame, and
// reports whatever is wrong with the input itself.
int RunGifInTwoPasses(RenderOptions options) {
    const InterruptGuard interrupts;  // until the palette file is gone
    if (!options.clockStart) options.clockStart = kit::SystemClockMicroseconds();
    TemporaryFile palette;
    if (palette.Create("pyrewick-palette", ".png")) {
        RenderOptions first = options;
        first.gifPalettePass = true;
        first.gifPalette = palette.Path();
        first.quiet = true;
        first.dumpPath.clear();
        first.windowDumpPath.clear();
        // Empties the stdio buffers first, as the child would otherwise inherit a copy of pending
        // output and could print it again.
        std::fflush(nullptr);
        const pid_t parent = getpid();
        const pid_t child = fork();
        if (child == 0) {
            // The child leaves through _exit alone, which skips the destructors of this frame:
            // palette's would unlink the file the parent is still to read.
            if (!TieToParent(parent)) _exit(kExitFailure);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, STDERR_FILENO);
            _exit(RunRender(std::move(first)));
        }
        const int status = child > 0 ? WaitForPass(child) : kExitFailure;
        // A pass stopped by a signal has a status of 128 plus its number, such as 130 for SIGINT,
        // and the second pass is then not begun.
        if (status > kExitUsage) return Fail("interrupted; nothing written", status);
        if (status == kExitDone) options.gifPalette = palette.Path();
    }
    return RunRender(std::move(options));
}

}  // namespace

int RunRender(RenderOptions options) {
    // Before anything is opened: the first pass is a process of its own.
    if (TakesTwoPasses(options)) return RunGifInTwoPasses(std::move(options));
    // An interrupt only stops the run, so that it can remove what it had
    // begun.
    const InterruptGuard interrupts;
    std::string error;
    LevelsFeed feed;
    if (!feed.Load(options, &error)) return Fail(error, kExitUsage);
    if (options.outputKind == OutputKind::Video && feed.Empty())
        return Fail("no frames to make a video of", kExitUsage);

    options.settingsDirectory = SettingsDirectoryFor(options.settingsDirectory, kCommand);
    if (options.pluginPath.empty()) options.pluginPath = PluginHost::DefaultAddOnPath();
    RunSettings runSettings;
    std::string warning;
    const bool prepared = runSettings.Prepare(options.settingsDirectory, options.settings, &warning, &error);
    if (!warning.empty()) Warn(kCommand, warning);
    if (!prepared) return Fail(error, kExitUsage);

    // The outputs are prepared before the plug-in runs, so a path that cannot be written stops the
    // run before any frame is drawn.
    PendingOutput png;
    if (options.outputKind == OutputKind::Png && !png.Create(options.outputPath, options.overwrite, &error))
        return Fail(error, kExitUsage);
    FrameDump dump;
    if (!options.dumpPath.empty() && !dump.Open(options.dumpPath, options.overwrite, &error))
        return Fail(error, kExitUsage);
    FrameDump windowDump;
    if (!options.windowDumpPath.empty() &&
        !windowDump.Open(options.windowDumpPath, options.overwrite, &error))
        return Fail(error, kExitUsage);
    std::vector<uint32_t> backgroundImage;
    if (!ReadBackground(options, &backgroundImage, &error)) return Fail(error, kExitUsage);

    kit::HeadlessScreen* screen = kit::HeadlessScreen::Install(
        kit::HeadlessScreen::Clock::Virtual, options.clockStart.value_or(kit::SystemClockMicroseconds()));
    if (!screen) return Fail("the screen was set up already", kExitFailure);
    screen->SetAlertsEcho(true);

    PluginHost plugin;
    if (!plugin.Load(options.pluginPath, runSettings.Directory(), &error)) return Fail(error, kExitUsage);
    if (!plugin.Start(&error)) return Fail(error, kExitFailure);
    BWindow* window = screen->FindWindow(kWindowTitle);
    if (!window) return Fail("the plug-in opened no display window", kExitFailure);
    if (!options.dumpPath.empty())
        screen->SetBitmapObserver([&](BWindow* from, const BBitmap* bitmap) {
            if (from == window) dump.Write(bitmap);
        });
    if (options.noMMX) kit::HeadlessScreen::KeyPress(window, "m", B_COMMAND_KEY);
    if (options.upsideDown) kit::HeadlessScreen::KeyPress(window, "u", B_COMMAND_KEY);
    // Lets the window act on the key presses, so that the first picture already shows their
    // effect.
    kit::HeadlessScreen::WaitUntilIdle(window);

    Picture picture;
    SoundTrack sound;
    VideoEncoder encoder;
    // The first picture is needed here for its size, which fixes the encoder's input. If reading
    // it is what failed, error is still empty and the message comes from below.
    if (options.outputKind == OutputKind::Video &&
        !(ReadPicture(window, &picture) &&
          StartVideo(options, feed, picture, LayoutFor(options, picture, std::move(backgroundImage)), &sound,
                     &encoder, &error))) {
        plugin.Close();
        return Fail(error.empty() ? "the display window is gone; no picture to encode" : error, kExitUsage);
    }

    ProgressBar progress(feed.ExpectedPulses(), kFramesPerSecond, ShouldShowProgress(options.quiet));
    VisAudioInfoStruct audio{};
    bool encoding = options.outputKind == OutputKind::Video;
    const bool dumpingWindow = !options.windowDumpPath.empty();
    // The whole series runs on the window's thread: no hand-over per frame.
    const auto handOver = [&](int64_t k) {
        if (plugin.CloseRequested() || InterruptGuard::Caught() != 0 || !feed.HasPulse(k)) return false;
        // With a length beyond the input's end LevelsFor returns null: the plug-in is given
        // nothing new, but the pulse still counts and its frame is taken.
        if (const uint8* levels = feed.LevelsFor(k)) {
            audio.spectrum = levels;
            plugin.Plugin()->Render(&audio);
        }
        return true;
    };
    const auto takeFrame = [&](int64_t k) {
        if (encoding || dumpingWindow) {
            const bool read = ReadPicture(window, &picture);
            if (read) windowDump.Write(picture.pixels, picture.width, picture.height);
            if (!read || (encoding && !encoder.WriteFrame(picture.pixels, &error))) {
                // Tells the end of RunRender that the video is incomplete, so that it does not
                // call encoder.Finish.
                encoding = false;
                return false;
            }
        }
        progress.Update(k + 1);
        return true;
    };
    // The input's end, or the length asked for, ends the series.
    screen->RunPulses(window, std::numeric_limits<int64_t>::max(), kPulseMicros, handOver, takeFrame);
    progress.Finish();

    // Taken before plugin.Close(), after which the window may be gone.
    const bool havePicture = ReadPicture(window, &picture);
    // The observer refers to dump, which is closed below.
    screen->SetBitmapObserver(nullptr);
    plugin.Close();

    // An interrupt, or else a failed input, returns before any output is finished.
    if (const int signal = InterruptGuard::Caught()) {
        encoder.Abandon();
        return Fail("interrupted; nothing written", ExitForSignal(signal));
    }
    if (const std::optional<std::string> failure = feed.Failure()) {
        encoder.Abandon();
        return Fail(*failure, kExitUsage);
    }
    int status = kExitDone;
    // A dump that fails only sets the status; the video or PNG is still finished.
    if (!dump.Close(&error)) status = Fail(error, kExitFailure);
    if (!windowDump.Close(&error)) status = Fail(error, kExitFailure);
    // The analyzer has read the audio only as far as the pulses needed, so what the sound still
    // wants is read here, before sound.End().
    if (encoding && feed.Audio()) feed.FeedSound(sound);
    sound.End();
    if (options.outputKind == OutputKind::Video && !(encoding && encoder.Finish(&error)))
        status =
            Fail(error.empty() ? "the display window is gone; the video is incomplete" : error, kExitFailure);
    if (options.outputKind == OutputKind::Png) {
        if (!havePicture) return Fail("the display window is gone; no picture to write", kExitFailure);
        if (!WriteLastPicture(picture, LayoutFor(options, picture, std::move(backgroundImage)), &png, &error))
            status = Fail(error, kExitFailure);
    }
    return status;
}

}  // namespace host
