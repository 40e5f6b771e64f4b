// The soak program's replacement of the global operator new and delete: every
// allocation made through them, on any thread, is counted. Any thread.
#pragma once

#include <cstdint>

namespace soak {

struct AllocationCounts {
    std::uint64_t allocations;  // operator new calls so far
    std::int64_t liveBytes;     // bytes allocated and not yet freed
};

// The whole process's counts.
AllocationCounts ProcessCounts();

// Allocations made by the calling thread so far.
std::uint64_t ThreadAllocations();

}  // namespace soak
