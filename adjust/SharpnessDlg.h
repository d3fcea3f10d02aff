// Sharpening of the photo through the "SHRP" filter: a track bar of 0..100
// whose degree is twice its position. Its previews are larger (800 pixels),
// so that the effect on fine detail shows.
#pragma once

#include "adjust/AdjustmentDlg.h"

namespace lum::adjust {

class SharpnessDlg : public AdjustmentDlg {
public:
    SharpnessDlg(const TImage* image, const RECT* rect, CWnd* parent = nullptr);

    // "SHRP DEGREE%d;", 0..200
    std::string GetFilterCommand() const override;

private:
    int m_degree { 0 };
};

} // namespace lum::adjust
