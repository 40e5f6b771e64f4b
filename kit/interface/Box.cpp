/*
 * Strokes one of three border styles along the view's own bounds, and asks for a redraw when the
 * style changes or the view is attached.
 */
#include "kit/interface/Box.h"

#include "kit/interface/ControlLook.h"

inline namespace pyrewick_kit {

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
    : BView(frame, name, resizingMode, flags), border_(border) {}

void BBox::AttachedToWindow() {
    kit::look::AdoptParentColors(this);
    Invalidate();
}

void BBox::Draw(BRect updateRect) {
    (void)updateRect;
    const BRect bounds = Bounds();
    switch (border_) {
        case B_FANCY_BORDER:
            SetHighColor(kit::look::kShadow);
            // The two outlines are one pixel apart and cross near two corners, where the
            // highlight, drawn second, wins. For bounds 0 to 9 the shadow spans 0 to 8 and the
            // highlight 1 to 9.
            StrokeRect(BRect(bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1));
            SetHighColor(kit::look::kHighlight);
            StrokeRect(BRect(bounds.left + 1, bounds.top + 1, bounds.right, bounds.bottom));
            break;
        case B_PLAIN_BORDER:
            SetHighColor(ui_color(B_CONTROL_BORDER_COLOR));
            StrokeRect(bounds);
            break;
        case B_NO_BORDER:
            break;
    }
}

void BBox::SetBorder(border_style border) {
    border_ = border;
    Invalidate();
}

}  // namespace pyrewick_kit
