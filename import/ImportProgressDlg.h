// What the copy dialog and the camera's transfer window share (template
// 11200): the status "n of m pictures copied", the bar in place of its
// placeholder, and Cancel, which asks before the work stops.
#pragma once

#include "uikit/UIDialog.h"

#include <memory>

class UIProgressCtrl;

class ImportProgressDlg : public UIDialog {
public:
    explicit ImportProgressDlg(CWnd* parent = nullptr);
    ~ImportProgressDlg() override;

    BOOL OnInitDialog() override;
    UIProgressCtrl* GetProgressBar() const { return m_progress.get(); }

protected:
    // The number of pictures the bar counts to.
    virtual int GetTotal() const = 0;
    // The status text's format ("%d of %d": done, in all): pictures copied
    // unless the work is another (pages scanned).
    virtual UINT GetStatusFormat() const;
    // Called with the user's answer once Cancel was asked about (the work
    // held meanwhile by the caller's BeginCancelQuestion).
    virtual void OnCancelAnswered(bool stop) = 0;
    virtual void BeginCancelQuestion() { }
    // A Cancel question is not asked while this answers false.
    virtual bool CanCancel() const { return true; }

    afx_msg LRESULT OnProgressStep(WPARAM done, LPARAM total);
    afx_msg void OnCancelButton();
    // Esc asks like the Cancel button; Enter does nothing.
    void OnOK() override { }
    void OnCancel() override { OnCancelButton(); }
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<UIProgressCtrl> m_progress;
};
