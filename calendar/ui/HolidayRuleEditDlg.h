// The dialog in which one holiday or event rule is entered or changed: the
// year and the month each as a single value or every one, the day of the
// month, the name, and holiday or event. It edits its own rule as the
// controls change; the caller reads the rule after OK.
#pragma once

#include "calendar/DateRule.h"
#include "uikit/UIComboBox.h"
#include "uikit/UIDialog.h"
#include "uikit/UIEditCtrl.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIGroupBox.h"

#include "afxcmn.h"

class HolidayRuleEditDlg : public UIDialog {
public:
    // The rule starts as the current moment: an unnamed event of today.
    explicit HolidayRuleEditDlg(CWnd* parent = nullptr);

    // FALSE for none; otherwise the dialog's rule becomes a copy, shown at once
    // when the dialog is open.
    BOOL SetRule(const DateRule* rule);
    void ResetRule();
    const DateRule& GetRule() const { return m_rule; }

    BOOL OnInitDialog() override;
    // Return in an edit presses OK as a click does: the values are clamped
    // into their ranges first, as leaving their edits does.
    void OnOK() override;
    // Shows the rule: kinds other than single and every show as single, with
    // the first value of the component.
    void RefreshControls();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnYearChanged();
    afx_msg void OnMonthKindChanged();
    afx_msg void OnMonthTextChanged();
    afx_msg void OnDayChanged();
    afx_msg void OnNameChanged();
    afx_msg void OnHoliday();
    afx_msg void OnEvent();
    afx_msg void OnYearLeft();
    afx_msg void OnMonthLeft();
    afx_msg void OnDayLeft();
    afx_msg void OnNameLeft();
    DECLARE_MESSAGE_MAP()

private:
    // DRK_SIMPLE or DRK_EVERY by the combo box's entry; -1 when it shows none.
    int KindShown(UIComboBox& combo, int component);
    // The year or month reaction: the component follows its combo box and edit.
    void ApplyComponent(int component, UIComboBox& combo, UIEditCtrl& edit);
    // The day controls for a shown day, with the range of the rule's month.
    void SetUpDay(int value);
    void UpdateDayRange();
    static int ValueOf(const CWnd& edit);
    static int FirstValue(const DateRule& rule, int component);
    void ClampIntoSpin(UIEditCtrl& edit, CSpinButtonCtrl& spin);
    void ShowHolidayFlag(BOOL holiday);

    UIComboBox m_yearKind;
    UIComboBox m_monthKind;
    UIComboBox m_dayKind;
    UIEditCtrl m_yearEdit;
    UIEditCtrl m_monthEdit;
    UIEditCtrl m_dayEdit;
    UIEditCtrl m_nameEdit;
    CSpinButtonCtrl m_yearSpin;
    CSpinButtonCtrl m_monthSpin;
    CSpinButtonCtrl m_daySpin;
    CButton m_holidayRadio;
    CButton m_eventRadio;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
    UIGroupBox m_dateGroup;
    UIGroupBox m_kindGroup;
    DateRule m_rule;
};
