/*
 * Paints a trackbar and turns mouse input into values, while the common control keeps range and
 * position. Measure works out the pixel geometry afresh for each paint and hit test, so nothing
 * has to be updated when the size or the range changes. A press only takes the capture; moves
 * update the hovered value and, during a drag, the position; the release sets the final position
 * and then tells the parent.
 */
#include "uikit/UISliderTrans.h"

#include "uikit/SkinImage.h"
#include "uikit/SliderMarker.h"
#include "uikit/UIMemDC.h"

#include "duzo_image.h"

#include <algorithm>

namespace {


} // namespace

BEGIN_MESSAGE_MAP(UISliderTrans, CSliderCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_UPDATEUISTATE, OnUpdateUIState)
END_MESSAGE_MAP()

UISliderTrans::UISliderTrans() : m_thumb(std::make_unique<TImagePNG>())
{
    // If the picture is not valid after this, Measure takes a half thumb of 0 and OnPaint leaves
    // the thumb out.
    LoadSkinImage(*m_thumb, "transsldr.png");
}

UISliderTrans::~UISliderTrans() = default;

void UISliderTrans::SetPos(int pos)
{
    Invalidate(TRUE);
    SendMessage(TBM_SETPOS, TRUE, pos);
}

void UISliderTrans::SetRange(int minPos, int maxPos, BOOL redraw)
{
    // The repaint is asked for whatever `redraw` says, because the ticks and the thumb are placed
    // from the range.
    Invalidate(TRUE);
    CSliderCtrl::SetRange(minPos, maxPos, redraw);
}

void UISliderTrans::SetRangeMin(int minPos, BOOL redraw)
{
    Invalidate(TRUE);
    CSliderCtrl::SetRangeMin(minPos, redraw);
}

void UISliderTrans::SetRangeMax(int maxPos, BOOL redraw)
{
    Invalidate(TRUE);
    CSliderCtrl::SetRangeMax(maxPos, redraw);
}

COLORREF UISliderTrans::SetBackgroundColor(COLORREF color)
{
    // Nothing is invalidated here; the new colour shows at the next paint.
    const COLORREF old = m_background;
    m_background = color;
    return old;
}

UISliderTrans::Geometry UISliderTrans::Measure() const
{
    CRect client;
    GetClientRect(&client);
    Geometry g {};
    // The track is inset by half a thumb at each end, so that the thumb stays inside the client
    // area at both extremes.
    g.halfThumb = m_thumb->IsValid() ? m_thumb->GetWidth() / 2 : 0;
    g.track = client.Width() - 2 * g.halfThumb;
    g.minPos = GetRangeMin();
    g.maxPos = GetRangeMax();
    // Whole pixels, rounded down: a client width of 220 with a 20 pixel thumb gives a track of
    // 200, and the range 1..4 a step of 66. A range longer than the track gives 0, which ValueAt
    // tests before dividing.
    g.step = g.maxPos > g.minPos ? g.track / (g.maxPos - g.minPos) : 1;
    g.mid = client.Height() / 2;
    return g;
}

int UISliderTrans::GetValueX(int v)
{
    const Geometry g = Measure();
    // v counts steps from the first tick, and the accepted values run one
    // below the range: the print panel's quality slider, whose range starts
    // at 1, asks for its steps 0 .. count - 1.
    if (v < g.minPos - 1 || v > g.maxPos - 1)
        return -1;
    if (g.maxPos == g.minPos)
        return g.halfThumb;
    return g.halfThumb + v * g.step;
}

int UISliderTrans::ValueAt(int x)
{
    const Geometry g = Measure();
    // Half a step is added to round to the nearest tick. With halfThumb 10 and step 66, x = 100
    // gives (33 + 90) / 66 = 1 and x = 120 gives 143 / 66 = 2.
    int index = g.step ? (g.step / 2 + x - g.halfThumb) / g.step : 0;
    // During a drag the captured pointer may be outside the track, so the index is held to the
    // range.
    index = std::clamp(index, 0, std::max(0, g.maxPos - g.minPos));
    // A leave request is used up once WM_MOUSELEAVE has been sent, so it is renewed at each call.
    TRACKMOUSEEVENT track { sizeof track, TME_LEAVE, m_hWnd, 0 };
    ::TrackMouseEvent(&track);
    return g.minPos + index;
}

