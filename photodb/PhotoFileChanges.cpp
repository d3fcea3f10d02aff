#include "photodb/PhotoFileChanges.h"

#include "photodb/DbManager.h"
#include "photodb/DbStrings.h"
#include "photodb/FolderRecords.h"
#include "photodb/KeywordRecords.h"
#include "photodb/KeywordTreeCache.h"
#include "photodb/LinkRecords.h"
#include "photodb/PhotoRecords.h"
#include "photodb/RecordRef.h"

#include "env/KillPoint.h"
#include "env/PathFunctions.h"
#include "resources/photodb_ids.h"
#include "kernel_read.h"
#include "ole.h"
#include "shell.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "lumarchive photo file changes 1\n";
constexpr std::string_view kEnd = "end\n";
// A record being written has the first name, a whole one the second.
constexpr std::string_view kPartSuffix = ".part";
constexpr std::string_view kWholeSuffix = ".changes";

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// A link is never taken for the photo it points to.
bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path itself, or a path below it as a folder.
bool IsAtOrBelow(const std::string& path, const std::string& folder)
{
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || (path.size() > folder.size() && path[folder.size()] == '/');
}

bool EndsWith(const std::string& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An open-file lock, held by the process that writes the record for as long
// as it works on the changes; a process that dies lets go of it.
bool LockRecord(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A name no other record of this or another process has.
std::string RecordName()
{
    static std::atomic<unsigned> counter { 0 };
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[96];
    std::snprintf(name, sizeof name, "%lld.%09ld-%d-%u", static_cast<long long>(now.tv_sec), now.tv_nsec,
                  static_cast<int>(::getpid()), counter.fetch_add(1));
    return name;
}

void AppendField(std::string& out, const std::string& field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
}

bool ReadField(std::string_view& in, std::string& field)
{
    size_t length = 0;
    const auto [end, error] = std::from_chars(in.data(), in.data() + in.size(), length);
    if (error != std::errc() || end == in.data())
        return false;
    in.remove_prefix(size_t(end - in.data()));
    if (in.empty() || in.front() != ':' || in.size() - 1 < length)
        return false;
    field.assign(in.data() + 1, length);
    in.remove_prefix(length + 1);
    return true;
}

class FollowBatch : public ADODBAccessor {
public:
    const char* GetName() const override { return "FollowFileChanges"; }
};

// Works out what the library must change for each change, from what the
// disk holds now; the rows change together when the batch is submitted.
class Follower {
public:
    explicit Follower(DbManager& library) : m_library(library), m_batch(new FollowBatch)
    {
        m_library.GetRegisteredFolders(m_folders);
    }

    void Follow(const PhotoFileChange& change)
    {
        switch (change.kind) {
        case PhotoFileChange::Kind::Moved: Moved(change.from, change.to); break;
        case PhotoFileChange::Kind::Copied:
            if (IsRegularFile(change.to))
                Written(change.to, true);
            break;
        case PhotoFileChange::Kind::Deleted: Deleted(change.from); break;
        case PhotoFileChange::Kind::Written: Written(change.from, false); break;
        }
    }

    BOOL Submit(bool* changed)
    {
        AccessorList* children = m_batch->GetChildren();
        const bool any = children && children->GetCount() > 0;
        if (changed)
            *changed = any || !m_keywordRenames.empty();
        BOOL done = any ? m_library.Submit(m_batch.Get(), nullptr, TRUE) : 1;
        // The keyword's new name reaches the trees that show it.
        for (const auto& [keywordId, name] : m_keywordRenames) {
            RecordRef rename(new UpdateKeywordName(&m_library.GetListenerWindows(), keywordId, name.c_str()));
            if (!m_library.Submit(rename.Get(), nullptr, TRUE))
                done = 0;
        }
        return done;
    }

private:
    void Add(ADODBAccessor* record) { m_batch->AddChild(record); }

    std::vector<GetPhotosAtPath::Row> RowsAt(const std::string& path)
    {
        RecordRef<GetPhotosAtPath> query(new GetPhotosAtPath(path));
        if (!m_library.Submit(query.Get(), nullptr, TRUE))
            return {};
        return query->GetRows();
    }

    // A folder the user chose for the library (and did not leave out).
    bool IsRegistered(const std::string& folder) const
    {
        bool registered = false;
        for (const RegisteredFolderRow& row : m_folders) {
            if (RemoveBackslash(row.FolderPath.c_str()) != folder)
                continue;
            if (row.bExcept)
                return false;
            registered = true;
        }
        return registered;
    }

    void Moved(const std::string& from, const std::string& to)
    {
        // The item as a whole went (a rename, a move on one volume); a move
        // across volumes cut off may have taken only some of what a folder held.
        const bool whole = !Exists(from) && Exists(to);
        for (const GetPhotosAtPath::Row& row : RowsAt(from)) {
            const std::string target = to + row.FullPath.substr(from.size());
            if (Exists(row.FullPath) || (!whole && !Exists(target)))
                continue;
            Add(new DeletePhotoRecordsAtPathExcept(target, row.PhotoID));
            Add(new UpdatePhotoName(nullptr, row.PhotoID, target.c_str()));
        }
        if (!whole)
            return;
        if (IsRegistered(from))
            FolderRenamed(from, to);
        for (RegisteredFolderRow& folder : m_folders) {
            const std::string path = RemoveBackslash(folder.FolderPath.c_str());
            if (!IsAtOrBelow(path, from))
                continue;
            folder.FolderPath = to + path.substr(from.size());
            Add(new UpdateRegisteredFolderPath(folder.FolderID, folder.FolderPath));
        }
        if (IsRegularFile(to))
            NewPhoto(to, nullptr, true);
    }

    void Deleted(const std::string& path)
    {
        for (const GetPhotosAtPath::Row& row : RowsAt(path))
            if (!Exists(row.FullPath))
                Add(new DeletePhotoRecordByPhotoID(nullptr, row.PhotoID));
        if (Exists(path))
            return;
        // A registration left for a deleted folder would keep a new folder
        // of the same name from being offered.
        for (const RegisteredFolderRow& folder : m_folders)
            if (IsAtOrBelow(RemoveBackslash(folder.FolderPath.c_str()), path))
                Add(new DeleteRegisteredFolder(folder.FolderID));
    }

    // `arrived`: a copy made there, not the photo saved over.
    void Written(const std::string& path, bool arrived)
    {
        PhotoRow row;
        if (!IsRegularFile(path) || !DbManager::BuildPhotoRowOfFile(path.c_str(), &row))
            return;
        Add(new UpdatePhotoFileSize(path, row.FileSize));
        NewPhoto(path, &row, arrived);
    }

    // A photo without a row that is now in a registered folder gets one (a
    // photo that has one keeps it: the insert leaves a known path alone). One
    // that arrived there is filed under the folder's keyword too, as an
    // import into the folder files its photos.
    void NewPhoto(const std::string& path, const PhotoRow* built, bool arrived)
    {
        const std::string folder = RemoveBackslash(GetDirectoryPart(path.c_str()).c_str());
        if (!IsRegistered(folder))
            return;
        PhotoRow row;
        if (built)
            row = *built;
        else if (!DbManager::BuildPhotoRowOfFile(path.c_str(), &row))
            return;
        Add(new CreatePhotoRecord(nullptr, &row));
        if (!arrived)
            return;
        if (const int keywordId = FolderKeywordId(FolderName(folder)); keywordId > 0)
            Add(new CreatePhotoKeyword(nullptr, path.c_str(), keywordId));
    }

    static std::string FolderName(const std::string& folder) { return GetFileNamePtr(folder.c_str()); }

    // The keyword an import or the first run filed a registered folder's
    // photos under: the one of the folder's name below the folders' keyword.
    // 0 when there is none.
    int FolderKeywordId(const std::string& name)
    {
        for (const auto& [keywordId, renamed] : m_keywordRenames)
            if (renamed == name)
                return keywordId;
        KeywordTree* tree = m_keywords.GetTree();
        if (!tree || name.empty())
            return 0;
        const std::string folders = LoadDbString(IDS_KEYWORD_FOLDERS);
        for (int i = 0; i < tree->GetTopCount(); ++i) {
            KeywordNode* top = tree->GetAt(i);
            if (!top || folders != top->GetName())
                continue;
            KeywordTree* children = top->GetChildren();
            KeywordNode* node = children ? children->FindByName(name.c_str()) : nullptr;
            if (!node)
                return 0;
            for (const auto& [keywordId, renamed] : m_keywordRenames)
                if (keywordId == node->GetID())
                    return 0; // its name is the folder's old one
            return node->GetID();
        }
        return 0;
    }

    // A registered folder renamed takes its keyword's name along: an import
    // into the earlier import then goes into the folder its photos are in,
    // not into a new folder of the old name. Only a keyword that is surely
    // this folder's follows (no other registered folder has the old name),
    // and only to a name no other keyword has.
    void FolderRenamed(const std::string& from, const std::string& to)
    {
        const std::string oldName = FolderName(from);
        const std::string newName = FolderName(RemoveBackslash(to.c_str()));
        if (oldName == newName || newName.empty())
            return;
        for (const RegisteredFolderRow& row : m_folders) {
            const std::string path = RemoveBackslash(row.FolderPath.c_str());
            if (!IsAtOrBelow(path, from) && FolderName(path) == oldName)
                return;
        }
        const int keywordId = FolderKeywordId(oldName);
        std::string refusal;
        if (keywordId > 0 && m_library.CheckKeywordRename(keywordId, newName.c_str(), refusal))
            m_keywordRenames.emplace_back(keywordId, newName);
    }

    DbManager& m_library;
    RecordRef<FollowBatch> m_batch;
    std::vector<RegisteredFolderRow> m_folders;
    KeywordTreeCache m_keywords { &m_library };
    // Folder keywords to be given their folder's new name: id, name.
    std::vector<std::pair<int, std::string>> m_keywordRenames;
};

} // namespace

// ---- the record --------------------------------------------------------------------------

std::string PhotoFileJournal::Encode(const std::vector<PhotoFileChange>& changes)
{
    std::string out(kHeader);
    for (const PhotoFileChange& change : changes) {
        out += static_cast<char>(change.kind);
        out += ' ';
        AppendField(out, change.from);
        out += ' ';
        AppendField(out, change.to);
        out += '\n';
    }
    out += kEnd;
    return out;
}

bool PhotoFileJournal::Decode(const std::string& text, std::vector<PhotoFileChange>& changes)
{
    std::string_view in(text);
    if (in.substr(0, kHeader.size()) != kHeader)
        return false;
    in.remove_prefix(kHeader.size());
    std::vector<PhotoFileChange> read;
    while (in != kEnd) {
        if (in.size() < 2 || in[1] != ' ')
            return false;
        const char kind = in[0];
        if (kind != 'M' && kind != 'C' && kind != 'D' && kind != 'W')
            return false;
        in.remove_prefix(2);
        PhotoFileChange change { static_cast<PhotoFileChange::Kind>(kind), {}, {} };
        if (!ReadField(in, change.from) || in.empty() || in.front() != ' ')
            return false;
        in.remove_prefix(1);
        if (!ReadField(in, change.to) || in.empty() || in.front() != '\n')
            return false;
        in.remove_prefix(1);
        read.push_back(std::move(change));
    }
    changes = std::move(read);
    return true;
}

PhotoFileJournal::PhotoFileJournal(DbManager& library, std::vector<PhotoFileChange> changes)
    : m_library(library), m_changes(std::move(changes))
{
    const std::string folder = library.FileChangesFolder();
    if (folder.empty() || m_changes.empty())
        return;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    const std::string name = AddBackslash(folder.c_str()) + RecordName();
    const std::string part = name + std::string(kPartSuffix);
    const std::string whole = name + std::string(kWholeSuffix);
    const int fd = ::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // Locked before anything is in it, so that no start of another program
    // takes it for the leftover of a killed one.
    if (!LockRecord(fd) || !WriteAll(fd, Encode(m_changes)) || ::fsync(fd) != 0
        || ::rename(part.c_str(), whole.c_str()) != 0) {
        ::unlink(part.c_str());
        ::close(fd);
        return;
    }
    SyncFolder(folder);
    m_fd = fd;
    m_file = whole;
    lum::KillPoint("photo-files.recorded");
}

PhotoFileJournal::~PhotoFileJournal() { Finish(); }

BOOL PhotoFileJournal::Finish()
{
    if (m_finished)
        return 1;
    m_finished = true;
    const BOOL followed = m_library.FollowFileChanges(m_changes, &m_changed);
    lum::KillPoint("photo-files.followed");
    // The files changed all the same: a photo renamed or moved would show
    // without its keywords and date, unexplained. The user hears that the
    // library lags behind, and whether the record brings it in line at the
    // next start. A lock of another program has been told already.
    if (!followed && !DbFrontBase::LastSubmitRefusedByLock())
        m_library.TellLibraryBehindFiles(!m_file.empty());
    // A library that could not take the changes now is brought in line at
    // the next start, from the record left in place.
    if (followed && !m_file.empty())
        ::unlink(m_file.c_str());
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    return followed;
}

// ---- the library's side --------------------------------------------------------------------

std::string DbManager::FileChangesFolder() const { return m_path.empty() ? std::string() : m_path + "-changes"; }

void DbManager::TellLibraryBehindFiles(bool recorded)
{
    ShowMessage(FormatDbString(recorded ? IDS_LIBRARY_BEHIND_FILES : IDS_LIBRARY_BEHIND_FILES_UNNOTED, m_path));
}

BOOL DbManager::FollowFileChanges(const std::vector<PhotoFileChange>& changes, bool* changed)
{
    if (changed)
        *changed = false;
    if (!m_thread)
        return 0;
    Follower follower(*this);
    for (const PhotoFileChange& change : changes)
        follower.Follow(change);
    return follower.Submit(changed);
}

int DbManager::FollowInterruptedFileChanges()
{
    const std::string folder = FileChangesFolder();
    if (folder.empty() || !m_thread)
        return 0;
    std::vector<std::string> records;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string path = it->path().string();
        if (EndsWith(path, kPartSuffix) || EndsWith(path, kWholeSuffix))
            records.push_back(path);
    }
    std::sort(records.begin(), records.end());
    int followed = 0;
    for (const std::string& path : records) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A record still locked belongs to a program at work on its changes.
        if (!LockRecord(fd)) {
            ::close(fd);
            continue;
        }
        std::string text;
        std::vector<PhotoFileChange> changes;
        // A record cut off while it was written was made before any file was
        // touched: it has nothing to tell.
        const bool whole = EndsWith(path, kWholeSuffix) && lum::ReadFileToEnd(fd, text) && PhotoFileJournal::Decode(text, changes);
        if (!whole || FollowFileChanges(changes)) {
            ::unlink(path.c_str());
            followed += whole ? 1 : 0;
        }
        ::close(fd);
    }
    return followed;
}

