/*
 * Runs a live session as one loop that waits in poll for a signal, a wake-up from the feed or
 * terminal input, and redraws the status line between waits. Signals are blocked and read from a
 * descriptor, so they are handled at a known point of the loop instead of interrupting it. The
 * feed runs from the frame hook, while keys act on the source and the plug-in from the loop.
 * Leaving goes in a fixed order: the hook is removed, the About thread joined, and only then is
 * the plug-in closed.
 */
#include "host/live/LiveSession.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "host/addon/PluginHost.h"
#include "host/live/SpectrumFeed.h"
#include "host/live/StatusLine.h"
#include "host/live/TerminalKeys.h"
#include "host/live/WindowKeys.h"
#include "host/report/CommandError.h"
#include "kit/kernel/OS.h"
#include "kit/screen/Screen.h"
#include "kit/sdl/SdlScreen.h"

namespace host {
namespace {

constexpr int64_t kSeekMicros = 5'000'000;

sigset_t StopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    return set;
}

// Stops the process as Ctrl+Z does; returns once it is continued.
void StopAsAJob() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    // SIGTSTP is normally blocked so that the descriptor gets it, and a raised one would merely
    // stay pending. Unblocked for the raise alone, it takes its default action and stops the whole
    // process here; blocking it again lets the next Ctrl+Z reach the loop.
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

// An event descriptor the display window's thread writes to wake the main
// loop.
class WakeUp {
public:
    WakeUp() : descriptor_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~WakeUp() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    int Descriptor() const { return descriptor_; }
    void Signal() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(descriptor_, &one, sizeof one);
    }
    // One read takes the whole count, however many signals were added, and sets it to zero. The
    // descriptor does not block, so clearing an unsignalled one returns at once.
    void Clear() const {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(descriptor_, &count, sizeof count);
    }

private:
    int descriptor_;
};

// About(false) waits for its alert to be dismissed, so it runs on a thread
// of its own while the host goes on; one at a time.
class AboutBox {
public:
    explicit AboutBox(VisualizationPlugin* plugin) : plugin_(plugin) {}
    ~AboutBox() { Join(); }
    AboutBox(const AboutBox&) = delete;
    AboutBox& operator=(const AboutBox&) = delete;

    void Open() {
        if (open_) return;
        // A finished thread stays joinable until joined, and assigning over a joinable std::thread
        // ends the program.
        Join();
        // Set before the thread starts: set afterwards, it could overwrite the false of an alert
        // already dismissed, and the box could not be opened again.
        open_ = true;
        thread_ = std::thread([this] {
            kit::NameThisThread("about");
            plugin_->About(false);
            open_ = false;
        });
    }
    bool IsOpen() const { return open_; }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

private:
    VisualizationPlugin* plugin_;
    std::thread thread_;
    std::atomic<bool> open_{false};
};

enum class Ending { None, Stop };

// Acts on the keys read from the terminal; Stop for q or a hang-up. A
// terminal that this process no longer has the foreground of is given up.
Ending ReadTerminal(KeyDecoder& decoder, RawTerminal& terminal, LiveSource& source,
                    VisualizationPlugin* plugin, AboutBox& about) {
    char bytes[64];
    const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
    // Zero bytes is the end of input, as when the terminal hangs up, and ends the session like q.
    if (count == 0) return Ending::Stop;
    if (count < 0) {
        // With SIGTTIN ignored, reading from the background fails with EIO instead of stopping the
        // process; the terminal is then given up and the sound goes on. EINTR and EAGAIN just wait
        // for the next poll.
        if (errno != EINTR && errno != EAGAIN) terminal.Restore();
        return Ending::None;
    }
    for (const LiveKey key : decoder.Feed(std::string_view(bytes, static_cast<size_t>(count)))) {
        switch (key) {
            case LiveKey::Pause:
                source.TogglePause();
                break;
            case LiveKey::SeekBack:
                source.SeekBy(-kSeekMicros);
                break;
            case LiveKey::SeekForward:
                source.SeekBy(kSeekMicros);
                break;
            case LiveKey::Preferences:
                plugin->Prefs(false);
                break;
            case LiveKey::About:
                about.Open();
                break;
            case LiveKey::Quit:
                return Ending::Stop;
        }
    }
    return Ending::None;
}

// The status line is redrawn this often.
constexpr int kStatusMillis = 250;

