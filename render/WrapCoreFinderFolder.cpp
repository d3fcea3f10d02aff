#include "render/WrapCoreFinderFolder.h"

#include "render/DataCacheManager.h"
#include "render/ShellDropBlocks.h"
#include "render/WrapCoreForFolder.h"
#include "render/WrapCoreForImage.h"

#include "afxfile.h"
#include "afxwin.h"
#include "appshared/ApplicationStack.h"
#include "appshared/ClipboardFormats.h"
#include "duzo_image.h"
#include "env/Leftovers.h"
#include "env/PathFunctions.h"
#include "env/PathUtil.h"
#include "env/PrivateMessages.h"
#include "env/ReplaceFile.h"
#include "kernel.h"
#include "photodb/PhotoFileChanges.h"
#include "resources/render_grid_ids.h"
#include "shell.h"
#include "user.h"
#include "user_clipboard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr size_t kPhotoFolderSchemeLength = 5; // "PF://"
constexpr int kMaxPastedBitmaps = 9999;
// The listing thread hands over what it has made at most this often (and at
// its end): each part costs the view a merge into its cells and a layout of
// those after the first it moved, and the first screen's thumbnails are being
// read meanwhile.
constexpr auto kPartInterval = std::chrono::milliseconds(200);

ULONGLONG EntrySize(const WIN32_FIND_DATA& entry)
{
    return (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// The directory entry of one path; false when it is gone.
bool FindEntry(const char* path, WIN32_FIND_DATA& entry)
{
    HANDLE find = FindFirstFile(path, &entry);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// Only absolute paths name a source: anything else from another program
// could only be taken relative to where this program happens to stand. The
// copy takes the source's last component as its name in the folder, so that
// component must be a name: not empty, "." or "..".
bool IsUsableDropPath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    const std::string leaf = GetFileNamePtr(RemoveBackslash(path.c_str()).c_str());
    return !leaf.empty() && !IsDotDirectory(leaf.c_str());
}

// The drive and directory of a dropped file: its folder.
std::string FolderOf(const std::string& path)
{
    return RemoveBackslash(GetDirectoryPart(path.c_str()).c_str());
}

// The path lies directly in the folder (after one separator, no further one).
bool LiesDirectlyIn(const std::string& path, const std::string& folder)
{
    const std::string prefix = AddBackslash(folder.c_str());
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0
        && path.find('/', prefix.size()) == std::string::npos;
}

// A folder's entries as readdir gave them: their names one after another in
// one buffer (each ended by a zero) and, for each entry, where its name starts
// and whether it is listed as a sub-folder. One buffer instead of a string an
// entry: a vector of 100,000 strings took several times as long to fill as
// the folder took to read.
struct FolderEntries {
    struct Entry {
        size_t name;
        bool directory;
    };
    std::vector<char> names;
    std::vector<Entry> entries;

    const char* Name(const Entry& entry) const { return names.data() + entry.name; }
    // The order the listing queues entries in: sub-folders first (when they
    // are listed), then by name without regard to case. The entries share the
    // folder, so this is the order of their paths, which a comparison of whole
    // paths reads again each time.
    auto Order() const
    {
        return [this](const Entry& a, const Entry& b) {
            if (a.directory != b.directory)
                return a.directory;
            return strcasecmp(Name(a), Name(b)) < 0;
        };
    }
};

// The folder's entries as the folder holds them. Only names are read here;
// each entry is looked at when its item is made. Read with readdir: the
// filesystem library's iterator made a path of the folder and the name for
// each entry and took the name out of it again.
FolderEntries ReadFolderEntries(const std::string& folder, bool subFolders)
{
    FolderEntries read;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return read;
    const std::string prefix = AddBackslash(folder.c_str());
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        const size_t length = std::strlen(name);
        if (length >= MAX_PATH)
            continue; // cannot be handed out whole
        bool directory = false;
        if (subFolders) {
            if (entry->d_type == DT_DIR) {
                directory = true;
            } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                // A link to a folder lists as the folder; some filesystems do
                // not tell the type here at all.
                struct stat status {};
                directory = ::stat((prefix + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
            }
        }
        read.entries.push_back({ read.names.size(), directory });
        read.names.insert(read.names.end(), name, name + length + 1);
    }
    closedir(dir);
    return read;
}

// The full paths of the folder's entries in the order the listing queues them.
std::vector<std::string> OrderedEntryPaths(const std::string& folder, bool subFolders)
{
    FolderEntries read = ReadFolderEntries(folder, subFolders);
    std::sort(read.entries.begin(), read.entries.end(), read.Order());
    const std::string prefix = AddBackslash(folder.c_str());
    std::vector<std::string> paths;
    paths.reserve(read.entries.size());
    for (const FolderEntries::Entry& entry : read.entries)
        paths.push_back(prefix + read.Name(entry));
    return paths;
}

// Whether a file entry is listed as a picture: by its content, or by a
// picture's name when its content cannot be read as one (empty, cut short,
// damaged), so that it shows as a file that cannot be read rather than not
// at all. A FIFO or device is no file, whatever its name.
bool IsListedPicture(const std::string& path, const WIN32_FIND_DATA& entry)
{
    if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return false;
    return TImageGenerator::GetImageType(path.c_str(), 0xFFFF, 1) != 0
        || TImageGenerator::GetTypeByExtension(path.c_str(), 0xFFFF) != 0;
}

enum class EntryKind {
    Listed, // by the listing: cached on disk, with its date text
    DatedLater, // the first part of a listing in parts: as Listed, its date read by the listing thread
    Appeared, // by a re-read: not cached on disk, its date comes with its thumbnail
};

// The item of one entry (times and size set), or null for an entry the
// finder does not show or that is gone. Touches nothing but the new item:
// the listing thread calls it too.
WrapCore* MakeEntryItem(const std::string& path, bool subFolders, HWND window, DataCacheManager* manager, EntryKind kind)
{
    WIN32_FIND_DATA entry {};
    if (!FindEntry(path.c_str(), entry) || IsDotDirectory(entry.cFileName))
        return nullptr;
    const bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    WrapCore* item = nullptr;
    if (directory && subFolders) {
        // A folder whose name begins with a dot is hidden, as in the folder
        // tree (caches, settings and thumbnails of other programs); it shows
        // when opened by its name.
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) || entry.cFileName[0] == '.')
            return nullptr;
        item = new WrapCoreForFolder(path.c_str(), window, manager);
    } else {
        // A temporary of a write cut off (or still under way) is never a photo.
        if (lum::IsLeftoverTemporaryName(entry.cFileName) || !IsListedPicture(path, entry))
            return nullptr;
        item = new WrapCoreForImage(path.c_str(), window, manager, kind != EntryKind::Appeared ? TRUE : FALSE);
    }
    item->SetFileTimes(entry.ftCreationTime, entry.ftLastWriteTime);
    item->SetFileSize(EntrySize(entry));
    if (kind == EntryKind::Listed)
        item->BuildDateText();
    return item;
}

