/*
 * Turns a stream of audio buffers into video frames. Take copies the audio into the spectrum and
 * queues it, then hands it to the base chain function in pieces cut so that each brings one frame.
 * Draw converts a frame's running time into a pulse number, runs the pulses due up to it with
 * levels from the spectrum, and copies the window's picture into the frame. Configure has to
 * succeed before either does its work, as it sets the rates, sizes and placement they share.
 */
#include "gst/StreamRun.h"

#include <algorithm>

#include "addon_api/AddOnContract.h"

GST_DEBUG_CATEGORY_EXTERN(pyrewick_debug);
#define GST_CAT_DEFAULT pyrewick_debug

namespace gstpyrewick {

namespace {

constexpr GstClockTime kPulseNanos = kPulseMicros * 1000;
// Pulses run for one frame at most; a longer jump in running time (a
// segment that moved on without a flush) moves the clock instead.
constexpr int64_t kMostPulsesPerFrame = 60;

}  // namespace

StreamRun::StreamRun(std::unique_ptr<Session> session)
    : session_(std::move(session)),
      pending_(gst_adapter_new()),
      picture_(static_cast<size_t>(kPictureWidth) * kPictureHeight) {
    gst_segment_init(&segment_, GST_FORMAT_TIME);
}

StreamRun::~StreamRun() {
    g_object_unref(pending_);
}

// Computed from the picture's index, not by adding steps, so rounding never builds up. At 44,100
// Hz and 30000/1001 fps pictures 1, 2 and 3 start at 1472, 2943 and 4415, so the steps vary by
// one.
int64_t StreamRun::PictureStart(int64_t picture) const {
    // Its time rounded up, so that at the native rate frame k shows pulse k.
    return static_cast<int64_t>(gst_util_uint64_scale_ceil(
        static_cast<guint64>(picture), static_cast<guint64>(rate_) * static_cast<guint64>(fpsD_),
        static_cast<guint64>(fpsN_)));
}

int64_t StreamRun::FrameAt(GstClockTime time) const {
    // Rounds to the nearest, because timestamps are cut to whole nanoseconds: sample 1 at 44,100
    // Hz is stamped 22,675 ns, a little early, and still has to give 1.
    return static_cast<int64_t>(gst_util_uint64_scale_round(time, static_cast<guint64>(rate_), GST_SECOND));
}

bool StreamRun::Configure(const GstAudioInfo& audio, const GstVideoInfo& video, guint* heldFrames) {
    const int rate = GST_AUDIO_INFO_RATE(&audio);
    const int channels = GST_AUDIO_INFO_CHANNELS(&audio);
    const GstAudioFormat format = GST_AUDIO_INFO_FORMAT(&audio);
    // A change of video format alone keeps the spectrum and its anchor, so the audio history
    // carries on.
    if (!spectrum_ || rate != rate_ || channels != channels_ || format != format_) {
        spectrum_ = std::make_unique<StreamSpectrum>(rate, channels);
        rate_ = rate;
        channels_ = channels;
        format_ = format;
        bytesPerFrame_ = GST_AUDIO_INFO_BPF(&audio);
        anchored_ = false;
    }
    placement_ = PlacePicture(kPictureWidth, kPictureHeight, GST_VIDEO_INFO_WIDTH(&video),
                              GST_VIDEO_INFO_HEIGHT(&video));
    if (placement_.zoom < 1) return false;
    fpsN_ = GST_VIDEO_INFO_FPS_N(&video);
    fpsD_ = GST_VIDEO_INFO_FPS_D(&video);
    // Enough for the window of a frame's pulse, and more than any piece, so
    // that each piece brings one frame.
    const int64_t longestPiece = PictureStart(1) + 1;
    // At 44,100 Hz and 30 fps a picture starts every 1470 samples, so longestPiece is 1471 and at
    // least 1472 are held.
    heldFrames_ = static_cast<int>(std::max<int64_t>(spectrum_->LookaheadFrames() + 2, longestPiece + 1));
    *heldFrames = static_cast<guint>(heldFrames_);
    GST_DEBUG("picture %dx enlarged at (%d, %d); %d frames of audio held", placement_.zoom, placement_.left,
              placement_.top, heldFrames_);
    return true;
}

void StreamRun::SetSegment(const GstEvent* event) {
    gst_event_copy_segment(const_cast<GstEvent*>(event), &segment_);
}

void StreamRun::TakeAudio(GstBuffer* buffer) {
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstClockTime time = GST_CLOCK_TIME_IS_VALID(pts)
                                  ? gst_segment_to_running_time(&segment_, GST_FORMAT_TIME, pts)
                                  : GST_CLOCK_TIME_NONE;
    const bool valid = GST_CLOCK_TIME_IS_VALID(time);
    // A discontinuity whose time matches the spectrum's end is no gap, and the history is kept.
    const bool jumped = GST_BUFFER_IS_DISCONT(buffer) && valid && FrameAt(time) != spectrum_->EndFrame();
    if (!anchored_ || jumped) {
        // Without a usable time the audio is taken to follow what came before.
        const int64_t frame = valid ? FrameAt(time) : spectrum_->EndFrame();
        GST_DEBUG("audio starts at frame %" G_GINT64_FORMAT, frame);
        spectrum_->Restart(frame);
        anchored_ = true;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    if (format_ == GST_AUDIO_FORMAT_S16)
        spectrum_->Append({reinterpret_cast<const int16_t*>(map.data), map.size / sizeof(int16_t)});
    else
        spectrum_->Append({reinterpret_cast<const float*>(map.data), map.size / sizeof(float)});
    gst_buffer_unmap(buffer, &map);
}

GstBuffer* StreamRun::NextPiece() {
    // The first piece after the base class's buffer was emptied fills it and
    // brings the first frame; each later one brings one frame more.
    const int64_t step = PictureStart(handed_ + 1) - PictureStart(handed_);
    // With 1602 samples held and a step of 1600, the first piece has 3202 samples and the next
    // 1600.
    const int64_t frames = handed_ == 0 ? heldFrames_ + step : step;
    const gsize bytes = static_cast<gsize>(frames * bytesPerFrame_);
    if (frames <= 0 || gst_adapter_available(pending_) < bytes) return nullptr;
    guint64 distance = 0;
    // Asked before the bytes are taken, since taking them moves the adapter on. The distance is in
    // bytes from the last timestamped buffer: at 48,000 Hz with 4 bytes a frame, 19,200 bytes add
    // 100 ms.
    GstClockTime pts = gst_adapter_prev_pts(pending_, &distance);
    if (GST_CLOCK_TIME_IS_VALID(pts))
        pts += gst_util_uint64_scale_int(distance, GST_SECOND, rate_ * bytesPerFrame_);
    GstBuffer* piece = gst_adapter_take_buffer_fast(pending_, bytes);
    GST_BUFFER_PTS(piece) = pts;
    GST_BUFFER_DURATION(piece) = gst_util_uint64_scale_int(static_cast<guint64>(frames), GST_SECOND, rate_);
    // The base class starts over on a discontinuity, so only a first piece
    // may carry one.
    if (handed_ == 0)
        GST_BUFFER_FLAG_SET(piece, GST_BUFFER_FLAG_DISCONT);
    else
        GST_BUFFER_FLAG_UNSET(piece, GST_BUFFER_FLAG_DISCONT);
    ++handed_;
    return piece;
}

GstFlowReturn StreamRun::Take(GstPad* pad, GstObject* parent, GstBuffer* buffer, GstPadChainFunction base) {
    if (!spectrum_) return base(pad, parent, buffer);
    // Reading and clearing in one step means a request is acted on once, even if it is set from
    // another thread.
    const bool restart = restart_.exchange(false);
    if (restart) {
        anchored_ = false;
        nextPulse_ = 0;
    }
    // A plain discontinuity leaves nextPulse_ alone, so pulses already run are not repeated; a
    // restart counts them from 0 again.
    if (restart || GST_BUFFER_IS_DISCONT(buffer)) {
        gst_adapter_clear(pending_);
        handed_ = 0;
        received_ = 0;
    }
    // The buffer is read and measured before the push, which takes ownership of it.
    TakeAudio(buffer);
    received_ += static_cast<int64_t>(gst_buffer_get_size(buffer)) / bytesPerFrame_;
    gst_adapter_push(pending_, buffer);
    GstFlowReturn result = GST_FLOW_OK;
    while (result == GST_FLOW_OK)
        if (GstBuffer* piece = NextPiece())
            result = base(pad, parent, piece);
        else
            break;
    return result;
}

void StreamRun::Drain(GstPad* pad, GstObject* parent, GstPadChainFunction base) {
    // The windows of the last pulses reach past the end, where render hears
    // silence too.
    if (!spectrum_ || received_ == 0) return;
    // Finds the first picture starting at or after the end of the audio. At 48,000 Hz and 30 fps,
    // 4000 samples received give picture 3 at 4800, so the silence is heldFrames_ + 800, which
    // fills exactly three pieces in total.
    int64_t frames = handed_;
    while (PictureStart(frames) < received_) ++frames;
    const int64_t silence = heldFrames_ + PictureStart(frames) - received_;
    if (silence <= 0) return;
    const gsize bytes = static_cast<gsize>(silence * bytesPerFrame_);
    GstBuffer* zeros = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    // Zero bytes are silence in both sample formats. The buffer has no timestamp, so its pieces
    // are timed from the last real one.
    gst_buffer_memset(zeros, 0, 0, bytes);
    Take(pad, parent, zeros, base);
}

void StreamRun::RunPulses(GstClockTime time) {
    // A frame at 33,333,333 ns gives pulse 1, as a pulse lasts 16,777,000 ns. If that pulse has
    // already run, the loop does nothing.
    const int64_t last = static_cast<int64_t>(time / kPulseNanos);
    if (last - nextPulse_ >= kMostPulsesPerFrame) {
        // With nextPulse_ at 10 and last at 100, the clock skips 90 pulses and only pulse 100
        // runs, keeping clock and pulse number in step.
        session_->SkipPulses(last - nextPulse_);
        nextPulse_ = last;
    }
    for (; nextPulse_ <= last; ++nextPulse_)
        session_->Pulse(spectrum_->LevelsAt(host::PulseCentreFrame(nextPulse_, rate_)));
}

bool StreamRun::Draw(GstVideoFrame* frame) {
    if (!spectrum_) return false;
    const GstClockTime pts = GST_BUFFER_PTS(frame->buffer);
    const GstClockTime time = GST_CLOCK_TIME_IS_VALID(pts)
                                  ? gst_segment_to_running_time(&segment_, GST_FORMAT_TIME, pts)
                                  : GST_CLOCK_TIME_NONE;
    // A frame without a valid time runs no pulses and shows the window's picture as it stands.
    if (GST_CLOCK_TIME_IS_VALID(time)) RunPulses(time);
    if (!session_->ReadPicture(&picture_)) return false;
    DrawPicture(picture_, kPictureWidth, kPictureHeight, placement_,
                static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(frame, 0)),
                GST_VIDEO_FRAME_PLANE_STRIDE(frame, 0));
    return true;
}

}  // namespace gstpyrewick
