/*
 * Names a handler, detaches it from its looper on destruction and ignores messages by default.
 */
#include "kit/app/Handler.h"

#include "kit/app/Looper.h"

inline namespace pyrewick_kit {

BHandler::BHandler(const char* name) : name_(name ? name : "") {}

BHandler::~BHandler() {
    // Otherwise the looper's list would keep a pointer to a destroyed handler.
    if (looper_ && looper_ != this) looper_->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message) {
    (void)message;
}

}  // namespace pyrewick_kit
