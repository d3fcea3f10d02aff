/*
 * Paints a dialog's whole non-client area from skin pictures and fills its client area and static
 * controls in the dialog colours. The constructor loads the button strips and the grip; OnCreate
 * makes the font and brushes, counts the caption buttons and installs the caption hook. From then
 * on the hook tracks the mouse and calls back through RepaintNonClient, and PaintNonClient asks it
 * which frame each button shows. WM_PAINT goes to the overridable DrawBackground instead, so
 * client and frame painting stay separate.
 */
#include "uikit/UIDialog.h"

#include "uikit/CaptionButtons.h"
#include "uikit/DrawTextLong.h"
#include "uikit/SkinCaption.h"
#include "uikit/SkinImage.h"
#include "uikit/UITheme.h"

#include "gdi.h"
#include "user.h"

#include <algorithm>
#include <utility>

namespace {

// The hook keeps a plain function pointer taking a CWnd, so the dialog has to be found again by a
// cast; a window of another class is ignored.
void RepaintNonClient(CWnd* window)
{
    if (auto* dialog = dynamic_cast<UIDialog*>(window))
        dialog->PaintNonClient();
}

// Taking each painted rectangle out of the clip region lets later, larger fills run over it
// without touching it. PaintNonClient relies on this for its order of work.
void FillAndExclude(CDC& dc, const CRect& rect, COLORREF color)
{
    dc.FillSolidRect(&rect, color);
    dc.ExcludeClipRect(&rect);
}

} // namespace

BEGIN_MESSAGE_MAP(UIDialog, CDialog)
    ON_WM_CREATE()
    ON_WM_NCPAINT()
    ON_WM_PAINT()
    ON_WM_NCACTIVATE()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
    ON_WM_CTLCOLOR()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

UIDialog::UIDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
    // A strip that is missing from the skin folder or does not decode comes
    // from the resource library; the grip has no such fallback.
    const std::pair<TImage*, const char*> strips[] = {
        { &m_closeImage, "Cap_Close_Btn.bmp" },
        { &m_maxImage, "Cap_Max_Btn.bmp" },
        { &m_minImage, "Cap_Min_Btn.bmp" },
        { &m_restoreImage, "Cap_Restore_Btn.bmp" },
    };
    for (const auto& [image, name] : strips) {
        if (!LoadSharedSkinFile(*image, name))
            LoadBitmapResourceImage(*image, name);
    }
    m_gripImage.SetNoHandleMode(1);
    LoadSharedSkinFile(m_gripImage, "ResizeGrip.bmp");
}

UIDialog::~UIDialog()
{
    DeleteGdiObjects();
}

// Runs from OnDestroy and again from the destructor, so it must cope with objects that are already
// deleted. The destructor's call covers a dialog whose window was never destroyed through
// OnDestroy.
void UIDialog::DeleteGdiObjects()
{
    m_whiteBrush.DeleteObject();
    m_backgroundBrush.DeleteObject();
    m_captionFont.DeleteObject();
}

void UIDialog::DoDataExchange(CDataExchange*) { }

int UIDialog::OnCreate(LPCREATESTRUCT create)
{
    if (CDialog::OnCreate(create) == -1)
        return -1;
    NONCLIENTMETRICS metrics {};
    metrics.cbSize = sizeof metrics;
    // If the metrics can't be read, the font keeps no handle and PaintNonClient leaves the caption
    // text out.
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        LOGFONT font = metrics.lfCaptionFont;
        font.lfWeight = FW_BOLD;
        m_captionFont.CreateFontIndirect(&font);
        m_captionWidth = metrics.iCaptionWidth;
    }
    const DWORD style = GetStyle();
    // The close button counts as one, and minimise, maximise and help add one each: a dialog with
    // both boxes and no help button gets 3. PaintNonClient uses the count to keep the text clear
    // of the buttons.
    m_buttonCount = 1;
    if (style & WS_MINIMIZEBOX)
        m_buttonCount = 2;
    if (style & WS_MAXIMIZEBOX)
        ++m_buttonCount;
    if (GetExStyle() & WS_EX_CONTEXTHELP)
        ++m_buttonCount;
    m_captionHook.Install(this, &RepaintNonClient);
    // OnCtlColor hands these brushes to the system, which does not take ownership, so they have to
    // live as long as the window does.
    m_whiteBrush.CreateSolidBrush(WhiteColor);
    m_backgroundBrush.CreateSolidBrush(DialogBackgroundColor);
    return 0;
}

