/*
 * Shows how far a counted job has come and lets the user break it off. Set-up draws the bar and
 * the first text, and from then on WM_PROGRESS_STEP messages move both. Cancelling runs hold,
 * question and answer in that order, with the derived class acting at both ends.
 */
#include "import/ImportProgressDlg.h"

#include "import/ImportPrompts.h"

#include "env/PrivateMessages.h"
#include "resources/import_ids.h"
#include "uikit/UIProgressCtrl.h"

#include <cstdio>

BEGIN_MESSAGE_MAP(ImportProgressDlg, UIDialog)
    ON_MESSAGE(WM_PROGRESS_STEP, OnProgressStep)
    ON_BN_CLICKED(IDC_IMPORT_COPY_CANCEL, OnCancelButton)
END_MESSAGE_MAP()

ImportProgressDlg::ImportProgressDlg(CWnd* parent) : UIDialog(IDD_IMPORT_COPY, parent) { }

ImportProgressDlg::~ImportProgressDlg() = default;

BOOL ImportProgressDlg::OnInitDialog()
{
    UIDialog::OnInitDialog();
    if (CWnd* place = GetDlgItem(IDC_IMPORT_COPY_BAR)) {
        CRect rect;
        place->GetWindowRect(&rect);
        // Create takes the parent's client coordinates, while GetWindowRect gave screen ones.
        ScreenToClient(&rect);
        place->DestroyWindow();
        m_progress = std::make_unique<UIProgressCtrl>();
        m_progress->Create(WS_CHILD | WS_VISIBLE, rect, this, IDC_IMPORT_COPY_BAR);
        m_progress->SetRange32(0, GetTotal() & 0xFFFF);
    }
    // Called directly so that the text reads "0 of n" before the first message arrives.
    OnProgressStep(0, GetTotal());
    return TRUE;
}

UINT ImportProgressDlg::GetStatusFormat() const { return IDS_IMPORT_PROGRESS; }

LRESULT ImportProgressDlg::OnProgressStep(WPARAM done, LPARAM total)
{
    if (m_progress)
        m_progress->SetPos(static_cast<int>(done));
    char text[256];
    std::snprintf(text, sizeof text, LoadImportString(GetStatusFormat()).c_str(), static_cast<int>(done),
                  static_cast<int>(total));
    SetDlgItemText(IDC_IMPORT_COPY_STATUS, text);
    return 0;
}

void ImportProgressDlg::OnCancelButton()
{
    CWnd* button = GetDlgItem(IDC_IMPORT_COPY_CANCEL);
    // Esc arrives here too, so the disabled button is what keeps a second question from opening
    // over the first.
    if (!CanCancel() || (button && !button->IsWindowEnabled()))
        return;
    if (button)
        button->EnableWindow(FALSE);
    BeginCancelQuestion();
    bool stop = GetImportPrompts().Show(LoadImportString(IDS_IMPORT_ASK_CANCEL), MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
    OnCancelAnswered(stop);
    if (button && !stop)
        button->EnableWindow(TRUE);
}
