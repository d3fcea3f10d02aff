// The print job's progress as the print scene shows it: the toolkit's modal
// two-bar dialog (tiles, pages) with its cancel button. Opening it starts the
// job; the job's end closes it.
#pragma once

#include "print/PrintJob.h"

#include "uikit/UIDualProgressDlg.h"

namespace lum::print {

class PrintProgressDialog : public PrintProgress, private UIDualProgressDlg::Listener {
public:
    PrintProgressDialog() { m_dialog.SetListener(this); }

    bool IsCancelled() override { return m_dialog.IsCancelled(); }
    void SetRange(int low, int high) override { m_dialog.SetRange(low, high); }
    void SetPos(int position) override { m_dialog.SetPos(position); }
    void SetRange2(int low, int high) override { m_dialog.SetRange2(low, high); }
    void SetPos2(int position) override { m_dialog.SetPos2(position); }
    HWND GetWindow() override { return m_dialog.GetSafeHwnd(); }
    void WorkDone(bool cancelled) override;
    // The dialog's modal loop; true when the job closed it as done.
    bool Run(const std::function<void()>& start) override;

private:
    void OnProgressDialogReady(UIDualProgressDlg*) override;

    UIDualProgressDlg m_dialog;
    std::function<void()> m_start;
};

} // namespace lum::print