// The size and last-write time of an entry, as a re-read compares them.
struct EntryState {
    ULONGLONG size { 0 };
    FILETIME written {};
};

} // namespace

// The folder as the listing thread read it again at its end: each entry's
// state by path. The re-read that follows a listing compares the items with
// it instead of reading the disk on the user-interface thread, a slice of
// them at a time, looked up by each item's path as it stands (no copy).
struct FolderSnapshot {
    struct PathHash {
        using is_transparent = void;
        size_t operator()(std::string_view path) const { return std::hash<std::string_view> {}(path); }
    };
    std::unordered_map<std::string, EntryState, PathHash, std::equal_to<>> entries;
};

namespace {
// The items compared with the snapshot, and the items of the listing taken
// in, in one message: a few milliseconds each, well inside a frame on a
// loaded machine.
constexpr size_t kComparedPerSlice = 5000;
// ...and at most this long: on a loaded machine 5,000 items took up to 13 ms
// of the thread's own time (a path hashed, looked up and freed each, in
// memory the other cores' work keeps evicting). The clock is looked at every
// kComparedBetweenLooks items.
constexpr auto kCompareBudget = std::chrono::milliseconds(3);
constexpr size_t kComparedBetweenLooks = 128;
constexpr size_t kTakenPerSlice = 500;
} // namespace

