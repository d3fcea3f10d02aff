/*
 * Works out rectangles for anchored child windows, one axis at a time. PlaceAnchored puts a child
 * into an area by margins, and ShiftAnchored adjusts one after its container has grown; both run a
 * span helper for the width and then for the height. The two layout helpers translate between a
 * container's view of a child and the window itself, which differ when the child is a scrolling
 * view with bars beside it.
 */
#include "uikit/AnchorLayout.h"

#include "afxwin.h"
#include "uikit/CScrollWnd.h"

namespace {

// One direction of PlaceAnchored: near and far are left/right or top/bottom.
void PlaceSpan(LONG& nearEdge, LONG& farEdge, LONG areaNear, LONG areaFar, bool stretch, bool follow, bool center,
               int nearMargin, int farMargin)
{
    LONG size = farEdge - nearEdge;
    if (stretch) {
        nearEdge = areaNear + nearMargin;
        farEdge = areaFar - farMargin;
    } else if (follow) {
        farEdge = areaFar - farMargin;
        nearEdge = farEdge - size;
    } else if (center) {
        LONG areaSize = areaFar - areaNear;
        // A 40-wide child in an area 0..100 lands at 30..70; one wider than the area starts at the
        // near edge and runs over the far one.
        nearEdge = areaSize > size ? areaNear + (areaSize - size) / 2 : areaNear;
        farEdge = nearEdge + size;
    } else {
        nearEdge = areaNear + nearMargin;
        farEdge = nearEdge + size;
    }
}

void ShiftSpan(LONG& nearEdge, LONG& farEdge, LONG clientNear, LONG clientFar, bool stretch, bool follow, bool center,
               int delta)
{
    if (stretch) {
        farEdge += delta;
    } else if (follow) {
        nearEdge += delta;
        farEdge += delta;
    } else if (center) {
        // Centring ignores delta and lines up the midpoints, so the client edges must be the new
        // ones: 30..70 in 0..200 moves by 100 - 50 to 80..120.
        LONG offset = (clientNear + clientFar) / 2 - (nearEdge + farEdge) / 2;
        nearEdge += offset;
        farEdge += offset;
    }
}

} // namespace

RECT PlaceAnchored(const RECT& current, const RECT& area, UINT anchor, const AnchorMargins& margins)
{
    RECT placed = current;
    PlaceSpan(placed.left, placed.right, area.left, area.right, anchor & kAnchorStretchWidth,
              anchor & kAnchorFollowRight, anchor & kAnchorCenterH, margins.left, margins.right);
    PlaceSpan(placed.top, placed.bottom, area.top, area.bottom, anchor & kAnchorStretchHeight,
              anchor & kAnchorFollowBottom, anchor & kAnchorCenterV, margins.top, margins.bottom);
    return placed;
}

RECT ShiftAnchored(const RECT& current, const RECT& client, UINT anchor, int dx, int dy)
{
    RECT placed = current;
    ShiftSpan(placed.left, placed.right, client.left, client.right, anchor & kAnchorStretchWidth,
              anchor & kAnchorFollowRight, anchor & kAnchorCenterH, dx);
    ShiftSpan(placed.top, placed.bottom, client.top, client.bottom, anchor & kAnchorStretchHeight,
              anchor & kAnchorFollowBottom, anchor & kAnchorCenterV, dy);
    return placed;
}

RECT GetLayoutWindowRect(CWnd* child, HWND container)
{
    RECT rect {};
    if (auto* view = dynamic_cast<CScrollWnd*>(child))
        view->GetOuterWindowRect(&rect);
    else
        ::GetWindowRect(child->m_hWnd, &rect);
    ::MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT PrepareLayoutRect(CWnd* child, const RECT& rect)
{
    RECT placed = rect;
    if (auto* view = dynamic_cast<CScrollWnd*>(child)) {
        // The container places view and bars together; the view keeps only its part.
        view->SetAutoLayout(FALSE);
        // Shrinks placed to the view's part. SetLayoutRect ignores the call while automatic layout
        // is on, so that is switched off first.
        view->SetLayoutRect(&placed);
    }
    return placed;
}
