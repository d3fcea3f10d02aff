/*
 * Lets the user set a width by dragging or turning the wheel, and hands the result up through two
 * windows by posted messages. Pointer positions become widths in ValueAt; the handlers store them
 * and invalidate, and PaintSlider draws everything from the stored state. A drag runs from button
 * press to EndDrag, which release and loss of capture both reach but which reports once. The panel
 * around the slider catches that report, adds the width and posts it on to its own parent.
 */
#include "palettes/PenSizeWnd.h"

#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"
#include "resources/palette_ids.h"

#include "uikit/UIMemDC.h"
#include "uikit/WheelNotches.h"

#include <algorithm>

using namespace lum::palettes;

BEGIN_MESSAGE_MAP(PenSizeWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_CAPTURECHANGED()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL PenSizeWnd::Create(const RECT& rect, CWnd* parent, UINT id)
{
    // With no class styles there are no double-click messages, so a quick second press arrives as
    // an ordinary button press and starts a drag too.
    LPCSTR className = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    return CWnd::CreateEx(WS_EX_LEFT, className, "PenSizeWnd", WS_CHILD | WS_VISIBLE, rect, parent, id);
}

// Scales x to the width range, then rounds down to a step of ten: on a slider 225 pixels wide, x =
// 100 gives 244 and so 240. Both limits are multiples of ten, so the rounding can't leave the
// range. During a drag x may be negative or beyond the right edge; the clamp takes care of both.
int PenSizeWnd::ValueAt(int x, int areaWidth)
{
    if (areaWidth <= 0)
        return kMinPointerWidth;
    const int value = std::clamp(x * kMaxWidth / areaWidth, kMinPointerWidth, kMaxWidth);
    return value / 10 * 10;
}

// Only repaints; the parent gets no message for a width set from code.
BOOL PenSizeWnd::SetSize(int width)
{
    if (width < 1 || width > kMaxWidth)
        return FALSE;
    m_width = width;
    if (m_hWnd)
        InvalidateRect(nullptr, FALSE);
    return TRUE;
}

int PenSizeWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    // The area is measured once, here. Painting, ValueAt and the leave test all go by these
    // numbers, so the window has to keep the size it was created with.
    m_areaWidth = client.Width();
    m_areaHeight = client.Height();
    return 0;
}

void PenSizeWnd::OnDestroy()
{
    KillTimer(kLeaveTimer);
    Default();
}

// PaintSlider fills the whole area itself, so erasing first would only add flicker.
BOOL PenSizeWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void PenSizeWnd::OnLButtonDown(UINT, CPoint point)
{
    if (!m_dragging) {
        m_dragging = true;
        m_width = ValueAt(point.x, m_areaWidth);
        InvalidateRect(nullptr, FALSE);
        // Capture keeps the moves and the release coming when the pointer leaves the slider
        // mid-drag.
        SetCapture();
    }
    Default();
}

void PenSizeWnd::OnMouseMove(UINT, CPoint point)
{
    // ValueAt gives at least 10, so -1 is free to mean that no mark is shown.
    m_hover = ValueAt(point.x, m_areaWidth);
    if (m_dragging)
        m_width = m_hover;
    InvalidateRect(nullptr, FALSE);
    // No leave message tells the slider that the pointer went: a short timer
    // looks where it is.
    SetTimer(kLeaveTimer, 100, nullptr);
    Default();
}

void PenSizeWnd::OnTimer(UINT_PTR id)
{
    if (id == kLeaveTimer) {
        POINT cursor {};
        ::GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        // One look per timer: each move sets it again under the same id, which restarts the 100
        // ms.
        KillTimer(kLeaveTimer);
        if (cursor.x < 0 || cursor.x > m_areaWidth || cursor.y < 0 || cursor.y > m_areaHeight) {
            m_hover = -1;
            InvalidateRect(nullptr, FALSE);
        }
    }
    Default();
}

void PenSizeWnd::OnLButtonUp(UINT, CPoint)
{
    // Letting the mouse go ends the drag (once, whether the capture's
    // change or this release is seen first).
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // ReleaseCapture sends the capture message before it returns, so the drag has usually ended by
    // now and this call finds nothing to do.
    EndDrag();
    InvalidateRect(nullptr, TRUE);
    Default();
}

void PenSizeWnd::OnCaptureChanged(CWnd*)
{
    // The mouse may also be taken away mid-drag (a message box, a menu): the
    // drag ends at the width shown, or the knob would go on following a
    // pointer whose button is up.
    EndDrag();
    Default();
}

