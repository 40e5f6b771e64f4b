#include "host/video/VideoEncoder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <utility>

#include "addon_api/AddOnContract.h"
#include "host/output/TiedChild.h"
#include "host/video/FinishedVideo.h"
#include "host/video/FrameSender.h"
#include "host/video/Interrupt.h"
#include "host/video/Yuv420Frames.h"

namespace host {

namespace {

// The encoder reads frames and sound from these descriptors; 0 to 2 stay
// the usual ones.
constexpr int kFrameDescriptor = 3;
constexpr int kSoundDescriptor = 4;
// Our ends of pipes move above this, clear of the descriptors set up above.
constexpr int kFirstPrivateDescriptor = 10;
constexpr size_t kComplaintTail = 4096;
// Frames queued for the encoder: enough to ride out its uneven pace, in
// bytes so that big zooms do not hoard memory.
constexpr size_t kQueueBytes = 8 << 20;
constexpr size_t kMaxQueuedFrames = 64;
// The matrix and range Yuv420Frames makes the frames in. Untagged, players
// guess by the size, and take BT.709 for large frames.
constexpr std::array<const char*, 4> kColourTags = {"-colorspace", "smpte170m", "-color_range", "tv"};

std::string Lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string SizeArgument(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string HexColor(uint32_t color) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", color & 0xFFFFFFu);
    return text;
}

// The GIF's filters. A palette made in the same pass as the picture would
// hold every frame until the end. Palettes are made at window size, and the
// enlargement and the margins come after them.
std::string GifFilter(const VideoSettings& settings) {
    const FrameLayout& layout = settings.layout;
    const int zoom = layout.placement.zoom;
    const GifPass pass = settings.gifPass;
    const std::string rate = "fps=" + std::to_string(kGifFramesPerSecond);
    if (pass == GifPass::Palette) return rate + ",palettegen=stats_mode=full";
    std::string filter = pass == GifPass::Picture
                             ? "[0:v]" + rate + "[frames];[frames][1:v]paletteuse"
                             : rate +
                                   ",split[frames][copy];[copy]palettegen=stats_mode=single[palette];"
                                   "[frames][palette]paletteuse=new=1";
    if (zoom > 1)
        filter += ",scale=iw*" + std::to_string(zoom) + ":ih*" + std::to_string(zoom) + ":flags=neighbor";
    if (!layout.Filled(settings.width, settings.height))
        filter += ",pad=" + std::to_string(layout.width) + ":" + std::to_string(layout.height) + ":" +
                  std::to_string(layout.placement.left) + ":" + std::to_string(layout.placement.top) +
                  ":color=" + HexColor(layout.color);
    return filter;
}

// The last line with something on it in the encoder's complaints.
std::string LastLine(FILE* file) {
    if (file == nullptr || std::fseek(file, 0, SEEK_END) != 0) return {};
    const long size = std::ftell(file);
    const long start = std::max(0L, size - static_cast<long>(kComplaintTail));
    std::string text(static_cast<size_t>(size - start), '\0');
    if (std::fseek(file, start, SEEK_SET) != 0) return {};
    text.resize(std::fread(text.data(), 1, text.size(), file));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    const size_t newline = text.find_last_of("\r\n");
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

int MoveAbove(int fd, int floor) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, floor);
    close(fd);
    return moved;
}

}  // namespace

std::optional<VideoFormat> VideoFormatForPath(const std::string& path) {
    const std::string extension = Lowercase(std::filesystem::path(path).extension().string());
    if (extension == ".mp4") return VideoFormat::Mp4;
    if (extension == ".mkv") return VideoFormat::Matroska;
    if (extension == ".webm") return VideoFormat::WebM;
    if (extension == ".gif") return VideoFormat::Gif;
    return std::nullopt;
}

bool CarriesSound(VideoFormat format) {
    return format != VideoFormat::Gif;
}

int DefaultZoom(VideoFormat format) {
    return format == VideoFormat::Gif ? 1 : 2;
}