// The rest of a folder's listing, made on a thread of its own: each entry's
// item with its type, times and date read from the file, which is what makes
// a listing slow. First it reads the dates of the part listed at once; at its
// end it reads the folder again (FolderSnapshot) and makes the items of the
// entries that came meanwhile. The finder takes the made items on the
// user-interface thread; the thread posts WM_ITEMS_FOUND (ItemsFound::More)
// when a part is ready and no post of it is waiting.
class FolderListing {
public:
    // `listed`: every entry the listing started from, of which those from
    // `rest` on are still to make, in no order yet (this thread sorts them);
    // `toDate`: the items made at once, whose dates are read here. Nothing of
    // the folder's size is copied or sorted here, on the user-interface thread.
    // `mode`, `descending`: the view's order (mode 0: none).
    FolderListing(std::string folder, FolderEntries listed, size_t rest, const WrapCoreList& toDate, bool subFolders,
                  HWND window, DataCacheManager* manager, int mode, bool descending)
        : m_folder(std::move(folder)), m_prefix(AddBackslash(m_folder.c_str())), m_read(std::move(listed)),
          m_rest(std::min(rest, m_read.entries.size())), m_listed(m_read.entries.size()), m_subFolders(subFolders), m_window(window), m_manager(manager),
          m_order(OrderCode(mode, descending))
    {
        for (const WrapCoreRef& item : toDate)
            m_toDate.Add(item.Get());
        m_thread = std::thread([this] { Run(); });
    }
    ~FolderListing()
    {
        m_stop.store(true);
        m_thread.join();
    }
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // The order the parts made from now on are sorted in.
    void SetOrder(int mode, bool descending) { m_order.store(OrderCode(mode, descending)); }
    // Moves the items made so far to the list (in the order told, unless it
    // changed meanwhile); true once the thread has ended and everything it
    // made was taken. `datesRead`: the dates of the items made at once were
    // read since the last take. At most `most` items a take; the rest stay
    // for the next.
    bool Take(WrapCoreList& items, bool& datesRead, size_t most) EXCLUDES(m_lock)
    {
        lum::MutexLock guard(m_lock);
        const size_t count = std::min(most, static_cast<size_t>(m_made.Count()));
        const auto end = m_made.begin() + static_cast<std::ptrdiff_t>(count);
        for (auto at = m_made.begin(); at != end; ++at)
            items.Add(at->Get());
        // The rest moves up, not copied: a large part waiting would cost
        // every take as much as it is long.
        m_made.Erase(m_made.begin(), end);
        m_posted = false;
        datesRead = m_datesRead;
        m_datesRead = false;
        return m_done && m_made.Count() == 0;
    }
    // The entries the listing started from (those that appear meanwhile
    // come on top).
    size_t Listed() const { return m_listed; }
    bool HasMade() const EXCLUDES(m_lock)
    {
        lum::MutexLock guard(m_lock);
        return m_made.Count() > 0;
    }
    // The folder as read at the listing's end; null before (or when stopped).
    std::unique_ptr<FolderSnapshot> TakeSnapshot() EXCLUDES(m_lock)
    {
        lum::MutexLock guard(m_lock);
        return std::move(m_snapshot);
    }

private:
    void Run() EXCLUDES(m_lock)
    {
        // Below the render thread: the thumbnails of the cells on screen
        // matter more than the cells further down.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
        // The dates of the cells on screen first (their thumbnails read
        // those files now anyway), the others once those thumbnails are made.
        WaitUntilAsked();
        for (const bool shown : { true, false }) {
            if (!shown)
                WaitForFirstScreen();
            for (const WrapCoreRef& item : m_toDate) {
                if (m_stop.load())
                    return;
                if ((item->IsQueued() || item->IsTried()) == shown)
                    item->BuildDateText();
            }
        }
        auto lastPart = std::chrono::steady_clock::now();
        if (m_toDate.Count() > 0) {
            // The view sorts the first part again by the dates now known.
            lum::MutexLock guard(m_lock);
            m_datesRead = true;
            if (!m_posted)
                Post();
        }
        std::vector<FolderEntries::Entry>& entries = m_read.entries;
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(m_rest), entries.end(), m_read.Order());
        for (size_t i = m_rest; i < entries.size(); ++i) {
            if (m_stop.load())
                return;
            WrapCore* item = MakeEntryItem(m_prefix + m_read.Name(entries[i]), m_subFolders, m_window, m_manager,
                                           EntryKind::Listed);
            if (!item)
                continue;
            Add(item, lastPart);
        }
        std::unordered_set<std::string> listed;
        listed.reserve(entries.size());
        for (const FolderEntries::Entry& entry : entries)
            listed.insert(m_prefix + m_read.Name(entry));
        auto snapshot = std::make_unique<FolderSnapshot>();
        for (const std::string& path : OrderedEntryPaths(m_folder, m_subFolders)) {
            if (m_stop.load())
                return;
            WIN32_FIND_DATA entry {};
            if (!FindEntry(path.c_str(), entry))
                continue;
            snapshot->entries[path] = EntryState { EntrySize(entry), entry.ftLastWriteTime };
            if (!listed.count(path))
                if (WrapCore* item = MakeEntryItem(path, m_subFolders, m_window, m_manager, EntryKind::Appeared))
                    Add(item, lastPart);
        }
        // Freed here, before the end is told: the interface thread joins this
        // one then, and would wait for the 100,000 paths of a large folder.
        std::unordered_set<std::string>().swap(listed);
        const int order = m_order.load();
        SortPart(order);
        lum::MutexLock guard(m_lock);
        HandOver(order);
        m_snapshot = std::move(snapshot);
        m_done = true;
        if (!m_posted)
            Post();
    }
    // The thumbnails of the first screen come first: while they are asked
    // for and being made, this thread's reads (each file's type and Exif
    // date, a seek each on a cold disk) would stand between the decoders and
    // their files, and its parts would keep the interface thread from the
    // cells. It waits once, until they are made: for those asked for soon
    // after it started (a view draws its first screen at once), and never
    // longer than the first screen of a slow card may take. In an order by
    // shooting date the first screen is the one the dates give: no wait.
    bool Waits() const { return m_manager && m_order.load() / 2 != SortMode::PhotoDate; }
    void WaitUntilAsked()
    {
        if (!Waits())
            return;
        RenderScheduler& scheduler = m_manager->GetScheduler();
        while (!m_stop.load() && !scheduler.HasPicturesPending()
               && std::chrono::steady_clock::now() < m_started + kFirstScreenAskedWithin)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // After WaitUntilAsked.
    void WaitForFirstScreen()
    {
        if (!Waits())
            return;
        RenderScheduler& scheduler = m_manager->GetScheduler();
        const auto end = m_started + kMostWaitForFirstScreen;
        // In slices: the finder stops this thread by its flag alone.
        while (!m_stop.load() && std::chrono::steady_clock::now() < end
               && !scheduler.WaitWhilePicturesPending(
                   std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)))) { }
    }
    static constexpr auto kFirstScreenAskedWithin = std::chrono::milliseconds(300);
    static constexpr auto kMostWaitForFirstScreen = std::chrono::seconds(3);

    static int OrderCode(int mode, bool descending) { return mode > 0 ? mode * 2 + (descending ? 1 : 0) : 0; }
    // The comparison of the items in the order of an OrderCode other than 0.
    static auto OrderLess(int order)
    {
        const int mode = order / 2;
        const bool descending = (order & 1) != 0;
        return [mode, descending](const WrapCoreRef& a, const WrapCoreRef& b) {
            return ItemOrderBefore(a.Get(), b.Get(), mode, descending);
        };
    }
    // The part made since the last hand-over, in the order told (`order`,
    // read once for the part and its hand-over): here, so that the view only
    // merges it.
    void SortPart(int order)
    {
        if (order != 0) // else they stand by path, as made
            std::stable_sort(m_part.begin(), m_part.end(), OrderLess(order));
    }
    // Adds the sorted part to what waits to be taken: after the items the
    // view has not taken yet, merged with them (their order is the same
    // unless the view changed it, which the view's merge then mends).
    void HandOver(int order) REQUIRES(m_lock)
    {
        const int waiting = m_made.Count();
        for (const WrapCoreRef& item : m_part)
            m_made.Add(item.Get());
        m_part.Clear();
        if (waiting != 0 && order != 0)
            std::inplace_merge(m_made.begin(), m_made.begin() + waiting, m_made.end(), OrderLess(order));
    }
    void Add(WrapCore* item, std::chrono::steady_clock::time_point& lastPart) EXCLUDES(m_lock)
    {
        m_part.Add(item);
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPart < kPartInterval)
            return;
        {
            // While the last part waits to be taken this one grows.
            lum::MutexLock guard(m_lock);
            if (m_posted)
                return;
        }
        // Only this thread posts, so none is waiting until it does.
        const int order = m_order.load();
        SortPart(order);
        lum::MutexLock guard(m_lock);
        HandOver(order);
        Post();
        lastPart = now;
    }
    void Post() REQUIRES(m_lock)
    {
        m_posted = true;
        if (m_window)
            ::PostMessage(m_window, WM_ITEMS_FOUND, ItemsFound::More, 0);
    }

    const std::string m_folder;
    const std::string m_prefix; // the folder's path with its separator
    FolderEntries m_read; // the entries from m_rest on sorted by the thread
    const size_t m_rest;
    const size_t m_listed;
    WrapCoreList m_toDate; // read by the thread only, after construction
    WrapCoreList m_part; // the thread's only: made since the last hand-over
    const bool m_subFolders;
    const HWND m_window;
    DataCacheManager* const m_manager;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_order; // OrderCode of the view's order
    const std::chrono::steady_clock::time_point m_started { std::chrono::steady_clock::now() };
    mutable lum::Mutex m_lock;
    WrapCoreList m_made GUARDED_BY(m_lock);
    bool m_posted GUARDED_BY(m_lock) { false };
    bool m_done GUARDED_BY(m_lock) { false };
    bool m_datesRead GUARDED_BY(m_lock) { false };
    std::unique_ptr<FolderSnapshot> m_snapshot GUARDED_BY(m_lock);
    std::thread m_thread;
};

