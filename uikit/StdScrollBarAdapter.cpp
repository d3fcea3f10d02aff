#include "uikit/StdScrollBarAdapter.h"

#include <algorithm>

void StdScrollBarAdapter::GetScrollRange(LPINT minimum, LPINT maximum) const
{
    // The system's call wants both pointers; ours accepts either as null.
    int low = 0;
    int high = 0;
    CScrollBar::GetScrollRange(&low, &high);
    if (minimum)
        *minimum = low;
    if (maximum)
        *maximum = high;
}

BOOL StdScrollBarAdapter::GetScrollInfo(LPSCROLLINFO info, UINT mask)
{
    if (!info)
        return FALSE;
    return CScrollBar::GetScrollInfo(info, mask);
}

int StdScrollBarAdapter::GetScrollLimit()
{
    SCROLLINFO info;
    if (!CScrollBar::GetScrollInfo(&info, SIF_RANGE | SIF_PAGE))
        return 0;
    // A page shows nPage positions, so the last page starts nPage - 1 before nMax.
    return std::max(info.nMin, info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0));
}
