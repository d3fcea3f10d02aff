/*
 * Turns a keyword URI into a list of photo items, wholly inside StartToFind: the library fills a
 * request with paths, each path becomes an item, and FinishListing closes the listing. The number
 * in the URI is parsed twice, by the constructor for the name and for drops, and by StartToFind
 * for the query. Without a number the first keeps -1 and the second asks for 0. Sorting, merging
 * and outgoing drags go to shared helpers.
 */
#include "render/WrapCoreFinderKeyword.h"

#include "render/RenderCell.h"
#include "render/WrapCoreFinderFolder.h"
#include "render/WrapCoreForImage.h"

#include "afxstr.h"
#include "afxwin.h"
#include "kernel.h"
#include "photodb/DbManager.h"
#include "photodb/LinkRecords.h"
#include "resources/resource.h"
#include "uikit/WaitCursor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Shared by all keyword finders and held without a lock, so installing it and dropping must stay
// on one thread.
WrapCoreFinderKeyword::KeywordGiver g_giver = nullptr;

// The text after the last "/" of the URI.
std::string IdText(const char* uri)
{
    const char* slash = std::strrchr(uri, '/');
    return slash ? slash + 1 : uri;
}

} // namespace

void WrapCoreFinderKeyword::SetKeywordGiver(KeywordGiver giver) { g_giver = giver; }

WrapCoreFinderKeyword::WrapCoreFinderKeyword(const char* uri)
{
    if (!uri)
        return;
    SetUri(uri);
    const std::string id = IdText(uri);
    // The id stays -1 here, which the test for a positive id in Drop turns away.
    if (id.empty()) {
        CString name;
        name.LoadString(IDS_KEYWORD_ALL_PHOTOS);
        SetDisplayName(name);
        return;
    }
    m_keywordId = static_cast<int>(std::strtol(id.c_str(), nullptr, 10));
    std::string name;
    if (DbManager* library = DbManager::Instance(); library && library->GetKeywordName(m_keywordId, name, TRUE))
        SetDisplayName(name.c_str());
}

int WrapCoreFinderKeyword::StartToFind(HWND window, DataCacheManager* manager)
{
    m_window = window;
    m_manager = manager;
    if (!GetUri())
        return 0;
    WaitCursor wait;
    const std::string idText = IdText(GetUri());
    const int id = idText.empty() ? 0 : static_cast<int>(std::strtol(idText.c_str(), nullptr, 10));
    RecordRef<GetPhotos> request(new GetPhotos(id, nullptr));
    DbManager* library = DbManager::Instance();
    // When the library is absent or the request fails, no item is added, yet the listing is still
    // finished and 1 returned.
    if (library && library->Submit(request.Get(), nullptr, TRUE)) {
        for (const std::string& path : request->GetPaths()) {
            auto* item = new WrapCoreForImage(path.c_str(), window, manager, TRUE);
            // A photo whose file is missing is still listed, without size and date.
            WIN32_FIND_DATA entry {};
            HANDLE find = FindFirstFile(path.c_str(), &entry);
            if (find != INVALID_HANDLE_VALUE) {
                FindClose(find);
                item->SetFileTimes(entry.ftCreationTime, entry.ftLastWriteTime);
                // The high half is widened before the shift, because a 32-bit value cannot be
                // shifted by 32: halves of 1 and 5 make 4294967301 bytes.
                item->SetFileSize((static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
                item->BuildDateText();
            }
            AddListedItem(item);
        }
    }
    FinishListing();
    return 1;
}

DROPEFFECT WrapCoreFinderKeyword::DoDragDrop(WrapCoreList* selected, WrapCoreList* all, COleDataSource* source, int)
{
    return DragItemsAsFiles(selected, all, source);
}

DROPEFFECT WrapCoreFinderKeyword::DragOver(COleDataObject* data, DWORD, int, int)
{
    if (m_keywordId == kAllPhotosKeyword || DroppedFilePaths(data).empty())
        return 0;
    return DROPEFFECT_COPY;
}

int WrapCoreFinderKeyword::Drop(COleDataObject* data, DROPEFFECT, DROPEFFECT, int, int, int* handled)
{
    if (handled)
        *handled = 0;
    // Only absolute paths name a photo: a relative one depends on where this
    // program happens to stand.
    std::vector<std::string> paths = DroppedFilePaths(data);
    paths.erase(std::remove_if(paths.begin(), paths.end(), [](const std::string& p) { return p.empty() || p[0] != '/'; }),
                paths.end());
    // An id of 0 comes from text without leading digits; like -1, it gives the photos nothing.
    if (g_giver && !paths.empty() && m_keywordId > 0)
        g_giver(paths, m_keywordId, GetDisplayName());
    return 0;
}

BOOL WrapCoreFinderKeyword::SortAscending(RenderCell** first, RenderCell** last, int mode)
{
    return SortCells(first, last, mode, false);
}

BOOL WrapCoreFinderKeyword::SortDescending(RenderCell** last, RenderCell** first, int mode)
{
    // The range arrives with its end first, but SortCells takes the start first in both directions
    // and learns the order from the flag.
    return SortCells(first, last, mode, true);
}

BOOL WrapCoreFinderKeyword::MergeSorted(RenderCell** first, RenderCell** middle, RenderCell** last, int mode,
                                        BOOL descending, size_t* firstMoved)
{
    return MergeCells(first, middle, last, mode, descending != FALSE, firstMoved);
}
