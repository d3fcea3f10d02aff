// The question how to keep an edited image: save over the photo (IDOK, 1),
// under another name (4), do not save (7) or cancel and stay (IDCANCEL, 2).
// The decoration scene, the viewer and the import review ask it.
#pragma once

#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

class SaveChangesDlg : public UIDialog {
public:
    static constexpr int kSave = IDOK;
    static constexpr int kSaveAs = 4;
    static constexpr int kDontSave = 7;
    static constexpr int kCancel = IDCANCEL;

    explicit SaveChangesDlg(CWnd* parent = nullptr);
    ~SaveChangesDlg() override;
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    UIFlatButton m_save;
    UIFlatButton m_cancel;
    UIFlatButton m_dontSave;
    UIFlatButton m_saveAs;
};
