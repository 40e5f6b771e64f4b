/*
 * Streams raw pixel rows into a pending output: both Write forms end in WriteRows, and Close
 * commits the result. The stream belongs to the output, so it is only borrowed here.
 */
#include "host/render/FrameDump.h"

#include <cerrno>
#include <cstdint>

#include "kit/interface/Bitmap.h"

namespace host {

bool FrameDump::Open(const std::string& path, bool overwrite, std::string* error) {
    if (!output_.Create(path, overwrite, error)) return false;
    file_ = output_.Stream(error);
    // Create may already have made a temporary file, which must not stay behind.
    if (!file_) output_.Abandon();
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
    // Rows without padding go in one write, which skips the stream's buffer.
    if (static_cast<size_t>(bytesPerRow) == rowBytes) {
        const size_t bytes = rowBytes * static_cast<size_t>(height);
        failed_ = std::fwrite(bits, 1, bytes, file_) != bytes;
    } else {
        // With width 3 and 16 bytes per row, 12 bytes are written and 4 skipped.
        for (int32_t y = 0; y < height && !failed_; ++y)
            failed_ =
                std::fwrite(bits + static_cast<size_t>(y) * bytesPerRow, 1, rowBytes, file_) != rowBytes;
    }
    // Reached with a failure only once, as later calls return early, so errno still belongs to the
    // failed write.
    if (failed_) output_.NoteFailure(errno);
}

bool FrameDump::Close(std::string* error) {
    if (!file_) return true;
    file_ = nullptr;
    return output_.Commit(error);
}

}  // namespace host
