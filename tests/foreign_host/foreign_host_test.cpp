// A host written only from the plug-in interface's published layout: its own
// records and its own abstract class, none of the project's headers, no
// handler and no screen set up. It loads the built add-on and checks every
// slot. Like a host on the platform whose names the kit borrows, it defines
// and exports a create_sem of its own, which the add-on must not get.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace foreign {

#pragma pack(push, 1)
struct PluginConstructorStruct {
    int32_t status;
    const char* settingsDirectory;
    int64_t hostPrivate[4];
};
#pragma pack(pop)

struct VisAudioInfoStruct {
    int64_t position;
    int32_t rate;
    int32_t channels;
    const void* pcm;
    const uint8_t* spectrum;
    int64_t hostPrivate[2];
};
static_assert(offsetof(VisAudioInfoStruct, spectrum) == 24);

struct SongInfoStruct {
    char title[64];
};
struct VisGUIInfoStruct {
    int32_t width, height;
};

class VisualizationPlugin {
public:
    virtual ~VisualizationPlugin() {}
    virtual bool Init() = 0;
    virtual void Cleanup() = 0;
    virtual bool About(bool) = 0;
    virtual bool Prefs(bool) = 0;
    virtual uint32_t GetFlags() = 0;
    virtual void SongInfo(const SongInfoStruct*) = 0;
    virtual bool Render(const VisAudioInfoStruct*) = 0;
    virtual bool Draw(VisGUIInfoStruct*) { return false; }

    const char* pluginName;
    const char* displayName;
    void* hostHandler;
    bool hostFlag;
};

using Entry = VisualizationPlugin* (*)(PluginConstructorStruct*);

}  // namespace foreign

// The host's own semaphores, with the platform's name and signature: the
// executable exports it, so it comes first in every lookup of that symbol.
std::atomic<int32_t> hostSemaphoresMade{0};
int32_t create_sem(int32_t count, const char* name) {
    (void)count;
    (void)name;
    return 1000 + ++hostSemaphoresMade;
}

namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ForeignHost, EverySlotBehavesAsTheInterfaceSays) {
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "_Z10create_semiPKc"), reinterpret_cast<void*>(&create_sem))
        << "the host's create_sem is not what the add-on would find";

    void* image = dlopen(PYREWICK_ADDON, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(image, nullptr) << dlerror();
    auto entry = reinterpret_cast<foreign::Entry>(dlsym(image, "NewPlugin"));
    ASSERT_NE(entry, nullptr);

    char pattern[] = "/tmp/foreign-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;

    foreign::PluginConstructorStruct info{};
    info.status = 77;
    info.settingsDirectory = pattern;
    foreign::VisualizationPlugin* plugin = entry(&info);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(info.status, 1);
    EXPECT_STREQ(plugin->pluginName, "Pyrewick");
    EXPECT_STREQ(plugin->displayName, "Pyre Wick");
    EXPECT_EQ(plugin->hostHandler, nullptr);
    EXPECT_FALSE(plugin->hostFlag);
    EXPECT_EQ(plugin->GetFlags(), 1u);
    EXPECT_TRUE(plugin->About(true));
    EXPECT_TRUE(plugin->Prefs(true));
    foreign::SongInfoStruct song{};
    plugin->SongInfo(&song);
    foreign::VisGUIInfoStruct gui{};
    EXPECT_FALSE(plugin->Draw(&gui));

    uint8_t levels[80];
    std::memset(levels, 200, sizeof levels);
    foreign::VisAudioInfoStruct audio{};
    audio.spectrum = levels;
    EXPECT_FALSE(plugin->Render(&audio)) << "Render before Init";
    ASSERT_TRUE(plugin->Init());
    // No screen was set up: the window pulses itself on the real clock.
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(plugin->Render(&audio));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    plugin->Cleanup();
    EXPECT_FALSE(plugin->Render(&audio));
    delete plugin;
    EXPECT_EQ(hostSemaphoresMade, 0) << "the add-on made its semaphore with the host's create_sem";

    const std::vector<uint8_t> saved = ReadAll(dir / "vis_Pyrewick Preferences");
    ASSERT_EQ(saved.size(), 181u);
    EXPECT_EQ(saved[0], 'A');
    float x, y;
    std::memcpy(&x, &saved[1], 4);
    std::memcpy(&y, &saved[5], 4);
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(y, 50.0f);
    std::filesystem::remove_all(dir);
}

}  // namespace
