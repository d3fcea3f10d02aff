#include "photodb/DbManager.h"

#include "photodb/DbStrings.h"
#include "photodb/DbUserInterface.h"
#include "photodb/FolderListParser.h"
#include "photodb/KeywordRecords.h"
#include "photodb/KeywordTreeCache.h"
#include "photodb/LibrarySchema.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"

#include "resources/photodb_ids.h"

#include "duzo.h"
#include "env/AppEnv.h"
#include "env/Leftovers.h"
#include "env/Mutex.h"
#include "env/PathFunctions.h"
#include "env/RegKey.h"
#include "kernel.h"
#include "user.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

RegKey SharedData() { return RegKey(RegKey::UserSuite, nullptr); }

// The stamp of the library file as this program last closed it, sound.
constexpr const char* kClosedStamp = "ClosedLibraryStamp";

} // namespace

DbManager::DbManager(const std::string& path) : m_userThread(GetCurrentThreadId())
{
    SetPath(path);
    // A program killed in the middle of moving, renaming or deleting photos
    // left the library behind the files.
    FollowInterruptedFileChanges();
}

namespace {

lum::Mutex g_instanceLock;
DbManager* g_instance GUARDED_BY(g_instanceLock) = nullptr;

// exit() destroys static objects while other threads still run: a database
// thread left busy with queued records would go on posting their notices
// through the window table after it was freed. Exit handlers run before the
// destruction of every static made before their registration, so the
// process's manager, once made, stops its thread there. Queued records are
// dropped unrun; the manager stays.
void StopThreadAtExit()
{
    lum::MutexLock guard(g_instanceLock);
    if (g_instance)
        g_instance->StopThread();
}

} // namespace

DbManager* DbManager::Instance()
{
    lum::MutexLock guard(g_instanceLock);
    if (!g_instance) {
        const char* folder = AppEnv::Instance()->GetUserDataPath();
        g_instance = new DbManager(folder ? AddBackslash(folder) + kFileName : std::string());
        // Registered anew with each manager: the later, the earlier it runs.
        std::atexit(StopThreadAtExit);
    }
    return g_instance;
}

void DbManager::DestroyInstance()
{
    DbManager* instance = nullptr;
    {
        lum::MutexLock guard(g_instanceLock);
        std::swap(instance, g_instance);
    }
    delete instance;
}

namespace {

// The manager whose refusal by another program's lock waits to be told (one
// at a time: its timer is on the user-interface thread).
DbManager* g_lockedTold = nullptr;

} // namespace

void DbManager::RefusedByLock()
{
    // Told once the interface is back in its loop, and once for every
    // refusal of one action (a keyword given to many photos makes many
    // submissions); not again while the user reads the message.
    if (GetCurrentThreadId() != m_userThread || m_lockedTimer || m_tellingLocked)
        return;
    if (g_lockedTold)
        return;
    m_lockedTimer = SetTimer(nullptr, 0, 0, &DbManager::TellRefusedByLock);
    if (m_lockedTimer)
        g_lockedTold = this;
}

void CALLBACK DbManager::TellRefusedByLock(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    DbManager* library = std::exchange(g_lockedTold, nullptr);
    if (!library || library->m_lockedTimer != timer)
        return;
    library->m_lockedTimer = 0;
    library->m_tellingLocked = true;
    library->ShowMessage(FormatDbString(IDS_LIBRARY_LOCKED, library->m_path));
    library->m_tellingLocked = false;
}

DbManager::~DbManager()
{
    if (m_lockedTimer) {
        KillTimer(nullptr, m_lockedTimer);
        if (g_lockedTold == this)
            g_lockedTold = nullptr;
    }
    m_listeners.clear();
    const bool opened = GetThread() != nullptr;
    StopThread();
    // A library runs only once it was found sound or made new; as long as
    // nothing writes to it after this close, the next start need not read
    // every page of it again.
    if (opened) {
        const std::string stamp = LibraryFileStamp(m_path);
        if (stamp.empty())
            SharedData().DeleteValue(kClosedStamp);
        else
            SharedData().SetString(kClosedStamp, stamp.c_str());
    }
}

