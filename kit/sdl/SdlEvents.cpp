// SDL's events turned into the kit's window messages, on the screen thread.
#include <algorithm>
#include <cctype>

#include "kit/interface/Window.h"
#include "kit/screen/Input.h"
#include "kit/sdl/SdlScreenImpl.h"

// Turns each SDL event into changes to the window's record and then a message to the kit window.
// HandleEvent is the way in from the screen thread's loop; window, button and key events whose id
// has no record are dropped. The position kept in a record's pixels is the base for turning window
// coordinates into screen ones, so moves must be recorded before later pointer events are read.
// Pointer and button state is published under the mutex before the matching message goes out. Key
// presses and primary double-clicks are offered to the input hook first.
inline namespace pyrewick_kit {

namespace kit {
namespace {

// Other buttons give 0, which OnButton takes as a reason to ignore the event, so they never enter
// heldButtons.
uint32 ButtonBit(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return B_PRIMARY_MOUSE_BUTTON;
        case SDL_BUTTON_RIGHT:
            return B_SECONDARY_MOUSE_BUTTON;
        case SDL_BUTTON_MIDDLE:
            return B_TERTIARY_MOUSE_BUTTON;
        default:
            return 0;
    }
}

// The key code of InterfaceDefs.h for a key that types no character.
char KeyCode(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
            return B_ESCAPE;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return B_ENTER;
        case SDLK_TAB:
            return B_TAB;
        case SDLK_BACKSPACE:
            return B_BACKSPACE;
        case SDLK_UP:
            return B_UP_ARROW;
        case SDLK_DOWN:
            return B_DOWN_ARROW;
        case SDLK_LEFT:
            return B_LEFT_ARROW;
        case SDLK_RIGHT:
            return B_RIGHT_ARROW;
        case SDLK_HOME:
            return B_HOME;
        case SDLK_END:
            return B_END;
        case SDLK_PAGEUP:
            return B_PAGE_UP;
        case SDLK_PAGEDOWN:
            return B_PAGE_DOWN;
        case SDLK_DELETE:
            return B_DELETE;
        // SDL's keypad codes lie far above ASCII, so TranslateKey's character range would refuse
        // these two.
        case SDLK_KP_PLUS:
            return '+';
        case SDLK_KP_MINUS:
            return '-';
        default:
            return 0;
    }
}

// Relies on SDL numbering F1 to F12 in sequence: F5 is F1 + 4 and gives 5. 0 means not one of the
// twelve.
int32 FunctionKey(SDL_Keycode key) {
    return key >= SDLK_F1 && key <= SDLK_F12 ? static_cast<int32>(key - SDLK_F1) + 1 : 0;
}

}  // namespace

uint32 TranslateModifiers(Uint16 modifiers) {
    uint32 kit = 0;
    if (modifiers & KMOD_SHIFT) kit |= B_SHIFT_KEY;
    if (modifiers & (KMOD_CTRL | KMOD_ALT)) kit |= B_COMMAND_KEY;
    return kit;
}

// The modifiers are set even when the answer is false, but bytes is then left as it was; OnKey
// relies on both for function keys.
bool TranslateKey(SDL_Keycode key, Uint16 modifiers, std::string* bytes, uint32* kitModifiers) {
    *kitModifiers = TranslateModifiers(modifiers);
    if (const char code = KeyCode(key)) {
        *bytes = std::string(1, code);
        return true;
    }
    // Only printable ASCII passes, 0x20 to 0x7E, so the key fits one char and that byte is also
    // valid UTF-8.
    if (key < 0x20 || key >= 0x7F) return false;
    char character = static_cast<char>(key);
    // Shift with 'a' gives 'A', but Shift with '1' stays '1'. Caps Lock has no effect.
    if ((modifiers & KMOD_SHIFT) && std::isalpha(static_cast<unsigned char>(character)))
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    *bytes = std::string(1, character);
    return true;
}

// The pointer is borrowed: byId's shared_ptr keeps the record alive, so use it only on the screen
// thread and don't store it.
SdlWindow* SdlScreen::Impl::Find(Uint32 id) {
    auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second.get();
}

