// The frame dump of `render --dump-bitmaps`: every bitmap the display window
// composes, appended as it is drawn.
#pragma once

#include <cstdio>
#include <string>

class BBitmap;

namespace host {

// Appends every bitmap it is given, rows without padding.
class FrameDump {
public:
    // Opens `path` ("-" for standard output). False with *error set when it
    // cannot be written.
    bool Open(const std::string& path, std::string* error);
    // Appends one bitmap; after a write error the rest is dropped and Close
    // reports it.
    void Write(const BBitmap* bitmap);
    // Flushes and closes. False with *error set when any write failed.
    bool Close(std::string* error);

private:
    FILE* file_ = nullptr;
    bool failed_ = false;
};

}  // namespace host
