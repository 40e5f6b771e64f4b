// How the window's picture fills the frames of a video or the last picture:
// the frame's size, where the picture goes in it, enlarged by a whole
// factor with its pixels kept sharp, and the background around it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/interface/PixelZoom.h"

namespace host {

// A frame size as --size gives it.
struct FrameSize {
    int width = 0;
    int height = 0;
};

// The smallest and largest frames: the window's picture, and a limit far
// past any screen that keeps a frame's bytes in a 32-bit count.
inline constexpr FrameSize kMinFrameSize{276, 116};
inline constexpr int kMaxFrameSide = 8192;

// "1920x1080" or one of the names 720p, 1080p, square (1080 x 1080) and
// vertical (1080 x 1920). False with *error set for anything else, for an
// odd side (4:2:0 video halves both) or for a size outside the limits.
bool ParseFrameSize(const std::string& text, FrameSize* size, std::string* error);

// "#rrggbb" as an opaque 0xAARRGGBB word; nullopt for anything else.
std::optional<uint32_t> ParseColor(const std::string& text);

struct FrameLayout {
    int width = 0;  // of the frame
    int height = 0;
    kit::ZoomPlacement placement;
    uint32_t color = 0xFF000000;  // the background, where there is no image
    std::vector<uint32_t> image;  // a background of width x height words, or empty

    // Whether the picture covers the whole frame.
    bool Filled(int pictureWidth, int pictureHeight) const;
    // A frame holding the background alone.
    std::vector<uint32_t> Background() const;
    // Puts the picture, enlarged, where the layout places it in `frame`,
    // leaving the background around it as it is.
    void Place(std::span<const uint32_t> picture, int pictureWidth, int pictureHeight,
               std::span<uint32_t> frame) const;
};

// The picture enlarged `zoom` times, filling the frame.
FrameLayout ZoomLayout(int pictureWidth, int pictureHeight, int zoom);
// The picture in a frame of `size`, at the largest whole zoom that fits,
// centred on a background of `color`, or `image` (size.width x
// size.height words) when it is not empty.
FrameLayout SizedLayout(int pictureWidth, int pictureHeight, FrameSize size, uint32_t color,
                        std::vector<uint32_t> image);

}  // namespace host
