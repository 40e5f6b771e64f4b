// BBox: a view that frames its children with a border.
//
// Threads: as any view.
#pragma once

#include "kit/interface/View.h"

inline namespace pyrewick_kit {

enum border_style : int32 { B_PLAIN_BORDER = 0, B_FANCY_BORDER, B_NO_BORDER };

class BBox : public BView {
public:
    BBox(BRect frame, const char* name = nullptr, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
         uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
         border_style border = B_FANCY_BORDER);

    // Takes the parent's view colour and draws itself.
    void AttachedToWindow() override;
    // The border along the bounds: B_FANCY_BORDER an etched line (a shadow
    // line with a highlight inside and below it), B_PLAIN_BORDER one line.
    void Draw(BRect updateRect) override;

    void SetBorder(border_style border);
    border_style Border() const { return border_; }

private:
    border_style border_;
};

}  // namespace pyrewick_kit
