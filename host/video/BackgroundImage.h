// A background image for the frames, read and scaled by the `ffmpeg`
// program, which reads every common image format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/video/FrameLayout.h"

namespace host {

// The image at `path` scaled to cover `size` (keeping its proportions, the
// overhang cut off evenly), as opaque 0xAARRGGBB words. False with *error
// set ("PATH: reason") when it cannot be read. The thread that renders.
bool ReadBackgroundImage(const std::string& path, FrameSize size, std::vector<uint32_t>* pixels,
                         std::string* error, const std::string& program = "ffmpeg");

}  // namespace host