std::vector<std::string> DroppedFilePaths(COleDataObject* data)
{
    std::vector<std::string> paths;
    if (!data || !data->IsDataAvailable(CF_HDROP))
        return paths;
    HGLOBAL block = data->GetGlobalData(CF_HDROP);
    if (!block)
        return paths;
    auto drop = static_cast<HDROP>(block);
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFile(drop, i, nullptr, 0);
        std::string path(length + 1, '\0');
        DragQueryFile(drop, i, path.data(), length + 1);
        path.resize(length);
        paths.push_back(std::move(path));
    }
    GlobalFree(block);
    return paths;
}

// ---- construction

WrapCoreFinderFolder::WrapCoreFinderFolder(const char* path)
{
    if (!path)
        return;
    m_folder = path;
    m_hasFolder = true;
    // A volume's root keeps its final separator and is named by itself.
    if (IsDriveRootPath(path)) {
        SetUri(path);
        SetDisplayName(path);
        return;
    }
    const std::string uri = RemoveBackslash(path);
    SetUri(uri.c_str());
    SetDisplayName(GetFileNamePtr(uri.c_str()));
}

WrapCoreFinderPhotoFolder::WrapCoreFinderPhotoFolder(const char* uri) : WrapCoreFinderFolder(EmptyTag {})
{
    if (!uri)
        return;
    const std::string text(uri);
    m_folder = RemoveBackslash(text.size() > kPhotoFolderSchemeLength ? text.substr(kPhotoFolderSchemeLength).c_str() : "");
    m_hasFolder = true;
    SetUri(uri);
    // The base name of the last component: a folder named with a dot shows
    // the part before its last dot, as the photo-folder tree names it.
    SetDisplayName(GetFileBaseName(uri).c_str());
}