namespace {

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0)
        return slash == 0 && path.size() > 1 ? "/" : std::string();
    return path.substr(0, slash);
}

// A folder that is there, itself or through a link (a folder of photos kept
// elsewhere and linked into the pictures folder is not gone).
bool FolderIsThere(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder itself, not a link to one: the only place a renamed folder is
// looked for.
bool IsRealFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the folder holds the photos of the rows once below `from`: most of
// them by their name at their place and of the size they had (some may have
// been deleted, or edited, before the folder went). Folders of a camera's
// numbered names that only share names differ in their sizes.
bool HoldsTheRowsOf(const std::string& candidate, const std::string& from,
                    const std::vector<GetPhotosAtPath::Row>& rows)
{
    size_t same = 0;
    size_t missed = 0;
    for (const GetPhotosAtPath::Row& row : rows) {
        struct stat st {};
        const std::string path = candidate + row.FullPath.substr(from.size());
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == row.FileSize)
            ++same;
        else if (++missed * 2 >= rows.size())
            return false; // most of them cannot be there any more
    }
    return same * 2 > rows.size();
}

// The real folders where a folder gone from `parent` may be now: beside it,
// one level further down (moved into a folder beside it), and beside its
// parent (moved up). Their latest change time goes to `latest`.
std::vector<std::string> PlacesToLook(const std::string& parent, int64_t& latest)
{
    // The real folders in a folder, noting its change time.
    auto foldersIn = [&](const std::string& folder) {
        std::vector<std::string> found;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) == 0)
            latest = std::max<int64_t>(latest, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
        const std::string base = folder == "/" ? std::string() : folder;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (std::string child = base + "/" + it->path().filename().string(); IsRealFolder(child))
                found.push_back(std::move(child));
        return found;
    };
    std::vector<std::string> places = foldersIn(parent);
    const size_t beside = places.size();
    for (size_t i = 0; i < beside; ++i)
        for (std::string& below : foldersIn(places[i]))
            places.push_back(std::move(below));
    if (const std::string above = ParentOf(parent); !above.empty() && FolderIsThere(above))
        for (std::string& next : foldersIn(above))
            places.push_back(std::move(next));
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