BOOL DbManager::IsFinishedInRegistry() const
{
    DWORD finished = 0;
    return SharedData().GetDWORD("FinishedInitDB", &finished) && finished == 1;
}

BOOL DbManager::NeedsFirstRun(bool* unknown) const
{
    if (unknown)
        *unknown = false;
    if (IsFinishedInRegistry())
        return 0;
    return ReadLibraryFinishedMark(m_path, unknown) ? 0 : 1;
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
        };
        inFile = SubmitForm(new Mark, TRUE);
    } else {
        inFile = WriteLibraryFinishedMark(m_path);
    }
    BOOL inRegistry = SharedData().SetDWORD("FinishedInitDB", 1);
    return inFile && inRegistry;
}

BOOL DbManager::CreateNew()
{
    SharedData().DeleteValue("FinishedInitDB");
    if (CreateLibraryFile(m_path))
        return 1;
    m_startupMessage = FormatDbString(IDS_LIBRARY_NOT_CREATED, m_path);
    return 0;
}

namespace {

// The engine's companions of a library file: its write-ahead log, its shared
// memory and its rollback journal belong to it and move with it.
constexpr const char* kCompanions[] = { "", "-wal", "-shm", "-journal" };

// The first "<path>.old<n>" that names no file, nor any companion of one.
std::string FreeBackupName(const std::string& path)
{
    for (int n = 0;; ++n) {
        const std::string name = path + ".old" + std::to_string(n);
        bool taken = false;
        for (const char* suffix : kCompanions)
            taken = taken || FileExists(name + suffix);
        if (!taken)
            return name;
    }
}

// Moves the file with its companions, all or none: a log left behind would be
// read into the new library made in the file's place.
bool MoveLibrary(const std::string& from, const std::string& to)
{
    std::vector<const char*> moved;
    for (const char* suffix : kCompanions) {
        if (*suffix && !FileExists(from + suffix))
            continue;
        if (!MoveFile((from + suffix).c_str(), (to + suffix).c_str())) {
            for (const char* back : moved)
                MoveFile((to + back).c_str(), (from + back).c_str());
            return false;
        }
        // The copy lists the user's photos as the library did.
        ::chmod((to + suffix).c_str(), 0600);
        moved.push_back(suffix);
    }
    return true;
}

// The engine opens a library only with its log files beside it, and in a
// folder where they cannot be made it says no more than that the file could
// not be opened (with the error of its last try, reading a file that is not
// there): a folder that cannot be written is named as such, not as a failing
// disk the user would go and check.
bool FolderRefusesWrites(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, std::max<size_t>(slash, 1));
    return ::access(folder.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES || errno == EPERM);
}

UINT UnreadableMessage(AdoFailure failure, const std::string& path)
{
    if ((failure == AdoFailure::IoError || failure == AdoFailure::Other) && FolderRefusesWrites(path))
        return IDS_LIBRARY_ACCESS_DENIED;
    switch (failure) {
    case AdoFailure::Busy: return IDS_LIBRARY_IN_USE;
    case AdoFailure::DiskFull: return IDS_LIBRARY_DISK_FULL;
    case AdoFailure::AccessDenied: return IDS_LIBRARY_ACCESS_DENIED;
    default: return IDS_LIBRARY_UNREADABLE;
    }
}

} // namespace

