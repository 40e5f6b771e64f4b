#include "host/render/FrameDump.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "kit/interface/Bitmap.h"

namespace host {

bool FrameDump::Open(const std::string& path, std::string* error) {
    file_ = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
    if (!file_) *error = "cannot write " + path + ": " + std::strerror(errno);
    return file_ != nullptr;
}

void FrameDump::Write(const BBitmap* bitmap) {
    if (!file_ || failed_) return;
    const auto* bits = static_cast<const uint8_t*>(bitmap->Bits());
    const size_t rowBytes = static_cast<size_t>(bitmap->Width()) * 4;
    for (int32 y = 0; y < bitmap->Height() && !failed_; ++y)
        failed_ = std::fwrite(bits + y * bitmap->BytesPerRow(), 1, rowBytes, file_) != rowBytes;
}

bool FrameDump::Close(std::string* error) {
    if (!file_) return true;
    const bool closed = file_ == stdout ? std::fflush(file_) == 0 : std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed_ || !closed) *error = "cannot write the frame dump: " + std::string(std::strerror(errno));
    return !failed_ && closed;
}

}  // namespace host