// The folders gone that were looked for in vain, with the latest change time
// of the places looked through then: not looked for again until a name in one
// of them changes. Only the user-interface thread looks.
std::map<std::string, int64_t> g_renameLooks;

// The library's folders of photos, read again only once the highest photo id
// moved (photos were added) or a folder was followed: reading them is a pass
// over every photo, about two seconds at a million, too long for each click
// on a keyword or a date. A list gone stale by the program's own moves only
// makes a folder be looked for that is known already.
struct PhotoFolderList {
    const DbManager* library { nullptr };
    INT_PTR highestId { -1 };
    std::vector<std::string> folders;
};
PhotoFolderList g_photoFolders;

class GetHighestPhotoId : public MaxOrderAccessor {
public:
    GetHighestPhotoId() : MaxOrderAccessor(nullptr, nullptr, "PhotoID", "Photo") { }
    const char* GetName() const override { return "GetHighestPhotoId"; }
};

const std::vector<std::string>* PhotoFoldersOf(DbManager& library)
{
    RecordRef<GetHighestPhotoId> highest(new GetHighestPhotoId);
    if (!library.Submit(highest.Get(), nullptr, TRUE))
        return nullptr;
    if (g_photoFolders.library == &library && g_photoFolders.highestId == highest->GetResult())
        return &g_photoFolders.folders;
    RecordRef<GetPhotoFolders> folders(new GetPhotoFolders);
    if (!library.Submit(folders.Get(), nullptr, TRUE))
        return nullptr;
    g_photoFolders = { &library, highest->GetResult(), folders->GetFolders() };
    return &g_photoFolders.folders;
}

} // namespace

