/*
 * Widens each source row once by repeating every pixel `zoom` times, then copies the widened row
 * for the rest of its block. A row A B at zoom 2 becomes A A B B, written twice.
 */
#include "host/video/FrameZoom.h"

#include <algorithm>
#include <cassert>

namespace host {

void ZoomNearest(std::span<const uint32_t> source, int width, int height, int zoom,
                 std::span<uint32_t> target) {
    assert(zoom >= 1 && source.size() >= static_cast<size_t>(width) * height &&
           target.size() >= static_cast<size_t>(width) * height * zoom * zoom &&
           "ZoomNearest needs zoom >= 1 and buffers of the sizes it names");
    const size_t targetWidth = static_cast<size_t>(width) * zoom;
    // Runs on through the target without gaps, so target rows must lie directly one after another.
    uint32_t* out = target.data();
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = source.data() + static_cast<size_t>(y) * width;
        uint32_t* first = out;
        for (int x = 0; x < width; ++x) out = std::fill_n(out, zoom, row[x]);
        // The other rows of the block repeat the one just widened.
        for (int repeat = 1; repeat < zoom; ++repeat) out = std::copy_n(first, targetWidth, out);
    }
}

}  // namespace host