// ---- listing

WrapCoreFinderFolder::WrapCoreFinderFolder(EmptyTag) { }

WrapCoreFinderFolder::~WrapCoreFinderFolder() = default;

void WrapCoreFinderFolder::StartListing(bool subFolders)
{
    m_snapshot.reset();
    FolderEntries read = ReadFolderEntries(m_folder, subFolders);
    std::vector<FolderEntries::Entry>& entries = read.entries;
    const size_t atOnce = std::min(entries.size(), kListedAtOnce);
    // Only the part listed at once is put in order here (the first of the
    // order, which fills the first screen); the listing thread sorts the rest.
    std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(atOnce), entries.end(),
                      read.Order());
    const std::string prefix = AddBackslash(m_folder.c_str());
    // Listed in parts, the first part's dates (an Exif read each, the larger
    // share of an entry's cost) are read by the listing thread, so that
    // nothing waits for them here.
    const bool inParts = atOnce < entries.size();
    // Room for the whole folder at once: grown as the parts come, the list
    // was copied to one twice its size in a single slice (a megabyte of new
    // memory at 65,536 items).
    m_allItems.Reserve(static_cast<size_t>(m_allItems.Count()) + entries.size());
    WrapCoreList firstPart;
    for (size_t i = 0; i < atOnce; ++i)
        if (WrapCore* item = MakeEntryItem(prefix + read.Name(entries[i]), subFolders, m_window, m_manager,
                                           inParts ? EntryKind::DatedLater : EntryKind::Listed)) {
            AddListedItem(item);
            firstPart.Add(item);
        }
    if (inParts)
        m_listing = std::make_unique<FolderListing>(m_folder, std::move(read), atOnce, firstPart, subFolders, m_window,
                                                    m_manager, m_listMode, m_listDescending);
    FinishListing();
}

void WrapCoreFinderFolder::TakeListed(bool subFolders)
{
    WrapCoreList made;
    bool datesRead = false;
    const bool ended = m_listing->Take(made, datesRead, kTakenPerSlice);
    if (datesRead)
        NoteKeysChanged();
    // Left in the order the listing thread sorted them in.
    for (const WrapCoreRef& item : made)
        AddListedItem(item.Get());
    if (ended) {
        // The listing thread read the folder again at its end and made the
        // items of entries that came meanwhile: the re-read compares in memory.
        m_snapshot = m_listing->TakeSnapshot();
        m_compared = 0;
        m_listing.reset();
        if (m_snapshot)
            CompareWithSnapshot();
        else
            RefreshFolder(m_folder.c_str(), subFolders);
    }
}

