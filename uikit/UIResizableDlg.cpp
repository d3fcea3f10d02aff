/*
 * Makes a dialog resizable by remembering its last client size and passing each change on to the
 * anchored controls. OnCreate records the template's size as the minimum, OnInitDialog restores
 * the stored placement, and OnSize computes the growth that MoveAnchoredControls applies.
 * OnDestroy saves the placement while the window and the recorded sizes still exist, then resets
 * them so that the object can create its window again.
 */
#include "uikit/UIResizableDlg.h"

#include "afxmsg.h"
#include "env/RegKey.h"
#include "uikit/AnchorLayout.h"

#include <algorithm>
#include <string>

namespace {

RECT NearestWorkArea(HWND hwnd)
{
    RECT window {};
    ::GetWindowRect(hwnd, &window);
    MONITORINFO info {};
    // GetMonitorInfo fails unless the structure's size is filled in first.
    info.cbSize = sizeof(info);
    HMONITOR monitor = ::MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST);
    if (monitor && ::GetMonitorInfo(monitor, &info))
        return info.rcWork;
    RECT work {};
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

} // namespace


BEGIN_MESSAGE_MAP(UIResizableDlg, UIDialog)
    ON_WM_CREATE()
    ON_WM_GETMINMAXINFO()
    ON_WM_SIZE()
    ON_WM_NCHITTEST()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIResizableDlg::UIResizableDlg(UINT templateId, CWnd* parent) : UIDialog(templateId, parent), m_templateId(templateId)
{
}

UIResizableDlg::~UIResizableDlg() = default;

void UIResizableDlg::AddAnchor(UINT controlId, UINT flags)
{
    if ((flags & 0xFFFF) == 0)
        return;
    // Control 0x3E9 with flags 0x5 is stored as 0x000503E9.
    m_anchors.push_back((controlId & 0xFFFF) | (flags << 16));
}

// Template id 130 gives "0082_", so its width is stored as "0082_Width".
void UIResizableDlg::GetPlacementPrefix(CString& prefix) const { prefix.Format("%04x_", m_templateId); }

BOOL UIResizableDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    if (m_savePlacement)
        RestorePlacement();
    return FALSE;
}

void UIResizableDlg::RestorePlacement()
{
    CString prefix;
    GetPlacementPrefix(prefix);
    const std::string p(prefix.GetString());
    RegKey key(RegKey::UserProgramVersion, kRegistrySubkey);
    DWORD showCmd = 0;
    // Without a stored ShowCmd there is no saved placement, and the dialog stays where it was
    // created.
    if (!key.GetDWORD((p + "ShowCmd").c_str(), &showCmd))
        return;
    if (showCmd == SW_SHOWMAXIMIZED) {
        ShowWindow(SW_SHOWMAXIMIZED);
        return;
    }
    DWORD x = 0, y = 0, width = 0, height = 0;
    // Position counts only when both X and Y are present; otherwise the dialog is centred.
    const bool centred = !key.GetDWORD((p + "X").c_str(), &x) || !key.GetDWORD((p + "Y").c_str(), &y);
    key.GetDWORD((p + "Width").c_str(), &width);
    key.GetDWORD((p + "Height").c_str(), &height);

    const RECT work = NearestWorkArea(m_hWnd);
    const LONG workWidth = work.right - work.left;
    const LONG workHeight = work.bottom - work.top;
    // A size missing from the registry (or damaged to nothing) would make the
    // dialog vanish: it is never smaller than its template.
    LONG w = static_cast<LONG>(std::min<DWORD>(width, static_cast<DWORD>(workWidth)));
    // Compared as DWORD, so a damaged value that would be negative as a LONG counts as huge and is
    // cut to the work area.
    LONG h = static_cast<LONG>(std::min<DWORD>(height, static_cast<DWORD>(workHeight)));
    // The minimum is itself limited to the work area. With a template 400 wide and a work area of
    // 1920, a stored 0 becomes 400 and a stored 5000 becomes 1920.
    w = std::max<LONG>(w, std::min<LONG>(m_minTrackWidth, workWidth));
    h = std::max<LONG>(h, std::min<LONG>(m_minTrackHeight, workHeight));

    LONG left = 0, top = 0;
    if (centred) {
        left = work.left + (workWidth - w) / 2;
        top = work.top + (workHeight - h) / 2;
    } else {
        // X and Y are offsets from the work area's corner. A window saved 20 pixels left of it
        // comes back as -20 and is moved to 0.
        LONG px = std::max<LONG>(0, static_cast<LONG>(x));
        LONG py = std::max<LONG>(0, static_cast<LONG>(y));
        // With a work area of 1920 and a width of 800, an offset of 1500 becomes 1120. As w never
        // exceeds the work area, the result cannot fall below 0.
        if (px + w > workWidth)
            px = workWidth - w;
        if (py + h > workHeight)
            py = workHeight - h;
        left = work.left + px;
        top = work.top + py;
    }
    MoveWindow(left, top, w, h, TRUE);
}

