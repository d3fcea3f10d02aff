/*
 * Registers three channels and turns their whole-number values into one HLS command, with two hue
 * bars beside them. Nothing here moves the reference bar after OnInitExtras, while OnValueChanged
 * shifts the result bar with the hue channel; saturation and lightness reach only the command.
 */
#include "adjust/HlsDlg.h"

#include "adjust/ImageFilter.h"
#include "resources/adjust_ids.h"

namespace lum::adjust {

namespace {

AdjustmentDlg::Channel Range(UINT slider, UINT field, int limit)
{
    AdjustmentDlg::Channel channel;
    channel.sliderId = slider;
    channel.fieldId = field;
    channel.rangeMin = -limit;
    channel.rangeMax = limit;
    channel.ticks = { 0 };
    channel.fieldMin = -limit;
    channel.fieldMax = limit;
    channel.refreshWhenEqual = true;
    return channel;
}

} // namespace

HlsDlg::HlsDlg(const TImage* image, const RECT* rect, CWnd* parent)
    : AdjustmentDlg(IDD_ADJUST_HLS, MakeFilterCode("HLS "), image, rect, parent)
{
    m_hue = AddChannel(Range(IDC_HLS_HUE_SLIDER, IDC_HLS_HUE_EDIT, 180));
    m_saturation = AddChannel(Range(IDC_HLS_SATURATION_SLIDER, IDC_HLS_SATURATION_EDIT, 100));
    m_lightness = AddChannel(Range(IDC_HLS_LIGHTNESS_SLIDER, IDC_HLS_LIGHTNESS_EDIT, 100));
}

std::string HlsDlg::GetFilterCommand() const
{
    return "HLS  HVAL" + std::to_string(IntValue(m_hue)) + " SVAL" + std::to_string(IntValue(m_saturation)) + " LVAL"
        + std::to_string(IntValue(m_lightness)) + ";";
}

void HlsDlg::OnInitExtras()
{
    // Both bars start with red in their middle.
    if (m_reference.CreateOver(IDC_HLS_REFERENCE_BAR, this, 0))
        m_reference.SetStartHue(-180, FALSE);
    if (m_result.CreateOver(IDC_HLS_RESULT_BAR, this, 0))
        m_result.SetStartHue(-180, FALSE);
}

void HlsDlg::OnValueChanged(int index)
{
    // The window check skips the bar when its creation failed. At hue 0 and the default span of
    // 360, SetCentreHue asks for a start of 0 - 180, the same as in OnInitExtras, so red stays in
    // the middle.
    if (index == m_hue && m_result.GetSafeHwnd())
        m_result.SetCentreHue(IntValue(m_hue), TRUE);
}

} // namespace lum::adjust
