// The GStreamer element `pyrewick`: the visualiser as a GstAudioVisualizer,
// which fits the audio's rate to the video's, handles QoS and renegotiation.
// This file is the GObject side: properties, pads, states; a StreamRun does
// the work of each run.
#include <dlfcn.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/pbutils/gstaudiovisualizer.h>
#include <gst/video/video.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "gst/Session.h"
#include "gst/StreamRun.h"
#include "host/addon/PluginHost.h"
#include "host/library/PrivateLibrary.h"

GST_DEBUG_CATEGORY(pyrewick_debug);
// The GST_DEBUG_OBJECT and GST_ELEMENT_* macros below log to this category, which plugin_init must
// set up before any element exists.
#define GST_CAT_DEFAULT pyrewick_debug

namespace {

// Outside the numbers of the four real modes; ReadProperties then adds no mode assignment, so the
// settings decide.
constexpr gint kSavedMode = -1;
// Leaves the session's clockStart unset.
constexpr gint64 kRealClock = -1;
// Half the int64 range: a clock started at this value can still advance as many microseconds again
// before it overflows.
constexpr gint64 kMostClockStart = G_MAXINT64 / 2;

// The base class's own chain function, which this element's wraps.
GstPadChainFunction gBaseChain = nullptr;

}  // namespace

// GObject allocates this as plain memory and runs no C++ constructors or destructors on it. The
// strings and the run are therefore raw pointers, set in gst_pyrewick_init and freed in Finalize.
// The parent must stay the first member, because the casts between the types rely on both starting
// at the same address.
struct GstPyrewick {
    GstAudioVisualizer parent;
    // Properties, under the object lock.
    gchar* settingsDir;
    gchar* settings;
    gint mode;
    gint64 clockStart;
    // From READY to PAUSED until back to READY.
    gstpyrewick::StreamRun* run;
};

struct GstPyrewickClass {
    GstAudioVisualizerClass parent_class;
};

// Also defines gst_pyrewick_parent_class, through which ChangeState and Finalize reach the base
// class, and expects the class_init and init functions below under exactly these names.
G_DEFINE_TYPE(GstPyrewick, gst_pyrewick, GST_TYPE_AUDIO_VISUALIZER)

namespace {

// GObject reserves property id 0, so the real ones start at 1.
enum Property { PROP_0, PROP_SETTINGS_DIR, PROP_SETTINGS, PROP_MODE, PROP_CLOCK_START };

GstPyrewick* Self(gpointer object) {
    return reinterpret_cast<GstPyrewick*>(object);
}

// Registers the enum on the first call; g_once_init_enter lets one thread do it while others wait.
// The table must be static, since GObject keeps the pointer rather than a copy. The nicks are more
// than labels: ModeAssignment builds the settings text from them.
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
// in the program's private library folder once installed.
std::string AddOnPath() {
    // dladdr on a function of this library tells which file it was loaded from, whatever program
    // loaded it. If that fails, the bare file name is returned.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModeType), &info) == 0 || !info.dli_fname) return host::kAddOnFile;
    const std::string here = std::filesystem::path(info.dli_fname).parent_path().string();
    return host::LocateLibrary(host::kAddOnFile, here, {"..", PYREWICK_GST_INSTALLED_ADDON_DIR});
}

// `mode` as render's `--set` takes it: mode=rings, bars, flames or wave.
std::string ModeAssignment(gint mode) {
    // The class reference keeps the enum's values available for the lookup; the nick is copied
    // into the string before the reference is dropped. Mode 2 gives "mode=flames". The value must
    // be one of the enum's, or the lookup returns null.
    auto* modes = static_cast<GEnumClass*>(g_type_class_ref(ModeType()));
    const std::string assignment = std::string("mode=") + g_enum_get_value(modes, mode)->value_nick;
    g_type_class_unref(modes);
    return assignment;
}

// Copies the properties while holding the object lock, so that SetProperty cannot free a string in
// the middle of the copy. A property left at its default leaves its field of the settings
// untouched. AddOnPath reads nothing from the element and so runs after the unlock.
gstpyrewick::SessionSettings ReadProperties(GstPyrewick* self) {
    gstpyrewick::SessionSettings settings;
    GST_OBJECT_LOCK(self);
    if (self->settingsDir) settings.settingsDirectory = self->settingsDir;
    if (self->settings) settings.request.file = self->settings;
    if (self->mode != kSavedMode) settings.request.assignments.push_back(ModeAssignment(self->mode));
    if (self->clockStart != kRealClock) settings.clockStart = self->clockStart;
    GST_OBJECT_UNLOCK(self);
    settings.addOnPath = AddOnPath();
    return settings;
}

// Starts a session from the current properties and wraps it in a StreamRun. On refusal it posts an
// error on the bus, of a kind chosen by the refusal, and leaves `run` as it was.
bool StartRun(GstPyrewick* self) {
    gstpyrewick::Session::Refusal refusal = gstpyrewick::Session::Refusal::None;
    std::string warning;
    std::string error;
    std::unique_ptr<gstpyrewick::Session> session =
        gstpyrewick::Session::Start(ReadProperties(self), &refusal, &warning, &error);
    // Independent of the outcome: a warning alone does not stop the start, and the element runs
    // on.
    if (!warning.empty())
        GST_ELEMENT_WARNING(self, RESOURCE, OPEN_READ, ("The saved settings are not used."),
                            ("%s", warning.c_str()));
    if (!session) {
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
    self->run = new gstpyrewick::StreamRun(std::move(session));
    return true;
}

// Deleting null does nothing, so this also works without a run, as when Finalize follows a normal
// stop.
void StopRun(GstPyrewick* self) {
    delete self->run;
    self->run = nullptr;
}

// Stands in for the base class's chain function on the sink pad. The run sees each buffer first
// and gets the base function to call itself; without a run the buffer goes straight to the base
// class.
GstFlowReturn Chain(GstPad* pad, GstObject* parent, GstBuffer* buffer) {
    gstpyrewick::StreamRun* run = Self(parent)->run;
    return run ? run->Take(pad, parent, buffer, gBaseChain) : gBaseChain(pad, parent, buffer);
}

// A pad probe runs before the pad's own event handler, so the run learns of a new segment or a
// flush ahead of the base class. At end of stream this order matters most: Drain can still send
// audio through the base chain function, which would be too late once the base class had handled
// EOS. Returning OK lets every event carry on to it.
GstPadProbeReturn WatchSinkEvents(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    GstPyrewick* self = Self(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!self->run || !event) return GST_PAD_PROBE_OK;
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) self->run->SetSegment(event);
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) self->run->Flushed();
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) self->run->Drain(pad, GST_OBJECT(self), gBaseChain);
    return GST_PAD_PROBE_OK;
}

