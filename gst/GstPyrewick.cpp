// The GStreamer element `pyrewick`: the visualiser as a GstAudioVisualizer,
// which fits the audio's rate to the video's, handles QoS and renegotiation.
//
// Each output frame shows the latest pulse at its running time: pulse k runs
// at k x 16,777 us, fed the host analyser's spectrum at that instant, so the
// frames match what `pyrewick render` shows for the same audio and clock
// start. The audio is taken as it arrives, then handed to the base class a
// frame's worth at a time, so that it makes one frame per piece at the
// negotiated rate, each held back until the window of its pulse has come in.
#include <dlfcn.h>
#include <gst/audio/audio.h>
#include <gst/base/gstadapter.h>
#include <gst/gst.h>
#include <gst/pbutils/gstaudiovisualizer.h>
#include <gst/video/video.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gst/PicturePlacement.h"
#include "gst/Session.h"
#include "gst/StreamSpectrum.h"

GST_DEBUG_CATEGORY_STATIC(pyrewick_debug);
#define GST_CAT_DEFAULT pyrewick_debug

namespace {

using gstpyrewick::kPictureHeight;
using gstpyrewick::kPictureWidth;

constexpr gint64 kPulseNanos = kPulseMicros * 1000;
// Pulses run for one frame at most; a longer jump in running time (a
// segment that moved on without a flush) moves the clock instead.
constexpr int64_t kMostPulsesPerFrame = 60;
constexpr gint kSavedMode = -1;
constexpr gint64 kRealClock = -1;
constexpr gint64 kMostClockStart = G_MAXINT64 / 2;

// The state of one run, from READY to PAUSED until back to READY; only the
// streaming thread touches it between.
struct Run {
    std::unique_ptr<gstpyrewick::Session> session;
    std::unique_ptr<gstpyrewick::StreamSpectrum> spectrum;
    GstAudioFormat format = GST_AUDIO_FORMAT_UNKNOWN;
    int rate = 0;
    int channels = 0;
    int bytesPerFrame = 0;
    GstSegment segment{};
    // Set by a flush (any thread), taken by the next buffer: the stream
    // starts over at running time 0.
    std::atomic<bool> restart{true};
    bool anchored = false;
    int64_t nextPulse = 0;  // since the last restart
    // Audio not yet handed to the base class, and the output frames it has
    // been handed audio for since its own buffer was last empty.
    GstAdapter* pending = gst_adapter_new();
    int64_t handed = 0;
    int64_t received = 0;  // audio frames taken since then
    int fpsN = 0;
    int fpsD = 1;
    int heldFrames = 0;  // audio frames the base class holds for a picture
    gstpyrewick::PicturePlacement placement;
    std::vector<uint32_t> picture =
        std::vector<uint32_t>(static_cast<size_t>(kPictureWidth) * kPictureHeight);

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() { g_object_unref(pending); }
};

// The base class's own chain function, which this element's wraps.
GstPadChainFunction gBaseChain = nullptr;

}  // namespace

struct GstPyrewick {
    GstAudioVisualizer parent;
    // Properties, under the object lock.
    gchar* settingsDir;
    gchar* settings;
    gint mode;
    gint64 clockStart;
    Run* run;
};

struct GstPyrewickClass {
    GstAudioVisualizerClass parent_class;
};

G_DEFINE_TYPE(GstPyrewick, gst_pyrewick, GST_TYPE_AUDIO_VISUALIZER)

namespace {

enum Property { PROP_0, PROP_SETTINGS_DIR, PROP_SETTINGS, PROP_MODE, PROP_CLOCK_START };

GstPyrewick* Self(gpointer object) {
    return reinterpret_cast<GstPyrewick*>(object);
}

GType ModeType() {
    static GType type = 0;
    static const GEnumValue kModes[] = {
        {0, "Rings", "rings"},
        {1, "Bars", "bars"},
        {2, "Flames", "flames"},
        {3, "Wave", "wave"},
        {kSavedMode, "The display mode saved in the settings", "saved"},
        {0, nullptr, nullptr},
    };
    if (g_once_init_enter(&type)) g_once_init_leave(&type, g_enum_register_static("GstPyrewickMode", kModes));
    return type;
}

// Where the add-on is: beside this library's folder in the build tree,
// in the program's library folder once installed.
std::string AddOnPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModeType), &info) == 0 || !info.dli_fname) return "vis_Pyrewick.so";
    const std::filesystem::path here = std::filesystem::path(info.dli_fname).parent_path();
    for (const char* relative : {"..", PYREWICK_GST_INSTALLED_ADDON_DIR}) {
        const std::filesystem::path candidate = here / relative / "vis_Pyrewick.so";
        std::error_code ignored;
        if (std::filesystem::exists(candidate, ignored)) return candidate.lexically_normal().string();
    }
    return (here / "vis_Pyrewick.so").string();
}

