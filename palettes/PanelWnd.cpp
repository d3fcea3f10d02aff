/*
 * Turns window messages into the virtual steps a panel overrides, after the default handling,
 * except that settings are kept before it on destruction. Painting fills the background into a
 * UIMemDC and then calls Paint. Sub-panels report changes by posted message, so the owner acts
 * after the current handler has returned.
 */
#include "palettes/PanelWnd.h"

#include "palettes/PaletteLook.h"
#include "palettes/PaletteMessages.h"

#include "uikit/UIMemDC.h"

BEGIN_MESSAGE_MAP(PanelWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_SHOWWINDOW()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void PanelWnd::DestroyOwnWindow()
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        DestroyWindow();
}

int PanelWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    CreateControls();
    return 0;
}

void PanelWnd::OnDestroy()
{
    KeepSettings();
    Default();
    DestroyControls();
}

void PanelWnd::OnSize(UINT, int cx, int cy)
{
    Default();
    PlaceControls(cx, cy);
}

void PanelWnd::OnShowWindow(BOOL show, UINT)
{
    Default();
    if (show)
        Shown();
}

// Claims the background is erased: OnPaint fills the whole client area, so erasing here would only
// add flicker.
BOOL PanelWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void PanelWnd::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, lum::palettes::kBackground);
    Paint(&dc, client);
}

BOOL SubPanelWnd::CreateSubPanel(CWnd* owner, const char* title, const RECT& rect)
{
    m_owner = owner;
    return lum::palettes::CreatePaletteWindow(this, owner, title, rect, 0);
}

void SubPanelWnd::PostToOwner(UINT message, WPARAM wParam) const
{
    if (m_owner && m_owner->GetSafeHwnd())
        ::PostMessage(m_owner->GetSafeHwnd(), message, wParam, 0);
}

void SubPanelWnd::TellOwner() const
{
    PostToOwner(lum::palettes::WM_SUBPALETTE_CHANGED, reinterpret_cast<WPARAM>(m_hWnd));
}
