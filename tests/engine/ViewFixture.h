// A SpectrumView built for drawing tests: a real view (null window) on a
// SpectrumPrefs whose settings file lives in a fresh temporary directory (the
// file is never written; the defaults stand), a
// frame-settings snapshot set by the test, and helpers that read the pixels
// of frontBitmap as little-endian 0xAARRGGBB words.
//
// Tests fill frontBitmap with kSentinel first: its alpha byte (0xA5) is one
// that no drawn colour of these tests carries, so "changed" means "written".
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/SpectrumView.h"
#include "kit/interface/Bitmap.h"
#include "kit/storage/Entry.h"
#include "settings/SpectrumPrefs.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestScreen.h"

namespace engine_test {

inline constexpr uint32 kSentinel = 0xA55AC33Cu;

inline bit_color Rgb(uint8 red, uint8 green, uint8 blue, uint8 alpha = 0) {
    bit_color color;
    color.blue = blue;
    color.green = green;
    color.red = red;
    color.alpha = alpha;
    return color;
}

inline uint32 Word(bit_color color) {
    uint32 word;
    std::memcpy(&word, &color, sizeof word);
    return word;
}

// The colour mix, written out independently of the engine: one
// channel a + t (b - a) in double, truncated toward zero, low 8 bits.
inline uint8 MixChannel(uint8 a, uint8 b, float t) {
    const double value =
        static_cast<double>(a) + static_cast<double>(t) * static_cast<double>(int{b} - int{a});
    return static_cast<uint8>(static_cast<long long>(value));
}

// The mixed colour as the modes write it: alpha 0.
inline uint32 MixWord(bit_color a, bit_color b, float t) {
    return Word(
        Rgb(MixChannel(a.red, b.red, t), MixChannel(a.green, b.green, t), MixChannel(a.blue, b.blue, t), 0));
}

struct Pixel {
    int32 x;
    int32 y;
    auto operator<=>(const Pixel&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(" << p.x << ", " << p.y << ")";
}

// Extent of the written pixels; empty when count is 0.
struct Extent {
    int32 minX = 1 << 30;
    int32 maxX = -(1 << 30);
    int32 minY = 1 << 30;
    int32 maxY = -(1 << 30);
    int32 count = 0;
};

inline std::ostream& operator<<(std::ostream& out, const Extent& e) {
    if (e.count == 0) return out << "nothing";
    return out << e.count << " pixels in columns " << e.minX << ".." << e.maxX << ", rows " << e.minY << ".."
               << e.maxY;
}

// Runs of consecutive columns [first, last] on one row.
using Runs = std::vector<std::pair<int32, int32>>;

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The test programs' headless screen, installed before the view
        // reads the clock (the engine suite shares one process).
        test::Screen();
        ASSERT_FALSE(directory_.Path().empty());
        prefs = std::make_unique<SpectrumPrefs>(BEntry(directory_.PathOf(kSettingsFileName).c_str()));
        view = new SpectrumView(BRect(0, 0, kFrameWidth - 5, kFrameHeight - 5), nullptr, prefs.get());
        ASSERT_NE(view->frontBitmap, nullptr) << "the view was built without bitmaps";
        ASSERT_NE(view->frontBitmap->Bits(), nullptr);
        ASSERT_GE(view->frontBitmap->BytesPerRow(), 4 * kFrameWidth);

        ModeSettings& s = view->frameSettings;
        std::memset(&s, 0, sizeof s);
        s.elements = 67;
        s.peakOffset = 5;
        s.lowColor = Rgb(200, 10, 20);
        s.highColor = Rgb(30, 240, 60);
        s.peakLowColor = Rgb(250, 250, 250);
        s.peakHighColor = Rgb(0, 255, 0);
        s.showPeaks = 1;
        s.showSpectrum = 1;
        s.effectsOn = 1;
        view->frameMode = kBarsMode;
        view->upsideDown = false;
        SetLevels(0, 0);
        Fill(kSentinel);
    }

    void TearDown() override {
        delete view;
        view = nullptr;
        prefs.reset();
    }