void WrapCoreFinderFolder::CompareWithSnapshot()
{
    if (!m_snapshot)
        return;
    auto& entries = m_snapshot->entries;
    size_t compared = 0;
    // Resumed where the last slice ended; the items go on being erased only
    // here, so the position still holds.
    auto at = m_allItems.begin()
        + static_cast<std::ptrdiff_t>(std::min(m_compared, static_cast<size_t>(m_allItems.Count())));
    const auto start = std::chrono::steady_clock::now();
    while (at != m_allItems.end() && compared < kComparedPerSlice) {
        if (compared > 0 && compared % kComparedBetweenLooks == 0
            && std::chrono::steady_clock::now() - start >= kCompareBudget)
            break;
        ++compared;
        WrapCore* item = at->Get();
        const auto found = item->GetPath() ? entries.find(std::string_view(item->GetPath())) : entries.end();
        if (found == entries.end()) {
            QueueRemoved(item);
            at = m_allItems.Erase(at);
            continue;
        }
        if (found->second.size != item->GetFileSize() || !SameTime(found->second.written, item->GetLastWriteTime()))
            ForgetChangedPicture(item, found->second.size, found->second.written);
        // Each entry is freed as it is compared (an item's path is listed
        // once): freeing all 100,000 at the end kept the thread from its
        // input for tens of milliseconds in one message.
        entries.erase(found);
        ++at;
    }
    m_compared = static_cast<size_t>(at - m_allItems.begin());
    if (at == m_allItems.end())
        m_snapshot.reset();
}

size_t WrapCoreFinderFolder::GetExpectedCount() const
{
    const size_t held = static_cast<size_t>(m_allItems.Count());
    return m_listing ? std::max(held, m_listing->Listed()) : held;
}

BOOL WrapCoreFinderFolder::HasRefreshLeft() const { return m_snapshot || (m_listing && m_listing->HasMade()); }

BOOL WrapCoreFinderFolder::ContinueRefresh()
{
    // Only what is left: a refresh with nothing left would read the folder again.
    if (HasRefreshLeft())
        Refresh(this);
    return HasRefreshLeft();
}

void WrapCoreFinderFolder::ForgetChangedPicture(WrapCore* item, ULONGLONG size, const FILETIME& written)
{
    NoteKeysChanged();
    item->SetFileSize(size);
    item->SetFileTimes(item->GetCreationTime(), written);
    // The cache file shows the old picture: it goes with the thumbnail.
    if (DataCacheManager* manager = item->GetManager()) {
        RenderThreadSuspender suspender(manager);
        manager->GetDiskCache().RemoveCacheFile(item->GetPath());
        item->ResetThumbnail();
    } else {
        item->ResetThumbnail();
    }
}

void WrapCoreFinderFolder::SetListOrder(int mode, BOOL descending)
{
    m_listMode = mode;
    m_listDescending = descending != FALSE;
    if (m_listing)
        m_listing->SetOrder(m_listMode, m_listDescending);
}

BOOL WrapCoreFinderFolder::StopFinding()
{
    m_listing.reset();
    return TRUE;
}

void WrapCoreFinderFolder::ListNewEntries(const char* folder, bool subFolders)
{
    std::unordered_set<std::string> listed;
    for (const WrapCoreRef& item : m_allItems)
        if (item->GetPath())
            listed.insert(item->GetPath());
    for (const std::string& path : OrderedEntryPaths(folder, subFolders))
        if (!listed.count(path))
            if (WrapCore* item = MakeEntryItem(path, subFolders, m_window, m_manager, EntryKind::Appeared))
                AddListedItem(item);
}

int WrapCoreFinderFolder::StartToFind(HWND window, DataCacheManager* manager)
{
    m_window = window;
    m_manager = manager;
    if (!m_hasFolder)
        return 0;
    PathUtil paths;
    if (paths.IsRemovableOrCdRom(m_folder.c_str()) && !paths.IsVolumeReady(m_folder.c_str())) {
        AfxMessageBox(IDS_VOLUME_NOT_READY, MB_OK);
        return 0;
    }
    StartListing(GetIncludeSubFolders() != FALSE);
    return 1;
}

int WrapCoreFinderPhotoFolder::StartToFind(HWND window, DataCacheManager* manager)
{
    m_window = window;
    m_manager = manager;
    if (!m_hasFolder)
        return 0;
    StartListing(false);
    return 1;
}

void WrapCoreFinderFolder::RefreshFolder(const char* folder, bool subFolders)
{
    for (auto at = m_allItems.begin(); at != m_allItems.end();) {
        WrapCore* item = at->Get();
        WIN32_FIND_DATA entry {};
        if (!item->GetPath() || !FindEntry(item->GetPath(), entry)) {
            QueueRemoved(item);
            at = m_allItems.Erase(at);
            continue;
        }
        if (EntrySize(entry) != item->GetFileSize() || !SameTime(entry.ftLastWriteTime, item->GetLastWriteTime()))
            ForgetChangedPicture(item, EntrySize(entry), entry.ftLastWriteTime);
        ++at;
    }
    if (folder)
        ListNewEntries(folder, subFolders);
}