void UISliderTrans::OnMouseMove(UINT, CPoint point)
{
    const int value = ValueAt(point.x);
    // Moves within the same value cause no repaint.
    if (value != m_hoverValue) {
        m_hoverValue = value;
        if (m_tracking)
            SetPos(value);
        Invalidate(TRUE);
    }
    Default();
}

void UISliderTrans::OnMouseLeave()
{
    // -1 stands for no hovered value; OnPaint then draws no marker.
    m_hoverValue = -1;
    Invalidate(TRUE);
}

void UISliderTrans::OnLButtonDown(UINT, CPoint)
{
    // The message is not passed on, so the trackbar starts no drag of its own. The capture brings
    // the release here even when it happens outside the control.
    SetCapture();
    m_tracking = TRUE;
}

void UISliderTrans::OnLButtonUp(UINT, CPoint point)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // A release whose press began elsewhere chooses nothing.
    if (!m_tracking)
        return;
    m_tracking = FALSE;
    const int value = ValueAt(point.x);
    // The position is set before the parent is told, so a handler that reads it back finds the new
    // value.
    SetPos(value);
    Invalidate(TRUE);
    ::SendMessage(::GetParent(m_hWnd), WM_HSCROLL, static_cast<WPARAM>(value), reinterpret_cast<LPARAM>(m_hWnd));
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL UISliderTrans::OnEraseBkgnd(CDC*) { return TRUE; }

LRESULT UISliderTrans::OnUpdateUIState(WPARAM, LPARAM) { return 1; }

void UISliderTrans::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC mem(&paint, FALSE);
    HDC dc = mem.GetSafeHdc();
    CRect client;
    GetClientRect(&client);
    const Geometry g = Measure();
    const int range = g.maxPos - g.minPos;

    mem.FillSolidRect(&client, m_background);

    HPEN black = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN grey = ::CreatePen(PS_SOLID, 1, RGB(182, 184, 177));
    HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = ::SelectObject(dc, black);
    const int left = g.halfThumb;
    const int right = g.halfThumb + g.track;
    DrawLine(dc, left, g.mid - 1, right, g.mid - 1);
    ::SelectObject(dc, grey);
    DrawLine(dc, left, g.mid, right, g.mid);
    ::SelectObject(dc, white);
    DrawLine(dc, left, g.mid + 1, right, g.mid + 1);

    ::SelectObject(dc, black);
    auto tick = [&](int x) { DrawLine(dc, x, g.mid - 4, x, g.mid + 2); };
    tick(left);
    for (int i = 0; i <= range; ++i)
        tick(left + g.step * i);
    // The rounded step can leave the last value's tick short of the end: 10 + 3 * 66 = 208 where
    // the track ends at 210. This tick marks the end itself.
    tick(right);

    if (m_thumb->IsValid()) {
        const int half = m_thumb->GetHeight() / 2;
        // The picture's left edge, half a thumb left of the value's point, hence no `left` added.
        // Multiplying before dividing keeps the remainder the step loses: the third of four values
        // on a track of 200 gives 2 * 200 / 3 = 133.
        const int x = range > 0 ? (GetPos() - g.minPos) * g.track / range : 0;
        m_thumb->Blt(dc, x, g.mid + 2, 0, m_tracking ? half : 0, m_thumb->GetWidth(), half, SRCCOPY);
    }

    if (m_hoverValue >= 0) {
        const int x = range > 0 ? left + (m_hoverValue - g.minPos) * g.track / range : left;
        DrawSliderMarker(dc, x, client.Height());
    }
    ::SelectObject(dc, oldPen);
    ::DeleteObject(black);
    ::DeleteObject(grey);
    ::DeleteObject(white);
}
