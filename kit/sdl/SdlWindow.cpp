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
    return (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
           surface->pitch % 4 == 0;
}

}  // namespace

void SdlScreen::Impl::ReadDisplays() {
    displays.clear();
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0)
            displays.push_back({bounds.x, bounds.y, bounds.w, bounds.h});
    }
    const BRect frame = displays.empty() ? BRect() : sdl::PixelsToKit(displays.front(), zoom);
    {
        std::lock_guard<std::mutex> guard(mutex);
        kitFrame = frame;
    }
    for (auto& entry : byId) {
        entry.second->onDisplay = sdl::IsOnAnyDisplay(entry.second->pixels, displays);
        UpdateSight(*entry.second);
    }
}

bool SdlScreen::Impl::Create(const std::shared_ptr<SdlWindow>& record) {
    BRect frame;
    {
        std::lock_guard<std::mutex> guard(mutex);
        frame = record->frame;
    }
    const sdl::PixelRect wanted = sdl::FrameToPixels(frame, zoom);
    const sdl::PixelRect placed = sdl::PlaceOnDisplays(wanted, displays);
    record->sdl =
        SDL_CreateWindow(record->title.c_str(), placed.x, placed.y, placed.w, placed.h, WindowFlags(*record));
    if (!record->sdl) {
        std::fprintf(stderr, "cannot open the window \"%s\": %s\n", record->title.c_str(), SDL_GetError());
        return false;
    }
    record->id = SDL_GetWindowID(record->sdl);
    byId[record->id] = record;
    if (displayDescriptor < 0) displayDescriptor = X11ConnectionDescriptor(record->sdl);
    record->pixels = placed;
    record->onDisplay = sdl::IsOnAnyDisplay(placed, displays);
    if (placed.x != wanted.x || placed.y != wanted.y)
        DeliverWindowMoved(record->window, sdl::ToKit(placed.x, placed.y, zoom));
    return true;
}

void SdlScreen::Impl::Show(const std::shared_ptr<SdlWindow>& record, bool shown) {
    record->shown = shown;
    if (shown) {
        if (!record->sdl && !Create(record)) return;
        SDL_ShowWindow(record->sdl);
        record->mapped = true;
        Repaint(*record);
        if (!(record->flags & B_AVOID_FOCUS)) SDL_SetWindowInputFocus(record->sdl);
    } else if (record->sdl) {
        SDL_HideWindow(record->sdl);
        record->mapped = false;
        if (IsPopUp(*record)) RestoreFocus();
    }
    UpdateSight(*record);
}

void SdlScreen::Impl::Move(SdlWindow& record) {
    BRect frame;
    {
        std::lock_guard<std::mutex> guard(mutex);
        frame = record.frame;
        record.moveQueued = false;
    }
    if (!record.sdl) return;
    const sdl::PixelRect wanted = sdl::FrameToPixels(frame, zoom);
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
    if (SDL_GetWindowFlags(record.sdl) & SDL_WINDOW_INPUT_FOCUS) return;
    SDL_RaiseWindow(record.sdl);
    SDL_SetWindowInputFocus(record.sdl);
}

void SdlScreen::Impl::Destroy(const std::shared_ptr<SdlWindow>& record) {
    if (!record->sdl) return;
    const bool hadKeyboard = record->mapped && IsPopUp(*record);
    byId.erase(record->id);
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
    ShowSurface(record);
}

void SdlScreen::Impl::Repaint(SdlWindow& record) {
    std::lock_guard<std::mutex> guard(record.stageMutex);
    ShowSurface(record);
}

void SdlScreen::Impl::ShowSurface(SdlWindow& record) {
    if (!record.sdl || !record.mapped || record.minimized) return;
    if (!record.target && !PaintSurface(record)) return;
    SDL_UpdateWindowSurface(record.sdl);
}

bool SdlScreen::Impl::PaintSurface(SdlWindow& record) {
    SDL_Surface* surface = SDL_GetWindowSurface(record.sdl);
    if (!surface) return false;
    const int32 width = std::min(record.contentWidth, surface->w / zoom);
    const int32 height = std::min(record.contentHeight, surface->h / zoom);
    const bool direct = IsWordFormat(surface) && !SDL_MUSTLOCK(surface);
    if (direct) {
        record.target = static_cast<uint32*>(surface->pixels);
        record.targetStride = static_cast<size_t>(surface->pitch) / 4;
        record.targetWidth = surface->w / zoom;
        record.targetHeight = surface->h / zoom;
        // SDL replaced a surface that frames went to: ask for them again.
        if (record.contentStale) DeliverExpose(record.window);
        record.contentStale = true;
    }
    if (record.content.empty() || width <= 0 || height <= 0) return false;
    if (direct) {
        PaintTarget(record, record.content.data(), record.contentWidth, record.contentHeight);
        return true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const int32 outWidth = width * zoom;
    const int32 outHeight = height * zoom;
    record.scratch.resize(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight));
    ZoomNearest(record.content.data(), width, height, static_cast<size_t>(record.contentWidth), zoom,
                record.scratch.data(), static_cast<size_t>(outWidth));
    SDL_ConvertPixels(outWidth, outHeight, SDL_PIXELFORMAT_ARGB8888, record.scratch.data(), outWidth * 4,
                      surface->format->format, surface->pixels, surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return true;
}

void SdlScreen::Impl::PaintTarget(SdlWindow& record, const uint32* pixels, int32 width, int32 height) {
    const int32 columns = std::min(width, record.targetWidth);
    const int32 rows = std::min(height, record.targetHeight);
    if (columns <= 0 || rows <= 0) return;
    ZoomNearest(pixels, columns, rows, static_cast<size_t>(width), zoom, record.target, record.targetStride);
}

void SdlScreen::Impl::WithdrawTarget(SdlWindow& record) {
    std::lock_guard<std::mutex> guard(record.stageMutex);
    record.target = nullptr;
}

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
    for (auto& entry : byId) {
        WithdrawTarget(*entry.second);
        SDL_DestroyWindow(entry.second->sdl);
        entry.second->sdl = nullptr;
    }
    byId.clear();
}

}  // namespace kit

}  // namespace pyrewick_kit
