// BBitmap: an off-screen picture in client memory.
#pragma once

#include <memory>

#include "kit/interface/GraphicsDefs.h"
#include "kit/interface/Rect.h"

inline namespace pyrewick_kit {

class BBitmap {
public:
    // A bitmap covering `bounds` (inclusive) in `space`; only B_RGB32 is
    // supported. `acceptsViews` and `needsContiguous` are accepted for
    // compatibility and have no effect. The pixels start out zero. Check
    // InitCheck(): B_NO_MEMORY when the memory could not be had (or a failure
    // was forced with kit::FailNext(kit::Fault::AllocateBitmap)), B_BAD_VALUE
    // for an empty bounds or another colour space; Bits() is then null.
    BBitmap(BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
    ~BBitmap();

    BBitmap(const BBitmap&) = delete;
    BBitmap& operator=(const BBitmap&) = delete;

    status_t InitCheck() const { return status_; }
    bool IsValid() const { return status_ == B_OK; }

    BRect Bounds() const { return bounds_; }
    color_space ColorSpace() const { return space_; }
    // The pixel memory: rows top to bottom, BytesPerRow() bytes apart, each
    // pixel 4 bytes in the order blue, green, red, alpha.
    void* Bits() const { return bits_.get(); }
    int32 BytesPerRow() const { return bytesPerRow_; }
    int32 BitsLength() const { return bytesPerRow_ * height_; }
    int32 Width() const { return width_; }    // in pixels
    int32 Height() const { return height_; }  // in pixels

private:
    BRect bounds_;
    color_space space_;
    int32 width_ = 0;
    int32 height_ = 0;
    int32 bytesPerRow_ = 0;
    std::unique_ptr<uint8[]> bits_;
    status_t status_ = B_NO_INIT;
};

}  // namespace pyrewick_kit
