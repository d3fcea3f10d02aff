// Placement of anchored child windows, shared by the layout containers (the
// splitter, the layout panel and the resizable dialog). Per direction the
// first flag in the order stretch, follow the far edge, centre wins; with none
// the child keeps its place in that direction.
#pragma once

#include "wintypes.h"

class CWnd;

enum : UINT {
    kAnchorStretchWidth = 0x10,
    kAnchorFollowRight = 0x01,
    kAnchorCenterH = 0x04,
    kAnchorStretchHeight = 0x20,
    kAnchorFollowBottom = 0x02,
    kAnchorCenterV = 0x08,
};

// The space kept between a child and the edges of its area.
struct AnchorMargins {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };
};

// Where `current` goes in `area`: stretched between the margins, kept at the
// far margin, centred (only where the area is larger), or kept at the near
// margin with its size.
RECT PlaceAnchored(const RECT& current, const RECT& area, UINT anchor, const AnchorMargins& margins);

// `current` after its container grew by dx and dy: the far edge follows,
// the whole moves, or it is centred in `client`.
RECT ShiftAnchored(const RECT& current, const RECT& client, UINT anchor, int dx, int dy);

// The rectangle a container lays out for `child`, in `container`'s client
// coordinates: a scrolling view counts with its scroll bars.
RECT GetLayoutWindowRect(CWnd* child, HWND container);

// Hands `rect` (in the child's parent's coordinates) to a scrolling view so
// that its bars fit beside it, and answers where the child window itself goes.
RECT PrepareLayoutRect(CWnd* child, const RECT& rect);