gstpyrewick::SessionSettings ReadProperties(GstPyrewick* self) {
    gstpyrewick::SessionSettings settings;
    GST_OBJECT_LOCK(self);
    if (self->settingsDir) settings.settingsDirectory = self->settingsDir;
    if (self->settings) settings.settingsFile = self->settings;
    if (self->mode != kSavedMode) settings.mode = self->mode;
    if (self->clockStart != kRealClock) settings.clockStart = self->clockStart;
    GST_OBJECT_UNLOCK(self);
    settings.addOnPath = AddOnPath();
    return settings;
}

bool StartRun(GstPyrewick* self) {
    gstpyrewick::Session::Refusal refusal = gstpyrewick::Session::Refusal::None;
    std::string error;
    auto run = std::make_unique<Run>();
    gst_segment_init(&run->segment, GST_FORMAT_TIME);
    run->session = gstpyrewick::Session::Start(ReadProperties(self), &refusal, &error);
    if (!run->session) {
        switch (refusal) {
            case gstpyrewick::Session::Refusal::Busy:
                GST_ELEMENT_ERROR(self, RESOURCE, BUSY,
                                  ("Another pyrewick element is running in this process."),
                                  ("%s", error.c_str()));
                break;
            case gstpyrewick::Session::Refusal::Settings:
                GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, ("Cannot read the visualiser's settings."),
                                  ("%s", error.c_str()));
                break;
            default:
                GST_ELEMENT_ERROR(self, LIBRARY, INIT, ("Cannot start the visualiser."),
                                  ("%s", error.c_str()));
                break;
        }
        return false;
    }
    GST_DEBUG_OBJECT(self, "visualiser started");
    self->run = run.release();
    return true;
}

void StopRun(GstPyrewick* self) {
    delete self->run;
    self->run = nullptr;
}

// The stream frame at running time `time`.
int64_t FrameAt(const Run& run, GstClockTime time) {
    return static_cast<int64_t>(
        gst_util_uint64_scale_round(time, static_cast<guint64>(run.rate), GST_SECOND));
}

