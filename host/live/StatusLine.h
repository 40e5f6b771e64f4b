// The live commands' status line: one line on standard error, redrawn in
// place and erased at the end. Written only while standard error is a
// terminal and the process is in its foreground, so a job in the background
// leaves the shell's lines alone. The main thread.
#pragma once

#include <string>

namespace host {

class StatusLine {
public:
    StatusLine();
    // Erases the line.
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // True when standard error is a terminal, so a line may be shown.
    bool Possible() const { return possible_; }
    // Draws `text`, cut to the terminal's width, over the line shown; does
    // nothing when it is the line shown already.
    void Show(const std::string& text);
    // Clears the line, so that other output starts on an empty one.
    void Erase();

private:
    void Write(const std::string& bytes);

    bool possible_;
    std::string shown_;  // empty while nothing is drawn
};

// "m:ss", or "h:mm:ss" from an hour on.
std::string ClockText(int64_t seconds);

}  // namespace host
