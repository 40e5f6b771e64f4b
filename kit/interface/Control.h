// BControl: a view with a label, a value and a message that it sends when
// the user changes it. The base of the kit's buttons, check boxes, radio
// buttons, sliders and colour control.
//
// By default a control acts on a click: a press inside it takes the pointer
// until the release, and a release inside it (or space or enter while it
// has the keyboard focus) calls Clicked(). Controls that track the pointer
// in other ways override the mouse hooks.
//
// Threads: as any view. Once attached, call a control on its window's
// thread or with the window locked.
#pragma once

#include <memory>
#include <string>

#include "kit/interface/View.h"

inline namespace pyrewick_kit {

class BMessage;

inline constexpr int32 B_CONTROL_OFF = 0;
inline constexpr int32 B_CONTROL_ON = 1;

class BControl : public BView {
public:
    // Takes over `message` (may be null: the control then sends nothing).
    BControl(BRect frame, const char* name, const char* label, BMessage* message, uint32 resizingMode,
             uint32 flags);
    ~BControl() override;

    // Takes the parent's view colour and draws itself.
    void AttachedToWindow() override;
    // Redraws, so the focus mark follows the keyboard focus.
    void MakeFocus(bool focus = true) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;

    const char* Label() const { return label_.c_str(); }
    virtual void SetLabel(const char* label);

    // Sets the value and redraws; sends nothing.
    virtual void SetValue(int32 value);
    int32 Value() const { return value_; }

    // The message sent on a change; null when none. Owned by the control.
    BMessage* Message() const { return message_.get(); }
    // The message's code, 0 without a message.
    uint32 Command() const;
    // Takes over `message`, deleting the old one.
    void SetMessage(BMessage* message);

    // The handler the message goes to; null (the default) sends to the
    // control's window. B_BAD_HANDLER if the handler has no looper.
    status_t SetTarget(BHandler* target);
    BHandler* Target() const { return target_; }

    // Posts a copy of `message` (the control's own when null) to the target's
    // looper, or to the window without a target, with the fields "when"
    // (int64, microseconds), "source" (pointer to this control) and "value"
    // (int32, the current value) added. B_BAD_VALUE when there is no
    // message or nowhere to send it.
    virtual status_t Invoke(BMessage* message = nullptr);

protected:
    // A click ended inside the control, or space or enter was pressed while
    // it had the focus. The default does nothing.
    virtual void Clicked();

    // The height of a line of the view's font, rounded up, and the offset of
    // the baseline below the line's top.
    float LineHeight() const;
    float Baseline() const;
    // Draws the label with its baseline's left end at `where` in the panel
    // text colour, underlined in the keyboard-navigation colour while the
    // control has the focus.
    void DrawLabel(BPoint where);
    // True while a press is held and the pointer is inside the control.
    bool IsPressed() const { return tracking_ && pressedInside_; }
    bool IsTracking() const { return tracking_; }
    void SetTracking(bool tracking) { tracking_ = tracking; }

private:
    std::string label_;
    int32 value_ = 0;
    std::unique_ptr<BMessage> message_;
    BHandler* target_ = nullptr;
    bool tracking_ = false;
    bool pressedInside_ = false;
};

}  // namespace pyrewick_kit
