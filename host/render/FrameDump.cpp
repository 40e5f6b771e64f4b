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
    WriteRows(static_cast<const uint8_t*>(bitmap->Bits()), bitmap->Width(), bitmap->Height(),
              bitmap->BytesPerRow());
}

void FrameDump::Write(const std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
    WriteRows(reinterpret_cast<const uint8_t*>(pixels.data()), width, height, width * 4);
}

void FrameDump::WriteRows(const uint8_t* bits, int32_t width, int32_t height, int32_t bytesPerRow) {
    if (!file_ || failed_) return;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height && !failed_; ++y)
        failed_ = std::fwrite(bits + static_cast<size_t>(y) * bytesPerRow, 1, rowBytes, file_) != rowBytes;
}

bool FrameDump::Close(std::string* error) {
    if (!file_) return true;
    const bool closed = file_ == stdout ? std::fflush(file_) == 0 : std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed_ || !closed) *error = "cannot write the frame dump: " + std::string(std::strerror(errno));
    return !failed_ && closed;
}

}  // namespace host
