#include "uikit/UIComboBox.h"

#include "env/PrivateMessages.h"
#include "uikit/UIEditCtrl.h"

#include "afxdlg.h"

BEGIN_MESSAGE_MAP(UIComboBox, CComboBox)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CAPTURECHANGED()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
    ON_WM_KEYDOWN()
    ON_WM_MOUSEWHEEL()
    // The parent still sees these notifications after the box.
    ON_CONTROL_REFLECT_EX(CBN_SETFOCUS, OnReflectSetFocus)
    ON_CONTROL_REFLECT_EX(CBN_KILLFOCUS, OnReflectKillFocus)
    ON_CONTROL_REFLECT_EX(CBN_DROPDOWN, OnReflectDropDown)
    ON_CONTROL_REFLECT_EX(CBN_CLOSEUP, OnReflectCloseUp)
END_MESSAGE_MAP()

UIComboBox::~UIComboBox()
{
    DetachDropList();
}

CRect UIComboBox::GetTextArea() const
{
    CRect client;
    GetClientRect(&client);
    const int edge = ::GetSystemMetrics(SM_CXEDGE);
    const int thumb = ::GetSystemMetrics(SM_CXHTHUMB);
    client.DeflateRect(edge, edge);
    client.right -= thumb;
    return client;
}

CRect UIComboBox::DropButtonRectOf(const CRect& box)
{
    const int edge = ::GetSystemMetrics(SM_CXEDGE);
    const int thumb = ::GetSystemMetrics(SM_CXHTHUMB);
    const int textRight = box.right - edge - thumb;
    return CRect(textRight + edge + 1, box.top, box.right, box.bottom);
}

CRect UIComboBox::GetDropButtonRect() const
{
    CRect client;
    GetClientRect(&client);
    return DropButtonRectOf(client);
}

CRect UIComboBox::GetEditFrameRect() const
{
    CRect client;
    GetClientRect(&client);
    const int edge = ::GetSystemMetrics(SM_CXEDGE);
    return CRect(0, 0, GetTextArea().right + edge, client.bottom);
}

void UIComboBox::DrawFrame()
{
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.ExcludeClipRect(GetTextArea());
    const BOOL disabled = !IsWindowEnabled();
    FillFrame(&dc, client, disabled);
    DrawDropButton(&dc, GetDropButtonRect(), disabled, m_pressed);
    DrawEditFrame(&dc, GetEditFrameRect(), disabled || !m_hot);
}

void UIComboBox::FillFrame(CDC* dc, const CRect& rect, BOOL disabled)
{
    m_framePainter.FillBackground(dc, rect, disabled);
}

void UIComboBox::DrawDropButton(CDC* dc, const CRect& rect, BOOL disabled, BOOL pressed)
{
    DrawSchemeCell(dc, rect, disabled, pressed, m_dropButtonHot);
    m_framePainter.DrawArrow(dc, rect, UIFramePainter::Down, pressed,
                             SchemeCellArrowColor(disabled, pressed, m_dropButtonHot));
}

void UIComboBox::DrawEditFrame(CDC* dc, const CRect& rect, BOOL flat)
{
    m_framePainter.DrawEdge(dc, rect, flat);
}

BOOL UIComboBox::PreTranslateMessage(MSG* msg)
{
    // Return in a closed list without an edit field, in a dialog, is the
    // dialog's: it presses the default button, as everywhere in a dialog. An
    // edit field or an open list takes it itself, and outside a dialog it
    // must not reach the frame's keys.
    const bool closedList = (GetStyle() & 0x3) == CBS_DROPDOWNLIST && !GetDroppedState();
    if (closedList && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN
        && dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))))
        return CComboBox::PreTranslateMessage(msg);
    if (DispatchReturnAndDelete(msg))
        return TRUE;
    return CComboBox::PreTranslateMessage(msg);
}

LRESULT UIComboBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The open list asks the box for its colours: the first time is the
    // moment to take the list over.
    if (message == WM_CTLCOLORLISTBOX && !m_dropList.m_hWnd && lParam)
        AttachDropList(reinterpret_cast<HWND>(lParam));
    return CComboBox::WindowProc(message, wParam, lParam);
}

