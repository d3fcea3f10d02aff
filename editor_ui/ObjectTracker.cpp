/*
 * Turns a drag on the selection's frame into a move, rotation or resize of the selected glyphs.
 * UpdateFromSelection derives the frame from the selection, OnPress hit-tests it and starts one
 * TrackOp, and each drag step recomputes that op's result from the untouched frame. The glyphs
 * change only on release, when Commit passes the difference between frame and result to
 * EditController; cancelling simply drops the op. Geometry is in page units and tenths of a
 * degree, and is converted to pixels for drawing, invalidation and finding the page under the
 * pointer.
 */
#include "editor_ui/ObjectTracker.h"

#include "editor_ui/EditController.h"
#include "editor_ui/PageLayout.h"

#include "editor/GlyphComposite.h"
#include "editor/GlyphList.h"
#include "editor/SelectedGlyph.h"

#include "env/Rotation.h"
#include "uikit/DragAutoScroller.h"
#include "uikit/GdiObjectSelector.h"

#include "afxwin.h"
#include "gdi.h"
#include "kernel_system.h"
#include "user.h"

#include <algorithm>
#include <cmath>
#include <climits>

namespace lum::editor {

namespace {

constexpr int32_t kTrackerCalendarKind = GlyphTag("gCAL");
// The smallest width or height a resize can produce, in page units.
constexpr int32_t kMinimumSide = 80;
// This is 1800 / pi, which turns the radians of atan2 into the tenths of a degree used for frame
// angles.
constexpr double kTenthsPerRadian = 572.9577951471996;

// Rounds half a unit up whichever way round the points are given: 0 and 5 give 3, and so do 5 and
// 0. An edge's midpoint therefore doesn't depend on the order of its corners.
POINT Mid(POINT a, POINT b) { return POINT { a.x + ((b.x - a.x + 1) >> 1), a.y + ((b.y - a.y + 1) >> 1) }; }

POINT Centre(const RotatedRect& rect)
{
    return POINT { (rect.bounds.left + rect.bounds.right) / 2, (rect.bounds.top + rect.bounds.bottom) / 2 };
}

int32_t Width(const RotatedRect& rect) { return rect.bounds.right - rect.bounds.left; }
int32_t Height(const RotatedRect& rect) { return rect.bounds.bottom - rect.bounds.top; }

// Gives the corners in the order HandlePoint expects: top left, top right, bottom right, bottom
// left. The frame's angle is ignored, so points compared with them must first be turned back by
// that angle.
void UnrotatedCorners(const RECT& r, POINT corners[4])
{
    corners[0] = POINT { r.left, r.top };
    corners[1] = POINT { r.right, r.top };
    corners[2] = POINT { r.right, r.bottom };
    corners[3] = POINT { r.left, r.bottom };
}

// Bounds alone aren't enough here, because they describe the unrotated rectangle and stay the same
// when only the angle changes.
bool SameRect(const RotatedRect& a, const RotatedRect& b)
{
    return ::EqualRect(&a.bounds, &b.bounds) && a.angle == b.angle;
}

// Shifts the frame by the pointer's travel since the press. It starts from the frame at rest each
// time, so rounding doesn't add up over a long drag.
class MoveTrackOp : public TrackOp {
public:
    using TrackOp::TrackOp;
    void Track(POINT from, POINT to) override
    {
        int32_t dx = to.x - from.x;
        int32_t dy = to.y - from.y;
        const POINT centre = Centre(m_frame->rect);
        if (m_frame->IsConstrained()) {
            // When constrained, only one direction survives. The quadrants are turned by 45
            // degrees, so the choice depends on where the pointer lies from the frame's centre,
            // not on how far it has travelled.
            const int quadrant = GetRotatedQuadrant(centre, to, -450);
            if (quadrant == 1 || quadrant == 4)
                dy = 0;
            else
                dx = 0;
        }
        m_result = m_frame->rect;
        m_result.SetCenter(centre.x + dx, centre.y + dy);
    }
};

// Turns the frame about its centre by the angle the pointer has swept since the press. The y
// differences are reversed because page y grows downwards, so a counterclockwise sweep counts as
// positive.
class RotateTrackOp : public TrackOp {
public:
    using TrackOp::TrackOp;
    void Track(POINT from, POINT to) override
    {
        const POINT c = Centre(m_frame->rect);
        const double delta = (std::atan2(static_cast<double>(c.y - to.y), static_cast<double>(to.x - c.x))
                                 - std::atan2(static_cast<double>(c.y - from.y), static_cast<double>(from.x - c.x)))
            * kTenthsPerRadian;
        // The sweep lies between -3600 and 3600, so adding 3600 before the remainder keeps the sum
        // from going negative when the frame's angle is 0 or more. The test below covers a frame
        // whose own angle is negative.
        int32_t angle = (static_cast<int32_t>(std::lround(delta)) + m_frame->rect.angle + 3600) % 3600;
        if (angle < 0)
            angle += 3600;
        // Constrained rotation goes to the nearest 45 degree step: 700 becomes (700 + 225) / 450 =
        // 2 steps, which is 900.
        if (m_frame->IsConstrained())
            angle = ((angle + 225) / 450) * 450;
        m_result = m_frame->rect;
        m_result.SetAngle(angle);
    }
};

// Scales the frame with the handle opposite the dragged one as its fixed point. The scale is
// worked out in the frame's unrotated coordinates, and the rotated result is then shifted until
// the fixed point is back in place.
class ResizeTrackOp : public TrackOp {
public:
    using TrackOp::TrackOp;
    void Track(POINT from, POINT to) override
    {
        const RotatedRect& frame = m_frame->rect;
        const POINT c = Centre(frame);
        const int32_t angle = frame.angle;
        const int32_t w = std::max(1, Width(frame));
        const int32_t h = std::max(1, Height(frame));
        const int32_t edges = TrackFrame::EdgeBits(m_code);
        // Both pointer positions are turned back by the frame's angle, so a drag along a tilted
        // side becomes a plain x or y difference.
        RotatePoint(&from, c.x, c.y, -angle);
        RotatePoint(&to, c.x, c.y, -angle);
        POINT corners[4];
        UnrotatedCorners(frame.bounds, corners);
        const POINT v = TrackFrame::HandlePoint(corners, m_code);
        const POINT u = TrackFrame::HandlePoint(corners, TrackFrame::OppositeHandle(m_code));
        const double m = std::max(1, std::abs(u.x - v.x));
        const double o = std::max(1, std::abs(u.y - v.y));
        // The factor is the new distance between the two handles over the old one. Dragging the
        // right handle of a 1000 wide frame by 250 gives (1000 + 250) / 1000 = 1.25. A pointer
        // pulled past the fixed side stops at 0 instead of mirroring the frame.
        double sx = std::max(0.0, (m + ((edges & kHandleLeft) ? from.x - to.x : to.x - from.x)) / m);
        double sy = std::max(0.0, (o + ((edges & kHandleTop) ? from.y - to.y : to.y - from.y)) / o);
        const bool horizontalEdge = m_code == kHandleTop || m_code == kHandleBottom;
        const bool verticalEdge = m_code == kHandleLeft || m_code == kHandleRight;
        // A side handle has no travel of its own along its edge. The factor computed above for
        // that direction means nothing and is replaced by 1.
        if (verticalEdge)
            sy = 1;
        if (horizontalEdge)
            sx = 1;
        // Keeping the aspect, a side handle passes its factor to the other direction, while a
        // corner uses the larger of its two factors.
        if (m_frame->IsConstrained()) {
            if (horizontalEdge)
                sx = sy;
            else if (verticalEdge)
                sy = sx;
            else
                sx = sy = std::max(sx, sy);
        }
        const int32_t newWidth = std::max<int32_t>(kMinimumSide, static_cast<int32_t>(std::lround(w * sx)));
        const int32_t newHeight = std::max<int32_t>(kMinimumSide, static_cast<int32_t>(std::lround(h * sy)));
        // The result is first built about the old centre, which moves the fixed handle as well. In
        // the 1250 wide example at angle 0 the left edge goes 125 to the left, so the centre is
        // then moved 125 to the right.
        RotatedRect result(c.x, c.y, newWidth, newHeight, angle);
        const int32_t opposite = TrackFrame::OppositeHandle(m_code);
        const POINT oldPoint = TrackFrame::HandlePoint(frame.corners, opposite);
        const POINT newPoint = TrackFrame::HandlePoint(result.corners, opposite);
        result.SetCenter(c.x + oldPoint.x - newPoint.x, c.y + oldPoint.y - newPoint.y);
        m_result = result;
    }
};

// The eight points whose distance to the page decides how far a glyph is off it.
void OutlinePoints(const POINT c[4], POINT points[8])
{
    points[0] = c[0];
    points[1] = Mid(c[0], c[1]);
    points[2] = c[1];
    points[3] = Mid(c[1], c[2]);
    points[4] = c[2];
    points[5] = Mid(c[2], c[3]);
    points[6] = c[3];
    points[7] = Mid(c[3], c[0]);
}

// The furthest offsets off the page over a group of glyphs. All start at 0, so the minima stay at
// or below 0, the maxima at or above it, and 0 means nothing lies off that side.
struct Extremes {
    int32_t minX { 0 };
    int32_t maxX { 0 };
    int32_t minY { 0 };
    int32_t maxY { 0 };
};

} // namespace

// Gives the offset from the page to the nearest outline point: negative to the left or above,
// positive to the right or below. On a page 1000 wide, a nearest point at x 1200 gives 200. A
// point on the page or its edge gives 0, 0.
POINT OutsideOffset(const RotatedRect& frame, int32_t pageWidth, int32_t pageHeight)
{
    POINT points[8];
    OutlinePoints(frame.corners, points);
    POINT offset {};
    long long best = LLONG_MAX;
    for (const POINT& p : points) {
        const int32_t px = p.x < 0 ? p.x : p.x > pageWidth ? p.x - pageWidth : 0;
        const int32_t py = p.y < 0 ? p.y : p.y > pageHeight ? p.y - pageHeight : 0;
        const long long length = static_cast<long long>(px) * px + static_cast<long long>(py) * py;
        if (length < best) {
            best = length;
            offset = POINT { px, py };
        }
    }
    return offset;
}

// A flag is set only when the whole bounding box of the corners lies beyond that side. A frame
// that overlaps the page, or just touches its edge, gets none.
int32_t OutsideFlags(const RotatedRect& frame, int32_t pageWidth, int32_t pageHeight)
{
    RECT box { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
    for (const POINT& corner : frame.corners) {
        box.left = std::min(box.left, corner.x);
        box.top = std::min(box.top, corner.y);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::max(box.bottom, corner.y);
    }
    int32_t flags = 0;
    if (box.bottom < 0)
        flags |= kHandleTop;
    if (box.top > pageHeight)
        flags |= kHandleBottom;
    if (box.right < 0)
        flags |= kHandleLeft;
    if (box.left > pageWidth)
        flags |= kHandleRight;
    return flags;
}

namespace {

// Measures every non-null glyph as if it had already moved by dx, dy, without changing it. Glyphs
// that still touch the page count as 0, so hanging over an edge is allowed.
Extremes OutsideOffsets(const GlyphList& siblings, int32_t dx, int32_t dy, int32_t pageWidth, int32_t pageHeight)
{
    // The margin is 5 percent of the page. It is added to the offset so that a corrected glyph
    // comes back visibly onto the page instead of only touching its edge.
    const int32_t mx = static_cast<int32_t>(pageWidth * 0.05);
    const int32_t my = static_cast<int32_t>(pageHeight * 0.05);
    const RECT page { 0, 0, pageWidth, pageHeight };
    Extremes result;
    for (Glyph* glyph : siblings) {
        if (!glyph)
            continue;
        RotatedRect moved(glyph->GetInt(tag::PX) + dx, glyph->GetInt(tag::PY) + dy, glyph->GetInt(tag::PW),
                          glyph->GetInt(tag::PH), glyph->GetInt(tag::PA));
        int32_t ox = 0;
        int32_t oy = 0;
        if (!moved.IntersectsRect(page)) {
            const POINT offset = OutsideOffset(moved, pageWidth, pageHeight);
            ox = offset.x;
            oy = offset.y;
            ox += ox > 0 ? mx : ox < 0 ? -mx : 0;
            oy += oy > 0 ? my : oy < 0 ? -my : 0;
        }
        result.minX = std::min(result.minX, ox);
        result.maxX = std::max(result.maxX, ox);
        result.minY = std::min(result.minY, oy);
        result.maxY = std::max(result.maxY, oy);
    }
    return result;
}

// The first correction of one direction; answers whether it was marked.
bool FirstCorrection(int32_t* d, int32_t minimum, int32_t maximum)
{
    // Glyphs off one side only pull the movement back by the furthest offset. If some are off each
    // side, no single shift suits them all and the movement in this direction is dropped. A true
    // result means the shift went towards larger coordinates.
    if (minimum == 0 && maximum != 0)
        *d -= maximum;
    else if (minimum != 0 && maximum != 0)
        *d = 0;
    else if (minimum != 0 && maximum == 0) {
        *d -= minimum;
        return true;
    }
    return false;
}

// Handles glyphs that the first correction pushed off the other side. A marked direction can only
// be pulled back from the maximum side and an unmarked one only from the minimum side; glyphs off
// both sides drop the movement again.
void SecondCorrection(int32_t* d, int32_t minimum, int32_t maximum, bool marked)
{
    if (minimum != 0) {
        if (maximum != 0)
            *d = 0;
        else if (!marked)
            *d -= minimum;
    } else if (maximum != 0 && marked) {
        *d -= maximum;
    }
}

// One frame in view pixels: its outline, the move circle clipped to it and the
// eight handles; `fixedCorners` (INT_MIN: none) replace corners that stay put.
void DrawTrackFrame(HDC dc, SIZE handleSize, PageView* page, const RotatedRect& frame, const POINT* fixedCorners)
{
    POINT corners[4];
    std::copy(frame.corners, frame.corners + 4, corners);
    page->LogicalToView(corners, 4);
    if (fixedCorners) {
        for (int i = 0; i < 4; ++i)
            if (fixedCorners[i].x != INT_MIN) {
                corners[i] = fixedCorners[i];
                page->LogicalToView(&corners[i], 1);
            }
    }
    {
        GdiObjectSelector brush(dc, NULL_BRUSH);
        GdiObjectSelector pen(dc, BLACK_PEN);
        ::Polygon(dc, corners, 4);
        POINT unrotated[2] = { { frame.bounds.left, frame.bounds.top }, { frame.bounds.right, frame.bounds.bottom } };
        page->LogicalToView(unrotated, 2);
        const int side = std::max(std::abs(unrotated[1].x - unrotated[0].x), std::abs(unrotated[1].y - unrotated[0].y));
        // The radius is 3/8 of the longer side: 400 pixels give 150. HitTest uses the same
        // fraction to tell moving from rotating, so the two must change together or the drawn
        // circle no longer shows where a press moves.
        const int radius = side * 6 / 8 / 2;
        POINT centre = Centre(frame);
        page->LogicalToView(&centre, 1);
        // A clip region is in device pixels: the painting's memory DC moves
        // its window origin to the repainted rectangle, so the viewport origin
        // alone does not give them.
        POINT clipCorners[4];
        std::copy(corners, corners + 4, clipCorners);
        ::LPtoDP(dc, clipCorners, 4);
        HRGN clip = ::CreatePolygonRgn(clipCorners, 4, ALTERNATE);
        // The saved state brings back the caller's clipping after the circle. ExtSelectClipRgn
        // works with a copy of the region, so the region still belongs to this function and has to
        // be deleted here.
        const int saved = ::SaveDC(dc);
        ::ExtSelectClipRgn(dc, clip, RGN_AND);
        ::Ellipse(dc, centre.x - radius, centre.y - radius, centre.x + radius, centre.y + radius);
        ::RestoreDC(dc, saved);
        ::DeleteObject(clip);
    }
    GdiObjectSelector brush(dc, WHITE_BRUSH);
    GdiObjectSelector pen(dc, BLACK_PEN);
    // Corners come last and so lie on top when a small frame makes the handles overlap. HitTest
    // goes through the handles in exactly the reverse order, so the topmost one drawn is the one
    // hit.
    static constexpr int32_t kDrawOrder[] = { kHandleTop,         kHandleRight,       kHandleBottom,     kHandleLeft,
                                              kHandleTopRight,    kHandleBottomRight, kHandleBottomLeft, kHandleTopLeft };
    for (int32_t code : kDrawOrder) {
        const POINT h = TrackFrame::HandlePoint(corners, code);
        RECT box { h.x, h.y, h.x + 1, h.y + 1 };
        ::InflateRect(&box, handleSize.cx / 2, handleSize.cy / 2);
        ::Rectangle(dc, box.left, box.top, box.right, box.bottom);
    }
}

} // namespace

// ---- TrackOp, TrackFrame

TrackOp::TrackOp(int32_t code, TrackFrame* frame) : m_code(code), m_frame(frame), m_result(frame->rect) { }

// Works on rotated corners and on those from UnrotatedCorners alike, as long as they run top left,
// top right, bottom right, bottom left. Codes name sides of the unrotated frame. A code that is no
// resize handle gives the centre.
POINT TrackFrame::HandlePoint(const POINT c[4], int32_t code)
{
    switch (code) {
    case kHandleTop: return Mid(c[0], c[1]);
    case kHandleBottom: return Mid(c[2], c[3]);
    case kHandleLeft: return Mid(c[0], c[3]);
    case kHandleRight: return Mid(c[1], c[2]);
    case kHandleTopLeft: return c[0];
    case kHandleTopRight: return c[1];
    case kHandleBottomLeft: return c[3];
    case kHandleBottomRight: return c[2];
    default: return POINT { (c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2 };
    }
}

// The opposite handle is the point a resize holds still. Codes without an opposite, such as move
// and rotate, come back unchanged.
int32_t TrackFrame::OppositeHandle(int32_t code)
{
    switch (code) {
    case kHandleTop: return kHandleBottom;
    case kHandleBottom: return kHandleTop;
    case kHandleLeft: return kHandleRight;
    case kHandleRight: return kHandleLeft;
    case kHandleTopLeft: return kHandleBottomRight;
    case kHandleBottomRight: return kHandleTopLeft;
    case kHandleTopRight: return kHandleBottomLeft;
    case kHandleBottomLeft: return kHandleTopRight;
    default: return code;
    }
}

// Splits a corner into its two sides, so callers can test the horizontal and vertical directions
// separately. Codes other than corners keep just their side bits.
int32_t TrackFrame::EdgeBits(int32_t code)
{
    switch (code) {
    case kHandleTopLeft: return kHandleTop | kHandleLeft;
    case kHandleTopRight: return kHandleTop | kHandleRight;
    case kHandleBottomLeft: return kHandleBottom | kHandleLeft;
    case kHandleBottomRight: return kHandleBottom | kHandleRight;
    default: return code & (kHandleTop | kHandleBottom | kHandleLeft | kHandleRight);
    }
}

// Tells which way a handle points on the screen once the frame is rotated. The handle becomes a
// direction with x and y of -1, 0 or 1, which is turned and read back by its signs. The right
// handle at 900 goes from (1, 0) to (0, -1) and so becomes the top one.
int32_t TrackFrame::MapHandle(int32_t code, int32_t angle)
{
    if (code == kHandleMove || code == kHandleRotate || code == kHandleNone)
        return code;
    const int32_t edges = EdgeBits(code);
    const int x = (edges & kHandleRight) ? 1 : (edges & kHandleLeft) ? -1 : 0;
    const int y = (edges & kHandleBottom) ? 1 : (edges & kHandleTop) ? -1 : 0;
    // Rounds to the nearest 45 degrees; 3825 is a full turn plus half a step, so small negative
    // angles work too. An angle of 700 gives 4525 / 450 = 10 steps, 4500, and after the remainder
    // 900.
    const int32_t rounded = (((angle + 3825) / 450) * 450) % 3600;
    // Cutting to 1/1800 clears tiny residues and makes sine and cosine equal in size on the
    // diagonals, so sums that should cancel give exactly 0. Without it a residue would pass the
    // sign tests below and turn a side into a corner.
    const double s = std::trunc(TableSine(rounded) * 1800) / 1800;
    const double k = std::trunc(TableCosine(rounded) * 1800) / 1800;
    const double x2 = k * x + s * y;
    const double y2 = k * y - s * x;
    int32_t bits = 0;
    bits |= x2 < 0 ? kHandleLeft : x2 > 0 ? kHandleRight : 0;
    bits |= y2 < 0 ? kHandleTop : y2 > 0 ? kHandleBottom : 0;
    switch (bits) {
    case kHandleTop | kHandleLeft: return kHandleTopLeft;
    case kHandleTop | kHandleRight: return kHandleTopRight;
    case kHandleBottom | kHandleLeft: return kHandleBottomLeft;
    case kHandleBottom | kHandleRight: return kHandleBottomRight;
    default: return bits;
    }
}

// Handles win over the frame's inside, and corners over sides. A band of half a handle just
// outside the frame moves it; inside, the distance from the centre decides between moving and
// rotating.
int32_t TrackFrame::HitTest(POINT p, SIZE t) const
{
    if (!visible)
        return kHandleNone;
    const POINT c = Centre(rect);
    // The point is turned back instead of the frame being turned, so the plain rectangle tests
    // below work at any angle.
    RotatePoint(&p, c.x, c.y, -rect.angle);
    POINT corners[4];
    UnrotatedCorners(rect.bounds, corners);
    static constexpr int32_t kOrder[] = { kHandleTopLeft, kHandleBottomLeft, kHandleBottomRight, kHandleTopRight,
                                          kHandleLeft,    kHandleBottom,     kHandleRight,       kHandleTop };
    for (int32_t code : kOrder) {
        const POINT h = HandlePoint(corners, code);
        RECT box { h.x, h.y, h.x + 1, h.y + 1 };
        ::InflateRect(&box, t.cx / 2, t.cy / 2);
        if (::PtInRect(&box, p))
            return code;
    }
    if (!::PtInRect(&rect.bounds, p)) {
        RECT outer = rect.bounds;
        ::InflateRect(&outer, t.cx / 2, t.cy / 2);
        return ::PtInRect(&outer, p) ? kHandleMove : kHandleNone;
    }
    // In an 800 by 400 frame the reach is 300: a point 350 to the right of the centre rotates and
    // one 250 away moves. The squares are taken in 64 bits, since page coordinates could overflow
    // 32.
    const long long reach = static_cast<long long>(std::max(Width(rect), Height(rect))) * 3 / 8;
    const long long dx = p.x - c.x;
    const long long dy = p.y - c.y;
    return reach * reach < dx * dx + dy * dy ? kHandleRotate : kHandleMove;
}

// True when every bit of the running op's code is covered, either by Shift, which supplies the
// whole code, or by forcedMask. A bit in excludedMask overrides both, and without an op the answer
// is false.
bool TrackFrame::IsConstrained() const
{
    const int32_t code = op ? op->GetCode() : 0;
    return ((((shiftToggle ? code : 0) | forcedMask) & ~excludedMask & code) == code) && code != 0;
}

// The op keeps a pointer to this frame and reads its rect and masks at each step, so the frame
// must not move in memory while an op runs. kHandleNone leaves the current op as it is.
void TrackFrame::BeginOp(int32_t code)
{
    if (code == kHandleMove)
        op = std::make_unique<MoveTrackOp>(code, this);
    else if (code == kHandleRotate)
        op = std::make_unique<RotateTrackOp>(code, this);
    else if (code != kHandleNone)
        op = std::make_unique<ResizeTrackOp>(code, this);
}

void TrackFrame::EndOp() { op.reset(); }

void TrackFrame::DrawHandles(HDC dc, SIZE size, PageView& page) const
{
    DrawTrackFrame(dc, size, &page, rect, nullptr);
    if (!op)
        return;
    // An edge dragged without the aspect kept moves only that edge: the
    // opposite corners are drawn where they are.
    POINT fixed[4];
    // INT_MIN marks a corner that follows the result. Only corners given a real position below are
    // drawn from the frame at rest.
    for (POINT& p : fixed)
        p = POINT { INT_MIN, INT_MIN };
    const int32_t code = op->GetCode();
    if (!IsConstrained()) {
        const POINT* c = rect.corners;
        if (code == kHandleTop) {
            fixed[3] = c[3];
            fixed[2] = c[2];
        } else if (code == kHandleBottom) {
            fixed[0] = c[0];
            fixed[1] = c[1];
        } else if (code == kHandleLeft) {
            fixed[1] = c[1];
            fixed[2] = c[2];
        } else if (code == kHandleRight) {
            fixed[0] = c[0];
            fixed[3] = c[3];
        }
    }
    DrawTrackFrame(dc, size, &page, op->GetResult(), fixed);
}

// ---- selection frame and page correction

bool SelectionFrame(const GlyphList& list, RotatedRect* frame)
{
    if (list.IsEmpty() || !list.GetFirst())
        return false;
    // A single glyph keeps its own angle, so its handles turn with it. Several glyphs share the
    // upright box around all their rotated corners, with angle 0.
    if (list.GetCount() == 1) {
        Glyph* glyph = list.GetFirst();
        *frame = RotatedRect(glyph->GetInt(tag::PX), glyph->GetInt(tag::PY), glyph->GetInt(tag::PW),
                             glyph->GetInt(tag::PH), glyph->GetInt(tag::PA));
        return true;
    }
    bool any = false;
    RECT box { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
    for (Glyph* glyph : list) {
        if (!glyph)
            continue;
        const RotatedRect own(glyph->GetInt(tag::PX), glyph->GetInt(tag::PY), glyph->GetInt(tag::PW),
                              glyph->GetInt(tag::PH), glyph->GetInt(tag::PA));
        for (const POINT& corner : own.corners) {
            box.left = std::min(box.left, corner.x);
            box.top = std::min(box.top, corner.y);
            box.right = std::max(box.right, corner.x);
            box.bottom = std::max(box.bottom, corner.y);
        }
        any = true;
    }
    if (!any)
        return false;
    *frame = RotatedRect((box.left + box.right) / 2, (box.top + box.bottom) / 2, box.right - box.left,
                         box.bottom - box.top, 0);
    return true;
}

// Changes dx and dy so that glyphs leaving the page are pulled back. On a page 1000 wide, a dx of
// 900 that takes a glyph's left edge to 1200 is reduced by 200 + 50 to 650, leaving the edge at
// 950.
void KeepOnPage(const GlyphList& selection, int32_t* dx, int32_t* dy, int32_t pageWidth, int32_t pageHeight)
{
    GlyphList siblings = selection;
    KeepSiblingsInList(siblings);
    const Extremes first = OutsideOffsets(siblings, *dx, *dy, pageWidth, pageHeight);
    const bool markedX = FirstCorrection(dx, first.minX, first.maxX);
    const bool markedY = FirstCorrection(dy, first.minY, first.maxY);
    // Measured again with the corrected movement, because pulling one glyph back can carry another
    // off the opposite side.
    const Extremes second = OutsideOffsets(siblings, *dx, *dy, pageWidth, pageHeight);
    SecondCorrection(dx, second.minX, second.maxX, markedX);
    SecondCorrection(dy, second.minY, second.maxY, markedY);
}

// ---- ObjectTracker

ObjectTracker::ObjectTracker() : m_autoScroller(std::make_unique<TimedDragAutoScroller>()) { }

ObjectTracker::~ObjectTracker() = default;

const RotatedRect& ObjectTracker::GetResultFrame() const
{
    return m_frame.op ? m_frame.op->GetResult() : m_frame.rect;
}

// Converts the handle size from pixels to page units, so the area that reacts matches the drawn
// handle at any zoom. With 20000 units shown over 500 pixels, 10 pixels become 400 units. The
// early return also keeps a zero view size out of the division.
SIZE ObjectTracker::HandleTolerance() const
{
    PageView* page = GetPageView();
    if (!page || page->GetViewWidth() <= 0 || page->GetViewHeight() <= 0)
        return SIZE { TrackFrame::kHandleSize, TrackFrame::kHandleSize };
    return SIZE { ::MulDiv(TrackFrame::kHandleSize, page->GetLogicalWidth(), page->GetViewWidth()),
                  ::MulDiv(TrackFrame::kHandleSize, page->GetLogicalHeight(), page->GetViewHeight()) };
}

void ObjectTracker::InvalidateFrame(const RotatedRect& frame)
{
    PageView* page = GetPageView();
    HWND window = GetWindowHandle();
    if (!page || !window)
        return;
    RECT box { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
    for (POINT corner : frame.corners) {
        page->PageToWindow(&corner, 1);
        box.left = std::min(box.left, corner.x);
        box.top = std::min(box.top, corner.y);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::max(box.bottom, corner.y);
    }
    // Handles are centred on the outline and stick out by half their size, hence the margin,
    // rounded up. The extra unit below is needed because a RECT leaves out its right and bottom
    // edges.
    const int margin = (TrackFrame::kHandleSize + 1) / 2;
    ::InflateRect(&box, margin, margin);
    box.right += 1;
    box.bottom += 1;
    ::InvalidateRect(window, &box, TRUE);
}

void ObjectTracker::UpdateFromSelection()
{
    m_frame.forcedMask = 0;
    m_frame.excludedMask = 0;
    SelectedGlyph& selection = SelectedGlyph::Instance();
    const GlyphList& list = selection.GetList();
    RotatedRect frame;
    if (SelectionFrame(list, &frame)) {
        // The old frame is invalidated before rect is overwritten; afterwards its position is lost
        // and its handles would stay on the screen.
        if (m_frame.visible)
            InvalidateFrame(m_frame.rect);
        m_frame.rect = frame;
        m_frame.visible = true;
        InvalidateFrame(m_frame.rect);
        GlyphList siblings = list;
        KeepSiblingsInList(siblings);
        // Containers are resized with their aspect kept, except when a calendar or a photo object
        // is the only sibling left.
        const bool loneCalendarOrPhoto = siblings.GetCount() == 1 && siblings.GetFirst()
            && (siblings.GetFirst()->GetType() == kTrackerCalendarKind || siblings.GetFirst()->GetBool(tag::PhotoObject));
        if (!loneCalendarOrPhoto)
            for (Glyph* glyph : list)
                if (glyph && glyph->IsContainer())
                    m_frame.forcedMask = kHandleAllResize;
        int32_t state = 0;
        list.GetCommonInt(tag::PA, &state);
        if (state == 2)
            m_frame.forcedMask = kHandleAllResize;
    } else {
        if (m_frame.visible)
            InvalidateFrame(m_frame.rect);
        m_frame.visible = false;
        m_frame.rect = RotatedRect();
    }
    RotatedRect locked;
    if (!SelectionFrame(selection.GetCantSelectList(), &locked))
        locked = RotatedRect();
    // The locked glyphs' frame is repainted at its old and new place, and only when it has
    // changed, so an ordinary selection update causes no extra painting.
    if (!SameRect(locked, m_lockedFrame)) {
        InvalidateFrame(m_lockedFrame);
        InvalidateFrame(locked);
        m_lockedFrame = locked;
    }
}

int32_t ObjectTracker::HitHandle(POINT pagePoint) const
{
    // While the keyboard drives the drag, any point counts as a move, wherever it lies relative to
    // the frame.
    if (m_keyDrag)
        return kHandleMove;
    return m_frame.HitTest(pagePoint, HandleTolerance());
}

int32_t ObjectTracker::CursorCode(POINT pagePoint) const
{
    if (m_keyDrag)
        return kHandleMove;
    // Unlike HitHandle, this gives the handle's direction on the screen, so the cursor's arrows
    // follow a rotated frame.
    return TrackFrame::MapHandle(m_frame.HitTest(pagePoint, HandleTolerance()), m_frame.rect.angle);
}

// Answers true when the press hit nothing and no op began, and false once a drag is under way.
bool ObjectTracker::OnPress(UINT flags, POINT point)
{
    const int32_t code = m_keyDrag ? kHandleMove : m_frame.HitTest(point, HandleTolerance());
    if (code == kHandleNone)
        return true;
    m_frame.BeginOp(code);
    if (m_window)
        m_autoScroller->Start(m_window);
    return false;
}

POINT ObjectTracker::GetTrackStart() const
{
    PageView* page = GetPageView();
    const int32_t code = m_frame.op ? m_frame.op->GetCode() : 0;
    // With snapping on, a resize is measured from the handle itself instead of from the press. If
    // the handle is at 1000, the press at 1010 and the pointer snaps to 1500, the edge lands on
    // 1500 and not on 1490. The comparison relies on the numeric order of the handle codes.
    if (page && page->snap && code >= kHandleTop)
        return TrackFrame::HandlePoint(m_frame.rect.corners, code);
    return GetStartPoint();
}

POINT ObjectTracker::GetTrackPoint() const
{
    PageView* page = GetPageView();
    POINT current = GetCurrentPoint();
    if (!page || !page->snap || !m_frame.op)
        return current;
    if (m_frame.op->GetCode() != kHandleMove)
        return page->SnapPoint(current);
    // A move snaps the frame's bounding box, not the pointer, and adds the correction to the
    // pointer. If the box's left would come to 1030 and snaps to 1000, 30 is taken off current.x.
    const POINT start = GetTrackStart();
    RECT box { INT_MAX, INT_MAX, INT_MIN, INT_MIN };
    for (const POINT& corner : m_frame.rect.corners) {
        box.left = std::min(box.left, corner.x);
        box.top = std::min(box.top, corner.y);
        box.right = std::max(box.right, corner.x);
        box.bottom = std::max(box.bottom, corner.y);
    }
    ::OffsetRect(&box, current.x - start.x, current.y - start.y);
    const RECT snapped = page->SnapRect(box);
    current.x += snapped.left - box.left;
    current.y += snapped.top - box.top;
    return current;
}

// Invalidates the result before and after the step, so both the old and the new outline are
// repainted. Shift has to be stored before Track runs, because the ops ask IsConstrained while
// they compute.
void ObjectTracker::TrackTo(UINT flags, POINT point, bool commit)
{
    if (!m_frame.op)
        return;
    InvalidateFrame(m_frame.op->GetResult());
    m_frame.shiftToggle = (flags & MK_SHIFT) != 0;
    m_frame.op->Track(GetTrackStart(), point);
    if (commit)
        Commit();
    // The op is tested again because Commit has called into the controller in between.
    if (m_frame.op)
        InvalidateFrame(m_frame.op->GetResult());
}

bool ObjectTracker::OnDrag(UINT flags, POINT point)
{
    if (!m_frame.op)
        return false;
    if (PageView* page = GetPageView()) {
        POINT client = point;
        page->PageToWindow(&client, 1);
        m_autoScroller->OnDragPoint(CPoint(client.x, client.y));
    }
    // The point passed in serves only the auto-scroller; tracking uses GetTrackPoint, which starts
    // from the tool's current point and applies snapping.
    TrackTo(flags, GetTrackPoint(), false);
    return true;
}

bool ObjectTracker::OnRelease(UINT flags, POINT point)
{
    if (m_frame.op) {
        // Commit needs the live op, so it runs before EndOp. The frame is read from the selection
        // last, when the glyphs have their new places.
        TrackTo(flags, GetTrackPoint(), true);
        m_autoScroller->Stop();
        m_frame.EndOp();
        UpdateFromSelection();
    }
    return true;
}

// Nothing has to be undone, since a drag changes only the op's result and not the glyphs. The
// result's area is invalidated while the op still exists to supply it.
void ObjectTracker::CancelOperation()
{
    if (!m_frame.op)
        return;
    InvalidateFrame(m_frame.op->GetResult());
    m_autoScroller->Stop();
    m_frame.EndOp();
    UpdateFromSelection();
}

bool ObjectTracker::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Pressing Shift in mid-drag recomputes at once with the same pointer position, so the
    // constraint shows without a mouse move. OnKeyUp does the reverse with no flags set.
    if (key == VK_SHIFT && m_frame.op && IsPressed())
        TrackTo(MK_SHIFT, GetTrackPoint(), false);
    else if (key == VK_ESCAPE)
        CancelOperation();
    return true;
}

bool ObjectTracker::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_SHIFT && m_frame.op && IsPressed())
        TrackTo(0, GetTrackPoint(), false);
    return true;
}

// Passes the finished op to the controller as one change: an offset, an angle difference or a pair
// of bounds. It leaves the op in place, and the caller ends it.
void ObjectTracker::Commit()
{
    if (!m_frame.op)
        return;
    const RotatedRect before = m_frame.rect;
    const RotatedRect after = m_frame.op->GetResult();
    EditController& controller = EditController::Instance();
    const GlyphList& selection = SelectedGlyph::Instance().GetList();
    PageView* page = GetPageView();
    switch (m_frame.op->GetCode()) {
    case kHandleMove: {
        const int32_t pageWidth = page ? page->GetLogicalWidth() : 0;
        const int32_t pageHeight = page ? page->GetLogicalHeight() : 0;
        // Another page is considered only when the result lies wholly beyond the left or right
        // side. The page under the pointer is then the target; if there is none, or it is the
        // current page, the ordinary move below applies.
        const bool outside = page && (OutsideFlags(after, pageWidth, pageHeight) & (kHandleLeft | kHandleRight));
        if (outside && m_layout) {
            POINT track = GetTrackPoint();
            page->PageToWindow(&track, 1);
            const int32_t target = m_layout->PageAtWindowPoint(track.x, track.y);
            PageView* other = m_layout->GetPage(target);
            if (other && target != m_layout->GetCurrentIndex()) {
                // The dropped centre goes through window coordinates into the other page's own.
                // The offset is then the new position there minus the old one here: a centre at
                // 4000 dropped at 500 on the other page gives a dx of -3500.
                POINT centre = Centre(after);
                page->PageToWindow(&centre, 1);
                other->WindowToPage(&centre, 1);
                const POINT old = Centre(before);
                int32_t dx = centre.x - old.x;
                int32_t dy = centre.y - old.y;
                KeepOnPage(selection, &dx, &dy, other->GetLogicalWidth(), other->GetLogicalHeight());
                controller.MoveBetweenPages(GetLayerOf(target), dx, dy, target);
                break;
            }
        }
        int32_t dx = Centre(after).x - Centre(before).x;
        int32_t dy = Centre(after).y - Centre(before).y;
        if (page)
            KeepOnPage(selection, &dx, &dy, pageWidth, pageHeight);
        if (dx != 0 || dy != 0)
            controller.Move(dx, dy);
        break;
    }
    case kHandleRotate:
        // Only the difference is passed on, because the selection may hold glyphs with angles of
        // their own. An unchanged angle makes no call at all.
        if (after.angle != before.angle) {
            const POINT centre = Centre(after);
            controller.Rotate(centre.x, centre.y, after.angle - before.angle);
        }
        break;
    default:
        // A resized text fitted to its box has another font size: the
        // palettes that show the selection read it again.
        if (!::EqualRect(&before.bounds, &after.bounds) && controller.Scale(before.bounds, after.bounds, before.angle))
            SelectedGlyph::Instance().Notify();
        break;
    }
}

void ObjectTracker::Draw(HDC dc)
{
    PageView* page = GetPageView();
    if (!m_frame.visible || !page)
        return;
    // The caller's viewport origin is kept and put back at the end, since PrepareDC sets up the
    // same DC for the page.
    POINT origin {};
    ::GetViewportOrgEx(dc, &origin);
    page->PrepareDC(dc);
    const GlyphList& list = SelectedGlyph::Instance().GetList();
    Glyph* parent = list.GetCommonParent();
    page->SetOutlineDC(dc);
    // Only glyphs directly under the common parent are outlined. The page holds the outline DC
    // just for this loop and is given null afterwards, so it doesn't keep a DC that belongs to the
    // caller.
    for (Glyph* glyph : list)
        if (glyph && glyph->GetParent() == parent)
            glyph->DrawOutline(page);
    page->SetOutlineDC(nullptr);
    m_frame.DrawHandles(dc, SIZE { TrackFrame::kHandleSize, TrackFrame::kHandleSize }, *page);
    ::SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
}

} // namespace lum::editor
