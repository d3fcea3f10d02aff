// The choice of an online album that the selected photos are uploaded into:
// the user's albums as a list; OK uploads the photos into the chosen one
// through the batch dialog.
// User-interface thread only.
#pragma once

#include "render/WrapCoreList.h"
#include "uikit/UIDialog.h"
#include "uikit/UIFlatButton.h"

class UITreeCtrl;

class AlbumUploadDlg : public UIDialog {
public:
    static constexpr UINT kTreeId = 77;

    AlbumUploadDlg(const WrapCoreList* items, CWnd* parent = nullptr);
    ~AlbumUploadDlg() override;

    UITreeCtrl* GetTree() const { return m_tree; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg LRESULT OnTreeSelChanged(WPARAM text, LPARAM item);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    WrapCoreList m_items;
    UITreeCtrl* m_tree { nullptr };
    int m_albumImage { -1 };
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
};