void UIResizableDlg::SavePlacement()
{
    // m_laidOut is set by the first size change after the initial one, so a dialog that kept its
    // initial size writes nothing.
    if (!m_savePlacement || !m_laidOut || m_lastWidth == 0)
        return;
    CString prefix;
    GetPlacementPrefix(prefix);
    const std::string p(prefix.GetString());
    RegKey key(RegKey::UserProgramVersion, kRegistrySubkey);
    if (IsZoomed()) {
        // Only the state is written, as the rectangle of a maximised window is not the one to
        // restore.
        key.SetDWORD((p + "ShowCmd").c_str(), SW_SHOWMAXIMIZED);
        return;
    }
    RECT window {};
    GetWindowRect(&window);
    const RECT work = NearestWorkArea(m_hWnd);
    key.SetDWORD((p + "ShowCmd").c_str(), SW_SHOWNORMAL);
    key.SetDWORD((p + "X").c_str(), static_cast<DWORD>(window.left - work.left));
    key.SetDWORD((p + "Y").c_str(), static_cast<DWORD>(window.top - work.top));
    key.SetDWORD((p + "Width").c_str(), static_cast<DWORD>(window.right - window.left));
    key.SetDWORD((p + "Height").c_str(), static_cast<DWORD>(window.bottom - window.top));
}

int UIResizableDlg::OnCreate(LPCREATESTRUCT create)
{
    if (UIDialog::OnCreate(create) == -1)
        return -1;
    RECT window {};
    GetWindowRect(&window);
    m_minTrackWidth = window.right - window.left;
    m_minTrackHeight = window.bottom - window.top;
    return 0;
}

void UIResizableDlg::OnGetMinMaxInfo(MINMAXINFO* info)
{
    // Windows asks for these limits before WM_CREATE too, when the sizes are still 0; the base
    // class answers then.
    if (m_minTrackWidth > 0 && m_minTrackHeight > 0) {
        info->ptMinTrackSize.x = m_minTrackWidth;
        info->ptMinTrackSize.y = m_minTrackHeight;
        return;
    }
    UIDialog::OnGetMinMaxInfo(info);
}

void UIResizableDlg::MoveAnchoredControls(int dx, int dy)
{
    RECT client {};
    GetClientRect(&client);
    for (DWORD anchor : m_anchors) {
        CWnd* control = GetDlgItem(static_cast<int>(anchor & 0xFFFF));
        if (!control || !control->m_hWnd)
            continue;
        const UINT flags = (anchor >> 16) & 0xFF;
        RECT placed = ShiftAnchored(GetLayoutWindowRect(control, m_hWnd), client, flags, dx, dy);
        RECT view = PrepareLayoutRect(control, placed);
        control->MoveWindow(&view, TRUE);
        control->Invalidate(FALSE);
    }
}

RECT UIResizableDlg::GetGripRect() const
{
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    return RECT { client.right - ::GetSystemMetrics(SM_CXHSCROLL), client.bottom - ::GetSystemMetrics(SM_CYVSCROLL),
                  client.right, client.bottom };
}

void UIResizableDlg::OnSize(UINT type, int cx, int cy)
{
    UIDialog::OnSize(type, cx, cy);
    // Leaving before the last size is updated keeps the zero size of a minimised window out of the
    // next difference.
    if (type == SIZE_MINIMIZED)
        return;
    const int dx = cx - m_lastWidth;
    const int dy = cy - m_lastHeight;
    // The first size only sets the baseline. After that, growing from 400 to 460 gives dx 60.
    if (m_lastWidth != 0) {
        m_laidOut = TRUE;
        MoveAnchoredControls(dx, dy);
    }
    m_lastWidth = cx;
    m_lastHeight = cy;
    if (m_sizeGrip) {
        RECT grip = GetGripRect();
        InvalidateRect(&grip, TRUE);
    }
}

LRESULT UIResizableDlg::OnNcHitTest(CPoint point)
{
    LRESULT hit = UIDialog::OnNcHitTest(point);
    if (hit != HTCLIENT || !m_sizeGrip)
        return hit;
    RECT window {};
    GetWindowRect(&window);
    // The hit-test point is in screen coordinates, so the corner comes from the window rectangle
    // and not from GetGripRect. Reporting HTBOTTOMRIGHT makes Windows do the sizing.
    RECT corner { window.right - ::GetSystemMetrics(SM_CXHSCROLL), window.bottom - ::GetSystemMetrics(SM_CYVSCROLL),
                  window.right, window.bottom };
    return ::PtInRect(&corner, point) ? HTBOTTOMRIGHT : hit;
}

void UIResizableDlg::OnDestroy()
{
    // Must come first: it needs the live window and the fields reset below.
    SavePlacement();
    m_minTrackWidth = m_minTrackHeight = 0;
    m_lastWidth = m_lastHeight = 0;
    m_laidOut = FALSE;
    UIDialog::OnDestroy();
}
