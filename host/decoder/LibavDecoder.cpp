#include "host/decoder/LibavDecoder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "host/audio/DecoderModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace host {

namespace {

// Sample rates of real audio. A header outside them is damaged, and the
// analysis could not use it: at a few hertz its window has no frame, at
// billions it would take gigabytes.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 1'536'000;

// Frames that a lossy stream may fall short of its header's count without
// being cut: the count comes from granule positions, frame headers or an
// edit list, and can run past what the decoder yields by the codec's
// priming and a frame or two. A cut file loses far more.
constexpr int64_t kLossyCountSlack = 2048;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The libraries print warnings about damaged data on standard error; our
// report must stay one line.
// The most that ffmpeg's libraries may ask for at once: more than any cover
// picture or packet of a real file, far less than a damaged header may
// claim (a 228-byte WAV whose tag chunk claims 2 GB had the WAV reader zero
// 1.9 GB for it).
constexpr size_t kLargestAllocation = 64 << 20;

void ConfigureLibraries() {
    static const bool configured = [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(kLargestAllocation);
        return true;
    }();
    (void)configured;
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerCloser {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// The parts of an open file, before its stream exists.
struct OpenParts {
    std::unique_ptr<AVFormatContext, FormatCloser> format;
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    std::unique_ptr<SwrContext, ResamplerCloser> resampler;
    int streamIndex = -1;
    // The header's frame count where the container states one, else -1.
    int64_t announcedFrames = -1;
    // Whether that count is the length: it comes from the stream's own
    // headers rather than a guess from the bitrate.
    bool countIsLength = false;
    // Whether the stream must also decode to that count: a seekable file,
    // whose end is known to be the end of its data.
    bool countBinding = false;
    int64_t countSlack = 0;
    // Whether the demuxer can seek: a regular file, not a pipe.
    bool seekable = false;
};

class DecoderStream : public AudioStream {
public:
    DecoderStream(const std::string& name, OpenParts parts)
        : AudioStream(name, parts.codec->sample_rate, parts.codec->ch_layout.nb_channels),
          parts_(std::move(parts)),
          packet_(av_packet_alloc()),
          frame_(av_frame_alloc()) {}

    // Decodes the first samples; false (Failed, or no audio) when there are none.
    bool Prime() {
        if (!packet_ || !frame_) throw std::bad_alloc();
        if (DecodeMore()) return true;
        if (!Failed()) Fail("no audio in the file");
        return false;
    }

    bool CanSeek() const override { return parts_.seekable; }

private:
    int64_t ReadSome(float* out, int64_t frames) override {
        // A decoder may run on past the count (Vorbis to the end of its last
        // block, MP3 through its padding when the stream cannot seek): the
        // count is the length.
        if (parts_.countIsLength) frames = std::min(frames, parts_.announcedFrames - FramesRead());
        int64_t done = 0;
        while (done < frames) {
            if (pendingAt_ == pending_.size() && !DecodeMore()) break;
            const auto wanted = static_cast<size_t>((frames - done) * Channels());
            const size_t count = std::min(wanted, pending_.size() - pendingAt_);
            std::copy_n(pending_.begin() + static_cast<long>(pendingAt_), count, out + done * Channels());
            pendingAt_ += count;
            done += static_cast<int64_t>(count) / Channels();
        }
        return done;
    }

    int64_t AnnouncedFrames() const override { return parts_.announcedFrames; }

    // The demuxer lands on a packet at or before the frame; what the decoder
    // gives before it, told by the frames' timestamps, is dropped.
    bool SeekSome(int64_t frame) override {
        const AVStream* stream = parts_.format->streams[parts_.streamIndex];
        const int64_t origin = originPts_ == AV_NOPTS_VALUE ? 0 : originPts_;
        const int64_t target = origin + av_rescale_q(frame, {1, SampleRate()}, stream->time_base);
        const int sought =
            avformat_seek_file(parts_.format.get(), parts_.streamIndex, INT64_MIN, target, target, 0);
        if (sought < 0) {
            Fail("cannot seek (" + AvError(sought) + ")");
            return false;
        }
        avcodec_flush_buffers(parts_.codec.get());
        finished_ = false;
        seeking_ = true;
        decoded_ = frame;
        while (DecodeMore()) {
            const int64_t end = pendingFrame_ + static_cast<int64_t>(pending_.size()) / Channels();
            if (end <= frame) continue;
            pendingAt_ = static_cast<size_t>(std::max<int64_t>(0, frame - pendingFrame_) * Channels());
            break;
        }
        seeking_ = false;
        return !Failed();
    }

    // Decodes the next frame into pending_; false at the end or on failure.
    bool DecodeMore() {
        pending_.clear();
        pendingAt_ = 0;
        while (!finished_) {
            const int received = avcodec_receive_frame(parts_.codec.get(), frame_.get());
            if (received == 0) {
                if (!Convert()) return false;
                if (!pending_.empty()) return true;
                continue;
            }
            if (received == AVERROR_EOF) {
                finished_ = true;
                CheckCount("");
                return false;
            }
            if (received != AVERROR(EAGAIN)) return Damaged(AvError(received));
            if (!SendPacket()) return false;
        }
        return false;
    }

    // Feeds the decoder the next packet of our stream, or the end.
    bool SendPacket() {
        for (;;) {
            const int read = av_read_frame(parts_.format.get(), packet_.get());
            if (read == AVERROR_EOF) {
                avcodec_send_packet(parts_.codec.get(), nullptr);
                return true;
            }
            if (read < 0) return Damaged(AvError(read));
            if (packet_->stream_index != parts_.streamIndex) {
                av_packet_unref(packet_.get());
                continue;
            }
            const int sent = avcodec_send_packet(parts_.codec.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (sent < 0 && sent != AVERROR(EAGAIN)) return Damaged(AvError(sent));
            return true;
        }
    }

    bool Convert() {
        if (frame_->ch_layout.nb_channels != Channels() || frame_->sample_rate != SampleRate()) {
            Fail("the channels or the sample rate change within the stream");
            finished_ = true;
            return false;
        }
        const int64_t pts = frame_->best_effort_timestamp;
        if (!originTaken_) {
            originPts_ = pts;
            originTaken_ = true;
        }
        // While seeking, where the frame lies comes from its timestamp.
        pendingFrame_ = decoded_;
        if (seeking_ && pts != AV_NOPTS_VALUE && originPts_ != AV_NOPTS_VALUE)
            pendingFrame_ = av_rescale_q(
                pts - originPts_, parts_.format->streams[parts_.streamIndex]->time_base, {1, SampleRate()});
        pending_.resize(static_cast<size_t>(frame_->nb_samples) * Channels());
        auto* out = reinterpret_cast<uint8_t*>(pending_.data());
        const int converted =
            swr_convert(parts_.resampler.get(), &out, frame_->nb_samples,
                        const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
        av_frame_unref(frame_.get());
        if (converted < 0) return Damaged(AvError(converted));
        pending_.resize(static_cast<size_t>(converted) * Channels());
        decoded_ = pendingFrame_ + converted;
        return true;
    }

    // A read or decoding error: the end of a cut file, or damage within.
    bool Damaged(const std::string& reason) {
        finished_ = true;
        if (!CheckCount(" (" + reason + ")")) return false;
        Fail("corrupt data (" + reason + ")");
        return false;
    }

    // False, after Fail, when a file ends well before its header's count.
    bool CheckCount(const std::string& complaint) {
        if (!parts_.countBinding || decoded_ >= parts_.announcedFrames - parts_.countSlack) return true;
        Fail("damaged or truncated: only " + std::to_string(decoded_) + " of " +
             std::to_string(parts_.announcedFrames) + " frames decode" + complaint);
        return false;
    }

    OpenParts parts_;
    std::unique_ptr<AVPacket, PacketCloser> packet_;
    std::unique_ptr<AVFrame, FrameCloser> frame_;
    std::vector<float> pending_;
    size_t pendingAt_ = 0;
    int64_t pendingFrame_ = 0;            // the frame pending_ starts at
    int64_t decoded_ = 0;                 // the frame after the last one decoded
    int64_t originPts_ = AV_NOPTS_VALUE;  // the first frame's timestamp
    bool originTaken_ = false;
    bool seeking_ = false;
    bool finished_ = false;
};

// Opens the container and the decoder of its best audio stream. Returns the
// reason on failure.
std::optional<std::string> OpenDecoder(const std::string& url, bool file, OpenParts* parts) {
    AVDictionary* options = nullptr;
    // A playlist or a reference file may name other sources; only local
    // files and the pipe are read.
    av_dict_set(&options, "protocol_whitelist", "file,pipe", 0);
    AVFormatContext* format = nullptr;
    const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) return "cannot decode: " + AvError(opened);
    parts->format.reset(format);
    if (const int found = avformat_find_stream_info(format, nullptr); found < 0)
        return "cannot decode: " + AvError(found);

    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index == AVERROR_STREAM_NOT_FOUND) return std::string("cannot decode: no audio in it");
    if (index < 0) return "cannot decode: " + AvError(index);
    AVStream* stream = format->streams[index];
    // Other streams (a video's pictures) are skipped by the demuxer.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
    parts->streamIndex = index;
    parts->codec.reset(avcodec_alloc_context3(decoder));
    if (!parts->codec) throw std::bad_alloc();
    AVCodecContext* codec = parts->codec.get();
    if (avcodec_parameters_to_context(codec, stream->codecpar) < 0)
        return std::string("cannot decode: unusable stream parameters");
    if (const int ready = avcodec_open2(codec, decoder, nullptr); ready < 0)
        return "cannot decode: " + AvError(ready);
    if (codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0)
        return std::string("cannot decode: no sample rate or channels in the header");
    if (codec->sample_rate < kMinSampleRate || codec->sample_rate > kMaxSampleRate)
        return "cannot decode: a sample rate of " + std::to_string(codec->sample_rate) +
               " Hz is not that of audio";

    SwrContext* resampler = nullptr;
    if (swr_alloc_set_opts2(&resampler, &codec->ch_layout, AV_SAMPLE_FMT_FLT, codec->sample_rate,
                            &codec->ch_layout, codec->sample_fmt, codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        return std::string("cannot decode: cannot convert its samples");
    }
    parts->resampler.reset(resampler);

    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        parts->announcedFrames = av_rescale_q(stream->duration, stream->time_base, {1, codec->sample_rate});
    parts->countIsLength =
        parts->announcedFrames > 0 && format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM;
    parts->seekable = file && format->pb != nullptr && (format->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0;
    parts->countBinding = parts->countIsLength && parts->seekable;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(stream->codecpar->codec_id);
    if (descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_LOSSY) != 0)
        parts->countSlack = std::max<int64_t>(
            kLossyCountSlack, 2 * int64_t{codec->frame_size} + stream->codecpar->initial_padding);
    return std::nullopt;
}

}  // namespace

}  // namespace host

static_assert(std::is_same_v<decltype(&pyrewick_open_decoder), host::DecoderEntry>,
              "the entry is of the type its loader calls");

extern "C" __attribute__((visibility("default"))) host::AudioStream* pyrewick_open_decoder(
    const std::string& name, const std::string& url, bool file, std::string* error) {
    host::ConfigureLibraries();
    host::OpenParts parts;
    if (const std::optional<std::string> problem = host::OpenDecoder(url, file, &parts)) {
        *error = name + ": " + *problem;
        return nullptr;
    }
    auto stream = std::make_unique<host::DecoderStream>(name, std::move(parts));
    if (!stream->Prime()) {
        *error = stream->Error();
        return nullptr;
    }
    return stream.release();
}
