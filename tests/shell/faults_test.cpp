// The whole plug-in, loaded as a host loads it (NewPlugin, Init, frames,
// Cleanup), when its surroundings let it down: a settings file that is
// missing, unusable, damaged or out of range, and a system that refuses it a
// semaphore, a bitmap, the view or the window (forced with kit::FailNext).
// It never crashes or hangs, shows the alert it should, carries on in the
// reduced state it should, and writes nothing but its settings file.
#include "kit/support/Faults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "addon_api/VisualizationPlugin.h"
#include "host/addon/PluginHost.h"
#include "kit/interface/Alert.h"
#include "kit/interface/InterfaceDefs.h"
#include "kit/interface/Window.h"
#include "settings/ModeSettings.h"
#include "tests/support/AddOn.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestScreen.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsName = "vis_Pyrewick Preferences";
constexpr size_t kImageSize = 181;
constexpr int kPulses = 24;
// Every sixth pulse the window is also disturbed, and redraws once.
constexpr int kDisturbances = kPulses / 6;

// The plug-in of one test: the built add-on on settings in `settingsDirectory`
// (below the test's own temporary directory), with every frame it draws
// counted.
class HostedPlugin : public ::testing::Test {
protected:
    HostedPlugin() {
        test::Screen().ClearAlerts();
        test::Screen().SetBitmapObserver([this](BWindow*, const BBitmap*) { ++frames; });
    }
    ~HostedPlugin() override {
        test::Screen().SetBitmapObserver(nullptr);
        kit::ClearFaults();
    }

    fs::path SettingsDirectory() const { return root.Path() / "settings"; }
    fs::path SettingsFile() const { return SettingsDirectory() / kSettingsName; }

    VisualizationPlugin* Load() {
        std::string error;
        EXPECT_TRUE(host.Load(test::kAddOnPath, SettingsDirectory().string(), &error)) << error;
        return host.Plugin();
    }

    BWindow* Window() { return test::Screen().FindWindow("Pyre Wick"); }

    // Pulses with full and sloping spectra, each handed over by Render; its
    // results must all be `rendering`. Now and then the window is also
    // exposed, flipped, switched to the plain effects and moved off its
    // workspace and back, so that every handler meets the plug-in's state.
    void RunFrames(VisualizationPlugin* plugin, bool rendering) {
        uint8 levels[72];
        VisAudioInfoStruct audio{};
        audio.spectrum = levels;
        for (int pulse = 0; pulse < kPulses; ++pulse) {
            for (int band = 0; band < 72; ++band)
                levels[band] = pulse % 2 ? 255 : static_cast<uint8>(band * 3);
            EXPECT_EQ(plugin->Render(&audio), rendering) << "pulse " << pulse;
            test::Screen().StepPulse(16777);
            if (BWindow* window = Window(); window && pulse % 6 == 5) Disturb(window);
        }
    }

    test::TempDir root;
    host::PluginHost host;
    std::atomic<int> frames{0};

private:
    static void Disturb(BWindow* window) {
        kit::HeadlessScreen::Expose(window);
        kit::HeadlessScreen::KeyPress(window, "u", B_COMMAND_KEY);
        kit::HeadlessScreen::KeyPress(window, "m", B_COMMAND_KEY);
        test::Screen().SwitchWorkspace(1);
        test::Screen().SwitchWorkspace(0);
        kit::HeadlessScreen::WaitUntilIdle(window);
    }
};

// What stands where the settings file should be, and what the plug-in must
// make of it.
struct FileCase {
    const char* name;
    // A fixture installed as the settings file, with its currentMode (bytes
    // 17 to 20) replaced when `mode` is set; or, when null, whatever `make`
    // puts in place of the file (given the file's path and the test's root).
    const char* fixture;
    std::optional<int32> mode;
    std::function<void(const fs::path& settingsFile, const fs::path& root)> make;
    // The file is loaded and saved: the window opens at the file's position
    // and the file holds the saved image afterwards. Otherwise the defaults
    // stand (the window opens at 50, 50) and nothing at all is written.
    bool usable;
};

void PrintTo(const FileCase& c, std::ostream* out) {
    *out << '"' << c.name << "\": ";
    if (c.fixture) {
        *out << c.fixture;
        if (c.mode) *out << " with mode " << *c.mode;
    } else {
        *out << "made by the test";
    }
    *out << (c.usable ? ", loaded and saved" : ", defaults, nothing written");
}

