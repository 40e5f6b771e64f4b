// BLooper: a thread of its own with a message queue. Messages posted to it
// are dispatched one at a time on that thread, with the looper locked.
//
// Lifetime: a looper is created with new and ended with Quit(), called with
// the looper locked, from its own thread or any other; Quit ends the thread
// and deletes the object. A looper that has quit is gone from the kit's
// registry, so Lock() and PostMessage() on a stale pointer fail cleanly
// without touching the freed object.
#pragma once

#include <memory>
#include <thread>
#include <vector>

#include "kit/app/Handler.h"
#include "kit/app/Message.h"

inline namespace pyrewick_kit {

namespace kit {
struct LooperCore;
}

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = nullptr);

    // Starts the looper's thread. Returns B_OK, B_NOT_ALLOWED when it runs
    // already, or B_NO_MORE_THREADS or B_NO_MEMORY when the thread cannot
    // start; the looper then stays as one that never ran (Quit deletes it at
    // once). Call it unlocked, once.
    status_t Run();

    // Ends the looper: called locked. From the looper's own thread the loop
    // ends after the current message; from another thread it waits until the
    // thread has ended. Either way the object is deleted: do not touch it
    // afterwards. A looper whose thread never ran is deleted at once.
    virtual void Quit();

    // Asked when B_QUIT_REQUESTED arrives; true lets the looper quit. The
    // default answers true.
    virtual bool QuitRequested();

    // Recursive lock; the thread that holds it may lock again and must unlock
    // as often. Lock fails (false) when the looper has quit. Any thread.
    bool Lock();
    void Unlock();
    bool IsLocked() const;  // locked by the calling thread

    // Posts a copy of the message, to be dispatched to `target` (this looper
    // when null) on the looper's thread. B_BAD_VALUE when the looper has
    // quit, B_BAD_HANDLER when target belongs to another looper. Any thread.
    // Messages carry no return address: nothing in the kit replies.
    status_t PostMessage(uint32 what);
    status_t PostMessage(BMessage* message, BHandler* target = nullptr);

    // Posts a copy and waits until it has been dispatched: B_OK, or
    // B_BAD_VALUE when the looper quit first or never ran. For kit drivers
    // and tests; never call it from the looper's own thread or with the
    // looper locked.
    status_t PostMessageAndWait(const BMessage& message, BHandler* target = nullptr);

    // Handlers of this looper; the looper itself is its first handler.
    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    bool HasHandler(const BHandler* handler) const;

    // Routes one message: B_QUIT_REQUESTED to QuitRequested (quitting on
    // true), anything else to target->MessageReceived. Looper thread.
    virtual void DispatchMessage(BMessage* message, BHandler* target);

    // The message being dispatched, or null. Looper thread.
    BMessage* CurrentMessage() const { return current_; }

    // True on the looper's own thread.
    bool IsLooperThread() const;

    // Number of messages not yet dispatched, the one being dispatched
    // included; -1 when the looper has quit. Any thread but the looper's own.
    int32 CountQueuedMessages() const;

protected:
    ~BLooper() override;

    // Interval at which Tick() runs on the looper's thread while it waits
    // for messages; 0 (the default) for none. Set it with the looper locked.
    void SetTickInterval(bigtime_t interval);
    // Runs with the looper locked, every tick interval.
    virtual void Tick() {}

private:
    status_t StartThread();
    friend struct kit::LooperCore;
    void Loop();
    void TearDown();

    std::shared_ptr<kit::LooperCore> core_;
    std::vector<BHandler*> handlers_;
    BMessage* current_ = nullptr;
};

namespace kit {

// How many loopers' threads could not start in this process (their Run
// failed): how a host learns that a window the add-on showed, whose Run it
// never sees, cannot run. Any thread.
int32 FailedLooperStarts();

}  // namespace kit

}  // namespace pyrewick_kit
