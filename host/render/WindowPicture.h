// The display window's picture as the headless screen holds it, read back
// for the video and the last picture, framed on request.
#pragma once

#include <cstdint>
#include <vector>

#include "host/video/FrameLayout.h"
#include "kit/support/Forward.h"
#include "kit/support/SupportDefs.h"

namespace host {

struct Picture {
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom
    int32 width = 0;
    int32 height = 0;
};

// The window's picture at the moment. False when the window is gone.
bool ReadPicture(BWindow* window, Picture* picture);

// `picture` in a frame of `layout`: enlarged, pixels kept sharp, on its
// background.
Picture Framed(const Picture& picture, const FrameLayout& layout);

}  // namespace host
