/*
 * Run holds the start function only while the modal loop runs; the dialog's ready call fires it,
 * and WorkDone posts the end without waiting for the dialog.
 */
#include "print/ui/PrintProgressDialog.h"

#include "env/PrivateMessages.h"

#include "user.h"

namespace lum::print {

void PrintProgressDialog::WorkDone(bool cancelled)
{
    ::PostMessage(m_dialog.GetSafeHwnd(), WM_WORK_DONE, cancelled ? 1 : 0, 0);
}

bool PrintProgressDialog::Run(const std::function<void()>& start)
{
    m_start = start;
    const INT_PTR result = m_dialog.DoModal();
    m_start = nullptr;
    return result == IDOK;
}

void PrintProgressDialog::OnProgressDialogReady(UIDualProgressDlg*)
{
    if (m_start)
        m_start();
}

} // namespace lum::print
