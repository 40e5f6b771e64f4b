/*
 * Turns the size and colour options into checked values, and builds the layouts that put a picture
 * into a frame. ZoomLayout derives the frame from the picture, while SizedLayout fits the picture
 * into a given frame. A frame is made by taking Background and then calling Place on it, since
 * Place leaves the surroundings alone.
 */
#include "host/video/FrameLayout.h"

#include <algorithm>
#include <charconv>

namespace host {

namespace {

struct NamedSize {
    const char* name;
    FrameSize size;
};

constexpr NamedSize kNamedSizes[] = {
    {"720p", {1280, 720}},
    {"1080p", {1920, 1080}},
    {"square", {1080, 1080}},
    {"vertical", {1080, 1920}},
};

// The whole text must be digits that fit an int: a trailing space, a plus sign or an overflow
// fails. A minus sign does parse, and the range check in ParseFrameSize then refuses the negative
// side.
bool ParseSide(std::string_view text, int* side) {
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), *side);
    return failure == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

bool ParseFrameSize(const std::string& text, FrameSize* size, std::string* error) {
    const auto named = std::find_if(std::begin(kNamedSizes), std::end(kNamedSizes),
                                    [&](const NamedSize& entry) { return text == entry.name; });
    // The split is at the first 'x', so "1x2x3" gives "2x3" as its second side, which ParseSide
    // refuses.
    const size_t cross = text.find('x');
    if (named != std::end(kNamedSizes)) {
        *size = named->size;
    } else if (cross == std::string::npos ||
               !ParseSide(std::string_view(text).substr(0, cross), &size->width) ||
               !ParseSide(std::string_view(text).substr(cross + 1), &size->height)) {
        *error = "--size: '" + text + "' is not WIDTHxHEIGHT, 720p, 1080p, square or vertical";
        return false;
    }
    // By now *size is already written, so its contents mean something to the caller only when the
    // result is true.
    if (size->width < kMinFrameSize.width || size->height < kMinFrameSize.height ||
        size->width > kMaxFrameSide || size->height > kMaxFrameSide) {
        *error = "--size: " + text + " is outside " + std::to_string(kMinFrameSize.width) + "x" +
                 std::to_string(kMinFrameSize.height) + " to " + std::to_string(kMaxFrameSide) + "x" +
                 std::to_string(kMaxFrameSide);
        return false;
    }
    if (size->width % 2 != 0 || size->height % 2 != 0) {
        *error = "--size: " + text + " has an odd side; videos need even ones";
        return false;
    }
    return true;
}

std::optional<uint32_t> ParseColor(const std::string& text) {
    // "#ff8000" gives 0xFFFF8000. The fixed length demands exactly six digits, so the short form
    // "#f80" is refused.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    uint32_t rgb = 0;
    const auto [end, failure] = std::from_chars(text.data() + 1, text.data() + text.size(), rgb, 16);
    if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return 0xFF000000u | rgb;
}

// Both sides must match exactly: a 300 x 200 picture at zoom 4 is 1200 x 800 and does not fill a
// 1280 x 800 frame.
bool FrameLayout::Filled(int pictureWidth, int pictureHeight) const {
    return pictureWidth * placement.zoom == width && pictureHeight * placement.zoom == height;
}

std::vector<uint32_t> FrameLayout::Background() const {
    // The image goes out as it is, without a size check; it must already hold width x height
    // words.
    if (!image.empty()) return image;
    return std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), color);
}

void FrameLayout::Place(std::span<const uint32_t> picture, int pictureWidth, int pictureHeight,
                        std::span<uint32_t> frame) const {
    // The frame's width is passed as the row length of the target, because the enlarged picture
    // may be narrower than the frame.
    kit::ZoomNearest(picture, pictureWidth, pictureHeight, placement, frame, width);
}

FrameLayout ZoomLayout(int pictureWidth, int pictureHeight, int zoom) {
    FrameLayout layout;
    layout.width = pictureWidth * zoom;
    layout.height = pictureHeight * zoom;
    // Zoom 3 makes a 276 x 116 picture an 828 x 348 frame. With no offset and no margin, the
    // default colour never shows.
    layout.placement = {zoom, 0, 0};
    return layout;
}

FrameLayout SizedLayout(int pictureWidth, int pictureHeight, FrameSize size, uint32_t color,
                        std::vector<uint32_t> image) {
    FrameLayout layout;
    layout.width = size.width;
    layout.height = size.height;
    // A 276 x 116 picture in 1920 x 1080 gets zoom 6, as 7 would need 1932 columns. It covers 1656
    // x 696, which leaves 132 columns at each side and 192 rows above and below.
    layout.placement = kit::CentredZoom(pictureWidth, pictureHeight, size.width, size.height);
    layout.color = color;
    layout.image = std::move(image);
    return layout;
}

}  // namespace host
