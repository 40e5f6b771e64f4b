/*
 * Runs a message loop on a thread of its own, with state split between the BLooper object and a
 * shared LooperCore that outlives it. Posting finds the core through the registry and appends to
 * its queue; Loop takes one message or tick at a time, acquires the looper's lock and dispatches.
 * Quit sets a flag that Loop notices, and TearDown then unregisters, deletes and releases in a
 * fixed order. The core's mutex is held briefly to guard its fields, whereas the looper's lock is
 * an owner and a count kept under that mutex and held throughout a dispatch.
 */
#include "kit/app/Looper.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "kit/app/AppDefs.h"
#include "kit/kernel/OS.h"
#include "kit/support/Faults.h"

inline namespace pyrewick_kit {

namespace kit {

// Lets one posting thread wait for the loop to finish with its message. The waiter and the queued
// item share it, so neither depends on the other's lifetime.
struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool dispatched = false;

    void Signal(bool wasDispatched) {
        std::lock_guard<std::mutex> guard(mutex);
        done = true;
        dispatched = wasDispatched;
        changed.notify_all();
    }
    // True when the message was dispatched, false when it was dropped.
    bool Wait() {
        std::unique_lock<std::mutex> guard(mutex);
        // Testing `done` covers a signal that arrives before the wait starts, as well as spurious
        // wakeups.
        changed.wait(guard, [this] { return done; });
        return dispatched;
    }
};

struct QueuedMessage {
    BMessage message;
    // Null stands for the looper itself.
    BHandler* target;
    // Null for messages whose sender does not wait.
    std::shared_ptr<Completion> completion;
};

// The part of a looper that outlives it: its lock, queue and state, shared
// by the registry, the looper's thread and every caller inside Lock().
struct LooperCore {
    explicit LooperCore(BLooper* owner) : looper(owner) {}

    BLooper* looper;
    std::mutex mutex;
    std::condition_variable lockFreed;
    std::condition_variable queueChanged;
    std::condition_variable finishedChanged;
    // Meaningful only while lockCount is above 0.
    std::thread::id lockOwner;
    int32 lockCount = 0;
    std::thread::id thread;
    // Turns false in MarkDead, just before the object is deleted; `finished` follows after the
    // deletion.
    bool alive = true;
    bool running = false;
    bool quitting = false;
    bool finished = false;
    bool dispatching = false;  // a message is taken off the queue and not yet done
    std::deque<QueuedMessage> queue;
    bigtime_t tickInterval = 0;

    bool Acquire() {
        std::unique_lock<std::mutex> guard(mutex);
        const std::thread::id self = std::this_thread::get_id();
        // The holder just counts one level deeper; waiting here would block it on itself.
        if (lockCount > 0 && lockOwner == self) {
            ++lockCount;
            return true;
        }
        // Death also ends the wait, so threads queued for the lock of a quitting looper get false
        // instead of hanging.
        lockFreed.wait(guard, [this] { return lockCount == 0 || !alive; });
        if (!alive) return false;
        lockOwner = self;
        lockCount = 1;
        return true;
    }

    void Release() {
        std::lock_guard<std::mutex> guard(mutex);
        // A call from a thread that does not hold the lock changes nothing.
        if (lockCount == 0 || lockOwner != std::this_thread::get_id()) return;
        if (--lockCount == 0) {
            lockOwner = {};
            // One waiter is enough, as only one can take the lock.
            lockFreed.notify_one();
        }
    }

    // Gives up every level of the calling thread's hold.
    void ReleaseAll() {
        std::lock_guard<std::mutex> guard(mutex);
        if (lockCount == 0 || lockOwner != std::this_thread::get_id()) return;
        lockCount = 0;
        lockOwner = {};
        lockFreed.notify_all();
    }

    bool HeldByCaller() {
        std::lock_guard<std::mutex> guard(mutex);
        return lockCount > 0 && lockOwner == std::this_thread::get_id();
    }

    // Ends the looper for the outside world: later Lock and PostMessage
    // calls fail, and waiters on queued messages are released.
    void MarkDead() {
        std::deque<QueuedMessage> dropped;
        {
            std::lock_guard<std::mutex> guard(mutex);
            alive = false;
            // Moved out so that the waiters are signalled, and the messages destroyed, after the
            // core's mutex is released.
            dropped.swap(queue);
            lockFreed.notify_all();
        }
        for (QueuedMessage& item : dropped)
            if (item.completion) item.completion->Signal(false);
    }

    void MarkFinished() {
        std::lock_guard<std::mutex> guard(mutex);
        finished = true;
        finishedChanged.notify_all();
    }
};

namespace {

// Counts up in Run and is not reduced when a later start succeeds.
std::atomic<int32> gFailedStarts{0};

// Every looper alive, by address: a stale pointer is looked up here and
// never dereferenced.
class Registry {
public:
    static Registry& Get() {
        static Registry* registry = new Registry;  // outlives detached threads at exit
        return *registry;
    }
    void Add(const BLooper* looper, std::shared_ptr<LooperCore> core) {
        std::lock_guard<std::mutex> guard(mutex_);
        cores_[looper] = std::move(core);
    }
    void Remove(const BLooper* looper) {
        std::lock_guard<std::mutex> guard(mutex_);
        cores_.erase(looper);
    }
    // Returns shared ownership, so the core stays valid for the caller even if the looper is
    // removed right afterwards.
    std::shared_ptr<LooperCore> Find(const BLooper* looper) {
        std::lock_guard<std::mutex> guard(mutex_);
        auto found = cores_.find(looper);
        return found == cores_.end() ? nullptr : found->second;
    }

private:
    std::mutex mutex_;
    std::unordered_map<const BLooper*, std::shared_ptr<LooperCore>> cores_;
};

}  // namespace
}  // namespace kit

