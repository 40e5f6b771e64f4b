#include "gst/PicturePlacement.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace gstpyrewick {

PicturePlacement PlacePicture(int pictureWidth, int pictureHeight, int frameWidth, int frameHeight) {
    const int zoom = std::min(frameWidth / pictureWidth, frameHeight / pictureHeight);
    if (zoom < 1) return {};
    return {zoom, (frameWidth - pictureWidth * zoom) / 2, (frameHeight - pictureHeight * zoom) / 2};
}

void DrawPicture(std::span<const uint32_t> pixels, int width, int height, const PicturePlacement& placement,
                 uint8_t* frame, int stride) {
    assert(placement.zoom >= 1 && pixels.size() >= static_cast<size_t>(width) * height &&
           "DrawPicture needs a placement that fits and the whole picture");
    const int zoom = placement.zoom;
    const size_t rowBytes = static_cast<size_t>(width) * zoom * sizeof(uint32_t);
    uint8_t* target = frame + static_cast<size_t>(placement.top) * stride + placement.left * sizeof(uint32_t);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = pixels.data() + static_cast<size_t>(y) * width;
        // Frame rows need not be aligned for words.
        uint8_t* first = target;
        for (int x = 0; x < width; ++x)
            for (int repeat = 0; repeat < zoom; ++repeat, target += sizeof(uint32_t))
                std::memcpy(target, &row[x], sizeof(uint32_t));
        target = first + stride;
        // The other rows of the block repeat the one just widened.
        for (int repeat = 1; repeat < zoom; ++repeat, target += stride) std::memcpy(target, first, rowBytes);
    }
}

}  // namespace gstpyrewick
