// Processor probe and the effects' two-pixel block average.
#pragma once

#include "kit/support/SupportDefs.h"

// 1 when the processor reports MMX (CPUID function 1, EDX bit 23), else 0;
// always 0 on processors other than x86.
int hasmmx();

// For each of the 8 bytes n of two pixels:
//   out[n] = max(0, (a[n] >> 2) + (b[n] >> 2) + (c[n] >> 2) + (d[n] >> 2) - s)
// with s the low byte of sub1 for bytes 0..3 and of sub2 for bytes 4..7.
// All eight bytes are written, after all sources have been read. No
// pointer needs any alignment. Keeps no state: any thread may call it.
void bblockavg4(void* destination, const void* a, const void* b, const void* c, const void* d, int32 sub1,
                int32 sub2);
