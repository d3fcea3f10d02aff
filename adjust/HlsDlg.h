// Hue (-180..180), saturation and lightness (-100..100 each) of the photo
// through the "HLS " filter, with a reference hue bar and a result bar whose
// middle shows the hue that red is turned into.
#pragma once

#include "adjust/AdjustmentDlg.h"
#include "adjust/HueBar.h"

namespace lum::adjust {

class HlsDlg : public AdjustmentDlg {
public:
    HlsDlg(const TImage* image, const RECT* rect, CWnd* parent = nullptr);

    // "HLS  HVAL%d SVAL%d LVAL%d;"
    std::string GetFilterCommand() const override;
    HueBar& ReferenceBar() { return m_reference; }
    HueBar& ResultBar() { return m_result; }

protected:
    void OnInitExtras() override;
    void OnValueChanged(int index) override;

private:
    int m_hue { 0 };
    int m_saturation { 0 };
    int m_lightness { 0 };
    HueBar m_reference;
    HueBar m_result;
};

} // namespace lum::adjust
