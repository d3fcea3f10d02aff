// The base of the four adjustment dialogs (brightness and contrast, gamma,
// hue/saturation/lightness, sharpness): a before and an after preview of the
// photo's trimmed area, track bars each paired with a number field, and Reset,
// OK and Cancel. Every change of a bar or a field runs the dialog's filter on
// the small previews at once; the photo itself is filtered by the caller, with
// the command text the dialog hands back after OK.
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIGroupBox.h"
#include "uikit/UINumEdit.h"

#include "adjust/DIBPreviewWnd.h"

#include "afxcmn.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TImage;

namespace lum::adjust {

// A fixed-point number with a decimal point whatever the user's locale, as
// the filters read it.
std::string FormatFixed(double value, int decimals);

class AdjustmentDlg : public UIDialog {
public:
    ~AdjustmentDlg() override;

    // The filter command text of the current values.
    virtual std::string GetFilterCommand() const = 0;

    BOOL OnInitDialog() override;

    DIBPreviewWnd& BeforePreview() { return m_before; }
    DIBPreviewWnd& AfterPreview() { return m_after; }

    // A track bar and its number field (fieldId 0: none). The value is the
    // bar's position divided by `divisor`.
    struct Channel {
        UINT sliderId { 0 };
        UINT fieldId { 0 };
        int rangeMin { 0 };
        int rangeMax { 0 };
        int lineSize { 1 };
        int pageSize { 10 };
        std::vector<int> ticks;
        int startPosition { 0 };
        int divisor { 1 };
        double fieldMin { 0 };
        double fieldMax { 0 };
        int decimals { 0 };
        int maxChars { 5 };
        // The bar refreshes even when its value did not change.
        bool refreshWhenEqual { false };
    };

protected:
    // A null or empty rectangle stands for the whole photo.
    AdjustmentDlg(UINT templateId, uint32_t filterCode, const TImage* image, const RECT* rect, CWnd* parent);

    // Adds a channel at its start value; answers its index.
    int AddChannel(const Channel& channel);
    double Value(int index) const;
    int IntValue(int index) const { return static_cast<int>(Value(index)); }
    void SetPreviewMaxSize(int pixels) { m_previewMaxSize = pixels; }

    // Runs the filter from the before preview into the after preview.
    void UpdatePreview();

    // Hooks: extra windows made at initialisation, a value that changed, Reset.
    virtual void OnInitExtras() { }
    virtual void OnValueChanged(int /*index*/) { }
    virtual void OnReset();

    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    afx_msg void OnFieldChanged(UINT id);
    afx_msg void OnResetClicked();
    DECLARE_MESSAGE_MAP()

private:
    struct ChannelState;

    void SliderMoved(ChannelState& channel, int index);

    uint32_t m_filterCode { 0 };
    const TImage* m_image { nullptr }; // the caller's; read only while initialising
    CRect m_rect;
    int m_previewMaxSize { 200 };
    DIBPreviewWnd m_before;
    DIBPreviewWnd m_after;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
    UIFlatButton m_reset;
    UIGroupBox m_previewFrame;
    UIGroupBox m_valuesFrame;
    std::vector<std::unique_ptr<ChannelState>> m_channels;
};

} // namespace lum::adjust
