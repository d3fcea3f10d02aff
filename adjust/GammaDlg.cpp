/*
 * Offers one slider-and-field pair for gamma and a curve plot that follows it. The constructor
 * registers the channel and keeps its index; OnInitExtras gives the new plot that channel's value,
 * and OnValueChanged passes it on again later. GetFilterCommand writes the same value into the
 * filter's text.
 */
#include "adjust/GammaDlg.h"

#include "adjust/ImageFilter.h"
#include "resources/adjust_ids.h"

namespace lum::adjust {

GammaDlg::GammaDlg(const TImage* image, const RECT* rect, CWnd* parent)
    : AdjustmentDlg(IDD_ADJUST_GAMMA, MakeFilterCode("GMMA"), image, rect, parent)
{
    Channel gamma;
    gamma.sliderId = IDC_GAMMA_SLIDER;
    gamma.fieldId = IDC_GAMMA_EDIT;
    gamma.rangeMin = 1;
    gamma.rangeMax = 50;
    gamma.ticks = { 10, 20, 30, 40 };
    gamma.startPosition = 10;
    // Slider positions are tenths of a gamma unit: 1 / 10 is the field's 0.1, 50 / 10 its 5.0, and
    // the start at 10 is gamma 1.0.
    gamma.divisor = 10;
    gamma.fieldMin = 0.1;
    gamma.fieldMax = 5.0;
    gamma.decimals = 1;
    m_gamma = AddChannel(gamma);
}

std::string GammaDlg::GetFilterCommand() const { return "GMMA GAMMA" + FormatFixed(Value(m_gamma), 6) + ";"; }

void GammaDlg::OnInitExtras()
{
    if (!m_curve.CreateOver(IDC_GAMMA_CURVE, this, 0))
        return;
    m_curve.SetVertRangeMin(0.0);
    m_curve.SetVertRangeMax(1.0);
    for (double at : { 0.25, 0.5, 0.75 })
        m_curve.AddHorzGridLine(at);
    m_curve.SetHorzRangeMin(0.0);
    m_curve.SetHorzRangeMax(1.0);
    for (double at : { 0.25, 0.5, 0.75 })
        m_curve.AddVertGridLine(at);
    m_curve.SetBackColor(RGB(0, 0, 0));
    m_curve.SetCurveColor(RGB(0, 255, 0));
    m_curve.SetFrame(TRUE);
    m_curve.SetFrameColor(RGB(0, 0, 0));
    m_curve.SetVertGridColor(RGB(255, 255, 255));
    m_curve.SetHorzGridColor(RGB(255, 255, 255));
    m_curve.SetGamma(Value(m_gamma), FALSE);
}

void GammaDlg::OnValueChanged(int) { m_curve.SetGamma(Value(m_gamma), TRUE); }

} // namespace lum::adjust
