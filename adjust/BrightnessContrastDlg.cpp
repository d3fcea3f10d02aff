/*
 * Adds two channels to the shared dialog and turns their values into the filter's command text.
 * Values of 20 and -5 give "YBAL BRIGHTNESS20 CONTRAST-5;".
 */
#include "adjust/BrightnessContrastDlg.h"

#include "adjust/ImageFilter.h"
#include "resources/adjust_ids.h"

namespace lum::adjust {

namespace {

// The divisor and start position keep their defaults of 1 and 0, so bar positions are the values
// themselves.
AdjustmentDlg::Channel Percent(UINT slider, UINT field)
{
    AdjustmentDlg::Channel channel;
    channel.sliderId = slider;
    channel.fieldId = field;
    channel.rangeMin = -100;
    channel.rangeMax = 100;
    channel.ticks = { 0 };
    channel.fieldMin = -100;
    channel.fieldMax = 100;
    return channel;
}

} // namespace

BrightnessContrastDlg::BrightnessContrastDlg(const TImage* image, const RECT* rect, CWnd* parent)
    : AdjustmentDlg(IDD_ADJUST_BRIGHTNESS_CONTRAST, MakeFilterCode("YBAL"), image, rect, parent)
{
    m_brightness = AddChannel(Percent(IDC_BRIGHTNESS_SLIDER, IDC_BRIGHTNESS_EDIT));
    m_contrast = AddChannel(Percent(IDC_CONTRAST_SLIDER, IDC_CONTRAST_EDIT));
}

std::string BrightnessContrastDlg::GetFilterCommand() const
{
    return "YBAL BRIGHTNESS" + std::to_string(IntValue(m_brightness)) + " CONTRAST"
        + std::to_string(IntValue(m_contrast)) + ";";
}

void BrightnessContrastDlg::OnReset()
{
    AdjustmentDlg::OnReset();
    // The base skips the filter for channels already at 0, so the preview is refreshed here in any
    // case.
    UpdatePreview();
}

} // namespace lum::adjust
