// The element `pyrewick` in real GStreamer pipelines: in this process, and
// in GStreamer's own programs.
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "tests/gst/GstFixture.h"
#include "tests/host/ProgramRun.h"
#include "tests/soak/CountingAllocator.h"

namespace {

using test::Frame;

// Kept as text because it goes into both a command line and a pipeline description. The view seeds
// its random tables from the clock, so the element and render can only draw the same pictures if
// both clocks start alike.
constexpr const char* kClockStart = "1000000";

// Gives every test a fresh song and two directories: scratch for the registry, the song and the
// window dump, and settings for the preferences, which thus start out absent.
class Element : public ::testing::Test {
protected:
    void SetUp() override {
        // GStreamer has to be initialised before any test parses a pipeline.
        test::InitGstreamer(scratch);
        song = scratch.PathOf("song.wav");
        test::WriteSong(song, 3.0, SF_FORMAT_WAV);
    }

    // Frames of the song through the element, with `properties` and then
    // `caps` after it.
    std::vector<Frame> Play(const std::string& properties, const std::string& caps = "") {
        // The path is quoted so that the pipeline parser takes it as one value. Empty caps leave
        // out the filter together with its exclamation mark, as an empty link would not parse.
        return test::PullFrames("filesrc location=\"" + song + "\" ! wavparse ! audioconvert ! pyrewick " +
                                properties + " ! " + (caps.empty() ? "" : caps + " ! ") + "appsink name=out");
    }

    std::string SettingsDir() const { return "settings-dir=\"" + settings.Path().string() + "\""; }

    test::TempDir scratch;
    test::TempDir settings;
    std::string song;
};

// The window picture enlarged `zoom` times and centred in a frame of
// `width` x `height`, black around it.
std::vector<uint8_t> Placed(const std::vector<uint8_t>& picture, int zoom, int width, int height) {
    // The border is zero in all four bytes, the fourth channel included.
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4, 0);
    // At zoom 2 the picture is 552 x 232; in a frame of 640 x 300 that leaves 44 columns on the
    // left and 34 rows on top.
    const int left = (width - test::kWindowWidth * zoom) / 2;
    const int top = (height - test::kWindowHeight * zoom) / 2;
    for (int y = 0; y < test::kWindowHeight * zoom; ++y)
        for (int x = 0; x < test::kWindowWidth * zoom; ++x)
            std::copy_n(&picture[(static_cast<size_t>(y / zoom) * test::kWindowWidth + x / zoom) * 4], 4,
                        &frame[(static_cast<size_t>(top + y) * width + left + x) * 4]);
    return frame;
}

TEST_F(Element, FramesAreWhatRenderShowsInTheWindow) {
    const auto pictures =
        test::RenderWindow(song, {"--clock-start", kClockStart, "--settings-dir", settings.Path()}, scratch);
    // Three seconds hold 178.8 pulses of 16.777 ms, so fewer than 171 pictures would mean that
    // render stopped early.
    ASSERT_GT(pictures.size(), 170u);
    struct Case {
        const char* caps;
        int zoom;
        int width;
        int height;
        double pulsesPerFrame;
    };
    // A frame at 30 a second spans 33.33 ms, or 1.987 pulses, so that case skips pictures. The
    // other two give one frame a pulse, the last of them doubled in size and centred.
    const Case cases[] = {
        {"", 1, 276, 116, 1.0},
        {"video/x-raw,framerate=30/1", 1, 276, 116, 1e9 / 30 / test::kPulseNanos},
        {"video/x-raw,width=640,height=300", 2, 640, 300, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps);
        const std::vector<Frame> frames = Play(SettingsDir() + " clock-start=" + kClockStart, c.caps);
        // Up to the end: the last pulses' windows reach past it into silence.
        if (c.pulsesPerFrame == 1.0)
            EXPECT_EQ(frames.size(), pictures.size());
        else
            EXPECT_EQ(frames.size(), static_cast<size_t>(3 * 30));
        for (size_t n = 0; n < frames.size(); ++n) {
            // A frame shows the pulse its timestamp falls in. At 30 a second frame 3 is at about
            // 100 ms, which is 5.96 pulses, so it must show picture 5.
            const size_t pulse = frames[n].pts / test::kPulseNanos;
            // The small addition keeps a product that is whole except for rounding from being cut
            // down to the number below.
            ASSERT_EQ(pulse, static_cast<size_t>(static_cast<double>(n) * c.pulsesPerFrame + 1e-9))
                << "frame " << n << " at " << frames[n].pts << " ns";
            // Checked first, because the pulse is used as an index just below.
            ASSERT_LT(pulse, pictures.size());
            ASSERT_EQ(frames[n].width, c.width);
            ASSERT_EQ(frames[n].height, c.height);
            ASSERT_TRUE(frames[n].bytes == Placed(pictures[pulse], c.zoom, c.width, c.height))
                << "frame " << n << " differs from pulse " << pulse << " of render";
        }
    }
}

