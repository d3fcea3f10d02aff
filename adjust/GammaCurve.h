// The plot of the gamma function y = x^(1 / gamma) of the gamma dialog, over a
// dotted grid. A new gamma is drawn at once on the window, without a repaint
// of the whole window.
#pragma once

#include "afxwin.h"

#include <vector>

namespace lum::adjust {

class GammaCurve : public CWnd {
public:
    // Takes the place of the parent's control `controlId` (see CreateChildOver).
    BOOL CreateOver(UINT controlId, CWnd* parent, UINT id);

    // Answers the previous gamma; with `redraw` a change is drawn at once.
    double SetGamma(double gamma, BOOL redraw);
    double GetGamma() const { return m_gamma; }

    // Each setter stores only a different value and answers the previous one.
    double SetMinGamma(double value) { return Store(m_minGamma, value); }
    double SetMaxGamma(double value) { return Store(m_maxGamma, value); }
    double SetVertRangeMin(double value) { return Store(m_vertMin, value); }
    double SetVertRangeMax(double value) { return Store(m_vertMax, value); }
    double SetHorzRangeMin(double value) { return Store(m_horzMin, value); }
    double SetHorzRangeMax(double value) { return Store(m_horzMax, value); }
    double GetMinGamma() const { return m_minGamma; }
    double GetMaxGamma() const { return m_maxGamma; }

    // Grid lines at positions of the range; each answers the number of lines of its kind.
    int AddHorzGridLine(double position);
    int AddVertGridLine(double position);
    void ClearHorzGridLines() { m_horzLines.clear(); }
    void ClearVertGridLines() { m_vertLines.clear(); }

    void SetBackColor(COLORREF color) { m_backColor = color; }
    COLORREF GetBackColor() const { return m_backColor; }
    void SetCurveColor(COLORREF color) { m_curveColor = color; }
    COLORREF GetCurveColor() const { return m_curveColor; }
    void SetFrame(BOOL frame) { m_frame = frame; }
    BOOL GetFrame() const { return m_frame; }
    void SetFrameColor(COLORREF color) { m_frameColor = color; }
    COLORREF GetFrameColor() const { return m_frameColor; }
    void SetVertGridColor(COLORREF color) { m_vertGridColor = color; }
    COLORREF GetVertGridColor() const { return m_vertGridColor; }
    void SetHorzGridColor(COLORREF color) { m_horzGridColor = color; }
    COLORREF GetHorzGridColor() const { return m_horzGridColor; }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    static double Store(double& field, double value)
    {
        const double previous = field;
        if (value != field)
            field = value;
        return previous;
    }
    void DrawGrid(CDC& dc) const;
    void DrawCurve(CDC& dc, double gamma, COLORREF color) const;

    double m_minGamma { 0.1 }; // kept for callers; the plot does not use them
    double m_maxGamma { 5.0 };
    double m_gamma { 1.0 };
    double m_vertMin { 0.0 };
    double m_vertMax { 1.0 };
    double m_horzMin { 0.0 };
    double m_horzMax { 1.0 };
    COLORREF m_backColor { RGB(0, 0, 0) };
    COLORREF m_curveColor { RGB(255, 255, 255) };
    BOOL m_frame { FALSE };
    COLORREF m_frameColor { RGB(0, 0, 0) };
    COLORREF m_vertGridColor { RGB(0, 0, 0) };
    COLORREF m_horzGridColor { RGB(0, 0, 0) };
    std::vector<double> m_vertLines;
    std::vector<double> m_horzLines;
};

} // namespace lum::adjust
