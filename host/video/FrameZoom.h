// Nearest-neighbour enlargement of 32-bit pictures, so pixel art stays
// sharp when a video is made bigger than the window.
#pragma once

#include <cstdint>
#include <span>

namespace host {

// Writes `source` (`width` x `height` words, rows top to bottom) enlarged
// `zoom` times in both directions into `target`, which must hold
// width * zoom x height * zoom words. zoom 1 copies. Any thread.
void ZoomNearest(std::span<const uint32_t> source, int width, int height, int zoom,
                 std::span<uint32_t> target);

}  // namespace host
