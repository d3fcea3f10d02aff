// Image lists: equal-sized images kept as premultiplied 32-bit pixels (a
// transparent pixel has alpha 0), drawn through AlphaBlend so masks, alpha
// and blending all come out of one path.
#include "comctl/ControlSupport.h"
#include "user/Cursor.h"
#include "checked_mutex.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

using lum::user::TopDown32Header;
using Pixels = std::vector<uint32_t>; // top-down rows of premultiplied ARGB

// Each entry of `images` holds exactly cx * cy pixels. Drawing relies on this, since it walks an
// image and its overlay with the same index, so whatever adds images or changes the size must keep
// it so.
struct ImageListObject {
    int cx { 16 };
    int cy { 16 };
    UINT flags { 0 };
    COLORREF background { CLR_NONE };
    std::vector<Pixels> images;
    // Slot n - 1 holds the image index used for overlay n; -1 marks an unset slot.
    int overlays[15] {};

    ImageListObject() { std::fill(std::begin(overlays), std::end(overlays), -1); }
    bool Masked() const { return (flags & ILC_MASK) != 0; }
};

// Every live list; a handle not in here is refused.
lum::Mutex g_listsLock;
std::set<ImageListObject*> g_lists GUARDED_BY(g_listsLock);

// The handle is only compared with the registered pointers and not dereferenced, so a stale or
// made-up value gives null. The lock covers the set, not the contents of the list returned.
ImageListObject* Lookup(HIMAGELIST handle)
{
    auto* list = reinterpret_cast<ImageListObject*>(handle);
    lum::MutexLock guard(g_listsLock);
    return g_lists.count(list) ? list : nullptr;
}

// From here on the list belongs to its handle, and ImageList_Destroy frees it.
HIMAGELIST Register(ImageListObject* list)
{
    lum::MutexLock guard(g_listsLock);
    g_lists.insert(list);
    return reinterpret_cast<HIMAGELIST>(list);
}

// A bitmap's pixels as top-down 0xAARRGGBB, with its size and colour depth.
bool ReadBitmap(HBITMAP bitmap, Pixels* pixels, int* width, int* height, int* depth)
{
    BITMAP bm;
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    *width = bm.bmWidth;
    *height = std::abs(bm.bmHeight);
    *depth = bm.bmBitsPixel * bm.bmPlanes;
    // The pixels are asked for as 32-bit whatever the bitmap holds, which is why the source's own
    // depth is reported separately: AddStrip needs it to decide whether the alpha bytes mean
    // anything.
    pixels->assign(static_cast<size_t>(*width) * *height, 0);
    BITMAPINFO info = TopDown32Header(*width, *height);
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(*height), pixels->data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    return lines > 0;
}

