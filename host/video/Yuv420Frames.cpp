/*
 * Converts 32-bit pixels to planar 4:2:0 in two ways. ToYuv420 takes an image at its full size,
 * while Yuv420Frames draws a small picture, enlarged by a whole zoom, into a frame that already
 * exists. Place first converts the picture pixel by pixel into luma_ and, at an even zoom, blue_
 * and red_, then spreads those values over the planes; at an odd zoom the colour comes from the
 * picture itself. Both ways share the same integer arithmetic, so their rounding agrees. The
 * member planes are overwritten by each Place, so one object serves one call at a time.
 */
#include "host/video/Yuv420Frames.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

// BT.601 in the limited range, in 1/65536: luma from red, green and blue
// (its rows sum to 219/255), and the two colour differences (rows summing
// to 0, reaching +-112/255).
constexpr int kShift = 16;
constexpr int32_t kLuma[3] = {16829, 33039, 6416};
constexpr int32_t kBlueDifference[3] = {-9714, -19070, 28784};
constexpr int32_t kRedDifference[3] = {28784, -24103, -4681};

struct Rgb {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
};

// The top byte of the word is masked away, so alpha has no influence on the result.
Rgb Channels(uint32_t pixel) {
    return {static_cast<int32_t>((pixel >> 16) & 0xff), static_cast<int32_t>((pixel >> 8) & 0xff),
            static_cast<int32_t>(pixel & 0xff)};
}

int32_t Dot(const int32_t (&row)[3], Rgb rgb) {
    return row[0] * rgb.red + row[1] * rgb.green + row[2] * rgb.blue;
}

// Half a unit is added before the shift, so the result rounds to nearest. White gives 56284 * 255
// = 14352420, which rounds to 219 and yields 235; black yields 16. The result therefore fits a
// byte without clamping.
uint8_t Luma(uint32_t pixel) {
    return static_cast<uint8_t>(16 + ((Dot(kLuma, Channels(pixel)) + (1 << (kShift - 1))) >> kShift));
}

struct Colour {
    uint8_t blue;
    uint8_t red;
};

// The colour differences of `rgb`, channels summed over 2 to the `extra`
// pixels: their mean, rounded once.
Colour ColourOf(Rgb rgb, int extra) {
    // A sum over 2 to the `extra` pixels is divided by the same shift that removes the fixed
    // point, so there is one rounding, not two. With four pixels a channel reaches 1020, and 28784
    // * 1020 is about 29 million, well within int32_t.
    const int shift = kShift + extra;
    const auto difference = [&](const int32_t(&row)[3]) {
        // The sum may be negative, and the shift then rounds down, which together with the added
        // half still gives the nearest value. Pure blue has a red difference of -4681 * 255 =
        // -1193655, about -18.2, so the sample is 128 - 18 = 110.
        return static_cast<uint8_t>(128 + ((Dot(row, rgb) + (1 << (shift - 1))) >> shift));
    };
    return {difference(kBlueDifference), difference(kRedDifference)};
}

// The colour of a block of four pixels.
Colour BlockColour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    const Rgb pa = Channels(a), pb = Channels(b), pc = Channels(c), pd = Channels(d);
    return ColourOf({pa.red + pb.red + pc.red + pd.red, pa.green + pb.green + pc.green + pd.green,
                     pa.blue + pb.blue + pc.blue + pd.blue},
                    2);
}

// A block within one pixel: the pixel's own colour, which rounds as four
// of it summed do.
Colour PixelColour(uint32_t pixel) {
    // Four equal pixels give four times the sum, four times the added half and a shift two bits
    // longer, hence the same quotient. PlaceWholeBlocks relies on this to match what BlockColour
    // would give.
    return ColourOf(Channels(pixel), 0);
}

