// SpectrumView's bar and wave modes: display modes 1 "Tall Pines"
// and 3 "Shrubbery ".
//
// Both read the frame's settings snapshot (frameSettings, already clamped to
// elements 1..72 and peakOffset 0..10), never prefs. Level fractions are
// (L / 255.0) × scale in double, division first, truncated toward zero;
// every fraction handed to ColorInterp is single precision. The layouts
// follow from n alone: no table of widths or columns is kept.

#include "engine/SpectrumView.h"

void SpectrumView::DrawBars() {
    const int32 n = frameSettings.elements;
    const int32 peakOffset = frameSettings.peakOffset;
    const double hs = 100.0 - static_cast<double>(peakOffset);
    const float hsFloat = static_cast<float>(hs);

    const int32 width = static_cast<int32>(static_cast<double>(276 - 2 * (n + 1)) / static_cast<double>(n));
    const int32 pitch = width + 2;
    const int32 x0 = (276 - pitch * n) / 2 + 2;
    const int32 stride = kBands / n;

    // A row's colour depends only on its height j above the foot, the same
    // for every bar: each is mixed once per frame, when first needed.
    bit_color rowColor[101];
    int32 rowColorsReady = 1;

    for (int32 i = 0; i < n; ++i) {
        const int32 x = x0 + i * pitch;
        const int32 band = i * stride;
        const uint8 level = levels[band];
        if (level == 0) continue;
        const int32 h = Scaled(level, hs);
        const int32 ph = Scaled(peaks[band], hs);

        if (frameSettings.showSpectrum) {
            for (; rowColorsReady < h; ++rowColorsReady) {
                bit_color& color = rowColor[rowColorsReady];
                color = bit_color{};
                ColorInterp(color, frameSettings.lowColor, frameSettings.highColor,
                            static_cast<float>(rowColorsReady) / hsFloat);
            }
            for (int32 j = 1; j < h; ++j) DrawLine(x, 115 - j, x + width, 115 - j, rowColor[j]);
        }
        if (frameSettings.showPeaks) {
            bit_color color{};
            ColorInterp(color, frameSettings.peakLowColor, frameSettings.peakHighColor,
                        static_cast<float>(ph) / 116.0f);
            const int32 yp = 115 - peakOffset - ph;
            DrawLine(x, yp, x + width, yp, color);
        }
    }
}

void SpectrumView::DrawWave() {
    const int32 n = frameSettings.elements;
    const int32 peakOffset = frameSettings.peakOffset;
    const double hs = 100.0 - static_cast<double>(peakOffset);
    const float hsFloat = static_cast<float>(hs);

    const int32 sw = static_cast<int32>(276.0 / static_cast<double>(n));
    const float step = 72.0f / static_cast<float>(n + 1);
    const int32 x0 = (276 - sw * n) / 2 + 2;

    // Positions accumulate in single precision: p(k + 1) = p(k) + step, each
    // sum stored as a float, so the sampled bands follow the rounding of the
    // running sum rather than k × 72 / (n + 1).
    float position = 0.0f;
    for (int32 k = 0;; ++k) {
        const float next = position + step;
        if (!(next < 71.0f)) break;
        const int32 a = static_cast<int32>(position);
        const int32 b = static_cast<int32>(next);
        const int32 x = x0 + k * sw;

        const int32 ya = static_cast<int32>(112.0 - (static_cast<double>(levels[a]) / 255.0) * hs);
        const int32 yb = static_cast<int32>(112.0 - (static_cast<double>(levels[b]) / 255.0) * hs);
        const int32 ph = Scaled(peaks[a], hs);

        if (frameSettings.showSpectrum) {
            bit_color first{};
            ColorInterp(first, frameSettings.lowColor, frameSettings.highColor,
                        static_cast<float>(ya) / hsFloat);
            DrawLine(x, ya, x + sw, yb, first);
            bit_color second{};
            ColorInterp(second, frameSettings.highColor, frameSettings.lowColor,
                        static_cast<float>(yb) / hsFloat);
            DrawLine(x + 1, ya, x + sw + 1, yb, second);
        }
        if (frameSettings.showPeaks) {
            bit_color color{};
            ColorInterp(color, frameSettings.peakLowColor, frameSettings.peakHighColor,
                        static_cast<float>(ph) / 116.0f);
            const int32 yp = 112 - peakOffset - ph;
            const int32 xp = x + sw / 2;
            DrawLine(xp, yp, xp + 1, yp, color);
        }
        position = next;
    }
}
