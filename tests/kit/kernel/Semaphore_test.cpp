/*
 * Checks counting semaphores through their whole life: creation, acquiring and releasing, waking a
 * blocked thread, deletion and forced creation failures. Results come back as status codes, and
 * create_sem() returns either a positive id or an error. The threaded tests join their waiters
 * before reading what those recorded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kit/kernel/OS.h"
#include "kit/support/Faults.h"

namespace {

TEST(Semaphore, CountsAcquiresAndReleases) {
    const sem_id sem = create_sem(2, "counting");
    ASSERT_GT(sem, 0);
    EXPECT_EQ(acquire_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem(sem), B_OK);
    int32 count = -1;
    EXPECT_EQ(get_sem_count(sem, &count), B_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(release_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem(sem), B_OK);
    EXPECT_EQ(delete_sem(sem), B_OK);
    EXPECT_EQ(acquire_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(release_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(delete_sem(sem), B_BAD_SEM_ID);
    EXPECT_EQ(create_sem(-1, "negative"), B_BAD_VALUE);
}

TEST(Semaphore, ReleaseWakesAWaiter) {
    const sem_id sem = create_sem(0, "wake");
    // Starts as something other than B_OK, so a waiter that stored nothing would fail the check.
    std::atomic<status_t> result{1};
    std::thread waiter([&] { result = acquire_sem(sem); });
    // This may run before or after the waiter blocks. A release that comes first stays in the
    // count, so the acquire succeeds either way.
    release_sem(sem);
    waiter.join();
    EXPECT_EQ(result.load(), B_OK);
    delete_sem(sem);
}

TEST(Semaphore, DeletingFailsEveryWaiterAtOnce) {
    const sem_id sem = create_sem(0, "doomed");
    std::atomic<int> failed{0};
    std::atomic<int> started{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            ++started;
            if (acquire_sem(sem) == B_BAD_SEM_ID) ++failed;
        });
    while (started < 4) std::this_thread::yield();
    // Give the waiters a moment to block; the outcome is the same either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(delete_sem(sem), B_OK);
    for (std::thread& waiter : waiters) waiter.join();
    EXPECT_EQ(failed.load(), 4);
}

TEST(Semaphore, ForcedFailuresReturnTheirCode) {
    for (status_t code : {B_NO_MEMORY, B_NO_MORE_SEMS, B_BAD_VALUE, B_ERROR}) {
        // Fails just the next creation, with this code.
        kit::FailNext(kit::Fault::CreateSemaphore, 1, code);
        EXPECT_EQ(create_sem(0, "forced"), code);
    }
    const sem_id sem = create_sem(0, "after");
    EXPECT_GT(sem, 0);
    delete_sem(sem);
}

}  // namespace
