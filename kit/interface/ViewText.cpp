// BView's text: the view's font, measuring, and drawing glyph coverage into
// the window's content.
#include <algorithm>

#include "kit/interface/View.h"
#include "kit/interface/Window.h"

// Measures and draws text with the view's own font. DrawString lays the string out in window
// coordinates, cuts each glyph's box to the visible part of the view and blends the high colour
// straight into the window's content. The window is told of a change only when at least one pixel
// was blended.
inline namespace pyrewick_kit {

namespace {

// One channel of `over` mixed into `under` by coverage 0..255, rounded.
uint32 MixChannel(uint32 under, uint32 over, uint32 coverage) {
    // The 127 rounds to nearest: over 200 and under 100 at coverage 130 give 38627 / 255 = 151,
    // where truncation would give 150. Coverage 0 returns `under` and 255 returns `over` exactly.
    return (over * coverage + under * (255 - coverage) + 127) / 255;
}

// The content word with `color` laid over it by `coverage`; the alpha byte
// of the content stays.
uint32 Blend(uint32 word, rgb_color color, uint32 coverage) {
    const uint32 red = MixChannel((word >> 16) & 0xFF, color.red, coverage);
    const uint32 green = MixChannel((word >> 8) & 0xFF, color.green, coverage);
    const uint32 blue = MixChannel(word & 0xFF, color.blue, coverage);
    return (word & 0xFF000000u) | (red << 16) | (green << 8) | blue;
}

}  // namespace

void BView::SetFont(const BFont* font) {
    if (!font) return;
    font_ = *font;
    // Text already on screen was drawn in the old font, so the whole view must draw again.
    Invalidate();
}

void BView::GetFont(BFont* font) const {
    if (font) *font = font_;
}

float BView::StringWidth(const char* text) const {
    return font_.StringWidth(text);
}

void BView::GetFontHeight(font_height* height) const {
    font_.GetHeight(height);
}

void BView::DrawString(const char* text, BPoint where) {
    if (!window_ || !text || !*text) return;
    const BRect visible = VisibleWindowRect();
    if (!visible.IsValid()) return;
    const int32 clipLeft = Floor(visible.left), clipTop = Floor(visible.top);
    const int32 clipRight = Floor(visible.right), clipBottom = Floor(visible.bottom);
    std::vector<uint32>& content = window_->MutableContent();
    const int32 width = window_->ContentWidth();
    bool drew = false;
    for (const kit::PlacedGlyph& glyph : kit::LayoutString(font_, text, ConvertToWindow(where))) {
        // Both ends are inclusive, hence the - 1: a glyph with top 10 and height 4 covers rows 10
        // to 13. A glyph wholly outside the clip leaves top > bottom or left > right, and its loop
        // does not run.
        const int32 top = std::max(glyph.top, clipTop);
        const int32 bottom = std::min(glyph.top + glyph.height - 1, clipBottom);
        const int32 left = std::max(glyph.left, clipLeft);
        const int32 right = std::min(glyph.left + glyph.width - 1, clipRight);
        for (int32 y = top; y <= bottom; ++y) {
            const uint8* coverage =
                glyph.coverage + static_cast<size_t>(y - glyph.top) * static_cast<size_t>(glyph.width);
            // Two strides are in play: the coverage advances by the glyph's width, the content by
            // the window's.
            uint32* row = content.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int32 x = left; x <= right; ++x) {
                const uint32 amount = coverage[x - glyph.left];
                if (amount == 0) continue;
                row[x] = Blend(row[x], highColor_, amount);
                drew = true;
            }
        }
    }
    if (drew) window_->ContentChanged();
}

}  // namespace pyrewick_kit
