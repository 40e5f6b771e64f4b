// The SDL screen's windows on the display: made at their first showing,
// moved, shown and ended on the screen thread. Their pixels are painted by
// Present on each window's own thread, straight into the window surface
// once SDL has made it, so a frame is copied once on its way to the display.
#include <algorithm>
#include <cstdio>

#include "kit/interface/PixelZoom.h"
#include "kit/interface/Window.h"
#include "kit/screen/Input.h"
#include "kit/sdl/SdlScreenImpl.h"

inline namespace pyrewick_kit {

namespace kit {
namespace {

// The kit's menus are borderless windows that float above all others.
bool IsPopUp(const SdlWindow& record) {
    return record.look == B_NO_BORDER_WINDOW_LOOK && record.feel == B_FLOATING_ALL_WINDOW_FEEL;
}

// The window starts hidden, so that Create can place it and record it before Show maps it. A
// pop-up returns early with its own set of flags and so never reaches the tests that add
// SDL_WINDOW_UTILITY and SDL_WINDOW_ALWAYS_ON_TOP, although its feel would match both.
Uint32 WindowFlags(const SdlWindow& record) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (IsPopUp(record))
        return flags | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    if (record.look == B_NO_BORDER_WINDOW_LOOK || record.look == B_BORDERED_WINDOW_LOOK)
        flags |= SDL_WINDOW_BORDERLESS;
    const bool floating = record.look == B_FLOATING_WINDOW_LOOK ||
                          record.feel == B_FLOATING_APP_WINDOW_FEEL ||
                          record.feel == B_FLOATING_ALL_WINDOW_FEEL;
    if (floating) flags |= SDL_WINDOW_UTILITY;
    if (record.feel == B_FLOATING_ALL_WINDOW_FEEL) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    return flags;
}

// Formats whose pixels are our 0xAARRGGBB words (alpha ignored or kept).
bool IsWordFormat(const SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    // PaintSurface counts the stride in whole words, so a pitch that is not a multiple of four
    // bytes has to take the converting path.
    return (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
           surface->pitch % 4 == 0;
}

}  // namespace

// Rebuilds the list from nothing, leaving out displays whose bounds SDL cannot tell, then judges
// every window's sight again, since a display that went away may have taken windows with it. The
// first display in the list gives kitFrame; with none it is a default BRect.
void SdlScreen::Impl::ReadDisplays() {
    displays.clear();
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0)
            displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
    const BRect frame = displays.empty() ? BRect() : sdl::PixelsToKit(displays.front());
    {
        // The block ends this lock before the loop below, because UpdateSight takes the same
        // mutex, which cannot be locked twice by one thread.
        std::lock_guard<std::mutex> guard(mutex);
        kitFrame = frame;
    }
    for (auto& entry : byId) {
        entry.second->onDisplay = sdl::IsOnAnyDisplay(entry.second->pixels, displays);
        UpdateSight(*entry.second);
    }
}

// Copies frame and zoom under the lock and calls SDL without it. On failure record->sdl stays
// null, so the next showing tries again.
bool SdlScreen::Impl::Create(const std::shared_ptr<SdlWindow>& record) {
    BRect frame;
    int32 windowZoom = 1;
    {
        std::lock_guard<std::mutex> guard(mutex);
        frame = record->frame;
        windowZoom = record->zoom;
    }
    const sdl::PixelRect wanted = sdl::FrameToPixels(frame, windowZoom);
    const sdl::PixelRect placed = sdl::PlaceOnDisplays(wanted, displays);
    record->sdl =
        SDL_CreateWindow(record->title.c_str(), placed.x, placed.y, placed.w, placed.h, WindowFlags(*record));
    if (!record->sdl) {
        std::fprintf(stderr, "cannot open the window \"%s\": %s\n", record->title.c_str(), SDL_GetError());
        return false;
    }
    record->id = SDL_GetWindowID(record->sdl);
    // The map shares ownership of the record until Destroy or CloseAll takes it out.
    byId[record->id] = record;
    // One descriptor serves all windows. It stays negative while no X11 display could be had from
    // a window, and then the next window made is asked.
    if (displayDescriptor < 0) displayDescriptor = X11ConnectionDescriptor(record->sdl);
    record->pixels = placed;
    record->onDisplay = sdl::IsOnAnyDisplay(placed, displays);
    // PlaceOnDisplays may have put the window elsewhere than its frame said, so the window is told
    // its real position.
    if (placed.x != wanted.x || placed.y != wanted.y)
        DeliverWindowMoved(record->window,
                           BPoint(static_cast<float>(placed.x), static_cast<float>(placed.y)));
    if (record->flags & B_NOT_RESIZABLE) return true;
    // Resizable, never smaller than it opened (its content's preferred size).
    SDL_SetWindowResizable(record->sdl, SDL_TRUE);
    SDL_SetWindowMinimumSize(record->sdl, placed.w, placed.h);
    record->minimumWidth = placed.w;
    record->minimumHeight = placed.h;
    return true;
}

// Makes the SDL window at the first showing. Hiding a window that was never made only records the
// wish. UpdateSight comes last because it reads the shown and mapped values set here.
void SdlScreen::Impl::Show(const std::shared_ptr<SdlWindow>& record, bool shown) {
    record->shown = shown;
    if (shown) {
        if (!record->sdl && !Create(record)) return;
        record->placing = !record->fullScreen;
        SDL_ShowWindow(record->sdl);
        // This has to be set before Repaint, since ShowSurface does nothing for a window that is
        // not mapped.
        record->mapped = true;
        Repaint(*record);
        if (!(record->flags & B_AVOID_FOCUS)) SDL_SetWindowInputFocus(record->sdl);
    } else if (record->sdl) {
        SDL_HideWindow(record->sdl);
        record->mapped = false;
        // The keyboard goes back to the window that focusedId names once a menu closes.
        if (IsPopUp(*record)) RestoreFocus();
    }
    UpdateSight(*record);
}

void SdlScreen::Impl::Move(SdlWindow& record) {
    BRect frame;
    {
        std::lock_guard<std::mutex> guard(mutex);
        frame = record.frame;
        // Cleared under the same lock that reads the frame: a frame set later under the lock finds
        // the flag down, so that change can be queued again instead of being lost.
        record.moveQueued = false;
    }
    if (!record.sdl) return;
    const sdl::PixelRect wanted = sdl::FrameToPixels(frame, record.zoom);
    // In full screen the frame is where the window goes back to.
    if (record.fullScreen) {
        record.windowed = wanted;
        return;
    }
    record.placing = false;
    // SDL is asked only for what differs from record.pixels, the place and size last recorded, so
    // position and size can change independently.
    if (wanted.x != record.pixels.x || wanted.y != record.pixels.y) {
        SDL_SetWindowPosition(record.sdl, wanted.x, wanted.y);
        record.echoes.Expect(wanted.x, wanted.y);
    }
    if (wanted.w != record.pixels.w || wanted.h != record.pixels.h)
        SDL_SetWindowSize(record.sdl, wanted.w, wanted.h);
    record.pixels = wanted;
    record.onDisplay = sdl::IsOnAnyDisplay(wanted, displays);
    UpdateSight(record);
}

void SdlScreen::Impl::Activate(SdlWindow& record) {
    if (!record.sdl || !record.mapped) return;
    // A window that already has the keyboard is left as it is and is not raised again.
    if (SDL_GetWindowFlags(record.sdl) & SDL_WINDOW_INPUT_FOCUS) return;
    SDL_RaiseWindow(record.sdl);
    SDL_SetWindowInputFocus(record.sdl);
}

// Does nothing for a window that was never made or is already gone, so a second call is harmless
// to fullScreenCount and byId.
void SdlScreen::Impl::Destroy(const std::shared_ptr<SdlWindow>& record) {
    if (!record->sdl) return;
    const bool hadKeyboard = record->mapped && IsPopUp(*record);
    byId.erase(record->id);
    if (record->fullScreen) --fullScreenCount;
    // This must come before SDL_DestroyWindow, which frees the surface: the call waits for whoever
    // holds stageMutex, and afterwards no painter finds a pointer into the freed pixels.
    WithdrawTarget(*record);
    SDL_DestroyWindow(record->sdl);
    record->sdl = nullptr;
    if (focusedId == record->id) focusedId = 0;
    if (hadKeyboard) RestoreFocus();
}

void SdlScreen::Impl::RestoreFocus() {
    SdlWindow* previous = Find(focusedId);
    if (previous && previous->mapped) SDL_SetWindowInputFocus(previous->sdl);
}

// Takes over the newest staged frame. Swapping the buffers costs no copy and leaves the old one in
// staged, where its memory can be used again.
void SdlScreen::Impl::TakeStaged(SdlWindow& record) {
    std::lock_guard<std::mutex> guard(record.stageMutex);
    record.presentQueued = false;
    if (record.stagedFresh) {
        record.content.swap(record.staged);
        record.contentWidth = record.stagedWidth;
        record.contentHeight = record.stagedHeight;
        record.stagedFresh = false;
        record.contentStale = false;
        // Staged before the target was published: paint it there now.
        if (record.target)
            PaintTarget(record, record.content.data(), record.contentWidth, record.contentHeight);
    }
    // Runs even when nothing fresh was staged, because a frame painted straight into the target
    // still needs SDL to put the surface on the display.
    ShowSurface(record);
}

void SdlScreen::Impl::Repaint(SdlWindow& record) {
    std::lock_guard<std::mutex> guard(record.stageMutex);
    ShowSurface(record);
}

// The caller holds stageMutex. With a target published the pixels are already in the surface and
// only the update is left. Without one PaintSurface runs first, which for surfaces that cannot be
// painted directly means at every call.
void SdlScreen::Impl::ShowSurface(SdlWindow& record) {
    if (!record.sdl || !record.mapped || record.minimized) return;
    if (!record.target && !PaintSurface(record)) return;
    SDL_UpdateWindowSurface(record.sdl);
}

// Returns true only when content was drawn. It may return false and still have published a target,
// so that later frames can go straight to the surface.
bool SdlScreen::Impl::PaintSurface(SdlWindow& record) {
    SDL_Surface* surface = SDL_GetWindowSurface(record.sdl);
    if (!surface) return false;
    const int32 scale = record.scale;
    // Counts the whole content pixels that fit beyond the origin. With a surface 1920 wide,
    // originX 240 and scale 3 that is (1920 - 240) / 3 = 560. An origin past the edge gives 0.
    const int32 fitWidth = std::max(0, surface->w - record.originX) / scale;
    const int32 fitHeight = std::max(0, surface->h - record.originY) / scale;
    const int32 width = std::min(record.contentWidth, fitWidth);
    const int32 height = std::min(record.contentHeight, fitHeight);
    // The target pointer is kept after this call, so a surface whose pixels are valid only while
    // locked cannot be published.
    const bool direct = IsWordFormat(surface) && !SDL_MUSTLOCK(surface);
    // Black around the content (full screen); a new surface holds anything.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    if (direct) {
        record.target = static_cast<uint32*>(surface->pixels);
        record.targetStride = static_cast<size_t>(surface->pitch) / 4;
        record.targetWidth = fitWidth;
        record.targetHeight = fitHeight;
        // SDL replaced a surface that frames went to: ask for them again.
        if (record.contentStale) DeliverExpose(record.window);
        // From now on frames may bypass record.content, so it counts as old until TakeStaged
        // brings in a new one.
        record.contentStale = true;
    }
    // False here keeps ShowSurface from putting a merely black surface on the display.
    if (record.content.empty() || width <= 0 || height <= 0) return false;
    if (direct) {
        PaintTarget(record, record.content.data(), record.contentWidth, record.contentHeight);
        return true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const int32 outWidth = width * scale;
    const int32 outHeight = height * scale;
    record.scratch.resize(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
    // The frame is zoomed as 32-bit words into a tightly packed buffer first, and SDL then
    // converts that to the surface's own format.
    ZoomNearest(record.content.data(), width, height, static_cast<size_t>(record.contentWidth), scale,
                record.scratch.data(), static_cast<size_t>(outWidth));
    // The pitch is in bytes here, unlike targetStride, so the offset is worked out on a byte
    // pointer.
    auto* origin = static_cast<Uint8*>(surface->pixels) + record.originY * surface->pitch +
                   record.originX * surface->format->BytesPerPixel;
    SDL_ConvertPixels(outWidth, outHeight, SDL_PIXELFORMAT_ARGB8888, record.scratch.data(), outWidth * 4,
                      surface->format->format, origin, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

// The caller holds stageMutex and has checked that a target is set. Clips the frame to the target
// but steps through the source by its full width: a frame 700 wide on a target 560 wide paints 560
// columns and still starts each row 700 words after the last.
void SdlScreen::Impl::PaintTarget(SdlWindow& record, const uint32* pixels, int32 width, int32 height) {
    const int32 columns = std::min(width, record.targetWidth);
    const int32 rows = std::min(height, record.targetHeight);
    if (columns <= 0 || rows <= 0) return;
    uint32* origin = record.target + static_cast<size_t>(record.originY) * record.targetStride +
                     static_cast<size_t>(record.originX);
    ZoomNearest(pixels, columns, rows, static_cast<size_t>(width), record.scale, origin, record.targetStride);
}

void SdlScreen::Impl::WithdrawTarget(SdlWindow& record) {
    std::lock_guard<std::mutex> guard(record.stageMutex);
    record.target = nullptr;
}

// onWorkspace remembers what the window was last told, so it hears only of changes. The message is
// delivered after the mutex is released.
void SdlScreen::Impl::UpdateSight(SdlWindow& record) {
    const bool seen = record.shown && record.mapped && !record.minimized && record.onDisplay;
    {
        std::lock_guard<std::mutex> guard(mutex);
        record.seen = seen;
    }
    if (seen == record.onWorkspace) return;
    record.onWorkspace = seen;
    DeliverWorkspaceActivated(record.window, 0, seen);
}

void SdlScreen::Impl::CloseAll() {
    // Entries are cleared after the loop, since erasing them one by one here would upset the
    // iteration. With sdl null, a later Destroy of the same record returns at once.
    for (auto& entry : byId) {
        WithdrawTarget(*entry.second);
        SDL_DestroyWindow(entry.second->sdl);
        entry.second->sdl = nullptr;
    }
    byId.clear();
}

// Scale and origin change in the same lock that withdraws the target, so nobody paints with the
// new layout into the old surface. Callers do this before they resize the window.
void SdlScreen::Impl::PlaceContent(SdlWindow& record, int32 scale, int32 originX, int32 originY) {
    std::lock_guard<std::mutex> guard(record.stageMutex);
    // SDL makes a new surface for the new size; frames wait for it.
    record.target = nullptr;
    record.scale = scale;
    record.originX = originX;
    record.originY = originY;
}

void SdlScreen::Impl::SetZoom(SdlWindow& record, int32 windowZoom) {
    windowZoom = std::clamp(windowZoom, 1, kMaxWindowZoom);
    if (!record.sdl || record.fullScreen || windowZoom == record.zoom) return;
    BRect frame;
    {
        std::lock_guard<std::mutex> guard(mutex);
        frame = record.frame;
    }
    // The same centre, as far as the display allows.
    sdl::PixelRect next = sdl::FrameToPixels(frame, windowZoom);
    // Half the old size is added and half the new one taken off: a window 400 wide at x 500 that
    // becomes 800 wide moves to 500 + 200 - 400 = 300.
    next.x = record.pixels.x + record.pixels.w / 2 - next.w / 2;
    next.y = record.pixels.y + record.pixels.h / 2 - next.h / 2;
    next = sdl::PlaceOnDisplays(next, displays);
    {
        std::lock_guard<std::mutex> guard(mutex);
        record.zoom = windowZoom;
        // Only the frame's position changes, not its size. Zoom and frame are set in one lock so
        // that a reader holding it sees a matching pair.
        record.frame.OffsetTo(static_cast<float>(next.x), static_cast<float>(next.y));
    }
    PlaceContent(record, windowZoom, 0, 0);
    DeliverContentPlacement(record.window, windowZoom, nullptr);
    SDL_SetWindowSize(record.sdl, next.w, next.h);
    if (next.x != record.pixels.x || next.y != record.pixels.y) {
        SDL_SetWindowPosition(record.sdl, next.x, next.y);
        record.echoes.Expect(next.x, next.y);
        DeliverWindowMoved(record.window, BPoint(static_cast<float>(next.x), static_cast<float>(next.y)));
    }
    record.pixels = next;
    record.onDisplay = sdl::IsOnAnyDisplay(next, displays);
    UpdateSight(record);
}

// Asking for the present state returns at once, which keeps fullScreenCount balanced.
void SdlScreen::Impl::SetFullScreen(SdlWindow& record, bool on) {
    if (!record.sdl || on == record.fullScreen) return;
    BRect frame;
    {
        std::lock_guard<std::mutex> guard(mutex);
        frame = record.frame;
        record.fullScreen = on;
    }
    if (on) {
        SDL_Rect bounds{0, 0, 0, 0};
        // SDL gives a negative index when it cannot tell the display, and the first one is then
        // tried. If the bounds fail too, fullScreen is put back before anything else has changed.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(record.sdl)), &bounds) != 0 ||
            bounds.w <= 0 || bounds.h <= 0) {
            std::lock_guard<std::mutex> guard(mutex);
            record.fullScreen = false;
            return;
        }
        const sdl::PixelRect content = sdl::FrameToPixels(frame, 1);
        // The largest whole zoom that fits both ways: content of 640 by 400 on 1920 by 1080 gives
        // min(3, 2) = 2, and the origin becomes (1920 - 1280) / 2 = 320 and (1080 - 800) / 2 =
        // 140.
        const int32 scale = std::max(1, std::min(bounds.w / content.w, bounds.h / content.h));
        const int32 originX = (bounds.w - content.w * scale) / 2;
        const int32 originY = (bounds.h - content.h * scale) / 2;
        // Saved before record.pixels is overwritten with the display's bounds, as this is what
        // leaving full screen restores.
        record.windowed = record.pixels;
        PlaceContent(record, scale, originX, originY);
        const BPoint origin(static_cast<float>(bounds.x + originX), static_cast<float>(bounds.y + originY));
        DeliverContentPlacement(record.window, scale, &origin);
        record.pixels = {bounds.x, bounds.y, bounds.w, bounds.h};
        // Without a manager nobody acts on SDL's request: cover the display.
        record.managedFullScreen = X11HasWindowManager(record.sdl);
        if (record.managedFullScreen) {
            SDL_SetWindowFullscreen(record.sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            SDL_SetWindowSize(record.sdl, bounds.w, bounds.h);
            SDL_SetWindowPosition(record.sdl, bounds.x, bounds.y);
        }
        ++fullScreenCount;
        PointerActive();
    } else {
        PlaceContent(record, record.zoom, 0, 0);
        DeliverContentPlacement(record.window, record.zoom, nullptr);
        // Left the way it was entered: managedFullScreen still holds the answer from that time,
        // even if a manager has started or ended since.
        if (record.managedFullScreen) SDL_SetWindowFullscreen(record.sdl, 0);
        record.pixels = record.windowed;
        SDL_SetWindowSize(record.sdl, record.pixels.w, record.pixels.h);
        // Where the frame says, also after a drag while in full screen.
        SDL_SetWindowPosition(record.sdl, record.pixels.x, record.pixels.y);
        record.echoes.Expect(record.pixels.x, record.pixels.y);
        --fullScreenCount;
        // Needed on leaving too, because a pointer hidden in full screen is shown again only by
        // this call.
        PointerActive();
    }
    record.onDisplay = sdl::IsOnAnyDisplay(record.pixels, displays);
    UpdateSight(record);
}

void SdlScreen::Impl::PointerActive() {
    pointerActive = SDL_GetTicks64();
    if (!pointerHidden) return;
    pointerHidden = false;
    SDL_ShowCursor(SDL_ENABLE);
}

// Returns the milliseconds left until the pointer is due to be hidden, or -1 when there is nothing
// to wait for. If the limit were 3000 and the pointer had rested for 1200, it would return 1800.
int SdlScreen::Impl::HidePointerWhenIdle() {
    if (fullScreenCount <= 0 || pointerHidden) return -1;
    const Uint64 idle = SDL_GetTicks64() - pointerActive;
    if (idle < kPointerIdleMs) return static_cast<int>(kPointerIdleMs - idle);
    pointerHidden = true;
    SDL_ShowCursor(SDL_DISABLE);
    return -1;
}

}  // namespace kit

}  // namespace pyrewick_kit
