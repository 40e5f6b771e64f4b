// The keys that make the display window larger, bound by the host on the
// SDL screen so that the plug-in and its frames never hear of them.
//
// In the window titled `title`, without the Command key: + (also = and the
// keypad's) and - zoom it from 1 to kit::kMaxWindowZoom times, F11 or a
// double-click of the primary button toggles full screen.
#pragma once

#include <string>

#include "kit/support/Forward.h"

namespace host {

void BindWindowKeys(kit::SdlScreen& screen, const std::string& title);

}  // namespace host
