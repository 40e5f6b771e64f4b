// What the element's tests share: GStreamer set up on the element in the
// build tree with a registry of its own, audio files written by the real
// library, frames pulled from real pipelines, and `pyrewick render`'s window
// dump to compare them with.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace test {

inline constexpr int kWindowWidth = 276;
inline constexpr int kWindowHeight = 116;
inline constexpr size_t kWindowBytes = size_t{kWindowWidth} * kWindowHeight * 4;
inline constexpr GstClockTime kPulseNanos = 16'777'000;

// The environment that makes GStreamer programs find the element:
// GST_PLUGIN_PATH at the build tree, a registry in `scratch`.
std::vector<std::string> GstEnvironment(const TempDir& scratch);

// Sets that environment in this process and initialises GStreamer.
void InitGstreamer(const TempDir& scratch);

// Writes `seconds` of the demo song as a 16-bit stereo 44.1 kHz file,
// WAV or FLAC (libsndfile's SF_FORMAT_* container).
void WriteSong(const std::string& path, double seconds, int container);

// One frame pulled from a pipeline.
struct Frame {
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;  // rows without padding, 4 bytes a pixel
};

// Builds `description` (its sink an appsink named "out"), plays it to the
// end and returns every frame; fails the test on an error.
std::vector<Frame> PullFrames(const std::string& description);

// `pyrewick render AUDIO --dump-window` with `arguments`: every window
// picture, in order.
std::vector<std::vector<uint8_t>> RenderWindow(const std::string& audio,
                                               const std::vector<std::string>& arguments,
                                               const TempDir& scratch);

}  // namespace test