BOOL DbManager::Recover()
{
    // The engine's check of every page takes time that grows with the library;
    // a file nobody wrote to since this program closed it sound skips it. A
    // crash leaves a log beside the file, and any writer changes its stamp.
    const std::string stamp = LibraryFileStamp(m_path);
    std::string closed;
    const bool unchanged = !stamp.empty() && SharedData().GetString(kClosedStamp, closed) && closed == stamp;
    const LibraryCheck check = CheckLibraryFile(m_path, !unchanged);
    if (check.State == LibraryState::Unreadable) {
        // A full disk, a refused access or a failing disk says nothing about
        // what the file holds: it stays where it is, untouched.
        m_startupMessage = FormatDbString(UnreadableMessage(check.Failure, m_path), m_path);
        return 0;
    }
    const bool damaged = check.State == LibraryState::Damaged;
    if (!damaged && (IsFinishedInRegistry() || check.Finished))
        return 1;
    // Another program of the suite works on this file (its first run not yet
    // finished, or a check that read it mid-write): were it set aside now, that
    // program's writes would go on into the copy while this one starts on an
    // empty library.
    if (InUseElsewhere()) {
        if (!damaged)
            return 1;
        m_startupMessage = FormatDbString(IDS_LIBRARY_DAMAGED_IN_USE, m_path);
        return 0;
    }
    // A damaged file is moved aside like an unfinished one: it keeps what it
    // holds for a repair, and the program starts on a working library.
    const std::string backup = FreeBackupName(m_path);
    if (!MoveLibrary(m_path, backup)) {
        // An unfinished library that cannot be moved is used as it is.
        if (!damaged)
            return 1;
        m_startupMessage = FormatDbString(IDS_LIBRARY_DAMAGED_KEPT, m_path);
        return 0;
    }
    if (!CreateNew()) {
        // Nothing took its place: the library goes back where it was.
        MoveLibrary(backup, m_path);
        if (!damaged) {
            m_startupMessage.clear();
            return 1;
        }
        m_startupMessage = FormatDbString(IDS_LIBRARY_DAMAGED_KEPT, m_path);
        return 0;
    }
    // The name of the copy that holds the photos: an empty copy would hide it,
    // and its loss is nothing to tell the user of.
    if (check.HoldsRows) {
        SharedData().SetString("LatestMDBFileName", backup.c_str());
        if (damaged)
            m_startupMessage = FormatDbString(IDS_LIBRARY_DAMAGED, backup);
    }
    return 1;
}

BOOL DbManager::TakeStartupMessage(std::string& text)
{
    if (m_startupMessage.empty())
        return 0;
    text = std::exchange(m_startupMessage, std::string());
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
    RecordRef held(record);
    return Submit(held.Get(), nullptr, TRUE) ? held->GetResult() : failed;
}

BOOL DbManager::SubmitForm(ADODBAccessor* record, BOOL synchronous)
{
    RecordRef held(record);
    return Submit(held.Get(), nullptr, synchronous);
}

RecordRef<ADODBAccessor> DbManager::RequestKeywordTable()
{
    RecordRef<ADODBAccessor> record(new GetKeywordTableAll(&m_listeners));
    record->SetRequestId(m_nextRequestId);
    if (!Submit(record.Get(), nullptr, FALSE))
        return {};
    ++m_nextRequestId;
    return record;
}

int DbManager::GetPhotoID(const char* path, BOOL synchronous)
{
    if (!path || !*path)
        return -1;
    if (!synchronous) {
        SubmitForm(new ::GetPhotoID(&m_listeners, nullptr, path), FALSE);
        return -1;
    }
    return static_cast<int>(SubmitAndRead(new ::GetPhotoID(nullptr, nullptr, path), -1));
}

int DbManager::GetKeywordID(const char* name, BOOL synchronous)
{
    if (!name)
        return -1;
    if (!synchronous) {
        SubmitForm(new ::GetKeywordID(&m_listeners, nullptr, name), FALSE);
        return -1;
    }
    return static_cast<int>(SubmitAndRead(new ::GetKeywordID(nullptr, nullptr, name), -1));
}

BOOL DbManager::GetKeywordName(int keywordId, std::string& out, BOOL synchronous)
{
    if (keywordId < 1)
        return 0;
    if (!synchronous) {
        SubmitForm(new ::GetKeywordName(&m_listeners, nullptr, keywordId), FALSE);
        return 1;
    }
    RecordRef record(new ::GetKeywordName(nullptr, nullptr, keywordId));
    if (!Submit(record.Get(), nullptr, TRUE))
        return 0;
    out = record->GetText() ? record->GetText() : "";
    return 1;
}

