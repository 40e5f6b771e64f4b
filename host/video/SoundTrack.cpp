#include "host/video/SoundTrack.h"

#include <sndfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/audio/AudioFile.h"

namespace host {

namespace {
constexpr int kWavSuffixLength = 4;
}

SoundTrack::~SoundTrack() {
    if (!path_.empty()) unlink(path_.c_str());
}

bool SoundTrack::Write(const AudioClip& clip, int64_t micros, std::string* error) {
    std::error_code failure;
    std::filesystem::path directory = std::filesystem::temp_directory_path(failure);
    if (failure) directory = "/tmp";
    std::string name = (directory / "pyrewick-sound-XXXXXX.wav").string();
    const int fd = mkstemps(name.data(), kWavSuffixLength);
    if (fd < 0) {
        *error = "cannot make a temporary sound track in " + directory.string() + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    path_ = name;
    return WriteAudioFile(path_, clip, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                          FramesForMicros(micros, clip.sampleRate), error);
}

}  // namespace host
