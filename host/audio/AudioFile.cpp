#include "host/audio/AudioFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "host/audio/ContainerCheck.h"

namespace host {

namespace {

// Frames decoded per libsndfile call: large enough to amortise the call,
// small enough that a lying header cannot make us allocate ahead of data.
constexpr sf_count_t kChunkFrames = 1 << 16;

// Sample rates of real audio. A header outside them is damaged, and the
// analysis could not use it: at a few hertz its window has no frame, at
// billions it would take gigabytes.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 1'536'000;

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// libsndfile's messages end in a full stop; ours are embedded in a line.
std::string Reason(const char* message) {
    std::string reason = message != nullptr ? message : "unknown error";
    while (!reason.empty() && (reason.back() == '.' || reason.back() == '\n')) reason.pop_back();
    return reason;
}

// The MP3 decoder beneath libsndfile prints its warnings on standard error;
// our report must stay one line, so they go to /dev/null meanwhile.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

// Why sf_open failed. The file is known to exist by now, so libsndfile's
// complaint that it is missing or not a regular file (what it says when no
// decoder makes sense of the data) is put the way it is meant.
std::string OpenFailureReason() {
    std::string reason = Reason(sf_strerror(nullptr));
    if (reason.find("regular file") != std::string::npos) return "unrecognised or damaged data";
    return reason;
}

std::optional<std::string> CheckReadableFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::string("cannot open: ") + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return std::string("not a regular file");
    if (info.st_size == 0) return std::string("empty file");
    return std::nullopt;
}

// Reads up to `wanted` frames (all of them when negative). Returns the
// frames read; stops early at the end of the data or on a decoding error.
int64_t ReadFrames(SNDFILE* file, int channels, int64_t wanted, std::vector<float>& samples) {
    int64_t total = 0;
    while (wanted < 0 || total < wanted) {
        const sf_count_t chunk =
            wanted < 0 ? kChunkFrames : std::min<sf_count_t>(kChunkFrames, wanted - total);
        samples.resize(static_cast<size_t>((total + chunk) * channels));
        const sf_count_t got = sf_readf_float(file, samples.data() + total * channels, chunk);
        if (got <= 0) break;
        total += got;
    }
    samples.resize(static_cast<size_t>(total * channels));
    return total;
}

// Frames that a lossy stream may fall short of its header's count without
// being cut: libsndfile's count for Ogg Vorbis, Opus and MP3 comes from
// granule positions or frame headers and can run a little past what the
// decoder yields. Less than one codec block; a cut file loses far more.
constexpr int64_t kLossyCountSlack = 2048;

bool IsLossy(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<AudioClip> LoadAudioFile(const std::string& path, int64_t maxMicros, std::string* error) {
    std::optional<std::string> problem = CheckReadableFile(path);
    if (!problem) problem = FindTruncation(path);
    if (problem) {
        *error = path + ": " + *problem;
        return std::nullopt;
    }
    QuietStderr quiet;
    SF_INFO info{};
    SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        *error = path + ": cannot decode: " + OpenFailureReason();
        return std::nullopt;
    }
    if (info.samplerate <= 0 || info.channels <= 0) {
        *error = path + ": cannot decode: no sample rate or channels in the header";
        return std::nullopt;
    }
    if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate) {
        *error = path + ": cannot decode: a sample rate of " + std::to_string(info.samplerate) +
                 " Hz is not that of audio";
        return std::nullopt;
    }

    AudioClip clip;
    clip.name = path;
    clip.sampleRate = info.samplerate;
    clip.channels = info.channels;
    const bool lengthKnown = info.frames >= 0 && info.frames != SF_COUNT_MAX;
    int64_t wanted = lengthKnown ? info.frames : -1;
    if (maxMicros > 0) {
        const int64_t limit = FramesForMicros(maxMicros, info.samplerate);
        wanted = wanted < 0 ? limit : std::min(wanted, limit);
    }
    int64_t got = 0;
    try {
        got = ReadFrames(file.get(), info.channels, wanted, clip.samples);
    } catch (const std::bad_alloc&) {
        *error = path + ": too long to decode into memory";
        return std::nullopt;
    }
    const bool decoderFailed = sf_error(file.get()) != SF_ERR_NO_ERROR;
    const std::string complaint = decoderFailed ? " (" + Reason(sf_strerror(file.get())) + ")" : "";
    const int64_t slack = IsLossy(info.format) && !decoderFailed ? kLossyCountSlack : 0;
    if (lengthKnown && got < wanted - slack) {
        *error = path + ": damaged or truncated: only " + std::to_string(got) + " of " +
                 std::to_string(wanted) + " frames decode" + complaint;
        return std::nullopt;
    }
    if (decoderFailed) {
        *error = path + ": corrupt data" + complaint;
        return std::nullopt;
    }
    if (got == 0) {
        *error = path + ": no audio in the file";
        return std::nullopt;
    }
    return clip;
}

bool WriteAudioFile(const std::string& path, const AudioClip& clip, int format, int64_t maxFrames,
                    std::string* error) {
    SF_INFO info{};
    info.samplerate = clip.sampleRate;
    info.channels = clip.channels;
    info.format = format;
    // Checked first: sf_open would create the file before refusing.
    if (sf_format_check(&info) != SF_TRUE) {
        *error = path + ": cannot write audio: the format cannot carry " + std::to_string(clip.channels) +
                 " channels at " + std::to_string(clip.sampleRate) + " Hz";
        return false;
    }
    struct stat existing {};
    const bool existed = stat(path.c_str(), &existing) == 0;
    SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) {
        *error = path + ": cannot write audio: " + Reason(sf_strerror(nullptr));
        // Some encoders refuse only after the file was made (Opus at 44.1 kHz).
        if (!existed) std::remove(path.c_str());
        return false;
    }
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const int64_t frames = maxFrames < 0 ? clip.FrameCount() : std::min(maxFrames, clip.FrameCount());
    const bool written = sf_writef_float(file.get(), clip.samples.data(), frames) == frames;
    const std::string reason = Reason(sf_strerror(file.get()));
    const bool closed = sf_close(file.release()) == 0;
    if (!written || !closed) {
        *error = path + ": cannot write audio: " + reason;
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace host
