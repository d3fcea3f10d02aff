// The converter's two option dialogs: the JPEG quality step (1..10, with four
// named presets) and the TIFF compression (0 none, 1 LZW). Each edits its
// value for one modal run; the caller reads it back after IDOK.
#pragma once

#include "uikit/UIDialog.h"
#include "afxcmn.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIGroupBox.h"

class JpegQualityDlg : public UIDialog {
public:
    // The quality step of each preset, in the order of the preset names.
    static constexpr int kPresets[] = { 2, 4, 7, 10 };

    explicit JpegQualityDlg(CWnd* parent = nullptr);
    ~JpegQualityDlg() override;

    void SetQuality(int step) { m_quality = step; }
    int GetQuality() const { return m_quality; }
    // The first preset whose quality is not below the step (the last one for
    // anything above it).
    static int PresetFor(int step);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPresetChosen();
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* bar);
    DECLARE_MESSAGE_MAP()

private:
    void ShowQuality();

    int m_quality { 8 };
    CSliderCtrl m_slider;
    UIComboBox m_presets;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};

class TiffCompressionDlg : public UIDialog {
public:
    explicit TiffCompressionDlg(CWnd* parent = nullptr);
    ~TiffCompressionDlg() override;

    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnNone();
    afx_msg void OnLzw();
    DECLARE_MESSAGE_MAP()

private:
    void ShowMode();

    int m_mode { 1 };
    UIGroupBox m_group;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};

// Widens a list's drop-down to its longest entry (in the list's font) plus a
// little room.
void WidenDropDownToEntries(CComboBox& list);
