// The modal progress dialog that copies a list of files into a destination
// folder on a worker thread, optionally registering the folder and every
// copied photo in the photo library under a keyword named after the folder.
//
// The worker copies one file at a time and posts its progress; a Cancel
// holds it before its next file while the user confirms, never in the
// middle of a copy. Every message box is shown here, on the user-interface
// thread: the worker only posts. The result is IDOK when every file was
// copied without a cancel; afterwards each item tells its target and whether
// it was copied. The caller's list outlives the dialog.
#pragma once

#include "import/ImportFileItem.h"

#include "env/CondVar.h"
#include "env/Mutex.h"
#include "uikit/UIDialog.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

class DbManager;
class UIProgressCtrl;

class ImportCopyDlg : public UIDialog {
public:
    explicit ImportCopyDlg(CWnd* parent = nullptr);
    ~ImportCopyDlg() override;

    void SetFileList(std::vector<ImportFileItem>* items) { m_items = items; }
    void SetDestination(const char* folder) { m_destination = folder ? folder : ""; }
    void SetRegister(bool on) { m_register = on; }
    // The library to register in; the process's when none is set.
    void SetManager(DbManager* manager) { m_manager = manager; }

    BOOL OnInitDialog() override;
    UIProgressCtrl* GetProgressBar() const { return m_progress.get(); }
    // The keyword's location the browser opens afterwards ("" without one).
    const std::string& GetKeywordUri() const { return m_keywordUri; }

protected:
    afx_msg LRESULT OnProgressStep(WPARAM done, LPARAM total);
    afx_msg LRESULT OnWorkDone(WPARAM failed, LPARAM reason);
    afx_msg void OnCancelButton();
    // Esc asks like the Cancel button; Enter does nothing.
    void OnOK() override { }
    void OnCancel() override { OnCancelButton(); }
    DECLARE_MESSAGE_MAP()

private:
    // Why the worker ended, in WM_WORK_DONE's lParam.
    enum Reason { kFinished = 0, kCopyFailed = 1, kNothingCopied = 2 };

    void Run();
    void RegisterDestination(const std::string& folder, const std::string& name);
    // Waits while the user is asked; true when the copy is to stop.
    bool ShouldStop() EXCLUDES(m_lock);
    void Post(UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<ImportFileItem>* m_items { nullptr };
    std::string m_destination;
    bool m_register { false };
    DbManager* m_manager { nullptr };
    std::unique_ptr<UIProgressCtrl> m_progress;
    std::thread m_worker;
    HWND m_notify { nullptr };

    // Written by the worker before it posts WM_WORK_DONE, read after.
    std::string m_keywordUri;
    std::string m_failedSource;

    lum::Mutex m_lock;
    lum::CondVar m_released;
    bool m_held GUARDED_BY(m_lock) { false };
    bool m_cancelRequested GUARDED_BY(m_lock) { false };
};
