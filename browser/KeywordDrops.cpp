/*
 * Turns photos dropped on a keyword into one confirmation and one library call per photo.
 * InstallKeywordDrops registers GiveDroppedKeyword as the finder's callback, which runs
 * AskAndGiveKeyword and broadcasts a success. Direct callers of AskAndGiveKeyword get no broadcast
 * from here.
 */
#include "browser/KeywordDrops.h"

#include "appshared/ApplicationStack.h"
#include "env/PathFunctions.h"
#include "env/PrivateMessages.h"
#include "photodb/DbManager.h"
#include "render/WrapCoreFinderKeyword.h"
#include "resources/render_grid_ids.h"

#include "afxstr.h"
#include "afxwin.h"
#include "kernel.h"

namespace {

BOOL GiveDroppedKeyword(const std::vector<std::string>& paths, int keywordId, const char* keywordName)
{
    const BOOL added = AskAndGiveKeyword(paths, keywordId, keywordName);
    // A wParam of 0 names no sending window, so LocationBarWnd::OnPhotoIndexChanged reloads
    // whichever bar receives it.
    if (added)
        ApplicationStack::GetInstance()->Broadcast(WM_PHOTO_INDEX_CHANGED, 0, 0);
    return added;
}

} // namespace

std::string FormatInserts(UINT textId, const char* first, const char* second)
{
    CString format;
    format.LoadString(textId);
    // FORMAT_MESSAGE_ARGUMENT_ARRAY makes FormatMessage read this array instead of a va_list: %1
    // is element 0, %2 element 1.
    DWORD_PTR inserts[2] = { reinterpret_cast<DWORD_PTR>(first), reinterpret_cast<DWORD_PTR>(second) };
    char buffer[1024] = {};
    FormatMessage(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, static_cast<LPCSTR>(format), 0, 0, buffer,
                  sizeof buffer, reinterpret_cast<va_list*>(inserts));
    return buffer;
}

BOOL AskAndGiveKeyword(const std::vector<std::string>& paths, int keywordId, const char* keywordName)
{
    if (paths.empty() || keywordId <= 0)
        return FALSE;
    const char* keyword = keywordName ? keywordName : "";
    const std::string count = std::to_string(paths.size());
    // For one path %1 is its file name; for three it is the text 3.
    const std::string question = paths.size() == 1
        ? FormatInserts(IDS_ADD_KEYWORD_TO_ONE, GetFileNamePtr(paths.front().c_str()), keyword)
        : FormatInserts(IDS_ADD_KEYWORD_TO_MANY, count.c_str(), keyword);
    if (AfxMessageBox(question.c_str(), MB_ICONINFORMATION | MB_OKCANCEL) != IDOK)
        return FALSE;
    DbManager* library = DbManager::Instance();
    bool added = false;
    // A refusal does not end the loop: with one of three photos refused, two get the keyword and
    // the result is TRUE.
    for (const std::string& path : paths) {
        std::string error;
        if (library && library->AddKeywordToPhoto(path.c_str(), keywordId, error))
            added = true;
        else
            AfxMessageBox(error.c_str(), MB_OK);
    }
    return added ? TRUE : FALSE;
}

void InstallKeywordDrops() { WrapCoreFinderKeyword::SetKeywordGiver(&GiveDroppedKeyword); }

void RemoveKeywordDrops() { WrapCoreFinderKeyword::SetKeywordGiver(nullptr); }
