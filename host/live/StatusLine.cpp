/*
 * Keeps one terminal line up to date by remembering what was last drawn in shown_. Show cuts the
 * text to fit and skips the write when nothing changed; Erase clears the line and the memory
 * together, so the next Show draws afresh.
 */
#include "host/live/StatusLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "host/live/TerminalKeys.h"

namespace host {
namespace {

// Back to the first column, then erase to the end of the line.
constexpr const char* kClearLine = "\r\x1b[K";

// The terminal's width in columns; 80 when it does not say.
size_t TerminalColumns() {
    winsize size{};
    // A width of 0 counts as unknown, which also keeps the caller's subtraction of one from
    // wrapping round.
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

// `text` cut to `columns` characters of UTF-8, one column each.
std::string CutToColumns(const std::string& text, size_t columns) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the top bits 10, so only a character's first byte is
        // counted. Cutting "é!" to one column stops at the "!" and keeps both bytes of "é".
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && characters++ == columns) return text.substr(0, i);
    }
    return text;
}

}  // namespace

StatusLine::StatusLine() : possible_(isatty(STDERR_FILENO) != 0) {}

StatusLine::~StatusLine() {
    Erase();
}

void StatusLine::Show(const std::string& text) {
    if (!possible_ || !InTerminalForeground(STDERR_FILENO)) return;
    // One column short of the width, so that the cursor never wraps.
    const std::string line = CutToColumns(text, TerminalColumns() - 1);
    if (line == shown_) return;
    Write(kClearLine + line);
    shown_ = line;
}

void StatusLine::Erase() {
    // Nothing drawn means nothing to clear, so output that is not a terminal gets no escape codes.
    if (shown_.empty()) return;
    Write(kClearLine);
    shown_.clear();
}

void StatusLine::Write(const std::string& bytes) {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, bytes.data(), bytes.size());
}

std::string ClockText(int64_t seconds) {
    char text[32];
    // 3725 seconds gives 1:02:05, and 59 gives 0:59.
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace host
