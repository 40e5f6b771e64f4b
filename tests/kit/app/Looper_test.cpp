/*
 * Checks how a BLooper runs its message thread, its lock and its own deletion, using a Recorder
 * that notes the messages it handles. The tests create the looper with new, and end it through
 * Quit or a quit message rather than delete; from the test's thread, Quit follows a successful
 * Lock. PostMessageAndWait serves as a barrier: messages are handled in order, so its return means
 * that earlier ones are done too. The destroyed flag lives in the test, so it can be read after
 * the looper is gone.
 */
#include "kit/app/Looper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/app/AppDefs.h"
#include "kit/support/Faults.h"

namespace {

constexpr uint32 kRecord = FourCC("rcrd");
constexpr uint32 kQuitSelf = FourCC("quit");

// A looper that records the thread and order of what it handles. Its
// destructor reports through a flag the test owns.
class Recorder : public BLooper {
public:
    // The flag must outlive the looper, as the destructor writes through this pointer.
    explicit Recorder(std::atomic<bool>* destroyed) : BLooper("recorder"), destroyed_(destroyed) {}

    void MessageReceived(BMessage* message) override {
        // Comes before the guard below: quitting leads to the deletion of this object and its
        // mutex, which must not be held by then.
        if (message->what == kQuitSelf) {
            Quit();
            return;
        }
        std::lock_guard<std::mutex> guard(mutex);
        values.push_back(message->GetInt32("value", -1));
        threads.push_back(std::this_thread::get_id());
        // One message handled without the lock turns this false for good, so a single check at the
        // end covers them all.
        lockedWhileHandling = lockedWhileHandling && IsLocked();
    }

    bool QuitRequested() override { return allowQuit; }

    // Guards the two vectors and lockedWhileHandling, which the looper's thread writes and the
    // test reads. It is separate from the looper's own lock, so a test can look at them without
    // taking that.
    std::mutex mutex;
    std::vector<int32> values;
    std::vector<std::thread::id> threads;
    bool lockedWhileHandling = true;
    // Atomic because a test changes it while the looper's thread may be reading it.
    std::atomic<bool> allowQuit{true};

protected:
    // Protected, so a test can neither delete a Recorder directly nor put one on the stack.
    ~Recorder() override { *destroyed_ = true; }

private:
    std::atomic<bool>* destroyed_;
};

BMessage Valued(int32 value) {
    BMessage message(kRecord);
    message.AddInt32("value", value);
    return message;
}

TEST(Looper, HandlesPostedCopiesInOrderOnItsOwnLockedThread) {
    std::atomic<bool> destroyed{false};
    auto* looper = new Recorder(&destroyed);
    looper->Run();
    for (int32 i = 0; i < 50; ++i) {
        BMessage message = Valued(i);
        ASSERT_EQ(looper->PostMessage(&message), B_OK);
        message.ReplaceInt32("value", -7);  // the posted copy is unaffected
    }
    // Returns once value 50 is handled, and with it 0 to 49 before it, so 51 values can be checked
    // without a sleep.
    ASSERT_EQ(looper->PostMessageAndWait(Valued(50)), B_OK);
    {
        std::lock_guard<std::mutex> guard(looper->mutex);
        ASSERT_EQ(looper->values.size(), 51u);
        for (int32 i = 0; i <= 50; ++i) EXPECT_EQ(looper->values[static_cast<size_t>(i)], i);
        for (std::thread::id id : looper->threads) EXPECT_EQ(id, looper->threads.front());
        EXPECT_NE(looper->threads.front(), std::this_thread::get_id());
        EXPECT_TRUE(looper->lockedWhileHandling);
    }
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    EXPECT_TRUE(destroyed);
}

TEST(Looper, LockIsRecursiveAndExcludesTheLooperThread) {
    std::atomic<bool> destroyed{false};
    auto* looper = new Recorder(&destroyed);
    looper->Run();
    ASSERT_TRUE(looper->Lock());
    ASSERT_TRUE(looper->Lock());
    EXPECT_TRUE(looper->IsLocked());
    BMessage message = Valued(1);
    looper->PostMessage(&message);
    // Gives the looper's thread time to handle the message wrongly; without the pause an empty
    // list would prove little.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard<std::mutex> guard(looper->mutex);
        EXPECT_TRUE(looper->values.empty()) << "handled while another thread held the lock";
    }
    // The lock was taken twice, so it is still held after this first Unlock and free after the
    // second.
    looper->Unlock();
    looper->Unlock();
    EXPECT_FALSE(looper->IsLocked());
    // Message 1 was queued first, so once 2 is handled both must be in the list.
    ASSERT_EQ(looper->PostMessageAndWait(Valued(2)), B_OK);
    {
        std::lock_guard<std::mutex> guard(looper->mutex);
        EXPECT_EQ(looper->values.size(), 2u);
    }
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
}