// Scales each colour channel by alpha, with 127 added to round to nearest. 0x80FF0000 has alpha
// 128, red becomes (255 * 128 + 127) / 255 = 128, and the result is 0x80800000.
uint32_t Premultiply(uint32_t argb)
{
    uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    auto channel = [&](int shift) { return (((argb >> shift) & 0xFF) * a + 127) / 255; };
    return (a << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// Cuts a strip into images; `transparent` says which pixels of the strip are see-through.
template <class IsTransparent>
int AddStrip(ImageListObject& list, const Pixels& strip, int width, int height, int depth, IsTransparent transparent)
{
    // Columns left over at the right are dropped: a strip 50 wide with cx 16 gives 3 images and
    // ignores 2 columns. A strip narrower than one image adds nothing.
    int count = width / list.cx;
    if (count <= 0)
        return -1;
    // A 32-bit picture in a 32-bit list brings its own alpha, unless every alpha is 0.
    bool ownAlpha = (list.flags & 0xFE) == ILC_COLOR32 && depth == 32
        && std::any_of(strip.begin(), strip.end(), [](uint32_t p) { return (p >> 24) != 0; });
    int first = static_cast<int>(list.images.size());
    for (int n = 0; n < count; ++n) {
        // Starts fully transparent, so when the strip is lower than cy the missing rows stay
        // see-through. Rows beyond cy are cut off.
        Pixels image(static_cast<size_t>(list.cx) * list.cy, 0);
        for (int y = 0; y < list.cy && y < height; ++y)
            for (int x = 0; x < list.cx; ++x) {
                // Index into the whole strip, which is also what `transparent` expects. With width
                // 48 and cx 16, pixel (3, 1) of image 2 is at 48 + 32 + 3 = 83.
                size_t at = static_cast<size_t>(y) * width + n * list.cx + x;
                uint32_t p = strip[at];
                uint32_t out;
                // Transparency is applied first and only in a list made with ILC_MASK; in other
                // lists the mask or key colour has no effect. Pixels without usable alpha become
                // opaque.
                if (list.Masked() && transparent(at))
                    out = 0;
                else if (ownAlpha)
                    out = Premultiply(p);
                else
                    out = 0xFF000000u | (p & 0xFFFFFFu);
                image[static_cast<size_t>(y) * list.cx + x] = out;
            }
        list.images.push_back(std::move(image));
    }
    // The new images follow one another from this index.
    return first;
}

// Moves a pixel `percent` of the way towards a colour and keeps its alpha, so transparent pixels
// stay transparent.
uint32_t Mix(uint32_t premultiplied, COLORREF color, int percent)
{
    uint32_t a = premultiplied >> 24;
    if (a == 0)
        return 0;
    auto channel = [&](int shift, int colorValue) {
        uint32_t own = (premultiplied >> shift) & 0xFF;
        // The colour is premultiplied with the pixel's alpha first, or the result could exceed
        // that alpha. For alpha 128, own value 0 and colour value 255 the target is 128, and 50
        // percent gives 64.
        uint32_t target = static_cast<uint32_t>(colorValue) * a / 255;
        return (own * (100 - percent) + target * percent) / 100;
    };
    return (a << 24) | (channel(16, GetRValue(color)) << 16) | (channel(8, GetGValue(color)) << 8)
        | channel(0, GetBValue(color));
}

// Over-composes a premultiplied pixel on another.
uint32_t Over(uint32_t top, uint32_t bottom)
{
    uint32_t a = top >> 24;
    if (a == 255)
        return top;
    // Both pixels must be premultiplied: then the top channel is at most a and the bottom's share
    // at most 255 - a, so no sum spills into the next channel. 0x80800000 over 0xFF0000FF gives
    // 0xFF80007F.
    auto channel = [&](int shift) { return ((top >> shift) & 0xFF) + ((bottom >> shift) & 0xFF) * (255 - a) / 255; };
    return (channel(24) << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// Blits premultiplied pixels to a DC with per-pixel alpha.
void Blend(HDC dc, int x, int y, int width, int height, const Pixels& pixels, int stride)
{
    // `stride` is the row length of `pixels` in pixels, and the bitmap's height follows from the
    // total count, so the vector must hold whole rows.
    BITMAPINFO info = TopDown32Header(stride, static_cast<int>(pixels.size() / stride));
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib)
        return;
    std::memcpy(bits, pixels.data(), pixels.size() * sizeof(uint32_t));
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, dib);
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    // Leaves the per-pixel alpha as the sole weight. AC_SRC_ALPHA expects premultiplied colours,
    // which is the form the images are stored in.
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(dc, x, y, width, height, mem, 0, 0, width, height, blend);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

} // namespace

// The two unnamed counts are ignored, since the vector grows as images are added.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return nullptr;
    auto* list = new ImageListObject;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    return Register(list);
}

BOOL ImageList_Destroy(HIMAGELIST handle)
{
    auto* list = reinterpret_cast<ImageListObject*>(handle);
    {
        lum::MutexLock guard(g_listsLock);
        // Erasing under the lock decides who deletes: a second call with the same handle finds
        // nothing and returns FALSE without touching the memory.
        if (!g_lists.erase(list))
            return FALSE;
    }
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST handle)
{
    auto* list = Lookup(handle);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST handle, UINT count)
{
    auto* list = Lookup(handle);
    if (!list || count > 65536)
        return FALSE;
    // Shrinking drops images from the end; growing appends fully transparent ones of the right
    // size, to be filled through ImageList_Replace or StoreImage.
    list->images.resize(count, Pixels(static_cast<size_t>(list->cx) * list->cy, 0));
    return TRUE;
}

int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask)
{
    auto* list = Lookup(handle);
    Pixels strip, maskPixels;
    int width, height, depth, mw = 0, mh = 0, md = 0;
    if (!list || !ReadBitmap(image, &strip, &width, &height, &depth))
        return -1;
    // A mask that cannot be read is treated like no mask, and the images are still added.
    bool haveMask = mask && ReadBitmap(mask, &maskPixels, &mw, &mh, &md);
    return AddStrip(*list, strip, width, height, depth, [&](size_t at) {
        if (!haveMask)
            return false;
        // The mask may differ in size from the picture, so the index is split into x and y by the
        // picture's width and rebuilt with the mask's. Pixels the mask does not cover stay
        // visible.
        size_t x = at % static_cast<size_t>(width), y = at / static_cast<size_t>(width);
        if (x >= static_cast<size_t>(mw) || y >= static_cast<size_t>(mh))
            return false;
        // Set (white) mask bits are the see-through ones.
        return (maskPixels[y * static_cast<size_t>(mw) + x] & 0xFFFFFF) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image, COLORREF maskColor)
{
    auto* list = Lookup(handle);
    Pixels strip;
    int width, height, depth;
    if (!list || !ReadBitmap(image, &strip, &width, &height, &depth))
        return -1;
    // A COLORREF has red in the low byte while the pixels have blue there, so the channels are
    // rearranged: RGB(255, 0, 128) becomes 0xFF0080.
    uint32_t key = (static_cast<uint32_t>(GetRValue(maskColor)) << 16) | (GetGValue(maskColor) << 8) | GetBValue(maskColor);
    return AddStrip(*list, strip, width, height, depth,
                    [&](size_t at) { return maskColor != CLR_NONE && (strip[at] & 0xFFFFFF) == key; });
}

BOOL ImageList_Replace(HIMAGELIST handle, int index, HBITMAP image, HBITMAP mask)
{
    auto* list = Lookup(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // Add to the end, then move the new image into place.
    size_t before = list->images.size();
    // A failed add appends nothing, so the list is unchanged when this returns FALSE.
    if (ImageList_Add(handle, image, mask) < 0)
        return FALSE;
    list->images[static_cast<size_t>(index)] = std::move(list->images[before]);
    // Drops everything the add appended. With 5 images and a bitmap holding 2, the new ones land
    // at 5 and 6, number 5 is moved to `index`, and the list is cut back to 5.
    list->images.resize(before);
    return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST handle, int index, HICON icon)
{
    // Icons are drawn through DrawIconEx, which the window layer provides with its icon objects.
    auto* list = Lookup(handle);
    if (!list || !icon || index < -1 || index >= static_cast<int>(list->images.size()))
        return -1;
    return lum::comctl::AddIconImage(handle, index, icon);
}

BOOL ImageList_Remove(HIMAGELIST handle, int index)
{
    auto* list = Lookup(handle);
    if (!list)
        return FALSE;
    if (index == -1) {
        list->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // The images behind it move down by one, so indices above this one change.
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST handle, COLORREF color)
{
    auto* list = Lookup(handle);
    if (!list)
        return CLR_NONE;
    COLORREF old = list->background;
    list->background = color;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST handle)
{
    auto* list = Lookup(handle);
    return list ? list->background : CLR_NONE;
}

BOOL ImageList_SetOverlayImage(HIMAGELIST handle, int image, int overlay)
{
    auto* list = Lookup(handle);
    if (!list || overlay < 1 || overlay > 15)
        return FALSE;
    // The image index is not checked here, so an overlay may be named before its image is added;
    // ImageList_DrawEx checks the range when drawing.
    list->overlays[overlay - 1] = image;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(handle, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST handle, int index, HDC dc, int x, int y, int dx, int dy, COLORREF background,
                      COLORREF foreground, UINT style)
{
    auto* list = Lookup(handle);
    if (!list || !dc || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // A positive dx or dy crops to the left or top part, never scales, and is limited to the image
    // size; 0 or less means the full size.
    int width = dx > 0 ? std::min(dx, list->cx) : list->cx;
    int height = dy > 0 ? std::min(dy, list->cy) : list->cy;
    // Works on a copy, so overlay, tint and background do not alter the stored image.
    Pixels pixels = list->images[static_cast<size_t>(index)];

    // The overlay number sits above the low eight bits of the style: 3 << 8 selects overlay 3,
    // kept in slot 2. Number 0 means none.
    int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
    if (overlay >= 1 && overlay <= 15) {
        int o = list->overlays[overlay - 1];
        if (o >= 0 && o < static_cast<int>(list->images.size()))
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = Over(list->images[static_cast<size_t>(o)][i], pixels[i]);
    }
    // The overlay has already been merged, so its shape is part of the mask too.
    if (style & ILD_MASK) {
        // The mask alone: black where the image shows, nothing elsewhere.
        for (auto& p : pixels)
            p = (p >> 24) ? 0xFF000000u : 0;
    } else {
        // The tint goes on before the background, which therefore keeps its true colour.
        // CLR_DEFAULT tints with the highlight colour, CLR_NONE not at all, and 50 percent wins if
        // both bits are set.
        if (style & (ILD_BLEND25 | ILD_BLEND50)) {
            COLORREF tint = foreground == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : foreground;
            if (foreground != CLR_NONE) {
                int percent = (style & ILD_BLEND50) ? 50 : 25;
                for (auto& p : pixels)
                    p = Mix(p, tint, percent);
            }
        }
        COLORREF back = background == CLR_DEFAULT ? list->background : background;
        // The background fills see-through parts only in a masked list. `under` is opaque, so
        // every pixel comes out opaque as well.
        if (!(style & ILD_TRANSPARENT) && back != CLR_NONE && list->Masked()) {
            uint32_t under = 0xFF000000u | (GetRValue(back) << 16) | (GetGValue(back) << 8) | GetBValue(back);
            for (auto& p : pixels)
                p = Over(p, under);
        }
    }
    // A cropped image is copied row by row into a smaller buffer, because Blend takes its bitmap's
    // height from the pixel count and the stride.
    if (width < list->cx || height < list->cy) {
        Pixels part(static_cast<size_t>(width) * height);
        for (int row = 0; row < height; ++row)
            std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(row) * list->cx, width,
                        part.begin() + static_cast<ptrdiff_t>(row) * width);
        Blend(dc, x, y, width, height, part, width);
    } else {
        Blend(dc, x, y, width, height, pixels, list->cx);
    }
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy)
{
    auto* list = Lookup(handle);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST handle, int cx, int cy)
{
    auto* list = Lookup(handle);
    if (!list || cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return FALSE;
    // As on Windows, a new size empties the list.
    list->cx = cx;
    list->cy = cy;
    // The stored pixels have the old size and would break the cx * cy rule. The background and
    // overlay slots are kept.
    list->images.clear();
    return TRUE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST handle, int index, IMAGEINFO* info)
{
    auto* list = Lookup(handle);
    if (!list || !info || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    // The images are not kept in bitmaps: only the rectangle is answered.
    *info = IMAGEINFO {};
    // Placed as if the images lay side by side in one strip: with cx 16, image 2 spans 32 to 48.
    info->rcImage = { index * list->cx, 0, (index + 1) * list->cx, list->cy };
    return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST handle)
{
    auto* list = Lookup(handle);
    // Copies pixels, overlay slots and background, so the two lists are independent and each
    // handle needs its own ImageList_Destroy.
    return list ? Register(new ImageListObject(*list)) : nullptr;
}

namespace lum::comctl {

// The pixels of one image (premultiplied ARGB), for the drag image window.
bool ImagePixels(HIMAGELIST handle, int index, std::vector<uint32_t>* pixels, int* cx, int* cy)
{
    // The outputs are written only on success, and the pixels are a copy that outlives changes to
    // the list.
    auto* list = Lookup(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return false;
    *pixels = list->images[static_cast<size_t>(index)];
    *cx = list->cx;
    *cy = list->cy;
    return true;
}

} // namespace lum::comctl

namespace lum::comctl {

// Puts finished pixels into the list: -1 appends, any other valid index replaces. They are stored
// as they come, so they must already be premultiplied. Returns the index used, or -1 if refused.
int StoreImage(HIMAGELIST handle, int index, std::vector<uint32_t> pixels)
{
    auto* list = Lookup(handle);
    if (!list || pixels.size() != static_cast<size_t>(list->cx) * list->cy || index < -1
        || index >= static_cast<int>(list->images.size()))
        return -1;
    if (index == -1) {
        list->images.push_back(std::move(pixels));
        return static_cast<int>(list->images.size()) - 1;
    }
    list->images[static_cast<size_t>(index)] = std::move(pixels);
    return index;
}

} // namespace lum::comctl