// Widens before multiplying, so a large product does not overflow int. It also serves as an
// offset, stride times row, and so needs arguments that are not negative.
size_t Area(int width, int height) {
    return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Plain loops over many words, which the compiler turns into vector code
// (AVX2 where the processor has it).
__attribute__((target_clones("avx2", "default"))) void ConvertLuma(const uint32_t* pixels, size_t count,
                                                                   uint8_t* luma) {
    for (size_t i = 0; i < count; ++i) luma[i] = Luma(pixels[i]);
}

__attribute__((target_clones("avx2", "default"))) void ConvertColour(const uint32_t* pixels, size_t count,
                                                                     uint8_t* blue, uint8_t* red) {
    for (size_t i = 0; i < count; ++i) {
        const Colour colour = PixelColour(pixels[i]);
        blue[i] = colour.blue;
        red[i] = colour.red;
    }
}

// `count` bytes, each `factor` times over.
void EnlargeRow(const uint8_t* row, int count, int factor, uint8_t* out) {
    // Factors 1 and 2 have their own branches; memset handles the larger ones. At factor 3 the row
    // 5, 9 becomes 5, 5, 5, 9, 9, 9. `out` must have room for count * factor bytes and must not
    // overlap `row`.
    if (factor == 1) {
        std::memcpy(out, row, static_cast<size_t>(count));
    } else if (factor == 2) {
        for (int x = 0; x < count; ++x) out[2 * x] = out[2 * x + 1] = row[x];
    } else {
        for (int x = 0; x < count; ++x)
            std::memset(out + Area(factor, x), row[x], static_cast<size_t>(factor));
    }
}

}  // namespace

size_t Yuv420Bytes(int width, int height) {
    // A 4 x 2 frame takes 8 bytes of luma and 2 * (2 * 1) of colour, 12 in all.
    return Area(width, height) + 2 * Area(width / 2, height / 2);
}

std::vector<uint8_t> ToYuv420(std::span<const uint32_t> pixels, int width, int height) {
    std::vector<uint8_t> planes(Yuv420Bytes(width, height));
    const size_t area = Area(width, height);
    for (size_t i = 0; i < area; ++i) planes[i] = Luma(pixels[i]);
    const int colourWidth = width / 2;
    uint8_t* blue = planes.data() + area;
    // The planes follow one another without padding: in a 4 x 2 frame luma starts at 0, blue at 8
    // and red at 10.
    uint8_t* red = blue + Area(colourWidth, height / 2);
    for (int y = 0; y < height / 2; ++y) {
        const uint32_t* top = pixels.data() + Area(width, 2 * y);
        // Each colour row reads two pixel rows, so `pixels` must hold the full width * height
        // words.
        const uint32_t* bottom = top + width;
        for (int x = 0; x < colourWidth; ++x) {
            const Colour colour = BlockColour(top[2 * x], top[2 * x + 1], bottom[2 * x], bottom[2 * x + 1]);
            blue[Area(colourWidth, y) + x] = colour.blue;
            red[Area(colourWidth, y) + x] = colour.red;
        }
    }
    return planes;
}

Yuv420Frames::Yuv420Frames(const FrameLayout& layout, int pictureWidth, int pictureHeight)
    : frameWidth_(layout.width),
      frameHeight_(layout.height),
      pictureWidth_(pictureWidth),
      pictureHeight_(pictureHeight),
      zoom_(std::max(1, layout.placement.zoom)),
      left_(layout.placement.left),
      top_(layout.placement.top),
      luma_(Area(pictureWidth, pictureHeight)) {
    // Only an even zoom keeps colour per picture pixel; at an odd one both vectors stay empty, and
    // Place does not read them.
    if (zoom_ % 2 == 0) {
        blue_.resize(luma_.size());
        red_.resize(luma_.size());
    }
    // At zoom 3 the table runs 0, 0, 0, 1, 1, 1 and so on. The clamp of zoom_ to at least 1 also
    // keeps this division from having a zero divisor.
    for (int x = 0; x < pictureWidth * zoom_; ++x) sourceColumn_.push_back(x / zoom_);
    for (int y = 0; y < pictureHeight * zoom_; ++y) sourceRow_.push_back(y / zoom_);
}

void Yuv420Frames::Place(std::span<const uint32_t> picture, std::span<uint8_t> frame) {
    // Must come first: PlaceLuma and PlaceWholeBlocks read the member planes filled here.
    ConvertPixels(picture);
    const size_t area = Area(frameWidth_, frameHeight_);
    const size_t colourArea = Area(frameWidth_ / 2, frameHeight_ / 2);
    // `frame` must hold at least Yuv420Bytes of the layout's size, since subspan does not check
    // its bounds.
    const std::span<uint8_t> blue = frame.subspan(area, colourArea);
    const std::span<uint8_t> red = frame.subspan(area + colourArea, colourArea);
    PlaceLuma(frame.first(area));
    if (zoom_ % 2 == 0) {
        PlaceWholeBlocks(blue, red);
    } else {
        PlaceSharedBlocks(picture, blue, red);
    }
}

