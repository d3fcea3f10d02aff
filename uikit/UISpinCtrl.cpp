/*
 * Paints the two halves of an up-down control and tracks which one is pressed and which is under
 * the pointer. The button and move handlers note their state and then call Default, so the common
 * control still does the counting. The highlight is polled: a move starts the timer, and CheckHot,
 * run by that move and by each tick, updates the highlight and stops the timer once the pointer is
 * on neither half.
 */
#include "uikit/UISpinCtrl.h"

#include "uikit/UIMemDC.h"

BEGIN_MESSAGE_MAP(UISpinCtrl, CSpinButtonCtrl)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL UISpinCtrl::Create(DWORD style, const RECT* rect, CWnd* parent, UINT id)
{
    if (!rect)
        return FALSE;
    return CSpinButtonCtrl::Create(style | WS_CHILD | WS_VISIBLE, *rect, parent, id);
}

CRect UISpinCtrl::PartRect(int part) const
{
    CRect client;
    GetClientRect(&client);
    CRect rect;
    if (IsVertical()) {
        // The half is rounded down and the second part is measured from the far edge, so both are
        // equal. A height of 21 gives rows 0..9 and 11..20; row 10 belongs to neither and shows
        // the background.
        const int half = client.Height() / 2;
        rect = part == 1 ? CRect(0, 0, client.Width(), half)
                         : CRect(0, client.Height() - half, client.Width(), client.Height());
    } else {
        const int half = client.Width() / 2;
        rect = part == 1 ? CRect(0, 0, half, client.Height())
                         : CRect(client.Width() - half, 0, client.Width(), client.Height());
    }
    if (rect.Width() < 1 || rect.Height() < 1)
        rect.SetRectEmpty();
    return rect;
}

int UISpinCtrl::PartAt(CPoint point) const
{
    for (int part = 1; part <= 2; ++part)
        if (PartRect(part).PtInRect(point))
            return part;
    return 0;
}

void UISpinCtrl::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    CRect client;
    GetClientRect(&client);
    const BOOL disabled = !IsWindowEnabled();
    m_painter.FillBackground(&dc, client, disabled);

    POINT cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const int under = PartAt(cursor);
    const bool vertical = IsVertical();
    for (int part = 1; part <= 2; ++part) {
        const CRect rect = PartRect(part);
        if (rect.IsRectEmpty())
            continue;
        // A pressed half looks pressed only while the pointer is on it.
        const BOOL pressed = part == m_pressedPart && part == under;
        // While one half is held, the other is not highlighted even if the pointer moves over it.
        const BOOL hot = m_pressedPart ? part == m_pressedPart && part == m_hotPart : part == m_hotPart;
        DrawSchemeCell(&dc, rect, disabled, pressed, hot);
        const int direction = vertical ? (part == 1 ? UIFramePainter::Up : UIFramePainter::Down)
                                       : (part == 1 ? UIFramePainter::Left : UIFramePainter::Right);
        m_painter.DrawArrow(&dc, rect, direction, pressed, SchemeCellArrowColor(disabled, pressed, hot));
    }
}

BOOL UISpinCtrl::OnEraseBkgnd(CDC*) { return FALSE; }

void UISpinCtrl::OnLButtonDown(UINT, CPoint point)
{
    if (const int part = PartAt(point))
        m_pressedPart = part;
    InvalidateRect(nullptr, FALSE);
    Default();
}

void UISpinCtrl::OnLButtonUp(UINT, CPoint)
{
    m_pressedPart = 0;
    InvalidateRect(nullptr, FALSE);
    Default();
}

void UISpinCtrl::OnMouseMove(UINT, CPoint)
{
    if (!m_hotPart) {
        // The timer is started before the check, because CheckHot stops it again when the pointer
        // is on no part. Once a part is hot the timer alone follows the pointer.
        SetTimer(kHoverTimer, 100, nullptr);
        CheckHot();
    }
    Default();
}

void UISpinCtrl::CheckHot()
{
    const DWORD position = ::GetMessagePos();
    // The casts keep the sign: screen coordinates are negative on a monitor left of or above the
    // primary one.
    POINT point { static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position)) };
    ScreenToClient(&point);
    const int part = PartAt(point);
    if (!part)
        KillTimer(kHoverTimer);
    if (part != m_hotPart) {
        m_hotPart = part;
        InvalidateRect(nullptr, FALSE);
    }
}

void UISpinCtrl::OnTimer(UINT_PTR id)
{
    // Other timers go to the control's default handling, which may run timers of its own.
    if (id == kHoverTimer)
        CheckHot();
    else
        Default();
}
