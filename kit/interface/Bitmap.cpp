/*
 * Checks the request, then allocates zeroed pixels and records the outcome as a status. Each
 * failing path returns without pixel memory, though a failed allocation has already set the sizes.
 */
#include "kit/interface/Bitmap.h"

#include <cstring>
#include <new>

#include "kit/support/Faults.h"

inline namespace pyrewick_kit {

BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous)
    : bounds_(bounds), space_(space) {
    (void)acceptsViews;
    (void)needsContiguous;
    if (space != B_RGB32 || !bounds.IsValid()) {
        status_ = B_BAD_VALUE;
        return;
    }
    if (kit::TakeFault(kit::Fault::AllocateBitmap)) {
        status_ = B_NO_MEMORY;
        return;
    }
    // Bounds are inclusive: 0 to 9 is 10 pixels, or 40 bytes a row.
    width_ = bounds.IntegerWidth() + 1;
    height_ = bounds.IntegerHeight() + 1;
    bytesPerRow_ = width_ * 4;
    const size_t length = static_cast<size_t>(bytesPerRow_) * static_cast<size_t>(height_);
    // Failure yields null instead of an exception.
    bits_.reset(new (std::nothrow) uint8[length]);
    if (!bits_) {
        status_ = B_NO_MEMORY;
        return;
    }
    std::memset(bits_.get(), 0, length);
    status_ = B_OK;
}

BBitmap::~BBitmap() = default;

}  // namespace pyrewick_kit
