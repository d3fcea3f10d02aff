/*
 * Implements a scroll bar that draws itself and computes its own geometry, with mouse handling
 * delegated to a replaceable state object. A press picks the part under the pointer by HitTest and
 * installs the state for it; moves, timer ticks and the release go to that state until
 * EndMouseState puts the idle one back. PostScrollCode reports to the parent without changing
 * m_position, which is set through SetScrollPos or SetScrollInfo. Rectangles are worked out afresh
 * on each request from the client area, range, page and position, so painting and hit testing
 * agree.
 */
#include "uikit/UIScrollBar.h"

#include "uikit/ScrollBarMouseState.h"
#include "uikit/UIFramePainter.h"
#include "uikit/UIMemDC.h"

#include <algorithm>
#include <climits>

namespace {

// Smallest length of a proportional thumb, so that it can still be grabbed.
constexpr int kBarMinThumbLength = 11;
// How far the pointer may leave the track before a dragged thumb snaps back.
constexpr int kDragSlack = 40;
// Thumb positions from here on do not fit the message's 16-bit word.
constexpr int kPackedFrom = 0x8000;
// The largest value the packed form can carry: 28 bits, 13 in the low word and 15 in the high
// word.
constexpr int kPackedCap = 0x0FFFFFFF;

// The top three bits of the low word mark a packed message: 2 for tracking and 3 for the final
// position. The plain SB_ codes leave them 0.
constexpr UINT kTrackPacked = 0x4000;
constexpr UINT kPositionPacked = 0x6000;

} // namespace

WPARAM EncodeScrollWParam(UINT code, int value)
{
    if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION)
        return MAKEWPARAM(code, 0);
    if (value < kPackedFrom)
        return MAKEWPARAM(code, static_cast<WORD>(value));
    value = std::min(value, kPackedCap);
    // 100000 is 3 * 32768 + 1696, so while tracking the low word becomes 0x4003 and the high word
    // 1696. DecodeScrollWParam joins them again as (3 << 15) | 1696.
    const UINT low = (code == SB_THUMBTRACK ? kTrackPacked : kPositionPacked) | ((value >> 15) & 0x1FFF);
    return MAKEWPARAM(low, value & 0x7FFF);
}

void DecodeScrollWParam(WPARAM wParam, UINT* code, int* position)
{
    const WORD low = LOWORD(wParam);
    const WORD high = HIWORD(wParam);
    // The shift is signed, so a low word with its top bit set gives a negative kind and is read as
    // a plain code.
    const int kind = static_cast<SHORT>(low) >> 13;
    if (kind == 2 || kind == 3) {
        *code = kind == 2 ? SB_THUMBTRACK : SB_THUMBPOSITION;
        *position = ((low & 0x1FFF) << 15) | high;
    } else {
        *code = low;
        *position = high;
    }
}

BEGIN_MESSAGE_MAP(UIScrollBar, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_TIMER()
    ON_WM_CANCELMODE()
END_MESSAGE_MAP()

UIScrollBar::UIScrollBar()
    : m_painter(std::make_unique<UIFramePainter>(0))
    , m_mouseState(ScrollBarMouseState::ForPart(*this, PartNone))
{
}

UIScrollBar::~UIScrollBar()
{
    // The window goes first: its last messages may still reach the state.
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
}

BOOL UIScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, SIZE arrowSize, SIZE thumbSize)
{
    m_orientation = (style & UISBS_VERT) ? 1 : 0;
    m_thumbMode = (style & UISBS_FIXEDTHUMB) ? ThumbFixed : ThumbProportional;
    m_arrowWidth = arrowSize.cx;
    m_arrowHeight = arrowSize.cy;
    m_thumbWidth = thumbSize.cx;
    m_thumbHeight = thumbSize.cy;
    const DWORD windowStyle = (style & ~static_cast<DWORD>(0x7)) | WS_CHILD;
    // "ScrollBar" is the window's title, not its class. The null class name selects the library's
    // default window class, so the behaviour of a scroll bar comes from this class alone.
    return CWnd::Create(nullptr, "ScrollBar", windowStyle, rect, parent, id);
}

int UIScrollBar::SetScrollPos(int position, BOOL redraw)
{
    const int previous = m_position;
    m_position = std::max(m_minimum, std::min(position, m_maximum));
    if (redraw && m_hWnd)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return previous;
}

void UIScrollBar::GetScrollRange(LPINT minimum, LPINT maximum) const
{
    if (minimum)
        *minimum = m_minimum;
    if (maximum)
        *maximum = m_maximum;
}