BLooper::BLooper(const char* name) : BHandler(name), core_(std::make_shared<kit::LooperCore>(this)) {
    // The looper must be in its own list, because Loop drops messages whose target is not found
    // there.
    handlers_.push_back(this);
    BHandler::looper_ = this;
    kit::Registry::Get().Add(this, core_);
}

BLooper::~BLooper() {
    kit::Registry::Get().Remove(this);
    // Includes the looper itself, so the BHandler destructor that runs next finds no looper and
    // does not call RemoveHandler. The handlers are not deleted: the list does not own them.
    for (BHandler* handler : handlers_) handler->looper_ = nullptr;
}

namespace kit {

int32 FailedLooperStarts() {
    return gFailedStarts.load();
}

}  // namespace kit

status_t BLooper::Run() {
    {
        std::lock_guard<std::mutex> guard(core_->mutex);
        if (core_->running || !core_->alive) return B_NOT_ALLOWED;
        // Set before the thread exists, so a second Run arriving meanwhile is refused.
        core_->running = true;
    }
    const status_t started = StartThread();
    if (started != B_OK) {
        kit::gFailedStarts.fetch_add(1);
        std::lock_guard<std::mutex> guard(core_->mutex);
        // Puts the looper back to not running, which makes Quit delete it directly instead of
        // waiting for a thread that does not exist.
        core_->running = false;
    }
    return started;
}