// The record answers the id of the row it inserted: a lookup by name could
// find another keyword of that name elsewhere in the tree.
int DbManager::CreateKeyword(int parentId, const char* name)
{
    if (!name)
        return -1;
    return static_cast<int>(SubmitAndRead(new CreateKeywordRecord(nullptr, parentId, name, -1), 0));
}

int DbManager::CreateKeywordUnderName(const char* parentName, const char* name)
{
    if (!parentName || !name)
        return -1;
    return static_cast<int>(SubmitAndRead(new CreateKeywordRecord(nullptr, parentName, name, -1), 0));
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

BOOL DbManager::CreateKeywordAsync(int parentId, const char* name, BOOL notify)
{
    if (!name)
        return 0;
    RecordRef record(new CreateKeywordRecord(notify ? &m_listeners : nullptr, parentId, name, -1));
    return Submit(record.Get(), nullptr, FALSE);
}

BOOL DbManager::CreateKeywordUnderNameAsync(const char* parentName, const char* name, BOOL notify)
{
    if (!parentName || !name)
        return 0;
    RecordRef record(new CreateKeywordRecord(notify ? &m_listeners : nullptr, parentName, name, -1));
    return Submit(record.Get(), nullptr, FALSE);
}

// ---- Keyword checks ---------------------------------------------------------------

namespace {

// The id after the last "/" of a keyword URI, or 0 when that is not a number.
int LastUriId(const char* uri)
{
    const char* slash = std::strrchr(uri, '/');
    const char* digits = slash ? slash + 1 : uri;
    if (!*digits || std::strspn(digits, "0123456789") != std::strlen(digits) || std::strlen(digits) > 9)
        return 0;
    return std::atoi(digits);
}

} // namespace

BOOL DbManager::IsNotReservedParent(const char* uri)
{
    if (!uri)
        return 0;
    int id = LastUriId(uri);
    if (id == 0)
        return 0;
    std::string name;
    GetKeywordName(id, name, TRUE);
    return name != LoadDbString(IDS_KEYWORD_ALL_PHOTOS);
}

BOOL DbManager::CanAddChildKeyword(const char* parentUri, std::string& message)
{
    if (!parentUri)
        return 0;
    if (!IsKeywordDepthAllowed(parentUri)) {
        message = LoadDbString(IDS_KEYWORD_TOO_DEEP);
        return 0;
    }
    if (!IsNotReservedParent(parentUri)) {
        message = LoadDbString(IDS_KEYWORD_RESERVED_PARENT);
        return 0;
    }
    return 1;
}

BOOL DbManager::CheckNewKeyword(const char* parentUri, const char* name, std::string& message)
{
    if (parentUri && !CanAddChildKeyword(parentUri, message))
        return 0;
    if (!name)
        return 0;
    int existing = GetKeywordID(name, TRUE);
    // A lookup that could not run is no proof that the name is taken: callers
    // retry with another name on that text, which would never end.
    if (existing < 0)
        return 0;
    if (existing != 0) {
        message = LoadDbString(IDS_KEYWORD_EXISTS);
        return 0;
    }
    return 1;
}

BOOL DbManager::CheckNewKeywordUnderName(const char* parentName, const char* name, std::string& message)
{
    if (!parentName || !name)
        return 0;
    std::string uri;
    KeywordTreeCache cache(this);
    if (!cache.GetURIByName(parentName, uri))
        return 0;
    return CheckNewKeyword(uri.c_str(), name, message);
}

BOOL DbManager::IsNotReservedKeywordName(const char* name)
{
    if (!name)
        return 0;
    return name != LoadDbString(IDS_KEYWORD_ALL_PHOTOS) && name != LoadDbString(IDS_KEYWORD_FOLDERS);
}

BOOL DbManager::CheckKeywordRename(int keywordId, const char* newName, std::string& message)
{
    if (keywordId < 1 || !newName)
        return 0;
    std::string current;
    if (!GetKeywordName(keywordId, current, TRUE) || current.empty())
        return 0;
    if (newName == LoadDbString(IDS_KEYWORD_ALL_PHOTOS) || newName == LoadDbString(IDS_KEYWORD_SAMPLES)) {
        message = LoadDbString(IDS_KEYWORD_RENAME_REFUSED);
        return 0;
    }
    int existing = GetKeywordID(newName, TRUE);
    if (existing < 0)
        return 0;
    if (existing != 0) {
        message = LoadDbString(IDS_KEYWORD_RENAME_REFUSED);
        return 0;
    }
    return 1;
}

// ---- Photos ---------------------------------------------------------------------------

BOOL DbManager::BuildPhotoRow(const char* path, const WIN32_FIND_DATA* entry, PhotoRow* row)
{
    if (!path || !entry || !row)
        return 0;
    row->FullPath = path;
    row->PhotoComment.reset();
    row->IsPrivate = 0;
    row->FileSize = static_cast<int64_t>((uint64_t(entry->nFileSizeHigh) << 32) | entry->nFileSizeLow);
    // Exif dates are the camera's wall clock and are kept as they are; file
    // times are universal and shown in local time.
    TExifFile exif(path);
    bool dated = exif.isExifFile() &&
                 (exif.GetDateTime(&row->PhotoDate) || exif.GetDateTimeOriginal(&row->PhotoDate) ||
                  exif.GetDateTimeDigitized(&row->PhotoDate));
    if (!dated)
        FileTimeToLocalFileTime(&entry->ftLastWriteTime, &row->PhotoDate);
    FileTimeToLocalFileTime(&entry->ftCreationTime, &row->CreateDate);
    return 1;
}

namespace {

// A temporary left beside photos by a write cut off is never entered.
bool IsImageFile(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return !lum::IsLeftoverTemporaryName(slash == std::string::npos ? path : path.substr(slash + 1))
        && TImageGenerator::GetImageType(path.c_str()) != 0;
}

// The directory entry of one file, read without wildcard matching so that a
// file named with "*" or "?" is never confused with another.
bool ReadEntry(const char* path, WIN32_FIND_DATA& entry)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesEx(path, GetFileExInfoStandard, &data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    entry.dwFileAttributes = data.dwFileAttributes;
    entry.ftCreationTime = data.ftCreationTime;
    entry.ftLastAccessTime = data.ftLastAccessTime;
    entry.ftLastWriteTime = data.ftLastWriteTime;
    entry.nFileSizeHigh = data.nFileSizeHigh;
    entry.nFileSizeLow = data.nFileSizeLow;
    std::snprintf(entry.cFileName, sizeof entry.cFileName, "%s", GetFileNamePtr(path));
    return true;
}

} // namespace

bool DbManager::IsPlainEntry(const char* path, bool folder)
{
    struct stat st {};
    return path && ::lstat(path, &st) == 0 && (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode));
}

