// Kernel services: counting semaphores, the microsecond clock and thread
// names.
//
// Every function here may be called from any thread.
#pragma once

#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

using sem_id = int32;

// Creates a counting semaphore with the given initial count. Returns its id
// (positive), or B_NO_MEMORY / B_NO_MORE_SEMS / B_BAD_VALUE on failure
// (a negative count is B_BAD_VALUE). A failure can be forced for tests with
// kit::FailNext(kit::Fault::CreateSemaphore, code).
sem_id create_sem(int32 count, const char* name);

// Waits until the count is positive, then decrements it. Returns B_OK, or
// B_BAD_SEM_ID when the semaphore does not exist or is deleted while the
// caller waits (every waiter then returns at once).
status_t acquire_sem(sem_id sem);

// Increments the count by one and wakes a waiter. B_BAD_SEM_ID if unknown.
status_t release_sem(sem_id sem);

// Deletes the semaphore; waiters fail with B_BAD_SEM_ID. B_BAD_SEM_ID if
// unknown.
status_t delete_sem(sem_id sem);

// Current count of the semaphore into *count. B_BAD_SEM_ID if unknown.
status_t get_sem_count(sem_id sem, int32* count);

// Microseconds since the epoch, as told by the screen's clock: the system
// clock normally, or a virtual clock that the host steps (headless render).
bigtime_t real_time_clock_usecs();

// Index (0..31) of the workspace being shown on the screen.
int32 current_workspace();

namespace kit {

// Microseconds since the epoch on the system clock, whatever screen is in
// use: the clock of the screens that run in real time, and the usual start
// of a virtual one.
bigtime_t SystemClockMicroseconds();

// Names the calling thread for debuggers and `top -H`; names longer than the
// system allows (15 bytes) are cut short.
void NameThisThread(const char* name);

}  // namespace kit

}  // namespace pyrewick_kit
