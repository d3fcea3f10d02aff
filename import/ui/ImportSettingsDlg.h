// How imports run: on their own when a card is announced or through the
// import scenes, only files not imported before, only pictures, deleting the
// imported files from the card, and whether this dialog shows on its own
// again. The choices live in the scene manager's global values; the last one
// in the settings ("Acquire", "NoMoreSettingDlg"). OK stores them all;
// Cancel stores nothing.
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIGroupBox.h"

class ImportSettingsDlg : public UIDialog {
public:
    static constexpr const char* kSettingsKey = "Acquire";
    static constexpr const char* kSuppressValue = "NoMoreSettingDlg";

    explicit ImportSettingsDlg(CWnd* parent = nullptr);
    ~ImportSettingsDlg() override;

    // TRUE when the user asked not to see the dialog on its own again (a
    // missing value counts as not asked).
    static BOOL IsSuppressed();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

private:
    UIGroupBox m_modeGroup;
    UIGroupBox m_fileGroup;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};
