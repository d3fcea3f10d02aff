/*
 * Keeps one stored value per channel and lets the track bar and the number field both drive it. A
 * change from either side stores the value, brings the other control in line, runs the filter from
 * the before preview into the after preview and then calls OnValueChanged. Channels have to be
 * added before the dialog window is initialised, because OnInitDialog is where their controls are
 * attached and set up.
 */
#include "adjust/AdjustmentDlg.h"

#include "adjust/FilterPlugInManager.h"
#include "resources/adjust_ids.h"

#include "duzo_image.h"

#include <charconv>
#include <cmath>

namespace lum::adjust {

// to_chars writes no terminator, so the string is built from the range it filled. 1.5 with 2
// decimals gives "1.50"; a number that does not fit the 64 characters gives "0".
std::string FormatFixed(double value, int decimals)
{
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return "0";
    return std::string(text, end);
}

// `value` is what the dialog answers and what the filter gets; the two controls only mirror it.
struct AdjustmentDlg::ChannelState {
    Channel spec;
    double value { 0 };
    CSliderCtrl slider;
    UINumEdit field;

    // With a divisor of 100, position 150 is the value 1.5. The divisor must not be 0.
    double ValueAt(int position) const { return spec.divisor == 1 ? position : position / double(spec.divisor); }
    // The bar position of a value, truncated toward zero.
    int PositionOf(double v) const { return static_cast<int>(std::trunc(v * spec.divisor)); }
};

BEGIN_MESSAGE_MAP(AdjustmentDlg, UIDialog)
    ON_WM_HSCROLL()
    ON_CONTROL_RANGE(EN_CHANGE, 1, 0xFFFF, OnFieldChanged)
    ON_BN_CLICKED(IDC_ADJUST_RESET, OnResetClicked)
END_MESSAGE_MAP()

AdjustmentDlg::AdjustmentDlg(UINT templateId, uint32_t filterCode, const TImage* image, const RECT* rect, CWnd* parent)
    : UIDialog(templateId, parent), m_filterCode(filterCode), m_image(image)
{
    if (rect && !::IsRectEmpty(rect))
        m_rect = *rect;
    else if (image)
        m_rect.SetRect(0, 0, image->GetWidth(), image->GetHeight());
}

// Defined here because destroying the unique_ptrs needs the complete ChannelState, which the
// header only declares.
AdjustmentDlg::~AdjustmentDlg() = default;

int AdjustmentDlg::AddChannel(const Channel& channel)
{
    auto state = std::make_unique<ChannelState>();
    state->spec = channel;
    // The value is set from the start position at once, so it can be read before the window
    // exists.
    state->value = state->ValueAt(channel.startPosition);
    m_channels.push_back(std::move(state));
    // Channels are only appended, so an index stays good for the dialog's life.
    return static_cast<int>(m_channels.size()) - 1;
}

// An index that AddChannel did not hand out makes at() throw.
double AdjustmentDlg::Value(int index) const { return m_channels.at(static_cast<size_t>(index))->value; }

BOOL AdjustmentDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    m_ok.SubclassDlgItem(IDOK, this);
    m_cancel.SubclassDlgItem(IDCANCEL, this);
    m_reset.SubclassDlgItem(IDC_ADJUST_RESET, this);
    m_previewFrame.SubclassDlgItem(IDC_ADJUST_PREVIEW_FRAME, this);
    m_valuesFrame.SubclassDlgItem(IDC_ADJUST_VALUES_FRAME, this);

    // Both previews start alike: no filter runs before the first change.
    if (m_image && m_image->IsValid() && m_before.CreateOver(IDC_ADJUST_BEFORE, this, 0)
        && m_after.CreateOver(IDC_ADJUST_AFTER, this, 0)) {
        m_before.SetMaxSize(m_previewMaxSize);
        m_after.SetMaxSize(m_previewMaxSize);
        m_before.SetImage(m_image, &m_rect);
        // The photo is reduced once: the after preview starts as a copy.
        m_after.SetImage(m_before.GetImage(), nullptr);
    }
    // The caller's picture is not needed any more: UpdatePreview works from the reduced copy in
    // m_before.
    m_image = nullptr;

