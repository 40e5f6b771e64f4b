/*
 * Produces two sets of pictures from the same audio, one pulled from a GStreamer pipeline and one
 * cut from the raw dump of a program run, in forms that can be compared byte for byte.
 * InitGstreamer has to come before PullFrames, since the environment must be in place when
 * GStreamer starts. WriteSong supplies the input for both. Frames are copied out of GStreamer's
 * buffers, so the results outlive the pipeline, and failures are recorded in the running test
 * while the functions return whatever they have.
 */
#include "tests/gst/GstFixture.h"

#include <sndfile.h>

#include <cstdlib>

#include "host/audio/DemoSong.h"
#include "tests/host/ProgramRun.h"
#include "tests/support/AudioWriter.h"

namespace test {

std::vector<std::string> GstEnvironment(const TempDir& scratch) {
    // The registry in the scratch directory keeps the user's own plug-in cache out of the tests.
    return {"GST_PLUGIN_PATH=" PYREWICK_BINARY_DIR "/gst", "GST_REGISTRY=" + scratch.PathOf("registry.bin")};
}

void InitGstreamer(const TempDir& scratch) {
    std::vector<std::string> environment = GstEnvironment(scratch);
    // The registry is scanned here, not by GStreamer's helper program,
    // which could not load an element built with the sanitizers.
    environment.push_back("GST_REGISTRY_FORK=no");
    for (const std::string& setting : environment) {
        // The split is at the first equals sign, so a value may contain more of them.
        const size_t equals = setting.find('=');
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    // GStreamer initialises once in a process. Later calls change nothing, and the registry named
    // by the first one stays in use.
    gst_init(nullptr, nullptr);
}

void WriteSong(const std::string& path, double seconds, int container) {
    const host::AudioClip clip = host::MakeDemoSong(static_cast<int64_t>(seconds * 1e6));
    std::string error;
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_TRUE(test::WriteAudioFile(path, clip, container | SF_FORMAT_PCM_16, -1, &error)) << error;
}

namespace {

// The sample still belongs to the caller. If its caps are not raw video or the buffer cannot be
// mapped, the frame comes back without bytes.
Frame FrameOf(GstSample* sample) {
    Frame frame;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) return frame;
    frame.pts = GST_BUFFER_PTS(buffer);
    frame.width = GST_VIDEO_INFO_WIDTH(&info);
    frame.height = GST_VIDEO_INFO_HEIGHT(&info);
    GstVideoFrame video;
    if (!gst_video_frame_map(&video, &info, buffer, GST_MAP_READ)) return frame;
    const auto* data = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&video, 0));
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&video, 0);
    // Rows are copied one by one because the stride may be larger than four bytes a pixel.
    for (int y = 0; y < frame.height; ++y)
        frame.bytes.insert(frame.bytes.end(), data + y * stride, data + y * stride + frame.width * 4);
    gst_video_frame_unmap(&video);
    return frame;
}

}  // namespace

std::vector<Frame> PullFrames(const std::string& description) {
    std::vector<Frame> frames;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (!pipeline) {
        ADD_FAILURE() << description << ": " << (error ? error->message : "no pipeline");
        g_clear_error(&error);
        return frames;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    // Without clock synchronisation the frames arrive as fast as they are made.
    g_object_set(sink, "sync", FALSE, nullptr);
    EXPECT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE) << description;
    // Null at the end, or when an error stopped the stream.
    constexpr GstClockTime kPatience = 20 * GST_SECOND;
    // The wait also ends after 20 seconds without a frame; the limit applies to each frame, not to
    // the whole stream.
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), kPatience)) {
        frames.push_back(FrameOf(sample));
        gst_sample_unref(sample);
    }
    GstBus* bus = gst_element_get_bus(pipeline);
    // Nothing reads the bus during the loop, so an error that stopped the stream is still queued
    // here.
    if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError* failure = nullptr;
        gst_message_parse_error(message, &failure, nullptr);
        ADD_FAILURE() << description << ": " << failure->message;
        g_clear_error(&failure);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    // A pipeline must be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return frames;
}

std::vector<std::vector<uint8_t>> RenderWindow(const std::string& audio,
                                               const std::vector<std::string>& arguments,
                                               const TempDir& scratch) {
    const std::string dump = scratch.PathOf("window.raw");
    std::vector<std::string> argv = {
        PYREWICK_BINARY_DIR "/pyrewick", "render", audio, "--quiet", "-y", "--dump-window", dump};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const ProgramResult run = RunProgram(argv);
    EXPECT_EQ(run.status, 0) << run.err;
    const Bytes bytes = ReadFile(dump);
    std::vector<std::vector<uint8_t>> pictures;
    // One picture is 276 * 116 * 4 = 128,064 bytes; a shorter piece at the end is dropped.
    for (size_t at = 0; at + kWindowBytes <= bytes.size(); at += kWindowBytes)
        pictures.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + kWindowBytes));
    return pictures;
}

}  // namespace test
