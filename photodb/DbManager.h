// The process's front of the photo library: the file decision at start-up,
// the database thread, the listener windows and the library operations.
#pragma once

#include "photodb/ADOThread.h"
#include "photodb/ADODBAccessor.h"
#include "photodb/FolderRecords.h"
#include "photodb/PhotoRow.h"

#include "kernel_files.h"

#include <string>
#include <vector>

class NameTree;
struct PhotoFileChange;

class DbManager : public DbFrontBase {
public:
    // The process's manager of the library in the per-user data folder, made on
    // the first call.
    static DbManager* Instance();
    // Stops the database thread and destroys the manager. The application calls
    // it as it shuts down, after the users of the library: left to a static
    // destructor it would run after the threading layer has let go of the main
    // thread. Without it (a test program, an early return from main) the
    // thread stops at exit, before static objects made earlier are destroyed;
    // records still queued are dropped unrun.
    static void DestroyInstance();

    // The file's name in the per-user data folder.
    static constexpr const char* kFileName = "fws2.0.00.05300.mdb";

    // Opens, creates or recovers the file at the path and starts the thread.
    explicit DbManager(const std::string& path);
    ~DbManager() override;

    // Keeps a sound, finished library; sets a damaged or unfinished one aside
    // and creates a new one. A file that cannot be read (a full disk, no
    // permission, an I/O error) is left where it is: 0, and no thread starts.
    BOOL Recover() override;
    BOOL CreateNew() override;
    // What the user must be told about the library at start-up, once: a
    // damaged library set aside (naming the copy), or a library that could not
    // be opened or created and was left as it is. 0 when there is nothing to
    // tell, or when it was taken already.
    BOOL TakeStartupMessage(std::string& text);
    // 1 unless the first run was recorded as finished, in the registry or in the file.
    // A file another program keeps locked is given up on after a moment; then
    // `unknown` (when given) says that the mark could not be read, not that it is missing.
    BOOL NeedsFirstRun(bool* unknown = nullptr) const;
    // Records the finished first run in the registry and in the file.
    BOOL MarkFirstRunFinished();

    BOOL AddListener(HWND hwnd);
    BOOL RemoveListener(HWND hwnd);
    const ListenerList& GetListenerWindows() const { return m_listeners; }

    // Asks for the whole keyword table; every listener is told when it is
    // read. The caller holds the record and knows its answer by the record's
    // address: another window's table may be gone by the time its notice
    // arrives, so a notice that is not the caller's own record is not looked
    // into. The record carries a request id (0, 1, 2 ...) all the same. None
    // when the request could not be queued.
    RecordRef<ADODBAccessor> RequestKeywordTable();
    // The PhotoID (0 when not in the library), or -1 on failure or asynchronously.
    int GetPhotoID(const char* path, BOOL synchronous);
    int GetKeywordID(const char* name, BOOL synchronous);
    BOOL GetKeywordName(int keywordId, std::string& out, BOOL synchronous);

    // The id of the row just inserted, 0 when it was not created, -1 without a name.
    int CreateKeyword(int parentId, const char* name);
    int CreateKeywordUnderName(const char* parentName, const char* name);

    // Queued at the back, placed after the last sibling; the listeners hear of
    // the creation when notify is set. 0 when nothing could be queued.
    BOOL CreateKeywordAsync(int parentId, const char* name, BOOL notify);
    BOOL CreateKeywordUnderNameAsync(const char* parentName, const char* name, BOOL notify);

    static int CountURILevels(const char* uri);
    static BOOL IsKeywordDepthAllowed(const char* uri) { return CountURILevels(uri) < 4; }

    // Keyword checks. On refusal the message holds the reason's text; a refusal
    // with an empty message means the library could not be asked.
    // 1 unless the URI's last id names the keyword that stands for all photos.
    BOOL IsNotReservedParent(const char* uri);
    BOOL CanAddChildKeyword(const char* parentUri, std::string& message);
    // parentUri may be none (a top keyword).
    BOOL CheckNewKeyword(const char* parentUri, const char* name, std::string& message);
    // 0 without a message when the parent is not found.
    BOOL CheckNewKeywordUnderName(const char* parentName, const char* name, std::string& message);
    BOOL IsNotReservedKeywordName(const char* name);
    BOOL CheckKeywordRename(int keywordId, const char* newName, std::string& message);
    // Notices of category changes that the library does not act on: each does
    // nothing and answers 0.
    BOOL OnCategoryRootDeleted() { return 0; }
    BOOL OnCategoryDeleted() { return 0; }
    BOOL OnCategoryRenamed() { return 0; }

    // Inserts the rows in one synchronous submission (a path already in the
    // library is not added again); listeners are told once when notify is set.
    // 0 unless every row is stored.
    BOOL AddPhotoRows(const std::vector<PhotoRow>& rows, BOOL notify);
    BOOL RemoveKeywordFromPhoto(int keywordId, int photoId, BOOL synchronous);
    BOOL DeletePhoto(int photoId, BOOL synchronous);
    BOOL RenamePhoto(int photoId, const char* newPath, BOOL synchronous);

