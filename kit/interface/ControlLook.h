// Kit internal: the shared look of the kit's controls (colours and the few
// shapes they draw), so every control draws alike.
//
// Threads: as the view drawn into (its window's thread, window locked).
#pragma once

#include "kit/interface/View.h"

inline namespace pyrewick_kit {

namespace kit::look {

// The shades of an etched or raised edge on a panel.
inline constexpr rgb_color kShadow = {152, 152, 152, 255};
inline constexpr rgb_color kHighlight = {255, 255, 255, 255};

// Where a check box or radio button puts its mark and its label: the mark,
// a square of the font's ascent, left of the label, both on one line of the
// view's font with a small margin around.
struct MarkLayout {
    BRect mark;
    BPoint labelBaseline;
    float preferredWidth;
    float preferredHeight;
};
MarkLayout LayOutMark(const BView* view, const char* label);

// Takes the parent's view and low colour unless the parent is transparent.
void AdoptParentColors(BView* view);

// A filled disk of the high colour inside the square with left-top
// (left, top) and side `diameter`, one run of pixels a row.
void FillDisk(BView* view, float left, float top, float diameter);

// A filled triangle of the high colour pointing up: apex at (x, top), base
// `halfWidth` to each side of x at the row `bottom`.
void FillUpTriangle(BView* view, float x, float top, float bottom, float halfWidth);

}  // namespace kit::look

}  // namespace pyrewick_kit
