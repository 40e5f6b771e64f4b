// A plain second implementation of the three full-frame effects, written the
// slow way: pair by pair and byte by byte, bblockavg4 for the MMX paths, the
// floating-point products for the plain paths, and the warp's nodes moved
// only after the whole frame. The engine's row code is compared against it
// byte for byte.
//
// It works on copies of a view's bitmaps and state, so the engine and the
// reference can run side by side from one starting point.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/BlurRows.h"
#include "engine/PixelQuad.h"
#include "engine/SpectrumView.h"
#include "engine/blurtest.h"
#include "tests/engine/ViewFixture.h"

namespace effects_reference {

// A 280 x 120 picture of B_RGB32 pixels with a row stride.
class Frame {
public:
    Frame() = default;
    explicit Frame(const BBitmap& bitmap)
        : bytesPerRow_(bitmap.BytesPerRow()),
          bytes_(static_cast<const uint8*>(bitmap.Bits()),
                 static_cast<const uint8*>(bitmap.Bits()) + bitmap.BitsLength()) {}

    uint8* Pixel(int32 x, int32 y) { return bytes_.data() + y * bytesPerRow_ + 4 * x; }
    const uint8* Pixel(int32 x, int32 y) const { return bytes_.data() + y * bytesPerRow_ + 4 * x; }
    const std::vector<uint8>& Bytes() const { return bytes_; }

private:
    int32 bytesPerRow_ = 0;
    std::vector<uint8> bytes_;
};

// The bytes of a bitmap, for comparing with a Frame.
inline std::vector<uint8> BytesOf(const BBitmap& bitmap) {
    const auto* bits = static_cast<const uint8*>(bitmap.Bits());
    return {bits, bits + bitmap.BitsLength()};
}

enum class Effect { Smoke, Wind, Warp };

class Effects {
public:
    // Copies the bitmaps, tables, counters, grid and path of `view`.
    explicit Effects(const SpectrumView& view)
        : front(*view.frontBitmap),
          back(*view.backBitmap),
          useMMX(view.useMMX),
          smokeCounter(view.smokeCounter),
          warpCounter(view.warpCounter) {
        std::memcpy(smokeTable, view.smokeTable, sizeof smokeTable);
        std::memcpy(warpTable, view.warpTable, sizeof warpTable);
        std::memcpy(warpGrid, view.warpGrid, sizeof warpGrid);
    }

    void Run(Effect effect) {
        switch (effect) {
            case Effect::Smoke:
                Smoke();
                break;
            case Effect::Wind:
                Wind();
                break;
            case Effect::Warp:
                Warp();
                break;
        }
    }

    void Smoke() {
        for (int32 y = 2; y <= 117; ++y) {
            const int32 t = (smokeCounter + y) % 120;
            for (int32 x = 2; x <= 276; x += 2) {
                if (useMMX) {
                    bblockavg4(D(x, y), S(x, y), S(x + 2, y + 1), S(x - 2, y + 1), S(x + 1, y + 1), 0, 0);
                } else {
                    for (int32 p = x; p <= x + 1; ++p) {
                        for (int32 ch = 0; ch < 3; ++ch) {
                            const int32 sum = 2 * S(p, y)[ch] + S(p - 2, y + 1)[ch] + S(p - 1, y + 1)[ch] +
                                              S(p + 1, y + 1)[ch] + S(p + 2, y + 1)[ch];
                            D(p, y)[ch] = static_cast<uint8>(static_cast<double>(0.16333333f) * sum);
                        }
                    }
                }
                const int32 pair = (x - 2) / 2;
                GreyAndCool(D(x, y), smokeTable[t][2 + pair]);
                GreyAndCool(D(x + 1, y), smokeTable[t][3 + pair]);
            }
        }
        smokeCounter = smokeCounter == 118 ? 1 : smokeCounter + 1;
    }

    void Wind() {
        const uint8 black[8] = {};
        for (int32 y = 1; y <= 119; ++y) {
            const auto below = [&](int32 x) { return y + 1 < 120 ? S(x, y + 1) : black; };
            for (int32 x = 2; x <= 276; x += 2) {
                if (useMMX) {
                    bblockavg4(D(x, y), S(x - 1, y - 1), S(x - 2, y), below(x - 2), below(x), 10, 9);
                    continue;
                }
                for (int32 p = x; p <= x + 1; ++p) {
                    for (int32 ch = 0; ch < 3; ++ch) {
                        const int32 sum = S(p, y)[ch] + S(p - 1, y)[ch] + below(p)[ch] + below(p - 1)[ch];
                        D(p, y)[ch] = static_cast<uint8>(static_cast<double>(0.9f / 4.0f) * sum);
                    }
                }
            }
        }
    }

    void Warp() {
        const double u = std::rand() * 0x1p-31;
        const bool horizontally = static_cast<int32>(3.0 * u + 0.5) == 1;
        for (int32 r = 1; r <= 28; ++r) {
            for (int32 c = 1; c <= 68; ++c) Block(c, r);
        }
        for (int32 r = 1; r <= 28; ++r) {
            for (int32 c = 1; c <= 68; ++c) Move(warpGrid[r][c], horizontally);
        }
        warpCounter += 1;
        if (warpCounter > 118) warpCounter = static_cast<int32>(5.0 * (std::rand() * 0x1p-31) + 0.5);
    }

