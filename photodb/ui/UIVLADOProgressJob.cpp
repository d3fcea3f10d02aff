// The job dialog's worker: every database step is synchronous on this thread,
// and each finished step is posted to the dialog, which counts it.
#include "photodb/ui/UIVLADOProgressDlg.h"

#include "photodb/DbManager.h"
#include "photodb/DbMessages.h"
#include "photodb/DbStrings.h"
#include "photodb/KeywordRecords.h"
#include "photodb/RecordRef.h"

#include "resources/photodb_ids.h"

#include "env/AppEnv.h"
#include "env/PathFunctions.h"
#include "env/RegKey.h"
#include "user.h"

#include <cstdio>
#include <cstring>

namespace {

// The keyword that every sample photo is linked with, in a new library.
constexpr int kSamplesKeywordId = 2;
// The parent of the older version's folder groups, in a new library.
constexpr int kOldFoldersKeywordId = 6;

} // namespace

// The worker thread's entry. The jobs may return early, but Finish follows in every case; without
// it the dialog would stay open, since Enter and Esc are ignored.
void UIVLADOProgressDlg::RunJob()
{
    switch (m_jobMode) {
    case ModeLegacyList:
        RunLegacyJob();
        break;
    case ModeFolders:
        RunFolderJob();
        break;
    case ModeDefaults:
        RunDefaultJob();
        break;
    default:
        break;
    }
    Finish();
}

// Only the pointer travels in the message, so the name must still exist when the dialog handles
// it. String literals do; null marks the end of the job.
void UIVLADOProgressDlg::PostStep(const char* name)
{
    ::PostMessage(m_notifyWnd, WM_DB_COMMAND_DONE, reinterpret_cast<WPARAM>(name), 0);
}

void UIVLADOProgressDlg::Finish()
{
    // The flag is set before the message is posted. The other way round, the dialog could handle
    // the message while the flag is still false, ignore it and never close.
    m_done.store(true, std::memory_order_release);
    PostStep(nullptr);
}

void UIVLADOProgressDlg::CreateInitialKeywords(BOOL withOldFolders)
{
    // The order matters: in a new library the second name gets the id kSamplesKeywordId (2), and
    // the old folders' keyword, when asked for, comes sixth and gets kOldFoldersKeywordId (6). A
    // name inserted earlier would shift both.
    std::vector<UINT> names { IDS_KEYWORD_ALL_PHOTOS, IDS_KEYWORD_SAMPLES, IDS_KEYWORD_INITIAL_3,
                              IDS_KEYWORD_INITIAL_4, IDS_KEYWORD_INITIAL_5 };
    if (withOldFolders)
        names.push_back(IDS_KEYWORD_OLD_FOLDERS);
    names.push_back(IDS_KEYWORD_FOLDERS);
    int order = 1;
    for (UINT id : names) {
        // The reference keeps the record alive through the synchronous submit. The record has no
        // listeners, so the whole batch counts as the single step posted after the loop.
        RecordRef record(new CreateKeywordRecord(nullptr, 0, LoadDbString(id).c_str(), order++));
        m_manager->Submit(record.Get(), nullptr, TRUE);
    }
    PostStep("CreateKeywordRecord");
}

void UIVLADOProgressDlg::ImportSamples()
{
    std::string samples;
    // Without a sample path nothing is imported and m_selectedLocation stays empty, so the dialog
    // stores no place to show first.
    if (!RegKey(RegKey::MachineFixedProgramVersion, nullptr).GetString("SamplePath", samples) || samples.empty())
        return;
    m_manager->ImportFolderPhotos(samples.c_str(), kSamplesKeywordId, TRUE);
    char location[32];
    std::snprintf(location, sizeof location, "KEY://%d", kSamplesKeywordId);
    m_selectedLocation = location;
}

void UIVLADOProgressDlg::RegisterFolder(const char* path)
{
    // Has no listeners either, so a registration does not move the bar.
    RecordRef registration(new CreateRegisterFolderRecor(nullptr, path, FALSE));
    m_manager->Submit(registration.Get(), nullptr, TRUE);
}

void UIVLADOProgressDlg::RunLegacyJob()
{
    // Must come first: the groups below are created under keyword 6, which exists only when the
    // old folders' keyword was asked for.
    CreateInitialKeywords(TRUE);
    ImportSamples();
    if (!m_tree)
        return;
    const char* sampleFolder = AppEnv::Instance()->GetSamplePath();
    for (int i = 0; i < m_tree->GetCount(); ++i) {
        const NameTreeItem* group = m_tree->GetAt(i);
        const int groupId = m_manager->CreateKeyword(kOldFoldersKeywordId, group->GetName());
        const NameTree* folders = group->GetChildren();
        // A group without children still gets its keyword, but no folders.
        for (int j = 0; folders && j < folders->GetCount(); ++j) {
            const char* path = folders->GetAt(j)->GetPath();
            // The samples were imported already; the step is counted all the same.
            if (sampleFolder && !std::strcmp(path, sampleFolder)) {
                PostStep("CreateKeywordRecord");
                continue;
            }
            RegisterFolder(path);
            // The keyword is made before the import, which needs its id. A folder whose path ends
            // in "Trips" gets the keyword "Trips" under its group.
            const int keywordId = m_manager->CreateKeyword(groupId, GetFileNamePtr(path));
            m_manager->ImportFolderPhotos(path, keywordId, TRUE);
        }
    }
}

void UIVLADOProgressDlg::RunFolderJob()
{
    if (m_initialKeywords) {
        CreateInitialKeywords(FALSE);
        ImportSamples();
    }
    // The parent is found by name here, not by a fixed id, because this job can also run without
    // creating the initial keywords.
    const std::string parent = LoadDbString(IDS_KEYWORD_FOLDERS);
    for (const RegisteredFolderRow& row : m_rows) {
        // Excluded rows were left out of the dialog's range as well, so the two must use the same
        // test.
        if (row.bExcept)
            continue;
        const char* path = row.FolderPath.c_str();
        RegisterFolder(path);
        const int keywordId = m_manager->CreateKeywordUnderName(parent.c_str(), GetFileNamePtr(path));
        m_manager->ImportFolderPhotos(path, keywordId, TRUE);
    }
}

// Uses neither rows nor tree, so its range in OnInitDialog is the fixed 0 to 2.
void UIVLADOProgressDlg::RunDefaultJob()
{
    CreateInitialKeywords(FALSE);
    ImportSamples();
}
