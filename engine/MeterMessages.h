// Commands the engine's menu and shortcuts send to the display window.
#pragma once

#include "kit/support/SupportDefs.h"

inline constexpr uint32 kPrefsMessage = FourCC("pref");
inline constexpr uint32 kUpsideDownMessage = FourCC("upsd");
inline constexpr uint32 kMMXSwitchMessage = FourCC("mmxs");