TEST_F(Element, ModeAndSettingsFileChooseTheLookAsRenderDoes) {
    // render saves the defaults (flames) on its way out; the same file with
    // bars selected is the look each choice must give.
    test::RenderWindow(song, {"--frames", "1", "--settings-dir", settings.Path()}, scratch);
    test::Bytes bars = test::ReadFile(settings.Path() / "vis_Pyrewick Preferences");
    ASSERT_EQ(bars.size(), 181u);
    // This byte holds the selected look; everything else stays as render saved it, so the two
    // files differ in nothing but the mode.
    bars[17] = 1;
    test::TempDir barsDir;
    barsDir.WriteFile("vis_Pyrewick Preferences", bars);
    // A settings file may also be text. This one names only the mode and leaves the rest to what
    // the settings directory holds.
    const std::string barsText = "# over the saved settings\nmode = bars\n";
    barsDir.WriteFile("bars.txt", test::Bytes(barsText.begin(), barsText.end()));
    const auto pictures =
        test::RenderWindow(song, {"--clock-start", kClockStart, "--settings-dir", barsDir.Path()}, scratch);
    // Three ways to the same look: the property over saved flames, the saved file with bars in it,
    // and the text file over saved flames. In the first and third the directory alone would give
    // flames, so bars can only come from the choice.
    const std::string properties[] = {
        SettingsDir() + " mode=bars",
        "settings=\"" + barsDir.PathOf("vis_Pyrewick Preferences") + "\"",
        SettingsDir() + " settings=\"" + barsDir.PathOf("bars.txt") + "\"",
    };
    for (const std::string& chosen : properties) {
        SCOPED_TRACE(chosen);
        const std::vector<Frame> frames = Play(chosen + " clock-start=" + kClockStart);
        ASSERT_GT(frames.size(), 100u);
        // There is one frame a pulse here, so frame n belongs to picture n; every 25th is enough
        // to tell the looks apart.
        for (size_t n = 0; n < frames.size(); n += 25) ASSERT_TRUE(frames[n].bytes == pictures[n]) << n;
    }
    // The render run above used this directory too, so the comparison also covers what that run
    // left behind.
    EXPECT_EQ(test::ReadFile(barsDir.Path() / "vis_Pyrewick Preferences"), bars) << "read, never written";
}

TEST_F(Element, AfterASeekFramesGoOnFromTheNewPlace) {
    GstElement* pipeline = gst_parse_launch(("filesrc location=\"" + song + "\" ! wavparse ! pyrewick " +
                                             SettingsDir() + " ! appsink name=out sync=false")
                                                .c_str(),
                                            nullptr);
    ASSERT_NE(pipeline, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    // The change to PAUSED finishes on other threads. The seek needs a pipeline that already holds
    // its first frame, so the test waits for that.
    ASSERT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND), GST_STATE_CHANGE_SUCCESS);
    // The flush throws away what was queued from the start of the song, and the accurate flag asks
    // for the exact position instead of a convenient one nearby.
    ASSERT_TRUE(gst_element_seek_simple(
        pipeline, GST_FORMAT_TIME, static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
        2 * GST_SECOND));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    std::vector<GstClockTime> times;
    while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
        times.push_back(GST_BUFFER_PTS(gst_sample_get_buffer(sample)));
        gst_sample_unref(sample);
    }
    // The last second, a frame a pulse, from the place sought.
    ASSERT_GT(times.size(), 50u);
    // One second holds 59.6 pulses, so 51 to 69 frames leave room at both ends. A seek that was
    // ignored would give about 179.
    EXPECT_LT(times.size(), 70u);
    // Two seconds fall inside pulse 119, which begins at 1.996 s, so the first frame may start a
    // little before the place sought.
    EXPECT_GE(times.front(), 2 * GST_SECOND - test::kPulseNanos);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    GstBus* bus = gst_element_get_bus(pipeline);
    EXPECT_EQ(gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR), nullptr);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
}

TEST_F(Element, MemoryInUseStaysTheSameFromFrameToFrame) {
    struct Counts {
        int frames = 0;
        int64_t early = 0;
        int64_t late = 0;
    } counts;
    // With 1024 samples a buffer at 44.1 kHz, 800 buffers last 18.6 s, or about 1107 frames,
    // enough to get past the thousandth.
    GstElement* pipeline = gst_parse_launch(
        ("audiotestsrc num-buffers=800 ! pyrewick " + SettingsDir() + " ! appsink name=out sync=false")
            .c_str(),
        nullptr);
    ASSERT_NE(pipeline, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    GstAppSinkCallbacks callbacks{};
    // On the streaming thread, between two frames.
    callbacks.new_sample = [](GstAppSink* from, gpointer data) {
        auto* seen = static_cast<Counts*>(data);
        // The sample is released before the memory is read, so the current frame is not held by
        // the test itself.
        gst_sample_unref(gst_app_sink_pull_sample(from));
        // The first 100 frames are left for buffers and caches to settle before the first reading.
        if (++seen->frames == 100) seen->early = soak::ProcessCounts().liveBytes;
        if (seen->frames == 1000) seen->late = soak::ProcessCounts().liveBytes;
        return GST_FLOW_OK;
    };
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &counts, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS);
    gst_message_unref(end);
    gst_object_unref(bus);
    // Stopping the pipeline ends the streaming thread, so the counts on this stack frame are no
    // longer written to when they are read below.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    // Without a thousandth frame the late reading would stay 0, and the comparison below would
    // pass without having measured anything.
    ASSERT_GE(counts.frames, 1000);
    // What the window thread frees just after a pulse may still be in use.
    EXPECT_LT(counts.late - counts.early, 1024) << "900 frames kept memory of their own";
}