    void Swap() { std::swap(front, back); }

    Frame front;
    Frame back;
    bool useMMX;
    int32 smokeCounter;
    int32 warpCounter;
    int32 smokeTable[120][280];
    int32 warpTable[120][280];
    WarpNode warpGrid[30][70];

private:
    const uint8* S(int32 x, int32 y) const { return back.Pixel(x, y); }
    uint8* D(int32 x, int32 y) { return front.Pixel(x, y); }

    static void GreyAndCool(uint8* pixel, int32 cooling) {
        int32 m = std::max({pixel[0], pixel[1], pixel[2]});
        if (m >= cooling) m -= cooling;
        pixel[0] = pixel[1] = pixel[2] = static_cast<uint8>(m);
    }

    static void Move(WarpNode& node, bool horizontally) {
        if (horizontally) {
            node.offsetX += node.velocityX;
            if (node.offsetX < -2 || node.offsetX > 2) node.velocityX = -node.velocityX;
        }
        node.offsetY += node.velocityY;
        if (node.offsetY < -1 || node.offsetY > 2) node.velocityY = -node.velocityY;
    }

    void Block(int32 c, int32 r) {
        const auto x = [](const WarpNode& n) { return n.homeX + n.offsetX; };
        const auto y = [](const WarpNode& n) { return n.homeY + n.offsetY; };
        const WarpNode& tl = warpGrid[r][c];
        const WarpNode& tr = warpGrid[r][c + 1];
        const WarpNode& bl = warpGrid[r + 1][c];
        const WarpNode& br = warpGrid[r + 1][c + 1];
        const int32 dLx = (x(bl) - x(tl)) / 4;
        const int32 dLy = (y(bl) - y(tl)) / 4;
        const int32 dRx = (x(br) - x(tr)) / 4;
        const int32 dRy = (y(br) - y(tr)) / 4;
        for (int32 i = 0; i < 4; ++i) {
            const int32 dy = 4 * r + i;
            const int32 lx = x(tl) + i * dLx;
            const int32 ly = y(tl) + i * dLy;
            const int32 sx = (x(tr) + i * dRx - lx) / 4;
            const int32 sy = (y(tr) + i * dRy - ly) / 4;
            const int32 t = (warpCounter + dy) % 120;
            for (int32 q = 0; q < 2; ++q) {
                const int32 dx = 4 * c + 2 * q;
                WarpPair(D(dx, dy), lx + 2 * q * sx, ly + 2 * q * sy, warpTable[t][dx], warpTable[t][dx + 1]);
            }
        }
    }

    // Pixel (x, y) of the source, with column -1 black.
    const uint8* WarpSource(int32 x, int32 y, uint8 (&scratch)[8]) const {
        if (x >= 0) return S(x, y);
        std::memset(scratch, 0, 4);
        std::memcpy(scratch + 4, S(0, y), 4);
        return scratch;
    }