int FollowFoldersRenamedElsewhere(DbManager& library, bool* changed)
{
    if (changed)
        *changed = false;
    const std::vector<std::string>* folders = PhotoFoldersOf(library);
    if (!folders)
        return 0;
    // The highest folder gone of each folder of photos gone, below a folder
    // that is still there: where another program renamed or moved it.
    std::set<std::string> gone;
    for (const std::string& folder : *folders) {
        if (folder.empty() || folder.front() != '/' || FolderIsThere(folder))
            continue;
        std::string top = folder;
        std::string parent = ParentOf(top);
        while (!parent.empty() && parent != "/" && !FolderIsThere(parent)) {
            top = parent;
            parent = ParentOf(top);
        }
        if (!parent.empty() && FolderIsThere(parent))
            gone.insert(top);
    }
    int followed = 0;
    for (const std::string& from : gone) {
        // A folder looked for in vain is looked for again only once a name in
        // one of the places it may be changed (a rename there, a folder moved in).
        const std::string parent = ParentOf(from);
        int64_t latest = 0;
        const std::vector<std::string> places = PlacesToLook(parent, latest);
        if (auto look = g_renameLooks.find(from); look != g_renameLooks.end() && look->second == latest)
            continue;
        RecordRef<GetPhotosAtPath> below(new GetPhotosAtPath(from));
        if (!library.Submit(below.Get(), nullptr, TRUE))
            continue;
        if (below->GetRows().empty()) {
            g_renameLooks[from] = latest;
            continue;
        }
        // Only a folder that the library does not know yet and that holds its
        // photos; two such folders (a copy kept) leave it be, as does a folder
        // that vanished whole: its rows stay as they are.
        std::string found;
        int candidates = 0;
        for (const std::string& candidate : places) {
            if (!HoldsTheRowsOf(candidate, from, below->GetRows()))
                continue;
            RecordRef<GetPhotosAtPath> known(new GetPhotosAtPath(candidate));
            if (!library.Submit(known.Get(), nullptr, TRUE) || !known->GetRows().empty())
                continue;
            found = candidate;
            ++candidates;
        }
        if (candidates != 1) {
            g_renameLooks[from] = latest;
            continue;
        }
        bool moved = false;
        if (library.FollowFileChanges({ { PhotoFileChange::Kind::Moved, from, found } }, &moved) && moved) {
            g_renameLooks.erase(from);
            g_photoFolders = {};
            ++followed;
            if (changed)
                *changed = true;
        }
    }
    return followed;
}

