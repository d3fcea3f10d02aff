#include "import/ImportCopyDlg.h"

#include "import/ImportFiling.h"
#include "import/ImportLog.h"
#include "import/ImportPrompts.h"

#include "appshared/SceneManager.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "resources/import_ids.h"

#include "kernel_files.h"
#include "kernel_handles.h"

BEGIN_MESSAGE_MAP(ImportCopyDlg, ImportProgressDlg)
    ON_MESSAGE(WM_WORK_DONE, OnWorkDone)
END_MESSAGE_MAP()

ImportCopyDlg::ImportCopyDlg(CWnd* parent) : ImportProgressDlg(parent) { }

ImportCopyDlg::~ImportCopyDlg()
{
    if (m_worker.joinable())
        m_worker.join();
}

BOOL ImportCopyDlg::OnInitDialog()
{
    ImportProgressDlg::OnInitDialog();
    if (m_register && !m_manager)
        m_manager = DbManager::Instance();
    m_notify = m_hWnd;
    m_worker = std::thread([this] { Run(); });
    return TRUE;
}

void ImportCopyDlg::Post(UINT message, WPARAM wParam, LPARAM lParam) { ::PostMessage(m_notify, message, wParam, lParam); }

bool ImportCopyDlg::ShouldStop()
{
    lum::MutexLock lock(m_lock);
    while (m_held)
        m_released.Wait(m_lock);
    return m_cancelRequested;
}

void ImportCopyDlg::Run()
{
    std::unique_ptr<ImportFiling> filing;
    if (!m_destination.empty() && m_manager) {
        // What the library refused during earlier imports goes in first.
        ImportFiling::FileEarlierRefusals(m_manager);
        filing = std::make_unique<ImportFiling>(m_manager, m_destination, m_register);
        m_keywordUri = filing->GetKeywordUri();
    }
    int done = 0;
    const int total = m_items ? static_cast<int>(m_items->size()) : 0;
    bool failed = false;
    if (m_items && !m_destination.empty()) {
        for (ImportFileItem& item : *m_items) {
            if (ShouldStop())
                break;
            if (!item.CopyTo(m_destination.c_str())) {
                m_failedError = GetLastError();
                m_failedSource = item.GetSource();
                failed = true;
                break;
            }
            if (m_log)
                m_log->Append(item.GetSource().c_str());
            if (filing)
                filing->File(item.GetTarget());
            Post(WM_PROGRESS_STEP, static_cast<WPARAM>(++done), static_cast<LPARAM>(total));
        }
    }
    if (m_log && m_items) {
        // A copy gone again (its folder deleted meanwhile) leaves its photo
        // only on the card: the log does not vouch for it, so that the next
        // import of the new pictures offers it again.
        for (const ImportFileItem& item : *m_items)
            if (item.IsCopied() && GetFileAttributes(item.GetTarget().c_str()) == INVALID_FILE_ATTRIBUTES)
                m_log->Forget(item.GetSource().c_str());
    }
    if (filing) {
        // A copy that took nothing leaves no empty folder it made, nor its keyword.
        if (!done && m_register)
            m_withdrawn = filing->WithdrawEmptyFolder();
        m_keywordUri = filing->GetKeywordUri();
        m_refused = filing->GetRefused();
        m_refusedMessage = filing->RefusedMessage();
    }
    if (failed || !done) {
        Post(WM_WORK_DONE, 1, failed ? kCopyFailed : kNothingCopied);
        return;
    }
    lum::MutexLock lock(m_lock);
    Post(WM_WORK_DONE, m_cancelRequested ? 1 : 0, kFinished);
}

LRESULT ImportCopyDlg::OnWorkDone(WPARAM failed, LPARAM reason)
{
    if (m_worker.joinable())
        m_worker.join();
    if (CWnd* cancel = GetDlgItem(IDC_IMPORT_COPY_CANCEL))
        cancel->EnableWindow(FALSE);
    if (reason == kCopyFailed)
        GetImportPrompts().Show(CopyFailedText(m_failedSource, m_failedError), MB_OK | MB_ICONWARNING);
    else if (reason == kNothingCopied)
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NOTHING_COPIED), MB_OK);
    // A photo the library refused is never passed over as imported.
    if (!m_refusedMessage.empty())
        GetImportPrompts().Show(m_refusedMessage, MB_OK | MB_ICONWARNING);
    // The browser opens the new keyword afterwards (none was left: it stays).
    if (!m_destination.empty() && !m_withdrawn)
        if (SceneManager* scenes = GetSceneManager())
            scenes->GetValues().SetString("Current URI", m_keywordUri.c_str());
    EndDialog(failed ? IDCANCEL : IDOK);
    return 0;
}

void ImportCopyDlg::BeginCancelQuestion()
{
    lum::MutexLock lock(m_lock);
    m_held = true;
}

void ImportCopyDlg::OnCancelAnswered(bool stop)
{
    {
        lum::MutexLock lock(m_lock);
        m_cancelRequested = stop;
        m_held = false;
    }
    m_released.NotifyAll();
}
