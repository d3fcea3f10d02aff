#include "render/WrapCoreFinderFolder.h"

#include "render/DataCacheManager.h"
#include "render/ShellDropBlocks.h"
#include "render/WrapCoreForFolder.h"
#include "render/WrapCoreForImage.h"

#include "afxfile.h"
#include "afxwin.h"
#include "app/shared/ClipboardFormats.h"
#include "duzo_image.h"
#include "env/PathFunctions.h"
#include "env/PathUtil.h"
#include "kernel.h"
#include "resources/render_grid_ids.h"
#include "shell.h"
#include "user.h"
#include "user_clipboard.h"

#include <cstdio>
#include <cstring>
#include <unordered_set>

namespace {

constexpr size_t kPhotoFolderSchemeLength = 5; // "PF://"
constexpr int kMaxPastedBitmaps = 9999;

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

} // namespace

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

void WrapCoreFinderFolder::ListFolder(const char* folder, bool subFolders, bool fresh)
{
    std::unordered_set<std::string> listed;
    if (fresh) {
        for (const WrapCoreRef& item : m_allItems)
            if (item->GetPath())
                listed.insert(item->GetPath());
    }
    const std::string prefix = AddBackslash(folder);
    WIN32_FIND_DATA entry {};
    HANDLE find = FindFirstFile((prefix + "*.*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string path = prefix + entry.cFileName;
        if (fresh && listed.count(path))
            continue;
        const bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        WrapCore* item = nullptr;
        if (directory && subFolders) {
            if (IsDotDirectory(entry.cFileName) || (entry.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM))
                continue;
            item = new WrapCoreForFolder(path.c_str(), m_window, m_manager);
        } else if (!directory || !IsDotDirectory(entry.cFileName)) {
            if (TImageGenerator::GetImageType(path.c_str(), 0xFFFF, 1) == 0)
                continue;
            // A file that appears after the listing is not cached on disk.
            item = new WrapCoreForImage(path.c_str(), m_window, m_manager, fresh ? FALSE : m_diskCache);
        } else {
            continue;
        }
        item->SetFileTimes(entry.ftCreationTime, entry.ftLastWriteTime);
        item->SetFileSize(EntrySize(entry));
        if (!fresh)
            item->BuildDateText();
        AddListedItem(item);
        if (!fresh || directory)
            Sleep(0);
    } while (FindNextFileRetry(find, &entry));
    FindClose(find);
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
    ListFolder(m_folder.c_str(), GetIncludeSubFolders() != FALSE, false);
    FinishListing();
    return 1;
}

int WrapCoreFinderPhotoFolder::StartToFind(HWND window, DataCacheManager* manager)
{
    m_window = window;
    m_manager = manager;
    if (!m_hasFolder)
        return 0;
    ListFolder(m_folder.c_str(), false, false);
    FinishListing();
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
        if (EntrySize(entry) != item->GetFileSize() || !SameTime(entry.ftLastWriteTime, item->GetLastWriteTime())) {
            item->SetFileSize(EntrySize(entry));
            item->SetFileTimes(item->GetCreationTime(), entry.ftLastWriteTime);
            // The cache file shows the old picture: it goes with the thumbnail.
            if (DataCacheManager* manager = item->GetManager()) {
                RenderThreadSuspender suspender(manager);
                manager->GetDiskCache().RemoveCacheFile(item->GetPath());
                item->ResetThumbnail();
            } else {
                item->ResetThumbnail();
            }
        }
        ++at;
    }
    if (folder)
        ListFolder(folder, subFolders, true);
}

void WrapCoreFinderFolder::Refresh(WrapCoreFinder* finder)
{
    RefreshFolder(finder ? finder->GetPath() : nullptr, GetIncludeSubFolders() != FALSE);
}

void WrapCoreFinderPhotoFolder::Refresh(WrapCoreFinder* finder)
{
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
    const std::vector<std::string> paths = DroppedFilePaths(data);
    std::string sources;
    for (const std::string& path : paths) {
        if (!IsUsableDropPath(path))
            continue;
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
    SHFileOperation(&operation);
    return 0;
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
    Drop(&clipboard, effect, effect, kPastePosition, kPastePosition, nullptr);
    if (effect == DROPEFFECT_MOVE && OpenClipboard(m_window)) {
        // The cut files are gone from where the clipboard names them.
        EmptyClipboard();
        CloseClipboard();
    }
}

std::string WrapCoreFinderFolder::NextPastedBitmapName() const
{
    if (!m_hasFolder)
        return {};
    const std::string prefix = AddBackslash(m_folder.c_str());
    PathUtil util;
    for (int n = 1; n <= kMaxPastedBitmaps; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "DP%04d.jpg", n);
        if (!util.Exists((prefix + name).c_str()))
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
    if (!decoded || picture.SetImage(&writer, path.c_str()) < 0)
        return {};
    return path;
}