void UIComboBox::AttachDropList(HWND list)
{
    if (CWnd::FromHandlePermanent(list))
        return;
    m_dropList.Attach(list);
    m_scrollBarPainter.HookWindow(&m_dropList);
    m_dropList.RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

void UIComboBox::DetachDropList()
{
    if (!m_dropList.m_hWnd)
        return;
    m_scrollBarPainter.HookWindow(nullptr);
    m_dropList.Detach();
}

void UIComboBox::OnPaint()
{
    Default();
    DrawFrame();
}

void UIComboBox::OnLButtonDown(UINT flags, CPoint point)
{
    m_pressed = 1;
    DrawFrame();
    CComboBox::OnLButtonDown(flags, point);
}

void UIComboBox::OnLButtonUp(UINT flags, CPoint point)
{
    m_pressed = 0;
    CComboBox::OnLButtonUp(flags, point);
}

void UIComboBox::OnCaptureChanged(CWnd* wnd)
{
    m_pressed = 0;
    DrawFrame();
    CComboBox::OnCaptureChanged(wnd);
}

void UIComboBox::OnSetFocus(CWnd* previous)
{
    CComboBox::OnSetFocus(previous);
    OnReflectSetFocus();
}

void UIComboBox::OnKillFocus(CWnd* next)
{
    CComboBox::OnKillFocus(next);
    OnReflectKillFocus();
}

BOOL UIComboBox::OnReflectSetFocus()
{
    // A focused box stays highlighted: the hover poll must not clear it.
    KillTimer(kHoverTimer);
    m_hoverPoll = 0;
    m_hot = 1;
    return FALSE;
}

BOOL UIComboBox::OnReflectKillFocus()
{
    m_hot = 0;
    DrawFrame();
    return FALSE;
}

BOOL UIComboBox::OnReflectDropDown()
{
    // The open list holds the mouse capture, so the box polls the pointer
    // itself to keep the drop button's look in step.
    if (!m_dropPoll)
        SetTimer(kDropPollTimer, kPollInterval);
    m_dropPoll = 1;
    return FALSE;
}

BOOL UIComboBox::OnReflectCloseUp()
{
    KillTimer(kDropPollTimer);
    m_dropPoll = 0;
    DetachDropList();
    m_pressed = 0;
    DrawFrame();
    return FALSE;
}

void UIComboBox::OnMouseMove(UINT flags, CPoint point)
{
    TrackPointer(point);
    CComboBox::OnMouseMove(flags, point);
}

void UIComboBox::TrackPointer(CPoint point)
{
    bool changed = false;
    if (!m_hot && !m_hoverPoll) {
        SetTimer(kHoverTimer, kPollInterval);
        m_hot = m_hoverPoll = 1;
        changed = true;
    }
    if (GetDropButtonRect().PtInRect(point) && !m_dropButtonHot && !m_dropButtonPoll) {
        SetTimer(kDropButtonTimer, kPollInterval);
        m_dropButtonHot = m_dropButtonPoll = 1;
        changed = true;
    }
    if (changed)
        DrawFrame();
}

void UIComboBox::OnTimer(UINT_PTR id)
{
    POINT cursor {};
    ::GetCursorPos(&cursor);
    CRect window;
    GetWindowRect(&window);
    switch (id) {
    case kHoverTimer:
        if (!window.PtInRect(cursor)) {
            KillTimer(kHoverTimer);
            m_hoverPoll = 0;
            m_hot = 0;
            Invalidate(TRUE);
        }
        break;
    case kDropButtonTimer:
        if (!DropButtonRectOf(window).PtInRect(cursor)) {
            KillTimer(kDropButtonTimer);
            m_dropButtonPoll = 0;
            m_dropButtonHot = 0;
            Invalidate(TRUE);
        }
        break;
    case kDropPollTimer:
        ScreenToClient(&cursor);
        TrackPointer(CPoint(cursor));
        break;
    default:
        break;
    }
    CComboBox::OnTimer(id);
}

void UIComboBox::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (key == VK_TAB)
        PostToEnabledParent(m_hWnd, WM_CONTROL_TAB, reinterpret_cast<WPARAM>(m_hWnd), 0);
    CComboBox::OnKeyDown(key, repeat, flags);
}

BOOL UIComboBox::OnMouseWheel(UINT flags, short delta, CPoint point)
{
    // A closed box steps its choice only when it has the focus and the wheel
    // turns over it. The system hands a wheel that nothing under the pointer
    // took to the focus, so without this a typed folder or a chosen format
    // was replaced while the user turned the wheel over another control; and
    // over a box without the focus the wheel changes nothing either. Such a
    // wheel over the box goes on to the windows it lies in, so that a panel
    // that scrolls still scrolls under the pointer.
    if (!GetDroppedState()) {
        CRect box;
        GetWindowRect(&box);
        const HWND focus = ::GetFocus();
        const bool focused = focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
        if (!box.PtInRect(point))
            return TRUE;
        if (!focused) {
            const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(delta));
            const LPARAM lParam = MAKELPARAM(static_cast<WORD>(point.x), static_cast<WORD>(point.y));
            return static_cast<BOOL>(::DefWindowProc(m_hWnd, WM_MOUSEWHEEL, wParam, lParam));
        }
    }
    return CComboBox::OnMouseWheel(flags, delta, point);
}
