// SpectrumView's flame and ring modes: display modes 2 "Dry Brush "
// and 0 "Hot Embers".
//
// Both read the frame's settings snapshot (frameSettings, already clamped to
// elements 1..72 and peakOffset 0..10), never prefs. Level fractions are
// (L / 255.0) × scale in double, division first, truncated toward zero;
// every fraction handed to ColorInterp is single precision. The layouts
// follow from n alone: no table of widths or columns is kept.

#include "engine/SpectrumView.h"

void SpectrumView::DrawFlames() {
    const int32 n = frameSettings.elements;
    const int32 peakOffset = frameSettings.peakOffset;
    const double hs = 100.0 - static_cast<double>(peakOffset);

    int32 gap = 1;
    int32 width = static_cast<int32>(static_cast<double>(272 - gap * (n + 1)) / static_cast<double>(n));
    if (width <= 2) {
        gap = 0;
        width = static_cast<int32>(272.0 / static_cast<double>(n));
    }
    const int32 pitch = width + gap;
    const int32 x0 = (272 - pitch * n) / 2 + 4;
    const int32 third = width / 3;
    const int32 stride = kBands / n;

    for (int32 i = 0; i < n; ++i) {
        const int32 x = x0 + i * pitch;
        const int32 band = i * stride;
        const uint8 level = levels[band];
        if (level == 0) continue;
        const int32 fh = Scaled(level, hs);
        const int32 ph = Scaled(peaks[band], hs);

        // Hung from the top, row r becomes row 116 - r.
        const bool flipped = upsideDown;
        const int32 ys = flipped ? 2 : 114;
        const int32 ye = flipped ? fh + 1 : 115 - fh;

        if (frameSettings.showSpectrum) {
            for (int32 j = 0; j < third; ++j) {
                DrawLine(x + j, ys, x + j, ye, frameSettings.lowColor);
                DrawLine(x + third + j, ys, x + third + j, ye, frameSettings.highColor);
                DrawLine(x + 2 * third + j, ys, x + 2 * third + j, ye, frameSettings.lowColor);
            }
        }
        if (frameSettings.showPeaks) {
            bit_color color{};
            ColorInterp(color, frameSettings.peakLowColor, frameSettings.peakHighColor,
                        static_cast<float>(ph) / 116.0f);
            int32 yp = 115 - peakOffset - ph;
            if (flipped) yp = 116 - yp;
            DrawLine(x, yp, x + width, yp, color);
        }
    }
}

void SpectrumView::DrawRings() {
    const int32 n = frameSettings.elements;
    const int32 peakOffset = frameSettings.peakOffset;

    const int32 spacing = 276 / n;
    const int32 cx0 = (276 - n * spacing) / 2 + 2;
    const int32 stride = kBands / n;
    // 104 - peakOffset and 104 for every allowed peakOffset.
    const int32 ringScale = static_cast<int32>(110.2 - static_cast<double>(peakOffset + 6));
    const int32 peakScale = peakOffset + ringScale;

    for (int32 i = 0; i < n; ++i) {
        const int32 cx = cx0 + i * spacing;
        const int32 band = i * stride;

        if (frameSettings.showSpectrum) {
            const double f = static_cast<double>(levels[band]) / 255.0;
            bit_color color{};
            ColorInterp(color, frameSettings.lowColor, frameSettings.highColor, static_cast<float>(f));
            const int32 cy = static_cast<int32>(114.0 - f * static_cast<double>(ringScale));
            DrawCircle(cx, cy, 2, color, true);
        }
        if (frameSettings.showPeaks) {
            const double g = static_cast<double>(peaks[band]) / 255.0;
            bit_color color{};
            ColorInterp(color, frameSettings.peakLowColor, frameSettings.peakHighColor,
                        static_cast<float>(g));
            const int32 cy = static_cast<int32>(111.0 - g * static_cast<double>(peakScale));
            DrawCircle(cx, cy, 2, color, true);
        }
    }
}
