// The dialog that lists every holiday and event rule of both holiday files:
// the installation's rules greyed and not selectable, the user's rules added,
// edited (in the rule editor) and deleted. It works on copies; OK saves them
// through the holiday calendar, Cancel drops them.
#pragma once

#include "calendar/HolidayRuleStore.h"
#include "calendar/RuleList.h"
#include "uikit/ScrollBarPainter.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

#include "afxcmn.h"

class HolidayRuleEditDlg;

class HolidayListDlg : public UIDialog {
public:
    static constexpr COLORREF kOddRowColor = RGB(230, 230, 230);
    static constexpr COLORREF kEvenRowColor = RGB(255, 255, 255);
    static constexpr COLORREF kInstallationTextColor = RGB(160, 160, 160);

    explicit HolidayListDlg(CWnd* parent = nullptr);
    ~HolidayListDlg() override;

    BOOL OnInitDialog() override;
    void AddRule();
    void EditRule();
    void DeleteRules();

    // Every stored rule in key order (equal rules once).
    void GetRules(RuleList* rules) const;
    BOOL RemoveItem(int key);
    HolidayRuleItem* GetItem(int key) const { return m_store.Get(key); }
    BOOL IsInstallationRule(int key) const;
    CListCtrl& GetList() { return m_list; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    // Runs the rule editor; tests answer for the user here.
    virtual INT_PTR RunRuleEditor(HolidayRuleEditDlg& editor);
    // Tells the user that the rules could not be written.
    virtual void ReportSaveFailure();

    afx_msg void OnListClick(NMHDR* header, LRESULT* result);
    afx_msg void OnListDoubleClick(NMHDR* header, LRESULT* result);
    afx_msg void OnListKeyDown(NMHDR* header, LRESULT* result);
    afx_msg void OnListCustomDraw(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnKeyMoved(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void SetUpList();
    void FillList();
    void WriteRow(int row, const HolidayRuleItem& item);
    int StoreCopy(const DateRule& rule, BOOL installation);
    void DeselectInstallationRows();
    void UpdateButtons();
    void EnableEditing(BOOL enable);

    CListCtrl m_list;
    UIFlatButton m_add;
    UIFlatButton m_edit;
    UIFlatButton m_delete;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
    ScrollBarPainter m_scrollBarPainter;
    int m_nextKey { 1 }; // 0 stands for no item; keys are never reused
    HolidayRuleStore m_store;
};
