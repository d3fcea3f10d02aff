// Icons into image lists. The icon is drawn once over black and once over
// white: over black each pixel is the icon's premultiplied colour, and the
// difference between the two is how much of the background shows through.
#include "comctl/ControlSupport.h"
#include "user/Cursor.h"

#include <algorithm>
#include <cstring>

namespace {

bool DrawOver(HICON icon, int cx, int cy, uint32_t background, std::vector<uint32_t>* out)
{
    BITMAPINFO info = lum::user::TopDown32Header(cx, cy);
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!canvas) {
        DeleteDC(dc);
        return false;
    }
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + static_cast<size_t>(cx) * cy, background);
    HGDIOBJ old = SelectObject(dc, canvas);
    BOOL drawn = DrawIconEx(dc, 0, 0, icon, cx, cy, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
    out->assign(pixels, pixels + static_cast<size_t>(cx) * cy);
    DeleteObject(canvas);
    DeleteDC(dc);
    return drawn != FALSE;
}

} // namespace

namespace lum::comctl {

int AddIconImage(HIMAGELIST list, int index, HICON icon)
{
    int cx = 0, cy = 0;
    if (!ImageList_GetIconSize(list, &cx, &cy))
        return -1;
    std::vector<uint32_t> overBlack, overWhite;
    if (!DrawOver(icon, cx, cy, 0xFF000000u, &overBlack) || !DrawOver(icon, cx, cy, 0xFFFFFFFFu, &overWhite))
        return -1;
    std::vector<uint32_t> pixels(overBlack.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint32_t b = overBlack[i], w = overWhite[i];
        int shows = 0; // how much background shows, the largest over the channels
        for (int shift = 0; shift < 24; shift += 8)
            shows = std::max(shows, static_cast<int>((w >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        uint32_t alpha = static_cast<uint32_t>(255 - shows);
        uint32_t color = b & 0xFFFFFF;
        if (alpha == 0)
            color = 0;
        pixels[i] = (alpha << 24) | color;
    }
    return StoreImage(list, index, std::move(pixels));
}

} // namespace lum::comctl