    void WarpPair(uint8* out, int32 sx, int32 sy, int32 t1, int32 t2) const {
        uint8 scratch[8];
        const uint8* centre = S(sx, sy);
        const uint8* above = S(sx, sy - 1);
        const uint8* belowRight = S(sx + 1, sy + 1);
        const uint8* belowLeft = WarpSource(sx - 1, sy + 1, scratch);
        if (useMMX) {
            bblockavg4(out, centre, above, belowRight, belowLeft, t1, t2);
            return;
        }
        for (int32 n = 0; n < 8; ++n) {
            if (n % 4 == 3) continue;
            const int32 mean = (centre[n] + above[n] + belowRight[n] + belowLeft[n]) >> 2;
            const int32 cooling = n < 4 ? t1 : t2;
            out[n] = static_cast<uint8>(mean >= cooling ? mean - cooling : mean);
        }
    }
};

// Random bytes over every pixel of `bitmap`.
inline void FillRandom(BBitmap& bitmap, std::mt19937& random) {
    auto* bits = static_cast<uint8*>(bitmap.Bits());
    for (int32 i = 0; i < bitmap.BitsLength(); ++i) bits[i] = static_cast<uint8>(random());
}

// Writes `count` random pixels into both pictures alike, standing in for
// the display mode so that the smeared picture never fades out.
inline void Sprinkle(BBitmap& bitmap, Frame& frame, std::mt19937& random, int32 count) {
    for (int32 i = 0; i < count; ++i) {
        const int32 x = static_cast<int32>(random() % kFrameWidth);
        const int32 y = static_cast<int32>(random() % kFrameHeight);
        const uint32 word = static_cast<uint32>(random());
        std::memcpy(static_cast<uint8*>(bitmap.Bits()) + y * bitmap.BytesPerRow() + 4 * x, &word, 4);
        std::memcpy(frame.Pixel(x, y), &word, 4);
    }
}

// Where two pictures of one geometry first differ, for failure messages;
// empty when they are equal.
inline std::string FirstDifference(const std::vector<uint8>& actual, const std::vector<uint8>& expected,
                                   int32 bytesPerRow) {
    const auto [got, want] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (got == actual.end() && want == expected.end()) return {};
    if (got == actual.end() || want == expected.end()) return "the pictures differ in size";
    const auto offset = static_cast<int32>(got - actual.begin());
    static constexpr const char* kBytes[4] = {"blue", "green", "red", "alpha"};
    return "pixel (" + std::to_string(offset % bytesPerRow / 4) + ", " +
           std::to_string(offset / bytesPerRow) + ") " + kBytes[offset % 4] + ": " + std::to_string(*got) +
           " instead of " + std::to_string(*want);
}

inline void RunOnView(SpectrumView& view, Effect effect) {
    switch (effect) {
        case Effect::Smoke:
            view.SmokeBlur();
            break;
        case Effect::Wind:
            view.CircleBlur();
            break;
        case Effect::Warp:
            view.Warp();
            break;
    }
}

// Which code composes the engine's frames: the view's own methods (AVX2 rows
// where the processor has them), or the four-pixel rows whatever the
// processor.
enum class Rows { View, PixelQuad };

// Runs `frames` frames of `effect` on `view` and on a reference copy of it,
// both from the same state of the random generator on every frame, each
// frame's picture fed to the next with a sprinkle of new pixels. Fails at
// the first frame whose picture, counters or grid differ.
inline void ExpectMatchesReference(SpectrumView& view, Effect effect, int32 frames, std::mt19937& random,
                                   Rows rows = Rows::View) {
    auto reference = std::make_unique<Effects>(view);
    const int32 bytesPerRow = view.frontBitmap->BytesPerRow();
    for (int32 frame = 0; frame < frames; ++frame) {
        const auto seed = static_cast<unsigned>(random());
        std::srand(seed);
        if (rows == Rows::View) {
            RunOnView(view, effect);
        } else {
            const BlurFrame pictures{static_cast<const uint8*>(view.backBitmap->Bits()),
                                     static_cast<uint8*>(view.frontBitmap->Bits()), bytesPerRow, view.useMMX};
            if (effect == Effect::Smoke)
                BlurRows<PixelQuad>::Smoke(pictures, view.smokeTable, reference->smokeCounter);
            if (effect == Effect::Wind) BlurRows<PixelQuad>::Wind(pictures);
        }
        std::srand(seed);
        reference->Run(effect);
        ASSERT_EQ(FirstDifference(BytesOf(*view.frontBitmap), reference->front.Bytes(), bytesPerRow), "")
            << "frame " << frame;
        if (rows == Rows::View) {
            ASSERT_EQ(view.smokeCounter, reference->smokeCounter) << "frame " << frame;
            ASSERT_EQ(view.warpCounter, reference->warpCounter) << "frame " << frame;
            ASSERT_EQ(std::memcmp(view.warpGrid, reference->warpGrid, sizeof view.warpGrid), 0)
                << "grid after frame " << frame;
        }
        Sprinkle(*view.frontBitmap, reference->front, random, 300);
        std::swap(view.frontBitmap, view.backBitmap);
        reference->Swap();
    }
}

// A constructed view with helpers for setting up pictures and reading
// single bytes back.
class EffectsFixture : public engine_test::ViewFixture {
protected:
    // Every byte of backBitmap set to `value`.
    void FillBack(uint8 value) {
        std::memset(view->backBitmap->Bits(), value, static_cast<size_t>(view->backBitmap->BitsLength()));
    }
    // Every pixel of backBitmap set to `pixel`.
    void FillBack(bit_color pixel) { Fill(engine_test::Word(pixel), view->backBitmap); }

    uint8* Byte(BBitmap* bitmap, int32 x, int32 y, int32 channel) { return Row(bitmap, y) + 4 * x + channel; }
    uint8 Out(int32 x, int32 y, int32 channel) { return *Byte(view->frontBitmap, x, y, channel); }

    // Fails unless frontBitmap still holds the sentinel everywhere outside
    // columns x0..x1 of rows y0..y1 and, when `alphaKept`, in the alpha
    // bytes inside them.
    void ExpectWrittenOnly(int32 x0, int32 y0, int32 x1, int32 y1, bool alphaKept) {
        constexpr uint8 kSentinelAlpha = engine_test::kSentinel >> 24;
        int32 failures = 0;
        for (int32 y = 0; y < kFrameHeight && failures < 5; ++y) {
            for (int32 x = 0; x < kFrameWidth && failures < 5; ++x) {
                const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
                if (!inside && At(x, y) != engine_test::kSentinel) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the rectangle was written";
                    ++failures;
                } else if (inside && alphaKept && Out(x, y, 3) != kSentinelAlpha) {
                    ADD_FAILURE() << "alpha of pixel (" << x << ", " << y << ") was written";
                    ++failures;
                }
            }
        }
    }

    std::mt19937 random{20240611};
};

}  // namespace effects_reference
