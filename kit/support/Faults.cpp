/*
 * Keeps one pending-failure count and status code per fault, shared by all threads under one
 * mutex. Arming sets a slot, and TakeFault uses up one failure per call.
 */
#include "kit/support/Faults.h"

#include <array>
#include <mutex>

inline namespace pyrewick_kit {

namespace kit {
namespace {

struct Pending {
    int32 times = 0;
    status_t code = B_NO_MEMORY;
};

std::mutex gFaultLock;
std::array<Pending, 6> gFaults;

// Call with gFaultLock held; the reference points into the shared table.
Pending& Slot(Fault fault) {
    return gFaults[static_cast<size_t>(fault)];
}

}  // namespace

void FailNext(Fault fault, int32 times, status_t code) {
    std::lock_guard<std::mutex> guard(gFaultLock);
    // Replaces the slot: 3 failures, then 1, leave 1 pending.
    Slot(fault) = {times, code};
}

void ClearFaults() {
    std::lock_guard<std::mutex> guard(gFaultLock);
    gFaults = {};
}

bool TakeFault(Fault fault, status_t* code) {
    std::lock_guard<std::mutex> guard(gFaultLock);
    Pending& pending = Slot(fault);
    if (pending.times <= 0) return false;
    --pending.times;
    if (code) *code = pending.code;
    return true;
}

}  // namespace kit

}  // namespace pyrewick_kit