void Greet(const LiveSetup& setup) {
    Tell(setup.command, setup.what + " (" + setup.keys + ")");
}

// Acts on a signal that has arrived: Ctrl+Z gives the terminal back and
// stops, SIGCONT takes the keys again when the process is in the foreground
// now. False for a signal that ends the session.
bool TakeSignal(StopSignals& signals, RawTerminal& terminal, StatusLine& status) {
    switch (signals.Take()) {
        case 0:
            return true;
        case SIGTSTP:
            // The line is erased and the terminal restored before the stop, because the shell uses
            // the terminal while this process sleeps.
            status.Erase();
            terminal.Restore();
            StopAsAJob();
            return true;
        case SIGCONT:
            // The SIGCONT that ends a stop is blocked too, so it waits in the descriptor and
            // brings a later turn of the loop here. That is why the SIGTSTP case does not take the
            // keys back itself.
            terminal.Take();
            return true;
        default:
            return false;
    }
}

}  // namespace

StopSignals::StopSignals() {
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    const sigset_t set = StopSignalSet();
    // The signals must be blocked for the descriptor to receive them: an unblocked one would take
    // its default action.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
    descriptor_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

StopSignals::~StopSignals() {
    if (descriptor_ >= 0) close(descriptor_);
}

// Asks for the pending signals instead of reading the descriptor, so the signal is still there for
// Take. SIGTSTP and SIGCONT do not count, since the session outlives them.
bool StopSignals::StopPending() const {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
           sigismember(&pending, SIGHUP) == 1;
}

int StopSignals::Take() {
    signalfd_siginfo info{};
    // The descriptor does not block, so with nothing waiting the read fails and 0, which is no
    // signal's number, is returned.
    if (descriptor_ < 0 || read(descriptor_, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return 0;
    return static_cast<int>(info.ssi_signo);
}

int RunLiveSession(const LiveSetup& setup, kit::SdlScreen& screen, LiveSource& source, StopSignals& signals,
                   RawTerminal& terminal) {
    // Declared before the About box and the feed, which refer to it, so it is destroyed after
    // them.
    PluginHost plugin;
    std::string error;
    if (!plugin.Load(setup.pluginPath, setup.settingsDirectory, &error)) {
        return Fail(setup.command, error, kExitUsage);
    }
    BindWindowKeys(screen, plugin.Plugin()->displayName);
    if (!plugin.Start(&error)) return Fail(setup.command, error, kExitFailure);

    StatusLine status;
    if (terminal.Active() && status.Possible()) Greet(setup);
    WakeUp wake;
    AboutBox about(plugin.Plugin());
    KeyDecoder decoder;
    SpectrumFeed feed(
        source, plugin, [&screen](BWindow& window) { return screen.CanBeSeen(&window); },
        [&wake] { wake.Signal(); });
    kit::SetFrameHook([&feed](BWindow& window) { feed.BeforePulse(window); });

    for (bool running = true; running;) {
        // Built anew each turn because the terminal can be given up or taken back in between. poll
        // skips a negative descriptor and leaves its revents 0, so an absent terminal needs no
        // case of its own.
        pollfd watched[3] = {{signals.Descriptor(), POLLIN, 0},
                             {wake.Descriptor(), POLLIN, 0},
                             {terminal.Active() ? STDIN_FILENO : -1, POLLIN, 0}};
        status.Show(source.Status());
        // The timeout only serves the status line; where none can be shown, the loop sleeps until
        // something happens.
        if (poll(watched, 3, status.Possible() ? kStatusMillis : -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (watched[0].revents & POLLIN) running = TakeSignal(signals, terminal, status);
        if (watched[1].revents & POLLIN) running = false;
        if (running && (watched[2].revents & (POLLIN | POLLHUP | POLLERR)))
            running = ReadTerminal(decoder, terminal, source, plugin.Plugin(), about) == Ending::None;
    }
    wake.Clear();

    // The hook refers to feed, a local of this function, so it must be gone before feed is.
    kit::SetFrameHook({});
    status.Erase();
    // Told before the join, which waits until the user dismisses the alert; without it the program
    // would seem to hang.
    if (about.IsOpen()) Tell(setup.command, "close the About box to finish");
    // The About thread is still inside a call to the plug-in, so it must finish before Close.
    about.Join();
    plugin.Close();
    terminal.Restore();
    return kExitDone;
}

}  // namespace host
