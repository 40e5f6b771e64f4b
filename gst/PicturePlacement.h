// Where the window's picture goes in an output frame larger than it: enlarged
// by the largest whole factor that fits, pixels kept sharp, and centred.
#pragma once

#include <cstdint>
#include <span>

namespace gstpyrewick {

struct PicturePlacement {
    int zoom = 0;  // 0: the frame is too small for the picture
    int left = 0;
    int top = 0;
};

// The placement of a `pictureWidth` x `pictureHeight` picture in a
// `frameWidth` x `frameHeight` frame. Any thread.
PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, int frameWidth, int frameHeight);

// Draws `pixels` (`width` x `height` words, rows top to bottom) into `frame`,
// whose rows are `stride` bytes apart (a multiple of 4), as `placement`
// says; the rest of the frame is left alone. The placement must have come from PlacePicture for
// this picture and frame. Any thread.
void DrawPicture(std::span<const uint32_t> pixels, int width, int height, const PicturePlacement& placement,
                 uint8_t* frame, int stride);

}  // namespace gstpyrewick
