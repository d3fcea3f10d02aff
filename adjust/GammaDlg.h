// The gamma of the photo, 0.1..5.0 in steps of 0.1, through the "GMMA"
// filter, with the plot of the gamma curve.
#pragma once

#include "adjust/AdjustmentDlg.h"
#include "adjust/GammaCurve.h"

namespace lum::adjust {

class GammaDlg : public AdjustmentDlg {
public:
    GammaDlg(const TImage* image, const RECT* rect, CWnd* parent = nullptr);

    // "GMMA GAMMA%lf;"
    std::string GetFilterCommand() const override;
    GammaCurve& Curve() { return m_curve; }

protected:
    void OnInitExtras() override;
    void OnValueChanged(int index) override;

private:
    int m_gamma { 0 };
    GammaCurve m_curve;
};

} // namespace lum::adjust
