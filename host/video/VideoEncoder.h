// VideoEncoder: turns a stream of window pictures into a video file by
// running the `ffmpeg` program (no shell) and streaming it raw frames on
// a socket, from a thread of their own (FrameSender).
//
// Pictures are 32-bit words 0xAARRGGBB, that is B, G, R, A in memory. They
// go to ffmpeg at exactly 1,000,000 / 16,777 frames a second, the window's
// pulse rate: as planar 4:2:0 (Yuv420Frames) for the videos that keep it,
// as bgr0 for a GIF. The file appears only when complete (PendingOutput);
// a failure, an interrupt or an object destroyed before Finish stops ffmpeg
// and leaves nothing behind.
//
// Containers and codecs, as their players expect:
//   .mp4   H.264 High profile (yuv420p) and AAC, index at the front
//          (+faststart), which every browser and phone plays. x264 runs
//          "veryfast" tuned for animation at CRF 18: flat colours and hard
//          edges keep their shape, at about half the bytes of "ultrafast"
//   .mkv   the same; Matroska counts time in milliseconds, so players see
//          the frame rate rounded
//   .webm  VP9 (yuv420p) and Opus, in milliseconds likewise; libvpx's
//          realtime deadline at its fastest speed, no look-ahead, rows and
//          tiles in parallel, at CRF 34: with its "good" deadline VP9 took 9
//          to 13 times as long as H.264, since it shares a frame's work
//          among few threads and x264 encodes several frames at once
//   .gif   50 frames a second (a delay of 2 hundredths, which GIF can
//          express), no sound, in little memory at any length: one palette
//          from a first pass over the same frames (GifPass::Palette writes
//          it, GifPass::Picture uses it), or else a palette of its own for
//          each frame, made as the frames come
//
// Frames: the window's picture placed in the frame by a FrameLayout,
// enlarged with its pixels kept sharp. A 4:2:0 video keeps one colour per
// 2 x 2 block, which smears lines one pixel wide, so the videos default to
// twice the window's size (DefaultZoom).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/output/PendingOutput.h"
#include "host/video/FrameLayout.h"
#include "host/video/FrameSender.h"
#include "host/video/Yuv420Frames.h"

namespace host {

enum class VideoFormat { Mp4, Matroska, WebM, Gif };

// How a GIF gets its colours (see above).
enum class GifPass { FramePalettes, Palette, Picture };

inline constexpr int kGifFramesPerSecond = 50;

// The format named by the path's extension (.mp4 .mkv .webm .gif, any case);
// nullopt for anything else. Any thread.
std::optional<VideoFormat> VideoFormatForPath(const std::string& path);

// Whether files of `format` carry a sound track. Any thread.
bool CarriesSound(VideoFormat format);

// The zoom of a video of `format` when none is asked for: 2 for the 4:2:0
// formats, 1 for GIF, whose palette keeps every pixel's colour. Any thread.
int DefaultZoom(VideoFormat format);

struct VideoSettings {
    VideoFormat format = VideoFormat::Mp4;
    // Size of the pictures handed to WriteFrame.
    int width = 0;
    int height = 0;
    // The video's frames and where each picture goes in them; even sides,
    // for the 4:2:0 codecs. A GIF's background is its colour alone.
    FrameLayout layout;
    // A sound track to mux in, as long as the video or shorter: raw 32-bit
    // float samples, interleaved, read from this descriptor (SoundTrack's
    // encoder end); -1 for none. Formats without sound ignore it.
    int soundDescriptor = -1;
    int soundRate = 0;
    int soundChannels = 0;
    // For a GIF: the pass, and the palette file (a PNG) the Picture pass
    // reads. The Palette pass writes the palette as the output.
    GifPass gifPass = GifPass::FramePalettes;
    std::string gifPalette;
    // The encoder program, looked up on PATH unless it holds a slash.
    std::string program = "ffmpeg";
};

// The encoder options for `format`: codecs, their settings and the muxer,
// with or without a sound track. Any thread.
std::vector<std::string> CodecArguments(VideoFormat format, bool withSound);

// The program's arguments, after its name, to read raw frames from file
// descriptor 3 (and the sound from descriptor 4) and write `outputPath` in
// `settings`' format. Any thread.
std::vector<std::string> EncoderArguments(const VideoSettings& settings, const std::string& outputPath);

class VideoEncoder {
public:
    VideoEncoder() = default;
    // Abandons an unfinished video.
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Prepares `outputPath` (refusing an existing file unless `overwrite`)
    // and starts the encoder. False with *error set ("PATH: reason", or that
    // ffmpeg is missing) otherwise. All calls: one thread, the one that
    // renders; with an InterruptGuard, Ctrl+C stops the video cleanly.
    bool Start(const VideoSettings& settings, const std::string& outputPath, bool overwrite,
               std::string* error);

    // Sends one picture of width x height words. False with *error set, and
    // the video abandoned, when the encoder has failed or an interrupt was
    // caught (InterruptGuard).
    bool WriteFrame(std::span<const uint32_t> pixels, std::string* error);

    // Ends the stream, waits for the encoder and moves the file into place.
    // False with *error set (the encoder's last complaint, or the interrupt),
    // leaving no file, otherwise.
    bool Finish(std::string* error);

    // Stops the encoder at once and removes the partial file.
    void Abandon();

private:
    // Waits for the encoder; returns its exit status or -1 when a signal
    // ended it or an interrupt came first (then it is killed).
    int WaitForEncoder();
    std::string EncoderFailure(int status);
    // The encoder's last complaint, naming the output rather than the
    // temporary file.
    std::string Complaint() const;
    void CloseStreams();

    VideoSettings settings_;
    std::string outputPath_;
    PendingOutput output_;
    pid_t child_ = -1;
    std::unique_ptr<Yuv420Frames> yuv420_;  // for the 4:2:0 formats
    std::unique_ptr<FrameSender> sender_;
    FILE* complaints_ = nullptr;  // the encoder's standard error
    int waitStatus_ = 0;
};

}  // namespace host
