// Brightness and contrast of the photo, -100..100 each, through the "YBAL" filter.
#pragma once

#include "adjust/AdjustmentDlg.h"

namespace lum::adjust {

class BrightnessContrastDlg : public AdjustmentDlg {
public:
    BrightnessContrastDlg(const TImage* image, const RECT* rect, CWnd* parent = nullptr);

    // "YBAL BRIGHTNESS%d CONTRAST%d;"
    std::string GetFilterCommand() const override;

protected:
    void OnReset() override;

private:
    int m_brightness { 0 };
    int m_contrast { 0 };
};

} // namespace lum::adjust
