// One run of the element, from READY to PAUSED until back to READY: the
// add-on's session, the analysis of the stream, and the audio handed to the
// base class a frame's worth at a time, so that it makes one frame per piece
// at the negotiated rate, each once the window of its pulse has come in.
//
// Each frame shows the latest pulse at its running time: pulse k runs at
// k x 16,777 us, fed the host analyser's spectrum at that instant.
//
// The streaming thread calls everything but Flushed.
#pragma once

#include <gst/audio/audio.h>
#include <gst/base/gstadapter.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "gst/PicturePlacement.h"
#include "gst/Session.h"
#include "gst/StreamSpectrum.h"

namespace gstpyrewick {

class StreamRun {
public:
    explicit StreamRun(std::unique_ptr<Session> session);
    ~StreamRun();

    StreamRun(const StreamRun&) = delete;
    StreamRun& operator=(const StreamRun&) = delete;

    // The negotiated formats. Sets *heldFrames to the audio frames the base
    // class must hold before it makes a frame (its req_spf). False when the
    // video frame is smaller than the picture.
    bool Configure(const GstAudioInfo& audio, const GstVideoInfo& video, guint* heldFrames);

    // Takes a buffer of audio and hands `base` (the base class's chain
    // function) the pieces that are complete. Returns the first flow other
    // than OK, or OK.
    GstFlowReturn Take(GstPad* pad, GstObject* parent, GstBuffer* buffer, GstPadChainFunction base);
    // At the end of the stream: silence after it, so that every frame that
    // starts before the end is made.
    void Drain(GstPad* pad, GstObject* parent, GstPadChainFunction base);
    // A new segment: running times follow it.
    void SetSegment(const GstEvent* event);
    // A flush: the next buffer starts the stream over. Any thread.
    void Flushed() { restart_ = true; }

    // Runs the pulses up to the frame's running time, then draws the latest
    // picture into it. False when the add-on's window is gone.
    bool Draw(GstVideoFrame* frame);

private:
    void TakeAudio(GstBuffer* buffer);
    GstBuffer* NextPiece();
    int64_t PictureStart(int64_t picture) const;
    int64_t FrameAt(GstClockTime time) const;
    void RunPulses(GstClockTime time);

    std::unique_ptr<Session> session_;
    std::unique_ptr<StreamSpectrum> spectrum_;
    GstAudioFormat format_ = GST_AUDIO_FORMAT_UNKNOWN;
    int rate_ = 0;
    int channels_ = 0;
    int bytesPerFrame_ = 0;
    int fpsN_ = 0;
    int fpsD_ = 1;
    int heldFrames_ = 0;
    GstSegment segment_{};
    std::atomic<bool> restart_{true};
    bool anchored_ = false;  // the spectrum knows where the stream is
    int64_t nextPulse_ = 0;  // since the last restart
    // Audio not yet handed to the base class; the output frames it has been
    // handed audio for since its own buffer was last empty, and the audio
    // frames taken since then.
    GstAdapter* pending_;
    int64_t handed_ = 0;
    int64_t received_ = 0;
    PicturePlacement placement_;
    std::vector<uint32_t> picture_;
};

}  // namespace gstpyrewick
