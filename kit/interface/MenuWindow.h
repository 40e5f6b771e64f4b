// Kit internal: the window of an open pop-up menu (BPopUpMenu::Go).
//
// A small borderless window, floating above the others, drawn by the kit:
// one row per item, its label on the left and its shortcut (such as
// "Ctrl+P") on the right. The pointer highlights the row under it and a
// click on a row chooses it; Up and Down move the highlight, Enter chooses
// it, Escape closes the menu, and so does a press on another window or the
// window losing the focus. A choice invokes the item when the menu delivers
// messages. The window runs on its own thread, like every window.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kit/interface/Window.h"

inline namespace pyrewick_kit {

class BPopUpMenu;

namespace kit {

// What an open menu came to: the index of the item chosen, or -1 when it
// closed without a choice. Any thread.
class MenuChoice {
public:
    // The first call counts.
    void Set(int32 index);
    // Blocks until Set has been called; returns its index.
    int32 Wait();

private:
    std::mutex mutex_;
    std::condition_variable set_;
    bool done_ = false;
    int32 index_ = -1;
};

class MenuWindow : public BWindow {
public:
    // Opens and shows the menu window of `menu` with its left-top at
    // `screenPoint`, moved as little as needed to lie on the screen; it is
    // titled like the menu. `choice` hears the outcome when the window
    // closes. Null when the window cannot be made. Any thread; the items must
    // stay alive while the window is open (the menu's destructor closes it).
    static MenuWindow* Open(BPopUpMenu* menu, BPoint screenPoint, bool deliversMessage,
                            std::shared_ptr<MenuChoice> choice);

    // The screen rectangle of row `index`, or an invalid rectangle when there
    // is none. Lock the window, or call it from its thread.
    BRect ItemFrame(int32 index) const;
    // The highlighted row, or -1. Lock the window, or its thread.
    int32 Highlighted() const;

    // A mouse button went down on `window` (its own mouse handling says so):
    // every open menu window but that one closes without a choice. Any
    // thread.
    static void PressDelivered(BWindow* window);

    bool QuitRequested() override;
    void WindowActivated(bool active) override;

    // Window thread, window locked.
    void SetHighlight(int32 index);
    // Moves the highlight to the next enabled row downwards (+1) or upwards
    // (-1), wrapping around.
    void StepHighlight(int32 direction);
    // Chooses row `index` if it is enabled: invokes its item when the menu
    // delivers messages, then closes.
    void Choose(int32 index);
    // Closes without a choice.
    void Dismiss();

    struct Row {
        std::string label;
        std::string shortcut;
        bool enabled;
    };

protected:
    ~MenuWindow() override;

private:
    MenuWindow(BRect frame, BPopUpMenu* menu, std::vector<Row> rows, float rowHeight, bool deliversMessage,
               std::shared_ptr<MenuChoice> choice);

    BPopUpMenu* menu_;
    std::vector<Row> rows_;
    float rowHeight_;
    bool deliversMessage_;
    std::shared_ptr<MenuChoice> choice_;
    int32 highlighted_ = -1;
    int32 chosen_ = -1;
    BView* view_ = nullptr;
};

// The text shown for a shortcut: "Ctrl+P" for 'p' with B_COMMAND_KEY,
// "Ctrl+Shift+P" with B_SHIFT_KEY as well; empty without a key. Any thread.
std::string ShortcutText(char key, uint32 modifiers);

}  // namespace kit

}  // namespace pyrewick_kit
