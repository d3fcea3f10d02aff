/*
 * Creates the selection rectangle as a translucent popup or a plain child and fills it with one
 * colour. The colour is stored before CreateEx because OnCreate already runs inside that call and
 * uses it.
 */
#include "uikit/UIMarqueeWnd.h"

namespace {

constexpr BYTE kMarqueeAlpha = 64;
constexpr int kBand = 4;

} // namespace

BEGIN_MESSAGE_MAP(UIMarqueeWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL UIMarqueeWnd::Create(COLORREF color, CWnd* parent, int)
{
    m_color = color;
    if (IsLayered()) {
        // A layered window must be top-level: a popup owned by the parent.
        return CreateEx(WS_EX_LAYERED | WS_EX_TRANSPARENT, nullptr, "", WS_POPUP, 0, 0, 0, 0, AfxGetSafeHwnd(parent),
                        nullptr);
    }
    return CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 0, 0), parent, 0);
}

int UIMarqueeWnd::OnCreate(LPCREATESTRUCT)
{
    if (Default() == -1)
        return -1;
    if (IsLayered())
        m_layering.SetAttributes(m_hWnd, m_color, kMarqueeAlpha, LWA_ALPHA);
    return 0;
}

void UIMarqueeWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CRect inner = client;
    inner.DeflateRect(kBand, kBand);
    // The middle is filled and then clipped out, leaving the last fill only the 4-pixel edge. At 8
    // pixels or less either way the middle is empty and one fill does it all.
    if (!inner.IsRectEmpty()) {
        dc.FillSolidRect(&inner, m_color);
        dc.ExcludeClipRect(&inner);
    }
    dc.FillSolidRect(&client, m_color);
}
