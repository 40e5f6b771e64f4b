/*
 * Enlarges pictures by whole factors and works out where an enlarged picture sits in a frame. The
 * version with strides does the copying; the two span versions check buffer sizes by assertion and
 * turn packed rows, or a placement from CentredZoom, into its pointers and strides.
 */
#include "kit/interface/PixelZoom.h"

#include <algorithm>
#include <cassert>
#include <cstring>

inline namespace pyrewick_kit {

namespace kit {

void ZoomNearest(const uint32* source, int32 width, int32 height, std::size_t sourceStride, int32 zoom,
                 uint32* target, std::size_t targetStride) {
    zoom = std::max(1, zoom);
    const std::size_t rowWords = static_cast<std::size_t>(width) * static_cast<std::size_t>(zoom);
    for (int32 y = 0; y < height; ++y) {
        const uint32* in = source + static_cast<std::size_t>(y) * sourceStride;
        uint32* out = target + static_cast<std::size_t>(y) * static_cast<std::size_t>(zoom) * targetStride;
        if (zoom == 1) {
            // Rows are copied one by one because the two strides may differ. As with any memcpy,
            // source and target must not overlap.
            std::memcpy(out, in, rowWords * sizeof(uint32));
            continue;
        }
        // Widens one row: at zoom 3 the pixels A B become A A A B B B.
        for (int32 x = 0; x < width; ++x) std::fill_n(out + static_cast<std::size_t>(x) * zoom, zoom, in[x]);
        // The other rows of the block repeat the one just widened.
        for (int32 copy = 1; copy < zoom; ++copy)
            std::memcpy(out + static_cast<std::size_t>(copy) * targetStride, out, rowWords * sizeof(uint32));
    }
}

void ZoomNearest(std::span<const uint32> source, int32 width, int32 height, int32 zoom,
                 std::span<uint32> target) {
    const std::size_t rowWords = static_cast<std::size_t>(width);
    const std::size_t scale = static_cast<std::size_t>(std::max(1, zoom));
    [[maybe_unused]] const std::size_t pixels = rowWords * static_cast<std::size_t>(height);
    assert(source.size() >= pixels && target.size() >= pixels * scale * scale &&
           "ZoomNearest needs buffers of the sizes it names");
    ZoomNearest(source.data(), width, height, rowWords, zoom, target.data(), rowWords * scale);
}

ZoomPlacement CentredZoom(int32 width, int32 height, int32 frameWidth, int32 frameHeight) {
    ZoomPlacement placement;
    // The tighter direction decides: 320 x 240 in 1000 x 800 gives min(3, 3) = 3. A picture larger
    // than the frame divides to 0 and is raised to 1; the inner max calls prevent division by
    // zero.
    placement.zoom =
        std::max(1, std::min(frameWidth / std::max(1, width), frameHeight / std::max(1, height)));
    // Half the spare room with its lowest bit cleared: 50 gives 25, then 24. Negative room gives
    // 0.
    const auto evenHalf = [](int32 room) { return std::max(0, room) / 2 & ~1; };
    placement.left = evenHalf(frameWidth - width * placement.zoom);
    placement.top = evenHalf(frameHeight - height * placement.zoom);
    return placement;
}

void ZoomNearest(std::span<const uint32> source, int32 width, int32 height, ZoomPlacement placement,
                 std::span<uint32> frame, int32 frameWidth) {
    const std::size_t stride = static_cast<std::size_t>(frameWidth);
    // Index of the picture's first word: left 20 and top 40 in a frame 1000 wide give 40 * 1000 +
    // 20 = 40020.
    const std::size_t first = static_cast<std::size_t>(placement.top) * stride + placement.left;
    [[maybe_unused]] const std::size_t rows = static_cast<std::size_t>(height) * std::max(1, placement.zoom);
    assert(source.size() >= static_cast<std::size_t>(width) * height &&
           frame.size() >= first + (rows - 1) * stride + static_cast<std::size_t>(width) * placement.zoom &&
           "ZoomNearest needs a frame that holds the placed picture");
    // Passing the frame's full width as the target stride steps over the background on both sides
    // of the picture.
    ZoomNearest(source.data(), width, height, static_cast<std::size_t>(width), placement.zoom,
                frame.data() + first, stride);
}

}  // namespace kit

}  // namespace pyrewick_kit
