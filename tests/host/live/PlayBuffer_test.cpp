// The play buffer against a clip whose every sample tells its frame: what
// it hands the output and the analysis is the clip's own sound at the
// frames asked for, across the ring's wrap, seeks and the end.
#include "host/live/PlayBuffer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 8000;
constexpr int kChannels = 3;

// Frame f holds f, -f and 2f (scaled) in its three channels: its mono mix
// is 2f / 3, and the output takes the first two.
host::AudioClip Numbered(int64_t frames) {
    host::AudioClip clip{"numbered", kRate, kChannels, {}};
    for (int64_t frame = 0; frame < frames; ++frame) {
        const float value = static_cast<float>(frame) / 1024.0f;
        clip.samples.insert(clip.samples.end(), {value, -value, 2 * value});
    }
    return clip;
}

// Takes `frames` frames from `from` as the output does, polling until the
// decoder has them, in pieces of an output buffer.
std::vector<float> TakeAll(host::PlayBuffer& buffer, int64_t from, int64_t frames) {
    std::vector<float> taken(static_cast<size_t>(frames * buffer.OutputChannels()));
    int64_t done = 0;
    for (int tries = 0; done < frames && tries < 2000; ++tries) {
        const int64_t got = buffer.Take(from + done, taken.data() + done * buffer.OutputChannels(),
                                        std::min<int64_t>(512, frames - done));
        done += got;
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    taken.resize(static_cast<size_t>(done * buffer.OutputChannels()));
    return taken;
}

::testing::AssertionResult HoldsFrames(const std::vector<float>& taken, int64_t first, int64_t frames) {
    if (taken.size() != static_cast<size_t>(frames * 2))
        return ::testing::AssertionFailure() << "took " << taken.size() / 2 << " of " << frames << " frames";
    for (int64_t i = 0; i < frames; ++i) {
        const float value = static_cast<float>(first + i) / 1024.0f;
        if (taken[static_cast<size_t>(2 * i)] != value || taken[static_cast<size_t>(2 * i + 1)] != -value)
            return ::testing::AssertionFailure() << "frame " << first + i << " is wrong";
    }
    return ::testing::AssertionSuccess();
}

TEST(PlayBuffer, HandsOutTheSoundAtEachFrameAcrossTheRingSeeksAndTheEnd) {
    // Five seconds: the ring of two wraps twice.
    const host::AudioClip clip = Numbered(5 * kRate);
    host::PlayBuffer buffer(std::make_unique<host::ClipStream>(clip));
    std::string error;
    ASSERT_TRUE(buffer.Start(&error)) << error;
    EXPECT_EQ(buffer.OutputChannels(), 2);
    EXPECT_EQ(buffer.Length(), 5 * kRate);

    // The analysis window around what is heard: the mono mix, and silence
    // for what is not held (before the start, or gone from the ring).
    EXPECT_TRUE(HoldsFrames(TakeAll(buffer, 0, 100), 0, 100));
    std::vector<float> window(8);
    buffer.Mono(-4, window);
    EXPECT_EQ(window[0], 0.0f);
    EXPECT_FLOAT_EQ(window[5], 2.0f / 3.0f / 1024.0f);
    EXPECT_TRUE(HoldsFrames(TakeAll(buffer, 100, 3 * kRate - 100), 100, 3 * kRate - 100));
    buffer.Mono(3 * kRate - 4, window);
    EXPECT_FLOAT_EQ(window[0], 2.0f * static_cast<float>(3 * kRate - 4) / 3.0f / 1024.0f);
    buffer.Mono(0, window);
    EXPECT_EQ(window[5], 0.0f) << "three seconds on, the first are gone";

    // Back to the first second: what it held of later frames goes.
    buffer.Seek(kRate);
    buffer.Mono(3 * kRate - 4, window);
    EXPECT_EQ(window[0], 0.0f) << "frames from before the seek are dropped";
    EXPECT_TRUE(HoldsFrames(TakeAll(buffer, kRate, kRate / 2), kRate, kRate / 2));
    // Forward to the end.
    buffer.Seek(4 * kRate + 100);
    const std::vector<float> last = TakeAll(buffer, 4 * kRate + 100, 2 * kRate);
    EXPECT_TRUE(HoldsFrames(last, 4 * kRate + 100, kRate - 100));
    EXPECT_EQ(buffer.EndFrame(), 5 * kRate);
    EXPECT_TRUE(buffer.Error().empty());
    // A seek past a known end stays there.
    buffer.Seek(9 * kRate);
    float spare[2];
    EXPECT_EQ(buffer.Take(5 * kRate, spare, 1), 0);
    EXPECT_EQ(buffer.EndFrame(), 5 * kRate);
}

}  // namespace
