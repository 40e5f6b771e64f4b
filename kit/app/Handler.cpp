#include "kit/app/Handler.h"

#include "kit/app/Looper.h"

BHandler::BHandler(const char* name) : name_(name ? name : "") {}

BHandler::~BHandler() {
    if (looper_ && looper_ != this) looper_->RemoveHandler(this);
}

void BHandler::MessageReceived(BMessage* message) {
    (void)message;
}
