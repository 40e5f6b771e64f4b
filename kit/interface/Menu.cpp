#include "kit/interface/Menu.h"

#include "kit/app/Looper.h"

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : label_(label ? label : ""), message_(message), shortcut_(shortcut), modifiers_(modifiers) {}

BMenuItem::~BMenuItem() = default;

char BMenuItem::Shortcut(uint32* modifiers) const {
    if (modifiers) *modifiers = modifiers_;
    return shortcut_;
}

status_t BMenuItem::SetTarget(BHandler* handler, BLooper* looper) {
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
