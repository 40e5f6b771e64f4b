/*
 * Copies an array forward, one 32-bit word at a time.
 */
#include "engine/fastcopy.h"

#include <cstring>

void FastCopy(void* destination, const void* source, int32 count) {
    auto* out = static_cast<uint8*>(destination);
    const auto* in = static_cast<const uint8*>(source);
    // With overlap, a destination above the source overwrites words before they are read.
    for (int32 i = 0; i < count; ++i) {
        uint32 word;
        std::memcpy(&word, in + 4 * i, sizeof word);
        std::memcpy(out + 4 * i, &word, sizeof word);
    }
}
