/*
 * Fits a picture into a frame in two steps: the zoom and offsets are worked out first, then the
 * pixels are enlarged straight into the frame's memory at that place.
 */
#include "gst/PicturePlacement.h"

#include <algorithm>
#include <cassert>

#include "kit/interface/PixelZoom.h"

namespace gstpyrewick {

PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, int frameWidth, int frameHeight) {
    // A 276 x 116 picture in a 1280 x 720 frame gets min(4, 6) = 4, then left 88 and top 128.
    const int zoom = std::min(frameWidth / pictureWidth, frameHeight / pictureHeight);
    if (zoom < 1) return {};
    return {zoom, (frameWidth - pictureWidth * zoom) / 2, (frameHeight - pictureHeight * zoom) / 2};
}

void DrawPicture(std::span<const uint32_t> pixels, int width, int height, const PicturePlacement& placement,
                 uint8_t* frame, int stride) {
    assert(placement.zoom >= 1 && pixels.size() >= static_cast<size_t>(width) * height && stride % 4 == 0 &&
           "DrawPicture needs a placement that fits, the whole picture and rows of whole words");
    // Video frames are allocated aligned for their pixels.
    auto* target =
        reinterpret_cast<uint32*>(frame + static_cast<size_t>(placement.top) * stride) + placement.left;
    // The last argument is a stride in words, hence the division of the byte stride.
    kit::ZoomNearest(pixels.data(), width, height, static_cast<size_t>(width), placement.zoom, target,
                     static_cast<size_t>(stride) / sizeof(uint32));
}

}  // namespace gstpyrewick
