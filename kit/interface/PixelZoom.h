// Nearest-neighbour enlargement of 32-bit pictures (0xAARRGGBB words, rows
// top to bottom): each pixel becomes a zoom x zoom block of itself, so pixel
// art stays sharp at any whole-number size. The SDL screen shows windows
// this way and the host enlarges its pictures and videos with it.
//
// Target pixel (x, y) is source pixel (x / zoom, y / zoom); the alpha byte
// is copied as it is. A zoom below 1 counts as 1 (a plain copy). Pure; any
// thread.
#pragma once

#include <cstddef>
#include <span>

#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

namespace kit {

// Rows apart by a stride of their own, as in a display surface: `source`
// holds `height` rows of `width` words, `sourceStride` words apart; `target`
// receives height * zoom rows of width * zoom words, `targetStride` words
// apart. Words past a target row's width stay as they were.
void ZoomNearest(const uint32* source, int32 width, int32 height, std::size_t sourceStride, int32 zoom,
                 uint32* target, std::size_t targetStride);

// Packed rows (each row right after the one before): `target` must hold
// width * zoom x height * zoom words.
void ZoomNearest(std::span<const uint32> source, int32 width, int32 height, int32 zoom,
                 std::span<uint32> target);

// Where a picture lands in a frame of its own size: enlarged by `zoom`, its
// top-left corner at (left, top).
struct ZoomPlacement {
    int32 zoom = 1;
    int32 left = 0;
    int32 top = 0;
};

// The largest whole zoom at which a width x height picture fits a
// frameWidth x frameHeight frame (at least 1), centred. The offsets are
// rounded down to even numbers, so that the 2 x 2 blocks of a 4:2:0 video's
// colour planes never straddle the picture's edge.
ZoomPlacement CentredZoom(int32 width, int32 height, int32 frameWidth, int32 frameHeight);

// Packed rows into a packed frame of frameWidth words a row, large enough
// for `placement`: the enlarged picture goes where the placement puts it;
// the frame's other words stay as they were (its background).
void ZoomNearest(std::span<const uint32> source, int32 width, int32 height, ZoomPlacement placement,
                 std::span<uint32> frame, int32 frameWidth);

}  // namespace kit

}  // namespace pyrewick_kit