// The base class calls this when the formats are negotiated, and again when they change. Configure
// gets the address of req_spf, the number of samples per frame that the base class gathers before
// it calls Render. Without a run the setup fails.
gboolean Setup(GstAudioVisualizer* scope) {
    gstpyrewick::StreamRun* run = Self(scope)->run;
    return run && run->Configure(scope->ainfo, scope->vinfo, &scope->req_spf);
}

// The audio argument stays unused because the run already receives the sound through Chain; Draw
// needs only the frame to fill. A missing run and a failed Draw end alike, in an error on the bus
// and a failed render.
gboolean Render(GstAudioVisualizer* scope, GstBuffer*, GstVideoFrame* video) {
    gstpyrewick::StreamRun* run = Self(scope)->run;
    if (run && run->Draw(video)) return TRUE;
    GST_ELEMENT_ERROR(scope, LIBRARY, FAILED, ("The visualiser's window is gone."), (nullptr));
    return FALSE;
}

// The run must exist for as long as data can flow. It is therefore made before the base class goes
// up to PAUSED, which activates the pads, and deleted after the base class has come back down to
// READY. If the base class fails on the way up, the run just made is deleted too; otherwise the
// next attempt would overwrite the pointer and leak it.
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

// Values set here take effect at the next change from READY to PAUSED, when StartRun reads them; a
// run in progress keeps what it started with. A null string is stored as null, which
// ReadProperties treats as not set.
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

// g_value_set_string copies the text, and the lock keeps SetProperty from freeing it meanwhile.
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

// Chains up last, since the base class's finalize tears down the parent part of the same object.
void Finalize(GObject* object) {
    GstPyrewick* self = Self(object);
    StopRun(self);
    g_free(self->settingsDir);
    g_free(self->settings);
    G_OBJECT_CLASS(gst_pyrewick_parent_class)->finalize(object);
}

// Static strings means that GObject keeps the pointers to the names and descriptions, so they must
// be literals. Mutable-ready tells applications to change the values in READY or below; GObject
// itself does not enforce it.
constexpr GParamFlags kPropertyFlags =
    static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY);

// The defaults given here are only declared: without a construct flag GObject does not apply them,
// so gst_pyrewick_init must set the same values.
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
        g_param_spec_string(
            "settings", "Settings file",
            "Settings file as text (its keys over settings-dir's) or binary (all of them); read, never "
            "written",
            nullptr, kPropertyFlags));
    g_object_class_install_property(
        objectClass, PROP_MODE,
        g_param_spec_enum("mode", "Display mode", "Display mode, or the one the settings saved", ModeType(),
                          kSavedMode, kPropertyFlags));
    // GObject checks a value against this range before SetProperty sees it, so -1 is the only
    // negative one that arrives.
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

// Runs once, before the first instance is made. The base class creates its pads from the templates
// named "src" and "sink", so both must be added here under those names.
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
    // Must be read before the next line replaces it, or Chain would end up calling itself. The
    // base class has already made the pad by now and gives each instance the same function, so one
    // variable serves them all.
    gBaseChain = GST_PAD_CHAINFUNC(sink);
    gst_pad_set_chain_function(sink, Chain);
    // Flush events are not part of the downstream type and have to be asked for, or Flushed would
    // never be called. The probe holds no reference to the element, whose own pad it sits on.
    gst_pad_add_probe(
        sink,
        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
        WatchSinkEvents, self, nullptr);
    // gst_element_get_static_pad returned a new reference.
    gst_object_unref(sink);
}

// Rank NONE keeps automatic plugging from choosing the element; a pipeline has to name it.
static gboolean plugin_init(GstPlugin* plugin) {
    GST_DEBUG_CATEGORY_INIT(pyrewick_debug, "pyrewick", 0, "Pyre Wick visualiser");
    return gst_element_register(plugin, "pyrewick", GST_RANK_NONE, gst_pyrewick_get_type());
}

// GStreamer looks up the plugin's descriptor by a symbol derived from the library's file name, so
// the name `pyrewick` here and a file name such as libgstpyrewick.so must change together.
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, pyrewick, "Pyre Wick music spectrum visualiser",
                  plugin_init, PYREWICK_VERSION, "GPL", "Pyre Wick", "https://pyrewick.invalid")
