/*
 * Keeps a menu's items and turns a Go call into an open window and, when the caller waits, a
 * chosen item. Go closes the window left from an earlier call, hands a fresh shared choice to
 * MenuWindow::Open, then either returns at once or blocks until the window sets that choice. An
 * item pairs a message with a target, and Invoke posts the message through the target's looper.
 */
#include "kit/interface/Menu.h"

#include "kit/app/Looper.h"
#include "kit/interface/MenuWindow.h"
#include "kit/support/Faults.h"

inline namespace pyrewick_kit {

namespace {

void* AllocateMenuPart(std::size_t size) noexcept {
    // Both nothrow operators come through here; a null result makes the new expression yield null
    // without running the constructor.
    if (kit::TakeFault(kit::Fault::CreateMenu)) return nullptr;
    return ::operator new(size, std::nothrow);
}

}  // namespace

void* BMenuItem::operator new(std::size_t size) {
    return ::operator new(size);
}
void* BMenuItem::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateMenuPart(size);
}
void BMenuItem::operator delete(void* pointer) noexcept {
    ::operator delete(pointer);
}

void* BPopUpMenu::operator new(std::size_t size) {
    return ::operator new(size);
}
void* BPopUpMenu::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateMenuPart(size);
}
void BPopUpMenu::operator delete(void* pointer) noexcept {
    ::operator delete(pointer);
}

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : label_(label ? label : ""), message_(message), shortcut_(shortcut), modifiers_(modifiers) {}

BMenuItem::~BMenuItem() = default;

char BMenuItem::Shortcut(uint32* modifiers) const {
    if (modifiers) *modifiers = modifiers_;
    return shortcut_;
}

status_t BMenuItem::SetTarget(BHandler* handler, BLooper* looper) {
    // The handler wins when both are given. With both null the old target is cleared as well, so a
    // later Invoke fails.
    target_ = handler ? handler : looper;
    return target_ ? B_OK : B_BAD_VALUE;
}

status_t BMenuItem::Invoke() {
    if (!message_ || !target_) return B_BAD_VALUE;
    BLooper* looper = target_->Looper();
    if (!looper) return B_BAD_VALUE;
    return looper->PostMessage(message_.get(), target_);
}

BPopUpMenu::BPopUpMenu(const char* title, bool radioMode, bool labelFromMarked, menu_layout layout)
    : title_(title ? title : ""), layout_(layout) {
    (void)radioMode;
    (void)labelFromMarked;
}

BPopUpMenu::~BPopUpMenu() {
    if (window_ && window_->Lock()) window_->Quit();
}

bool BPopUpMenu::AddItem(BMenuItem* item) {
    if (!item) return false;
    items_.emplace_back(item);
    return true;
}

BMenuItem* BPopUpMenu::ItemAt(int32 index) const {
    if (index < 0 || index >= CountItems()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

// The menu always stays open until a choice or a dismissal, so openAnyway
// changes nothing.
BMenuItem* BPopUpMenu::Go(BPoint screenPoint, bool deliversMessage, bool openAnyway, bool async) {
    (void)openAnyway;
    if (window_ && window_->Lock()) window_->Quit();
    window_ = nullptr;
    // An earlier window has already been closed by now, even when there is nothing new to show.
    if (items_.empty()) return nullptr;
    // Shared, because an async Go returns and drops its reference while the window still has to
    // report through it.
    auto choice = std::make_shared<kit::MenuChoice>();
    window_ = kit::MenuWindow::Open(this, screenPoint, deliversMessage, choice);
    if (!window_ || async) return nullptr;
    // A dismissal gives -1, which ItemAt's range check turns into null.
    return ItemAt(choice->Wait());
}

}  // namespace pyrewick_kit