TEST_F(Element, ASecondElementInTheProcessIsRefusedWhileTheFirstRunsOn) {
    // Atomic because the handoff signal counts on the streaming thread while the test reads here.
    std::atomic<int> firstFrames{0};
    // A live source runs in real time and without end, so the first element is still at work
    // during everything that follows.
    GstElement* first = gst_parse_launch(("audiotestsrc is-live=true ! pyrewick " + SettingsDir() +
                                          " ! fakesink name=out "
                                          "signal-handoffs=true")
                                             .c_str(),
                                         nullptr);
    ASSERT_NE(first, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(first), "out");
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer count) {
                         ++*static_cast<std::atomic<int>*>(count);
                     }),
                     &firstFrames);
    gst_element_set_state(first, GST_STATE_PLAYING);
    // Waits until the first element is really running; otherwise the second could be the one that
    // starts first.
    ASSERT_EQ(gst_element_get_state(first, nullptr, nullptr, 10 * GST_SECOND), GST_STATE_CHANGE_SUCCESS);

    GstElement* second =
        gst_parse_launch(("audiotestsrc ! pyrewick " + SettingsDir() + " ! fakesink").c_str(), nullptr);
    ASSERT_NE(second, nullptr);
    // The refusal comes from the state change itself, so the error is already on the bus and is
    // popped below without a wait.
    EXPECT_EQ(gst_element_set_state(second, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    GstBus* bus = gst_element_get_bus(second);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    ASSERT_NE(message, nullptr);
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    EXPECT_TRUE(g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_BUSY)) << error->message;
    EXPECT_NE(std::string(error->message).find("Another pyrewick element"), std::string::npos)
        << error->message;
    g_clear_error(&error);
    gst_message_unref(message);

    const int before = firstFrames;
    // 300 ms are about 18 pulses; asking for more than 5 leaves room for a slow machine.
    g_usleep(300'000);
    EXPECT_GT(firstFrames - before, 5) << "the first element goes on";
    GstBus* firstBus = gst_element_get_bus(first);
    EXPECT_EQ(gst_bus_pop_filtered(firstBus, GST_MESSAGE_ERROR), nullptr);

    // Once the first stops, the next one starts.
    gst_element_set_state(first, GST_STATE_NULL);
    // The failed element is brought back to NULL so that the next change to PAUSED is a complete
    // new start.
    gst_element_set_state(second, GST_STATE_NULL);
    // Only failure is excluded, since a change to PAUSED normally reports that it is still under
    // way.
    EXPECT_NE(gst_element_set_state(second, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    gst_element_set_state(second, GST_STATE_NULL);

    gst_object_unref(firstBus);
    gst_object_unref(bus);
    gst_object_unref(sink);
    gst_object_unref(second);
    gst_object_unref(first);
}

TEST_F(Element, BadSettingsAndSmallFramesAreRefused) {
    // It has the size of a saved preferences file, 181 bytes, but starts with B where a saved one
    // starts with A, so the size alone must not be enough to accept it.
    settings.WriteFile("foreign", test::Bytes(181, 'B'));
    const std::string broken[] = {
        "settings=\"" + settings.PathOf("missing") + "\"",
        "settings=\"" + settings.PathOf("foreign") + "\"",
    };
    for (const std::string& properties : broken) {
        GstElement* pipeline =
            gst_parse_launch(("audiotestsrc ! pyrewick " + properties + " ! fakesink").c_str(), nullptr);
        ASSERT_NE(pipeline, nullptr);
        EXPECT_EQ(gst_element_set_state(pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE) << properties;
        // Needed after a failed start as well, before the reference is given up.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    // 200 x 100 is below the window's 276 x 116 in both directions. The source stops after five
    // buffers, so if such a frame were accepted, the end of the stream would come quickly and fail
    // the check on the message type.
    GstElement* small = gst_parse_launch(("audiotestsrc num-buffers=5 ! pyrewick " + SettingsDir() +
                                          " ! video/x-raw,width=200,height=100 ! fakesink")
                                             .c_str(),
                                         nullptr);
    ASSERT_NE(small, nullptr);
    gst_element_set_state(small, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(small);
    // Negotiation happens once data flows, on the streaming thread, so this error has to be waited
    // for.
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, 10 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(message), GST_MESSAGE_ERROR)
        << "a frame smaller than the window is not negotiated";
    gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(small, GST_STATE_NULL);
    gst_object_unref(small);
}

}  // namespace