// Takes the audio of a buffer into the spectrum, starting it over where the
// stream starts or jumps.
void TakeAudio(GstPyrewick* self, Run& run, GstBuffer* buffer) {
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstClockTime time = GST_CLOCK_TIME_IS_VALID(pts)
                                  ? gst_segment_to_running_time(&run.segment, GST_FORMAT_TIME, pts)
                                  : GST_CLOCK_TIME_NONE;
    const bool jumped = GST_BUFFER_IS_DISCONT(buffer) && GST_CLOCK_TIME_IS_VALID(time) &&
                        FrameAt(run, time) != run.spectrum->EndFrame();
    if (!run.anchored || jumped) {
        const int64_t frame = GST_CLOCK_TIME_IS_VALID(time) ? FrameAt(run, time) : run.spectrum->EndFrame();
        GST_DEBUG_OBJECT(self, "audio starts at frame %" G_GINT64_FORMAT, frame);
        run.spectrum->Restart(frame);
        run.anchored = true;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    if (run.format == GST_AUDIO_FORMAT_S16)
        run.spectrum->Append({reinterpret_cast<const int16_t*>(map.data), map.size / sizeof(int16_t)});
    else
        run.spectrum->Append({reinterpret_cast<const float*>(map.data), map.size / sizeof(float)});
    gst_buffer_unmap(buffer, &map);
}

// The audio frame at which output frame `picture` starts: its time rounded
// up, so that at the native rate output frame k shows pulse k.
int64_t PictureStart(const Run& run, int64_t picture) {
    return static_cast<int64_t>(gst_util_uint64_scale_ceil(
        static_cast<guint64>(picture), static_cast<guint64>(run.rate) * static_cast<guint64>(run.fpsD),
        static_cast<guint64>(run.fpsN)));
}

// The next piece of audio for the base class, or null until enough came.
// The first piece after its buffer was emptied fills it and brings the first
// frame; each later one brings one frame more, at its own time.
GstBuffer* NextPiece(Run& run) {
    const int64_t step = PictureStart(run, run.handed + 1) - PictureStart(run, run.handed);
    const int64_t frames = run.handed == 0 ? run.heldFrames + step : step;
    const gsize bytes = static_cast<gsize>(frames * run.bytesPerFrame);
    if (frames <= 0 || gst_adapter_available(run.pending) < bytes) return nullptr;
    guint64 distance = 0;
    GstClockTime pts = gst_adapter_prev_pts(run.pending, &distance);
    if (GST_CLOCK_TIME_IS_VALID(pts))
        pts += gst_util_uint64_scale_int(distance, GST_SECOND, run.rate * run.bytesPerFrame);
    GstBuffer* piece = gst_adapter_take_buffer_fast(run.pending, bytes);
    GST_BUFFER_PTS(piece) = pts;
    GST_BUFFER_DURATION(piece) =
        gst_util_uint64_scale_int(static_cast<guint64>(frames), GST_SECOND, run.rate);
    // The base class starts over on a discontinuity, so only a first piece
    // may carry one.
    if (run.handed == 0)
        GST_BUFFER_FLAG_SET(piece, GST_BUFFER_FLAG_DISCONT);
    else
        GST_BUFFER_FLAG_UNSET(piece, GST_BUFFER_FLAG_DISCONT);
    ++run.handed;
    return piece;
}

GstFlowReturn Chain(GstPad* pad, GstObject* parent, GstBuffer* buffer) {
    GstPyrewick* self = Self(parent);
    Run* run = self->run;
    if (!run || !run->spectrum) return gBaseChain(pad, parent, buffer);
    const bool restart = run->restart.exchange(false);
    if (restart) {
        run->anchored = false;
        run->nextPulse = 0;
    }
    if (restart || GST_BUFFER_IS_DISCONT(buffer)) {
        gst_adapter_clear(run->pending);
        run->handed = 0;
        run->received = 0;
    }
    TakeAudio(self, *run, buffer);
    run->received += static_cast<int64_t>(gst_buffer_get_size(buffer)) / run->bytesPerFrame;
    gst_adapter_push(run->pending, buffer);
    GstFlowReturn result = GST_FLOW_OK;
    while (result == GST_FLOW_OK)
        if (GstBuffer* piece = NextPiece(*run))
            result = gBaseChain(pad, parent, piece);
        else
            break;
    return result;
}

// At the end of the stream, silence after it, so that every frame that
// starts before the end is made (the window of the last pulses reaches
// past the end, where render hears silence too).
void Drain(GstPyrewick* self, GstPad* pad) {
    Run& run = *self->run;
    if (!run.spectrum || run.received == 0) return;
    int64_t frames = run.handed;
    while (PictureStart(run, frames) < run.received) ++frames;
    const int64_t silence = run.heldFrames + PictureStart(run, frames) - run.received;
    if (silence <= 0) return;
    const gsize bytes = static_cast<gsize>(silence * run.bytesPerFrame);
    GstBuffer* zeros = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_memset(zeros, 0, 0, bytes);
    Chain(pad, GST_OBJECT(self), zeros);
}

GstPadProbeReturn WatchSinkEvents(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    GstPyrewick* self = Self(data);
    Run* run = self->run;
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!run || !event) return GST_PAD_PROBE_OK;
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) gst_event_copy_segment(event, &run->segment);
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) run->restart = true;
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) Drain(self, pad);
    return GST_PAD_PROBE_OK;
}

gboolean Setup(GstAudioVisualizer* scope) {
    GstPyrewick* self = Self(scope);
    Run* run = self->run;
    if (!run) return FALSE;
    const int rate = GST_AUDIO_INFO_RATE(&scope->ainfo);
    const int channels = GST_AUDIO_INFO_CHANNELS(&scope->ainfo);
    const GstAudioFormat format = GST_AUDIO_INFO_FORMAT(&scope->ainfo);
    if (!run->spectrum || rate != run->rate || channels != run->channels || format != run->format) {
        run->spectrum = std::make_unique<gstpyrewick::StreamSpectrum>(rate, channels);
        run->rate = rate;
        run->channels = channels;
        run->format = format;
        run->bytesPerFrame = GST_AUDIO_INFO_BPF(&scope->ainfo);
        run->anchored = false;
    }
    run->placement =
        gstpyrewick::PlacePicture(kPictureWidth, kPictureHeight, GST_VIDEO_INFO_WIDTH(&scope->vinfo),
                                  GST_VIDEO_INFO_HEIGHT(&scope->vinfo));
    if (run->placement.zoom < 1) return FALSE;
    // The base class makes a frame once it holds req_spf audio frames from
    // the frame's time on: enough for the window of the frame's pulse, and
    // more than any piece, so that each piece brings one frame.
    run->fpsN = GST_VIDEO_INFO_FPS_N(&scope->vinfo);
    run->fpsD = GST_VIDEO_INFO_FPS_D(&scope->vinfo);
    const int64_t longestPiece = PictureStart(*run, 1) + 1;
    run->heldFrames =
        static_cast<int>(std::max<int64_t>(run->spectrum->LookaheadFrames() + 2, longestPiece + 1));
    scope->req_spf = static_cast<guint>(run->heldFrames);
    GST_DEBUG_OBJECT(self, "picture %dx enlarged at (%d, %d); %u frames of audio a frame",
                     run->placement.zoom, run->placement.left, run->placement.top, scope->req_spf);
    return TRUE;
}