    for (auto& channel : m_channels) {
        const Channel& spec = channel->spec;
        // The range goes in before the position, as a track bar clamps its position to the range
        // it has at that moment.
        if (channel->slider.SubclassDlgItem(spec.sliderId, this)) {
            channel->slider.SetRange(spec.rangeMin, spec.rangeMax);
            channel->slider.SetLineSize(spec.lineSize);
            channel->slider.SetPageSize(spec.pageSize);
            for (int tick : spec.ticks)
                channel->slider.SetTic(tick);
            channel->slider.SetPos(channel->PositionOf(channel->value));
        }
        if (spec.fieldId && channel->field.SubclassDlgItem(spec.fieldId, this)) {
            channel->field.SetMin(spec.fieldMin);
            channel->field.SetMax(spec.fieldMax);
            channel->field.SetPrecision(spec.decimals);
            channel->field.SetMaxLength(spec.maxChars);
            channel->field.SetValue(channel->value, TRUE, TRUE);
        }
    }
    // Called last, so an override finds the channels' controls already set up.
    OnInitExtras();
    return TRUE;
}

// The filter starts from the untouched before picture each time, so successive changes do not pile
// up. With no filter, unsuitable pictures or a command that does not parse, the after preview
// keeps its last picture.
void AdjustmentDlg::UpdatePreview()
{
    if (!m_after.GetSafeHwnd())
        return;
    ImageFilter* filter = FindFilter(m_filterCode);
    const TImage* before = m_before.GetImage();
    const TImage* after = m_after.GetImage();
    // A filter reads and writes 24-bit pictures of one size.
    if (filter && before && after && before->IsValid() && before->GetBitCount() == 24 && after->GetBitCount() == 24
        && before->GetWidth() == after->GetWidth() && before->GetHeight() == after->GetHeight()) {
        const std::string command = GetFilterCommand();
        if (filter->ParseParams(command.c_str()))
            filter->Apply(m_before.GetWidth(), m_before.GetHeight(), m_before.GetBits(), m_after.GetBits(), 0x10000);
    }
    m_after.Invalidate(TRUE);
}

void AdjustmentDlg::SliderMoved(ChannelState& channel, int index)
{
    const double value = channel.ValueAt(channel.slider.GetPos());
    if (value == channel.value && !channel.spec.refreshWhenEqual)
        return;
    // Stored before the field is written: if that raises EN_CHANGE, OnFieldChanged finds an equal
    // value and the exchange ends there.
    channel.value = value;
    if (channel.field.GetSafeHwnd())
        channel.field.SetValue(value, ::GetFocus() != channel.field.GetSafeHwnd(), FALSE);
    UpdatePreview();
    OnValueChanged(index);
}

// A track bar's message fills in `position` only for thumb codes, so SliderMoved asks the bar
// itself. The sender is compared by window handle.
void AdjustmentDlg::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    HWND from = bar ? reinterpret_cast<CWnd*>(bar)->GetSafeHwnd() : nullptr;
    for (size_t i = 0; i < m_channels.size(); ++i) {
        if (from && m_channels[i]->slider.GetSafeHwnd() == from) {
            SliderMoved(*m_channels[i], static_cast<int>(i));
            break;
        }
    }
    UIDialog::OnHScroll(code, position, bar);
}

void AdjustmentDlg::OnFieldChanged(UINT id)
{
    for (size_t i = 0; i < m_channels.size(); ++i) {
        ChannelState& channel = *m_channels[i];
        // The message map sends the EN_CHANGE of every control here, so fields that belong to no
        // channel must be passed over.
        if (!channel.spec.fieldId || channel.spec.fieldId != id || !channel.field.GetSafeHwnd())
            continue;
        // A channel with divisor 1 holds whole numbers: 12.7 typed counts as 12. The field's own
        // text is left alone while the user types.
        double value = channel.field.GetValue();
        if (channel.spec.divisor == 1)
            value = std::trunc(value);
        if (value != channel.value) {
            channel.value = value;
            // Moving the bar from code sends no WM_HSCROLL, so this does not come back through
            // SliderMoved.
            if (channel.slider.GetSafeHwnd())
                channel.slider.SetPos(channel.PositionOf(value));
            UpdatePreview();
            OnValueChanged(static_cast<int>(i));
        }
        return;
    }
}

void AdjustmentDlg::OnResetClicked() { OnReset(); }

void AdjustmentDlg::OnReset()
{
    for (size_t i = 0; i < m_channels.size(); ++i) {
        ChannelState& channel = *m_channels[i];
        if (!channel.slider.GetSafeHwnd())
            continue;
        // For the same reason SliderMoved is called by hand here. It skips a channel already at
        // its start value unless refreshWhenEqual is set.
        channel.slider.SetPos(channel.spec.startPosition);
        SliderMoved(channel, static_cast<int>(i));
    }
}

} // namespace lum::adjust