BOOL UIDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // DrawBackground fills the entire client rectangle; without this style it would paint over the
    // child controls.
    ModifyStyle(0, WS_CLIPCHILDREN);
    CRect window;
    GetWindowRect(&window);
    RECT work {};
    MONITORINFO monitor {};
    monitor.cbSize = sizeof monitor;
    // The fallback is the primary monitor's work area, used when no monitor information is
    // available.
    if (HMONITOR nearest = MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST);
        nearest && GetMonitorInfo(nearest, &monitor))
        work = monitor.rcWork;
    else
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const CRect area(work);
    // A window larger than the work area shrinks to it and starts at its corner. Otherwise it
    // keeps its size: 400 x 300 in a 1920 x 1040 area at the origin lands at (760, 370).
    const int width = std::min(window.Width(), area.Width());
    const int height = std::min(window.Height(), area.Height());
    MoveWindow(area.left + (area.Width() - width) / 2, area.top + (area.Height() - height) / 2, width, height);
    return TRUE;
}

void UIDialog::DrawBackground(CDC* dc)
{
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, DialogBackgroundColor);
}

void UIDialog::OnPaint()
{
    // The paint DC also validates the update region, so it has to be created even if a derived
    // DrawBackground draws nothing; otherwise WM_PAINT would keep coming.
    CPaintDC dc(this);
    DrawBackground(&dc);
}

BOOL UIDialog::OnEraseBkgnd(CDC*)
{
    // Reports the background as erased, leaving the fill to OnPaint so that the area is not
    // painted twice.
    return TRUE;
}

void UIDialog::OnNcPaint()
{
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so a plain non-zero test would also
    // accept a window that has only a border.
    if ((GetStyle() & WS_CAPTION) != WS_CAPTION) {
        Default(); // without a caption the system's frame stays
        return;
    }
    PaintNonClient();
}

BOOL UIDialog::OnNcActivate(BOOL active)
{
    // The base goes first so that the skin is painted over whatever the default processing drew.
    const BOOL result = CDialog::OnNcActivate(active);
    Invalidate(TRUE);
    PaintNonClient();
    return result;
}

LRESULT UIDialog::OnKickIdle(WPARAM, LPARAM)
{
    // FALSE leaves controls without a command handler enabled.
    UpdateDialogControls(this, FALSE);
    return 0;
}

HBRUSH UIDialog::OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor)
{
    // The brush fills the control while the background colour fills behind its letters, so the two
    // must match. Read-only and disabled edit fields ask as CTLCOLOR_STATIC and therefore get the
    // dialog background, not white.
    switch (ctlColor) {
    case CTLCOLOR_MSGBOX:
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
        dc->SetBkColor(WhiteColor);
        dc->SetTextColor(DialogTextColor);
        return static_cast<HBRUSH>(m_whiteBrush.GetSafeHandle());
    case CTLCOLOR_STATIC:
        dc->SetBkColor(DialogBackgroundColor);
        dc->SetTextColor(DialogTextColor);
        return static_cast<HBRUSH>(m_backgroundBrush.GetSafeHandle());
    default:
        return CDialog::OnCtlColor(dc, wnd, ctlColor);
    }
}

void UIDialog::OnDestroy()
{
    CDialog::OnDestroy();
    DeleteGdiObjects();
}

