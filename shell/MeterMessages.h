// Commands the display window takes from its menu and shortcuts.
#pragma once

#include "kit/support/SupportDefs.h"

inline constexpr uint32 kPrefsMessage = FourCC("pref");
inline constexpr uint32 kUpsideDownMessage = FourCC("upsd");
inline constexpr uint32 kMMXSwitchMessage = FourCC("mmxs");
