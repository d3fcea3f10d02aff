// The program's preferences: the first day of the calendar's weeks (Sunday or
// Monday, held by the holiday calendar) and whether the list views move their
// thumbnails smoothly (the global value "UI Object Move"). OK stores both;
// Cancel changes nothing.
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIGroupBox.h"

class PreferencesDlg : public UIDialog {
public:
    explicit PreferencesDlg(CWnd* parent = nullptr);
    ~PreferencesDlg() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnSunday();
    afx_msg void OnMonday();
    DECLARE_MESSAGE_MAP()

private:
    UIGroupBox m_moveGroup;
    UIGroupBox m_weekGroup;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};