// ---- the operations ---------------------------------------------------------------------------

namespace {

void CollectItem(const char* from, const char* to, void* context)
{
    auto* changes = static_cast<std::vector<PhotoFileChange>*>(context);
    changes->push_back({ to ? PhotoFileChange::Kind::Moved : PhotoFileChange::Kind::Deleted, from, to ? to : "" });
}

void AfterItem(void*) { lum::KillPoint("photo-files.item"); }

} // namespace

int RunPhotoFileOperation(SHFILEOPSTRUCT* op, DbManager* library, bool* libraryChanged)
{
    if (libraryChanged)
        *libraryChanged = false;
    if (!op)
        return ERROR_INVALID_PARAMETER;
    std::vector<PhotoFileChange> changes;
    lum::ListShellFileItems(op, &CollectItem, &changes);
    if (changes.empty())
        return SHFileOperation(op);
    for (PhotoFileChange& change : changes)
        if (op->wFunc == FO_COPY)
            change.kind = PhotoFileChange::Kind::Copied;
    if (!library)
        library = DbManager::Instance();
    PhotoFileJournal journal(*library, changes);
    // One operation, so that the user is asked, shown its progress and told
    // of its failures once for all of it; the record of each item is the
    // listing's, which the operation plans by.
    const int result = lum::RunShellFileOperation(op, &AfterItem, nullptr);
    journal.Finish();
    if (libraryChanged)
        *libraryChanged = journal.LibraryChanged();
    return result;
}

