/*
 * Paints a strip of hues, one pixel line at a time. The setters keep the start hue, span,
 * direction, saturation and value; OnPaint reads them all, works out a hue for each line and has
 * HsvToRgb turn it into a colour.
 */
#include "adjust/HueBar.h"

#include "adjust/ChildOver.h"
#include "uikit/UIMemDC.h"

#include <cmath>
#include <utility>

namespace lum::adjust {

BEGIN_MESSAGE_MAP(HueBar, CWnd)
    ON_WM_PAINT()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL HueBar::CreateOver(UINT controlId, CWnd* parent, UINT id)
{
    return CreateChildOver(*this, "HueBar", WS_EX_CLIENTEDGE, controlId, parent, id);
}

int HueBar::SetStartHue(int degrees, BOOL redraw)
{
    const int previous = m_startHue;
    // The remainder keeps the sign of degrees, so a negative one is lifted by 360: -180 becomes
    // 180.
    int hue = degrees % 360;
    if (hue < 0)
        hue += 360;
    if (hue != m_startHue) {
        m_startHue = hue;
        if (redraw && GetSafeHwnd())
            Invalidate(TRUE);
    }
    return previous;
}

// This and the three setters below only store their value, so a strip on screen shows it at its
// next paint.
int HueBar::SetDirection(int direction) { return std::exchange(m_direction, direction); }

int HueBar::SetSpan(int degrees) { return std::exchange(m_span, degrees); }

double HueBar::SetSaturation(double saturation) { return std::exchange(m_saturation, saturation); }

double HueBar::SetValue(double value) { return std::exchange(m_value, value); }

COLORREF HueBar::HsvToRgb(double hue, double saturation, double value)
{
    double red = value;
    double green = value;
    double blue = value;
    if (saturation != 0) {
        // 360 is the same red as 0, but would give k = 6 and so the black of the default case.
        if (hue == 360)
            hue = 0;
        // k is the sixth of the colour circle and f the way through it. Hue 90 at full saturation
        // and value gives k = 1, f = 0.5, q = 0.5 and p = 0, which comes out as RGB(127, 255, 0).
        const int k = static_cast<int>(hue / 60);
        const double f = hue / 60 - k;
        const double p = value * (1 - saturation);
        const double q = value * (1 - saturation * f);
        const double t = value * (1 - saturation * (1 - f));
        switch (k) {
        case 0: red = value, green = t, blue = p; break;
        case 1: red = q, green = value, blue = p; break;
        case 2: red = p, green = value, blue = t; break;
        case 3: red = p, green = q, blue = value; break;
        case 4: red = t, green = p, blue = value; break;
        case 5: red = value, green = p, blue = q; break;
        default: red = green = blue = 0; break;
        }
    }
    return RGB(static_cast<BYTE>(red * 255), static_cast<BYTE>(green * 255), static_cast<BYTE>(blue * 255));
}

// The strip only shows hues; the wheel over it must not reach the focused bar.
BOOL HueBar::OnMouseWheel(UINT, short, CPoint) { return TRUE; }

void HueBar::OnPaint()
{
    CPaintDC paint(this);
    UIMemDC dc(&paint, FALSE);
    const COLORREF oldBack = dc.GetBkColor();
    CRect client;
    GetClientRect(&client);
    const bool across = m_direction == 0 || m_direction == 1;
    // One more than the pixels along the strip, so the division below never meets a zero; the last
    // line falls just outside the client area.
    const int count = (across ? client.Width() : client.Height()) + 1;
    for (int i = 0; i < count; ++i) {
        // With start 180, span 360 and count 360, i = 180 gives 360, which fmod brings back to 0:
        // red in the middle.
        const double hue = std::fmod(static_cast<double>(m_span * i) / count + m_startHue, 360.0);
        CRect strip;
        switch (m_direction) {
        case 0: strip.SetRect(client.left + i, client.top, client.left + i + 1, client.bottom); break;
        case 1: strip.SetRect(client.right - 1 - i, client.top, client.right - i, client.bottom); break;
        case 2: strip.SetRect(client.left, client.top + i, client.right, client.top + i + 1); break;
        default: strip.SetRect(client.left, client.bottom - 1 - i, client.right, client.bottom - i); break;
        }
        dc.FillSolidRect(&strip, HsvToRgb(hue, m_saturation, m_value));
    }
    // FillSolidRect changes the background colour of the context, so the old one is put back.
    dc.SetBkColor(oldBack);
}

} // namespace lum::adjust
