// The checklist of new picture folders shown at start-up: one checked row per
// candidate folder (its name and its full path); OK marks the unchecked ones
// excluded so that they are registered as such and never offered again. The
// user may resize it; its placement is kept like every resizable dialog's.
#pragma once

#include "photodb/FolderRecords.h"

#include "uikit/ScrollBarPainter.h"
#include "uikit/UIResizableDlg.h"
#include "uikit/UIFlatButton.h"

#include "afxcmn.h"

#include <vector>

class UIFolderChecklistDlg : public UIResizableDlg {
public:
    // The rows stay the caller's; OK changes their excluded flags.
    explicit UIFolderChecklistDlg(std::vector<RegisteredFolderRow>& rows, CWnd* parent = nullptr);
    ~UIFolderChecklistDlg() override;

    BOOL OnInitDialog() override;
    CListCtrl& GetList() { return m_list; }
    static BOOL IsChecked(const CListCtrl& list, int row);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    std::vector<RegisteredFolderRow>& m_rows;
    CListCtrl m_list;
    UIFlatButton m_ok;
    UIFlatButton m_cancel;
    ScrollBarPainter m_listBars;
};