void Install(const fs::path& file, const test::Bytes& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Make(const FileCase& c, const fs::path& file, const fs::path& root) {
    if (!c.fixture) {
        c.make(file, root);
        return;
    }
    test::Bytes bytes = test::ReadFixture(c.fixture);
    if (c.mode) std::memcpy(bytes.data() + 17, &*c.mode, sizeof(int32));
    Install(file, bytes);
}

void InstallSettingsElsewhere(const fs::path& file, const fs::path& root) {
    Install(root / "elsewhere" / kSettingsName, test::ReadFixture("settings-mode-7.bin"));
    fs::create_directories(file.parent_path());
    fs::create_symlink(root / "elsewhere" / kSettingsName, file);
}

const FileCase kFileCases[] = {
    {"missing directory", nullptr, {}, [](const fs::path&, const fs::path&) {}, false},
    {"read-only file",
     nullptr,
     {},
     [](const fs::path& file, const fs::path&) {
         Install(file, test::ReadFixture("settings-mode-7.bin"));
         fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
     },
     false},
    {"directory in its place",
     nullptr,
     {},
     [](const fs::path& file, const fs::path&) {
         Install(file / "inside", test::ReadFixture("settings-mode-7.bin"));
     },
     false},
    {"link to a settings file", nullptr, {}, InstallSettingsElsewhere, false},
    {"dangling link",
     nullptr,
     {},
     [](const fs::path& file, const fs::path& root) {
         fs::create_directories(file.parent_path());
         fs::create_symlink(root / "nowhere", file);
     },
     false},
    {"empty file", nullptr, {}, [](const fs::path& file, const fs::path&) { Install(file, {}); }, true},
    {"short file", "settings-short-61.bin", {}, nullptr, true},
    {"cut inside a field", "settings-short-34.bin", {}, nullptr, true},
    {"long file", "settings-long-190.bin", {}, nullptr, true},
    {"foreign first byte", "settings-marker-B.bin", {}, nullptr, true},
    {"every value out of range", "settings-out-of-range.bin", {}, nullptr, true},
    // Each display mode drawing from its damaged record.
    {"out of range, rings", "settings-out-of-range.bin", kRingsMode, nullptr, true},
    {"out of range, bars", "settings-out-of-range.bin", kBarsMode, nullptr, true},
    {"out of range, flames", "settings-out-of-range.bin", kFlamesMode, nullptr, true},
    {"out of range, wave", "settings-out-of-range.bin", kWaveMode, nullptr, true},
};

class SettingsFileTrouble : public HostedPlugin, public ::testing::WithParamInterface<FileCase> {};

// What Save leaves in a file it loaded (`original` starts with 'A'): the
// bytes it read, then the defaults the file lacked. In a file it did not
// load: a complete image over the start, the file's own bytes after it.
void ExpectSavedImage(const test::Bytes& original, const test::Bytes& saved) {
    ASSERT_EQ(saved.size(), std::max(original.size(), kImageSize));
    EXPECT_EQ(saved[0], 'A');
    const bool loaded = !original.empty() && original[0] == 'A';
    const size_t kept = loaded ? std::min(original.size(), kImageSize) : 0;
    EXPECT_EQ(test::Bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(kept)),
              test::Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(kept)))
        << "values read from the file must be written back as read";
    if (original.size() > kImageSize) {
        EXPECT_EQ(test::Bytes(saved.begin() + kImageSize, saved.end()),
                  test::Bytes(original.begin() + kImageSize, original.end()));
    }
}

// The window's position as the file gives it: bytes 1 to 8, when loaded.
BPoint PositionFrom(const test::Bytes& file) {
    if (file.size() < 9 || file[0] != 'A') return BPoint(50, 50);
    BPoint position;
    std::memcpy(&position.x, file.data() + 1, 4);
    std::memcpy(&position.y, file.data() + 5, 4);
    return position;
}

// Where the window opens for a loaded position: within the range a screen
// coordinate takes, a non-number at the default place.
BPoint OpeningPlace(BPoint loaded) {
    const auto within = [](float value) {
        return std::isfinite(value) ? std::clamp(value, -32768.0f, 32767.0f) : 50.0f;
    };
    return BPoint(within(loaded.x), within(loaded.y));
}

bool SamePosition(BPoint a, BPoint b) {
    return std::memcmp(&a.x, &b.x, 4) == 0 && std::memcmp(&a.y, &b.y, 4) == 0;
}

