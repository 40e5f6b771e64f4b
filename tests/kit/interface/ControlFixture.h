// A shown window on the test screen with a panel to put controls in, that
// keeps every message a control sent it; helpers to click, drag and type at
// controls with the screen's injected input and to read the window's pixels.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "kit/app/Message.h"
#include "kit/interface/Control.h"
#include "kit/interface/Window.h"
#include "tests/support/TestScreen.h"

namespace kit_test {

// Keeps the messages that came from a control (those with a "source").
class RecordingWindow : public BWindow {
public:
    explicit RecordingWindow(BRect frame)
        : BWindow(frame, "controls", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0) {}
    void MessageReceived(BMessage* message) override {
        if (message->HasField("source"))
            received.push_back(*message);
        else
            BWindow::MessageReceived(message);
    }
    std::vector<BMessage> received;
};

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = new RecordingWindow(BRect(100, 100, 499, 349));
        panel = new BView(window->Bounds(), "panel", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        panel->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
        window->AddChild(panel);
    }
    void TearDown() override {
        if (window->Lock()) window->Quit();
    }

    // Adds the view to the panel (before Show) and returns it.
    template <typename View>
    View* Add(View* view) {
        panel->AddChild(view);
        return view;
    }

    // Runs `body` with the window locked.
    template <typename Body>
    void Locked(Body body) {
        ASSERT_TRUE(window->Lock());
        body();
        window->Unlock();
    }

    BPoint ScreenPoint(const BView* view, BPoint local) {
        BPoint point;
        Locked([&] { point = view->ConvertToScreen(local); });
        return point;
    }

    void Idle() { ASSERT_TRUE(kit::HeadlessScreen::WaitUntilIdle(window)); }

    // Press and release at `local` in the view.
    void Click(const BView* view, BPoint local) { Drag(view, local, {}, local); }

    // Press at `from`, move through `via`, release at `to` (view points).
    void Drag(const BView* view, BPoint from, const std::vector<BPoint>& via, BPoint to) {
        kit::HeadlessScreen& screen = test::Screen();
        screen.MouseDown(ScreenPoint(view, from), B_PRIMARY_MOUSE_BUTTON);
        for (BPoint point : via) screen.MouseMoved(ScreenPoint(view, point));
        screen.MouseMoved(ScreenPoint(view, to));
        screen.MouseUp(ScreenPoint(view, to));
        Idle();
    }

    void Type(const char* bytes, uint32 modifiers = 0) {
        kit::HeadlessScreen::KeyPress(window, bytes, modifiers);
        Idle();
    }

    // The messages received so far, and forgets them.
    std::vector<BMessage> TakeMessages() {
        std::vector<BMessage> messages;
        Locked([&] { messages.swap(window->received); });
        return messages;
    }

    BView* Focus() {
        BView* focus = nullptr;
        Locked([&] { focus = window->CurrentFocus(); });
        return focus;
    }

    // The window's content word at a view point.
    uint32 PixelAt(const BView* view, BPoint local) {
        uint32 word = 0;
        Locked([&] {
            const BPoint at = view->ConvertToWindow(local);
            word = window->Content()[static_cast<size_t>(at.y) * static_cast<size_t>(window->ContentWidth()) +
                                     static_cast<size_t>(at.x)];
        });
        return word;
    }

    RecordingWindow* window = nullptr;
    BView* panel = nullptr;
};

inline uint32 Word(rgb_color color) {
    return (static_cast<uint32>(color.alpha) << 24) | (static_cast<uint32>(color.red) << 16) |
           (static_cast<uint32>(color.green) << 8) | color.blue;
}

}  // namespace kit_test
