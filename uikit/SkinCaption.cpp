/*
 * Loads the two caption bitmaps on first use and draws a band from the one that fits the window's
 * state. PaintSkinCaption turns a window and an offset into band coordinates, and PaintCaptionBand
 * does the drawing in three layers: stretched top row, tiled bitmap, stretched bottom row.
 */
#include "uikit/SkinCaption.h"

#include "uikit/SkinImage.h"
#include "resources/uikit_base_ids.h"

#include "afxwin.h"
#include "duzo_effect.h"
#include "duzo_image.h"
#include "gdi.h"

namespace {

struct CaptionBitmaps {
    TImage active;
    TImage inactive;
    bool loaded { false };
};

CaptionBitmaps& Bitmaps()
{
    static CaptionBitmaps bitmaps;
    return bitmaps;
}

void LoadOne(TImage& image, int id)
{
    if (LoadBitmapResourceImage(image, MAKEINTRESOURCE(id)) && image.GetBitCount() != 24)
        TEffectImage::ConvertDepth(&image, 24);
}

} // namespace

void LoadCaptionBitmaps()
{
    CaptionBitmaps& bitmaps = Bitmaps();
    if (bitmaps.loaded)
        return;
    // Set before loading, so a bitmap that fails is not tried again on later paints; its image
    // stays invalid and PaintCaptionBand returns early.
    bitmaps.loaded = true;
    LoadOne(bitmaps.active, IDB_CAPTION_ACTIVE);
    LoadOne(bitmaps.inactive, IDB_CAPTION_INACTIVE);
}

TImage& GetCaptionBitmap(BOOL active)
{
    return active ? Bitmaps().active : Bitmaps().inactive;
}

void PaintSkinCaption(CWnd* window, CDC* dc, int x, int y, BOOL active)
{
    if (!window || !dc)
        return;
    CRect windowRect;
    window->GetWindowRect(&windowRect);
    // A sizable window has a different frame height from a fixed one, and this shifts the row
    // where the tiles start.
    const int cyFrame = GetSystemMetrics((window->GetStyle() & WS_THICKFRAME) ? SM_CYFRAME : SM_CYDLGFRAME);
    PaintCaptionBand(dc, active, -x, windowRect.Width() - x, 1 - y, cyFrame, GetSystemMetrics(SM_CYCAPTION));
}

void PaintCaptionBand(CDC* dc, BOOL active, int left, int right, int top, int cyFrame, int cyCaption)
{
    if (!dc)
        return;
    LoadCaptionBitmaps();
    TImage& bitmap = GetCaptionBitmap(active);
    if (!bitmap.IsValid())
        return;
    const int bw = bitmap.GetWidth();
    const int bh = bitmap.GetHeight();
    const int last = top + cyFrame + cyCaption - 1; // inclusive
    const int width = right - left + 1;
    int gap = (cyCaption - bh) / 2;
    // With a caption of 23 rows, a bitmap of 20 gives 1, then 0; one of 26 gives -1, then -2, so
    // the tiles start two rows inside the frame rows.
    gap -= gap & 1; // down to an even number, also below zero

    HDC source = bitmap.GetDC();
    if (!source)
        return;
    HDC target = dc->GetSafeHdc();
    const int savedMode = SetStretchBltMode(target, COLORONCOLOR);
    if (cyFrame + gap > 0)
        StretchBlt(target, left, top, width, cyFrame + gap, source, 0, 0, bw, 1, SRCCOPY);
    const int tileTop = top + cyFrame + gap;
    for (int column = left; column < right; column += bw)
        BitBlt(target, column, tileTop, bw, bh, source, 0, 0, SRCCOPY);
    // With top 1, frame 4, caption 23 and a bitmap of 20 rows, the tiles take rows 5 to 24 and the
    // stretched bottom row fills 25 to 27.
    const int below = tileTop + bh;
    if (last - below + 1 > 0)
        StretchBlt(target, left, below, width, last - below + 1, source, 0, bh - 1, bw, 1, SRCCOPY);
    SetStretchBltMode(target, savedMode);
    bitmap.ReleaseDC();
}
