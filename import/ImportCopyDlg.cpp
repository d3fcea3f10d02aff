#include "import/ImportCopyDlg.h"

#include "import/ImportPrompts.h"

#include "app/shared/SceneManager.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "photodb/FolderRecords.h"
#include "photodb/KeywordRecords.h"
#include "photodb/KeywordTreeCache.h"
#include "photodb/RecordRef.h"
#include "resources/import_ids.h"
#include "resources/resource.h"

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

void ImportCopyDlg::RegisterDestination(const std::string& folder, const std::string& name)
{
    if (m_register && m_manager) {
        // Failures of the library never stop the copy.
        std::string parent = LoadImportString(IDS_KEYWORD_FOLDERS);
        RecordRef keyword(new CreateKeywordRecord(&m_manager->GetListenerWindows(), parent.c_str(), name.c_str(), -1));
        m_manager->Submit(keyword.Get(), nullptr, TRUE);
        RecordRef registered(new CreateRegisterFolderRecor(nullptr, folder.c_str(), FALSE));
        m_manager->Submit(registered.Get(), nullptr, TRUE);
    }
}

void ImportCopyDlg::Run()
{
    int keywordId = -1;
    if (!m_destination.empty()) {
        std::string folder = m_destination;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        std::string name = folder.substr(folder.rfind('/') + 1);
        RegisterDestination(folder, name);
        if (m_manager) {
            KeywordTreeCache keywords(m_manager);
            if (KeywordTree* tree = keywords.GetTree())
                if (KeywordNode* node = tree->FindByName(name.c_str())) {
                    keywordId = node->GetID();
                    node->GetURI(m_keywordUri);
                }
        }
    }
    int done = 0;
    const int total = m_items ? static_cast<int>(m_items->size()) : 0;
    if (m_items && !m_destination.empty()) {
        for (ImportFileItem& item : *m_items) {
            if (ShouldStop())
                break;
            if (!item.CopyTo(m_destination.c_str())) {
                m_failedSource = item.GetSource();
                Post(WM_WORK_DONE, 1, kCopyFailed);
                return;
            }
            if (keywordId > 0 && m_manager) {
                std::string message;
                m_manager->AddKeywordToPhoto(item.GetTarget().c_str(), keywordId, message);
            }
            Post(WM_PROGRESS_STEP, static_cast<WPARAM>(++done), static_cast<LPARAM>(total));
        }
    }
    if (!done) {
        Post(WM_WORK_DONE, 1, kNothingCopied);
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
        GetImportPrompts().Show(FormatImportString(IDS_IMPORT_COPY_FAILED, m_failedSource), MB_OK | MB_ICONWARNING);
    else if (reason == kNothingCopied)
        GetImportPrompts().Show(LoadImportString(IDS_IMPORT_NOTHING_COPIED), MB_OK);
    // The browser opens the new keyword afterwards.
    if (!m_destination.empty())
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