// Runs the pulses up to the one at `time`.
void RunPulses(Run& run, GstClockTime time) {
    const int64_t last = static_cast<int64_t>(time / kPulseNanos);
    if (last - run.nextPulse >= kMostPulsesPerFrame) {
        const int64_t skipped = last - run.nextPulse;
        run.session->SkipPulses(skipped);
        run.nextPulse = last;
    }
    for (; run.nextPulse <= last; ++run.nextPulse) {
        const int64_t centre = host::PulseCentreFrame(run.nextPulse, run.rate);
        run.session->Pulse(run.spectrum->LevelsAt(centre));
    }
}

gboolean Render(GstAudioVisualizer* scope, GstBuffer*, GstVideoFrame* video) {
    GstPyrewick* self = Self(scope);
    Run* run = self->run;
    if (!run || !run->spectrum) return FALSE;
    const GstClockTime pts = GST_BUFFER_PTS(video->buffer);
    if (GST_CLOCK_TIME_IS_VALID(pts)) {
        const GstClockTime time = gst_segment_to_running_time(&run->segment, GST_FORMAT_TIME, pts);
        if (GST_CLOCK_TIME_IS_VALID(time)) RunPulses(*run, time);
    }
    if (!run->session->ReadPicture(&run->picture)) {
        GST_ELEMENT_ERROR(self, LIBRARY, FAILED, ("The visualiser's window is gone."), (nullptr));
        return FALSE;
    }
    gstpyrewick::DrawPicture(run->picture, kPictureWidth, kPictureHeight, run->placement,
                             static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(video, 0)),
                             GST_VIDEO_FRAME_PLANE_STRIDE(video, 0));
    return TRUE;
}

GstStateChangeReturn ChangeState(GstElement* element, GstStateChange transition) {
    GstPyrewick* self = Self(element);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED && !StartRun(self)) return GST_STATE_CHANGE_FAILURE;
    const GstStateChangeReturn result =
        GST_ELEMENT_CLASS(gst_pyrewick_parent_class)->change_state(element, transition);
    // Streaming has stopped by now.
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY ||
        (transition == GST_STATE_CHANGE_READY_TO_PAUSED && result == GST_STATE_CHANGE_FAILURE))
        StopRun(self);
    return result;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
    GstPyrewick* self = Self(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
        case PROP_SETTINGS_DIR:
            g_free(self->settingsDir);
            self->settingsDir = g_value_dup_string(value);
            break;
        case PROP_SETTINGS:
            g_free(self->settings);
            self->settings = g_value_dup_string(value);
            break;
        case PROP_MODE:
            self->mode = g_value_get_enum(value);
            break;
        case PROP_CLOCK_START:
            self->clockStart = g_value_get_int64(value);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
            break;
    }
    GST_OBJECT_UNLOCK(self);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
    GstPyrewick* self = Self(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
        case PROP_SETTINGS_DIR:
            g_value_set_string(value, self->settingsDir);
            break;
        case PROP_SETTINGS:
            g_value_set_string(value, self->settings);
            break;
        case PROP_MODE:
            g_value_set_enum(value, self->mode);
            break;
        case PROP_CLOCK_START:
            g_value_set_int64(value, self->clockStart);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
            break;
    }
    GST_OBJECT_UNLOCK(self);
}

void Finalize(GObject* object) {
    GstPyrewick* self = Self(object);
    StopRun(self);
    g_free(self->settingsDir);
    g_free(self->settings);
    G_OBJECT_CLASS(gst_pyrewick_parent_class)->finalize(object);
}

constexpr GParamFlags kPropertyFlags =
    static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);