void SdlScreen::Impl::HandleEvent(const SDL_Event& event) {
    // SDL hands this number out at run time, so it cannot be a case label below.
    if (event.type == wakeEvent) {
        RunCommands();
        return;
    }
    switch (event.type) {
        case SDL_WINDOWEVENT:
            OnWindowEvent(event.window);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            OnButton(event.button);
            break;
        case SDL_MOUSEMOTION:
            OnMotion(event.motion);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            OnKey(event.key);
            break;
        case SDL_DISPLAYEVENT:
            ReadDisplays();
            break;
        default:
            break;
    }
}

void SdlScreen::Impl::OnWindowEvent(const SDL_WindowEvent& event) {
    SdlWindow* record = Find(event.windowID);
    if (!record) return;
    switch (event.event) {
        case SDL_WINDOWEVENT_MOVED: {
            const int32 x = event.data1;
            const int32 y = event.data2;
            // A move in full screen must not replace the windowed position that the kit's frame
            // keeps.
            if (record->fullScreen) break;
            // The screen's own moves come back as events too. Delivering them would tell the kit
            // of a move it asked for itself.
            if (record->echoes.IsEcho(x, y) || (x == record->pixels.x && y == record->pixels.y)) {
                record->placing = false;
                break;
            }
            if (record->placing) {
                // The manager put the decoration where the content belongs.
                record->placing = false;
                // Asked for (100, 100) and told (104, 128), this asks for (100, 100) again. With
                // placing already cleared it happens once: if the manager insists, its next
                // differing report counts as an ordinary move.
                SDL_SetWindowPosition(record->sdl, record->pixels.x, record->pixels.y);
                record->echoes.Expect(record->pixels.x, record->pixels.y);
                break;
            }
            record->pixels.x = x;
            record->pixels.y = y;
            record->onDisplay = sdl::IsOnAnyDisplay(record->pixels, displays);
            DeliverWindowMoved(record->window, BPoint(static_cast<float>(x), static_cast<float>(y)));
            UpdateSight(*record);
            break;
        }
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_HIDDEN:
            record->mapped = event.event == SDL_WINDOWEVENT_SHOWN;
            UpdateSight(*record);
            if (record->mapped) Repaint(*record);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            record->minimized = event.event == SDL_WINDOWEVENT_MINIMIZED;
            UpdateSight(*record);
            if (!record->minimized) Repaint(*record);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (!record->fullScreen) Resized(*record, event.data1, event.data2);
            // SDL makes a new surface for the new size on the next request.
            WithdrawTarget(*record);
            // Must follow the withdrawal: once a new surface is requested, the pixels another
            // thread's Present was painting into may be gone.
            Repaint(*record);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            Repaint(*record);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST: {
            const bool gained = event.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            // A pop-up menu is not remembered, so focusedId still names the window RestoreFocus
            // should return to. Losing focus doesn't clear it either.
            if (gained && !(SDL_GetWindowFlags(record->sdl) & SDL_WINDOW_POPUP_MENU)) focusedId = record->id;
            DeliverWindowActivated(record->window, gained);
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            // Only a request: the record stays until the kit destroys the window.
            DeliverCloseRequest(record->window);
            break;
        default:
            break;
    }
}

// Publishes position and buttons together for other threads. Callers change heldButtons first, or
// the old buttons are published.
void SdlScreen::Impl::SetPointer(BPoint where) {
    std::lock_guard<std::mutex> guard(mutex);
    pointer = where;
    buttons = heldButtons;
}

void SdlScreen::Impl::Resized(SdlWindow& record, int32 width, int32 height) {
    if (width == record.pixels.w && height == record.pixels.h) return;
    // Without a window manager nothing keeps to the minimum size but us.
    if (width < record.minimumWidth || height < record.minimumHeight) {
        width = std::max(width, record.minimumWidth);
        height = std::max(height, record.minimumHeight);
        // The raised size is stored in pixels below, so the event this call causes ends at the
        // equality test above.
        SDL_SetWindowSize(record.sdl, width, height);
    }
    record.pixels.w = width;
    record.pixels.h = height;
    // In the content's pixels, whole ones only.
    const float kitWidth = static_cast<float>(std::max(1, width / record.zoom) - 1);
    // At zoom 3, 640 display pixels hold 213 whole content pixels, giving an extent of 212, since
    // a BRect includes both edge pixels. At least one pixel is kept, an extent of 0.
    const float kitHeight = static_cast<float>(std::max(1, height / record.zoom) - 1);
    {
        std::lock_guard<std::mutex> guard(mutex);
        record.frame.right = record.frame.left + kitWidth;
        record.frame.bottom = record.frame.top + kitHeight;
    }
    DeliverWindowResized(record.window, kitWidth, kitHeight);
}

BPoint SdlScreen::Impl::PointerNow(const SdlWindow& record, int32 x, int32 y) {
    int32 rootX = record.pixels.x + x;
    int32 rootY = record.pixels.y + y;
    QueryX11Pointer(record.sdl, &rootX, &rootY);
    return BPoint(static_cast<float>(rootX), static_cast<float>(rootY));
}

bool SdlScreen::Impl::OfferInput(const ScreenInput& input) {
    InputHook hook;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Copied so the hook runs without the lock: it may then call screen methods that take this
        // mutex, and replacing it meanwhile doesn't destroy the running one.
        hook = inputHook;
    }
    return hook && hook(input);
}

