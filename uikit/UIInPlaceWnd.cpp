/*
 * Runs one text edit at a time in a frame window that is hidden between edits. BeginEdit stores
 * the callback, sizes and shows the frame and the edit, and registers a mouse filter; each text
 * update measures the text again and resizes both windows. Return, Escape, a lost focus or a click
 * elsewhere all lead to Finish, which reports once and hides the windows. A set m_callback marks
 * an edit that has not been reported as ended, so Create must come first and Finish must clear
 * that field before anything moves the focus.
 */
#include "uikit/UIInPlaceWnd.h"

#include "uikit/MouseHook.h"

#include <algorithm>
#include <cstring>

namespace {

int BorderWidth()
{
    // Read on the first call and then kept, so a later change of the metric goes unnoticed.
    static const int border = ::GetSystemMetrics(SM_CXDLGFRAME);
    return border;
}

} // namespace

BEGIN_MESSAGE_MAP(UIInPlaceWnd::Frame, CWnd)
    ON_WM_NCPAINT()
END_MESSAGE_MAP()

void UIInPlaceWnd::Frame::OnNcPaint()
{
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    // A window DC has its origin at the window's own corner, so the screen rectangle is moved to
    // (0, 0).
    window.OffsetRect(-window.left, -window.top);
    CRect interior = window;
    interior.DeflateRect(BorderWidth(), BorderWidth());
    // Rectangle fills as well as outlines; without the exclusion it would paint over the edit
    // inside the border.
    dc.ExcludeClipRect(&interior);
    dc.Rectangle(&window);
    dc.DrawFocusRect(&window);
    window.DeflateRect(1, 1);
    dc.DrawFocusRect(&window);
}

BEGIN_MESSAGE_MAP(UIInPlaceWnd, UIEditCtrl)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
    ON_WM_SETCURSOR()
    ON_CONTROL_REFLECT_EX(EN_UPDATE, OnReflectUpdate)
END_MESSAGE_MAP()

UIInPlaceWnd::~UIInPlaceWnd()
{
    // Tearing down is no commit: the owner may be going away itself.
    if (m_callback)
        UnregisterMouseHookCallback(this);
    // Cleared before the windows go: destroying a focused edit makes it lose the focus, and
    // OnKillFocus would commit if a callback were still set.
    m_callback = nullptr;
    m_userData = nullptr;
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
    if (m_frame.m_hWnd && ::IsWindow(m_frame.m_hWnd))
        m_frame.DestroyWindow();
}

BOOL UIInPlaceWnd::Create(CWnd* owner)
{
    if (!owner || !owner->m_hWnd)
        return FALSE;
    // Frame and edit are both created empty and without WS_VISIBLE; BeginEdit gives them their
    // size and shows them.
    if (!m_frame.CreateEx(0, AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_IBEAM)), "UIInPlaceFrame",
                          WS_CHILD | WS_CLIPCHILDREN | WS_DLGFRAME, CRect(0, 0, 0, 0), owner, 0))
        return FALSE;
    if (!CEdit::Create(WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN, CRect(0, 0, 0, 0),
                       &m_frame, 0))
        return FALSE;
    LimitText(EditIMEHook::kMaxChars);
    m_imeHook.HookWindow(this);
    return TRUE;
}

SIZE UIInPlaceWnd::MeasureText(const char* text)
{
    CClientDC dc(this);
    // A fresh DC holds the system font, so the edit's own font is selected for the measurement to
    // match what is displayed.
    CFont* font = GetFont();
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    CRect minimum(0, 0, 0, 0);
    dc.DrawText("  ", 2, &minimum, DT_CALCRECT);
    minimum.right -= 2;
    const char* shown = text ? text : "";
    CRect measured(0, 0, 0, 0);
    dc.DrawText(shown, static_cast<int>(strlen(shown)), &measured, DT_CALCRECT);
    if (oldFont)
        dc.SelectObject(oldFont);
    // The minimum keeps an empty edit visible: if two spaces measure 8 by 16, empty text yields (8
    // - 2) + 2 = 8 by 16 + 1 = 17.
    return SIZE { std::max(minimum.Width(), measured.Width()) + 2, std::max(minimum.Height(), measured.Height()) + 1 };
}

CRect UIInPlaceWnd::PlaceFrame(int x, int y, SIZE text) const
{
    CRect client;
    ::GetClientRect(::GetParent(m_frame.m_hWnd), &client);
    const int border = BorderWidth();
    // In an owner 400 wide with a border of 3, text 100 wide needs 106, below the limit of 340. At
    // x = 350 the right edge would be 456, so left moves back by 56 to 294. As the width stays
    // within 85 % of the owner, this shift cannot push left below 0.
    const int width = std::min(static_cast<int>(text.cx) + 2 * border, client.Width() * 85 / 100);
    const int height = std::min(static_cast<int>(text.cy) + 2 * border, client.Height() * 85 / 100);
    int left = std::max(x, 0);
    int top = std::max(y, 0);
    if (left + width > client.right)
        left -= left + width - client.right;
    if (top + height > client.bottom)
        top -= top + height - client.bottom;
    return CRect(left, top, left + width, top + height);
}