void WrapCoreFinderFolder::Refresh(WrapCoreFinder* finder)
{
    // While the listing goes on, a re-read would list its rest here, on this
    // thread: the parts it has made are queued instead.
    if (m_listing)
        TakeListed(GetIncludeSubFolders() != FALSE);
    else if (m_snapshot)
        CompareWithSnapshot();
    else
        RefreshFolder(finder ? finder->GetPath() : nullptr, GetIncludeSubFolders() != FALSE);
}

void WrapCoreFinderPhotoFolder::Refresh(WrapCoreFinder* finder)
{
    if (m_listing)
        TakeListed(false);
    else if (m_snapshot)
        CompareWithSnapshot();
    else
        RefreshFolder(finder ? finder->GetPath() : nullptr, false);
}

BOOL WrapCoreFinderFolder::SortAscending(RenderCell** first, RenderCell** last, int mode)
{
    return SortCells(first, last, mode, false);
}

BOOL WrapCoreFinderFolder::SortDescending(RenderCell** last, RenderCell** first, int mode)
{
    return SortCells(first, last, mode, true);
}

BOOL WrapCoreFinderFolder::MergeSorted(RenderCell** first, RenderCell** middle, RenderCell** last, int mode,
                                       BOOL descending, size_t* firstMoved)
{
    return MergeCells(first, middle, last, mode, descending != FALSE, firstMoved);
}

// ---- drag, drop and paste

DROPEFFECT WrapCoreFinderFolder::DoDragDrop(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source, int)
{
    return DragItemsAsFiles(selected, all, source);
}

DROPEFFECT DragItemsAsFiles(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source)
{
    if (!selected || !all || !source)
        return 0;
    {
        CSharedFile block(GMEM_MOVEABLE | GMEM_SHARE, 4096);
        if (WriteItemsAsHDrop(*selected, block))
            source->CacheGlobalData(CF_HDROP, block.Detach());
    }
    {
        CSharedFile block(GMEM_MOVEABLE | GMEM_SHARE, 4096);
        if (WriteItemsAsShellIdList(*selected, block))
            source->CacheGlobalData(ClipFormat::ShellIdList(), block.Detach());
    }
    return source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr);
}

DROPEFFECT WrapCoreFinderFolder::DragOver(COleDataObject* data, DWORD keyState, int, int)
{
    const std::vector<std::string> paths = DroppedFilePaths(data);
    if (paths.empty())
        return 0;
    PathUtil util;
    DROPEFFECT walk = 0;
    for (const std::string& path : paths) {
        if (util.IsSamePath(FolderOf(path).c_str(), m_folder.c_str())) {
            walk = 0;
            break;
        }
        if (!util.IsSameVolume(path.c_str(), m_folder.c_str())) {
            walk = DROPEFFECT_COPY;
            break;
        }
        walk = DROPEFFECT_MOVE;
    }
    if (keyState & MK_CONTROL)
        return DROPEFFECT_COPY;
    if (keyState & MK_SHIFT)
        return DROPEFFECT_MOVE;
    return walk;
}

