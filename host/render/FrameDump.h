// The frame dumps of `render`: every bitmap the display window composes,
// appended as it is drawn (--dump-bitmaps), or every picture the window
// shows (--dump-window), into a file that appears only when complete
// (PendingOutput).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/output/PendingOutput.h"
#include "kit/support/Forward.h"

namespace host {

// Appends every bitmap it is given, rows without padding.
class FrameDump {
public:
    // Prepares `path` ("-" for standard output), refusing an existing file
    // unless `overwrite`. False with *error set when it cannot be written.
    bool Open(const std::string& path, bool overwrite, std::string* error);
    // Appends one bitmap; after a write error the rest is dropped and Close
    // reports it.
    void Write(const BBitmap* bitmap);
    // Appends one picture of `width` x `height` words, rows top to bottom.
    void Write(const std::vector<uint32_t>& pixels, int32_t width, int32_t height);
    // Flushes and moves the file into place. False with *error set, and no
    // file left, when any write failed. A dump never closed is removed.
    bool Close(std::string* error);

private:
    // Rows of 32-bit pixels, `bytesPerRow` apart, written without padding.
    void WriteRows(const uint8_t* bits, int32_t width, int32_t height, int32_t bytesPerRow);

    PendingOutput output_;
    FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace host