    // Enters an image file into the library; a file that is not an image enters nothing.
    BOOL AddPhotoFile(const char* path);
    // Enters the photo when needed and links it with the keyword; 0 with the
    // reason in the message when the photo cannot be entered or has the keyword.
    BOOL AddKeywordToPhoto(const char* path, int keywordId, std::string& message);
    // AddKeywordToPhoto for every image of the folder; each refusal is shown
    // unless showMessages is 0 (a photo that already has the keyword too), so
    // the user hears of each failure. Answers 1.
    BOOL AddKeywordToFolderPhotos(const char* folder, int keywordId, BOOL showMessages = TRUE);
    // Enters every image of the folder in one submission (listeners told once
    // when notify is set) and links each with the keyword when it is not 0. A
    // photo already in the library is not entered again and keeps its links.
    // 0 unless every row and link is stored.
    BOOL ImportFolderPhotos(const char* folder, int keywordId, BOOL notify);
    // The row of an image file from its directory entry and its Exif dates.
    static BOOL BuildPhotoRow(const char* path, const WIN32_FIND_DATA* entry, PhotoRow* row);
    // The same read from the file at the path; 0 for anything but an image file.
    static BOOL BuildPhotoRowOfFile(const char* path, PhotoRow* row);

    // ---- The program's own changes to photo files (PhotoFileChanges.h) ----
    // Brings the rows in line with what the disk holds after the changes: the
    // rows of moved photos and folders follow them, a photo new in a
    // registered folder gets a row, a deleted photo's row goes, a written
    // photo's size is read again, registered folders follow their moves and
    // deletions. Safe to repeat. 1 when the library took every change;
    // `changed`, when given, tells whether a row changed.
    BOOL FollowFileChanges(const std::vector<PhotoFileChange>& changes, bool* changed = nullptr);
    // Follows the changes recorded by programs killed before the library
    // followed them, and removes their records. Answers how many it followed.
    int FollowInterruptedFileChanges();
    // Where the records of changes in progress are kept: beside the library.
    std::string FileChangesFolder() const;
    // Tells the user that photo files changed while the library could not
    // follow them: their rows lag behind, until the next start when the
    // changes were `recorded`, for good otherwise.
    void TellLibraryBehindFiles(bool recorded);

    // Reads the older version's folder list into the tree; 1 when every byte of
    // the file was read (the tree may still be empty when the list is damaged).
    static BOOL ReadFolderList(const char* path, std::vector<BYTE>& buffer, NameTree& tree);

    // ---- First run and later starts (user-interface thread, before the main window) ----
    // Fills a new library (the older version's folder list, the picture folders
    // the user confirms, else the initial keywords and samples) and records the
    // finished first run; on an initialised library offers the picture folders
    // that appeared since. Holds the converting mutex meanwhile. Answers 1, or
    // 0 at once without a library (TakeStartupMessage tells why), and 0
    // without touching the library when no user interface is set
    // (DbUserInterface.h): the first run then stays to be done.
    BOOL InitDB();
    // Scans the pictures folder, asks about the folders not yet registered,
    // registers them (unchecked ones as excluded) and imports the checked ones.
    // 1 when the user confirmed a non-empty list.
    BOOL RegisterNewPictureFolders(BOOL initialKeywords);
    // Appends the folders right below the root that hold at least one image
    // (each path once, compared without regard to case); 1 when one was added.
    static BOOL ScanPictureFolders(const char* root, std::vector<std::string>& folders);
    // Every registered folder in table order; 1 when there was one.
    BOOL GetRegisteredFolders(std::vector<RegisteredFolderRow>& rows);
    // Appends, in candidate order, an unregistered row for every candidate whose
    // path is registered by no row (exact comparison). Answers 1.
    static BOOL RemoveRegisteredFolders(const std::vector<std::string>& candidates,
                                        const std::vector<RegisteredFolderRow>& registered,
                                        std::vector<RegisteredFolderRow>& out);
    // Asks whether to import the older version's folder list and runs the import; 1 when it ran.
    BOOL ImportFolderList(const char* path);
    // Creates the initial keywords and imports the samples. Answers 1 (0 without a user interface).
    BOOL RunDefaultSetup();

protected:
    // Shows a refusal to the user through the user interface (on the standard
    // error stream when none is set).
    virtual void ShowMessage(const std::string& text);
    // Asks the user a yes-or-no question through the user interface; 1 for
    // yes, 0 when none is set.
    virtual BOOL AskYesNo(const std::string& text);
    // Tells the user, once the interface thread is back in its message loop,
    // that a change was refused because another program holds the library.
    void RefusedByLock() override;

private:
    // Holds the new record across a synchronous submission and answers its
    // result value, or `failed`.
    INT_PTR SubmitAndRead(ADODBAccessor* record, INT_PTR failed);
    // Submits the new record; 0 when it could not be queued or, synchronously,
    // when a statement of it failed.
    BOOL SubmitForm(ADODBAccessor* record, BOOL synchronous);
    BOOL IsFinishedInRegistry() const;
    // The image files of the folder with their directory entries, in name order.
    static std::vector<std::pair<std::string, WIN32_FIND_DATA>> ListImages(const char* folder);
    // Whether the path names a folder (or a regular file) itself, not a link to
    // one nor a FIFO or device: the only entries the library registers.
    static bool IsPlainEntry(const char* path, bool folder);

    static void CALLBACK TellRefusedByLock(HWND, UINT, UINT_PTR timer, DWORD);

    // The thread that made the manager: the interface's, whose loop tells the
    // user of refusals.
    DWORD m_userThread;
    UINT_PTR m_lockedTimer { 0 };
    bool m_tellingLocked { false };
    LONG m_nextRequestId { 0 };
    ListenerList m_listeners;
    std::string m_startupMessage;
};
