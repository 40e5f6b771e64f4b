/*
 * Routes the global operator new and delete through malloc, posix_memalign and free, counting on
 * the way. Each new form gets its block from Allocate or AllocateAligned, which pass it through
 * Counted, and each delete form ends in Release. The process-wide totals are relaxed atomics
 * shared by the threads, while each thread keeps its own tally without synchronisation. Nothing on
 * the counting path may itself use operator new, or it would recurse.
 */
#include "tests/soak/CountingAllocator.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace soak {
namespace {

std::atomic<std::uint64_t> gAllocations{0};
// Signed, so that a reading lower than an earlier one subtracts to a negative number instead of
// wrapping to a huge one.
std::atomic<std::int64_t> gLiveBytes{0};
thread_local std::uint64_t tAllocations = 0;

// Null passes through uncounted, so a failed request leaves the totals alone. The bytes added are
// the block's usable size, which may exceed the request; Release subtracts the same measure, so
// the two cancel out.
void* Counted(void* block) {
    if (!block) return nullptr;
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    gLiveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    ++tAllocations;
    return block;
}

// malloc(0) may return null, which AllocateOrThrow would take for exhausted memory, so a request
// for 0 bytes asks for 1.
void* Allocate(std::size_t size) {
    return Counted(std::malloc(size ? size : 1));
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    void* block = nullptr;
    // posix_memalign refuses alignments below a pointer's size: with 8-byte pointers, a request
    // for 4 is raised to 8.
    const std::size_t align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    return posix_memalign(&block, align, size ? size : 1) == 0 ? Counted(block) : nullptr;
}

void* AllocateOrThrow(void* block) {
    if (!block) throw std::bad_alloc();
    return block;
}

void Release(void* block) noexcept {
    if (!block) return;
    // Measured before free, since the block may not be inspected afterwards.
    gLiveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}

}  // namespace

AllocationCounts ProcessCounts() {
    return {gAllocations.load(std::memory_order_relaxed), gLiveBytes.load(std::memory_order_relaxed)};
}

std::uint64_t ThreadAllocations() {
    return tAllocations;
}

}  // namespace soak

// Every replaceable form, so that none of the runtime's own (a sanitizer's
// included) is linked beside these.
void* operator new(std::size_t size) {
    return soak::AllocateOrThrow(soak::Allocate(size));
}
void* operator new[](std::size_t size) {
    return soak::AllocateOrThrow(soak::Allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return soak::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return soak::Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return soak::AllocateOrThrow(soak::AllocateAligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return soak::AllocateOrThrow(soak::AllocateAligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return soak::AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return soak::AllocateAligned(size, alignment);
}

void operator delete(void* block) noexcept {
    soak::Release(block);
}
void operator delete[](void* block) noexcept {
    soak::Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    soak::Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    soak::Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    soak::Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    soak::Release(block);
}
// The alignment is not needed: free accepts blocks from both malloc and posix_memalign.
void operator delete(void* block, std::align_val_t) noexcept {
    soak::Release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    soak::Release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    soak::Release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    soak::Release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    soak::Release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    soak::Release(block);
}
