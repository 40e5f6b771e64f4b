/*
 * Encodes a clip's float samples into a file through libsndfile. The format is checked before the
 * path is touched, then the file is opened, written and closed, and a failure at any of these
 * steps puts a message in *error and returns false. On success *error is left as it was.
 */
#include "tests/support/AudioWriter.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace test {

namespace {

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

}  // namespace

bool WriteAudioFile(const std::string& path, const host::AudioClip& clip, int format, int64_t maxFrames,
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
    // Remembered so that a refused open deletes only a file this call made.
    const bool existed = stat(path.c_str(), &existing) == 0;
    SndfilePtr file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) {
        *error = path + ": cannot write audio: " + Reason(sf_strerror(nullptr));
        // Some encoders refuse only after the file was made (Opus at 44.1 kHz).
        if (!existed) std::remove(path.c_str());
        return false;
    }
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // With a 1000-frame clip, a maxFrames of 300 gives 300, while 5000 and -1 both give 1000.
    const int64_t frames = maxFrames < 0 ? clip.FrameCount() : std::min(maxFrames, clip.FrameCount());
    const bool written = sf_writef_float(file.get(), clip.samples.data(), frames) == frames;
    // Fetched while the handle is still open. Releasing the pointer next keeps its deleter from
    // closing the file twice and lets the result of sf_close be checked.
    const std::string reason = Reason(sf_strerror(file.get()));
    const bool closed = sf_close(file.release()) == 0;
    if (!written || !closed) {
        *error = path + ": cannot write audio: " + reason;
        // Opening for writing has already truncated whatever was at the path, so the file goes
        // even if one existed before.
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace test
