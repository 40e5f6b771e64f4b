/*
 * Turns a press and release inside the view, or a space or enter key, into a call of Clicked(),
 * and posts a copy of the control's message on Invoke(). The mouse hooks share tracking_ and
 * pressedInside_: a press sets them, moves update the second, the release clears both. Clicked()
 * is empty and nothing here calls Invoke(), so a subclass has to connect the two.
 */
#include "kit/interface/Control.h"

#include <cmath>

#include "kit/app/Message.h"
#include "kit/interface/ControlLook.h"
#include "kit/interface/Window.h"
#include "kit/kernel/OS.h"

inline namespace pyrewick_kit {

BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags), label_(label ? label : ""), message_(message) {}

BControl::~BControl() = default;

void BControl::AttachedToWindow() {
    kit::look::AdoptParentColors(this);
    Invalidate();
}

// Compares the focus before and after the base call, so a call that changes nothing causes no
// redraw.
void BControl::MakeFocus(bool focus) {
    const bool had = IsFocus();
    BView::MakeFocus(focus);
    if (had != IsFocus()) Invalidate();
}

void BControl::MouseDown(BPoint where) {
    (void)where;
    // Without a window no tracking starts, and later moves and releases return at their own
    // tracking_ test.
    if (!Window()) return;
    tracking_ = true;
    pressedInside_ = true;
    SetMouseEventMask(B_POINTER_EVENTS);
    Invalidate();
}

void BControl::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    (void)transit;
    (void)dragMessage;
    if (!tracking_) return;
    const bool inside = Bounds().Contains(where);
    // Redraws only when the pointer crosses the edge, not on each move.
    if (inside == pressedInside_) return;
    pressedInside_ = inside;
    Invalidate();
}

void BControl::MouseUp(BPoint where) {
    if (!tracking_) return;
    // Cleared before Clicked() runs, so an override already sees IsPressed() and IsTracking() as
    // false.
    tracking_ = false;
    pressedInside_ = false;
    Invalidate();
    if (Bounds().Contains(where)) Clicked();
}

void BControl::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER))
        Clicked();
    else
        BView::KeyDown(bytes, numBytes);
}

void BControl::Clicked() {}

void BControl::SetLabel(const char* label) {
    label_ = label ? label : "";
    Invalidate();
}

void BControl::SetValue(int32 value) {
    if (value == value_) return;
    value_ = value;
    Invalidate();
}

uint32 BControl::Command() const {
    return message_ ? message_->what : 0;
}

void BControl::SetMessage(BMessage* message) {
    message_.reset(message);
}

status_t BControl::SetTarget(BHandler* target) {
    if (target && !target->Looper()) return B_BAD_HANDLER;
    target_ = target;
    return B_OK;
}

status_t BControl::Invoke(BMessage* message) {
    if (!message) message = message_.get();
    if (!message) return B_BAD_VALUE;
    // The fields go into a copy; added to message_ itself, they would pile up with each call.
    BMessage copy = *message;
    copy.AddInt64("when", real_time_clock_usecs());
    copy.AddPointer("source", this);
    copy.AddInt32("value", value_);
    if (target_) {
        BLooper* looper = target_->Looper();
        // SetTarget() checked for a looper, but the handler may have left it since.
        if (!looper) return B_BAD_VALUE;
        return looper->PostMessage(&copy, target_ == looper ? nullptr : target_);
    }
    if (!Window()) return B_BAD_VALUE;
    return Window()->PostMessage(&copy);
}

float BControl::LineHeight() const {
    font_height height;
    GetFontHeight(&height);
    return std::ceil(height.ascent + height.descent + height.leading);
}

float BControl::Baseline() const {
    font_height height;
    GetFontHeight(&height);
    return std::ceil(height.ascent);
}

void BControl::DrawLabel(BPoint where) {
    if (label_.empty()) return;
    SetHighColor(ui_color(B_CONTROL_TEXT_COLOR));
    DrawString(label_.c_str(), where);
    if (!IsFocus()) return;
    SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
    // Both end pixels are drawn, hence the - 1 below: a label 40 wide at x 10 is underlined from
    // 10 to 49.
    const float width = std::ceil(StringWidth(label_.c_str()));
    StrokeLine(BPoint(where.x, where.y + 2), BPoint(where.x + width - 1, where.y + 2));
}

}  // namespace pyrewick_kit
