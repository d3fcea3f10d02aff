// The controls' use of the window's standard scroll bars.
#include "comctl/ControlSupport.h"

namespace lum::comctl {

void SetBar(HWND hwnd, int bar, int max, int page, int pos, BOOL redraw)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = max;
    si.nPage = static_cast<UINT>(std::max(0, page));
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
}

int TrackPosition(HWND hwnd, int bar, int fallback)
{
    // A scroll message carries only 16 bits of the position: when the bar's
    // 32-bit tracking position agrees with them, it is the whole position.
    SCROLLINFO si;
    si.fMask = SIF_TRACKPOS;
    if (GetScrollInfo(hwnd, bar, &si) && static_cast<WORD>(si.nTrackPos) == static_cast<WORD>(fallback))
        return si.nTrackPos;
    return fallback;
}

} // namespace lum::comctl