void UIScrollBar::SetScrollRange(int minimum, int maximum, BOOL redraw)
{
    m_minimum = minimum;
    // A maximum below the minimum is raised to it; the range is then 0 and GetThumbRect gives no
    // thumb.
    m_maximum = std::max(minimum, maximum);
    if (redraw && m_hWnd)
        Invalidate(TRUE);
}

void UIScrollBar::ShowScrollBar(BOOL show)
{
    if (m_hWnd)
        ShowWindow(show ? SW_SHOW : SW_HIDE);
}

BOOL UIScrollBar::EnableScrollBar(UINT arrows)
{
    switch (arrows) {
    case ESB_ENABLE_BOTH:
        m_upArrowEnabled = TRUE;
        m_downArrowEnabled = TRUE;
        break;
    case ESB_DISABLE_LTUP:
        // Disabling one arrow leaves the state of the other as it was; only the two "both" values
        // set the pair.
        m_upArrowEnabled = FALSE;
        break;
    case ESB_DISABLE_RTDN:
        m_downArrowEnabled = FALSE;
        break;
    case ESB_DISABLE_BOTH:
        m_upArrowEnabled = FALSE;
        m_downArrowEnabled = FALSE;
        break;
    default:
        break;
    }
    return TRUE;
}

BOOL UIScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw)
{
    if (!info)
        return FALSE;
    // Page, range and position are taken in this order because the range is computed with the new
    // page and the position is limited to the new range.
    if (info->fMask & SIF_PAGE)
        m_page = static_cast<int>(std::min<UINT>(info->nPage, INT_MAX));
    if (info->fMask & SIF_RANGE) {
        m_minimum = info->nMin;
        // m_maximum is the highest position the thumb can reach, not nMax: 0..99 with a page of 10
        // gives 90. A page larger than the whole range ends at the minimum.
        const long long highest = static_cast<long long>(info->nMax) - m_page + 1;
        m_maximum = static_cast<int>(std::clamp<long long>(highest, m_minimum, INT_MAX));
    }
    if (info->fMask & SIF_POS)
        m_position = std::max(m_minimum, std::min(info->nPos, m_maximum));
    if (info->fMask & SIF_TRACKPOS)
        m_trackPosition = info->nTrackPos;
    if (redraw && m_hWnd)
        Invalidate(TRUE);
    return TRUE;
}

BOOL UIScrollBar::GetScrollInfo(LPSCROLLINFO info)
{
    if (!info)
        return FALSE;
    if (info->fMask & SIF_PAGE)
        info->nPage = static_cast<UINT>(m_page);
    if (info->fMask & SIF_POS)
        info->nPos = m_position;
    if (info->fMask & SIF_RANGE) {
        info->nMin = m_minimum;
        // Turns the stored maximum back into the caller's form: 90 + 10 - 1 is 99. The sum is made
        // in 64 bits and limited to what an int holds.
        info->nMax = static_cast<int>(
            std::clamp<long long>(static_cast<long long>(m_maximum) + m_page - 1, INT_MIN, INT_MAX));
    }
    if (info->fMask & SIF_TRACKPOS)
        info->nTrackPos = m_trackPosition;
    return TRUE;
}

CRect UIScrollBar::GetArrowRect(int part) const
{
    CRect client;
    GetClientRect(&client);
    // For a horizontal bar the "up" arrow is the left one and the "down" arrow the right one,
    // since the rectangles hang on opposite corners of the client area.
    if (part == PartUpArrow)
        return CRect(client.left, client.top, client.left + m_arrowWidth, client.top + m_arrowHeight);
    if (part == PartDownArrow)
        return CRect(client.right - m_arrowWidth, client.bottom - m_arrowHeight, client.right, client.bottom);
    return CRect();
}

CRect UIScrollBar::GetTrackRect() const
{
    CRect track;
    GetClientRect(&track);
    if (IsVertical()) {
        track.top += m_arrowHeight;
        track.bottom -= m_arrowHeight;
    } else {
        track.left += m_arrowWidth;
        track.right -= m_arrowWidth;
    }
    // When the arrows use up the whole length, the empty rectangle tells the callers that there is
    // neither a thumb nor a page area.
    if (track.IsRectEmpty())
        return CRect();
    return track;
}

