/*
 * Sets up one slider channel on the shared adjustment dialog and turns its position into the
 * sharpening command.
 */
#include "adjust/SharpnessDlg.h"

#include "adjust/ImageFilter.h"
#include "resources/adjust_ids.h"

namespace lum::adjust {

SharpnessDlg::SharpnessDlg(const TImage* image, const RECT* rect, CWnd* parent)
    : AdjustmentDlg(IDD_ADJUST_SHARPNESS, MakeFilterCode("SHRP"), image, rect, parent)
{
    Channel degree;
    degree.sliderId = IDC_SHARPNESS_SLIDER;
    degree.rangeMin = 0;
    degree.rangeMax = 100;
    degree.pageSize = 1;
    for (int tick = 0; tick < 100; tick += 10)
        degree.ticks.push_back(tick);
    // This index is how GetFilterCommand finds the slider's value again.
    m_degree = AddChannel(degree);
    SetPreviewMaxSize(800);
}

std::string SharpnessDlg::GetFilterCommand() const
{
    // Position 35 gives "SHRP DEGREE70;".
    return "SHRP DEGREE" + std::to_string(IntValue(m_degree) * 2) + ";";
}

} // namespace lum::adjust
