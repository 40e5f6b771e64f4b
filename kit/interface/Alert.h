// BAlert: a modal message with up to three buttons.
#pragma once

#include <string>
#include <vector>

#include "kit/support/SupportDefs.h"

inline namespace pyrewick_kit {

enum alert_type : int32 { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };
enum button_width : int32 { B_WIDTH_AS_USUAL = 0, B_WIDTH_FROM_WIDEST, B_WIDTH_FROM_LABEL };
enum button_spacing : int32 { B_EVEN_SPACING = 0, B_OFFSET_SPACING };

class BAlert {
public:
    BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
           const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
           alert_type type = B_INFO_ALERT);
    BAlert(const char* title, const char* text, const char* button0, const char* button1, const char* button2,
           button_width width, button_spacing spacing, alert_type type);

    // Shows the alert (in a kit window, kit/interface/AlertWindow.h, where
    // the screen shows alerts as windows) and blocks until it is dismissed;
    // returns the index of the button chosen. Deletes the alert, which must
    // have been made with new. Any thread.
    int32 Go();

    const std::string& Title() const { return title_; }
    const std::string& Text() const { return text_; }

private:
    ~BAlert() = default;

    std::string title_;
    std::string text_;
    std::vector<std::string> buttons_;
    alert_type type_;
};

}  // namespace pyrewick_kit
