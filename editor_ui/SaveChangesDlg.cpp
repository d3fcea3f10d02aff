/*
 * Asks how to keep an edited image: the base class's data exchange binds the four buttons, and a
 * button's command closes the dialog with the answer DoModal returns.
 */
#include "editor_ui/SaveChangesDlg.h"

#include "resources/editor_ids.h"

SaveChangesDlg::SaveChangesDlg(CWnd* parent) : UIDialog(IDD_SAVE_CHANGES, parent) { }

SaveChangesDlg::~SaveChangesDlg() = default;

void SaveChangesDlg::DoDataExchange(CDataExchange* dx)
{
    UIDialog::DoDataExchange(dx);
    DDX_Control(dx, IDOK, m_save);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, IDC_SAVE_CHANGES_DONT_SAVE, m_dontSave);
    DDX_Control(dx, IDC_SAVE_CHANGES_SAVE_AS, m_saveAs);
}

BOOL SaveChangesDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    return TRUE;
}

BOOL SaveChangesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only the control ID counts, not the notification code; Escape arrives as IDCANCEL and so
    // answers kCancel.
    switch (LOWORD(wParam)) {
    case IDOK: EndDialog(kSave); return TRUE;
    case IDCANCEL: EndDialog(kCancel); return TRUE;
    case IDC_SAVE_CHANGES_SAVE_AS: EndDialog(kSaveAs); return TRUE;
    case IDC_SAVE_CHANGES_DONT_SAVE: EndDialog(kDontSave); return TRUE;
    default: return UIDialog::OnCommand(wParam, lParam);
    }
}