CRect UIScrollBar::GetThumbRect() const
{
    const CRect track = GetTrackRect();
    if (track.IsRectEmpty())
        return CRect();
    const int trackLength = Along(track);
    int length = 0;
    if (m_thumbMode == ThumbFixed) {
        length = IsVertical() ? m_thumbHeight : m_thumbWidth;
    } else {
        // The thumb takes the page's share of the whole range. With a track of 200, positions
        // 0..90 and a page of 10, that is 10 * 200 / 100 = 20 pixels; the divisor is kept at 1 or
        // more.
        const long long divisor = std::max<long long>(1, static_cast<long long>(m_maximum) - m_minimum + m_page);
        length = static_cast<int>(static_cast<long long>(m_page) * trackLength / divisor);
        length = std::max(length, kBarMinThumbLength);
    }
    const int freeLength = trackLength - length;
    const long long range = static_cast<long long>(m_maximum) - m_minimum;
    // No thumb when it would fill the track or there is nothing to scroll. GetPageRect then
    // returns empty areas as well, so only the arrows can be hit.
    if (freeLength <= 0 || range <= 0)
        return CRect();
    // While the thumb is held it follows the tracked value, and m_position keeps what was last
    // set.
    const int value = GetMouseStateKind() == PartThumb ? m_trackPosition : m_position;
    // A position outside the range (SetScrollRange does not clamp it) keeps
    // the thumb at the track's end rather than outside the bar.
    const long long offset = std::clamp<long long>(static_cast<long long>(value) - m_minimum, 0, range);
    // Continuing the example, 180 pixels are free, and position 45 of 0..90 starts the thumb at
    // 180 * 45 / 90 = 90.
    const int start = static_cast<int>(freeLength * offset / range);
    if (IsVertical())
        return CRect(track.left, track.top + start, track.right, track.top + start + length);
    return CRect(track.left + start, track.top, track.left + start + length, track.bottom);
}

CRect UIScrollBar::GetPageRect(int part) const
{
    const CRect track = GetTrackRect();
    const CRect thumb = GetThumbRect();
    if (track.IsRectEmpty() || thumb.IsRectEmpty())
        return CRect();
    // A page area is the track cut off at the thumb's near edge, so it is empty when the thumb
    // touches that end.
    CRect area = track;
    if (part == PartPageUp) {
        if (IsVertical())
            area.bottom = thumb.top;
        else
            area.right = thumb.left;
    } else if (part == PartPageDown) {
        if (IsVertical())
            area.top = thumb.bottom;
        else
            area.left = thumb.right;
    } else {
        return CRect();
    }
    return area;
}

CRect UIScrollBar::GetSlackRect() const
{
    CRect slack = GetTrackRect();
    slack.InflateRect(kDragSlack, kDragSlack);
    return slack;
}

int UIScrollBar::HitTest(CPoint point) const
{
    if (GetThumbRect().PtInRect(point))
        return PartThumb;
    // On a bar shorter than its two arrows their rectangles overlap, and the up arrow wins because
    // it is tested first.
    if (GetArrowRect(PartUpArrow).PtInRect(point))
        return PartUpArrow;
    if (GetArrowRect(PartDownArrow).PtInRect(point))
        return PartDownArrow;
    if (GetPageRect(PartPageUp).PtInRect(point))
        return PartPageUp;
    if (GetPageRect(PartPageDown).PtInRect(point))
        return PartPageDown;
    return PartNone;
}

int UIScrollBar::PixelsToPositions(int pixels) const
{
    const int freeLength = Along(GetTrackRect()) - Along(GetThumbRect());
    // An empty thumb has length 0 and would leave the whole track free, hence the separate test
    // for it.
    if (freeLength <= 0 || GetThumbRect().IsRectEmpty())
        return 0;
    // The reverse of the thumb's placement: with 180 free pixels for 90 positions, a move of 20
    // pixels is 10 positions. Fractions are dropped towards 0.
    return static_cast<int>(static_cast<long long>(pixels) * (static_cast<long long>(m_maximum) - m_minimum) / freeLength);
}

void UIScrollBar::PostScrollCode(UINT code)
{
    if (code > SB_ENDSCROLL)
        return;
    // Steps towards an end already reached are not reported. The thumb codes and SB_ENDSCROLL pass
    // at either end, so the parent still learns that scrolling is over.
    if ((code == SB_LINEDOWN || code == SB_PAGEDOWN || code == SB_BOTTOM) && m_position == m_maximum)
        return;
    if ((code == SB_LINEUP || code == SB_PAGEUP || code == SB_TOP) && m_position == m_minimum)
        return;
    const HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    ::PostMessage(parent, IsVertical() ? WM_VSCROLL : WM_HSCROLL, EncodeScrollWParam(code, m_trackPosition),
                  reinterpret_cast<LPARAM>(m_hWnd));
}