void InstallProperties(GObjectClass* objectClass) {
    g_object_class_install_property(
        objectClass, PROP_SETTINGS_DIR,
        g_param_spec_string(
            "settings-dir", "Settings directory",
            "Directory whose settings file is used; read, never written (default: pyrewick's, "
            "$XDG_CONFIG_HOME/pyrewick or ~/.config/pyrewick)",
            nullptr, kPropertyFlags));
    g_object_class_install_property(
        objectClass, PROP_SETTINGS,
        g_param_spec_string("settings", "Settings file",
                            "Settings file used instead of the one in settings-dir; read, never written",
                            nullptr, kPropertyFlags));
    g_object_class_install_property(
        objectClass, PROP_MODE,
        g_param_spec_enum("mode", "Display mode", "Display mode, or the one the settings saved", ModeType(),
                          kSavedMode, kPropertyFlags));
    g_object_class_install_property(
        objectClass, PROP_CLOCK_START,
        g_param_spec_int64("clock-start", "Clock start",
                           "First reading of the visualiser's clock in microseconds, which seeds its effects "
                           "(-1: the real clock)",
                           kRealClock, kMostClockStart, kRealClock, kPropertyFlags));
}

// Native: the window's size at one pulse a frame. Larger frames, at any rate,
// get the picture enlarged and centred.
constexpr const char* kSourceCaps =
    "video/x-raw, format=(string)BGRx, width=(int)276, height=(int)116, framerate=(fraction)1000000/16777, "
    "pixel-aspect-ratio=(fraction)1/1; "
    "video/x-raw, format=(string)BGRx, width=(int)276, height=(int)116, framerate=(fraction)[1/1, 1000/1], "
    "pixel-aspect-ratio=(fraction)1/1; "
    "video/x-raw, format=(string)BGRx, width=(int)[276, 32767], height=(int)[116, 32767], "
    "framerate=(fraction)1000000/16777, pixel-aspect-ratio=(fraction)1/1; "
    "video/x-raw, format=(string)BGRx, width=(int)[276, 32767], height=(int)[116, 32767], "
    "framerate=(fraction)[1/1, 1000/1], pixel-aspect-ratio=(fraction)1/1";

// 16-bit samples are taken as they are, so a WAV gives the host's floats.
constexpr const char* kSinkCaps =
    "audio/x-raw, format=(string){ S16LE, F32LE }, layout=(string)interleaved, rate=(int)[1000, 1536000], "
    "channels=(int)[1, 64]";

}  // namespace

static void gst_pyrewick_class_init(GstPyrewickClass* klass) {
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    GstAudioVisualizerClass* scopeClass = GST_AUDIO_VISUALIZER_CLASS(klass);
    objectClass->set_property = SetProperty;
    objectClass->get_property = GetProperty;
    objectClass->finalize = Finalize;
    InstallProperties(objectClass);
    gst_type_mark_as_plugin_api(ModeType(), static_cast<GstPluginAPIFlags>(0));

    gst_element_class_add_pad_template(elementClass, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                                                                          gst_caps_from_string(kSourceCaps)));
    gst_element_class_add_pad_template(
        elementClass,
        gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, gst_caps_from_string(kSinkCaps)));
    gst_element_class_set_static_metadata(
        elementClass, "Pyre Wick", "Visualization",
        "Pyre Wick's burning spectrum of the sound: rings, bars, flames or a "
        "wave over smoke, wind or fire",
        "Pyre Wick developers");
    elementClass->change_state = ChangeState;
    scopeClass->setup = Setup;
    scopeClass->render = Render;
}

static void gst_pyrewick_init(GstPyrewick* self) {
    self->settingsDir = nullptr;
    self->settings = nullptr;
    self->mode = kSavedMode;
    self->clockStart = kRealClock;
    self->run = nullptr;
    // Every pixel is drawn anew; the base class's fading of the last frame
    // would only cost time.
    g_object_set(self, "shader", 0, nullptr);
    GstPad* sink = gst_element_get_static_pad(GST_ELEMENT(self), "sink");
    gBaseChain = GST_PAD_CHAINFUNC(sink);
    gst_pad_set_chain_function(sink, Chain);
    gst_pad_add_probe(
        sink,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        WatchSinkEvents, self, nullptr);
    gst_object_unref(sink);
}

static gboolean plugin_init(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(pyrewick_debug, "pyrewick", 0, "Pyre Wick visualiser");
    return gst_element_register(plugin, "pyrewick", GST_RANK_NONE, gst_pyrewick_get_type());
}

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, pyrewick, "Pyre Wick music spectrum visualiser",
                  plugin_init, PYREWICK_VERSION, "unknown", "Pyre Wick", "https://pyrewick.invalid")