void UIInPlaceWnd::BeginEdit(int x, int y, const char* text, Callback callback, void* userData)
{
    if (!m_hWnd)
        return;
    m_callback = callback;
    m_userData = userData;
    const CRect frame = PlaceFrame(x, y, MeasureText(text));
    m_frame.SetWindowPos(nullptr, frame.left, frame.top, frame.Width(), frame.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowText(text ? text : "");
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);

    // The text change above may have resized the frame already.
    CRect placed;
    m_frame.GetWindowRect(&placed);
    const int border = BorderWidth();
    ::SetWindowPos(m_frame.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // The edit fills the frame's interior: a frame 106 wide with a border of 3 leaves 100.
    SetWindowPos(nullptr, 0, 0, placed.Width() - 2 * border, placed.Height() - 2 * border,
                 SWP_NOZORDER | SWP_SHOWWINDOW);
    SetFocus();
    RegisterMouseHookCallback(this, &UIInPlaceWnd::MouseFilter);
}

void UIInPlaceWnd::EndEdit()
{
    Finish(kCommit);
}

void UIInPlaceWnd::CancelEdit()
{
    Finish(kCancel);
}

void UIInPlaceWnd::Finish(int code)
{
    // The callback is taken first: hiding the focused edit makes it lose the
    // focus, and that must not end the same edit a second time.
    Callback callback = m_callback;
    void* userData = m_userData;
    m_callback = nullptr;
    m_userData = nullptr;
    UnregisterMouseHookCallback(this);
    // Called while the edit is still shown and holds its text, so the owner can read the result
    // from the window.
    if (callback)
        callback(userData, m_hWnd, code);
    // SWP_NOSIZE is absent, so the zero size takes effect and the window collapses as it hides;
    // the next BeginEdit sizes it again.
    if (m_frame.m_hWnd)
        m_frame.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL UIInPlaceWnd::IsEditing() const
{
    // Visibility is the state itself; no separate flag has to be kept in step.
    return m_hWnd && IsWindowVisible();
}

void UIInPlaceWnd::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    CWnd* owner = m_frame.GetParent();
    if (key == VK_ESCAPE) {
        // Ends the edit before the owner takes the focus; in the other order OnKillFocus would
        // find the callback and commit instead.
        CancelEdit();
        if (owner)
            owner->SetFocus();
    } else if (key == VK_RETURN && !(::GetKeyState(VK_SHIFT) & 0x8000)) {
        // Shift as it was when this key was pressed: Shift+Return breaks the line.
        EndEdit();
        if (owner)
            owner->SetFocus();
        return;
    }
    UIEditCtrl::OnKeyDown(key, repeat, flags);
}

void UIInPlaceWnd::OnChar(UINT ch, UINT repeat, UINT flags)
{
    // The character of the Return that ended the edit arrives afterwards; a
    // hidden edit takes no typing.
    if (!IsEditing())
        return;
    UIEditCtrl::OnChar(ch, repeat, flags);
}

void UIInPlaceWnd::OnKillFocus(CWnd* next)
{
    UIEditCtrl::OnKillFocus(next);
    // No callback means that Finish has already begun, or that nobody is to be told.
    if (m_callback)
        EndEdit();
}

BOOL UIInPlaceWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(::LoadCursor(nullptr, IDC_IBEAM));
    return TRUE;
}

BOOL UIInPlaceWnd::OnReflectUpdate()
{
    CString text;
    GetWindowText(text);
    CRect frame;
    m_frame.GetWindowRect(&frame);
    ::MapWindowPoints(nullptr, ::GetParent(m_frame.m_hWnd), reinterpret_cast<POINT*>(&frame), 2);
    // The present corner is passed back in, so the frame grows right and down until it meets the
    // owner's edge, and only then shifts left or up.
    const CRect placed = PlaceFrame(frame.left, frame.top, MeasureText(text));
    m_frame.SetWindowPos(nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
                         SWP_NOZORDER | SWP_NOACTIVATE);
    const int border = BorderWidth();
    SetWindowPos(nullptr, 0, 0, placed.Width() - 2 * border, placed.Height() - 2 * border,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    if (m_callback)
        m_callback(m_userData, m_hWnd, kChanged);
    // FALSE lets the notification travel on to the parent window.
    return FALSE;
}

int UIInPlaceWnd::MouseFilter(void* owner, UINT message, MOUSEHOOKSTRUCT* data)
{
    auto* self = static_cast<UIInPlaceWnd*>(owner);
    // Messages for the edit itself pass, so a click in the text moves the caret. The frame has a
    // different handle, so a click on its border commits.
    if (!self || !data || data->hwnd == self->m_hWnd)
        return FALSE;
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        // Other windows show their own cursor but take no hover while editing.
        ::PostMessage(data->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(data->hwnd),
                      MAKELPARAM(data->wHitTestCode, message));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        self->EndEdit();
        return TRUE;
    default:
        return FALSE;
    }
}
