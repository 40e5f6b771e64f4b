/*
 * Keeps counting semaphores in one process-wide table and passes clock and workspace queries on to
 * the current screen. create_sem hands out an id, and the other semaphore calls look it up under
 * the table's single lock. Each semaphore has its own condition variable, so a sleeping waiter
 * gives up the lock and a release disturbs only waiters of that semaphore.
 */
#include "kit/kernel/OS.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "kit/screen/Screen.h"
#include "kit/support/Faults.h"

inline namespace pyrewick_kit {

namespace {

// Far more than any process of ours needs; the limit makes a runaway
// creator fail like the system would instead of eating memory.
constexpr size_t kMaxSemaphores = 65536;

struct Semaphore {
    int32 count;
    // Tells a woken waiter that its semaphore is gone; the id has left the table by then, so only
    // the object can say so.
    bool deleted = false;
    std::string name;
    std::condition_variable changed;
};

struct SemaphoreTable {
    std::mutex lock;
    std::unordered_map<sem_id, std::shared_ptr<Semaphore>> semaphores;
    sem_id nextId = 1;
};

SemaphoreTable& Table() {
    static SemaphoreTable* table = new SemaphoreTable;  // outlives every thread at exit
    return *table;
}

}  // namespace

sem_id create_sem(int32 count, const char* name) {
    status_t forced;
    if (kit::TakeFault(kit::Fault::CreateSemaphore, &forced)) return forced;
    if (count < 0) return B_BAD_VALUE;
    SemaphoreTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    // Counts live semaphores only, since delete_sem erases its entry.
    if (table.semaphores.size() >= kMaxSemaphores) return B_NO_MORE_SEMS;
    auto semaphore = std::make_shared<Semaphore>();
    semaphore->count = count;
    semaphore->name = name ? name : "";
    sem_id id = table.nextId;
    // Wraps before the increment could overflow, so ids stay positive and distinct from error
    // codes.
    table.nextId = table.nextId == INT32_MAX ? 1 : table.nextId + 1;
    table.semaphores[id] = std::move(semaphore);
    return id;
}

status_t acquire_sem(sem_id sem) {
    SemaphoreTable& table = Table();
    std::unique_lock<std::mutex> guard(table.lock);
    auto found = table.semaphores.find(sem);
    if (found == table.semaphores.end()) return B_BAD_SEM_ID;
    // The shared copy keeps the condition variable alive while this thread sleeps, even after
    // delete_sem erases the table's entry.
    std::shared_ptr<Semaphore> semaphore = found->second;
    semaphore->changed.wait(guard, [&] { return semaphore->deleted || semaphore->count > 0; });
    // Deletion wins over a positive count: a waiter that wakes to both fails and takes nothing.
    if (semaphore->deleted) return B_BAD_SEM_ID;
    --semaphore->count;
    return B_OK;
}

status_t release_sem(sem_id sem) {
    SemaphoreTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.semaphores.find(sem);
    if (found == table.semaphores.end()) return B_BAD_SEM_ID;
    ++found->second->count;
    // One waiter is enough, because only one unit was added.
    found->second->changed.notify_one();
    return B_OK;
}

status_t delete_sem(sem_id sem) {
    SemaphoreTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.semaphores.find(sem);
    if (found == table.semaphores.end()) return B_BAD_SEM_ID;
    found->second->deleted = true;
    found->second->changed.notify_all();
    table.semaphores.erase(found);
    return B_OK;
}

status_t get_sem_count(sem_id sem, int32* count) {
    SemaphoreTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    auto found = table.semaphores.find(sem);
    // A null count is reported as a bad id too, not as a bad value.
    if (found == table.semaphores.end() || !count) return B_BAD_SEM_ID;
    *count = found->second->count;
    return B_OK;
}

bigtime_t real_time_clock_usecs() {
    return kit::CurrentScreen().Now();
}

int32 current_workspace() {
    return kit::CurrentScreen().CurrentWorkspace();
}

bigtime_t kit::SystemClockMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void kit::NameThisThread(const char* name) {
    constexpr size_t kLongest = 15;
    // With its terminator the cut name fills the 16 bytes Linux allows; a longer one would be
    // refused outright, leaving the old name.
    const std::string cut = std::string(name ? name : "").substr(0, kLongest);
    pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace pyrewick_kit