int UIScrollBar::GetMouseStateKind() const { return m_mouseState->Kind(); }

// Assigning destroys the previous state object, so a state that causes this call must not use its
// own members afterwards.
void UIScrollBar::SetMouseState(std::unique_ptr<ScrollBarMouseState> state) { m_mouseState = std::move(state); }

void UIScrollBar::DrawTrack(CDC* dc, const CRect& rect, BOOL disabled) { m_painter->FillBackground(dc, rect, disabled); }

void UIScrollBar::DrawThumb(CDC* dc, const CRect& rect, BOOL disabled, int, BOOL pressed)
{
    m_painter->DrawButton(dc, rect, disabled, pressed, FALSE);
}

void UIScrollBar::DrawArrow(CDC* dc, const CRect& rect, BOOL disabled, int, BOOL pressed, int which)
{
    m_painter->FillBackground(dc, rect, disabled);
    m_painter->DrawButton(dc, rect, disabled, pressed, FALSE);
    // OnPaint passes which as 1 for the up arrow and 2 for the down arrow; the orientation then
    // selects the direction value for the painter.
    int direction = 0;
    if (IsVertical())
        direction = which == 1 ? 1 : 2;
    else
        direction = which == 1 ? 4 : 8;
    m_painter->DrawArrow(dc, rect, direction, pressed);
}

void UIScrollBar::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    const BOOL disabled = !IsWindowEnabled();
    // The pressed look depends on where the pointer is now, not only on the state: an arrow is
    // drawn pressed just while the pointer is over it, the thumb while the pointer stays within
    // the slack area.
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const int kind = GetMouseStateKind();

    DrawTrack(&dc, GetTrackRect(), disabled);
    const CRect thumb = GetThumbRect();
    if (!thumb.IsRectEmpty())
        DrawThumb(&dc, thumb, disabled, 0, kind == PartThumb && GetSlackRect().PtInRect(cursor));
    const int hit = HitTest(cursor);
    DrawArrow(&dc, GetArrowRect(PartUpArrow), disabled || !m_upArrowEnabled, 0,
              kind == PartUpArrow && hit == PartUpArrow, 1);
    DrawArrow(&dc, GetArrowRect(PartDownArrow), disabled || !m_downArrowEnabled, 0,
              kind == PartDownArrow && hit == PartDownArrow, 2);
}

// Nothing is erased, as OnPaint draws the track, thumb and arrows through a memory context.
BOOL UIScrollBar::OnEraseBkgnd(CDC*) { return FALSE; }

void UIScrollBar::OnLButtonDown(UINT flags, CPoint point)
{
    // With the capture, moves and the release arrive even when the pointer has left the bar.
    SetCapture();
    const int part = HitTest(point);
    const bool disabledArrow = (part == PartUpArrow || part == PartDownArrow) && !IsArrowEnabled(part);
    if (!disabledArrow) {
        // The state is installed before it begins, so GetMouseStateKind already names the pressed
        // part during OnBegin. A press on a disabled arrow skips both steps.
        SetMouseState(ScrollBarMouseState::ForPart(*this, part));
        m_mouseState->OnBegin(flags, point.x, point.y);
    }
    Default();
}

void UIScrollBar::OnLButtonDblClk(UINT flags, CPoint point)
{
    // A double click is a second press: holding an arrow keeps repeating.
    SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    Default();
}

void UIScrollBar::OnMouseMove(UINT flags, CPoint point)
{
    m_mouseState->OnMouseMove(flags, point.x, point.y);
    Default();
}

void UIScrollBar::OnLButtonUp(UINT flags, CPoint point)
{
    ::ReleaseCapture();
    EndMouseState(flags, point);
    // Repaints the bar without the pressed look, now that the idle state is back.
    Invalidate(FALSE);
    Default();
}

void UIScrollBar::OnTimer(UINT_PTR id)
{
    // A timer message carries no pointer position, so it is fetched and converted to client
    // coordinates.
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    m_mouseState->OnTimer(id, cursor.x, cursor.y);
    Default();
}

void UIScrollBar::OnCancelMode()
{
    // The default handling comes first, as it releases the mouse capture; the state is ended after
    // that, with no key flags because the message has none.
    Default();
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    EndMouseState(0, cursor);
}

void UIScrollBar::EndMouseState(UINT flags, CPoint point)
{
    // The state ends before it is replaced, so that what it posts still sees it.
    m_mouseState->OnEnd(flags, point.x, point.y);
    SetMouseState(ScrollBarMouseState::ForPart(*this, PartNone));
}
