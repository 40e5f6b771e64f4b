// Yuv420Frames: the frames of a FrameLayout as planar 4:2:0 YUV, the form
// the .mp4, .mkv and .webm videos keep, made here so that the encoder's
// process need not convert them on its one main thread.
//
// BT.601's matrix in the limited range (luma 16 to 235, colour 16 to 240),
// what ffmpeg's scaler assumes for untagged video and what the encoder tags
// the videos with. Each colour sample is the mean of its 2 x 2 block of
// pixels: at an even zoom a block lies within one window pixel and keeps
// that pixel's colour exactly.
//
// Since the picture is enlarged by a whole factor, luma is worked out once
// per window pixel and colour once per block from at most four window
// pixels; the enlarged frame itself is never made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/video/FrameLayout.h"

namespace host {

// Bytes of a width x height frame: the luma plane, then the blue and red
// difference planes at half the width and height.
size_t Yuv420Bytes(int width, int height);

// `pixels` (width x height words 0xAARRGGBB, even sides) as planar 4:2:0:
// the definition that Yuv420Frames::Place follows. Any thread.
std::vector<uint8_t> ToYuv420(std::span<const uint32_t> pixels, int width, int height);

class Yuv420Frames {
public:
    // Frames of `layout` for pictures of pictureWidth x pictureHeight: even
    // sides, placed at even offsets (as the window's picture and CentredZoom
    // give), so that no block holds both picture and background.
    Yuv420Frames(const FrameLayout& layout, int pictureWidth, int pictureHeight);

    // Writes the picture's part of `frame` (Yuv420Bytes of the layout's
    // size; its background from ToYuv420), leaving the background around it
    // as it is. The thread that owns it.
    void Place(std::span<const uint32_t> picture, std::span<uint8_t> frame);

private:
    void ConvertPixels(std::span<const uint32_t> picture);
    void PlaceLuma(std::span<uint8_t> plane) const;
    // At an even zoom each block lies within one window pixel and takes its
    // colour; at an odd one a block may share up to four.
    void PlaceWholeBlocks(std::span<uint8_t> blue, std::span<uint8_t> red) const;
    void PlaceSharedBlocks(std::span<const uint32_t> picture, std::span<uint8_t> blue,
                           std::span<uint8_t> red) const;

    int frameWidth_;
    int frameHeight_;
    int pictureWidth_;
    int pictureHeight_;
    int zoom_;
    int left_;
    int top_;
    // Per window pixel of the picture being placed: its luma, and at an
    // even zoom its colour.
    std::vector<uint8_t> luma_;
    std::vector<uint8_t> blue_;
    std::vector<uint8_t> red_;
    // Per enlarged column and row: the window column and row it shows (for
    // blocks shared by window pixels).
    std::vector<int> sourceColumn_;
    std::vector<int> sourceRow_;
};

}  // namespace host
