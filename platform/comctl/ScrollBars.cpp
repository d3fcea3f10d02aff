// The controls' use of the window's standard scroll bars.
#include "comctl/ControlSupport.h"

// The standard scroll bars are being added to the layer beside the controls:
// until they are linked in, the controls scroll without showing bars.
int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) __attribute__((weak));
BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) __attribute__((weak));

namespace lum::comctl {

void SetBar(HWND hwnd, int bar, int max, int page, int pos, BOOL redraw)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = max;
    si.nPage = static_cast<UINT>(std::max(0, page));
    si.nPos = pos;
    if (SetScrollInfo)
        SetScrollInfo(hwnd, bar, &si, redraw);
}

int TrackPosition(HWND hwnd, int bar, int fallback)
{
    // The 32-bit tracking position when the bar knows it, else the message's 16-bit one.
    SCROLLINFO si;
    si.fMask = SIF_TRACKPOS;
    if (GetScrollInfo && GetScrollInfo(hwnd, bar, &si) && si.nTrackPos > 0)
        return si.nTrackPos;
    return fallback;
}

} // namespace lum::comctl
