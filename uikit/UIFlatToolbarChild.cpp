/*
 * Turns mouse input into a visual state and into messages for other windows. The handlers choose a
 * state and pass it to ShowState, which repaints only on a change, while m_flags separately holds
 * settings such as disabled, checked and drop-down. A press captures the mouse, so the release
 * arrives here even from outside the button, and only a release inside posts WM_COMMAND.
 */
#include "uikit/UIFlatToolbarChild.h"

#include "afxgdi.h"
#include "afxmsg.h"
#include "uikit/MenuMessages.h"

IMPLEMENT_DYNAMIC(UIFlatToolbarChild, CWnd)

BEGIN_MESSAGE_MAP(UIFlatToolbarChild, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_KILLFOCUS()
    ON_WM_DESTROY()
    ON_WM_PAINT()
END_MESSAGE_MAP()

UIFlatToolbarChild::UIFlatToolbarChild() = default;

UIFlatToolbarChild::~UIFlatToolbarChild() = default;

void UIFlatToolbarChild::ShowState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (m_hWnd)
        Invalidate();
}

bool UIFlatToolbarChild::IsInside(CPoint point) const
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    // PtInRect leaves out the right and bottom edges: at a width of 60, x = 59 is inside and 60 is
    // not.
    return ::PtInRect(&client, point) != FALSE;
}

void UIFlatToolbarChild::TrackLeave()
{
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = m_hWnd;
    ::TrackMouseEvent(&track);
}

void UIFlatToolbarChild::Press(CPoint point)
{
    // Holding the capture means a press is already under way; a second one must not post the popup
    // message again.
    if (!IsEnabled() || ::GetCapture() == m_hWnd)
        return;
    if (!IsInside(point)) {
        ShowState(kNormal);
        return;
    }
    ShowState(kPressed);
    SetCapture();
    if (IsDropDown()) {
        if (HWND parent = ::GetParent(m_hWnd)) {
            // Posted, so that this press is finished before the parent acts. An open popup is
            // closed instead, which makes pressing the title a toggle.
            if (IsPopupOpen())
                ::PostMessage(parent, WM_MENUBAR_CLOSE_POPUP, 0, reinterpret_cast<LPARAM>(this));
            else
                ::PostMessage(parent, WM_MENUBAR_OPEN_POPUP, 1, reinterpret_cast<LPARAM>(this));
        }
    }
}

void UIFlatToolbarChild::OnLButtonDown(UINT, CPoint point) { Press(point); }

void UIFlatToolbarChild::OnLButtonDblClk(UINT, CPoint point) { Press(point); }

void UIFlatToolbarChild::OnLButtonUp(UINT, CPoint point)
{
    if (!IsEnabled())
        return;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (IsInside(point)) {
        ShowState(kHot);
        // wParam is 0 in the message, so the receiver has to tell the button by the window handle
        // in lParam.
        HWND target = m_notify ? m_notify->m_hWnd : ::GetParent(m_hWnd);
        if (target)
            ::PostMessage(target, WM_COMMAND, 0, reinterpret_cast<LPARAM>(m_hWnd));
    } else {
        // A release outside posts nothing. Without hot tracking the button keeps its pressed look.
        ShowState(IsHotTracking() ? kNormal : kPressed);
    }
}

void UIFlatToolbarChild::OnMouseMove(UINT, CPoint point)
{
    if (!IsEnabled())
        return;
    const bool inside = IsInside(point);
    if (::GetCapture() == m_hWnd) {
        if (inside) {
            ShowState(kPressed);
            TrackLeave();
        } else {
            ShowState(IsHotTracking() ? kHot : kPressed);
        }
        return;
    }
    if (inside) {
        // Remembers the look to return to when the mouse leaves. Moves while already hot skip
        // this, or kHot itself would be saved and the highlight would stay.
        if (m_state != kHot)
            m_previousState = m_state;
        ShowState(kHot);
        TrackLeave();
    } else {
        ShowState(kNormal);
    }
}

void UIFlatToolbarChild::OnMouseLeave()
{
    if (IsEnabled() && IsHotTracking())
        ShowState(m_previousState);
}

void UIFlatToolbarChild::OnKillFocus(CWnd* next)
{
    CWnd::OnKillFocus(next);
    m_previousState = m_state;
    ShowState(kNormal);
}

void UIFlatToolbarChild::OnDestroy()
{
    // A button destroyed in mid-press gives the capture back while its handle is still valid.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    CWnd::OnDestroy();
}

void UIFlatToolbarChild::OnPaint()
{
    // The title button that derives from this one paints; validate only.
    CPaintDC dc(this);
}

void UIFlatToolbarChild::SetFlags(UINT flags)
{
    // The XOR leaves the bits that differ, so the look is touched only when the disabled bit is
    // among them.
    const bool disabledChanged = ((flags ^ m_flags) & kFlagDisabled) != 0;
    m_flags = flags;
    if (disabledChanged && m_hWnd)
        ShowState((flags & kFlagDisabled) ? kDisabled : kNormal);
}

void UIFlatToolbarChild::Enable(BOOL enable)
{
    // Acts on a real change only: enabling an enabled button does not wipe its hot or pressed
    // look.
    const bool disabled = (m_flags & kFlagDisabled) != 0;
    if (enable && disabled) {
        m_flags &= ~kFlagDisabled;
        if (m_hWnd)
            ShowState(kNormal);
    } else if (!enable && !disabled) {
        m_flags |= kFlagDisabled;
        if (m_hWnd)
            ShowState(kDisabled);
    }
}

void UIFlatToolbarChild::SetChecked(BOOL checked)
{
    const bool isChecked = (m_flags & kFlagChecked) != 0;
    if (checked && !isChecked) {
        m_flags |= kFlagChecked;
        if (m_hWnd)
            ShowState(kPressed);
    } else if (!checked && isChecked) {
        m_flags &= ~kFlagChecked;
        if (m_hWnd)
            ShowState(kNormal);
    }
}

void UIFlatToolbarChild::ChangeFlag(UINT flag, bool set)
{
    if (set)
        m_flags |= flag;
    else
        m_flags &= ~flag;
}

void UIFlatToolbarChild::SettleState()
{
    if (!m_hWnd)
        return;
    if (!IsEnabled()) {
        ShowState(kDisabled);
        return;
    }
    POINT cursor {};
    ::GetCursorPos(&cursor);
    // With the cursor over an enabled button the look is left to the mouse handlers. Elsewhere no
    // move would arrive to clear an old highlight, so it is cleared here.
    if (::WindowFromPoint(cursor) != m_hWnd)
        ShowState(kNormal);
}

void UIFlatToolbarChild::SetPopupOpen(BOOL open)
{
    ChangeFlag(kFlagPopupOpen, open);
    SettleState();
}

void UIFlatToolbarChild::SetDropDown(BOOL dropDown)
{
    ChangeFlag(kFlagDropDown, dropDown);
    SettleState();
}

void UIFlatToolbarChild::SetHotTracking(BOOL hotTracking)
{
    // The flag stores the opposite: turning hot tracking off sets kFlagLatched.
    ChangeFlag(kFlagLatched, !hotTracking);
    SettleState();
}

void UIFlatToolbarChild::SetKeyboardHighlight(BOOL highlight)
{
    ChangeFlag(kFlagKeyboardHighlight, highlight);
    if (!m_hWnd)
        return;
    // Bypasses ShowState, which would skip the repaint when the state is already kNormal although
    // the highlight flag has changed.
    m_state = IsEnabled() ? kNormal : kDisabled;
    Invalidate();
}