// Out of memory or of threads, the system refuses a thread by throwing.
status_t BLooper::StartThread() {
    status_t forced = B_OK;
    // When TakeFault answers true, its status is returned before a thread is created, and Run
    // handles it like a real refusal.
    if (kit::TakeFault(kit::Fault::SpawnThread, &forced)) return forced;
    std::shared_ptr<kit::LooperCore> core = core_;
    try {
        // The thread gets its own copy of the name and its own share of the core.
        std::thread thread([core, name = std::string(Name())] {
            kit::NameThisThread(name.c_str());
            {
                std::lock_guard<std::mutex> guard(core->mutex);
                // Recorded by the new thread itself before it enters Loop, so IsLooperThread
                // already answers true there for the first message.
                core->thread = std::this_thread::get_id();
            }
            core->looper->Loop();
        });
        {
            std::lock_guard<std::mutex> guard(core_->mutex);
            core_->thread = thread.get_id();
        }
        // Nobody joins the thread: the looper may be deleted on it, and Quit waits for `finished`
        // instead.
        thread.detach();
    } catch (const std::system_error&) {
        return B_NO_MORE_THREADS;
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    return B_OK;
}

void BLooper::Loop() {
    using Clock = std::chrono::steady_clock;
    std::shared_ptr<kit::LooperCore> core = core_;
    Clock::time_point nextTick = Clock::now();
    for (;;) {
        kit::QueuedMessage item{BMessage(), nullptr, nullptr};
        bool haveMessage = false;
        bool tickDue = false;
        {
            std::unique_lock<std::mutex> guard(core->mutex);
            for (;;) {
                // Checked before the queue, so messages still waiting at a quit are not
                // dispatched; MarkDead drops them and releases their waiters.
                if (core->quitting) break;
                // Messages go before ticks: a tick runs only when the queue is empty.
                if (!core->queue.empty()) {
                    item = std::move(core->queue.front());
                    core->queue.pop_front();
                    haveMessage = true;
                    core->dispatching = true;
                    break;
                }
                if (core->tickInterval <= 0) {
                    core->queueChanged.wait(guard);
                    continue;
                }
                const auto interval = std::chrono::microseconds(core->tickInterval);
                const auto now = Clock::now();
                // After a long stall start afresh instead of ticking in a burst.
                if (now - nextTick > interval) nextTick = now;
                if (now >= nextTick) {
                    nextTick += interval;
                    tickDue = true;
                    break;
                }
                core->queueChanged.wait_until(guard, nextTick);
            }
        }
        // Taken outside the block above, because Acquire locks the core's mutex itself and that
        // mutex is not recursive.
        core->Acquire();
        if (!core->quitting) {
            if (haveMessage) {
                BHandler* target = item.target ? item.target : this;
                // The target may have been removed since the message was posted. It is compared by
                // address before anything is called on it, and a message for an absent handler is
                // skipped.
                if (HasHandler(target)) {
                    current_ = &item.message;
                    DispatchMessage(&item.message, target);
                    current_ = nullptr;
                }
            } else if (tickDue) {
                Tick();
            }
        }
        bool quitting;
        {
            std::lock_guard<std::mutex> guard(core->mutex);
            core->dispatching = false;
            quitting = core->quitting;
        }
        if (item.completion) item.completion->Signal(haveMessage);
        // Leaves without Release, since TearDown expects the lock to be held.
        if (quitting) break;
        core->Release();
    }
    TearDown();
}

// Runs with the looper locked by the calling thread; deletes the looper.
void BLooper::TearDown() {
    // Deleting the object destroys core_, so this copy keeps the core for the last two steps.
    std::shared_ptr<kit::LooperCore> core = core_;
    // The order matters. Unregistering turns away new callers, MarkDead fails those who already
    // hold the core, and only then is the object deleted. MarkFinished comes last, so a thread
    // waiting in Quit returns after the deletion.
    kit::Registry::Get().Remove(this);
    core->MarkDead();
    delete this;
    core->ReleaseAll();
    core->MarkFinished();
}

void BLooper::Quit() {
    // The loop may delete the object while this thread waits below, so from there on only the
    // local copy is used.
    std::shared_ptr<kit::LooperCore> core = core_;
    bool running;
    {
        std::lock_guard<std::mutex> guard(core->mutex);
        running = core->running;
        core->quitting = true;
        // Wakes a loop that is idle in its wait, which then sees the flag.
        core->queueChanged.notify_all();
    }
    if (!running) {
        // With no thread to do it, the caller tears the looper down itself, taking the lock first
        // if it does not hold it.
        if (!core->HeldByCaller()) core->Acquire();
        TearDown();
        return;
    }
    if (IsLooperThread()) return;  // the loop ends after the current message
    // The loop needs the lock to finish, so all nested levels are given up; keeping even one would
    // make both threads wait for ever.
    core->ReleaseAll();
    std::unique_lock<std::mutex> guard(core->mutex);
    core->finishedChanged.wait(guard, [&] { return core->finished; });
}

bool BLooper::QuitRequested() {
    return true;
}

bool BLooper::Lock() {
    // Uses the registry and not core_, which would have to be read from an object that may be
    // gone.
    std::shared_ptr<kit::LooperCore> core = kit::Registry::Get().Find(this);
    return core && core->Acquire();
}

void BLooper::Unlock() {
    core_->Release();
}

bool BLooper::IsLocked() const {
    return core_->HeldByCaller();
}

status_t BLooper::PostMessage(uint32 what) {
    BMessage message(what);
    return PostMessage(&message);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* target) {
    if (!message) return B_BAD_VALUE;
    std::shared_ptr<kit::LooperCore> core = kit::Registry::Get().Find(this);
    if (!core) return B_BAD_VALUE;
    // Reads the target, so it must still exist when the message is posted.
    if (target && target->Looper() != this) return B_BAD_HANDLER;
    std::lock_guard<std::mutex> guard(core->mutex);
    // The looper may have quit between the lookup and this lock. Whether it runs is not tested:
    // messages posted before Run stay queued for it.
    if (!core->alive) return B_BAD_VALUE;
    core->queue.push_back({*message, target, nullptr});
    core->queueChanged.notify_one();
    return B_OK;
}

status_t BLooper::PostMessageAndWait(const BMessage& message, BHandler* target) {
    std::shared_ptr<kit::LooperCore> core = kit::Registry::Get().Find(this);
    if (!core) return B_BAD_VALUE;
    if (target && target->Looper() != this) return B_BAD_HANDLER;
    auto completion = std::make_shared<kit::Completion>();
    {
        std::lock_guard<std::mutex> guard(core->mutex);
        // Unlike PostMessage, this refuses a looper that is not running, since no loop would end
        // the wait.
        if (!core->alive || !core->running) return B_BAD_VALUE;
        core->queue.push_back({message, target, completion});
        core->queueChanged.notify_one();
    }
    return completion->Wait() ? B_OK : B_BAD_VALUE;
}

void BLooper::AddHandler(BHandler* handler) {
    // Null and a handler already in the list are ignored, so a handler is not listed twice.
    if (!handler || HasHandler(handler)) return;
    handlers_.push_back(handler);
    handler->looper_ = this;
}

bool BLooper::RemoveHandler(BHandler* handler) {
    // The looper stays in its own list for life; without it, messages with a null target would be
    // dropped.
    if (handler == this) return false;
    auto found = std::find(handlers_.begin(), handlers_.end(), handler);
    if (found == handlers_.end()) return false;
    handlers_.erase(found);
    handler->looper_ = nullptr;
    return true;
}

bool BLooper::HasHandler(const BHandler* handler) const {
    return std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end();
}

void BLooper::DispatchMessage(BMessage* message, BHandler* target) {
    if (message->what == B_QUIT_REQUESTED && target == this) {
        // On the looper's thread Quit merely sets the flag and returns, so the object still exists
        // when the call comes back to Loop.
        if (QuitRequested()) Quit();
        return;
    }
    target->MessageReceived(message);
}

bool BLooper::IsLooperThread() const {
    std::lock_guard<std::mutex> guard(core_->mutex);
    // Before Run, and after a failed start, `running` is false and the answer is false on any
    // thread.
    return core_->running && core_->thread == std::this_thread::get_id();
}

int32 BLooper::CountQueuedMessages() const {
    std::shared_ptr<kit::LooperCore> core = kit::Registry::Get().Find(this);
    if (!core) return -1;
    std::lock_guard<std::mutex> guard(core->mutex);
    if (!core->alive) return -1;
    // `dispatching` is set in the same locked step that takes a message off the queue, so none is
    // missed in between: two queued and one in hand give 3.
    return static_cast<int32>(core->queue.size()) + (core->dispatching ? 1 : 0);
}

void BLooper::SetTickInterval(bigtime_t interval) {
    std::lock_guard<std::mutex> guard(core_->mutex);
    core_->tickInterval = interval;
    // Wakes the loop so that it works out its wait again; a loop waiting with no time limit would
    // otherwise not notice the new interval until a message came.
    core_->queueChanged.notify_one();
}

}  // namespace pyrewick_kit
