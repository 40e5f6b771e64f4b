#include "host/render/WindowPicture.h"

#include "kit/headless/HeadlessScreen.h"
#include "kit/interface/PixelZoom.h"

namespace host {

bool ReadPicture(BWindow* window, Picture* picture) {
    return kit::HeadlessScreen::ReadContent(window, &picture->pixels, &picture->width, &picture->height);
}

Picture Zoomed(const Picture& picture, int zoom) {
    if (zoom == 1) return picture;
    Picture zoomed{std::vector<uint32_t>(picture.pixels.size() * static_cast<size_t>(zoom * zoom)),
                   picture.width * zoom, picture.height * zoom};
    kit::ZoomNearest(picture.pixels, picture.width, picture.height, zoom, zoomed.pixels);
    return zoomed;
}

}  // namespace host