TEST_P(SettingsFileTrouble, RunsOnWhatItCanReadAndWritesOnlyItsFile) {
    const FileCase& c = GetParam();
    if (std::string(c.name) == "read-only file" && test::PermissionsIgnored())
        GTEST_SKIP() << "file permissions do not apply to root";
    Make(c, SettingsFile(), root.Path());
    const bool present = fs::is_regular_file(fs::symlink_status(SettingsFile()));
    const test::Bytes original = present ? test::ReadFile(SettingsFile()) : test::Bytes{};
    auto before = test::DirectoryTree(root.Path());

    VisualizationPlugin* plugin = Load();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->Init());
    BWindow* window = Window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->Lock());
    const BPoint opened = window->Frame().LeftTop();
    window->Unlock();
    const BPoint expected = c.usable ? OpeningPlace(PositionFrom(original)) : BPoint(50, 50);
    EXPECT_TRUE(SamePosition(opened, expected)) << "opened at (" << opened.x << ", " << opened.y << "), not ("
                                                << expected.x << ", " << expected.y << ")";
    RunFrames(plugin, true);
    EXPECT_EQ(frames, kPulses + kDisturbances)
        << "every pulse and redraw composes a frame, whatever the settings";
    host.Close();
    EXPECT_TRUE(test::Screen().Alerts().empty()) << "the settings file never causes an alert";

    auto after = test::DirectoryTree(root.Path());
    if (c.usable) {
        ExpectSavedImage(original, test::ReadFile(SettingsFile()));
        const std::string name = fs::relative(SettingsFile(), root.Path()).string();
        before.erase(name);
        after.erase(name);
    }
    EXPECT_EQ(after, before) << "something besides the settings file was written";
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsFileTrouble, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& entry) {
                             std::string name;
                             for (const char* p = entry.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// A resource the system refuses, the alert that must follow, and whether
// the window (and with it Render) is there afterwards.
struct FaultCase {
    const char* name;
    kit::Fault fault;
    status_t code;
    const char* title;
    const char* text;
    alert_type type;
    bool window;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name << ": alert \"" << c.title << "\" \"" << c.text << "\", "
         << (c.window ? "window kept" : "no window");
}

const FaultCase kFaultCases[] = {
    {"SemaphoreNoMemory", kit::Fault::CreateSemaphore, B_NO_MEMORY, "ERR", "Fatal memory allocation error",
     B_STOP_ALERT, true},
    {"SemaphoreNoMoreSems", kit::Fault::CreateSemaphore, B_NO_MORE_SEMS, "ERR",
     "Fatal error, no more semaphores avaiable", B_STOP_ALERT, true},
    {"SemaphoreBadValue", kit::Fault::CreateSemaphore, B_BAD_VALUE, "ERR", "Bad semaphore, bad!",
     B_STOP_ALERT, true},
    {"SemaphoreOtherError", kit::Fault::CreateSemaphore, B_ERROR, "ERR", "The semaphore has gone pear shaped",
     B_STOP_ALERT, true},
    {"Bitmap", kit::Fault::AllocateBitmap, B_NO_MEMORY, "ERR",
     "Unable to allocate enough memory for Pyre Wick bitmaps", B_INFO_ALERT, true},
    {"View", kit::Fault::CreateView, B_NO_MEMORY, "",
     "Pyre Wick was unable to allocate the memory it needed, and will not be able to continue.", B_INFO_ALERT,
     true},
    {"Window", kit::Fault::CreateWindow, B_NO_MEMORY, "ERROR",
     "The Pyre Wick plugin was unable to allocate the memory it needed, and will not be able to continue.",
     B_STOP_ALERT, false},
};

class ResourceFault : public HostedPlugin, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ResourceFault, ShowsItsAlertAndCarriesOnDrawingNothing) {
    const FaultCase& c = GetParam();
    fs::create_directories(SettingsDirectory());
    VisualizationPlugin* plugin = Load();
    ASSERT_NE(plugin, nullptr);
    kit::FailNext(c.fault, 1, c.code);
    EXPECT_EQ(plugin->Init(), c.window);

    const auto alerts = test::Screen().Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, c.title);
    EXPECT_EQ(alerts[0].text, c.text);
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(alerts[0].type, c.type);
    EXPECT_EQ(Window() != nullptr, c.window);

    RunFrames(plugin, c.window);
    EXPECT_EQ(frames, 0) << "a view in its reduced state composes nothing";
    plugin->Cleanup();
    EXPECT_FALSE(plugin->Render(nullptr));
    EXPECT_EQ(Window(), nullptr);
    // Cleanup saves only when there was a window to clean up.
    EXPECT_EQ(fs::file_size(SettingsFile()), c.window ? kImageSize : 0u);
    host.Close();
    EXPECT_EQ(test::Screen().Alerts().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResourceFault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& entry) { return entry.param.name; });

}  // namespace