// The frame is read from the hook at paint time, so a repaint is all it takes to show a changed
// hover or pressed state.
void UIDialog::DrawCaptionButton(CDC& dc, TImage& strip, const CRect& cell, int hitCode)
{
    DrawCaptionStripFrame(dc, strip, cell, m_captionHook.FrameOf(hitCode));
}

void UIDialog::PaintNonClient()
{
    if (!m_hWnd || (GetStyle() & WS_CAPTION) != WS_CAPTION)
        return;
    // A window DC has its origin at the window's top left corner, so the client rectangle goes to
    // screen coordinates and back by the window's position. With the window at (100, 50), a client
    // origin at screen (103, 75) becomes (3, 25). Excluding it keeps the fills below off the
    // client area.
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    const int width = window.Width();
    const int height = window.Height();
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    client.OffsetRect(-window.left, -window.top);
    dc.ExcludeClipRect(&client);

    FillAndExclude(dc, CRect(0, 0, width, 1), FrameColor);
    FillAndExclude(dc, CRect(0, height - 1, width, height), FrameColor);
    FillAndExclude(dc, CRect(0, 0, 1, height), FrameColor);
    FillAndExclude(dc, CRect(width - 1, 0, width, height), FrameColor);

    // The band begins inside the 1-pixel frame. With a dialog frame of 3 and a caption height of
    // 23 its bottom is 26, so it covers rows 1 to 25.
    const CRect caption(1, 1, width - 1, GetSystemMetrics(SM_CYDLGFRAME) + GetSystemMetrics(SM_CYCAPTION));
    PaintSkinCaption(this, &dc, 1, 1, ::GetActiveWindow() == m_hWnd);

    const DWORD style = GetStyle();
    // The lambda runs for the cells the layout hands out. Help borrows the close strip but passes
    // its own hit code, so its hover and pressed states stay separate from those of the close
    // button.
    LayOutCaptionButtons(m_hWnd, FirstCaptionButtonCell(caption.right, caption.top + 1), (style & WS_SYSMENU) != 0,
                         [&](int hitCode, const CRect& cell) {
                             // The help button has no strip of its own.
                             TImage& strip = hitCode == HTCLOSE || hitCode == HTHELP ? m_closeImage
                                 : hitCode == HTMINBUTTON                         ? m_minImage
                                 : IsZoomed()                                     ? m_restoreImage
                                                                                  : m_maxImage;
                             DrawCaptionButton(dc, strip, cell, hitCode);
                         });

    if (m_captionFont.GetSafeHandle()) {
        CString text;
        GetWindowText(text);
        CFont* oldFont = dc.SelectObject(&m_captionFont);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(CaptionTextColor);
        // Room for the buttons is taken off the right: with the caption ending at 399 and three
        // buttons of 18, the text ends at 345. Drawing works on a copy, so the member keeps the
        // full area.
        m_captionTextRect =
            CRect(caption.left + 3, caption.top, caption.right - m_buttonCount * m_captionWidth, caption.bottom);
        CRect textRect = m_captionTextRect;
        DrawTextLong(&dc, text, text.GetLength(), &textRect, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
        // The font must not stay selected in the DC, since a selected font cannot be deleted
        // properly.
        dc.SelectObject(oldFont);
    }
    // Excluded only now, because the buttons and the text still had to be drawn inside the band.
    dc.ExcludeClipRect(&caption);

    // Only resizable dialogs show the grip; it sits in the bottom right corner, just inside the
    // frame line.
    if ((style & WS_THICKFRAME) && m_gripImage.IsValid()) {
        const CRect grip(width - m_gripImage.GetWidth() - 1, height - m_gripImage.GetHeight() - 1, width - 1,
                         height - 1);
        m_gripImage.Blt(dc, grip.left, grip.top, SRCCOPY);
        dc.ExcludeClipRect(&grip);
    }
    // Everything painted so far is clipped out, so this reaches only the border strips that remain
    // between the frame line, the caption and the client area.
    dc.FillSolidRect(CRect(0, 0, width, height), DialogBackgroundColor);
}
