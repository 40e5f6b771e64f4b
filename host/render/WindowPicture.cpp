/*
 * Reads a window's picture from the headless screen and, in Framed, takes a layout's background
 * and places the picture over it, so the result has the layout's size.
 */
#include "host/render/WindowPicture.h"

#include "kit/headless/HeadlessScreen.h"

namespace host {

bool ReadPicture(BWindow* window, Picture* picture) {
    return kit::HeadlessScreen::ReadContent(window, &picture->pixels, &picture->width, &picture->height);
}

Picture Framed(const Picture& picture, const FrameLayout& layout) {
    Picture framed{layout.Background(), layout.width, layout.height};
    layout.Place(picture.pixels, picture.width, picture.height, framed.pixels);
    return framed;
}

}  // namespace host