std::vector<std::string> CodecArguments(VideoFormat format, bool withSound) {
    std::vector<std::string> arguments;
    switch (format) {
        case VideoFormat::Mp4:
        case VideoFormat::Matroska:
            // Whole-pixel motion (the picture moves by whole enlarged
            // pixels), the diamond search and a fixed run of B-frames:
            // two fifths less of x264's time on these pictures than
            // "veryfast" alone, for 1% more bytes and 0.2 dB less.
            arguments = {"-c:v",         "libx264",
                         "-preset",      "veryfast",
                         "-tune",        "animation",
                         "-crf",         "18",
                         "-profile:v",   "high",
                         "-pix_fmt",     "yuv420p",
                         "-x264-params", "subme=0:me=dia:b-adapt=0"};
            arguments.insert(arguments.end(), kColourTags.begin(), kColourTags.end());
            if (withSound) arguments.insert(arguments.end(), {"-c:a", "aac", "-b:a", "192k"});
            if (format == VideoFormat::Mp4) {
                arguments.insert(arguments.end(), {"-movflags", "+faststart", "-f", "mp4"});
            } else {
                arguments.insert(arguments.end(), {"-f", "matroska"});
            }
            break;
        case VideoFormat::WebM:
            arguments = {"-c:v", "libvpx-vp9", "-crf", "34", "-b:v", "0", "-pix_fmt", "yuv420p"};
            // A frame this small holds two tile columns, whose rows are all
            // there is to share among threads: past four they only wait on
            // each other (fifteen took 1.4 times as long).
            arguments.insert(arguments.end(), {"-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1",
                                               "-tile-columns", "2", "-lag-in-frames", "0", "-threads", "4"});
            arguments.insert(arguments.end(), kColourTags.begin(), kColourTags.end());
            if (withSound) arguments.insert(arguments.end(), {"-c:a", "libopus", "-b:a", "128k"});
            arguments.insert(arguments.end(), {"-f", "webm"});
            break;
        case VideoFormat::Gif:
            arguments = {"-loop", "0", "-f", "gif"};
            break;
    }
    return arguments;
}