int WrapCoreFinderFolder::Drop(COleDataObject* data, DROPEFFECT effect, DROPEFFECT, int, int, int* handled)
{
    if (handled)
        *handled = 0;
    if (!data || (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE) || !m_hasFolder)
        return 0;
    // A folder removed while it was shown takes nothing: one file moved to
    // its name would become a file of that name, a photo without its
    // extension that no list shows.
    struct stat folder {};
    if (::stat(m_folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return 0;
    const std::vector<std::string> paths = DroppedFilePaths(data);
    std::string sources;
    std::vector<std::string> usable;
    for (const std::string& path : paths) {
        if (!IsUsableDropPath(path))
            continue;
        usable.push_back(path);
        sources += path;
        sources.push_back('\0');
    }
    if (sources.empty())
        return 0;
    sources.push_back('\0');
    std::string target = m_folder;
    target.push_back('\0');
    target.push_back('\0');

    SHFILEOPSTRUCT operation {};
    operation.hwnd = m_window;
    operation.wFunc = effect == DROPEFFECT_MOVE ? FO_MOVE : FO_COPY;
    operation.pFrom = sources.c_str();
    operation.pTo = target.c_str();
    operation.fFlags = 0;
    if (operation.wFunc == FO_COPY && LiesDirectlyIn(paths.front(), m_folder))
        operation.fFlags |= FOF_RENAMEONCOLLISION;
    bool libraryChanged = false;
    const DWORD done = RunDroppedFileOperation(&operation, usable, &libraryChanged);
    if (libraryChanged)
        if (ApplicationStack* stack = ApplicationStack::GetInstance())
            stack->Broadcast(WM_PHOTO_INDEX_CHANGED, 0, 0);
    // The drop's source is told what was done.
    return static_cast<int>(done);
}

BOOL WrapCoreFinderFolder::CanPaste()
{
    COleDataObject clipboard;
    if (!clipboard.AttachClipboard())
        return FALSE;
    return clipboard.IsDataAvailable(CF_HDROP) || clipboard.IsDataAvailable(CF_DIB);
}

void WrapCoreFinderFolder::Paste(int* handled)
{
    if (handled)
        *handled = 0;
    COleDataObject clipboard;
    if (!clipboard.AttachClipboard())
        return;
    if (!clipboard.IsDataAvailable(CF_HDROP)) {
        // A bitmap alone is written as a new JPEG in the folder.
        if (HGLOBAL dib = clipboard.IsDataAvailable(CF_DIB) ? clipboard.GetGlobalData(CF_DIB) : nullptr) {
            const auto* bytes = static_cast<const BYTE*>(GlobalLock(dib));
            if (bytes)
                SaveBitmapAsJpeg(bytes, GlobalSize(dib));
            GlobalUnlock(dib);
            GlobalFree(dib);
        }
        return;
    }
    DROPEFFECT effect = DROPEFFECT_COPY;
    if (HGLOBAL hint = clipboard.GetGlobalData(ClipFormat::PreferredDropEffect())) {
        const auto* bytes = static_cast<const BYTE*>(GlobalLock(hint));
        if (bytes && GlobalSize(hint) > 0 && (bytes[0] & DROPEFFECT_MOVE))
            effect = DROPEFFECT_MOVE;
        GlobalUnlock(hint);
        GlobalFree(hint);
    }
    const std::vector<std::string> cut = effect == DROPEFFECT_MOVE ? DroppedFilePaths(&clipboard) : std::vector<std::string>();
    Drop(&clipboard, effect, effect, kPastePosition, kPastePosition, nullptr);
    // Once a cut file has gone from where the clipboard names it, the cut is
    // done with. A paste that moved nothing (cancelled at a name taken, or
    // refused by the folder) leaves it to be pasted elsewhere.
    PathUtil util;
    const bool moved = std::any_of(cut.begin(), cut.end(), [&](const std::string& path) { return !util.Exists(path.c_str()); });
    if (moved && OpenClipboard(m_window)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

std::string WrapCoreFinderFolder::NextPastedBitmapName() const
{
    if (!m_hasFolder)
        return {};
    const std::string prefix = AddBackslash(m_folder.c_str());
    for (int n = 1; n <= kMaxPastedBitmaps; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "DP%04d.jpg", n);
        struct stat entry {};
        // Any entry takes the name, a link to nowhere included.
        if (::lstat((prefix + name).c_str(), &entry) != 0 && errno == ENOENT)
            return prefix + name;
    }
    return {};
}

std::string WrapCoreFinderFolder::SaveBitmapAsJpeg(const BYTE* dib, size_t size) const
{
    constexpr size_t kFileHeaderSize = 14;
    if (!dib || size < sizeof(BITMAPINFOHEADER))
        return {};
    const std::string path = NextPastedBitmapName();
    if (path.empty())
        return {};
    // The block as a BMP file: a file header in front of the DIB, the pixels
    // after the header and its colour table.
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    DWORD colours = header->biClrUsed;
    if (colours == 0 && header->biBitCount <= 8)
        colours = 1u << header->biBitCount;
    DWORD masks = header->biCompression == BI_BITFIELDS ? 12 : 0;
    const DWORD pixelsAt = static_cast<DWORD>(kFileHeaderSize) + header->biSize + masks + colours * 4;
    std::vector<BYTE> file(kFileHeaderSize + size);
    const DWORD fileSize = static_cast<DWORD>(file.size());
    file[0] = 'B';
    file[1] = 'M';
    std::memcpy(&file[2], &fileSize, 4);
    std::memcpy(&file[10], &pixelsAt, 4);
    std::memcpy(&file[kFileHeaderSize], dib, size);

    TImage picture;
    if (picture.Open(file.data(), DUZO_OPEN_MEMORY, static_cast<LONGLONG>(file.size())) < 0)
        return {};
    const bool decoded = picture.GetImage(0) >= 0 && picture.IsValid();
    picture.Close();
    TImageJPEG writer;
    // A new file, written whole beside its name and never through a link.
    lum::ReplacementFile pasted(path);
    if (!decoded || !pasted.IsOpen() || picture.SetImage(&writer, &pasted.Stream()) < 0 || !pasted.CommitNew())
        return {};
    return path;
}
