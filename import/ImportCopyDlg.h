// The modal progress dialog that copies a list of files into a destination
// folder on a worker thread, optionally registering the folder and every
// copied photo in the photo library under a keyword named after the folder
// (ImportFiling: photos the library refuses are named to the user at the end
// and filed by a later start or import).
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
#include "import/ImportProgressDlg.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

class DbManager;
class ImportLog;
class ImportCopyDlg : public ImportProgressDlg {
public:
    explicit ImportCopyDlg(CWnd* parent = nullptr);
    ~ImportCopyDlg() override;

    void SetFileList(std::vector<ImportFileItem>* items) { m_items = items; }
    void SetDestination(const char* folder) { m_destination = folder ? folder : ""; }
    void SetRegister(bool on) { m_register = on; }
    // The library to register in; the process's when none is set.
    void SetManager(DbManager* manager) { m_manager = manager; }
    // The card's import log, read by the caller: each source is written into
    // it as soon as its copy is whole, so that a copy cut off (a kill, a
    // crash) leaves what it copied logged. The worker alone uses it while the
    // dialog runs; the caller saves it afterwards.
    void SetImportLog(ImportLog* log) { m_log = log; }

    BOOL OnInitDialog() override;
    // The keyword's location the browser opens afterwards ("" without one).
    const std::string& GetKeywordUri() const { return m_keywordUri; }
    // Nothing was copied, and the folder made for the import went again with
    // its keyword and registration.
    bool IsWithdrawn() const { return m_withdrawn; }
    // The copied photos the library refused (the user was told).
    const std::vector<std::string>& GetRefused() const { return m_refused; }

protected:
    int GetTotal() const override { return m_items ? static_cast<int>(m_items->size()) : 0; }
    bool CanCancel() const override { return m_worker.joinable(); }
    // Holds the worker before its next file while the user is asked.
    void BeginCancelQuestion() override EXCLUDES(m_lock);
    void OnCancelAnswered(bool stop) override EXCLUDES(m_lock);
    afx_msg LRESULT OnWorkDone(WPARAM failed, LPARAM reason);
    DECLARE_MESSAGE_MAP()

private:
    // Why the worker ended, in WM_WORK_DONE's lParam.
    enum Reason { kFinished = 0, kCopyFailed = 1, kNothingCopied = 2 };

    void Run();
    // Waits while the user is asked; true when the copy is to stop.
    bool ShouldStop() EXCLUDES(m_lock);
    void Post(UINT message, WPARAM wParam, LPARAM lParam);

    std::vector<ImportFileItem>* m_items { nullptr };
    std::string m_destination;
    bool m_register { false };
    DbManager* m_manager { nullptr };
    ImportLog* m_log { nullptr };
    std::thread m_worker;
    HWND m_notify { nullptr };

    // Written by the worker before it posts WM_WORK_DONE, read after.
    std::string m_keywordUri;
    // Nothing was copied, and the folder made for the import went again.
    bool m_withdrawn { false };
    std::string m_failedSource;
    DWORD m_failedError { 0 }; // the system error of its copy
    std::vector<std::string> m_refused;
    std::string m_refusedMessage;

    lum::Mutex m_lock;
    lum::CondVar m_released;
    bool m_held GUARDED_BY(m_lock) { false };
    bool m_cancelRequested GUARDED_BY(m_lock) { false };
};
