// The plain paths' floating-point products in exact integer form, shared by
// the four- and eight-pixel kernels (pixelquad.h, pixeloctet.h).
#pragma once

#include "kit/support/SupportDefs.h"

namespace effectscale {

// 0.16333333f is 49/300 less 7e-9: for every sum below 1531 its products
// truncate as those of 342532 / 2^21 do. 342532 is 4 + 16 * 21408, the
// multipliers of a multiply-add over the 16-bit lane pair (s, 16 s).
inline constexpr uint32 kSmokeMultipliers = (21408u << 16) | 4u;
inline constexpr int kSmokeShift = 21;

// 0.22499999f (0.9f / 4) is 9/40 less 6e-9: for every sum below 1021 its
// products truncate as those of 14744 / 2^16 do.
inline constexpr short kWindFactor = 14744;

}  // namespace effectscale
