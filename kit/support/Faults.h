// Forced failures, so tests can exercise the paths that run when the system
// is out of a resource. Any thread.
#pragma once

#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

namespace kit {

enum class Fault {
    CreateSemaphore,  // create_sem returns the given code
    AllocateBitmap,   // a BBitmap's InitCheck is B_NO_MEMORY
    CreateWindow,     // new (std::nothrow) of a BWindow gives null
    CreateView,       // new (std::nothrow) of a BView gives null
    CreateMenu,       // new (std::nothrow) of a BPopUpMenu or BMenuItem gives null
    SpawnThread,      // a looper's thread cannot start: Run returns the given code
};

// The next `times` attempts of `fault` fail (with `code` where it applies).
void FailNext(Fault fault, int32 times = 1, status_t code = B_NO_MEMORY);

// Clears every pending forced failure.
void ClearFaults();

// Kit internal: true (and *code set) when this attempt is to fail.
bool TakeFault(Fault fault, status_t* code = nullptr);

}  // namespace kit

}  // namespace pyrewick_kit