    ModeSettings& Settings() { return view->frameSettings; }

    void SetLevels(uint8 level, uint8 peak) {
        std::memset(view->levels, level, sizeof view->levels);
        std::memset(view->peaks, peak, sizeof view->peaks);
    }

    // Calls the display mode as DrawSpectrum would for `mode`.
    void DrawMode(int32 mode) {
        view->frameMode = mode;
        view->DrawMode();
    }

    uint8* Row(BBitmap* bitmap, int32 y) const {
        return static_cast<uint8*>(bitmap->Bits()) + static_cast<std::ptrdiff_t>(y) * bitmap->BytesPerRow();
    }

    void Fill(uint32 word, BBitmap* bitmap = nullptr) {
        if (bitmap == nullptr) bitmap = view->frontBitmap;
        for (int32 y = 0; y < kFrameHeight; ++y) {
            uint8* row = Row(bitmap, y);
            for (int32 x = 0; x < kFrameWidth; ++x) std::memcpy(row + 4 * x, &word, sizeof word);
        }
    }

    uint32 At(int32 x, int32 y, BBitmap* bitmap = nullptr) const {
        if (bitmap == nullptr) bitmap = view->frontBitmap;
        uint32 word;
        std::memcpy(&word, Row(bitmap, y) + 4 * x, sizeof word);
        return word;
    }

    bool Written(int32 x, int32 y) const { return At(x, y) != kSentinel; }

    // Every pixel of frontBitmap that differs from kSentinel, row by row.
    std::set<Pixel> WrittenPixels() const {
        std::set<Pixel> pixels;
        for (int32 y = 0; y < kFrameHeight; ++y)
            for (int32 x = 0; x < kFrameWidth; ++x)
                if (Written(x, y)) pixels.insert({x, y});
        return pixels;
    }

    Extent WrittenExtent() const {
        Extent e;
        for (int32 y = 0; y < kFrameHeight; ++y) {
            for (int32 x = 0; x < kFrameWidth; ++x) {
                if (!Written(x, y)) continue;
                ++e.count;
                e.minX = std::min(e.minX, x);
                e.maxX = std::max(e.maxX, x);
                e.minY = std::min(e.minY, y);
                e.maxY = std::max(e.maxY, y);
            }
        }
        return e;
    }

    // Runs of written columns on row y.
    Runs WrittenRuns(int32 y) const {
        Runs runs;
        for (int32 x = 0; x < kFrameWidth; ++x) {
            if (!Written(x, y)) continue;
            if (!runs.empty() && runs.back().second == x - 1)
                runs.back().second = x;
            else
                runs.push_back({x, x});
        }
        return runs;
    }

    // Written rows of column x, top to bottom.
    std::vector<int32> WrittenRows(int32 x) const {
        std::vector<int32> rows;
        for (int32 y = 0; y < kFrameHeight; ++y)
            if (Written(x, y)) rows.push_back(y);
        return rows;
    }

    // The whole frame as words, for comparing two drawings.
    std::vector<uint32> Snapshot() const {
        std::vector<uint32> words;
        words.reserve(kFrameWidth * kFrameHeight);
        for (int32 y = 0; y < kFrameHeight; ++y)
            for (int32 x = 0; x < kFrameWidth; ++x) words.push_back(At(x, y));
        return words;
    }

    // A picture of the written pixels in [x0, x1] x [y0, y1] ('#' written,
    // '.' not), for failure messages.
    std::string Picture(int32 x0, int32 y0, int32 x1, int32 y1) const {
        std::ostringstream out;
        out << "columns " << x0 << ".." << x1 << ", rows " << y0 << ".." << y1 << ":\n";
        for (int32 y = y0; y <= y1; ++y) {
            for (int32 x = x0; x <= x1; ++x) out << (Written(x, y) ? '#' : '.');
            out << '\n';
        }
        return out.str();
    }

    std::unique_ptr<SpectrumPrefs> prefs;
    SpectrumView* view = nullptr;

private:
    test::TempDir directory_;
};

}  // namespace engine_test
