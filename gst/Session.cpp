/*
 * Runs the add-on for one owner at a time. Start takes a process-wide claim, then prepares the
 * settings, loads and starts the add-on and finds its window, in an order where each step relies
 * on the one before. A failure on the way destroys the half-built session, which gives the claim
 * back. From then on Pulse feeds levels and moves the clock, and ReadPicture fetches what the
 * window shows.
 */
#include "gst/Session.h"

#include <chrono>
#include <mutex>

#include "host/addon/SettingsDirectory.h"
#include "kit/headless/HeadlessScreen.h"
#include "kit/interface/Window.h"

namespace gstpyrewick {

namespace {

constexpr const char* kWindowTitle = "Pyre Wick";

std::mutex gClaimLock;
bool gClaimed = false;
// Installed by the first session, kept for the process's life.
kit::HeadlessScreen* gScreen = nullptr;

int64_t RealClock() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// Takes the claim and sets the screen's clock to `start`; null with *error
// set when the claim is taken or the process has another screen.
kit::HeadlessScreen* ClaimScreen(int64_t start, Session::Refusal* refusal, std::string* error) {
    std::lock_guard<std::mutex> guard(gClaimLock);
    *refusal = Session::Refusal::Busy;
    if (gClaimed) {
        *error = "another pyrewick element is running in this process (one visualiser per process)";
        return nullptr;
    }
    if (!gScreen) {
        gScreen = kit::HeadlessScreen::Install(kit::HeadlessScreen::Clock::Virtual, start);
        if (!gScreen) {
            *error = "this process uses the visualiser's kit on another screen already";
            return nullptr;
        }
    }
    // A later session finds the clock where the one before left it, so it is set on every claim.
    gScreen->SetClock(start);
    gClaimed = true;
    *refusal = Session::Refusal::None;
    return gScreen;
}

}  // namespace

Session::Claim::~Claim() {
    std::lock_guard<std::mutex> guard(gClaimLock);
    gClaimed = false;
}

std::unique_ptr<Session> Session::Start(const SessionSettings& settings, Refusal* refusal,
                                        std::string* warning, std::string* error) {
    kit::HeadlessScreen* screen = ClaimScreen(settings.clockStart.value_or(RealClock()), refusal, error);
    if (!screen) return nullptr;
    // Built only once the claim is held: the destructor of its Claim member clears gClaimed, so a
    // Session made for a refused start would free the claim of the one still running. From here on
    // an early return releases the claim by itself.
    std::unique_ptr<Session> session(new Session);
    session->screen_ = screen;
    if (!session->Open(settings, refusal, warning, error)) return nullptr;
    return session;
}

bool Session::Open(const SessionSettings& settings, Refusal* refusal, std::string* warning,
                   std::string* error) {
    std::string directory = settings.settingsDirectory;
    if (directory.empty()) directory = host::SettingsDirectoryPath(error);
    // A named settings file needs no saved ones: it then goes onto the defaults.
    if (directory.empty() && settings.request.file.empty()) {
        *refusal = Refusal::Settings;
        return false;
    }
    // Always a private copy: the add-on saves its file when it is cleaned up.
    if (!settings_.PreparePrivate(directory, settings.request, warning, error)) {
        *refusal = Refusal::Settings;
        return false;
    }
    *refusal = Refusal::AddOn;
    if (!host_.Load(settings.addOnPath, settings_.Directory(), error)) return false;
    if (!host_.Plugin()->Init()) {
        *error = "the add-on failed to start";
        return false;
    }
    window_ = screen_->FindWindow(kWindowTitle);
    if (!window_) {
        *error = "the add-on opened no display window";
        return false;
    }
    kit::HeadlessScreen::WaitUntilIdle(window_);
    *refusal = Refusal::None;
    return true;
}

void Session::Pulse(const host::BandLevels& levels) {
    // The fields not set here stay zero. Render goes before StepPulse so that the pulse has these
    // levels to work from.
    VisAudioInfoStruct audio{};
    audio.spectrum = levels.data();
    host_.Plugin()->Render(&audio);
    screen_->StepPulse(kPulseMicros);
}

void Session::SkipPulses(int64_t count) {
    // Three skipped pulses move the clock by 50,331 us, and Render is not called for them.
    screen_->SetClock(screen_->Now() + count * kPulseMicros);
}

bool Session::ReadPicture(std::vector<uint32_t>* pixels) const {
    int32 width = 0;
    int32 height = 0;
    // Another size counts as failure, since callers draw with the fixed width and height.
    return kit::HeadlessScreen::ReadContent(window_, pixels, &width, &height) && width == kPictureWidth &&
           height == kPictureHeight;
}

}  // namespace gstpyrewick