void SdlScreen::Impl::OnButton(const SDL_MouseButtonEvent& event) {
    const uint32 bit = ButtonBit(event.button);
    SdlWindow* record = Find(event.windowID);
    if (!bit || !record) return;
    const uint32 modifiers = TranslateModifiers(static_cast<Uint16>(SDL_GetModState()));
    if (event.state == SDL_PRESSED) {
        // The window stands still while a button goes down, so the event's
        // own position is exact; the pointer may have moved on since.
        const BPoint where(static_cast<float>(record->pixels.x + event.x),
                           static_cast<float>(record->pixels.y + event.y));
        PointerActive();
        // Set even if the hook takes the press, because the release is still delivered and clears
        // it.
        heldButtons |= bit;
        if (bit == B_PRIMARY_MOUSE_BUTTON && event.clicks == 2 &&
            OfferInput({ScreenInput::Kind::DoubleClick, record->window, record->title, "", 0, modifiers})) {
            // Taken: the second press starts nothing in the window.
            SetPointer(where);
            return;
        }
        SetPointer(where);
        record->lastMotion = where;
        record->lastMotionButtons = heldButtons;
        DeliverMouseDown(record->window, where, heldButtons, modifiers, event.clicks);
        return;
    }
    // SDL may have dropped the last steps of a drag: the release tells where
    // the pointer ended up before the buttons come up.
    const BPoint where = PointerNow(*record, event.x, event.y);
    // Comes before the bit is cleared, so the last step of a drag still reports the button as
    // held.
    PointerMoved(*record, where);
    heldButtons &= ~bit;
    SetPointer(where);
    DeliverMouseUp(record->window, where, heldButtons, modifiers);
}

void SdlScreen::Impl::OnMotion(const SDL_MouseMotionEvent& event) {
    PointerActive();
    if (SdlWindow* record = Find(event.windowID))
        PointerMoved(*record, PointerNow(*record, event.x, event.y));
}

void SdlScreen::Impl::PointerMoved(SdlWindow& record, BPoint where) {
    // PointerNow may answer with the latest position for several queued motions; the first is
    // delivered and the repeats stop here. A changed button set still passes at the same spot.
    if (where == record.lastMotion && heldButtons == record.lastMotionButtons) return;
    record.lastMotion = where;
    record.lastMotionButtons = heldButtons;
    SetPointer(where);
    DeliverMouseMoved(record.window, where, heldButtons,
                      TranslateModifiers(static_cast<Uint16>(SDL_GetModState())));
}

void SdlScreen::Impl::OnKey(const SDL_KeyboardEvent& event) {
    SdlWindow* record = Find(event.windowID);
    if (!record) return;
    std::string bytes;
    uint32 modifiers = TranslateModifiers(event.keysym.mod);
    const bool typed = TranslateKey(event.keysym.sym, event.keysym.mod, &bytes, &modifiers);
    const int32 functionKey = FunctionKey(event.keysym.sym);
    // Only presses are offered, so a window can get the key-up of a press the hook took.
    if (event.state == SDL_PRESSED && (typed || functionKey) &&
        OfferInput({ScreenInput::Kind::Key, record->window, record->title, bytes, functionKey, modifiers}))
        return;
    // A function key the hook left alone ends here, having no bytes to deliver.
    if (!typed) return;
    if (event.state == SDL_PRESSED)
        DeliverKeyDown(record->window, bytes.c_str(), modifiers);
    else
        DeliverKeyUp(record->window, bytes.c_str(), modifiers);
}

}  // namespace kit

}  // namespace pyrewick_kit
