/*
 * Draws a gamma curve over a dotted grid in a child window. A full paint and a change of gamma
 * both draw the grid before the current curve, so the curve lies on top. A change of gamma erases
 * the old curve by drawing it again in the background colour, which works because the same gamma
 * and window size give the same points. Grid lines and curve share one plot rectangle, so they
 * stay aligned.
 */
#include "adjust/GammaCurve.h"

#include "adjust/ChildOver.h"

#include <cmath>

namespace lum::adjust {

namespace {

// The plot's area: the client rectangle less its last column and row.
CRect PlotRect(const CWnd& wnd)
{
    CRect r;
    wnd.GetClientRect(&r);
    // Lines drawn at r.right or r.bottom then still fall inside the window: a client 201 wide
    // gives 200, its last column.
    r.right -= 1;
    r.bottom -= 1;
    return r;
}

} // namespace

BEGIN_MESSAGE_MAP(GammaCurve, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL GammaCurve::CreateOver(UINT controlId, CWnd* parent, UINT id)
{
    return CreateChildOver(*this, "GammaCurve", 0, controlId, parent, id);
}

double GammaCurve::SetGamma(double gamma, BOOL redraw)
{
    const double previous = m_gamma;
    if (gamma == m_gamma)
        return previous;
    m_gamma = gamma;
    if (redraw && GetSafeHwnd()) {
        CClientDC dc(this);
        // Erasing also wipes the grid dots the old curve crossed, so the grid must follow before
        // the new curve.
        DrawCurve(dc, previous, m_backColor);
        DrawGrid(dc);
        DrawCurve(dc, m_gamma, m_curveColor);
    }
    return previous;
}

int GammaCurve::AddHorzGridLine(double position)
{
    m_horzLines.push_back(position);
    return static_cast<int>(m_horzLines.size());
}

int GammaCurve::AddVertGridLine(double position)
{
    m_vertLines.push_back(position);
    return static_cast<int>(m_vertLines.size());
}

BOOL GammaCurve::OnEraseBkgnd(CDC*) { return TRUE; }

// The plot only shows the value; the wheel over it must not reach the focused bar.
BOOL GammaCurve::OnMouseWheel(UINT, short, CPoint) { return TRUE; }

void GammaCurve::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // Background erasing is suppressed, so this fill has to cover the whole client area.
    dc.FillSolidRect(&client, m_backColor);
    DrawGrid(dc);
    DrawCurve(dc, m_gamma, m_curveColor);
}

void GammaCurve::DrawGrid(CDC& dc) const
{
    if (m_frame) {
        CRect client;
        GetClientRect(&client);
        CBrush frame(m_frameColor);
        dc.FrameRect(&client, &frame);
    }
    const CRect r = PlotRect(*this);
    // The gaps of the dotted lines show the window's own background.
    const COLORREF oldBack = dc.SetBkColor(m_backColor);
    const double horzSpan = m_horzMax - m_horzMin;
    const double vertSpan = m_vertMax - m_vertMin;
    // An empty range has no scale: its lines are left out.
    if (horzSpan != 0) {
        CPen pen(PS_DOT, 1, m_vertGridColor);
        CPen* old = dc.SelectObject(&pen);
        for (double v : m_vertLines) {
            const int x = r.left + static_cast<int>(r.Width() * v / horzSpan);
            dc.MoveTo(x, r.top + 1);
            dc.LineTo(x, r.bottom);
        }
        // The pen must leave the device context before it is destroyed at the end of this block.
        dc.SelectObject(old);
    }
    if (vertSpan != 0) {
        CPen pen(PS_DOT, 1, m_horzGridColor);
        CPen* old = dc.SelectObject(&pen);
        for (double v : m_horzLines) {
            const int y = r.top + static_cast<int>(r.Height() * v / vertSpan);
            dc.MoveTo(r.left + 1, y);
            dc.LineTo(r.right, y);
        }
        dc.SelectObject(old);
    }
    dc.SetBkColor(oldBack);
}

void GammaCurve::DrawCurve(CDC& dc, double gamma, COLORREF color) const
{
    const CRect r = PlotRect(*this);
    const int width = r.Width();
    const int height = r.Height();
    // About two pixels a segment: a width of 201 gives 100 segments of 2.01, so the last point
    // still meets the right edge. A width below 2 gives none and would divide by zero below.
    const int segments = width / 2;
    if (segments < 1)
        return;
    const double step = static_cast<double>(width) / segments;
    std::vector<POINT> points;
    points.reserve(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        const double xd = i * step;
        // With gamma 2 and height 100, the middle gives 0.5^0.5 * 100 = 70.7, plotted 71 pixels
        // above the bottom.
        const double y = std::pow(xd / width, 1.0 / gamma) * height;
        points.push_back({ static_cast<LONG>(xd + 0.5) + r.left, r.bottom - static_cast<LONG>(y + 0.5) });
    }
    CPen pen(PS_SOLID, 1, color);
    CPen* old = dc.SelectObject(&pen);
    dc.Polyline(points.data(), static_cast<int>(points.size()));
    dc.SelectObject(old);
}

} // namespace lum::adjust
