// The window an alert is shown in: its title, its text line by line and
// its buttons in a row at the bottom right, drawn by the kit with the same
// font and button look as every other window, on any screen.
//
// Enter presses the last button (it has the focus), Tab moves between
// them; closing the window answers the first button.
#pragma once

#include <string>

#include "kit/screen/Screen.h"

inline namespace pyrewick_kit {

class BWindow;

namespace kit {

// Shows the alert in a window of its own, centred on the screen, and
// blocks until a button is pressed or the window closed; returns the index
// of the button. Any thread but the screen's.
int32 RunAlertWindow(const AlertRequest& request);

// The names of the alert window's views, for tests and tools: the text,
// and the buttons by index ("_alert_button_0", ...).
inline constexpr const char* kAlertTextName = "_alert_text";
inline constexpr const char* kAlertButtonPrefix = "_alert_button_";

// The text an alert window shows; empty for another window. Call with the
// window locked.
std::string AlertWindowText(const BWindow* window);

}  // namespace kit

}  // namespace pyrewick_kit
