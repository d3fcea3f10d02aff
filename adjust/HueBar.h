// A strip of hues of the hue, saturation and lightness dialog: span degrees of
// hue from a start hue, at one saturation and value, drawn in one of four
// directions. The dialog turns its result bar so that its middle shows the hue
// that red is turned into.
#pragma once

#include "afxwin.h"

namespace lum::adjust {

class HueBar : public CWnd {
public:
    // Takes the place of the parent's control `controlId` (see CreateChildOver),
    // with a sunken edge.
    BOOL CreateOver(UINT controlId, CWnd* parent, UINT id);

    // The start hue is kept in 0..359; each answers the previous start hue.
    int SetStartHue(int degrees, BOOL redraw);
    int SetCentreHue(int degrees, BOOL redraw) { return SetStartHue(-degrees - m_span / 2, redraw); }
    int SetEndHue(int degrees, BOOL redraw) { return SetStartHue(-degrees - m_span, redraw); }
    int GetStartHue() const { return m_startHue; }

    // 0 left to right, 1 right to left, 2 top down, 3 bottom up.
    int SetDirection(int direction);
    int GetDirection() const { return m_direction; }
    int SetSpan(int degrees);
    int GetSpan() const { return m_span; }
    double SetSaturation(double saturation);
    double GetSaturation() const { return m_saturation; }
    double SetValue(double value);
    double GetValue() const { return m_value; }

    // The colour of a hue (degrees), saturation and value (0..1).
    static COLORREF HsvToRgb(double hue, double saturation, double value);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    int m_direction { 0 };
    int m_span { 360 };
    int m_startHue { 0 };
    double m_saturation { 1.0 };
    double m_value { 1.0 };
};

} // namespace lum::adjust
