// BHandler: an object that receives messages on its looper's thread.
#pragma once

#include <string>

inline namespace pyrewick_kit {

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();

    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    // Called on the looper's thread, with the looper locked, for every
    // message targeted at this handler that its looper does not handle
    // itself. The default does nothing.
    virtual void MessageReceived(BMessage* message);

    // The looper this handler belongs to, or null. Any thread.
    BLooper* Looper() const { return looper_; }

    const char* Name() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }

private:
    friend class BLooper;
    std::string name_;
    BLooper* looper_ = nullptr;
};

}  // namespace pyrewick_kit