std::vector<std::pair<std::string, WIN32_FIND_DATA>> DbManager::ListImages(const char* folder)
{
    std::vector<std::pair<std::string, WIN32_FIND_DATA>> images;
    if (!folder)
        return images;
    const std::string base = AddBackslash(folder);
    WIN32_FIND_DATA entry {};
    HANDLE find = FindFirstFile((base + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return images;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string path = base + entry.cFileName;
        if (IsPlainEntry(path.c_str(), false) && IsImageFile(path))
            images.emplace_back(std::move(path), entry);
    } while (FindNextFile(find, &entry));
    FindClose(find);
    return images;
}

BOOL DbManager::BuildPhotoRowOfFile(const char* path, PhotoRow* row)
{
    WIN32_FIND_DATA entry {};
    return path && row && ReadEntry(path, entry) && IsImageFile(path) && BuildPhotoRow(path, &entry, row);
}

BOOL DbManager::AddPhotoFile(const char* path)
{
    if (!path)
        return 0;
    std::vector<PhotoRow> rows;
    PhotoRow row;
    if (BuildPhotoRowOfFile(path, &row))
        rows.push_back(std::move(row));
    return SubmitForm(new CreatePhotoRecords(nullptr, rows), TRUE);
}

BOOL DbManager::AddKeywordToPhoto(const char* path, int keywordId, std::string& message)
{
    if (!path || !*path || keywordId < 1)
        return 1;
    int photoId = GetPhotoID(path, TRUE);
    if (photoId == 0 && AddPhotoFile(path))
        photoId = GetPhotoID(path, TRUE);
    // -1 (the library could not be asked) is a failure too: linking to it would
    // report success for a link that was never made.
    if (photoId < 1) {
        message = FormatDbString(IDS_PHOTO_NOT_ADDED, path);
        return 0;
    }
    // The row of a file another program has moved, renamed or deleted since it
    // was shown: a keyword given to it would be given to nothing.
    struct stat file {};
    if (::stat(path, &file) != 0 || !S_ISREG(file.st_mode)) {
        message = FormatDbString(IDS_PHOTO_GONE, path);
        return 0;
    }
    RecordRef photos(new GetPhotoListByKeyword(nullptr, nullptr, keywordId));
    if (Submit(photos.Get(), nullptr, TRUE) && photos->GetPhotoIDs()) {
        const std::vector<int32_t>& ids = *photos->GetPhotoIDs();
        if (std::find(ids.begin(), ids.end(), photoId) != ids.end()) {
            message = LoadDbString(IDS_PHOTO_HAS_KEYWORD);
            return 0;
        }
    }
    if (!SubmitForm(new CreatePhotoKeyword(nullptr, photoId, keywordId), TRUE)) {
        // The photo is in the library: what failed is the library's write (a
        // full disk, a library that cannot be written).
        message = FormatDbString(IDS_KEYWORD_NOT_GIVEN, path);
        return 0;
    }
    return 1;
}

BOOL DbManager::AddKeywordToFolderPhotos(const char* folder, int keywordId, BOOL showMessages)
{
    for (const auto& image : ListImages(folder)) {
        std::string message;
        if (!AddKeywordToPhoto(image.first.c_str(), keywordId, message) && showMessages && !message.empty())
            ShowMessage(message);
    }
    return 1;
}

BOOL DbManager::ImportFolderPhotos(const char* folder, int keywordId, BOOL notify)
{
    std::vector<PhotoRow> rows;
    for (const auto& image : ListImages(folder)) {
        rows.emplace_back();
        BuildPhotoRow(image.first.c_str(), &image.second, &rows.back());
    }
    BOOL stored = SubmitForm(new CreatePhotoRecords(notify ? &m_listeners : nullptr, rows), TRUE);
    if (keywordId != 0)
        for (const PhotoRow& row : rows)
            if (!SubmitForm(new CreatePhotoKeyword(nullptr, row.FullPath.c_str(), keywordId), TRUE))
                stored = 0;
    return stored;
}

void DbManager::ShowMessage(const std::string& text)
{
    if (DbUserInterface* ui = GetDbUserInterface())
        ui->ShowMessage(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

BOOL DbManager::ReadFolderList(const char* path, std::vector<BYTE>& buffer, NameTree& tree)
{
    buffer.clear();
    if (!path)
        return 0;
    // A folder list holds a few hundred folders; anything far larger is not one.
    constexpr std::streamoff kLargest = 64 << 20;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return 0;
    std::streamoff size = file.tellg();
    if (size <= 0 || size > kLargest)
        return 0;
    buffer.resize(static_cast<size_t>(size));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(buffer.data()), size);
    if (file.gcount() != size) {
        buffer.resize(static_cast<size_t>(file.gcount()));
        ParseFolderList(buffer.data(), buffer.size(), tree);
        return 0;
    }
    ParseFolderList(buffer.data(), buffer.size(), tree);
    return 1;
}
