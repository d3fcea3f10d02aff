/*
 * Picks the pictures that stand for a sub-folder: the constructor scans the folder once and wraps
 * the first images it meets in preview items. A null path or a folder that cannot be listed leaves
 * the item valid but without previews. Images added to the folder later do not appear in this
 * item, as the scan is not repeated.
 */
#include "render/WrapCoreForFolder.h"

#include "render/DataCacheManager.h"
#include "render/WrapCoreForImage.h"

#include "duzo_image.h"
#include "env/Leftovers.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "kernel_files.h"
#include "kernel_handles.h"

WrapCoreForFolder::WrapCoreForFolder(const char* folderPath, HWND owner, DataCacheManager* manager)
    : WrapCore(folderPath, owner, manager)
{
    SetDiskCacheFlag(FALSE);
    if (!folderPath)
        return;
    const std::string folder = AddBackslash(folderPath);
    WIN32_FIND_DATA found {};
    HANDLE find = FindFirstFile((folder + "*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // A skipped entry still reaches the loop's condition, so the scan moves on. The count is
    // tested first: after the fourth preview no further entry is read.
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::string path = folder + found.cFileName;
        if (lum::IsLeftoverTemporaryName(found.cFileName) || TImageGenerator::GetImageType(path.c_str(), 0xFFFF, 1) == 0)
            continue;
        auto* preview = new WrapCoreForFolderPreview(path.c_str(), owner, manager, TRUE);
        if (manager)
            manager->AddItem(preview);
        m_previews.Add(preview);
    } while (m_previews.Count() < kMaxPreviews && FindNextFileRetry(find, &found));
    FindClose(find);
}

WrapCoreForFolder::~WrapCoreForFolder() = default;

void WrapCoreForFolder::RequestThumbnail() { Notify(WM_THUMBNAIL_READY, false); }

// A folder never holds a picture: the first call is the only one that succeeds.
BOOL WrapCoreForFolder::CreateThumbnail() { return BeginCreate() ? TRUE : FALSE; }

void WrapCoreForFolder::SetUserValue(LPARAM value)
{
    WrapCore::SetUserValue(value);
    // No preview is added after construction, so this loop reaches them all.
    for (WrapCoreRef& preview : m_previews)
        preview->SetUserValue(value);
}