BOOL PenSizeWnd::OnMouseWheel(UINT, short delta, CPoint)
{
    // The wheel over the slider is the slider's, focused or not: a notch
    // away from the user widens the pen by a pointer's step, a notch towards
    // the user narrows it. Passed on, it would scroll the picture behind.
    if (m_dragging)
        return TRUE;
    const int notches = TakeWheelNotches(m_wheelRest, delta);
    if (notches == 0)
        return TRUE;
    // From an unrounded width the first notch goes to the next step of ten.
    const int step = notches > 0 ? m_width / 10 + notches : (m_width + 9) / 10 + notches;
    // From 244 a notch up gives 24 + 1, so 250, and a notch down 25 - 1, so 240. At either limit
    // the width stays as it was and nothing is posted.
    const int width = std::clamp(step * 10, kMinPointerWidth, kMaxWidth);
    if (width != m_width) {
        m_width = width;
        InvalidateRect(nullptr, FALSE);
        if (CWnd* parent = GetParent())
            ::PostMessage(parent->GetSafeHwnd(), WM_PEN_SIZE_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
    }
    return TRUE;
}

void PenSizeWnd::EndDrag()
{
    if (!m_dragging)
        return;
    // Cleared before the report, so a second call for the same drag returns above.
    m_dragging = false;
    InvalidateRect(nullptr, FALSE);
    if (CWnd* parent = GetParent())
        ::PostMessage(parent->GetSafeHwnd(), WM_PEN_SIZE_CHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void PenSizeWnd::PaintSlider(CDC* dc) const
{
    const int W = m_areaWidth, H = m_areaHeight;
    dc->FillSolidRect(0, 0, W, H, m_background);
    dc->FillSolidRect(0, 4, W, H - 5, RGB(255, 255, 255));
    // i counts in units of width, not pixels, which keeps the ticks in scale with the knob.
    for (int i = 0; i <= 540; i += 20)
        dc->SetPixel(i * W / kMaxWidth, 0, RGB(106, 106, 106));

    // M is the wedge's middle line, R the knob's radius and X its centre. In an area of 225 by 66,
    // width 100 gives M = 34, R = 5 and X = 40. R and X grow in proportion, so the knob just fills
    // the wedge where it stands.
    const int M = (H - 5) / 2 + 4;
    const int R = ((H - 5) / 2) * m_width / kMaxWidth;
    const int X = W * m_width / kMaxWidth;
    CPen wedgePen(PS_SOLID, 1, RGB(220, 220, 220));
    CBrush wedgeBrush(RGB(220, 220, 220));
    CPen* oldPen = dc->SelectObject(&wedgePen);
    CBrush* oldBrush = dc->SelectObject(&wedgeBrush);
    const POINT outline[3] = { { W, 4 }, { 0, M }, { W, H - 3 } };
    dc->Polyline(outline, 3);
    // Only the part to the right of the knob is filled; to its left the wedge is an outline.
    const POINT rest[4] = { { W, 4 }, { X, M - R }, { X, M + R }, { W, H - 3 } };
    dc->Polygon(rest, 4);

    const COLORREF knobColor = m_dragging ? m_mark : RGB(0, 0, 0);
    CPen knobPen(PS_SOLID, 1, knobColor);
    CBrush knobBrush(knobColor);
    dc->SelectObject(&knobPen);
    dc->SelectObject(&knobBrush);
    // Small widths round the radius down to 0, where an ellipse would have no extent; a single
    // pixel stands in for the knob.
    if (R == 0)
        dc->SetPixel(4, M, RGB(0, 0, 0));
    else
        dc->Ellipse(X - R, M - R, X + R, M + R);

    CPen dark(PS_SOLID, 1, RGB(128, 128, 128));
    CPen light(PS_SOLID, 1, RGB(180, 180, 180));
    dc->SelectObject(&dark);
    dc->MoveTo(0, H - 1);
    dc->LineTo(0, 4);
    dc->LineTo(W - 1, 4);
    // Changing the pen keeps the current position, so the light edge goes on from the top right
    // corner.
    dc->SelectObject(&light);
    dc->LineTo(W - 1, H - 1);
    dc->LineTo(0, H - 1);
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    dc->SelectObject(&black);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(1, 5, W - 1, H - 1);

    if (m_hover > 0) {
        const int x = m_hover * W / kMaxWidth;
        CPen mark(PS_SOLID, 1, m_mark);
        dc->SelectObject(&mark);
        // An upright line with a small arrowhead at each end. LineTo leaves out its end point, so
        // x - 2 to x + 3 draws five pixels centred on x.
        const int lines[5][4] = { { x - 2, 3, x + 3, 3 }, { x - 1, 4, x + 2, 4 }, { x, 4, x, H },
            { x - 1, H - 2, x + 2, H - 2 }, { x - 2, H - 1, x + 3, H - 1 } };
        for (const auto& l : lines) {
            dc->MoveTo(l[0], l[1]);
            dc->LineTo(l[2], l[3]);
        }
        // The mark pen is destroyed at the end of this block and must not be selected in the DC by
        // then.
        dc->SelectObject(&black);
    }
    // Likewise the local brushes and pens have to be out of the DC before they are destroyed on
    // return.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void PenSizeWnd::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    PaintSlider(&dc);
}

// ---- the panel

BEGIN_MESSAGE_MAP(PenSizePanel, PanelWnd)
    ON_MESSAGE(WM_PEN_SIZE_CHANGED, OnPenSizeChanged)
END_MESSAGE_MAP()

BOOL PenSizePanel::Create(POINT origin, CWnd* parent)
{
    const RECT rect { origin.x, origin.y, origin.x + 250, origin.y + 109 };
    return CreatePaletteWindow(this, parent, "Pen Size Wnd", rect, 0);
}

void PenSizePanel::CreateControls()
{
    m_caption = PaletteString(IDS_PALETTE_PEN_WIDTH);
    m_slider.Create(RECT { 18, 33, 243, 99 }, this, 0);
    m_slider.SetBackgroundColor(kPanelFill);
    m_slider.SetMarkColor(kMarkColor);
}

void PenSizePanel::DestroyControls() { DestroyChildren(m_slider); }

void PenSizePanel::Paint(CDC* dc, const CRect& client)
{
    DrawPanel(dc, client);
    DrawCaptionBar(dc, RECT { 6, 7, 246, 24 }, m_caption);
}

LRESULT PenSizePanel::OnPenSizeChanged(WPARAM wParam, LPARAM)
{
    // The width is read when the posted message arrives, so after two quick notches both reports
    // may carry the later width.
    if (reinterpret_cast<HWND>(wParam) == m_slider.GetSafeHwnd())
        if (CWnd* parent = GetParent())
            ::PostMessage(parent->GetSafeHwnd(), WM_PEN_SIZE_CHANGED, reinterpret_cast<WPARAM>(m_hWnd),
                          m_slider.GetSize());
    return 0;
}
