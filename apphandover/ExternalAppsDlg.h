// The two dialogs that edit the registered external applications: the list
// (add, edit, delete, move up and down; at most ten entries) and one entry
// (name, program, parameters, the types it reads and what to convert others
// to). The caller copies the list in before and out after IDOK.
#pragma once

#include "apphandover/ExternalApp.h"

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"
#include "uikit/UIGroupBox.h"

#include <string>

class ExternalAppsDlg : public UIDialog {
public:
    explicit ExternalAppsDlg(CWnd* parent = nullptr);
    ~ExternalAppsDlg() override;

    void SetApps(const ExternalApps& apps) { m_apps = apps; }
    void GetApps(ExternalApps& apps) const { apps = m_apps; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnSelectionChanged();
    afx_msg void OnAdd();
    afx_msg void OnEdit();
    afx_msg void OnDelete();
    afx_msg void OnUp();
    afx_msg void OnDown();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateButtons();
    int Selection() const;
    void Move(int from, int to);

    ExternalApps m_apps;
    UIFlatButton m_buttons[7];
};

class ExternalAppEntryDlg : public UIDialog {
public:
    // `apps` is the list the name must stay unique in (letter case ignored).
    ExternalAppEntryDlg(const ExternalApps& apps, CWnd* parent = nullptr);
    ~ExternalAppEntryDlg() override;

    // Prefills the dialog with an entry of the list, to be edited.
    void SetEntry(const ExternalApp& entry);
    void GetEntry(ExternalApp& entry) const { entry = m_entry; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    afx_msg void OnTextChanged();
    afx_msg void OnConvertClicked();
    afx_msg void OnChooseProgram();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateEnabling();
    void UpdateProgramInfo();
    void ChooseProgramFile();
    std::string ItemText(UINT id) const;

    const ExternalApps& m_apps;
    ExternalApp m_entry;
    bool m_editing { false };
    std::string m_originalName;
    HICON m_icon { nullptr };
    UIGroupBox m_typesGroup;
    UIGroupBox m_convertGroup;
    UIFlatButton m_browse;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};