TEST(Looper, QuitFromItsOwnThreadEndsItAndStalePointersFailCleanly) {
    std::atomic<bool> destroyed{false};
    auto* looper = new Recorder(&destroyed);
    looper->Run();
    looper->PostMessageAndWait(BMessage(kQuitSelf));
    // The wait above may end before the destructor has run, so poll for up to 200 * 5 ms, about a
    // second.
    for (int i = 0; i < 200 && !destroyed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(destroyed);
    // The registry knows the looper is gone: nothing below touches it.
    EXPECT_FALSE(looper->Lock());
    BMessage message = Valued(3);
    EXPECT_EQ(looper->PostMessage(&message), B_BAD_VALUE);
    EXPECT_EQ(looper->PostMessageAndWait(message), B_BAD_VALUE);
    EXPECT_EQ(looper->CountQueuedMessages(), -1);
}

TEST(Looper, QuitRequestedDecidesWhetherTheLooperEnds) {
    std::atomic<bool> destroyed{false};
    auto* looper = new Recorder(&destroyed);
    looper->allowQuit = false;
    looper->Run();
    // The request has been answered when this returns, so the flag can be checked at once.
    looper->PostMessageAndWait(BMessage(B_QUIT_REQUESTED));
    EXPECT_FALSE(destroyed);
    looper->allowQuit = true;
    looper->PostMessageAndWait(BMessage(B_QUIT_REQUESTED));
    for (int i = 0; i < 200 && !destroyed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(destroyed);
}

TEST(Looper, QuitFromAnotherThreadWaitsForAMessageInProgress) {
    std::atomic<bool> destroyed{false};
    auto* looper = new Recorder(&destroyed);
    looper->Run();
    // A long queue makes it likely that the thread is still busy when Quit is called. How many of
    // the messages get handled is not checked.
    for (int32 i = 0; i < 1000; ++i) {
        BMessage message = Valued(i);
        looper->PostMessage(&message);
    }
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    EXPECT_TRUE(destroyed) << "Quit returned before the looper was gone";
}

TEST(Looper, ALooperThatNeverRanIsDeletedAtOnce) {
    std::atomic<bool> destroyed{false};
    auto* looper = new Recorder(&destroyed);
    // With no thread to handle the message, the call must fail instead of waiting forever.
    EXPECT_EQ(looper->PostMessageAndWait(Valued(1)), B_BAD_VALUE);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    EXPECT_TRUE(destroyed);
}

TEST(Looper, AThreadThatCannotStartFailsRunAndLeavesALooperThatNeverRan) {
    std::atomic<bool> destroyed{false};
    auto* failed = new Recorder(&destroyed);
    // Only the difference is compared, so failed starts counted earlier do not matter.
    const int32 failedBefore = kit::FailedLooperStarts();
    kit::FailNext(kit::Fault::SpawnThread, 1, B_NO_MORE_THREADS);
    EXPECT_EQ(failed->Run(), B_NO_MORE_THREADS);
    EXPECT_EQ(kit::FailedLooperStarts(), failedBefore + 1) << "how a host hears of a window's failure";
    EXPECT_EQ(failed->PostMessageAndWait(Valued(1)), B_BAD_VALUE) << "no thread to wait for";
    ASSERT_TRUE(failed->Lock());
    failed->Quit();
    EXPECT_TRUE(destroyed) << "Quit waited for a thread that never started";

    // Once threads are to be had again, the same looper runs.
    std::atomic<bool> alsoDestroyed{false};
    auto* retried = new Recorder(&alsoDestroyed);
    // The fault covers one thread start: the first Run uses it up and the second succeeds.
    kit::FailNext(kit::Fault::SpawnThread, 1, B_NO_MORE_THREADS);
    ASSERT_NE(retried->Run(), B_OK);
    ASSERT_EQ(retried->Run(), B_OK);
    EXPECT_EQ(retried->PostMessageAndWait(Valued(2)), B_OK);
    ASSERT_TRUE(retried->Lock());
    retried->Quit();
    EXPECT_TRUE(alsoDestroyed);
}

TEST(Looper, WaitersOnTheLockFailWhenTheLooperQuits) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> destroyed{false};
        auto* looper = new Recorder(&destroyed);
        looper->Run();
        // Held until Quit, so the lockers cannot get in first. Some may already be waiting and
        // others may call Lock only after the looper is gone; the rounds give both orders a
        // chance.
        ASSERT_TRUE(looper->Lock());
        std::atomic<int> outcomes{0};
        std::vector<std::thread> lockers;
        for (int i = 0; i < 3; ++i)
            lockers.emplace_back([&] {
                if (looper->Lock()) looper->Unlock();
                // Counted whether Lock succeeded or failed: a total of 3 shows that no thread was
                // left stuck.
                ++outcomes;
            });
        looper->Quit();
        for (std::thread& locker : lockers) locker.join();
        EXPECT_EQ(outcomes.load(), 3);
        EXPECT_TRUE(destroyed);
    }
}

TEST(Looper, MessagesForARemovedHandlerAreDropped) {
    std::atomic<bool> destroyed{false};
    auto* looper = new Recorder(&destroyed);
    // Lives on the test's stack, so it is removed from the looper before it goes out of scope.
    struct Counter : BHandler {
        std::atomic<int> seen{0};
        void MessageReceived(BMessage*) override { ++seen; }
    } counter;
    looper->AddHandler(&counter);
    looper->Run();
    BMessage message(kRecord);
    EXPECT_EQ(looper->PostMessageAndWait(message, &counter), B_OK);
    EXPECT_EQ(counter.seen.load(), 1);
    ASSERT_TRUE(looper->Lock());
    EXPECT_TRUE(looper->RemoveHandler(&counter));
    looper->Unlock();
    // Refused when posted, so nothing is queued that could reach the removed handler later.
    EXPECT_EQ(looper->PostMessage(&message, &counter), B_BAD_HANDLER);
    ASSERT_TRUE(looper->Lock());
    looper->Quit();
    EXPECT_EQ(counter.seen.load(), 1);
}

}  // namespace
