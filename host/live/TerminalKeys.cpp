#include "host/live/TerminalKeys.h"

#include <unistd.h>

namespace host {
namespace {

constexpr char kEscape = '\x1b';

// The key a whole escape sequence stands for; false for other sequences.
bool SequenceKey(std::string_view sequence, LiveKey* key) {
    // CSI (ESC [) or SS3 (ESC O), as terminals send the arrows in their two
    // cursor modes.
    if (sequence == "\x1b[C" || sequence == "\x1bOC") {
        *key = LiveKey::SeekForward;
        return true;
    }
    if (sequence == "\x1b[D" || sequence == "\x1bOD") {
        *key = LiveKey::SeekBack;
        return true;
    }
    return false;
}

// True when `sequence` (starting with ESC) is complete: ESC and one byte
// other than '[' or 'O', or an introducer followed by parameters and a
// final byte in '@'..'~'.
bool SequenceComplete(std::string_view sequence) {
    if (sequence.size() < 2) return false;
    if (sequence[1] != '[' && sequence[1] != 'O') return true;
    if (sequence.size() < 3) return false;
    const char last = sequence.back();
    return sequence[1] == 'O' || (last >= '@' && last <= '~');
}

bool CharacterKey(char character, LiveKey* key) {
    switch (character) {
        case ' ':
            *key = LiveKey::Pause;
            return true;
        case 'p':
        case 'P':
            *key = LiveKey::Preferences;
            return true;
        case 'a':
        case 'A':
            *key = LiveKey::About;
            return true;
        case 'q':
        case 'Q':
            *key = LiveKey::Quit;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::vector<LiveKey> KeyDecoder::Feed(std::string_view bytes) {
    std::vector<LiveKey> keys;
    for (const char byte : bytes) {
        LiveKey key;
        if (!pending_.empty()) {
            pending_ += byte;
            if (!SequenceComplete(pending_)) continue;
            if (SequenceKey(pending_, &key)) keys.push_back(key);
            pending_.clear();
        } else if (byte == kEscape) {
            pending_ = byte;
        } else if (CharacterKey(byte, &key)) {
            keys.push_back(key);
        }
    }
    return keys;
}

bool InTerminalForeground(int descriptor) {
    if (!isatty(descriptor)) return false;
    const pid_t foreground = tcgetpgrp(descriptor);
    return foreground >= 0 && foreground == getpgrp();
}

RawTerminal::RawTerminal() {
    Take();
}

bool RawTerminal::Take() {
    if (active_) return true;
    if (!InTerminalForeground(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_) != 0) return false;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    return active_;
}

RawTerminal::~RawTerminal() {
    Restore();
}

void RawTerminal::Restore() {
    if (!active_) return;
    active_ = false;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
}

}  // namespace host
