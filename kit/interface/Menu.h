// Menus: BMenuItem and BPopUpMenu.
//
// A pop-up menu is shown by Go() as a small borderless window of the kit at
// a screen point; the user picks an item with the mouse or the keyboard, and
// the item's message goes to its target. The menu window runs on its own
// thread.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "kit/app/Message.h"
#include "kit/interface/Point.h"
#include "kit/interface/Rect.h"

inline namespace pyrewick_kit {

class BHandler;
class BLooper;

enum menu_layout : int32 { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

class BMenuItem {
public:
    // Takes over `message`. `shortcut` is the character shown beside the label
    // with `modifiers` (the menu shows it; the window's own shortcuts do the
    // work).
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    ~BMenuItem();

    // new (std::nothrow) gives null when kit::Fault::CreateMenu is forced.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer) noexcept;

    BMenuItem(const BMenuItem&) = delete;
    BMenuItem& operator=(const BMenuItem&) = delete;

    const char* Label() const { return label_.c_str(); }
    BMessage* Message() const { return message_.get(); }
    char Shortcut(uint32* modifiers = nullptr) const;
    // The handler the item's message goes to (its looper delivers it).
    status_t SetTarget(BHandler* handler, BLooper* looper = nullptr);
    BHandler* Target() const { return target_; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    // Posts a copy of the message to the target's looper. B_BAD_VALUE when
    // there is no message, no target or the target's looper has quit.
    status_t Invoke();

private:
    std::string label_;
    std::unique_ptr<BMessage> message_;
    char shortcut_;
    uint32 modifiers_;
    BHandler* target_ = nullptr;
    bool enabled_ = true;
};

class BPopUpMenu {
public:
    BPopUpMenu(const char* title, bool radioMode = true, bool labelFromMarked = true,
               menu_layout layout = B_ITEMS_IN_COLUMN);
    // Deletes the items. A menu window still open is closed first.
    ~BPopUpMenu();

    // new (std::nothrow) gives null when kit::Fault::CreateMenu is forced.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* pointer) noexcept;

    BPopUpMenu(const BPopUpMenu&) = delete;
    BPopUpMenu& operator=(const BPopUpMenu&) = delete;

    // Takes over the item.
    bool AddItem(BMenuItem* item);
    int32 CountItems() const { return static_cast<int32>(items_.size()); }
    BMenuItem* ItemAt(int32 index) const;
    const char* Title() const { return title_.c_str(); }
    menu_layout Layout() const { return layout_; }

    // Opens the menu with its left-top at `screenPoint`. With `deliversMessage`
    // the chosen item's message goes to its target. With `async` Go returns
    // at once (null) and the menu runs by itself; otherwise it waits for the
    // choice and returns the item chosen, or null. Any thread but the
    // thread of a window the menu targets when not async.
    BMenuItem* Go(BPoint screenPoint, bool deliversMessage = false, bool openAnyway = false,
                  bool async = false);

private:
    std::string title_;
    menu_layout layout_;
    std::vector<std::unique_ptr<BMenuItem>> items_;
    BLooper* window_ = nullptr;  // the open menu window, if any
};

}  // namespace pyrewick_kit
