#include "palettes/PanelWnd.h"

#include "palettes/PaletteLook.h"

#include "uikit/UIMemDC.h"

BEGIN_MESSAGE_MAP(PanelWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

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
