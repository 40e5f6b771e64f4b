// BLocker: a recursive lock. Any thread; the holder may lock again and must
// unlock as often.
#pragma once

#include <mutex>

inline namespace pyrewick_kit {

class BLocker {
public:
    explicit BLocker(const char* name = nullptr) { (void)name; }
    bool Lock() {
        mutex_.lock();
        return true;
    }
    void Unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a BLocker (or a looper) for the lifetime of a scope.
template <typename Lockable>
class BAutolock {
public:
    explicit BAutolock(Lockable* lockable) : lockable_(lockable), locked_(lockable && lockable->Lock()) {}
    ~BAutolock() {
        if (locked_) lockable_->Unlock();
    }
    BAutolock(const BAutolock&) = delete;
    BAutolock& operator=(const BAutolock&) = delete;
    bool IsLocked() const { return locked_; }

private:
    Lockable* lockable_;
    bool locked_;
};

}  // namespace pyrewick_kit