std::vector<std::string> EncoderArguments(const VideoSettings& settings, const std::string& outputPath) {
    const bool gif = settings.format == VideoFormat::Gif;
    const std::string size = gif ? SizeArgument(settings.width, settings.height)
                                 : SizeArgument(settings.layout.width, settings.layout.height);
    const std::string source = "pipe:" + std::to_string(kFrameDescriptor);
    const std::string pulseRate = "1000000/" + std::to_string(kPulseMicros);
    std::vector<std::string> arguments = {"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    // A video's frames come as 4:2:0 already (Yuv420Frames), a GIF's as the
    // window's pixels.
    arguments.insert(arguments.end(),
                     {"-f", "rawvideo", "-pix_fmt", gif ? "bgr0" : "yuv420p", "-video_size", size});
    arguments.insert(arguments.end(), {"-framerate", pulseRate, "-i", source});
    const bool withSound = CarriesSound(settings.format) && settings.soundDescriptor >= 0;
    if (withSound) {
        arguments.insert(arguments.end(), {"-f", "f32le", "-ar", std::to_string(settings.soundRate), "-ac",
                                           std::to_string(settings.soundChannels)});
        // Probing would wait for seconds of sound before reading a picture,
        // while the sound comes only as fast as the pictures: there is
        // nothing to find out about raw samples anyway.
        arguments.insert(arguments.end(), {"-probesize", "32", "-analyzeduration", "0"});
        arguments.insert(arguments.end(), {"-i", "pipe:" + std::to_string(kSoundDescriptor)});
        arguments.insert(arguments.end(), {"-map", "0:v:0", "-map", "1:a:0"});
    }
    if (gif && settings.gifPass == GifPass::Picture)
        arguments.insert(arguments.end(), {"-i", settings.gifPalette});
    if (gif) arguments.insert(arguments.end(), {"-filter_complex", GifFilter(settings)});
    const std::vector<std::string> codecs = gif && settings.gifPass == GifPass::Palette
                                                ? std::vector<std::string>{"-f", "image2", "-c:v", "png"}
                                                : CodecArguments(settings.format, withSound);
    arguments.insert(arguments.end(), codecs.begin(), codecs.end());
    arguments.push_back(outputPath);
    return arguments;
}

VideoEncoder::~VideoEncoder() {
    Abandon();
}

bool VideoEncoder::Start(const VideoSettings& settings, const std::string& outputPath, bool overwrite,
                         std::string* error) {
    Abandon();
    settings_ = settings;
    outputPath_ = outputPath;
    if (!output_.Create(outputPath, overwrite, error)) return false;

    // A socket pair rather than a pipe: FrameSender's MSG_NOSIGNAL turns an
    // encoder that died into an error instead of a SIGPIPE.
    int ends[2];
    complaints_ = std::tmpfile();
    if (complaints_ == nullptr || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *error = outputPath + ": cannot set up the encoder: " + std::strerror(errno);
        Abandon();
        return false;
    }
    shutdown(ends[0], SHUT_WR);
    shutdown(ends[1], SHUT_RD);
    const int frameSource = MoveAbove(ends[0], kFirstPrivateDescriptor);
    const int frames = MoveAbove(ends[1], kFirstPrivateDescriptor);

    std::vector<std::string> arguments{settings.program};
    for (std::string& argument : EncoderArguments(settings, output_.TemporaryPath()))
        arguments.push_back(std::move(argument));

    // Standard error first: the complaints file may sit on descriptor 3.
    std::vector<DescriptorMove> moves = {{fileno(complaints_), STDERR_FILENO},
                                         {frameSource, kFrameDescriptor}};
    if (CarriesSound(settings.format) && settings.soundDescriptor >= 0)
        moves.push_back({settings.soundDescriptor, kSoundDescriptor});
    const int spawned = StartTiedChild(arguments, moves, &child_);
    close(frameSource);
    if (spawned != 0) {
        close(frames);
        child_ = -1;
        *error = spawned == ENOENT ? "cannot find the " + settings.program +
                                         " program, which makes the videos; install ffmpeg or put it on PATH"
                                   : "cannot run " + settings.program + ": " + std::strerror(spawned);
        Abandon();
        return false;
    }
    // Every frame has the same background: each slot of the queue starts
    // with it, and a frame writes only the picture's part.
    std::vector<uint8_t> blank;
    if (settings.format == VideoFormat::Gif) {
        blank.resize(static_cast<size_t>(settings.width) * static_cast<size_t>(settings.height) * 4);
    } else {
        yuv420_ = std::make_unique<Yuv420Frames>(settings.layout, settings.width, settings.height);
        blank = ToYuv420(settings.layout.Background(), settings.layout.width, settings.layout.height);
    }
    const size_t queued = std::clamp<size_t>(kQueueBytes / (blank.size() + 1), 2, kMaxQueuedFrames);
    sender_ = std::make_unique<FrameSender>(frames, blank, queued);
    return true;
}

bool VideoEncoder::WriteFrame(std::span<const uint32_t> pixels, std::string* error) {
    if (!sender_) {
        *error = outputPath_ + ": the encoder is not running";
        return false;
    }
    const std::span<const uint32_t> frame =
        pixels.first(static_cast<size_t>(settings_.width) * settings_.height);
    const bool queued = sender_->Push([&](std::span<uint8_t> slot) {
        if (yuv420_) {
            yuv420_->Place(frame, slot);
        } else {
            std::memcpy(slot.data(), frame.data(), frame.size_bytes());
        }
        return slot.size();
    });
    if (queued) return true;
    // Interrupted, or the encoder is gone; its own words say why.
    sender_.reset();
    *error = EncoderFailure(InterruptGuard::Caught() != 0 ? -1 : WaitForEncoder());
    Abandon();
    return false;
}

bool VideoEncoder::Finish(std::string* error) {
    if (!sender_) {
        *error = outputPath_ + ": the encoder is not running";
        return false;
    }
    const bool sent = sender_->Finish();
    sender_.reset();
    const int status = WaitForEncoder();
    if (!sent || status != 0 || InterruptGuard::Caught() != 0) {
        *error = EncoderFailure(status);
        Abandon();
        return false;
    }
    if (!output_.WritesThrough() && !IsWholeVideo(settings_, output_.TemporaryPath())) {
        const std::string complaint = Complaint();
        *error = outputPath_ + ": " + settings_.program + " left an incomplete file" +
                 (complaint.empty() ? "" : ": " + complaint);
        Abandon();
        return false;
    }
    CloseStreams();
    return output_.Commit(error);
}

int VideoEncoder::WaitForEncoder() {
    int status = 0;
    while (waitpid(child_, &status, 0) < 0) {
        if (errno != EINTR) break;
        if (InterruptGuard::Caught() != 0) kill(child_, SIGKILL);
    }
    child_ = -1;
    waitStatus_ = status;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string VideoEncoder::EncoderFailure(int status) {
    if (InterruptGuard::Caught() != 0) return outputPath_ + ": interrupted; nothing written";
    if (status < 0 && WIFSIGNALED(waitStatus_))
        return outputPath_ + ": " + settings_.program + " was stopped by signal " +
               std::to_string(WTERMSIG(waitStatus_));
    const std::string complaint = Complaint();
    return outputPath_ + ": " + settings_.program + " failed (exit status " + std::to_string(status) + ")" +
           (complaint.empty() ? "" : ": " + complaint);
}

void VideoEncoder::Abandon() {
    if (child_ > 0) kill(child_, SIGKILL);
    sender_.reset();
    if (child_ > 0) {
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }
    CloseStreams();
    output_.Abandon();
}

std::string VideoEncoder::Complaint() const {
    std::string line = LastLine(complaints_);
    // The encoder names the temporary file; the user knows the output.
    const std::string& temporary = output_.TemporaryPath();
    if (const size_t at = line.find(temporary); !temporary.empty() && at != std::string::npos)
        line.replace(at, temporary.size(), outputPath_);
    return line;
}

void VideoEncoder::CloseStreams() {
    if (complaints_ != nullptr) std::fclose(complaints_);
    complaints_ = nullptr;
}

}  // namespace host
