#include "render/WrapCoreFinder.h"

#include "render/DataCacheManager.h"
#include "render/RenderCell.h"
#include "render/VLOleDataSourceForDelayRendering.h"

#include "afxfile.h"
#include "appshared/ClipboardFormats.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "kernel.h"
#include "shell.h"
#include "user.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>

namespace {

ULONGLONG FileTimeValue(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Without regard to case, and paths that differ only in case by their bytes:
// every order of the list is total over distinct paths, so that a list sorted
// in parts stands as one sorted at once would.
int ComparePaths(const WrapCore* a, const WrapCore* b)
{
    const char* pa = a->GetPath();
    const char* pb = b->GetPath();
    pa = pa ? pa : "";
    pb = pb ? pb : "";
    const int order = strcasecmp(pa, pb);
    return order != 0 ? order : std::strcmp(pa, pb);
}

template <class T> int CompareValues(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Higher type codes first: folders before image files.
int CompareTypes(const WrapCore* a, const WrapCore* b)
{
    return CompareValues(b->GetItemType(), a->GetItemType());
}

// The key of a mode within one type; ties by path where the mode has them.
int CompareByMode(const WrapCore* a, const WrapCore* b, int mode)
{
    int order = 0;
    switch (mode) {
    case SortMode::Path: return ComparePaths(a, b);
    case SortMode::CreationTime: order = CompareValues(FileTimeValue(a->GetCreationTime()), FileTimeValue(b->GetCreationTime())); break;
    case SortMode::LastWriteTime: order = CompareValues(FileTimeValue(a->GetLastWriteTime()), FileTimeValue(b->GetLastWriteTime())); break;
    case SortMode::PhotoDate: order = CompareValues(FileTimeValue(a->GetStoredPhotoDate()), FileTimeValue(b->GetStoredPhotoDate())); break;
    case SortMode::FileSize: order = CompareValues(a->GetFileSize(), b->GetFileSize()); break;
    case SortMode::Name: order = strcasecmp(a->GetName(), b->GetName()); break;
    default: return 0;
    }
    return order != 0 ? order : ComparePaths(a, b);
}

bool IsDated(const WrapCore* item)
{
    return FileTimeValue(item->GetStoredPhotoDate()) != 0;
}

// Descending photo-date order: dated items first, newest first (among dated
// items of different types the lower code first), the undated ones after
// them as they stand in path order.
bool PhotoDateDescendingBefore(const WrapCore* a, const WrapCore* b)
{
    const bool datedA = IsDated(a);
    const bool datedB = IsDated(b);
    if (datedA != datedB)
        return datedA;
    if (!datedA)
        return ItemSortsBefore(a, b, SortMode::Path);
    if (const int types = CompareTypes(a, b); types != 0)
        return types > 0;
    return CompareByMode(a, b, SortMode::PhotoDate) > 0;
}

WrapCore* CellItem(const RenderCell* cell)
{
    return cell ? cell->GetItem() : nullptr;
}

// Cells without an item sort last, among themselves in any order.
bool CellOrderBefore(const RenderCell* a, const RenderCell* b, int mode, bool descending)
{
    const WrapCore* ia = CellItem(a);
    const WrapCore* ib = CellItem(b);
    if (!ia || !ib)
        return ia && !ib;
    return ItemOrderBefore(ia, ib, mode, descending);
}

bool IsSortMode(int mode)
{
    return mode >= SortMode::Path && mode <= SortMode::Name;
}

} // namespace

bool ItemSortsBefore(const WrapCore* a, const WrapCore* b, int mode)
{
    if (mode == SortMode::PhotoDate && IsDated(a) != IsDated(b))
        return IsDated(a); // undated items last
    if (mode == SortMode::PhotoDate && !IsDated(a))
        mode = SortMode::Path;
    if (const int types = CompareTypes(a, b); types != 0)
        return types < 0;
    return CompareByMode(a, b, mode) < 0;
}

bool ItemOrderBefore(const WrapCore* a, const WrapCore* b, int mode, bool descending)
{
    if (!descending)
        return ItemSortsBefore(a, b, mode);
    return mode == SortMode::PhotoDate ? PhotoDateDescendingBefore(a, b) : ItemSortsBefore(b, a, mode);
}

BOOL SortCells(RenderCell** first, RenderCell** last, int mode, bool descending)
{
    if (!IsSortMode(mode))
        return FALSE;
    if (!first || !last || first >= last)
        return TRUE;
    // A merge sort: a date that another thread gives an item while its cell
    // is being sorted makes the comparisons disagree, which std::sort's
    // unguarded insertion may answer by running off the range; a merge only
    // misplaces that cell (and the date's arrival sorts again).
    std::stable_sort(first, last, [mode, descending](const RenderCell* a, const RenderCell* b) {
        return CellOrderBefore(a, b, mode, descending);
    });
    return TRUE;
}

BOOL MergeCells(RenderCell** first, RenderCell** middle, RenderCell** last, int mode, bool descending,
                size_t* firstMoved)
{
    if (!IsSortMode(mode))
        return FALSE;
    const size_t count = first && last && first < last ? static_cast<size_t>(last - first) : 0;
    if (firstMoved)
        *firstMoved = count;
    if (count == 0 || middle >= last)
        return TRUE;
    auto before = [mode, descending](const RenderCell* a, const RenderCell* b) {
        return CellOrderBefore(a, b, mode, descending);
    };
    // A part of a listing comes sorted by the listing thread; one that does
    // not (the order changed meanwhile) is sorted here, by its own size.
    if (!std::is_sorted(middle, last, before))
        std::stable_sort(middle, last, before);
    // Each new cell goes after the cells that sort before it: a binary search
    // from where the one before it went. Then, from the end, the cells after
    // each place move up by the new cells still to come before them: those
    // before the first place are not touched, nor is a list's worth of memory
    // taken.
    const std::vector<RenderCell*> part(middle, last);
    std::vector<RenderCell**> places;
    places.reserve(part.size());
    RenderCell** from = first;
    for (RenderCell* cell : part) {
        from = std::upper_bound(from, middle, cell, before);
        places.push_back(from);
    }
    RenderCell** write = last;
    RenderCell** read = middle;
    for (size_t i = part.size(); i-- > 0;) {
        write = std::move_backward(places[i], read, write);
        *--write = part[i];
        read = places[i];
    }
    if (firstMoved)
        *firstMoved = static_cast<size_t>(places.front() - first);
    return TRUE;
}

// ---- the finder base

WrapCoreFinder::~WrapCoreFinder() = default;

void WrapCoreFinder::SetUri(const char* uri)
{
    m_hasUri = uri != nullptr;
    m_uri = uri ? uri : "";
}

void WrapCoreFinder::SetDisplayName(const char* name)
{
    m_hasDisplayName = name != nullptr;
    m_displayName = name ? name : "";
}

BOOL WrapCoreFinder::TakeFound(WrapCoreList* destination, size_t most)
{
    if (!destination)
        return FALSE;
    lum::MutexLock guard(m_foundLock);
    const size_t count = std::min(most, static_cast<size_t>(m_found.Count()));
    auto end = m_found.begin() + static_cast<std::ptrdiff_t>(count);
    for (auto at = m_found.begin(); at != end; ++at)
        destination->Add(at->Get());
    // The rest moves up: a copy of it (a reference taken and dropped for each
    // item) cost each slice of a large folder as much as the queue was long.
    m_found.Erase(m_found.begin(), end);
    return count > 0;
}

BOOL WrapCoreFinder::HasFound() const
{
    lum::MutexLock guard(m_foundLock);
    return m_found.Count() > 0;
}

BOOL WrapCoreFinder::TakeRemoved(WrapCoreList* destination)
{
    if (!destination)
        return FALSE;
    lum::MutexLock guard(m_removedLock);
    for (const WrapCoreRef& item : m_removed)
        destination->Add(item.Get());
    const BOOL moved = m_removed.Count() > 0;
    m_removed.Clear();
    return moved;
}

void WrapCoreFinder::QueueRemoved(WrapCore* item)
{
    lum::MutexLock guard(m_removedLock);
    m_removed.Add(item);
}

void WrapCoreFinder::QueueFound(WrapCore* item)
{
    lum::MutexLock guard(m_foundLock);
    m_found.Add(item);
}

void WrapCoreFinder::AddListedItem(WrapCore* item)
{
    item->SetUserValue(reinterpret_cast<LPARAM>(this));
    if (m_manager)
        m_manager->AddItem(item);
    m_allItems.Add(item);
    QueueFound(item);
}

void WrapCoreFinder::SortFound()
{
    lum::MutexLock guard(m_foundLock);
    std::sort(m_found.begin(), m_found.end(), [](const WrapCoreRef& a, const WrapCoreRef& b) {
        return ItemSortsBefore(a.Get(), b.Get(), SortMode::Path);
    });
}

void WrapCoreFinder::FinishListing()
{
    SortFound();
    if (m_window)
        ::PostMessage(m_window, WM_ITEMS_FOUND, ItemsFound::Listed, 0);
}

DROPEFFECT WrapCoreFinder::DoDragDrop(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source, int)
{
    if (!selected || !all || !source)
        return 0;
    return source->DoDragDrop(DROPEFFECT_MOVE, nullptr);
}

// The base location takes no drops, no paste, no online notices, has no
// path and its own sort; the finders that have them override these.
int WrapCoreFinder::Drop(COleDataObject*, DROPEFFECT, DROPEFFECT, int, int, int*)
{
    return 0;
}

DROPEFFECT WrapCoreFinder::DragOver(COleDataObject*, DWORD, int, int)
{
    return 0;
}

BOOL WrapCoreFinder::CanPaste()
{
    return FALSE;
}

void WrapCoreFinder::Paste(int*) { }

void WrapCoreFinder::OnOnlineItemReady(int) { }

const char* WrapCoreFinder::GetPath()
{
    return nullptr;
}

const char* WrapCoreFinder::GetDisplayName()
{
    return m_hasDisplayName ? m_displayName.c_str() : nullptr;
}

BOOL WrapCoreFinder::SortAscending(RenderCell**, RenderCell**, int)
{
    return 0;
}

BOOL WrapCoreFinder::SortDescending(RenderCell**, RenderCell**, int)
{
    return 0;
}

BOOL WrapCoreFinder::MergeSorted(RenderCell**, RenderCell**, RenderCell**, int, BOOL, size_t*)
{
    return FALSE;
}

void WrapCoreFinder::Refresh(WrapCoreFinder*) { }

void WrapCoreFinder::SetSelectPaths(const std::vector<std::string>* paths)
{
    if (!m_selectPaths)
        m_selectPaths.emplace();
    m_selectPaths->clear();
    if (paths)
        *m_selectPaths = *paths;
}

DROPEFFECT WrapCoreFinder::DragAsVirtualFiles(WrapCoreList* items, VLOleDataSourceForDelayRendering* source)
{
    if (!items || !source)
        return 0;
    CSharedFile block(GMEM_MOVEABLE | GMEM_SHARE, 4096);
    const UINT count = static_cast<UINT>(items->Count());
    block.Write(&count, sizeof count);
    LONG index = 0;
    for (const WrapCoreRef& ref : *items) {
        WrapCore* item = ref.Get();
        if (!item)
            continue;
        FILEDESCRIPTOR descriptor {};
        descriptor.dwFlags = FD_WRITESTIME | FD_FILESIZE;
        descriptor.ftLastWriteTime = item->GetLastWriteTime();
        descriptor.nFileSizeHigh = static_cast<DWORD>(item->GetFileSize() >> 32);
        descriptor.nFileSizeLow = static_cast<DWORD>(item->GetFileSize());
        const char* path = item->GetPath();
        std::string name = path ? GetFileNamePtr(path) : "";
        if (name.empty())
            name = item->GetName();
        std::strncpy(descriptor.cFileName, name.c_str(), sizeof descriptor.cFileName - 1);
        block.Write(&descriptor, sizeof descriptor);

        source->AddItem(item);
        FORMATETC contents { ClipFormat::FileContents(), nullptr, DVASPECT_CONTENT, index, TYMED_ISTREAM };
        source->DelayRenderFileData(ClipFormat::FileContents(), &contents);
        ++index;
    }
    source->CacheGlobalData(ClipFormat::FileGroupDescriptor(), block.Detach());
    return source->DoDragDrop(DROPEFFECT_COPY, nullptr);
}