void Yuv420Frames::ConvertPixels(std::span<const uint32_t> picture) {
    // The count comes from the member plane, not from the span, so `picture` must hold at least
    // pictureWidth_ * pictureHeight_ words.
    ConvertLuma(picture.data(), luma_.size(), luma_.data());
    if (zoom_ % 2 == 0) ConvertColour(picture.data(), blue_.size(), blue_.data(), red_.data());
}

void Yuv420Frames::PlaceLuma(std::span<uint8_t> plane) const {
    const int width = pictureWidth_ * zoom_;
    for (int row = 0; row < pictureHeight_; ++row) {
        // One enlarged row, then its copies below it.
        uint8_t* first = plane.data() + Area(frameWidth_, top_ + row * zoom_) + left_;
        // Enlarges straight into the frame, so the finished row doubles as the source for the
        // copies below it.
        EnlargeRow(luma_.data() + Area(pictureWidth_, row), pictureWidth_, zoom_, first);
        for (int copy = 1; copy < zoom_; ++copy)
            std::memcpy(first + Area(frameWidth_, copy), first, static_cast<size_t>(width));
    }
}

void Yuv420Frames::PlaceWholeBlocks(std::span<uint8_t> blue, std::span<uint8_t> red) const {
    const int colourWidth = frameWidth_ / 2;
    // A picture pixel covers zoom_ x zoom_ luma samples but half as many colour samples each way:
    // at zoom 4 that is 2 x 2, and at zoom 2 a single one.
    const int blocks = zoom_ / 2;  // across and down each window pixel
    const auto placePlane = [&](const std::vector<uint8_t>& pixels, std::span<uint8_t> plane) {
        for (int row = 0; row < pictureHeight_; ++row) {
            // Halving the offsets is exact only because they are even; an odd one would shift the
            // colour against the luma.
            uint8_t* first = plane.data() + Area(colourWidth, top_ / 2 + row * blocks) + left_ / 2;
            const uint8_t* source = pixels.data() + Area(pictureWidth_, row);
            EnlargeRow(source, pictureWidth_, blocks, first);
            for (int copy = 1; copy < blocks; ++copy)
                std::memcpy(first + Area(colourWidth, copy), first, Area(pictureWidth_, blocks));
        }
    };
    placePlane(blue_, blue);
    placePlane(red_, red);
}

void Yuv420Frames::PlaceSharedBlocks(std::span<const uint32_t> picture, std::span<uint8_t> blue,
                                     std::span<uint8_t> red) const {
    const int colourWidth = frameWidth_ / 2;
    const int blocksAcross = pictureWidth_ * zoom_ / 2;
    const int blocksDown = pictureHeight_ * zoom_ / 2;
    for (int row = 0; row < blocksDown; ++row) {
        const size_t at = Area(colourWidth, top_ / 2 + row) + static_cast<size_t>(left_ / 2);
        // The two frame rows of a block may show the same picture row. At zoom 3, block row 0
        // covers frame rows 0 and 1, both from picture row 0, while block row 1 covers rows 2 and
        // 3, from picture rows 0 and 1.
        const uint32_t* top = picture.data() + Area(pictureWidth_, sourceRow_[static_cast<size_t>(2 * row)]);
        const uint32_t* bottom =
            picture.data() + Area(pictureWidth_, sourceRow_[static_cast<size_t>(2 * row + 1)]);
        for (int x = 0; x < blocksAcross; ++x) {
            // Columns work the same way. A pixel that covers two or four places of the block is
            // passed that many times, which weights the mean by the area it covers.
            const int leftColumn = sourceColumn_[static_cast<size_t>(2 * x)];
            const int rightColumn = sourceColumn_[static_cast<size_t>(2 * x + 1)];
            const Colour colour =
                BlockColour(top[leftColumn], top[rightColumn], bottom[leftColumn], bottom[rightColumn]);
            blue[at + static_cast<size_t>(x)] = colour.blue;
            red[at + static_cast<size_t>(x)] = colour.red;
        }
    }
}

}  // namespace host
