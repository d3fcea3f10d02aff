#include "photodb/DbManager.h"

#include "photodb/KeywordRecords.h"
#include "photodb/LibrarySchema.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"

#include "env/RegKey.h"
#include "kernel.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace {

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

RegKey SharedData() { return RegKey(RegKey::UserSuite, nullptr); }

} // namespace

DbManager::DbManager(const std::string& path) { SetPath(path); }

DbManager::~DbManager()
{
    m_listeners.clear();
    StopThread();
}

BOOL DbManager::NeedsFirstRun() const
{
    DWORD finished = 0;
    if (SharedData().GetDWORD("FinishedInitDB", &finished) && finished == 1)
        return 0;
    return ReadLibraryFinishedMark(m_path) ? 0 : 1;
}

BOOL DbManager::MarkFirstRunFinished()
{
    // The file is written through the database thread's connection when one runs,
    // so no second handle to the live file is opened and closed here.
    BOOL inFile = 0;
    if (m_thread) {
        struct Mark : ADODBAccessor {
            Mark() { SetSql("PRAGMA user_version = 1"); }
            const char* GetName() const override { return "MarkFirstRunFinished"; }
            BOOL OnResult(Recordset* rs) override
            {
                SetResult(1);
                if (rs)
                    rs->Release();
                return 1;
            }
        };
        inFile = SubmitAndRead(new Mark, 0) ? 1 : 0;
    } else {
        inFile = WriteLibraryFinishedMark(m_path);
    }
    BOOL inRegistry = SharedData().SetDWORD("FinishedInitDB", 1);
    return inFile && inRegistry;
}

BOOL DbManager::CreateNew()
{
    SharedData().DeleteValue("FinishedInitDB");
    return CreateLibraryFile(m_path);
}

BOOL DbManager::Recover()
{
    // A damaged file is moved aside like an unfinished one: it keeps what it
    // holds for a repair, and the program starts on a working library.
    if (!NeedsFirstRun() && IsLibraryFileSound(m_path))
        return 1;
    std::string backup;
    for (int n = 0;; ++n) {
        char buffer[4096];
        std::snprintf(buffer, sizeof buffer, "%s.old%d", m_path.c_str(), n);
        if (!FileExists(buffer)) {
            backup = buffer;
            break;
        }
    }
    // The write-ahead log and shared-memory files belong to the file and go with it.
    if (MoveFile(m_path.c_str(), backup.c_str())) {
        for (const char* suffix : { "-wal", "-shm" })
            if (FileExists(m_path + suffix))
                MoveFile((m_path + suffix).c_str(), (backup + suffix).c_str());
    }
    SharedData().SetString("LatestMDBFileName", backup.c_str());
    CreateNew();
    return 1;
}

BOOL DbManager::AddListener(HWND hwnd)
{
    if (!hwnd)
        return 0;
    m_listeners.push_back(hwnd);
    return 1;
}

BOOL DbManager::RemoveListener(HWND hwnd)
{
    if (!hwnd)
        return 0;
    auto it = std::find(m_listeners.begin(), m_listeners.end(), hwnd);
    if (it != m_listeners.end())
        m_listeners.erase(it);
    return 1;
}

INT_PTR DbManager::SubmitAndRead(ADODBAccessor* record, INT_PTR failed)
{
    record->AddRef();
    INT_PTR result = Submit(record, nullptr, TRUE) ? record->GetResult() : failed;
    record->Release();
    return result;
}

BOOL DbManager::SubmitForm(ADODBAccessor* record, BOOL synchronous)
{
    record->AddRef();
    BOOL ok = Submit(record, nullptr, synchronous);
    record->Release();
    return synchronous ? ok : 1;
}

LONG DbManager::RequestKeywordTable()
{
    auto* record = new GetKeywordTableAll(&m_listeners);
    record->AddRef();
    LONG id = m_nextRequestId;
    record->SetRequestId(id);
    if (!Submit(record, nullptr, FALSE)) {
        record->Release();
        return -1;
    }
    ++m_nextRequestId;
    // The listener whose pending id matches takes over this reference.
    return id;
}

int DbManager::GetPhotoID(const char* path, BOOL synchronous)
{
    if (!path || !*path)
        return -1;
    if (!synchronous) {
        auto* record = new ::GetPhotoID(&m_listeners, nullptr, path);
        record->AddRef();
        Submit(record, nullptr, FALSE);
        record->Release();
        return -1;
    }
    return static_cast<int>(SubmitAndRead(new ::GetPhotoID(nullptr, nullptr, path), -1));
}

int DbManager::GetKeywordID(const char* name, BOOL synchronous)
{
    if (!name)
        return -1;
    if (!synchronous) {
        auto* record = new ::GetKeywordID(&m_listeners, nullptr, name);
        record->AddRef();
        Submit(record, nullptr, FALSE);
        record->Release();
        return -1;
    }
    return static_cast<int>(SubmitAndRead(new ::GetKeywordID(nullptr, nullptr, name), -1));
}

BOOL DbManager::GetKeywordName(int keywordId, std::string& out, BOOL synchronous)
{
    if (keywordId < 1)
        return 0;
    if (!synchronous) {
        auto* record = new ::GetKeywordName(&m_listeners, nullptr, keywordId);
        record->AddRef();
        Submit(record, nullptr, FALSE);
        record->Release();
        return 1;
    }
    auto* record = new ::GetKeywordName(nullptr, nullptr, keywordId);
    record->AddRef();
    BOOL ok = Submit(record, nullptr, TRUE);
    if (ok)
        out = record->GetText() ? record->GetText() : "";
    record->Release();
    return ok;
}

int DbManager::CreateKeyword(int parentId, const char* name)
{
    if (!name)
        return -1;
    SubmitForm(new CreateKeywordRecord(nullptr, parentId, name, -1), TRUE);
    return static_cast<int>(SubmitAndRead(new ::GetKeywordID(nullptr, nullptr, name), 0));
}

int DbManager::CreateKeywordUnderName(const char* parentName, const char* name)
{
    if (!parentName || !name)
        return -1;
    SubmitForm(new CreateKeywordRecord(nullptr, parentName, name, -1), TRUE);
    return static_cast<int>(SubmitAndRead(new ::GetKeywordID(nullptr, nullptr, name), 0));
}

int DbManager::CountURILevels(const char* uri)
{
    if (!uri)
        return 0;
    int count = 0;
    for (const char* p = uri; *p; ++p)
        count += *p == '/';
    return count;
}

BOOL DbManager::AddPhotoRows(const std::vector<PhotoRow>& rows, BOOL notify)
{
    return SubmitForm(new CreatePhotoRecords(notify ? &m_listeners : nullptr, rows), TRUE);
}

BOOL DbManager::RemoveKeywordFromPhoto(int keywordId, int photoId, BOOL synchronous)
{
    if (keywordId < 1)
        return 0;
    return SubmitForm(new DeleteKeywordRecordByPhotoID(synchronous ? nullptr : &m_listeners, photoId, keywordId),
                      synchronous);
}

BOOL DbManager::DeletePhoto(int photoId, BOOL synchronous)
{
    if (photoId < 1)
        return 0;
    return SubmitForm(new DeletePhotoRecordByPhotoID(synchronous ? nullptr : &m_listeners, photoId), synchronous);
}

BOOL DbManager::RenamePhoto(int photoId, const char* newPath, BOOL synchronous)
{
    if (photoId < 1)
        return 0;
    return SubmitForm(new UpdatePhotoName(synchronous ? nullptr : &m_listeners, photoId, newPath), synchronous);
}
