// The process's front of the photo library: the file decision at start-up,
// the database thread, the listener windows and the library operations.
#pragma once

#include "photodb/ADOThread.h"
#include "photodb/ADODBAccessor.h"
#include "photodb/PhotoRow.h"

#include <string>
#include <vector>

class DbManager : public DbFrontBase {
public:
    // The file's name in the per-user data folder.
    static constexpr const char* kFileName = "fws2.0.00.05300.mdb";

    // Opens, creates or recovers the file at the path and starts the thread.
    explicit DbManager(const std::string& path);
    ~DbManager() override;

    BOOL Recover() override;
    BOOL CreateNew() override;
    // 1 unless the first run was recorded as finished, in the registry or in the file.
    BOOL NeedsFirstRun() const;
    // Records the finished first run in the registry and in the file.
    BOOL MarkFirstRunFinished();

    BOOL AddListener(HWND hwnd);
    BOOL RemoveListener(HWND hwnd);
    const ListenerList& GetListenerWindows() const { return m_listeners; }

    // The request id (0, 1, 2 ...), or -1 when the request could not be queued.
    LONG RequestKeywordTable();
    // The PhotoID (0 when not in the library), or -1 on failure or asynchronously.
    int GetPhotoID(const char* path, BOOL synchronous);
    int GetKeywordID(const char* name, BOOL synchronous);
    BOOL GetKeywordName(int keywordId, std::string& out, BOOL synchronous);

    // The new keyword's id, 0 when it was not created, -1 without a name.
    int CreateKeyword(int parentId, const char* name);
    int CreateKeywordUnderName(const char* parentName, const char* name);

    static int CountURILevels(const char* uri);
    static BOOL IsKeywordDepthAllowed(const char* uri) { return CountURILevels(uri) < 4; }

    // Inserts the rows in one synchronous submission; listeners are told once when notify is set.
    BOOL AddPhotoRows(const std::vector<PhotoRow>& rows, BOOL notify);
    BOOL RemoveKeywordFromPhoto(int keywordId, int photoId, BOOL synchronous);
    BOOL DeletePhoto(int photoId, BOOL synchronous);
    BOOL RenamePhoto(int photoId, const char* newPath, BOOL synchronous);

private:
    // Builds the record, holds it across a synchronous submission and answers
    // its result value, or `failed`.
    INT_PTR SubmitAndRead(ADODBAccessor* record, INT_PTR failed);
    BOOL SubmitForm(ADODBAccessor* record, BOOL synchronous);

    LONG m_nextRequestId { 0 };
    ListenerList m_listeners;
};
