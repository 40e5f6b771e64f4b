/*
 * Gathers an alert's strings and labels into a request and passes it to the presenter the current
 * screen calls for, a kit window or the screen's own alert. Go() ends the object's life, so it can
 * be called only once.
 */
#include "kit/interface/Alert.h"

#include "kit/interface/AlertWindow.h"
#include "kit/screen/Screen.h"

inline namespace pyrewick_kit {

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, alert_type type)
    : BAlert(title, text, button0, button1, button2, width, B_EVEN_SPACING, type) {}

BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
               const char* button2, button_width width, button_spacing spacing, alert_type type)
    : title_(title ? title : ""), text_(text ? text : ""), type_(type) {
    (void)width;
    (void)spacing;
    // Null labels are skipped, so the returned index counts only labels given: "A", null, "C"
    // makes C index 1.
    for (const char* label : {button0, button1, button2})
        if (label) buttons_.emplace_back(label);
    if (buttons_.empty()) buttons_.emplace_back("OK");
}

int32 BAlert::Go() {
    const kit::AlertRequest request{title_, text_, buttons_, type_};
    kit::Screen& screen = kit::CurrentScreen();
    const int32 choice = screen.AlertsAsWindows() ? kit::RunAlertWindow(request) : screen.RunAlert(request);
    // The choice is already in a local, and no member is touched after this.
    delete this;
    return choice;
}

}  // namespace pyrewick_kit
