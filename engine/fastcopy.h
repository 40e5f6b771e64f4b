// FastCopy: the word copy of the level hand-over.
#pragma once

#include "kit/support/SupportDefs.h"

// Copies `count` 32-bit words from `source` to `destination`, lowest address
// first. Neither pointer needs any alignment.
void FastCopy(void* destination, const void* source, int32 count);