DWORD RunDroppedFileOperation(SHFILEOPSTRUCT* op, const std::vector<std::string>& sources, bool* libraryChanged)
{
    if (libraryChanged)
        *libraryChanged = false;
    if (!op || (op->wFunc != FO_MOVE && op->wFunc != FO_COPY))
        return DROPEFFECT_NONE;
    op->fAnyOperationsAborted = FALSE;
    const int result = RunPhotoFileOperation(op, nullptr, libraryChanged);
    if (op->wFunc == FO_COPY)
        return result == 0 && !op->fAnyOperationsAborted ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    size_t gone = 0;
    for (const std::string& source : sources) {
        struct stat st {};
        if (::lstat(source.c_str(), &st) != 0 && errno == ENOENT)
            ++gone;
    }
    if (gone && gone == sources.size())
        return DROPEFFECT_MOVE;
    return gone ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL DeletePhotoFiles(const std::vector<std::string>& paths, const PhotoDelete& how, bool* libraryChanged,
                      DbManager* library)
{
    if (libraryChanged)
        *libraryChanged = false;
    std::string list;
    BOOL all = paths.empty() ? FALSE : TRUE;
    for (const std::string& path : paths) {
        if (RemoveBackslash(path.c_str()).empty()) {
            all = FALSE; // never the root
            continue;
        }
        list += path;
        list += '\0';
    }
    if (list.empty())
        return FALSE;
    list += '\0';
    SHFILEOPSTRUCT op {};
    op.hwnd = how.owner;
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = static_cast<FILEOP_FLAGS>((how.toTrash ? FOF_ALLOWUNDO : 0) | (how.ask ? 0 : FOF_SILENT | FOF_NOCONFIRMATION)
                                          | (how.tellFailures ? 0 : FOF_NOERRORUI));
    if (RunPhotoFileOperation(&op, library, libraryChanged) != 0)
        all = FALSE;
    return all;
}

bool WritePhotoFile(const std::string& path, const std::function<bool()>& write, DbManager* library)
{
    if (!library)
        library = DbManager::Instance();
    PhotoFileJournal journal(*library, { { PhotoFileChange::Kind::Written, path, {} } });
    ::SetLastError(ERROR_SUCCESS);
    const bool written = write && write();
    const DWORD cause = written ? ERROR_SUCCESS : ::GetLastError();
    journal.Finish();
    ::SetLastError(cause);
    return written;
}
